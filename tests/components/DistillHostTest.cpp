// libQVSentimentAnalysis linked into the host, as a host built against the
// installed library has it: the exported C++ result text is then the host's
// own copy of the variable, which the E calls must fill.

#include <gtest/gtest.h>

#include <string>

#include "KALPEDataFolder.h"
#include "QVSentimentAnalysis.h"

namespace {

TEST(DistillHost, LinkedHostReadsTheLastEmotionResult)
{
    kalpetest::DataFolder folder(kalpetest::Configure("<FieldDict>on</FieldDict>\n<WordBoundary> </WordBoundary>\n"));
    ASSERT_EQ(QVST_Init(folder.Root().c_str(), 0), 1) << QVST_GetLastErrorMsg();
    const std::string sDict = folder.dir.File("emotion.txt");
    qvtest::WriteAll(sDict, "我们 PA\n爱 NL\n");
    ASSERT_EQ(QVST_ImportUserDict(sDict.c_str(), true), 2);

    const char* sResult = QVST_GetParagraphSentE("我们爱");
    EXPECT_EQ(sResult, g_sSentiAnalysisResult.c_str());
    EXPECT_EQ(g_sSentiAnalysisResult,
              "EMOTION_HAPPY/1\nEMOTION_GOOD/0\nEMOTION_ANGER/0\nEMOTION_SORROW/0\n"
              "EMOTION_FEAR/0\nEMOTION_EVIL/1\nEMOTION_SURPRISE/0\n");
    const std::string sFile = folder.dir.File("text.txt");
    qvtest::WriteAll(sFile, "我们\n我们\n");
    EXPECT_EQ(std::string(QVST_GetFileSentE(sFile.c_str())), g_sSentiAnalysisResult);
    EXPECT_EQ(g_sSentiAnalysisResult.compare(0, 16, "EMOTION_HAPPY/2\n"), 0) << g_sSentiAnalysisResult;
    EXPECT_STREQ(QVST_GetFileSentE(folder.dir.File("absent.txt").c_str()), "");
    EXPECT_TRUE(g_sSentiAnalysisResult.empty());
    QVST_Exits();
}

}  // namespace
