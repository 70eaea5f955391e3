// The engine end to end on a small dictionary: tagged text with the
// configured delimiters, array records, the encoding codes on one text with
// offsets into the caller's text, long texts by lines, files, user words in
// rendering, and the word queries.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "EngineFixture.h"
#include "MORVALE/System/MainSystem.h"
#include "TestSupport.h"
#include "Utility/CodeTran.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

using segtest::EngineTables;
using segtest::RecordTexts;

// Entries are word, frequency and tag id; ids 10 to 13 print as ns, n, d and a. The single
// characters 中, 国, 人 and 民 have frequency 1, far below 中国 and 人民, so the whole words win. 人民大中小
// contains two other entries and is there for the finer pieces.
std::unique_ptr<EngineTables> MakeTables()
{
    return std::make_unique<EngineTables>(std::vector<std::tuple<std::string, int, int>>{
        {"中国", 50, 10}, {"人民", 40, 11}, {"很", 30, 12}, {"好", 30, 13}, {"中", 1, 11}, {"国", 1, 11},
        {"人", 1, 11}, {"民", 1, 11}, {"我们", 20, 11}, {"爱", 20, 12}, {"人民大中小", 60, 11},
        {"大中", 1, 11}});
}

std::string ToUTF8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

class MainSystemTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so words learned or frequencies
    // changed in one test's tables are not carried along in t.
    void SetUp() override { t = MakeTables(); }
    std::unique_ptr<EngineTables> t;
};

TEST_F(MainSystemTest, TaggedTextUsesTheFirstCharacterOfTheConfiguredDelimiters)
{
    struct Case {
        const char* sDelimiter;
        const char* sBoundary;
        int bTags;
        // In the second case only _ of "_#" and one tab of the two are used. With tags off the
        // delimiter goes too, not just the tag.
        const char* sExpected;
    } cases[] = {
        {"/", "  ", 1, "中国/ns 人民/n 很/d 好/a "},
        {"_#", "\t\t", 1, "中国_ns\t人民_n\t很_d\t好_a\t"},
        {"/", "  ", 0, "中国 人民 很 好 "},
    };
    for (const Case& c : cases) {
        g_sPOSDelimiter = c.sDelimiter;
        g_sWordBoundary = c.sBoundary;
        const char* sResult = t->engine->Process("中国人民很好", c.bTags, true);
        ASSERT_NE(sResult, nullptr);
        EXPECT_EQ(std::string(sResult), c.sExpected) << c.sDelimiter << " " << c.bTags;
    }
}

TEST_F(MainSystemTest, ArrayRecordsCarryOffsetsTagsIdsAndWeights)
{
    std::string sTrans;
    const std::string sText = "我们爱中国。";
    // The return value and the count from GetResult must agree. The records stay in the engine's
    // own array, which the next run fills again, so they are read at once.
    int n = t->engine->ProcessA(sText.c_str(), sTrans, true, true, false);
    int nCount = 0;
    result_t* p = t->engine->GetResult(&nCount);
    ASSERT_EQ(n, nCount);
    ASSERT_EQ(RecordTexts(sText, p, n), "我们|爱|中国|。");
    EXPECT_TRUE(sTrans.empty());  // nothing converted under code 0
    // Offsets are GBK bytes: 我们 takes 0 to 4, 爱 4 to 6, and 中国 6 to 10.
    EXPECT_EQ(p[2].start, 6);
    EXPECT_EQ(p[2].length, 4);
    EXPECT_STREQ(p[2].sPOS, "ns");
    EXPECT_EQ(p[2].iPOS, 10);
    EXPECT_EQ(p[2].word_ID, t->core.Id("中国"));
    EXPECT_EQ(p[2].word_type, 0);
    const CUnigram& u = *t->core.unigram;
    // 0.05 is added to the frequency of every dictionary item, so the total grows by 0.05 per item
    // and an unseen word still has a probability above zero.
    const double dProb = (50 + 0.05) / (u.GetTotalFreq() + u.GetItemCount() * 0.05);
    // The weight is -1000 times the natural logarithm, cut to an integer: a probability of 0.2
    // would give 1609. Rarer words weigh more.
    EXPECT_EQ(p[2].weight, static_cast<int>(-1000 * std::log(dProb)));
    // A sentence end carries no tag and no word id.
    EXPECT_EQ(p[3].word_ID, -1);
    EXPECT_STREQ(p[3].sPOS, "");
}

// Finer pieces are on, so records also point back into items already passed.
TEST_F(MainSystemTest, EveryEncodingCodeGivesTheSameWordsAtTheCallersOffsets)
{
    g_bFinerSegCombined = true;
    // Characters that Big5 has too.
    const std::string sGBK = "人民大中小很好。我很好，人民很好。";
    t->engine->Process(sGBK.c_str(), 1, true);
    // Copied out, because the runs that follow write to the same buffer.
    const std::string sTaggedGBK = t->engine->m_sResult;
    std::string sTrans;
    int n = t->engine->ProcessA(sGBK.c_str(), sTrans, true, true, false);
    std::vector<std::string> vecWords;
    // GetResult also writes the count back to n; it is the same number, so the loop limit holds.
    for (int i = 0; i < n; ++i)
        vecWords.push_back(sGBK.substr(t->engine->GetResult(&n)[i].start, t->engine->GetResult(&n)[i].length));
    std::string sAll;
    for (auto& w : vecWords) sAll += w + "|";
    // The first word gives four records, itself and three pieces; the rest of the text gives
    // eleven, punctuation included. The joined string serves only as the failure message.
    ASSERT_EQ(vecWords.size(), 15u) << sAll;
    EXPECT_EQ(vecWords[0] + "|" + vecWords[1] + "|" + vecWords[2] + "|" + vecWords[3], "人民大中小|人民|大中|小");

    // The translator is a local that the cases below hand over through a global pointer, so it has
    // to live through the whole loop.
    CCodeTran translator((qvtest::BinaryDir() + "/Data").c_str(), 1);
    ASSERT_EQ(translator.GetStatus(), 1);
    ASSERT_GE(CodeTrans_Initialize((qvtest::BinaryDir() + "/Data/CodeTrans.model").c_str()), 0);
    auto big5 = [](const std::string& sIn) {
        std::string sOut;
        // The target encoding comes first and the source second, as in iconv_open.
        IconvConvert("BIG5", "GBK", sIn.data(), sIn.size(), sOut);
        return sOut;
    };
    // Leaves the text as it is, so that GBK input fits into the same table as the converted ones.
    auto gbk = [](const std::string& sIn) { return sIn; };

    struct Case {
        int nCode;
        bool bTranslator;
        std::string sBOM;
        std::function<std::string(const std::string&)> convert;
    } cases[] = {
        {1, true, "", ToUTF8},
        {1, true, "\xEF\xBB\xBF", ToUTF8},
        {-1, false, "", ToUTF8},
        // Detection mode answers in UTF-8 whatever came in.
        {-1, false, "", gbk},
        {-1, false, "", big5},
    };
    for (const Case& c : cases) {
        g_nEncodeType = c.nCode;
        g_pCodeTranslator = c.bTranslator ? &translator : nullptr;
        // The byte-order mark is put in front after the conversion and is part of the caller's
        // text, so the first word then starts at byte 3, not 0.
        const std::string sInput = c.sBOM + c.convert(sGBK);
        const char* sResult = t->engine->Process(sInput.c_str(), 1, true);
        ASSERT_NE(sResult, nullptr);
        // The tagged text is expected in UTF-8 in each case, even for GBK and Big5 input.
        EXPECT_EQ(std::string(sResult), ToUTF8(sTaggedGBK)) << c.nCode;

        n = t->engine->ProcessA(sInput.c_str(), sTrans, true, true, false);
        result_t* p = t->engine->GetResult(&n);
        std::string sExpected;
        // Records are different: they point into the input, so the expected words take the
        // encoding of that input.
        for (size_t i = 0; i < vecWords.size(); ++i) sExpected += (i ? "|" : "") + c.convert(vecWords[i]);
        EXPECT_EQ(RecordTexts(sInput, p, n), sExpected) << c.nCode << " " << c.sBOM.size();
    }
    CodeTrans_Destroy();
}

TEST_F(MainSystemTest, LongTextsGoByLinesAndKeepTheFirstLineBreak)
{
    const std::string sLine = "我们爱中国。我们很好";  // 20 bytes
    std::string sShort;
    while (sShort.size() < 100) sShort += "好";
    // The limit lies between 100 and 101 bytes: fifty characters are still a short text, and one
    // more ASCII byte makes it a long one.
    t->engine->ProcessAtomEx(sShort.c_str(), true, true, false);
    EXPECT_FALSE(t->engine->m_bLongText);
    t->engine->ProcessAtomEx((sShort + "a").c_str(), true, true, false);
    EXPECT_TRUE(t->engine->m_bLongText);

    // 128 bytes, so the text goes by lines. It holds three kinds of break: CR LF with blanks after
    // it, two LFs, and a plain CR LF.
    std::string sText = sLine + "\r\n  " + sLine + "\n\n" + sLine + "\r\n" + sLine + sLine + sLine;
    ASSERT_GE(sText.size(), 101u);
    std::string sTrans;
    int n = t->engine->ProcessA(sText.c_str(), sTrans, true, true, false);
    ASSERT_GT(n, 0);
    result_t* p = t->engine->GetResult(&n);
    std::string sWords = "我们|爱|中国|。|我们|很|好";
    // Of each run of breaks and blanks only the first character becomes a record: "\r\n  " gives
    // \r and "\n\n" gives \n.
    EXPECT_EQ(RecordTexts(sText, p, n),
              sWords + "|\r|" + sWords + "|\n|" + sWords + "|\r|" + sWords + "|" + sWords + "|" + sWords);
    for (int i = 0; i < n; ++i) {
        if (p[i].length == 1 && (sText[p[i].start] == '\r' || sText[p[i].start] == '\n')) {
            EXPECT_EQ(p[i].word_ID, -1);
        }
    }

    // The text result of array runs keeps only this text's line breaks.
    t->engine->ProcessA(sText.c_str(), sTrans, true, true, false);
    // Array runs write no words here, only each break and the two-blank boundary. The repeated run
    // shows that the output starts afresh instead of growing.
    EXPECT_EQ(t->engine->m_sOutput, "\r  \n  \r  ");

    const char* sResult = t->engine->Process(sText.c_str(), 0, true);
    std::string sLineOut = "我们 爱 中国 。 我们 很 好 ";
    // Words are followed by one blank, the first character of the boundary, but a line break by
    // the whole boundary of two.
    EXPECT_EQ(std::string(sResult), sLineOut + "\r  " + sLineOut + "\n  " + sLineOut + "\r  " +
                                         "我们 爱 中国 。 我们 很 好 我们 爱 中国 。 我们 很 好 我们 爱 中国 。 我们 很 好 ");
}

TEST_F(MainSystemTest, ShortBlankTexts)
{
    // A lone line break comes back without the boundary that follows breaks inside a long text.
    EXPECT_STREQ(t->engine->Process("\r\n", 1, true), "\r\n");
    EXPECT_STREQ(t->engine->Process("", 1, true), "");
    // Three blanks are one blank-run item, written without a tag.
    EXPECT_STREQ(t->engine->Process("   ", 1, true), "    ");
    int n = 0;
    // Process fills the record array as well, so GetResult works without a ProcessA call. The
    // record covers the three blanks of the source, while the text shows a fourth as the boundary.
    result_t* p = t->engine->GetResult(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(p[0].length, 3);
    EXPECT_EQ(p[0].word_ID, -1);
}

TEST_F(MainSystemTest, FileProcessWritesTaggedLinesAndRefusesItsOwnSource)
{
    qvtest::TempDir dir;
    const std::string sSrc = dir.File("in.txt"), sDsn = dir.File("out.txt");
    qvtest::WriteAll(sSrc, "我们爱中国。\n我们很好\n");

    // A positive return value means the file was processed; 0.0 stands for a refusal or a failure.
    EXPECT_GT(t->engine->FileProcess(sSrc.c_str(), sDsn.c_str(), 1), 0.0);
    // GBK output: no byte-order mark.
    EXPECT_EQ(qvtest::ReadAll(sDsn), "我们/n 爱/d 中国/ns 。 \n 我们/n 很/d 好/a \n ");

    EXPECT_EQ(t->engine->FileProcess(sSrc.c_str(), sSrc.c_str(), 1), 0.0);
    // Opening the source for writing would have emptied it, so the check has to come before the
    // destination is opened.
    EXPECT_EQ(qvtest::ReadAll(sSrc), "我们爱中国。\n我们很好\n");
    // The same file under another spelling: comparing the two path strings would not notice it.
    EXPECT_EQ(t->engine->FileProcess(sSrc.c_str(), (dir.Path() + "/./in.txt").c_str(), 1), 0.0);
    EXPECT_EQ(qvtest::ReadAll(sSrc), "我们爱中国。\n我们很好\n");

    // A missing source still leaves an empty destination.
    EXPECT_EQ(t->engine->FileProcess(dir.File("none.txt").c_str(), sDsn.c_str(), 1), 0.0);
    EXPECT_EQ(qvtest::ReadAll(sDsn), "");

    CCodeTran translator((qvtest::BinaryDir() + "/Data").c_str(), 1);
    ASSERT_EQ(translator.GetStatus(), 1);
    // Code 1 works through the translator, so the pointer and the code are set together before the
    // file is processed.
    g_nEncodeType = 1;
    g_pCodeTranslator = &translator;
    qvtest::WriteAll(sSrc, ToUTF8("我们很好\n"));
    EXPECT_GT(t->engine->FileProcess(sSrc.c_str(), sDsn.c_str(), 0), 0.0);
    // (The translator drops the blank that begins a line.)
    EXPECT_EQ(qvtest::ReadAll(sDsn), "\xEF\xBB\xBF" + ToUTF8("我们 很 好 \n"));
}

TEST_F(MainSystemTest, FileProcessCutsLongLinesOnCharacterBoundaries)
{
    qvtest::TempDir dir;
    const std::string sSrc = dir.File("in.txt"), sDsn = dir.File("out.txt");
    // 4,095 bytes end in the middle of a character when one ASCII byte leads.
    std::string sLine = "a";
    while (sLine.size() < 5000) sLine += "好";
    // The line has 5,001 bytes, one ASCII letter and 2,500 two-byte characters.
    qvtest::WriteAll(sSrc, sLine + "\n");
    EXPECT_GT(t->engine->FileProcess(sSrc.c_str(), sDsn.c_str(), 0), 0.0);
    std::string sOut = qvtest::ReadAll(sDsn);
    std::string sWords;
    // Going byte by byte is enough: both bytes of a GBK character are 0x40 or higher, so neither
    // can be taken for a blank or a line feed.
    for (char ch : sOut)
        if (ch != ' ' && ch != '\n') sWords += ch;
    EXPECT_EQ(sWords, sLine);
}

TEST_F(MainSystemTest, UserWordsAreRenderedWithTheirOwnTags)
{
    // An entry is the word, a blank and its tag. 很好 is not in the core dictionary, so joining 很
    // and 好 can only come from this entry.
    t->UserWords({"很好 Neg", "中国人 nz"});
    const char* sResult = t->engine->Process("中国人民很好", 1, true);
    // 中国人 would end inside 人民, so it is not used.
    EXPECT_STREQ(sResult, "中国/ns 人民/n 很好/Neg ");
    int n = 0;
    result_t* p = t->engine->GetResult(&n);
    ASSERT_EQ(n, 3);
    // A user word is marked by type 1 and has no core dictionary id. Its tag survives as text in
    // sPOS even though there is no number for it.
    EXPECT_EQ(p[2].word_type, 1);
    EXPECT_EQ(p[2].word_ID, -1);
    EXPECT_EQ(p[2].iPOS, 255);  // a tag the map does not know
    EXPECT_STREQ(p[2].sPOS, "Neg");
    // Without the user dictionary switch of the call the words stay apart.
    EXPECT_STREQ(t->engine->Process("中国人民很好", 1, false), "中国/ns 人民/n 很/d 好/a ");
}

TEST_F(MainSystemTest, LearnedUserWordsKeepTheirFirstTag)
{
    // No user dictionary exists at the start; the first word added brings it into being.
    EXPECT_EQ(g_pUserDict, nullptr);
    EXPECT_EQ(t->engine->AddUserWordO("很好 a"), CTrie::ADD_NEW);  // creates the user dictionary
    ASSERT_NE(g_pUserDict, nullptr);
    // Adding a known word again returns 0 and leaves its tag alone, so the text below still shows
    // a, not v.
    EXPECT_EQ(t->engine->AddUserWordO("很好 v"), 0);
    EXPECT_STREQ(t->engine->Process("很好", 1, true), "很好/a ");
}

TEST_F(MainSystemTest, EnginesReadTheUserDictionaryWhileNamesAreLearned)
{
    std::vector<std::unique_ptr<CMainSystem>> engines;
    // Each thread gets an engine of its own, because result buffers belong to the engine. What
    // they share is the user dictionary.
    for (int i = 0; i < 3; ++i) engines.emplace_back(new CMainSystem());
    std::vector<std::thread> threads;
    for (auto& e : engines) {
        // The raw pointer stays valid, as the vector keeps the engines until after the threads are
        // joined.
        CMainSystem* p = e.get();
        threads.emplace_back([p] {
            for (int k = 0; k < 300; ++k) p->Process("中国人民很好", 1, true);
        });
    }
    // The single writer. The 300 numbered names do not occur in the text, so they only make the
    // dictionary grow; 很好, added last, is the one that changes the result.
    threads.emplace_back([this] {
        for (int k = 0; k < 300; ++k) t->engine->AddUserWordO(("人民很好" + std::to_string(k) + " nz").c_str());
        t->engine->AddUserWordO("很好 a");
    });
    // Results are compared only after joining, since before that it is open whether an engine has
    // already seen 很好.
    for (auto& th : threads) th.join();
    for (auto& e : engines) EXPECT_STREQ(e->Process("中国人民很好", 1, true), "中国/ns 人民/n 很好/a ");
}

TEST_F(MainSystemTest, FieldDicMergesWholeWordRunsBetweenTheMarkers)
{
    segtest::TaggedDict field({{"人民很好", "nz"}, {"中国人", "zz"}});

    const std::string sText = "中国人民很好";
    std::vector<word_t> words(6);
    // Byte ranges of the words, with an empty marker at 0 and another at 12 that must stay first
    // and last.
    const int bounds[][2] = {{0, 0}, {0, 4}, {4, 8}, {8, 10}, {10, 12}, {12, 12}};
    for (int i = 0; i < 6; ++i) {
        words[i].start = bounds[i][0];
        words[i].end = bounds[i][1];
        words[i].POS_id = 11;
    }
    word_t* pOut = nullptr;
    int nOut = 0;
    // Six words become four: the markers, 中国 and the merged entry. The last argument, 101, comes
    // back as the type of the merged word.
    EXPECT_EQ(t->engine->FieldDic(sText.c_str(), words.data(), 6, pOut, nOut, &field.dict, &field.tags, 101), 4);
    ASSERT_EQ(nOut, 4);
    // 中国人 ends inside 人民; 人民很好 covers three words.
    EXPECT_EQ(pOut[1].end, 4);
    EXPECT_EQ(pOut[2].start, 4);
    EXPECT_EQ(pOut[2].end, 12);
    EXPECT_EQ(pOut[2].type, 101);
    EXPECT_EQ(pOut[2].POS_id, 21);  // "nz" is not in the tag map
    EXPECT_EQ(pOut[3].start, 12);
}

TEST_F(MainSystemTest, WordQueries)
{
    const CUnigram& u = *t->core.unigram;
    const double dBase = u.GetTotalFreq() + u.GetItemCount() * 0.05;
    // Frequency plus 0.05 over the common base. An unknown word and the id -1 both count as
    // frequency 0 and leave 0.05 above the line.
    EXPECT_DOUBLE_EQ(t->engine->GetUniProb("中国"), 50.05 / dBase);
    EXPECT_DOUBLE_EQ(t->engine->GetUniProb("火星"), 0.05 / dBase);
    EXPECT_DOUBLE_EQ(t->engine->GetUniProb(t->core.Id("人民")), 40.05 / dBase);
    EXPECT_DOUBLE_EQ(t->engine->GetUniProb(-1), 0.05 / dBase);
    EXPECT_TRUE(t->engine->IsWord("人民"));
    EXPECT_FALSE(t->engine->IsWord("火星"));

    // Refused numbers leave the map as it was, so it is still 0 here.
    EXPECT_FALSE(t->engine->SetPOSmap(4));
    EXPECT_FALSE(t->engine->SetPOSmap(-1));
    EXPECT_EQ(t->engine->GetPosmap(), 0);
    EXPECT_TRUE(t->engine->SetPOSmap(2));
    EXPECT_EQ(t->engine->GetPosmap(), 2);
}

TEST(MainSystemWords, EnglishWordsTakeTheEnglishFrequencies)
{
    // "ok" also stands in the core dictionary with frequency 50, so a result built on 50.05 would
    // show that the wrong table was asked.
    EngineTables t({{"ok", 50, 11}, {"好", 30, 13}});
    CPDAT english;
    english.AddWordInit();
    english.AddWord("ok");
    // The word list has to be completed before the frequencies are imported, because Import is
    // handed the dictionary to look its words up in.
    english.AddWordComplete();
    qvtest::WriteAll(t.core.dir.File("en.txt"), "ok 7\n");
    CUnigram englishFreq;
    englishFreq.Import(t.core.dir.File("en.txt").c_str(), &english, 0);
    g_pEnglishDict = &english;
    g_pEnglishUnigram = &englishFreq;
    const double dBase = englishFreq.GetTotalFreq() + englishFreq.GetItemCount() * 0.05;
    EXPECT_DOUBLE_EQ(t.engine->GetUniProb("ok"), 7.05 / dBase);
    EXPECT_TRUE(t.engine->IsWord("ok"));
}

TEST(MainSystemEnglish, EnglishTextGoesToTheEnglishParserWhenItsTablesAreLoaded)
{
    EngineTables t({{"好", 30, 13}});
    const std::string sText = "Hello, world! This is fine.";
    std::string sTrans;
    int n = t.engine->ProcessA(sText.c_str(), sTrans, true, true, false);
    // Without the English tables the Chinese pipeline takes it.
    EXPECT_FALSE(t.engine->m_bEnglishText);
    EXPECT_GT(n, 0);

    CPDAT english;
    english.AddWordInit();
    // The entries are lower case while the text has Hello and This; the records still show the
    // caller's own spelling.
    for (const char* w : {"hello", "world", "this", "is", "fine"}) english.AddWord(w);
    english.AddWordComplete();
    // This pointer alone switches the same engine over: the text is unchanged and no English
    // frequencies are set.
    g_pEnglishDict = &english;
    n = t.engine->ProcessA(sText.c_str(), sTrans, true, true, false);
    EXPECT_TRUE(t.engine->m_bEnglishText);
    result_t* p = t.engine->GetResult(&n);
    EXPECT_EQ(RecordTexts(sText, p, n), "Hello|,|world|!|This|is|fine|.");
    EXPECT_EQ(std::string(t.engine->m_sResult).find("Hello"), 0u);
}

TEST(MainSystemWords, FrequentPairsNeedFourSightingsAndAFrequentEnoughWord)
{
    struct Case {
        // The cases fit two conditions. The pair needs at least 4 sightings, so 3 fail even at
        // 3/10, and it must make up at least a tenth of the rarer word's frequency: 4/40 and
        // 10/100 pass, 4/41 does not. It makes no difference which of the two words is the rarer
        // one.
        int nPair, nFirst, nSecond;
        bool bExpected;
    } cases[] = {
        {3, 10, 10, false}, {4, 40, 1000, true}, {4, 1000, 40, true}, {4, 41, 41, false}, {10, 100, 500, true},
    };
    for (const Case& c : cases) {
        EngineTables t({{"经济", c.nFirst, 11}, {"发展", c.nSecond, 11}},
                       {"经济 发展 " + std::to_string(c.nPair)});
        EXPECT_EQ(t.engine->IsFreqAssociate("经济", "发展"), c.bExpected) << c.nPair << " " << c.nFirst;
        // A word that the dictionary does not have makes no frequent pair, whatever the other one
        // is.
        EXPECT_FALSE(t.engine->IsFreqAssociate("经济", "火星"));
    }
}

}  // namespace
