// The format checker: the paths by report type, a missing template, the
// re-check, reference entries and checks from several threads.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "Docx/DocxParser.h"
#include "Docx/PaperParse.h"
#include "ModelBuilder.h"
#include "TemplateTestUtil.h"
#include "Utility/Global.h"
#include "Utility/TimeUtility.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/DocFormatCheck.h"

namespace {

using tmpltest::Found;

class FormatCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir((dir.Path() + "/data").c_str(), 0755);
        mkdir((dir.Path() + "/data/template").c_str(), 0755);
        sample = dir.File("sample.docx");
        ASSERT_TRUE(tmpltest::WriteSample(sample, tmpltest::BasicSample()));
    }
    // A report parsed from paragraphs, with its template keys.
    void Report(CDocxParser& parser, const std::vector<tmpltest::SamplePara>& paras, const std::string& sName)
    {
        const std::string sFile = dir.File(sName + ".docx");
        ASSERT_TRUE(tmpltest::WriteSample(sFile, paras));
        ASSERT_EQ(parser.ReadDocx(sFile.c_str()), 1);
        ASSERT_GE(parser.ParseStruct(1, nullptr, true), 0);
        parser.m_keyValOrganization.key_value = "Org";
        parser.m_keyValArea.key_value = "*";
        parser.m_keyValArgu.key_value = "*";
    }
    static std::vector<std::string> Ids(const CCheckResult& results)
    {
        std::vector<std::string> ids;
        for (const _tCheckResult& r : results.m_vecResult) ids.push_back(r.error_id);
        return ids;
    }
    qvtest::TempDir dir;
    std::string sample;
};

// The sample with its heading font changed and the required text left out.
std::vector<tmpltest::SamplePara> FaultyReport()
{
    std::vector<tmpltest::SamplePara> paras = tmpltest::BasicSample();
    paras[0].font = u8"楷体";
    paras[1].text = u8"正文段落";
    return paras;
}

TEST_F(FormatCheckTest, EmptyStoreAndReportTypes)
{
    CDocFormatCheck checker(dir.Path().c_str());
    CDocxParser parser;
    Report(parser, FaultyReport(), "r");
    CCheckResult results;
    EXPECT_EQ(checker.Check(&parser, &results, 1), -2);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot find right template with organization=Org  and area=*  and argument=*");
    // No contents but headings: the contents are out of date.
    ASSERT_EQ(results.m_vecResult.size(), 1u);
    EXPECT_EQ(results.m_vecResult[0].error_id, "1.6");
    EXPECT_EQ(results.m_vecResult[0].para_id, kWholeDocument);

    CCheckResult structure;
    EXPECT_EQ(checker.Check(&parser, &structure, 3), 2);
    EXPECT_TRUE(structure.m_vecResult.empty());

    ASSERT_EQ(checker.ImportTemplate(sample.c_str(), 1, "Org", "*", "*"), 0);
    ASSERT_EQ(checker.ImportTemplate(sample.c_str(), 6, "Org", "*", "*"), 1);
    EXPECT_EQ(checker.GetTemplateCount(), 2u);
    for (int nType : {1, 2, 6, 7}) {
        SCOPED_TRACE(nType);
        CDocxParser doc;
        Report(doc, FaultyReport(), "r" + std::to_string(nType));
        CCheckResult found;
        EXPECT_EQ(checker.Check(&doc, &found, nType), 1);
        std::vector<std::string> want = {"1.1.1", "12.1"};
        if (nType != 6) want.insert(want.begin(), "1.6");
        EXPECT_EQ(Ids(found), want);
    }
    EXPECT_EQ(g_sLastErrorMessage.str(), "Find and use template with organization=Org  and area=*  and argument=*");
}

TEST_F(FormatCheckTest, ReCheckSortsTheNewFormatFindings)
{
    CDocFormatCheck checker(dir.Path().c_str());
    ASSERT_EQ(checker.ImportTemplate(sample.c_str(), 1, "Org", "*", "*"), 0);
    CDocxParser parser;
    Report(parser, FaultyReport(), "r");
    CCheckResult results;
    ASSERT_EQ(checker.Check(&parser, &results, 1), 1);
    const size_t nFirst = results.m_vecResult.size();
    EXPECT_EQ(results.Remove("1.1.1"), 1u);
    EXPECT_EQ(checker.ReCheck(&parser, &results, 0), 1);
    EXPECT_EQ(results.m_vecResult.size(), nFirst);
    EXPECT_TRUE(std::is_sorted(results.m_vecResult.begin(), results.m_vecResult.end()));
    // A template id the store does not hold: no format, only required texts.
    CCheckResult none;
    EXPECT_EQ(checker.ReCheck(&parser, &none, 5), 1);
    EXPECT_TRUE(none.m_vecResult.empty());
}

TEST_F(FormatCheckTest, ReferenceEntries)
{
    const int nYear = getCurDate() / 10000;
    const std::string sNext = std::to_string(nYear + 1), sThis = std::to_string(nYear);
    struct Case {
        std::string entry;
        const char* want;  // the rule the entry fails, "" when it passes
    } cases[] = {
        {u8"[1] 王明, 李华. 检测方法研究[J]. 测试学报, 2019, 40(3): 1-10.", ""},
        {u8"[2] 王明. 检测方法研究[J]. 测试学报, 2019, 40(0): 1-10.", "14.5"},
        {u8"[3] 张三. 检测技术[M]. 北京: 科学出版社, 2015.", ""},
        {u8"[4] 张三. 检测技术[C]. 北京: 科学出版社, 2015.", "14.6"},
        {u8"[5] 张三. 检测技术[M]. 北京: 科学出版社, 2015. 15-20.", ""},
        {"[6] Smith J. Testing Methods[M]. New York: Wiley, 2010: 15-20.", ""},
        {u8"[7] 李四. 质检新规发布[N]. 人民日报, 2019, 05, 03(2).", ""},
        {u8"[8] 赵六. 一种检测装置[P]. 中国专利: CN1234567, 2012-05-03.", ""},
        {u8"[9] 钱七. 论文集中的一篇[A]. 文集名. 北京: 出版社.", ""},
        {u8"[10] 王明，李华. 检测方法研究[J]. 测试学报, 2019, 40(3): 1-10.", "14.9"},
        {u8"[11] 王明. 检测方法研究[Q]. 测试学报, 2019, 40(3): 1-10.", "14.1"},
        {u8"[12] 王明. 检测方法研究[M].", "14.2"},
        {u8"[13] 王明. 检测方法[M]. 北京: 出版社, 1799.", "14.4"},
        {u8"[14] 王明. 检测方法[M]. 北京: 出版社, " + sNext + ".", "14.4"},
        {u8"[15] 王明. 检测方法[M]. 北京: 出版社, " + sThis + ".", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        _tParagraph para;
        para.id = 32;
        para.text = c.entry;
        CCheckResult results;
        const int nResult = CheckReferenceFormat(para, nullptr, &results);
        EXPECT_EQ(nResult, *c.want ? -1 : 1);
        ASSERT_EQ(results.m_vecResult.size(), *c.want ? 1u : 0u);
        if (*c.want) {
            EXPECT_EQ(results.m_vecResult[0].error_id, c.want);
        }
    }
}

TEST_F(FormatCheckTest, ReferenceChecksOnlyOverTheRangeThePaperParseSet)
{
    CDocFormatCheck checker(dir.Path().c_str());
    ASSERT_EQ(checker.ImportTemplate(sample.c_str(), 6, "Org", "*", "*"), 0);
    CDocxParser parser;
    tmpltest::ModelBuilder doc(parser);
    doc.Add(u8"不是参考文献的第一段", 0);
    doc.Add(u8"参考文献", -509);
    int nEntry = doc.Add(u8"[1] 王明. 检测方法研究[Q]. 测试学报, 2019, 40(3): 1-10.", 0);
    parser.m_keyValOrganization.key_value = "Org";
    CCheckResult before;
    checker.Check(&parser, &before, 6);
    for (const _tCheckResult& r : before.m_vecResult) EXPECT_NE(r.error_id.substr(0, 3), "14.");

    EXPECT_EQ(SetTextLevel(&parser, PAPER_REFERENCE_TEXT, 1), 1);
    EXPECT_EQ(parser.m_nReferenceStartIndex, nEntry);
    CCheckResult after;
    checker.Check(&parser, &after, 6);
    int nRef = 0;
    for (const _tCheckResult& r : after.m_vecResult) nRef += r.error_id == "14.1";
    EXPECT_EQ(nRef, 1);
}

// Checks of different reports on several threads while templates of another
// report type come and go give the findings of single-threaded runs.
TEST_F(FormatCheckTest, ConcurrentChecksAndTemplateEdits)
{
    CDocFormatCheck checker(dir.Path().c_str());
    ASSERT_EQ(checker.ImportTemplate(sample.c_str(), 1, "Org", "*", "*"), 0);
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<CDocxParser>> docs;
    std::vector<std::vector<Found>> single;
    for (int t = 0; t < kThreads; ++t) {
        docs.emplace_back(new CDocxParser);
        std::vector<tmpltest::SamplePara> paras = FaultyReport();
        if (t % 2) paras[2].size = 20 + t;  // reports differ
        Report(*docs.back(), paras, "t" + std::to_string(t));
        CCheckResult results;
        checker.Check(docs.back().get(), &results, 1);
        single.push_back(tmpltest::Findings(results));
    }
    std::vector<std::vector<Found>> threaded(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 3; ++k) {
                CCheckResult results;
                checker.Check(docs[t].get(), &results, 1);
                threaded[t] = tmpltest::Findings(results);
            }
        });
    std::thread editor([&] {
        for (int k = 0; k < 3; ++k) {
            int nId = checker.ImportTemplate(sample.c_str(), 5, "Other", "*", "*");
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
