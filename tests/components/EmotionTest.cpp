// libQVSentimentAnalysis on a small fixture folder: the segmenter's dozen
// words, a field dictionary that gives them emotion tags, encoding code 0.

#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "KALPEDataFolder.h"
#include "QVSentimentAnalysis.h"

namespace {

using comptest::Library;

#define FN(lib, name) (lib).Fn<decltype(name)>(#name)

// lib has to stay the first member: members are initialized in declaration order and each pointer
// below is looked up through it. A second instance in the same process gets the same loaded
// library from dlopen, and so the same running state. That is why a test that starts the library
// also stops it before the next one relies on a stopped state.
struct EmotionLib {
    Library lib{QV_QVSENTIMENTANALYSIS_LIBRARY};
    decltype(QVST_Init)* Init = FN(lib, QVST_Init);
    decltype(QVST_Exits)* Exits = FN(lib, QVST_Exits);
    decltype(QVST_GetLastErrorMsg)* LastError = FN(lib, QVST_GetLastErrorMsg);
    decltype(QVST_ImportUserDict)* ImportUserDict = FN(lib, QVST_ImportUserDict);
    decltype(QVST_GetParagraphSent)* Sent = FN(lib, QVST_GetParagraphSent);
    decltype(QVST_GetFileSent)* FileSent = FN(lib, QVST_GetFileSent);
    decltype(QVST_GetParagraphSentE)* SentE = FN(lib, QVST_GetParagraphSentE);
    decltype(QVST_GetFileSentE)* FileSentE = FN(lib, QVST_GetFileSentE);
    // The C++ names, by their type-encoded symbols.
    void (*Change)(char*) = lib.Fn<void(char*)>("_Z6changePc");
    // For these C++ names the function type is written by hand and must match the mangled symbol,
    // because dlsym checks the name alone.
    bool (*IsFileExist)(int) = lib.Fn<bool(int)>("_Z11IsFileExisti");
    // The symbol is a variable, so the lookup gives its address and the tests read the library's
    // live text through it.
    std::string* Result = lib.Fn<std::string>("_Z22g_sSentiAnalysisResultB5cxx11");
};

// The seven lines of the counts, class by class.
std::string Lines(const std::vector<int>& vecCounts)
{
    // The order is that of the library's output lines, and the same order gives the class numbers
    // 0 to 6 in the code table tested below. vecCounts needs an entry for each of the seven.
    const char* const kNames[] = {"HAPPY", "GOOD", "ANGER", "SORROW", "FEAR", "EVIL", "SURPRISE"};
    std::string s;
    for (size_t i = 0; i < 7; ++i) s += "EMOTION_" + std::string(kNames[i]) + "/" + std::to_string(vecCounts[i]) + "\n";
    return s;
}

// The caller owns the returned folder and must delete it after the library has stopped.
kalpetest::DataFolder* EmotionFolder()
{
    return new kalpetest::DataFolder(kalpetest::Configure("<FieldDict>on</FieldDict>\n<WordBoundary> </WordBoundary>\n"));
}

// One start and one imported dictionary serve all tests of the suite, so a test that changed the
// dictionary would change the counts of those after it. The teardown stops the library before the
// folder it was started on goes away.
struct EmotionRun : ::testing::Test {
    static EmotionLib* qvst;
    static kalpetest::DataFolder* folder;
    static void SetUpTestSuite()
    {
        qvst = new EmotionLib;
        folder = EmotionFolder();
        ASSERT_EQ(qvst->Init(folder->Root().c_str(), 0), 1) << qvst->LastError();
        // 民 has a one-letter tag, 人 a three-letter one, 国 the noun-morpheme tag.
        const std::string sDict = folder->dir.File("emotion.txt");
        // One entry a line, word, space, tag. The return value of the import is the number of
        // entries, ten here. Besides ordinary two-letter codes the list holds tags that are too
        // short, too long or in the wrong case, to pin down what still counts.
        qvtest::WriteAll(sDict, "我们 PA\n人民 PE\n中国 NB\n北京 NJ\n很 NH\n好 PF\n爱 NL\n民 P\n人 PAx\n国 Ng\n");
        ASSERT_EQ(qvst->ImportUserDict(sDict.c_str(), true), 10);
    }
    static void TearDownTestSuite()
    {
        qvst->Exits();
        delete folder;
    }
};
EmotionLib* EmotionRun::qvst = nullptr;
kalpetest::DataFolder* EmotionRun::folder = nullptr;

// A tag counts by its first two letters, case included. So 人 with PAx counts as PA, while 民 with P
// and 国 with Ng count for nothing. 中国北京很好 is cut into four words tagged NB, NJ, NH and PF, and all
// four codes belong to class 3, which gives SORROW 4.
TEST_F(EmotionRun, TagsCountForTheirClasses)
{
    struct Case {
        const char* sText;
        std::vector<int> vecCounts;  // HAPPY GOOD ANGER SORROW FEAR EVIL SURPRISE
    };
    const Case kCases[] = {
        {"我们", {1, 0, 0, 0, 0, 0, 0}},       {"人民", {1, 0, 0, 0, 0, 0, 0}},
        {"中国北京很好", {0, 0, 0, 4, 0, 0, 0}}, {"爱", {0, 0, 0, 0, 0, 1, 0}},
        {"民", {0, 0, 0, 0, 0, 0, 0}},         {"人", {1, 0, 0, 0, 0, 0, 0}},
        {"国", {0, 0, 0, 0, 0, 0, 0}},         {"的", {0, 0, 0, 0, 0, 0, 0}},
        {"我们爱人民", {2, 0, 0, 0, 0, 1, 0}},
        // An address is one word: the pieces between its slashes are no tags.
        {"我们www.abc.com/PC/NEWS/a.htm", {1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        char sResult[QVST_RESULT_BYTES];
        // The call succeeds even if no word has an emotion tag; seven lines with zeros are a valid
        // result, unlike the empty text of a failed call.
        EXPECT_TRUE(qvst->Sent(c.sText, sResult)) << c.sText;
        EXPECT_EQ(std::string(sResult), Lines(c.vecCounts)) << c.sText;
    }
}

TEST_F(EmotionRun, FilesSumTheirLines)
{
    const std::string sFile = folder->dir.File("text.txt");
    // The long line is read in pieces: a cut inside a character would lose one.
    qvtest::WriteAll(sFile, "我们\n人民爱\n中国\n" + [] {
        std::string s;
        // At two GBK bytes each this makes a line of 12000 bytes.
        for (int i = 0; i < 6000; ++i) s += "爱";
        return s;
    }() + "\n");
    char sResult[QVST_RESULT_BYTES];
    ASSERT_TRUE(qvst->FileSent(sFile.c_str(), sResult));
    // HAPPY 2 comes from 我们 and 人民, SORROW 1 from 中国, and EVIL 6001 from the single 爱 plus the
    // 6000 on the long line. One lost character would show as 6000 or less.
    EXPECT_EQ(std::string(sResult), Lines({2, 0, 0, 1, 0, 6001, 0}));
    EXPECT_EQ(std::string(qvst->FileSentE(sFile.c_str())), sResult);
}

TEST_F(EmotionRun, FailedCallsLeaveAnEmptyResult)
{
    // The buffer starts with a believable result, so an empty text afterwards proves that the
    // failing call cleared it.
    char sResult[QVST_RESULT_BYTES] = "EMOTION_HAPPY/9";
    EXPECT_FALSE(qvst->Sent(nullptr, sResult));
    EXPECT_STREQ(sResult, "");
    strcpy(sResult, "x");
    EXPECT_FALSE(qvst->Sent("", sResult));
    EXPECT_STREQ(sResult, "");
    EXPECT_FALSE(qvst->Sent("我们", nullptr));
    strcpy(sResult, "x");
    const std::string sAbsent = folder->dir.File("absent.txt");
    EXPECT_FALSE(qvst->FileSent(sAbsent.c_str(), sResult));
    EXPECT_STREQ(sResult, "");
    EXPECT_EQ(std::string(qvst->LastError()), "Failed to read file " + sAbsent);
    EXPECT_FALSE(qvst->FileSent("", sResult));

    // The E calls share one text: each call replaces it.
    const char* sFirst = qvst->SentE("我们");
    // The text is compared before the next E call, since sFirst points into storage which that
    // call rewrites.
    EXPECT_EQ(std::string(sFirst), Lines({1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(*qvst->Result, sFirst);
    EXPECT_EQ(std::string(qvst->SentE("爱")), Lines({0, 0, 0, 0, 0, 1, 0}));
    // A failed E call empties the shared text too, so the previous result can't be mistaken for a
    // new one.
    EXPECT_STREQ(qvst->SentE(nullptr), "");
    EXPECT_STREQ(qvst->FileSentE(sAbsent.c_str()), "");
    EXPECT_EQ(*qvst->Result, "");
}

// Works on the exported C++ helpers without starting the library: the order of the keys, the
// filling of the two tables, then the counting of tags in segmented text.
TEST(Emotion, CodeTablesAndTagCounting)
{
    EmotionLib qvst;
    using CodeTable = std::map<stKey, int>;
    using TotalTable = std::map<int, int>;
    auto InitMap = qvst.lib.Fn<void(CodeTable&, TotalTable&)>(
        "_Z12QVST_InitMapRSt3mapI5stKeyiSt4lessIS0_ESaISt4pairIKS0_iEEERS_IiiS1_IiESaIS3_IKiiEEE");
    auto Stat =
        qvst.lib.Fn<void(CodeTable&, const char*)>("_Z8StatSMapRSt3mapI5stKeyiSt4lessIS0_ESaISt4pairIKS0_iEEEPKc");
    auto Less = qvst.lib.Fn<bool(const stKey&, const stKey&)>("_ZltRK5stKeyS1_");

    // Codes alone order the keys, byte by byte as unsigned.
    EXPECT_TRUE(Less(stKey{"PA", 9}, stKey{"PB", 0}));
    // The codes are equal, so neither key is less whatever the counts are; a map therefore holds
    // one entry per code.
    EXPECT_FALSE(Less(stKey{"PA", 0}, stKey{"PA", 9}));
    // As a signed char, 0xB0 would be negative and sort before P (0x50).
    EXPECT_TRUE(Less(stKey{"P", 0}, stKey{"\xB0", 0}));

    // The tables are only filled through the library: its operator< is
    // not linked into the test. Entries already present stay as they are.
    CodeTable mapCodes;
    TotalTable mapTotals;
    InitMap(mapCodes, mapTotals);
    // The map's keys are const, so this assignment compiles only because count is mutable. It
    // takes no part in the order, so changing it in place leaves the map valid.
    mapCodes.begin()->first.count = 5;
    mapCodes.begin()->second = 9;
    mapTotals[2] = 7;
    // The second filling must not overwrite: the first code, NA, keeps 9 and total 2 keeps 7, as
    // the expected values below show.
    InitMap(mapCodes, mapTotals);
    std::string sClasses;
    for (const auto& entry : mapCodes) sClasses += entry.first.code + std::to_string(entry.second) + " ";
    // Each code is followed by its class number, for instance PA0 for HAPPY and NL5 for EVIL; NA9
    // is the altered entry.
    EXPECT_EQ(sClasses, "NA9 NB3 NC4 ND5 NE5 NG4 NH3 NI4 NJ3 NK5 NL5 NN5 PA0 PB1 PC6 PD1 PE0 PF3 PG1 PH1 PK1 ");
    EXPECT_EQ(mapCodes.begin()->first.count, 5);
    EXPECT_EQ(mapTotals, (TotalTable{{0, 0}, {1, 0}, {2, 7}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}));

    struct Case {
        const char* sTagged;
        const char* sCounted;  // the codes counted, in code order
    };
    // Words are split from their tags at the last slash, so an address ending in /nx has the tag
    // nx and its inner PC is ignored. The case with a bare /PA beside 我们/PA counts one PA, not
    // two.
    const Case kCases[] = {
        {"我们/PA  人民/PE  很/d  好/PFx", "PA PE PF"},
        {"民/P  人/P\n国/Ng  爱/NL", "NL"},
        {"见/v  www.abc.com/PC/NEWS/a.htm/nx  爱/NL", "NL"},
        {"a/PA/b/x  //w  1/2/m", ""},
        {"/PA  我们/PA\n", "PA"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        // Fresh tables for each case, because the counts live in the keys and would add up
        // otherwise.
        CodeTable mapCounts;
        TotalTable mapUnused;
        InitMap(mapCounts, mapUnused);
        Stat(mapCounts, c.sTagged);
        std::string sCounted;
        for (const auto& entry : mapCounts)
            for (int i = 0; i < entry.first.count; ++i) sCounted += (sCounted.empty() ? "" : " ") + entry.first.code;
        EXPECT_EQ(sCounted, c.sCounted) << c.sTagged;
    }
}

TEST(Emotion, HelpersAndCallsOutsideARun)
{
    EmotionLib qvst;
    // Literals are GBK here: the second byte of 說 (D5 66) is an "f".
    const char* const kChanged[][2] = {
        {"Abc,d 中z", "ABC,D 中Z"}, {"說ab裡", "說AB裡"}, {u8"說ab", u8"說AB"}, {"a\xD5", "A\xD5"}};
    for (const auto& c : kChanged) {
        std::string sText = c[0];
        // The change is made in place, so it needs a writable copy of the literal. The f that ends
        // 說 must stay 0x66: raised to F it would turn the character into another one. A lead byte
        // at the very end has no second byte to skip.
        qvst.Change(&sText[0]);
        EXPECT_EQ(sText, c[1]) << c[0];
    }
    qvst.Change(nullptr);

    qvtest::TempDir dir;
    {
        // The check looks in the working folder, userdict.txt for code 0 and userdictutf8.txt for
        // code 1, so the test moves into an empty folder first. An empty file is enough to count
        // as present.
        qvtest::InFolder in(dir.Path());
        EXPECT_FALSE(qvst.IsFileExist(0));
        qvtest::WriteAll(dir.File("userdict.txt"), "");
        EXPECT_TRUE(qvst.IsFileExist(0));
        EXPECT_FALSE(qvst.IsFileExist(1));
        qvtest::WriteAll(dir.File("userdictutf8.txt"), "");
        EXPECT_TRUE(qvst.IsFileExist(1));
        EXPECT_FALSE(qvst.IsFileExist(2));
    }

    char sResult[QVST_RESULT_BYTES] = "x";
    EXPECT_FALSE(qvst.Sent("我们", sResult)) << "before the start";
    EXPECT_STREQ(sResult, "");
    // The folder has no Data/Configure.xml, so the start fails and the library must go on behaving
    // as stopped.
    EXPECT_EQ(qvst.Init(dir.Path().c_str(), 1), 0);
    EXPECT_NE(std::string(qvst.LastError()).find("Configure.xml"), std::string::npos);
    EXPECT_FALSE(qvst.Sent("我们", sResult)) << "after a failed start";
    EXPECT_EQ(qvst.ImportUserDict(__FILE__, true), 0);
}

TEST(Emotion, DamagedOrMissingDictionaryCountsNothing)
{
    EmotionLib qvst;
    std::unique_ptr<kalpetest::DataFolder> folder(EmotionFolder());
    ASSERT_EQ(qvst.Init(folder->Root().c_str(), 0), 1);
    const std::string sDict = folder->dir.File("emotion.txt");
    qvtest::WriteAll(sDict, "我们 PA\n人民 PE\n");
    ASSERT_EQ(qvst.ImportUserDict(sDict.c_str(), true), 2);
    // Stopped before the dictionary file is altered, so that the next start has to load it from
    // disk again.
    qvst.Exits();
    char sResult[QVST_RESULT_BYTES];
    // Truncated: the loader refuses it and the start goes on without it.
    const std::string sPdat = qvtest::ReadAll(folder->Data("FieldDict.pdat"));
    qvtest::WriteAll(folder->Data("FieldDict.pdat"), sPdat.substr(0, sPdat.size() / 2));
    ASSERT_EQ(qvst.Init(folder->Root().c_str(), 0), 1);
    // A lost dictionary is no error for the host: the calls succeed, but 我们 and 人民, which carried
    // PA and PE, now count for nothing.
    EXPECT_TRUE(qvst.Sent("我们人民", sResult));
    EXPECT_EQ(std::string(sResult), Lines({0, 0, 0, 0, 0, 0, 0}));
    qvst.Exits();
    ASSERT_EQ(unlink(folder->Data("FieldDict.pdat").c_str()), 0);
    ASSERT_EQ(qvst.Init(folder->Root().c_str(), 0), 1);
    EXPECT_TRUE(qvst.Sent("我们人民", sResult));
    EXPECT_EQ(std::string(sResult), Lines({0, 0, 0, 0, 0, 0, 0}));
    qvst.Exits();
}

}  // namespace
