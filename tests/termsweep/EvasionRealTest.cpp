// Terms hidden in real sentences, found with the generated tables and the
// real segmenter: traditional forms, blanks and punctuation inside a term,
// full-width letters, pinyin and homophones, each with its rule text; a term
// inside a longer word is dropped; the scan leaves the segmenter's user
// words as they were; UTF-8 under encoding code 1 scans like GBK.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MORVALE/API/KALPE_API.h"
#include "RealFixture.h"
#include "TermSweep/TermSweep.h"

namespace {

std::vector<std::string> Rules(CTermSweep& sweep, const std::string& sText, int nMode = 0)
{
    _tScanResult result;
    sweep.ScanDetail(sText.c_str(), result, nMode);
    return result.vecRule;
}

class EvasionRealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start.Ok()) << g_sLastErrorMessage.str();
        ASSERT_GT(set.ImportUserDict(folder.TermFile("evasion-terms.txt").c_str(), true, false), 0);
    }
    tstest::RealFolder folder;
    tstest::RealStart start{folder};
    CTermSweepData set{folder.Data().c_str(), 0};
    CTermSweep sweep{&set};
};

TEST_F(EvasionRealTest, HiddenTermsInRealSentences)
{
    struct Case {
        const char* sWhat;
        const char* sText;
        std::vector<std::string> rules;
    };
    const std::vector<Case> cases = {
        {"plain", "警方在边境查获一批走私枪支。", {"走私", "枪支"}},
        {"traditional forms", "警方破獲一宗非法販賣槍支和彈藥的案件。", {"[形变]枪支-->槍支", "[形变]弹药-->彈藥"}},
        {"punctuation inside", "有人在网上公开兜售大,麻和冰.毒。", {"大麻", "冰毒"}},
        {"blanks inside", "他们说那些东西是冰 毒，不要碰。", {"冰毒"}},
        {"full-width letters", "教你用ＶＰＮ上外网的方法。", {"vpn"}},
        {"pinyin", "有人在公园里练falungong功法。", {"[音变]法轮功-->falungong"}},
        {"homophone", "这些人宣传法论功的歪理邪说。", {"[音变]法轮功-->法论功"}},
        {"rule", "他们在酒吧里进行毒品交易。", {"毒品+贩卖;交易"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rules(sweep, c.sText), c.rules) << c.sWhat << ": " << c.sText;
}

TEST_F(EvasionRealTest, TermInsideALongerWordIsDropped)
{
    EXPECT_TRUE(Rules(sweep, "这下我们可遇到大麻烦了。").empty());
    EXPECT_EQ(Rules(sweep, "他因为吸食大麻被拘留。"), std::vector<std::string>{"大麻"});
}

TEST_F(EvasionRealTest, UserWordsKeepTheirTags)
{
    ASSERT_GT(AddUserWordGBK("大麻 nz"), 0);
    const std::string sBefore = SegmentTextGBK("他因为吸食大麻被拘留。", 1);
    ASSERT_NE(sBefore.find("大麻/nz"), std::string::npos) << sBefore;
    EXPECT_FALSE(Rules(sweep, "他因为吸食大麻被拘留。").empty());
    EXPECT_EQ(SegmentTextGBK("他因为吸食大麻被拘留。", 1), sBefore);
    // The scan's keywords never become user words.
    EXPECT_EQ(SegmentTextGBK("警方查获走私枪支。", 1).find("枪支/nz"), std::string::npos);
    DelUserWordGBK("大麻");
}

TEST_F(EvasionRealTest, Utf8TextUnderCodeOneScansLikeGbk)
{
    TermSweepTablesStop();
    ASSERT_TRUE(TermSweepTablesStart(folder.Data().c_str(), 1));
    std::string sUtf8;
    ANSIToUTF8("警方破獲一宗非法販賣槍支和彈藥的案件。", sUtf8);
    _tScanResult result;
    const std::string sJson = sweep.ScanDetail(sUtf8.c_str(), result, 0);
    std::string sExpected;
    ANSIToUTF8("[形变]枪支-->槍支", sExpected);
    EXPECT_NE(sJson.find(sExpected), std::string::npos) << sJson;
    _tScanResult bad;
    sweep.ScanDetail("\xFF\xFE\xC3(broken \xE4\xB8", bad, 0);
    sweep.ScanDetail("\x81", bad, 3);
}

}  // namespace
