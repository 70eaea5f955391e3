// The templates the build imports from the authored samples.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Docx/DocFormat.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxTemplate.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/DocFormatCheck.h"
#include "TestSupport.h"

namespace {

TEST(TemplateData, BuildMadeSamplesGiveLevelStatistics)
{
    // A private copy: the store opens its data file for appending.
    qvtest::TempDir dir;
    mkdir((dir.Path() + "/data").c_str(), 0755);
    mkdir((dir.Path() + "/data/template").c_str(), 0755);
    for (const char* sName : {"docTemplate.dat", "docTemplate.index", "docTemplate.pdat", "docTemplate.wordlist"}) {
        const std::string sFrom = std::string(QV_BINARY_DIR) + "/data/template/" + sName;
        struct stat st;
        if (stat(sFrom.c_str(), &st) != 0) GTEST_SKIP() << "no generated templates";
        qvtest::WriteAll(dir.Path() + "/data/template/" + sName, qvtest::ReadAll(sFrom));
    }
    CDocxTemplate store(dir.Path().c_str());
    ASSERT_EQ(store.GetCount(), 5u);
    for (int nType : {1, 2, 6, 7, 8}) {
        SCOPED_TRACE(nType);
        const int nId = store.FindTemplate(nType, "*", "*", "*", true);
        ASSERT_GE(nId, 0);
        CDocFormat format;
        store.GetTemplate(nId, format);
        ASSERT_EQ(format.m_leve2Format.count(1), 1u);
        const _tFormat& title = format.m_leve2Format[1];
        EXPECT_FALSE(title.mapFontSize2Freq.empty());
        EXPECT_FALSE(format.m_vecRequired.empty());
    }
    CDocFormat inspection;
    store.GetTemplate(store.FindTemplate(8, "*", "*", "*", true), inspection);
    EXPECT_EQ(inspection.m_vecRequired, (std::vector<std::string>{u8"检测依据", u8"检测结论"}));
    // "1 检测概况" and "1.1 受检单位": plain digits, one and two parts.
    EXPECT_EQ(inspection.m_leve2Format[1].section_format.num_format, 0);
    EXPECT_EQ(inspection.m_leve2Format[1].section_format.level, 1);
    EXPECT_EQ(inspection.m_leve2Format[2].section_format.level, 2);
    EXPECT_EQ(inspection.m_leve2Format[2].section_format.section_sep, ".");
    CDocFormat contract;
    store.GetTemplate(store.FindTemplate(2, "*", "*", "*", true), contract);
    EXPECT_EQ(contract.m_leve2Format[1].section_format.num_format, 2);  // 第一条: Chinese numerals
    // A project report: "1 项目概况", no inspection texts required.
    CDocFormat project;
    store.GetTemplate(store.FindTemplate(1, "*", "*", "*", true), project);
    EXPECT_EQ(project.m_vecRequired, (std::vector<std::string>{u8"项目名称"}));
    EXPECT_EQ(project.m_leve2Format[1].section_format.level, 1);
}

}  // namespace

namespace {

// A report laid out like the inspection sample but for one heading gets
// findings at that heading only.
TEST(TemplateData, InspectionReportDepartsOnlyAtOneHeading)
{
    const std::string sBuilt = std::string(QV_BINARY_DIR) + "/DataWork/template/inspection-report.docx";
    struct stat st;
    if (stat(sBuilt.c_str(), &st) != 0) GTEST_SKIP() << "no generated report";
    qvtest::TempDir dir;
    mkdir((dir.Path() + "/data").c_str(), 0755);
    mkdir((dir.Path() + "/data/template").c_str(), 0755);
    for (const char* sName : {"docTemplate.dat", "docTemplate.index", "docTemplate.pdat", "docTemplate.wordlist"})
        qvtest::WriteAll(dir.Path() + "/data/template/" + sName,
                         qvtest::ReadAll(std::string(QV_BINARY_DIR) + "/data/template/" + sName));
    const std::string sReport = dir.File("report.docx");
    qvtest::WriteAll(sReport, qvtest::ReadAll(sBuilt));

    CDocxParser parser;
    ASSERT_EQ(parser.ReadDocx(sReport.c_str()), 1);
    ASSERT_GE(parser.ParseStruct(8, nullptr, true), 0);
    CDocFormatCheck checker(dir.Path().c_str());
    CCheckResult results;
    ASSERT_EQ(checker.Check(&parser, &results, 8), 1);
    std::vector<std::string> found;
    for (const _tCheckResult& r : results.m_vecResult)
        found.push_back(r.error_id + " " + r.text + " " + r.org_str + ">" + r.new_str);
    // The heading set in another font and spacing: "1.1.3" (24 > 12) and
    // "1.1.1" (an inspection report is not checked for a contents list).
    EXPECT_EQ(found, (std::vector<std::string>{u8"1.1.3 1.2 检测依据 24>12", u8"1.1.1 1.2 检测依据 宋体>黑体"}));
}

}  // namespace
