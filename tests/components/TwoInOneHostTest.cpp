// Two component libraries in one host: each keeps its own segmenter,
// started state, encoding code and last error.

#include <json/json.h>

#include <string>

#include "CoinageSpot.h"
#include "ComponentFixture.h"
#include "PageDistill.h"
#include "QVSentimentAnalysis.h"
#include "TopicPluck.h"

namespace {

using comptest::Library;

// Gives each looked-up function the type its header declares, so a call with the wrong arguments
// fails to compile.
#define FN(lib, name) (lib).Fn<decltype(name)>(#name)

TEST(TwoInOneHost, KeywordsAndNewWordsKeepTheirOwnState)
{
    // Both libraries are loaded into this one process before either starts, and they stay loaded
    // until the test returns, as the function pointers need.
    Library tpLib(QV_TOPICPLUCK_LIBRARY), cgsLib(QV_COINAGESPOT_LIBRARY);
    auto tpInit = FN(tpLib, TopicPluck_Init);
    auto tpExit = FN(tpLib, TopicPluck_Exit);
    auto tpKeys = FN(tpLib, TopicPluck_GetKeyWords);
    auto tpError = FN(tpLib, TopicPluck_GetLastErrorMsg);
    auto cgsInit = FN(cgsLib, CGS_Init);
    auto cgsExit = FN(cgsLib, CGS_Exit);
    auto cgsWords = FN(cgsLib, CGS_GetNewWords);
    auto cgsError = FN(cgsLib, CGS_GetLastErrorMsg);
    qvtest::LinkedDataRoot root;
    // A folder without Configure.xml, used to make one library's start fail.
    qvtest::TempDir empty;

    // A failed start of one sets only its own last error.
    ASSERT_EQ(tpInit(root.Path().c_str(), 0), 1);
    EXPECT_EQ(cgsInit(empty.Path().c_str(), 1), 0);
    EXPECT_NE(std::string(cgsError()).find("Configure.xml"), std::string::npos);
    EXPECT_EQ(std::string(tpError()).find("Configure.xml"), std::string::npos) << tpError();
    // The refused start is not final: the same library starts once it is given a proper folder.
    ASSERT_EQ(cgsInit(root.Path().c_str(), 1), 1);

    // Code 0 takes GBK, code 1 UTF-8, side by side.
    const std::string sGbk = "区块链钱包让转账更快。区块链钱包也更安全，很多人用区块链钱包。";
    // A u8 literal is UTF-8 whatever the build, while the plain literal above takes the compiler's
    // execution character set. The test therefore needs a build where that set is GBK; the plain
    // strings it searches for follow the same rule.
    const std::string sUtf8 = u8"区块链钱包让转账更快。区块链钱包也更安全，很多人用区块链钱包。";
    const std::string sKeys = tpKeys(sGbk.c_str(), 5, 0);
    EXPECT_NE(sKeys.find("区块链"), std::string::npos) << sKeys;
    // 区块链钱包 occurs three times in the text. The result is copied into a string so that it can be
    // compared after the other library has stopped.
    const std::string sNew = cgsWords(sUtf8.c_str(), -1, 0);
    EXPECT_NE(sNew.find(u8"区块链钱包"), std::string::npos) << sNew;

    // Stopping one leaves the other running.
    EXPECT_TRUE(tpExit());
    // A stopped library answers with an empty string, not with null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(tpKeys(sGbk.c_str(), 5, 0), "");
    EXPECT_EQ(std::string(cgsWords(sUtf8.c_str(), -1, 0)), sNew);
    EXPECT_TRUE(cgsExit());
}

TEST(TwoInOneHost, EmotionsAndExtractionKeepTheirOwnState)
{
    Library qvstLib(QV_QVSENTIMENTANALYSIS_LIBRARY), pgLib(QV_PAGEDISTILL_LIBRARY);
    auto qvstInit = FN(qvstLib, QVST_Init);
    auto qvstExits = FN(qvstLib, QVST_Exits);
    auto qvstSent = FN(qvstLib, QVST_GetParagraphSent);
    auto pgInit = FN(pgLib, PG_Init);
    auto pgExit = FN(pgLib, PG_Exit);
    auto pgParse = FN(pgLib, PG_ParseDocE);
    auto pgResult = FN(pgLib, PG_GetResult);
    auto pgRelease = FN(pgLib, PG_ReleaseHandle);
    // Each library gets its own data folder, since the emotion tags come from a different data
    // set.
    qvtest::LinkedDataRoot emotion(comptest::EmotionData()), main;

    ASSERT_EQ(qvstInit(emotion.Path().c_str(), 1), 1);
    // Code 0 here against code 1 above, so the two segmenters run with different encodings at the
    // same time.
    ASSERT_EQ(pgInit(main.Path().c_str(), 0), 1);
    const std::string sUtf8 = u8"听到这个消息，我们都高兴极了。";
    char sResult[QVST_RESULT_BYTES];
    ASSERT_TRUE(qvstSent(sUtf8.c_str(), sResult));
    // "EMOTION_HAPPY/1\n" is 16 bytes long: 13 for the name, 2 for "/1" and the line end. Only the
    // first line of the result is checked.
    EXPECT_EQ(std::string(sResult).compare(0, 16, "EMOTION_HAPPY/1\n"), 0) << sResult;

    // The extraction library's segmenter has no emotion tags and reads GBK.
    void* h = pgParse("我从巴黎飞到北京。", "PA", false, 0xFFFF);
    ASSERT_NE(h, nullptr);
    // The tag was requested, so its slot exists, but no word carries it: the slot is empty, not
    // null.
    EXPECT_STREQ(pgResult(h, 13), "");
    EXPECT_NE(std::string(pgResult(h, 6)).find("法国"), std::string::npos) << pgResult(h, 6);
    pgRelease(h);

    qvstExits();
    // Only the emotion library is down now; the parse that follows must still return a handle.
    EXPECT_FALSE(qvstSent(sUtf8.c_str(), sResult));
    h = pgParse("我从巴黎飞到北京。", "", false, 0xFFFF);
    EXPECT_NE(h, nullptr);
    pgRelease(h);
    pgExit();
    EXPECT_EQ(pgParse("北京", "", false, 0), nullptr);
}

}  // namespace
