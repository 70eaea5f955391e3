// Scoring, clue markup and object results on a folder whose field
// dictionary holds a small hand-made list, through the ST_ interface.

#include <gtest/gtest.h>

#include <string>

#include "MoodLens.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "MoodLens/class/Sentiment.h"
#include "MoodLens/main/MoodLensLibrary.h"
#include "MoodLensFixture.h"

namespace {

// GBK "word tag" lines (the sources compile to GBK).
const char kFixtureDict[] =
    "满意 2\n失望 -2\n完美 3\n一般 -1\n精彩 0.7654321\n奇迹 1000000\n平常 0\n没有 Neg\n决不 Neg\n广告 RemSent\n";

class Scoring : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new moodtest::MoodFolder(false);
        ASSERT_EQ(ST_Init(s_folder->Root().c_str(), 0), 1) << ST_GetLastErrorMsg();
        ASSERT_EQ(ST_ImportUserDict(s_folder->File("fixture.txt", kFixtureDict).c_str(), 1), 10);
    }
    static void TearDownTestSuite()
    {
        ST_Exit();
        delete s_folder;
        s_folder = nullptr;
    }
    static std::string Clue(const char* sText)
    {
        const std::string s = ST_GetSentencePoint(sText);
        const size_t b = s.find("<![CDATA["), e = s.find("]]>");
        return b == std::string::npos || e == std::string::npos ? "?" : s.substr(b + 9, e - b - 9);
    }
    static moodtest::MoodFolder* s_folder;
};
moodtest::MoodFolder* Scoring::s_folder = nullptr;

TEST_F(Scoring, SentimentPointFromTheWeights)
{
    const struct {
        const char* text;
        double point;
    } cases[] = {
        {"满意", 1},
        {"满意和失望", 0},
        {"完美但是一般", 0.5},
        {"一般", -1},
        {"今天下雨", 0},
        {"", 0},
        // Not cut: a negation word before a full stop acts on the next sentence.
        {"我们没有。满意", -1},
        {"没有失望", 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ST_GetSentimentPoint(c.text), c.point) << c.text;
    EXPECT_DOUBLE_EQ(ST_GetSentimentPoint(nullptr), 0);
}

TEST_F(Scoring, ClueMarkup)
{
    const struct {
        const char* text;
        const char* clue;
    } cases[] = {
        {"满意", "<pos value=\"2\">满意</pos>"},
        {"没有满意", "<neg_word>没有</neg_word><neg value=\"-2\">满意</neg>"},
        {"没有失望", "<neg_word>没有</neg_word><pos value=\"2\">失望</pos>"},
        {"没有平常", "<neg_word>没有</neg_word><neg value=\"-0\">平常</neg>"},
        {"平常", "<neg value=\"0\">平常</neg>"},
        {"奇迹", "<pos value=\"1e+06\">奇迹</pos>"},
        {"精彩", "<pos value=\"0.765432\">精彩</pos>"},
        // Several negation words negate the next weighted word once, and only that one.
        {"没有决不满意满意", "<neg_word>没有</neg_word><neg_word>决不</neg_word><neg value=\"-2\">满意</neg>"
                            "<pos value=\"2\">满意</pos>"},
        {"今天下雨", "今天下雨"},
    };
    for (const auto& c : cases) EXPECT_EQ(Clue(c.text), c.clue) << c.text;
}

TEST_F(Scoring, SentenceResultDocument)
{
    EXPECT_EQ(std::string(ST_GetSentencePoint("没有满意满意完美")),
              "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\"?>\n"
              "<QVSentiment-Result>\n"
              "\t<result>\n"
              "\t\t<polarity>3.00</polarity>\n"
              "\t\t<positivepoint>5.00</positivepoint>\n"
              "\t\t<negativepoint>-2.00</negativepoint>\n"
              "\t\t<contentsentenceclue><![CDATA[<neg_word>没有</neg_word><neg value=\"-2\">满意</neg>"
              "<pos value=\"2\">满意</pos><pos value=\"3\">完美</pos>]]></contentsentenceclue>\n"
              "\t</result>\n"
              "</QVSentiment-Result>\n");
    EXPECT_EQ(std::string(ST_GetSentencePoint("")),
              "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\"?>\n"
              "<QVSentiment-Result>\n"
              "\t<result>\n"
              "\t\t<polarity>0.00</polarity>\n"
              "\t\t<positivepoint>0.00</positivepoint>\n"
              "\t\t<negativepoint>0.00</negativepoint>\n"
              "\t\t<contentsentenceclue><![CDATA[]]></contentsentenceclue>\n"
              "\t</result>\n"
              "</QVSentiment-Result>\n");
}

TEST_F(Scoring, ObjectResultDocument)
{
    const char* sXml = ST_GetOneObjectResult("手机满意", "手机一般。今天下雨。手机完美", "手机");
    EXPECT_EQ(std::string(sXml),
              "<?xml version=\"1.0\" encoding=\"gbk\" standalone=\"yes\"?>\n"
              "<QVSentiment-Result>\n"
              "\t<result>\n"
              "\t\t<object>手机</object>\n"
              "\t\t<polarity>4.00</polarity>\n"
              "\t\t<positivepoint>5.00</positivepoint>\n"
              "\t\t<negativepoint>-1.00</negativepoint>\n"
              "\t\t<sentenceclue>\n"
              "\t\t\t<titlesentenceclue><![CDATA[\n<object>手机</object><pos value=\"2\">满意</pos>\n]]>"
              "</titlesentenceclue>\n"
              "\t\t\t<contentsentenceclue><![CDATA[\n<object>手机</object><neg value=\"-1\">一般</neg>\n"
              "<object>手机</object><pos value=\"3\">完美</pos>\n]]></contentsentenceclue>\n"
              "\t\t</sentenceclue>\n"
              "\t</result>\n"
              "</QVSentiment-Result>\n");
}

TEST_F(Scoring, ObjectInTitleOnlyContentOnlyOrNowhere)
{
    const std::string sTitleOnly = ST_GetOneObjectResult("手机满意", "今天下雨", "手机");
    EXPECT_NE(sTitleOnly.find("titlesentenceclue"), std::string::npos);
    EXPECT_EQ(sTitleOnly.find("contentsentenceclue"), std::string::npos);
    const std::string sContentOnly = ST_GetOneObjectResult("今天下雨", "手机失望", "手机");
    EXPECT_EQ(sContentOnly.find("titlesentenceclue"), std::string::npos);
    EXPECT_NE(sContentOnly.find("<negativepoint>-2.00</negativepoint>"), std::string::npos);
    EXPECT_STREQ(ST_GetOneObjectResult("今天下雨", "满意", "手机"), "");
    EXPECT_STREQ(ST_GetOneObjectResult("手机", "手机", ""), "");
    EXPECT_STREQ(ST_GetOneObjectResult(nullptr, nullptr, nullptr), "");
    // A sentence-removal word after the object empties the title's clue but keeps its sums.
    const std::string sRemoved = ST_GetOneObjectResult("手机满意广告", "今天下雨", "手机");
    EXPECT_NE(sRemoved.find("<titlesentenceclue><![CDATA[]]></titlesentenceclue>"), std::string::npos);
    EXPECT_NE(sRemoved.find("<positivepoint>2.00</positivepoint>"), std::string::npos);
}

TEST_F(Scoring, RemovalWordUnderBothClueFlags)
{
    const Sentiment& engine = *g_sentiment;
    AddUserWordGBK("手机 Object");
    const ProcSentResult hidden = engine.ProcessSentence("手机满意广告", false);
    EXPECT_EQ(hidden.clue, "");
    EXPECT_EQ(hidden.objects.count("手机"), 1u);
    EXPECT_EQ(hidden.positive, 2);
    const ProcSentResult shown = engine.ProcessSentence("手机满意广告", true);
    EXPECT_EQ(shown.clue, "<object>手机</object><pos value=\"2\">满意</pos>广告/RemSent");
    // An object after the removal word shows the clue again.
    EXPECT_NE(engine.ProcessSentence("广告手机满意", false).clue, "");
    DelUserWordGBK("手机");
}

}  // namespace
