// A rule set loaded from its files gives its rule words to the running
// segmenter, so that a rule word the segmenter would split still matches
// after a restart.

#include <gtest/gtest.h>

#include "../qob/QOBFixture.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"

namespace {

bool HasToken(const std::string& sSentenceUtf8, const std::string& sWordUtf8)
{
    const std::string sTagged = SegmentTextGBK(qobtest::Gbk(sSentenceUtf8).c_str(), 1);
    return sTagged.find(qobtest::Gbk(sWordUtf8) + "/") != std::string::npos;
}

TEST(RuleWords, LoadedSetKeepsItsWordsWhole)
{
    qobtest::RealDataRoot root;
    const std::string sSentence = u8"我们和甲乙丙丁科技签订了协议";
    const std::string sWord = u8"甲乙丙丁科技";
    ASSERT_EQ(1, SegmenterUse(root.Path().c_str()));
    {
        CQOB set(root.Data().c_str(), 41);
        ASSERT_EQ(1, qobtest::Import(set, u8"<item><no>1</no><rule>{[和]}{[甲乙丙丁科技]}s</rule>"
                                          u8"<action>extract</action><argument>party</argument></item>",
                                     true));
        ASSERT_EQ(1, set.Save());
    }
    SegmenterRelease();

    // A fresh segmenter splits the word; loading the set joins it again.
    ASSERT_EQ(1, SegmenterUse(root.Path().c_str()));
    EXPECT_FALSE(HasToken(sSentence, sWord));
    CQOB loaded(root.Data().c_str(), 41);
    ASSERT_EQ(1, loaded.Load()) << g_sLastErrorMessage;
    EXPECT_TRUE(HasToken(sSentence, sWord));
    CQOBAgent agent(&loaded);
    agent.ScanText(sSentence.c_str(), 1, 0);
    std::string sParty;
    EXPECT_EQ(1, agent.GetKeyValue("party", sParty));
    EXPECT_EQ(sWord, sParty);
    SegmenterRelease();
}

}  // namespace
