// With the term scanner started beside the rule engine ("FilterCheck" on),
// the rule engine's UTF-8 texts are still read as UTF-8: a scan gives the
// same values with the switch on and off.

#include <gtest/gtest.h>

#include "QOB/QOB_API.h"
#include "Utility/Settings.h"
#include "VexloChecker/API/Pravoc.h"
#include "VexloChecker/Checker/CheckSteps.h"
#include "VexloTestUtil.h"

namespace {

const char kRules[] =
    u8"<rules>\n"
    u8"<item><no>1</no><name>金额</name><rule>{[合同金额]}3{[/m]}s</rule><credit>1</credit><action>extract</action>"
    u8"<field>text</field><argument>amount|金额</argument></item>\n"
    u8"<item><no>2</no><name>标准</name><rule>{[依据]}{[/nz;/n]}s</rule><credit>1</credit><action>extract</action>"
    u8"<field>text</field><argument>safety_tiaowen|标准</argument></item>\n"
    u8"</rules>\n";

std::string ScanWith(const char* sSwitches) {
    bool bFilter = g_bFilteringCheck;
    vexlotest::DataRoot root(sSwitches);
    EXPECT_EQ(1, PravocInit(root.Path().c_str()));
    bool bOn = std::string(sSwitches).find("\"on\"") != std::string::npos;
    EXPECT_EQ(bOn, g_bFilteringCheck);
    EXPECT_EQ(bOn, g_checkSteps.term_detail != nullptr) << "the term scanner starts with the switch";
    std::string sFile = root.Path() + "/rules.xml";
    qvtest::WriteAll(sFile, kRules);
    EXPECT_EQ(1, QOB_ImportRule(sFile.c_str(), true, 0));
    std::string sXML = QOB_ScanText(u8"本合同的合同金额为5000元，依据建筑设计防火规范检测。", 3, 0);
    PravocExit();
    g_bFilteringCheck = bFilter;  // a read never turns it off again
    return sXML;
}

TEST(FilterEncoding, RuleScansAgreeWithTheTermScannerOnAndOff) {
    std::string sOff = ScanWith("{\"FilterCheck\": \"off\", \"FormatCheck\": \"off\", \"PunctionCheck\": \"off\"}");
    std::string sOn = ScanWith("{\"FilterCheck\": \"on\", \"FormatCheck\": \"off\", \"PunctionCheck\": \"off\"}");
    EXPECT_NE(std::string::npos, sOff.find("<value>5000</value>")) << sOff;
    EXPECT_EQ(sOff, sOn);
}

}  // namespace
