// Scoring, clue markup and object results on a folder whose field
// dictionary holds a small hand-made list, through the ST_ interface.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>

#include "MoodLens.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "MORVALE/System/UserDictLock.h"
#include "MoodLens/class/Sentiment.h"
#include "MoodLens/main/MoodLensLibrary.h"
#include "MoodLensFixture.h"

namespace {

// GBK "word tag" lines (the sources compile to GBK).
const char kFixtureDict[] =
    "满意 2\n失望 -2\n完美 3\n一般 -1\n精彩 0.7654321\n奇迹 1000000\n平常 0\n没有 Neg\n决不 Neg\n广告 RemSent\n"
    "天价 1e308\n灾难 -1e308\n棒 +2\n差 .5\n";

// The library is started once for the whole suite, so the dictionary is shared by its tests. A
// test that adds a user word has to delete it again, or later checks would see it.
class Scoring : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new moodtest::MoodFolder(false);
        ASSERT_EQ(ST_Init(s_folder->Root().c_str(), 0), 1) << ST_GetLastErrorMsg();
        // The import returns the number of words taken, one for each of the 14 lines. The words
        // tagged "+2" and ".5" are among them, although those tags later count as no weight.
        ASSERT_EQ(ST_ImportUserDict(s_folder->File("fixture.txt", kFixtureDict).c_str(), 1), 14);
    }
    static void TearDownTestSuite()
    {
        // The library is shut down while its folder object still exists; the other order would
        // pull the folder away from a running library.
        ST_Exit();
        delete s_folder;
        s_folder = nullptr;
    }
    // Returns the text between the first CDATA opening, 9 characters long, and the first "]]>". A
    // result without either mark gives "?", which equals none of the expected clues, so the
    // comparison fails instead of substr throwing.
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
    // The point is the sum of all weights divided by the sum of their absolute values, so it lies
    // between -1 and 1. For 3 and -1 that is (3 - 1) / (3 + 1) = 0.5; a single weight gives 1 or
    // -1 whatever its size. Without weighted words the divisor would be 0, and the point is 0.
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

// Two weights near the double's bound overflow a plain sum: the sums stop at
// the bound, print whole with two decimals, and the point stays in range.
TEST_F(Scoring, SumsOfHugeWeightsStayFinite)
{
    // Twice 1e308 is beyond the largest double, about 1.798e308, so the sum stays there. With both
    // sums at their bounds they cancel to 0 instead of giving infinity minus infinity, which is
    // not a number.
    const struct {
        const char* text;
        double point;
    } cases[] = {{"天价天价", 1}, {"灾难灾难", -1}, {"天价天价灾难灾难", 0}, {"天价灾难", 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ST_GetSentimentPoint(c.text), c.point) << c.text;
    // The positive sum stops near 1.798e308 and the negative one is -1e308, so the point is about
    // 0.798 / 2.798, or 0.285. The divisor itself would overflow as a plain sum and turn the point
    // into 0, which the strict bounds catch.
    const double d = ST_GetSentimentPoint("天价天价灾难");
    EXPECT_TRUE(d > 0 && d < 1) << d;

    // The largest double has 309 digits before the point; with the point, two decimals and the
    // terminator that makes 313 bytes.
    char sBound[320];
    snprintf(sBound, sizeof sBound, "%.2f", DBL_MAX);
    const std::string sNumbers = std::string("<polarity>0.00</polarity>\n\t\t<positivepoint>") + sBound +
                                 "</positivepoint>\n\t\t<negativepoint>-" + sBound + "</negativepoint>";
    // The second call spreads the weights: one positive in the title, one in the content. The
    // bound must therefore also hold where title and content sums are added. Both results are
    // copied into strings at once, so the later call cannot affect the earlier text.
    const std::string results[] = {ST_GetSentencePoint("天价天价灾难灾难"),
                                   ST_GetOneObjectResult("手机天价", "手机天价。手机灾难。手机灾难", "手机")};
    for (const std::string& sXml : results) EXPECT_NE(sXml.find(sNumbers), std::string::npos) << sXml;
}

TEST_F(Scoring, ClueMarkup)
{
    // The value shown is the weight after negation, and the markup follows it: above 0 is pos,
    // anything else neg, so a plain 0 is neg too. Negating 0 gives the double's negative zero,
    // printed as "-0". Values have six significant digits: 1000000 becomes 1e+06 and 0.7654321
    // becomes 0.765432.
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
        // Negation words negate the next weighted word once, and only that one, whatever lies between.
        {"没有决不满意满意", "<neg_word>没有</neg_word><neg_word>决不</neg_word><neg value=\"-2\">满意</neg>"
                            "<pos value=\"2\">满意</pos>"},
        {"没有今天满意满意", "<neg_word>没有</neg_word>今天<neg value=\"-2\">满意</neg><pos value=\"2\">满意</pos>"},
        // A tag that starts with a plus sign or a full stop is no weight.
        {"棒差", "棒差"},
        {"今天下雨", "今天下雨"},
    };
    for (const auto& c : cases) EXPECT_EQ(Clue(c.text), c.clue) << c.text;
}

TEST_F(Scoring, SentenceResultDocument)
{
    // The negation takes the first 满意 to -2; the second adds 2 and 完美 adds 3. That makes 5.00 and
    // -2.00, and the polarity is their plain sum, 3.00, not the ratio that ST_GetSentimentPoint
    // returns.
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
    // Empty text still yields a complete document with zero sums, unlike the object calls, which
    // return "" when they find nothing.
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

// Pairs that GBK leaves unassigned (the user-defined rows) and control bytes
// stay out of the result, which parses as the GBK it declares.
TEST_F(Scoring, UnassignedPairsAndControlBytesStayOutOfTheResult)
{
    // An unassigned pair becomes one question mark, not one for each byte, and the words around it
    // are still recognised and weighted.
    EXPECT_EQ(Clue("满意\xF8\xB2完美\xAA\xA1"), "<pos value=\"2\">满意</pos>?<pos value=\"3\">完美</pos>?");
    // The object's name holds the same control byte as the text and is still found; the byte shows
    // as a question mark in the output.
    const std::string sXml = ST_GetOneObjectResult("", "手\x02机满意", "手\x02机");
    EXPECT_NE(sXml.find("<object>手?机</object>"), std::string::npos) << sXml;
    EXPECT_EQ(sXml.find('\x02'), std::string::npos);
}

TEST_F(Scoring, ObjectResultDocument)
{
    // The title gives 2, the content -1 and 3: positive 5, negative -1, polarity 4. The middle
    // sentence does not name the object, so it adds neither weight nor clue line. Each clue line
    // stands for one sentence.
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
    // A block without the object is left out altogether, not written empty.
    const std::string sTitleOnly = ST_GetOneObjectResult("手机满意", "今天下雨", "手机");
    EXPECT_NE(sTitleOnly.find("titlesentenceclue"), std::string::npos);
    EXPECT_EQ(sTitleOnly.find("contentsentenceclue"), std::string::npos);
    const std::string sContentOnly = ST_GetOneObjectResult("今天下雨", "手机失望", "手机");
    EXPECT_EQ(sContentOnly.find("titlesentenceclue"), std::string::npos);
    EXPECT_NE(sContentOnly.find("<negativepoint>-2.00</negativepoint>"), std::string::npos);
    // The content has a weighted word, but no sentence names the object, so the result is the
    // empty string. An empty object name or null arguments give the same.
    EXPECT_STREQ(ST_GetOneObjectResult("今天下雨", "满意", "手机"), "");
    EXPECT_STREQ(ST_GetOneObjectResult("手机", "手机", ""), "");
    EXPECT_STREQ(ST_GetOneObjectResult(nullptr, nullptr, nullptr), "");
    // A sentence-removal word after the object empties the title's clue but keeps its sums.
    const std::string sRemoved = ST_GetOneObjectResult("手机满意广告", "今天下雨", "手机");
    // The block itself stays, since the object was found; its CDATA is empty, without even the
    // line breaks that surround a normal clue.
    EXPECT_NE(sRemoved.find("<titlesentenceclue><![CDATA[]]></titlesentenceclue>"), std::string::npos);
    EXPECT_NE(sRemoved.find("<positivepoint>2.00</positivepoint>"), std::string::npos);
}

TEST_F(Scoring, RemovalWordUnderBothClueFlags)
{
    // ProcessSentence takes the clue flag directly, so the test goes to the engine behind the ST_
    // calls. The dereference relies on the fixture having run ST_Init.
    const Sentiment& engine = *g_sentiment;
    // No request is running that would tag the object, so the word is added by hand; the engine
    // knows an object by this dictionary tag.
    AddUserWordGBK("手机 Object");
    // With the flag off, the removal word empties the clue only: the object and the positive sum
    // of 2 are still recorded.
    const ProcSentResult hidden = engine.ProcessSentence("手机满意广告", false);
    EXPECT_EQ(hidden.clue, "");
    EXPECT_EQ(hidden.objects.count("手机"), 1u);
    EXPECT_EQ(hidden.positive, 2);
    // With the flag on, the clue stays and the removal word appears in it as word, slash and tag.
    const ProcSentResult shown = engine.ProcessSentence("手机满意广告", true);
    EXPECT_EQ(shown.clue, "<object>手机</object><pos value=\"2\">满意</pos>广告/RemSent");
    // An object after the removal word shows the clue again.
    EXPECT_NE(engine.ProcessSentence("广告手机满意", false).clue, "");
    // Later tests expect 手机 not to be a user word, so it must not stay in the shared dictionary.
    DelUserWordGBK("手机");
}

// The user words of one request leave the dictionary as it was.
bool IsUserWord(const char* sWord, std::string* pTag = nullptr)
{
    char sPos[40] = "";
    // The call gives the byte length of the longest user word at the start of the text. Comparing
    // it with the full length rules out a shorter word that is only a prefix: 手机 is 4 bytes in
    // GBK, so only 4 counts.
    const bool b = UserDictMaxWord(sWord, nullptr, sPos, sizeof sPos) == static_cast<int>(strlen(sWord));
    if (pTag) *pTag = sPos;
    return b;
}

TEST_F(Scoring, ObjectListCountsAndRepeats)
{
    Sentiment& engine = *g_sentiment;
    int nCount = -1;
    // The empty name is skipped, while the repeated one is answered again in full: 2 listings with
    // 2 blocks each make 4. The count starts at -1, so a call that never set it would show.
    const std::string sTwice = engine.GetMultiObjectResult("手机满意", "手机一般", {"手机", "", "手机"}, nCount);
    EXPECT_EQ(nCount, 4);  // title and content blocks, for each listing
    const size_t nFirst = sTwice.find("<result>");
    ASSERT_NE(nFirst, std::string::npos);
    const size_t nSecond = sTwice.find("<result>", nFirst + 1);
    ASSERT_NE(nSecond, std::string::npos);
    // Both result blocks must be equal. The first ends 2 characters before the next opening tag,
    // which drops the line break and tab between them; the second ends after its closing tag, 9
    // characters long.
    EXPECT_EQ(sTwice.substr(nFirst, nSecond - nFirst - 2),
              sTwice.substr(nSecond, sTwice.find("</result>", nSecond) + 9 - nSecond));
    EXPECT_FALSE(IsUserWord("手机"));
    // The count left at 4 by the previous call must be set back to 0 when nothing is found.
    engine.GetMultiObjectResult("今天", "下雨", {"手机"}, nCount);
    EXPECT_EQ(nCount, 0);
}

TEST_F(Scoring, ConfigurationObjectsInByteOrderAndWordsRestored)
{
    // This word is in the dictionary before the request, with a tag of its own. The request has to
    // retag it as an object and then put the old tag back, not just delete it.
    ASSERT_GE(AddUserWordGBK("手机 prior"), 1);
    // The lists are untidy on purpose: 电脑 stands in two categories, an empty entry lies between
    // two bars, 从不 is repeated and category 2 comes before 1. None of this may upset the result,
    // whose order comes from the bytes of the names.
    const std::string sConfig = s_folder->File(
        "config.xml",
        "<?xml version=\"1.0\"?><QVSentiment-Config><eventcategory>"
        "<category id=\"2\"><brandword>手机|电脑</brandword></category>"
        "<category id=\"1\"><brandword>电脑||平板</brandword></category></eventcategory>"
        "<wordset><set tag=\"Neg\">从不|从不|别</set></wordset>"
        "<remove><remove tag=\"sentence\"><removeSentence>赞助</removeSentence></remove>"
        "<remove tag=\"word\"><removeWord>嗯</removeWord></remove></remove></QVSentiment-Config>");
    // 从不 is a negation word only through this configuration, so the -2 of 失望 turning into 2 shows
    // that the word set was in force during the request.
    const std::string sXml = ST_GetMultiObjectResult("", "手机满意。电脑从不失望。今天下雨", sConfig.c_str());
    const size_t nComputer = sXml.find("<object>电脑</object>"), nPhone = sXml.find("<object>手机</object>");
    ASSERT_NE(nComputer, std::string::npos) << sXml;
    ASSERT_NE(nPhone, std::string::npos);
    EXPECT_LT(nComputer, nPhone);  // 电脑 B5E7 before 手机 CAD6
    EXPECT_EQ(sXml.find("平板"), std::string::npos);
    EXPECT_NE(sXml.find("<neg_word>从不</neg_word><pos value=\"2\">失望</pos>"), std::string::npos) << sXml;
    // The prior user word has its tag back; the request's words are gone.
    std::string sTag;
    EXPECT_TRUE(IsUserWord("手机", &sTag));
    EXPECT_EQ(sTag, "prior");
    // The words cover each kind of list: brand, negation, removal sentence and removal word, and a
    // brand that never occurred in the text.
    for (const char* s : {"电脑", "从不", "别", "赞助", "嗯", "平板"}) EXPECT_FALSE(IsUserWord(s)) << s;
    DelUserWordGBK("手机");

    // Nothing found, or a damaged file: "" and no word left behind.
    EXPECT_STREQ(ST_GetMultiObjectResult("", "今天下雨", sConfig.c_str()), "");
    for (const char* s : {"手机", "电脑", "从不"}) EXPECT_FALSE(IsUserWord(s)) << s;
    // A file cut off inside a brand list, one with the wrong root element, and binary data. In the
    // first, a brand name is already readable before the damage and must still not stay in the
    // dictionary. The explicit length is needed because the data starts with a zero byte, where a
    // C string would end.
    const std::string damaged[] = {"<QVSentiment-Config><eventcategory><category><brandword>手机",
                                   "<Other><eventcategory><category><brandword>手机</brandword></category>"
                                   "</eventcategory></Other>",
                                   std::string("\x00\x89PNG\r\n\x1A\n", 8)};
    for (const std::string& s : damaged) {
        EXPECT_STREQ(ST_GetMultiObjectResult("手机", "手机满意", s_folder->File("bad.xml", s).c_str()), "");
        EXPECT_FALSE(IsUserWord("手机"));
    }
    EXPECT_STREQ(ST_GetMultiObjectResult("手机", "手机满意", s_folder->File("none/x.xml", "").c_str()), "");
}

// A brand word that the file also lists as a negation or removal word is
// still an object: the objects' tag is given last.
TEST_F(Scoring, ConfigurationObjectsKeepTheirTagOverOtherLists)
{
    // 手机 is listed as brand, negation word and removal word, 电脑 as brand and sentence removal
    // word, so each name competes for its tag.
    const std::string sConfig = s_folder->File(
        "shared.xml",
        "<QVSentiment-Config><eventcategory><category id=\"1\"><brandword>手机|电脑</brandword></category>"
        "</eventcategory><wordset><set tag=\"Neg\">手机</set></wordset>"
        "<remove><remove tag=\"sentence\"><removeSentence>电脑</removeSentence></remove>"
        "<remove tag=\"word\"><removeWord>手机</removeWord></remove></remove></QVSentiment-Config>");
    const std::string sXml = ST_GetMultiObjectResult("", "手机满意。电脑失望", sConfig.c_str());
    // Had another tag won, the word would have no object block at all. The sums also show that it
    // does not act in its other role: 满意 stays at 2 and is not negated by 手机.
    EXPECT_NE(sXml.find("<object>电脑</object>\n\t\t<polarity>-2.00</polarity>"), std::string::npos) << sXml;
    EXPECT_NE(sXml.find("<object>手机</object>\n\t\t<polarity>2.00</polarity>"), std::string::npos) << sXml;
    for (const char* s : {"手机", "电脑"}) EXPECT_FALSE(IsUserWord(s)) << s;
}

TEST_F(Scoring, LongTextsComplete)
{
    // One line without sentence ends, and many sentences: both whole.
    std::string sLine, sMany;
    // The comma does not end a sentence, so this is a single sentence of 200,000 GBK bytes. In
    // both texts 20000 weights of 2 must add up to 40000.00; a cut at some buffer size would give
    // less.
    for (int i = 0; i < 20000; ++i) sLine += "手机满意，";
    for (int i = 0; i < 20000; ++i) sMany += "手机满意。";
    const std::string sOne = ST_GetOneObjectResult("", sLine.c_str(), "手机");
    EXPECT_NE(sOne.find("<positivepoint>40000.00</positivepoint>"), std::string::npos);
    const std::string sTwo = ST_GetOneObjectResult("", sMany.c_str(), "手机");
    EXPECT_NE(sTwo.find("<positivepoint>40000.00</positivepoint>"), std::string::npos);
    // The ratio alone would hide a cut, since any part of this text also scores 1; the sums above
    // are what prove completeness.
    EXPECT_DOUBLE_EQ(ST_GetSentimentPoint(sMany.c_str()), 1);
}

}  // namespace
