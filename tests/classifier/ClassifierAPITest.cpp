#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "ClassifierFixture.h"
#include "CodeTrans/Iconv.h"
#include "QVClassifier.h"
#include "Utility/Global.h"

namespace {

using clstest::LogFolder;
using clstest::RuleXml;

// A private data folder whose Data links the generated tables, with a rule
// file of two classes: 体育 by a TEXT rule, 财经 by a BOARD rule.
class ClassifierAPI : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(symlink((qvtest::BinaryDir() + "/Data").c_str(), dir.File("Data").c_str()), 0);
        qvtest::WriteAll(sRules, RuleXml({{"体育", "OR", {{"OR/TEXT/1", "足球 比赛"}}},
                                          {"财经", "AND", {{"AND/BOARD/1", "财经频道"}}}}));
    }
    void TearDown() override { classifier_exit(); }

    qvtest::TempDir dir;
    LogFolder logs;
    std::string sRules = dir.File("rules.xml");
};

std::string Utf8(const std::string& sGBK)
{
    std::string s;
    IconvConvert("UTF-8", "GBK", sGBK.data(), sGBK.size(), s);
    return s;
}

std::string Big5(const std::string& sGBK)
{
    std::string s;
    IconvConvert("BIG5", "GBK", sGBK.data(), sGBK.size(), s);
    return s;
}

TEST_F(ClassifierAPI, CallsBeforeInitAndAfterExitAnswerEmpty)
{
    auto checkIdle = [] {
        EXPECT_STREQ(classifier_exec("足球", "足球", 1), "");
        _stDoc doc;
        EXPECT_STREQ(classifier_exec1(&doc, 1), "");
        EXPECT_EQ(classifier_execFile("/no/such/file", 1), nullptr);
        EXPECT_STREQ(classifier_detail("体育"), "");
        classifier_setsimthresh(0.5f);
        EXPECT_NE(classifier_GetLastErrorMsg(), nullptr);
    };
    checkIdle();
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 0)) << g_sLastErrorMessage.str();
    EXPECT_STREQ(classifier_exec("足球", "", 1), "体育 1.0000\t");
    classifier_exit();
    checkIdle();
    classifier_exit();  // a second exit does nothing
}

TEST_F(ClassifierAPI, FailedInitLeavesNoRules)
{
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 0));
    const std::string sMissing = dir.File("missing.xml");
    EXPECT_FALSE(classifier_init(sMissing.c_str(), dir.Path().c_str(), 0));
    EXPECT_STREQ(classifier_GetLastErrorMsg(), ("Cannot open  file " + sMissing).c_str());
    const std::string sErrors = logs.Errors();
    const size_t nLoader = sErrors.find("文件" + sMissing + "打不开.");
    ASSERT_NE(nLoader, std::string::npos) << sErrors;
    EXPECT_NE(sErrors.find("Cannot open  file " + sMissing, nLoader), std::string::npos);
    EXPECT_STREQ(classifier_exec("足球", "足球", 1), "");

    // A second init replaces the rules.
    const std::string sOther = dir.File("other.xml");
    qvtest::WriteAll(sOther, RuleXml({{"音乐", "AND", {{"AND/TEXT/1", "钢琴"}}}}));
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 0));
    ASSERT_TRUE(classifier_init(sOther.c_str(), dir.Path().c_str(), 0));
    EXPECT_STREQ(classifier_exec("足球", "钢琴", 1), "音乐 1.0000\t");

    // A translator that does not load.
    qvtest::TempDir empty;
    EXPECT_FALSE(classifier_init(sRules.c_str(), empty.Path().c_str(), 1));
    EXPECT_STREQ(classifier_exec("足球", "钢琴", 1), "");
}

// An error text lasts however many results come between (the store of
// returned texts frees its oldest past 20,000), and a later ask leaves it as
// it was.
TEST_F(ClassifierAPI, ErrorTextOutlivesLaterResultsAndAsks)
{
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 0));
    const std::string sMissing = dir.File("missing.txt");
    classifier_execFile(sMissing.c_str(), 1);
    const char* sError = classifier_GetLastErrorMsg();
    const std::string sCopy = sError;
    ASSERT_FALSE(sCopy.empty());
    for (int i = 0; i < 20005; ++i) classifier_exec("足球", "", 0);
    EXPECT_EQ(sCopy, sError);

    g_sLastErrorMessage = "错误";
    EXPECT_STREQ(classifier_GetLastErrorMsg(), "错误");
    EXPECT_EQ(sCopy, sError);
}

TEST_F(ClassifierAPI, GbkCodesConvertNothing)
{
    for (int nCode : {0, 6, -1}) {
        ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), nCode)) << nCode;
        EXPECT_STREQ(classifier_exec("足球", nullptr, 0), "体育\t") << nCode;
        EXPECT_STREQ(classifier_detail("体育"), "RULE0:\nSUBRULE1: 足球 1\t\n") << nCode;
        EXPECT_STREQ(classifier_exec(nullptr, nullptr, 1), "") << nCode;
        EXPECT_STREQ(classifier_detail(nullptr), "") << nCode;
        EXPECT_EQ(classifier_execFile(nullptr, 0), nullptr) << nCode;
        EXPECT_STREQ(classifier_GetLastErrorMsg(), "Failed read file ") << nCode;
        g_sLastErrorMessage = "错误";
        EXPECT_STREQ(classifier_GetLastErrorMsg(), "错误") << nCode;
        classifier_exit();
    }
}

TEST_F(ClassifierAPI, Utf8InAndOut)
{
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 1)) << g_sLastErrorMessage.str();
    EXPECT_EQ(std::string(classifier_exec(Utf8("今天的比赛").c_str(), Utf8("足球").c_str(), 1)), Utf8("体育 1.0000\t"));
    EXPECT_EQ(std::string(classifier_detail(Utf8("体育").c_str())), Utf8("RULE0:\nSUBRULE1: 足球 1\t比赛 1\t\n"));
    g_sLastErrorMessage = "错误";
    EXPECT_EQ(std::string(classifier_GetLastErrorMsg()), Utf8("错误"));

    // The host's record stays as it was, so the same record classifies the
    // same way again (converted in place, it would be read as UTF-8 twice).
    _stDoc doc;
    doc.sContent = Utf8("新闻");
    doc.sBoard = Utf8("财经频道");
    const std::string sBoard = doc.sBoard;
    EXPECT_EQ(std::string(classifier_exec1(&doc, 1)), Utf8("财经 1.0000\t"));
    EXPECT_EQ(doc.sBoard, sBoard);
    EXPECT_EQ(std::string(classifier_exec1(&doc, 1)), Utf8("财经 1.0000\t"));
    EXPECT_EQ(std::string(classifier_detail(Utf8("财经").c_str())), Utf8("RULE1:\nSUBRULE1: 频道:财经频道\n"));
    EXPECT_STREQ(classifier_exec1(nullptr, 1), "");
}

// A UTF-8 host reads its own file names back in the error texts.
TEST_F(ClassifierAPI, Utf8FileNamesInErrorTexts)
{
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 1)) << g_sLastErrorMessage.str();
    const std::string sMissing = Utf8(dir.File("缺少的文件.txt"));
    EXPECT_EQ(classifier_execFile(sMissing.c_str(), 1), nullptr);
    EXPECT_EQ(std::string(classifier_GetLastErrorMsg()), "Failed read file " + sMissing);
    const std::string sNoRules = Utf8(dir.File("规则.xml"));
    EXPECT_FALSE(classifier_init(sNoRules.c_str(), dir.Path().c_str(), 1));
    EXPECT_EQ(std::string(classifier_GetLastErrorMsg()), "Cannot open  file " + sNoRules);
}

TEST_F(ClassifierAPI, Big5InAndOut)
{
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 2)) << g_sLastErrorMessage.str();
    EXPECT_EQ(std::string(classifier_exec("", Big5("足球比賽").c_str(), 1)), Big5("体育 1.0000\t"));
}

TEST_F(ClassifierAPI, FilesAreReadUnderTheirGbkName)
{
    // A file whose name exists only in GBK, asked for by its UTF-8 name.
    const std::string sGbkName = dir.File("体育新闻.txt");
    qvtest::WriteAll(sGbkName, Utf8("内容"));
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 1));
    // Read (a text, not null), though nothing in it matches.
    EXPECT_EQ(std::string(classifier_execFile(Utf8(sGbkName).c_str(), 1)), "");
    classifier_exit();

    const std::string sTitleRules = dir.File("title.xml");
    // The title is the name as the host gave it.
    qvtest::WriteAll(sTitleRules, RuleXml({{"新闻", "AND", {{"AND/TITLE/1", "新闻"}, {"AND/CONTENT/1", "内容"}}}}));
    ASSERT_TRUE(classifier_init(sTitleRules.c_str(), dir.Path().c_str(), 1));
    EXPECT_EQ(std::string(classifier_execFile(Utf8(sGbkName).c_str(), 1)), Utf8("新闻 1.0000\t"));

    const std::string sEmpty = dir.File("empty.txt");
    qvtest::WriteAll(sEmpty, std::string("\0\0", 2));
    EXPECT_EQ(classifier_execFile(sEmpty.c_str(), 1), nullptr);
    EXPECT_EQ(std::string(classifier_GetLastErrorMsg()), "Failed read file " + sEmpty);
}

TEST_F(ClassifierAPI, SimilarityThresholdTouchesLoadedRules)
{
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 0));
    classifier_setsimthresh(0);
    classifier_setsimthresh(-1);
    EXPECT_FLOAT_EQ(gcTParser.m_vecRule[1].fPerfectVSMSim, 33333.0f);
    classifier_setsimthresh(0.25f);
    for (const _stRule& rule : gcTParser.m_vecRule) EXPECT_FLOAT_EQ(rule.fPerfectVSMSim, 0.25f);
    EXPECT_STREQ(classifier_exec("足球", "", 1), "体育 1.0000\t");
}

TEST_F(ClassifierAPI, LargeAndOddInput)
{
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 0));
    std::string sBig;
    while (sBig.size() < 10u << 20) sBig += "这是一段很长的文字，里面有足球。\r\n\x81\x00";
    const std::string sResult = classifier_exec("", sBig.c_str(), 1);
    EXPECT_EQ(sResult, "体育 1.0000\t");
    const std::string sDetail = classifier_detail("体育");
    EXPECT_EQ(sDetail.rfind("RULE0:\nSUBRULE1: 足球 ", 0), 0u) << sDetail.substr(0, 100);

    // Bytes of every value, a lone lead byte at the end of the title.
    std::string sBinary;
    for (int i = 1; i < 256; ++i) sBinary += static_cast<char>(i);
    EXPECT_STREQ(classifier_exec((sBinary + "\xD7").c_str(), sBinary.c_str(), 1), "");
    EXPECT_STREQ(classifier_exec("足\xC7", "球", 1), "");
}

TEST_F(ClassifierAPI, ConcurrentCallsAndExit)
{
    ASSERT_TRUE(classifier_init(sRules.c_str(), dir.Path().c_str(), 0));
    std::atomic<bool> bStop{false};
    std::atomic<int> nCalls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!bStop) {
                // A text returned just before the exit is freed by it, so
                // only its presence is checked.
                EXPECT_NE(classifier_exec("足球", "比赛", 1), nullptr);
                EXPECT_NE(classifier_detail("体育"), nullptr);
                ++nCalls;
            }
        });
    while (nCalls < 200) std::this_thread::yield();
    classifier_exit();
    EXPECT_STREQ(classifier_exec("足球", "比赛", 1), "");
    bStop = true;
    for (std::thread& t : threads) t.join();
}

}  // namespace
