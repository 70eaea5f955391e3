// The structure and format checks on Word documents made at build time from
// the reports in fixtures/ (faults placed by hand, see fixtures/README.md).
// Each expected finding names its paragraph by text; the test looks up the
// id the parser gave it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Docx/DocxParser.h"
#include "ModelBuilder.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/DocFormatCheck.h"

namespace {

using tmpltest::Found;

std::string Built(const std::string& sStem)
{
    return std::string(QV_BINARY_DIR) + "/DataWork/template-tests/" + sStem + ".docx";
}

// A finding as listed by hand: the paragraph by its text ("" the whole document).
struct Expected {
    const char* error_id;
    std::string paragraph;
    std::string org;
    std::string now;
};

class BuiltReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir((dir.Path() + "/data").c_str(), 0755);
        mkdir((dir.Path() + "/data/template").c_str(), 0755);
    }
    // Copies the built report into the private folder and parses it; false
    // when the build made no such report (no pandoc).
    bool Parse(CDocxParser& parser, const std::string& sStem, int nReportType)
    {
        if (access(Built(sStem).c_str(), R_OK) != 0) return false;
        const std::string sFile = dir.File(sStem + std::to_string(++m_nCopies) + ".docx");
        qvtest::WriteAll(sFile, qvtest::ReadAll(Built(sStem)));
        EXPECT_EQ(parser.ReadDocx(sFile.c_str()), 1);
        EXPECT_GE(parser.ParseStruct(nReportType, nullptr, true), 0);
        return true;
    }
    std::string Copy(const std::string& sStem)
    {
        const std::string sFile = dir.File(sStem + "-sample.docx");
        qvtest::WriteAll(sFile, qvtest::ReadAll(Built(sStem)));
        return sFile;
    }
    // The id of the body paragraph whose text is sText.
    static uint32_t IdOf(const CDocxParser& parser, const std::string& sText)
    {
        if (sText.empty()) return kWholeDocument;
        for (const _tParagraph& p : parser.m_vecParagraph)
            if (p.text == sText && p.level != PARA_LEVEL_FIGURE && p.level != PARA_LEVEL_TABLE) return p.id;
        ADD_FAILURE() << "no paragraph " << sText;
        return 0;
    }
    static std::vector<Found> Want(const CDocxParser& parser, const std::vector<Expected>& expected)
    {
        std::vector<Found> found;
        for (const Expected& e : expected) found.emplace_back(e.error_id, IdOf(parser, e.paragraph), e.org, e.now);
        return found;
    }
    // Parses and checks a structure report (report type 3 stops before the
    // template); empty when the report was not built.
    struct Run {
        bool built = false;
        std::vector<Found> found, want;
    };
    Run Structure(const std::string& sStem, const std::vector<Expected>& expected, int nReportType = 3)
    {
        Run run;
        CDocxParser parser;
        if (!Parse(parser, sStem, nReportType)) return run;
        run.built = true;
        CDocFormatCheck checker(dir.Path().c_str());
        CCheckResult results;
        EXPECT_EQ(checker.Check(&parser, &results, nReportType), nReportType == 3 ? 2 : -2);
        run.found = tmpltest::Findings(results);
        run.want = Want(parser, expected);
        return run;
    }

    qvtest::TempDir dir;
    int m_nCopies = 0;
};

const char kLongHeading[] =
    u8"受委托单位要求，检测人员于现场对该厂房的主体结构、围护结构以及附属设施进行了全面的检查与测量并作记录";

TEST_F(BuiltReportTest, StructureFaultsPlacedByHand)
{
    struct Case {
        const char* stem;
        int report_type;
        std::vector<Expected> expected;
    } cases[] = {
        {"structure-correct", 3, {}},
        {"structure-chapters", 3, {{"1.3.5", u8"4 检测结论", "4", "3"}}},
        // Now the second section of chapter 1: nothing more.
        {"structure-chapter-as-section", 3, {{"1.3.7", u8"1.2 检测依据", "1", "2"}}},
        {"structure-long-heading", 3, {{"1.3.9", kLongHeading, "2", ""}}},
        {"structure-lone-subsection", 3, {{"1.3.11", u8"3.1.1 回弹值", "3.1.1", ""}}},
        {"structure-figure-chapter", 3, {{"1.3.1", u8"图2-1 强度分布", u8"图2-1", u8"图3-1"}}},
        // One document-wide sequence across the chapters.
        {"structure-figures-plain",
         3,
         {{"1.3.1", u8"图5 厂房平面", u8"图5", u8"图1"}, {"1.3.1", u8"图6 强度分布", u8"图6", u8"图2"}}},
        // On the paragraph before the table, inserting before its first character.
        {"structure-table-caption", 3, {{"99.7", u8"下面列出各构件的检测数据。", u8"下", ""}}},
        {"structure-figure-in-contents", 3, {{"1.3.12", u8"1 总则\t . 1", u8"1 总则\t . 1", ""}}},
        {"structure-type4-attachments",
         4,
         {{"1.3.13", u8"本项目为某市污水处理厂的改扩建工程。", u8"本项目为某市污水处理厂的改扩建工程。", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        Run run = Structure(c.stem, c.expected, c.report_type);
        if (!run.built) GTEST_SKIP() << "pandoc was not found when the tests were built";
        EXPECT_EQ(run.found, run.want);
    }
}

}  // namespace

namespace {

// A figure between two contents lines leaves both lines in the contents.
TEST_F(BuiltReportTest, ContentsRunOnPastAFigure)
{
    CDocxParser parser;
    if (!Parse(parser, "structure-figure-in-contents", 3)) GTEST_SKIP() << "pandoc was not found";
    ASSERT_EQ(parser.m_vecContentStruct.size(), 2u);
    const std::vector<_tParagraph>& paras = parser.m_vecParagraph;
    EXPECT_EQ(paras[parser.m_vecContentStruct[0]].text, u8"1 总则\t . 1");
    EXPECT_EQ(paras[parser.m_vecContentStruct[1]].text, u8"2 检测结论\t . 2");
    EXPECT_EQ(paras[parser.m_vecContentStruct[0] + 1].level, PARA_LEVEL_FIGURE);
    EXPECT_EQ(parser.m_vecDocStruct.size(), 2u);
}

}  // namespace
