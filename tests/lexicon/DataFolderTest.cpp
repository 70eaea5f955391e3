// The generated data folder: every file the segmenter's start-up requires
// loads with its class, the special words exist, and the fixed tag and role
// ids carry the meanings the engine relies on.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "Utility/Bigram.h"
#include "Utility/Charset.h"
#include "Utility/ContextStat.h"
#include "Utility/FSA.h"
#include "Utility/IDMaps.h"
#include "Utility/ItemValue.h"
#include "Utility/LexGlobal.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

std::string DataFile(const std::string& sName) { return qvtest::BinaryDir() + "/Data/" + sName; }

class DataFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDict = new CPDAT(0);
        s_pPOS = new CPOS;
        s_pMap = new CPOSmap;
        s_bLoaded = s_pDict->Load(DataFile("CoreDict.pdat").c_str()) &&
                    s_pPOS->Load(DataFile("CoreDict.pos").c_str()) && s_pMap->Load(DataFile("KALPE.map").c_str());
    }
    static void TearDownTestSuite()
    {
        delete s_pDict;
        delete s_pPOS;
        delete s_pMap;
    }
    void SetUp() override { ASSERT_TRUE(s_bLoaded); }

    // The tag name of the word's first tag, "" when it has none.
    static std::string TagOf(const char* sWord)
    {
        // A word of several tags: its most frequent one.
        int n = 0;
        const POS_info* pList = s_pPOS->GetPOS(s_pDict->Find(sWord), &n);
        unsigned char nTag = 255;
        for (int k = 0, nBest = -1; pList && k < n; ++k)
            if (pList[k].freq > nBest) {
                nBest = pList[k].freq;
                nTag = pList[k].POS_id;
            }
        return nTag == 255 ? std::string() : s_pMap->GetPOS(nTag);
    }

    static CPDAT* s_pDict;
    static CPOS* s_pPOS;
    static CPOSmap* s_pMap;
    static bool s_bLoaded;
};

CPDAT* DataFolder::s_pDict = nullptr;
CPOS* DataFolder::s_pPOS = nullptr;
CPOSmap* DataFolder::s_pMap = nullptr;
bool DataFolder::s_bLoaded = false;

TEST_F(DataFolder, EveryRequiredFileLoadsWithItsClass)
{
    std::string sConfig = qvtest::ReadAll(DataFile("Configure.xml"));
    std::string sTagSet;
    GetXMLItemValue(sConfig.c_str(), "TagSet", sTagSet);
    ASSERT_FALSE(sTagSet.empty());

    CCharset charset;
    EXPECT_TRUE(charset.Load(DataFile("charset.type").c_str()));
    CUnigram unigram;
    EXPECT_TRUE(unigram.Load(DataFile("CoreDict.unig").c_str()));
    EXPECT_GT(unigram.GetItemCount(), 300000);
    CBigram bigram(true, 0);
    EXPECT_TRUE(bigram.Load(DataFile("BiWord.big").c_str()));
    EXPECT_GT(bigram.GetPairCount(), 1000000);
    CContextStat context, roleContext;
    EXPECT_TRUE(context.Load(DataFile("KALPE.ctx").c_str(), false));
    for (const std::string& sMap : {sTagSet, std::string("PKU_First.map"), std::string("KALPE_First.map"),
                                    std::string("PKU.map")}) {
        CPOSmap map;
        EXPECT_TRUE(map.Load(DataFile(sMap).c_str())) << sMap;
        EXPECT_EQ(map.GetItemCount(), s_pMap->GetItemCount()) << sMap;
    }
    CPOS roles;
    EXPECT_TRUE(roles.Load(DataFile("nr.role").c_str()));
    EXPECT_TRUE(roleContext.Load(DataFile("nr.ctx").c_str(), false));
    CFSA fsa;
    EXPECT_TRUE(fsa.Load(DataFile("nr.fsa").c_str()));

    CPDAT english(0), entities(0);
    CWordList words(false);
    CUnigram englishFreq;
    CPOS englishTags, entityTags;
    CIDMaps irregular;
    EXPECT_TRUE(english.Load(DataFile("English/English.pdat").c_str()));
    EXPECT_TRUE(words.Load(DataFile("English/English.wordlist").c_str()));
    EXPECT_TRUE(englishFreq.Load(DataFile("English/English.ung").c_str()));
    EXPECT_TRUE(englishTags.Load(DataFile("English/English.pos").c_str()));
    EXPECT_TRUE(irregular.Load(DataFile("English/Irrel2regular.map").c_str()));
    EXPECT_TRUE(entities.Load(DataFile("English/ne.pdat").c_str()));
    EXPECT_TRUE(entityTags.Load(DataFile("English/ne.pos").c_str()));

    // An irregular form reads back as its regular one.
    int nWent = english.Find("went"), nGo = english.Find("go");
    ASSERT_GE(nWent, 0);
    EXPECT_EQ(irregular.GetMapID(nWent), nGo);
    EXPECT_STREQ(words.GetWord(nGo), "go");
    EXPECT_GT(englishFreq.GetFreq(english.Find("the")), 0);
    EXPECT_STREQ(s_pMap->GetPOS(englishTags.GetPOS(english.Find("of"))), "p");
    EXPECT_GT(entityTags.GetPOSFreq(entities.Find("Paris"), 29), 0);  // ns
}

TEST_F(DataFolder, SpecialWordsExistWithTheirTags)
{
    const struct {
        const char* sWord;
        const char* sTag;
    } kSpecial[] = {
        {"始##始", "begin"}, {"末##末", "end"}, {"未##串", "x"}, {"未##人", "nr"}, {"未##地", "ns"},
        {"未##团", "nt"},    {"未##时", "t"},   {"未##数", "m"}, {"未##专", "nz"}, {"“", "wyz"},
        {"”", "wyy"},        {"‘", "wyz"},     {"’", "wyy"},   {"———", "wp"},  {"一", "m"},
    };
    for (const auto& s : kSpecial) {
        EXPECT_GE(s_pDict->Find(s.sWord), 0) << s.sWord;
        EXPECT_EQ(TagOf(s.sWord), s.sTag) << s.sWord;
    }
}

// jieba's automatic tags are mended where they are plainly wrong: frequent
// characters without a word class, words tagged as names, a time phrase as a
// name; real names keep their tag.
TEST_F(DataFolder, MisleadingJiebaTagsAreMended)
{
    const struct {
        const char* sWord;
        const char* sTag;
        bool bEqual;
    } kCases[] = {
        {"很", "d", true},    {"此", "r", true},      {"今天上午", "t", true}, {"明白", "nr", false},
        {"武功", "nr", false}, {"许可证", "nr", false}, {"文明", "nr", false},   {"毛泽东", "nr", true},
        {"韦小宝", "nr", true}, {"王", "nr", true},
    };
    for (const auto& c : kCases) {
        ASSERT_GE(s_pDict->Find(c.sWord), 0) << c.sWord;
        EXPECT_EQ(TagOf(c.sWord) == c.sTag, c.bEqual) << c.sWord << " " << TagOf(c.sWord);
    }
}

TEST_F(DataFolder, FixedTagIdsHaveTheirMeanings)
{
    const struct {
        int nId;
        const char* sTag;
    } kFixed[] = {
        {1, "end"},  {18, "m"},  {21, "n"},  {24, "nr"}, {29, "ns"}, {31, "nt"}, {32, "nz"},  {34, "p"},
        {52, "t"},   {54, "u"},  {68, "v"},  {74, "vn"}, {78, "w"},  {81, "wf"}, {82, "wj"},  {88, "ws"},
        {89, "wt"},  {90, "ww"}, {91, "wyy"}, {93, "x"}, {96, "xu"}, {97, "xe"}, {98, "xs"},
    };
    for (const auto& f : kFixed) EXPECT_STREQ(s_pMap->GetPOS(static_cast<unsigned char>(f.nId)), f.sTag) << f.nId;
    // Sentence-ending punctuation carries the ids the keyword finder cuts at.
    for (const char* s : {"。", "？", "！", "；"}) {
        unsigned char n = s_pPOS->GetPOS(s_pDict->Find(s));
        EXPECT_TRUE(n == 81 || n == 82 || n == 88 || n == 89 || n == 90) << s;
    }
    // Every full-width form of ASCII punctuation is a word (the atoms' dictionary form).
    for (int c = 0x21; c < 0x7F; ++c) {
        char sWide[3] = {static_cast<char>(0xA3), static_cast<char>(c + 0x80), 0};
        EXPECT_GE(s_pDict->Find(sWide), 0) << c;
    }
}

// Character types the atom rules and the renderer rely on: a run of
// repeatable marks ("……", "——") is one atom; letter and number runs take the
// dot in; colon, slash and at sign stay words of their own, which the
// renderer's address and handle rules join.
TEST_F(DataFolder, CharacterTypesOfPunctuationRuns)
{
    CCharset charset;
    ASSERT_TRUE(charset.Load(DataFile("charset.type").c_str()));
    const struct {
        const char* sChar;
        int nType;
    } kTypes[] = {{"…", 4}, {"—", 4}, {".", 3}, {":", 1}, {"/", 1}, {"@", 1}};
    for (const auto& t : kTypes) EXPECT_EQ(charset.GetType(t.sChar), t.nType) << t.sChar;
}

TEST_F(DataFolder, TablesAgreeOnBoundariesAndTransitions)
{
    CUnigram unigram;
    CBigram bigram(true, 0);
    CContextStat context;
    ASSERT_TRUE(unigram.Load(DataFile("CoreDict.unig").c_str()));
    ASSERT_TRUE(bigram.Load(DataFile("BiWord.big").c_str()));
    ASSERT_TRUE(context.Load(DataFile("KALPE.ctx").c_str(), false));
    const int nStart = s_pDict->Find("始##始"), nEnd = s_pDict->Find("末##末");
    EXPECT_GT(unigram.GetFreq(nStart), 0);
    EXPECT_GT(bigram.GetFreq(s_pDict->Find("。"), nEnd), 0);
    EXPECT_GT(bigram.GetFreq(s_pDict->Find("我们"), s_pDict->Find("的")), 1000);
    // sunpinyin's out-of-lexicon word counts for the number placeholder.
    EXPECT_GT(bigram.GetFreq(s_pDict->Find("未##数"), s_pDict->Find("月")), 0);
    // Sentence start and end transitions exist, and the counts of a tag add
    // up to its mass in the tag table.
    EXPECT_GT(context.GetFrequency(static_cast<unsigned char>(0)), 0);
    EXPECT_GT(context.GetContextPossibility(82, 1), context.GetContextPossibility(21, 1));
    EXPECT_GT(context.GetContextPossibility(21, 68), 0.01);
}

TEST_F(DataFolder, PersonAcceptorMergesSurnameAndGivenName)
{
    CFSA fsa;
    CPOS roles;
    ASSERT_TRUE(fsa.Load(DataFile("nr.fsa").c_str()));
    ASSERT_TRUE(roles.Load(DataFile("nr.role").c_str()));
    // 王 is a surname (role 1) and, like every word, other (22).
    int nWang = s_pDict->Find("王");
    EXPECT_GT(roles.GetPOSFreq(nWang, 1), 0);
    EXPECT_GT(roles.GetPOSFreq(nWang, 22), 0);
    // other, surname, first and second given-name character, other.
    std::vector<word_t> vecWords(5);
    const unsigned char kRoles[] = {22, 1, 2, 3, 22};
    for (int i = 0; i < 5; ++i) {
        vecWords[i].start = i * 2;
        vecWords[i].end = i * 2 + 2;
        vecWords[i].POS_id = kRoles[i];
    }
    int nCount = 5;
    std::vector<int> vecMerged;
    fsa.MaxPR(vecWords.data(), nCount, 77, vecMerged);
    ASSERT_EQ(nCount, 3);
    EXPECT_EQ(vecWords[1].handle, 77);
    EXPECT_EQ(vecWords[1].end, 8);
    EXPECT_EQ(vecWords[1].type, 24);
}

}  // namespace
