// The structure and format checks on Word documents made at build time from
// the reports in fixtures/ (faults placed by hand, see fixtures/README.md).
// Each expected finding names its paragraph by text; the test looks up the
// id the parser gave it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "Docx/DocxParser.h"
#include "Docx/PaperParse.h"
#include "ModelBuilder.h"
#include "PaperRules.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/TimeUtility.h"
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
    // A private copy of a built report, to import as a template.
    std::string Copy(const std::string& sStem)
    {
        const std::string sFile = dir.File(sStem + "-sample.docx");
        qvtest::WriteAll(sFile, qvtest::ReadAll(Built(sStem)));
        return sFile;
    }
    // The index of the body paragraph whose text is sText, -1 when none.
    static int IndexOf(const CDocxParser& parser, const std::string& sText)
    {
        const std::vector<_tParagraph>& paras = parser.m_vecParagraph;
        for (size_t i = 0; i < paras.size(); ++i)
            if (paras[i].text == sText && paras[i].level != PARA_LEVEL_FIGURE && paras[i].level != PARA_LEVEL_TABLE)
                return static_cast<int>(i);
        ADD_FAILURE() << "no paragraph " << sText;
        return -1;
    }
    static uint32_t IdOf(const CDocxParser& parser, const std::string& sText)
    {
        if (sText.empty()) return kWholeDocument;
        const int n = IndexOf(parser, sText);
        return n >= 0 ? parser.m_vecParagraph[n].id : 0;
    }
    static std::vector<Found> Want(const CDocxParser& parser, const std::vector<Expected>& expected)
    {
        std::vector<Found> found;
        for (const Expected& e : expected) found.emplace_back(e.error_id, IdOf(parser, e.paragraph), e.org, e.now);
        return found;
    }
    // Parses and checks a report with an empty store: report type 3 stops
    // before the template, the others end at its lookup (-2).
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

namespace {

// A thesis without an English abstract: its cover title leaves the outline,
// its parts get their levels, and each reference entry meets its rule.
TEST_F(BuiltReportTest, ThesisPartsAndReferenceEntries)
{
    CDocxParser parser;
    if (!Parse(parser, "paper-thesis", 6)) GTEST_SKIP() << "pandoc was not found";
    auto at = [&parser](const char* sText) { return IndexOf(parser, sText); };
    const int nTitle = at(u8"基于模板的检测报告格式检查研究"), nAbstract = at(u8"摘要");
    const int nKeywords = at(u8"关键词：格式检查；模板；检测报告"), nChapter = at(u8"1 绪论");
    const int nReference = at(u8"参考文献"), nThanks = at(u8"致谢");
    ASSERT_EQ(parser.m_vecParagraph[nTitle].level, 1);
    tmpltest::PaperRules paper;
    paper.Value(parser, "paper_abstract_cn", nAbstract);
    paper.Value(parser, "paper_keyword_cn", nKeywords);
    paper.Value(parser, "paper_reference_caption", nReference);
    paper.Value(parser, "paper_acknowledge_caption", nThanks);
    paper.Value(parser, "paper_zzxm_val", at(u8"作者：王明"));
    paper.Value(parser, "paper_zy_val", at(u8"专业：计算机应用技术"));
    paper.Value(parser, "paper_daoshi_val", at(u8"导师：李华 教授"));

    CCheckResult missing;
    ASSERT_EQ(PaperParse(&parser, &paper.agent, &missing), 1);
    EXPECT_EQ(tmpltest::Findings(missing), (std::vector<Found>{{"12.1", kWholeDocument, "", u8"英文摘要"},
                                                               {"12.1", kWholeDocument, "", u8"英文关键词"}}));
    const std::vector<_tParagraph>& paras = parser.m_vecParagraph;
    EXPECT_EQ(paras[nTitle].level, 0);
    EXPECT_EQ(std::count(parser.m_vecDocStruct.begin(), parser.m_vecDocStruct.end(), nTitle), 0);
    EXPECT_EQ(paras[nChapter].level, 1);
    EXPECT_EQ(paras[nAbstract].level, PAPER_ABSTRACT_CN);
    EXPECT_EQ(paras[nAbstract + 1].level, PAPER_ABSTRACT_TEXT_CN);
    EXPECT_EQ(paras[nKeywords].level, PAPER_KEYWORD_CN);
    EXPECT_EQ(paras[nThanks].level, PAPER_ACKNOWLEDGE_CAPTION);
    EXPECT_EQ(parser.m_nReferenceStartIndex, nReference + 1);
    EXPECT_EQ(parser.m_nReferenceEndIndex, nThanks - 1);

    // The rule each entry meets ("" none), in the order of the list.
    const std::string sNext = std::to_string(getCurDate() / 10000 + 1);
    const std::string sYear = " public year is invalid ";
    const std::string sWide = paras[nReference + 7].text;
    struct Entry {
        const char* kind;
        const char* rule;
        std::string org, now;
    } entries[] = {
        {"journal", "", "", ""},
        {"Chinese monograph", "", "", ""},
        {"English monograph", "", "", ""},
        {"newspaper", "", "", ""},
        {"patent", "", "", ""},
        {"part of a collection (A): no year needed", "", "", ""},
        {"full-width comma", "14.9", sWide, u8"[7] 王明,李华. 检测方法研究[J]. 测试学报, 2019, 40(3): 1-10."},
        {"year 1799", "14.4", "1799", sYear},
        {"next year", "14.4", sNext, sYear},
        {"unknown type [Q]", "14.1", "", " lack of referece document type "},
    };
    ASSERT_EQ(parser.m_nReferenceEndIndex - parser.m_nReferenceStartIndex + 1, 10);
    std::vector<Found> want;
    for (int k = 0; k < 10; ++k) {
        const Entry& e = entries[k];
        // The entry holds the year after the build's: a later run finds it valid.
        if (k == 8 && paras[nReference + 9].text.find(sNext) == std::string::npos) continue;
        if (*e.rule) want.emplace_back(e.rule, paras[parser.m_nReferenceStartIndex + k].id, e.org, e.now);
    }
    EXPECT_EQ(sWide, u8"[7] 王明，李华. 检测方法研究[J]. 测试学报, 2019, 40(3): 1-10.");

    // The type-6 check with the thesis itself as template: its entries are
    // all it finds.
    CDocFormatCheck checker(dir.Path().c_str());
    ASSERT_EQ(checker.ImportTemplate(Copy("paper-thesis").c_str(), 6, "*", "*", "*"), 0);
    CCheckResult results;
    ASSERT_EQ(checker.Check(&parser, &results, 6), 1);
    EXPECT_EQ(tmpltest::Findings(results), want);
}

}  // namespace
namespace {

// The check paths by report type on one built report against its built
// sample: contents out of date (1, 2, 7), structure always, formulas (6, 7),
// the template's formats and required texts (all but 3).
TEST_F(BuiltReportTest, CheckPathsByReportType)
{
    if (access(Built("paths-sample").c_str(), R_OK) != 0) GTEST_SKIP() << "pandoc was not found";
    CDocFormatCheck checker(dir.Path().c_str());
    const std::string sSample = Copy("paths-sample");
    for (int nType : {1, 2, 6, 7}) ASSERT_GE(checker.ImportTemplate(sSample.c_str(), nType, "*", "*", "*"), 0);
    const Expected outdated = {"1.6", u8"目录", "", "Original Content is outdate, need update manually after download."};
    const Expected chapter = {"1.3.5", u8"4 结论", "4", "3"};
    const Expected formula = {"1.3.14", u8"F = f K (2-3)", "(2-3", "(2-2"};
    // The one heading set in another size than the sample's (half points:
    // no size names without the checker's table).
    const Expected size = {"1.1.2", u8"2 检测方法", "44", "32"};
    const Expected required = {"12.1", "", "", u8"检测结论"};
    const struct {
        int report_type;
        int result;
        std::vector<Expected> expected;
    } cases[] = {
        {1, 1, {outdated, chapter, size, required}},
        {2, 1, {outdated, chapter, size, required}},
        {3, 2, {chapter}},
        {6, 1, {chapter, formula, size, required}},
        {7, 1, {outdated, chapter, formula, size, required}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report_type);
        CDocxParser parser;
        ASSERT_TRUE(Parse(parser, "paths-report", c.report_type));
        CCheckResult results;
        EXPECT_EQ(checker.Check(&parser, &results, c.report_type), c.result);
        EXPECT_EQ(tmpltest::Findings(results), Want(parser, c.expected));
    }
}

}  // namespace

namespace {

// LibreOffice writes contents lines by style, with no page-reference field:
// they are contents all the same, and up to date with the headings.
TEST_F(BuiltReportTest, LibreOfficeContentsMatchTheHeadings)
{
    CDocxParser parser;
    if (!Parse(parser, "contents-libreoffice", 1)) GTEST_SKIP() << "LibreOffice was not found";
    ASSERT_EQ(parser.m_vecContentStruct.size(), 4u);
    EXPECT_EQ(parser.m_vecParagraph[parser.m_vecContentStruct[1]].text, u8"1.1 受检单位\t1");
    EXPECT_EQ(parser.m_vecDocStruct.size(), 4u);
    Run run = Structure("contents-libreoffice", {}, 1);
    EXPECT_EQ(run.found, run.want);
}

}  // namespace

namespace {

// Eight threads each parse and check another built report while a ninth
// imports and deletes templates of another report type: every thread gets
// the findings of a single-threaded run.
TEST_F(BuiltReportTest, ConcurrentChecksOfBuiltReports)
{
    if (access(Built("paths-sample").c_str(), R_OK) != 0) GTEST_SKIP() << "pandoc was not found";
    const char* const kStems[] = {"structure-chapters",     "structure-chapter-as-section", "structure-long-heading",
                                  "structure-lone-subsection", "structure-figure-chapter", "structure-figures-plain",
                                  "structure-table-caption", "paths-report"};
    constexpr int kThreads = 8;
    CDocFormatCheck checker(dir.Path().c_str());
    const std::string sSample = Copy("paths-sample");
    ASSERT_EQ(checker.ImportTemplate(sSample.c_str(), 1, "*", "*", "*"), 0);
    // The check changes levels in the model: each run parses afresh, from a
    // copy of its own.
    std::vector<std::vector<Found>> single(kThreads), threaded(kThreads);
    std::vector<std::string> copies;
    for (int k = 0; k < kThreads; ++k) {
        CDocxParser parser;
        ASSERT_TRUE(Parse(parser, kStems[k], 1));
        CCheckResult results;
        ASSERT_EQ(checker.Check(&parser, &results, 1), 1);
        single[k] = tmpltest::Findings(results);
        ASSERT_FALSE(single[k].empty());
        copies.push_back(dir.File(std::string("thread-") + kStems[k] + ".docx"));
        qvtest::WriteAll(copies.back(), qvtest::ReadAll(Built(kStems[k])));
    }
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            CDocxParser parser;
            if (parser.ReadDocx(copies[k].c_str()) != 1 || parser.ParseStruct(1, nullptr, true) < 0) return;
            CCheckResult results;
            checker.Check(&parser, &results, 1);
            threaded[k] = tmpltest::Findings(results);
        });
    std::thread editor([&] {
        for (int k = 0; k < 3; ++k) {
            const int nId = checker.ImportTemplate(sSample.c_str(), 5, "Other", "*", "*");
            checker.GetTemplateList(5, "Other");
            checker.DeleteTemplate(nId);
        }
    });
    for (std::thread& t : threads) t.join();
    editor.join();
    EXPECT_EQ(threaded, single);
    EXPECT_EQ(checker.GetTemplateCount(), 1u);
}

}  // namespace
