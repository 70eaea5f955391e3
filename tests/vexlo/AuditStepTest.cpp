// The audit step of a check through the library: the contract rule set of
// report type 1 that the build imports into the data folder, run on
// generated reports whose cover carries contract data; its findings in the
// XML and the JSON report, and the rule functions on the same manager.

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <set>
#include <tuple>

#include "VexloChecker.h"
#include "VexloTestUtil.h"

namespace {

// Error id, old and new string of a finding.
typedef std::tuple<std::string, std::string, std::string> Finding;

// The ids the contract rules give.
const std::set<std::string> kAuditIds = {"1.2.4", "3.1", "11.1", "12.1", "99.1", "99.2", "1000"};

// The text of an element inside [nFrom, nTo) of the report.
std::string Element(const std::string& sXml, const std::string& sName, size_t nFrom, size_t nTo) {
    const std::string sOpen = "<" + sName + ">";
    const size_t nStart = sXml.find(sOpen, nFrom);
    if (nStart == std::string::npos || nStart >= nTo) return "";
    const size_t nText = nStart + sOpen.size();
    return sXml.substr(nText, sXml.find("</" + sName + ">", nText) - nText);
}

std::set<Finding> AuditFindingsXml(const std::string& sXml) {
    std::set<Finding> found;
    for (size_t p = sXml.find("<check>"); p != std::string::npos; p = sXml.find("<check>", p + 1)) {
        const size_t nEnd = sXml.find("</check>", p);
        const std::string sId = Element(sXml, "errorno", p, nEnd);
        if (kAuditIds.count(sId)) found.emplace(sId, Element(sXml, "OrgStr", p, nEnd), Element(sXml, "NewStr", p, nEnd));
    }
    return found;
}

std::set<Finding> AuditFindingsJson(const std::string& sJson) {
    Json::Value root;
    std::set<Finding> found;
    if (!Json::Reader().parse(sJson, root)) return found;
    for (const Json::Value& e : root["Errors"])
        if (kAuditIds.count(e["errorno"].asString()))
            found.emplace(e["errorno"].asString(), e["OrgStr"].asString(), e["NewStr"].asString());
    return found;
}

bool EndsWith(const std::string& s, const std::string& sEnd) {
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

class AuditStep : public ::testing::Test {
protected:
    void SetUp() override {
        // The format check off: only the audit step finds anything.
        ASSERT_EQ(1, PRAVOC_Init(m_root.Path().c_str())) << PRAVOC_GetLastErrorMsg();
    }
    void TearDown() override { PRAVOC_Exit(); }
    qvtest::TempDir m_work, m_docs;
    qvtest::InFolder m_in{m_work.Path()};
    vexlotest::DataRoot m_root{"{\"FormatCheck\": \"off\", \"FilterCheck\": \"off\"}"};
};

TEST_F(AuditStep, ContractFindingsInBothReports) {
    const std::string sDoc = vexlotest::CopyReport("inspection_faults.docx", m_docs.Path(), "report.docx");
    const char* sXmlPath = PRAVOC_CheckReportF(sDoc.c_str(), "", "", 1, 0, false, 0);
    ASSERT_NE(nullptr, sXmlPath) << PRAVOC_GetLastErrorMsg();
    const std::set<Finding> xml = AuditFindingsXml(qvtest::ReadAll(sXmlPath));

    // The four placed faults, each once: the amounts differ, the date does
    // not exist, the check digit is wrong, the seal shortens the name.
    std::map<std::string, Finding> byId;
    for (const Finding& f : xml) byId[std::get<0>(f)] = f;
    EXPECT_EQ(4u, xml.size());
    ASSERT_EQ((std::set<std::string>{"3.1", "11.1", "99.1", "99.2"}), [&] {
        std::set<std::string> ids;
        for (const auto& e : byId) ids.insert(e.first);
        return ids;
    }());
    const auto& [sFee, sOld, sNew] = byId["11.1"];
    EXPECT_EQ(std::to_string(std::stoi(sOld) - 500), sNew) << sFee;
    EXPECT_TRUE(EndsWith(std::get<1>(byId["99.1"]), u8"2月30日"));
    EXPECT_EQ(18u, std::get<1>(byId["99.2"]).size());
    EXPECT_TRUE(EndsWith(std::get<1>(byId["3.1"]), u8"物业管理公司"));
    EXPECT_TRUE(EndsWith(std::get<2>(byId["3.1"]), u8"物业管理有限公司"));

    // The JSON report holds the same findings.
    const char* sJson = PRAVOC_CheckReportF(sDoc.c_str(), "", "", 1, 1, false, 0);
    ASSERT_NE(nullptr, sJson);
    EXPECT_EQ(xml, AuditFindingsJson(sJson));
    // The rule agent's values of the check.
    EXPECT_NE(std::string::npos, std::string(PRAVOC_GetResult(6, 0)).find("contract_fee"));
    // The extracted organisation chooses the template.
    EXPECT_NE(std::string::npos, std::string(PRAVOC_GetCurTemplateInfo(0)).find(u8"物业管理有限公司"));
}

TEST_F(AuditStep, CleanReportAndTypeWithoutRules) {
    const std::string sClean = vexlotest::CopyReport("inspection_clean.docx", m_docs.Path(), "clean.docx");
    const char* sJson = PRAVOC_CheckReportF(sClean.c_str(), "", "", 1, 1, false, 0);
    ASSERT_NE(nullptr, sJson) << PRAVOC_GetLastErrorMsg();
    EXPECT_EQ(std::set<Finding>{}, AuditFindingsJson(sJson));

    // Report type 99 has no rule set: no audit finding, no knowledge texts.
    const std::string sDoc = vexlotest::CopyReport("inspection_faults.docx", m_docs.Path(), "report.docx");
    sJson = PRAVOC_CheckReportF(sDoc.c_str(), "", "", 99, 1, false, 0);
    ASSERT_NE(nullptr, sJson);
    EXPECT_EQ(std::set<Finding>{}, AuditFindingsJson(sJson));
    EXPECT_STREQ("", PRAVOC_GetResult(6, 0));
    EXPECT_STREQ("", PRAVOC_GetResult(1, 0));
}

TEST_F(AuditStep, RuleFunctionsSpeakUtf8) {
    const char* sList = Audit_GetRuleListId(1);
    ASSERT_NE(nullptr, sList);
    EXPECT_NE(std::string::npos, std::string(sList).find(u8"大写金额与小写金额一致"));
    const char* sRule = Audit_GetRuleInfo(0, 1);
    ASSERT_NE(nullptr, sRule);
    EXPECT_NE(std::string::npos, std::string(sRule).find("audit_num_chinese"));
    EXPECT_NE(std::string::npos, std::string(QOB_GetRuleListId(1)).find(u8"合同金额"));
    const std::string sScan = QOB_ScanTextMem(u8"合同金额：人民币12500元", -1, 1, 0);
    EXPECT_NE(std::string::npos, sScan.find("12500")) << sScan;
}

TEST_F(AuditStep, MisspellingOfTheListIsFound) {
    // The spelling check on; its service is not there, the list still is.
    vexlotest::DataRoot spelling(
        "{\"FormatCheck\": \"off\", \"SpellCheck\": \"on\", \"SpellCheckIP\": \"127.0.0.1:9\"}");
    ASSERT_EQ(1, PRAVOC_Init(spelling.Path().c_str())) << PRAVOC_GetLastErrorMsg();
    qvtest::WriteAll(m_docs.File("spell.txt"), u8"消防设备按装完毕后进行了联动调试。\n");
    const char* sJson = PRAVOC_CheckReportF(m_docs.File("spell.txt").c_str(), "", "", 1, 1, false, 0);
    ASSERT_NE(nullptr, sJson) << PRAVOC_GetLastErrorMsg();
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(sJson, root));
    std::set<Finding> found;
    for (const Json::Value& e : root["Errors"])
        found.emplace(e["errorno"].asString(), e["OrgStr"].asString(), e["NewStr"].asString());
    EXPECT_EQ(1u, found.count(Finding("1.5.2", u8"按装", u8"安装"))) << sJson;
}

}  // namespace
