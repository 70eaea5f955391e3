#include "SegMetrics.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "CodeTrans/CodeTrans.h"
#include "TestSupport.h"

namespace {

std::vector<GoldWord> Words(const std::string& sLine)
{
    std::vector<GoldWord> vecWords;
    ParseGoldLine(sLine, vecWords);
    return vecWords;
}

std::string Texts(const std::vector<GoldWord>& vecWords)
{
    std::string s;
    for (const GoldWord& w : vecWords) s += (s.empty() ? "" : "|") + w.sText + (w.bPerson ? "*" : "");
    return s;
}

}  // namespace

TEST(SegMetrics, ParsesGoldLines)
{
    struct Case {
        const char* sLine;
        const char* sWords;  // texts joined by "|", a person name starred
    } cases[] = {
        {u8"张伟/nr  今天  来  了  。", u8"张伟*|今天|来|了|。"},
        {u8"  两个  \t空格\r", u8"两个|空格"},          // leading blanks, tab, CR
        {u8"欧阳/nr娜娜/nr", u8"欧阳/nr娜娜*"},       // only a final mark counts
        {u8"/nr  斜线", u8"/nr|斜线"},                // the mark alone is a word
        {u8"比尔·盖茨/nr  说", u8"比尔·盖茨*|说"},
    };
    for (const Case& c : cases) EXPECT_EQ(Texts(Words(c.sLine)), c.sWords) << c.sLine;

    std::vector<GoldWord> vecWords{{"stale", true, true}};
    EXPECT_FALSE(ParseGoldLine(" \t\r", vecWords));
    EXPECT_TRUE(vecWords.empty());
}

TEST(SegMetrics, GoldSpansTileTheSentence)
{
    const std::vector<SegSpan> vecSpans = GoldSpans(Words("ab  c  def"));
    ASSERT_EQ(vecSpans.size(), 3u);
    EXPECT_EQ(vecSpans[0], (SegSpan{0, 2}));
    EXPECT_EQ(vecSpans[1], (SegSpan{2, 1}));
    EXPECT_EQ(vecSpans[2], (SegSpan{3, 3}));
}

TEST(SegMetrics, ScoresBySpanMatch)
{
    // gold: AB | C | DE/nr ; output: A | B | C | DE (in shuffled order, one
    // repeated); AB and DE are out of vocabulary.
    std::vector<GoldWord> vecGold = Words("AB  C  DE/nr");
    vecGold[0].bOOV = vecGold[2].bOOV = true;
    CSegScore score;
    score.AddSentence(vecGold, {{3, 2}, {0, 1}, {2, 1}, {1, 1}, {3, 2}});
    EXPECT_EQ(score.OutputWords(), 4u);
    EXPECT_EQ(score.CorrectWords(), 2u);
    EXPECT_DOUBLE_EQ(score.Precision(), 0.5);
    EXPECT_DOUBLE_EQ(score.Recall(), 2.0 / 3);
    EXPECT_DOUBLE_EQ(score.F1(), 4.0 / 7);
    EXPECT_DOUBLE_EQ(score.OOVRate(), 2.0 / 3);
    EXPECT_DOUBLE_EQ(score.OOVRecall(), 0.5);
    EXPECT_DOUBLE_EQ(score.PersonShare(), 1.0);

    // A word with the right start but a different end is wrong; counts
    // add up over sentences.
    score.AddSentence(Words("XY/nr  Z"), {{0, 3}});
    EXPECT_EQ(score.Sentences(), 2u);
    EXPECT_EQ(score.GoldWords(), 5u);
    EXPECT_EQ(score.OutputWords(), 5u);
    EXPECT_EQ(score.CorrectWords(), 2u);
    EXPECT_EQ(score.PersonNames(), 2u);
    EXPECT_EQ(score.PersonFound(), 1u);
    EXPECT_DOUBLE_EQ(score.F1(), 0.4);
}

TEST(SegMetrics, NamePrecisionCountsOutputNames)
{
    // gold: AB/nr | C | DE/nr ; output: AB as a name, C as a name (false),
    // D | E (the name missed), and an untagged word at a name's span does
    // not count as an output name.
    CSegScore score;
    SegSpan ab{0, 2, true}, c{2, 1, true}, d{3, 1}, e{4, 1};
    score.AddSentence(Words("AB/nr  C  DE/nr"), {ab, c, d, e});
    EXPECT_EQ(score.PersonOutput(), 2u);
    EXPECT_EQ(score.PersonOutputCorrect(), 1u);
    EXPECT_DOUBLE_EQ(score.PersonPrecision(), 0.5);
    EXPECT_DOUBLE_EQ(score.PersonShare(), 0.5);
    score.AddSentence(Words("XY/nr"), {{0, 2}});
    EXPECT_EQ(score.PersonOutput(), 2u);
    EXPECT_DOUBLE_EQ(score.PersonShare(), 2.0 / 3);
}

TEST(SegMetrics, EmptyCountsGiveZeroShares)
{
    CSegScore score;
    EXPECT_EQ(score.F1(), 0.0);
    score.AddSentence(Words("ab  c"), {});
    EXPECT_EQ(score.Precision(), 0.0);
    EXPECT_EQ(score.Recall(), 0.0);
    EXPECT_EQ(score.F1(), 0.0);
    EXPECT_EQ(score.OOVRecall(), 0.0);
    EXPECT_EQ(score.PersonShare(), 0.0);
}

TEST(SegMetrics, OutOfVocabularyNeedsTwoCharactersAndNoListEntry)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("dict.txt"), u8"北京 3000 ns\n\n  大学 200 n\r\n人工智能 5\n");
    const std::unordered_set<std::string> setKnown = ReadWordSet(dir.File("dict.txt"));
    EXPECT_EQ(setKnown.size(), 3u);
    EXPECT_TRUE(ReadWordSet(dir.File("missing.txt")).empty());

    std::vector<GoldWord> vecWords = Words(u8"北京  大学  的  清华园  é  AI  人工智能");
    MarkOOV(vecWords, setKnown);
    std::string sOOV;
    for (const GoldWord& w : vecWords) sOOV += w.bOOV ? '1' : '0';
    EXPECT_EQ(sOOV, "0001010");
    EXPECT_EQ(Utf8Length(u8"清华园"), 3u);
}

namespace {

// The gold files are hand-edited: every line must read back as the sentence
// the segmenter is given, with nothing lost on the way to GBK.
void CheckGoldFile(const std::string& sPath)
{
    SCOPED_TRACE(sPath);
    std::ifstream in(sPath);
    ASSERT_TRUE(in);
    std::string sLine;
    int nLine = 0;
    while (std::getline(in, sLine)) {
        ++nLine;
        std::vector<GoldWord> vecWords;
        ASSERT_TRUE(ParseGoldLine(sLine, vecWords)) << "line " << nLine << " is empty";
        std::string sJoined;
        for (const GoldWord& w : vecWords) sJoined += (sJoined.empty() ? "" : "  ") + w.sText + (w.bPerson ? "/nr" : "");
        EXPECT_EQ(sJoined, sLine) << "line " << nLine << ": words must be separated by exactly two blanks";
        for (size_t i = 0; i < vecWords.size(); ++i) {
            const std::string& sWord = vecWords[i].sText;
            std::string sGBK, sBack;
            UTF8ToANSI(sWord.c_str(), sGBK);
            ANSIToUTF8(sGBK.c_str(), sBack);
            EXPECT_EQ(sBack, sWord) << "line " << nLine << ": not GBK";
            // Joined without a blank, two such words would read as one.
            if (i > 0) {
                const std::string& sPrev = vecWords[i - 1].sText;
                EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(sPrev.back())) &&
                             std::isalnum(static_cast<unsigned char>(sWord.front())))
                    << "line " << nLine << ": " << sPrev << " " << sWord;
            }
        }
    }
    EXPECT_GT(nLine, 0);
}

}  // namespace

TEST(SegMetrics, GoldSetsAreWellFormed)
{
    CheckGoldFile(qvtest::SourceDir() + "/tests/data/gold/gold.txt");
    CheckGoldFile(qvtest::SourceDir() + "/tests/data/gold-report/report.txt");
}
