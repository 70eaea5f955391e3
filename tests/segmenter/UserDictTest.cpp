// User and field dictionaries and the word queries through the interface:
// adding, deleting, clearing and saving user words (and what a failed save
// keeps), field-dictionary imports with their line forms, old entries and
// failed saves, the keyword blacklist, and the encoding of words.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "KALPEDataFolder.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/System/KALPE.h"
#include "MORVALE/System/MainSystem.h"
#include "Utility/PDAT.h"
#include "Utility/Trie.h"
#include "Utility/WordList.h"

namespace {

using kalpetest::Configure;
using kalpetest::DataFolder;

class UserDictTest : public ::testing::Test {
protected:
    void SetUp() override { Start(Configure()); }
    void TearDown() override { KALPE_Exit(); }
    void Start(const std::string& sConfigure, int nEncode = 0)
    {
        KALPE_Exit();
        data.WriteConfigure(sConfigure);
        ASSERT_EQ(KALPE_Init(data.Root().c_str(), nEncode), 1) << g_sLastErrorMessage;
    }
    std::string Tagged(const char* sText) { return KALPE_ParagraphProcess(sText, 1); }
    // The field dictionary's words with their tags, "word/tag" joined by "|".
    static std::string FieldEntries()
    {
        if (!g_pFieldDict || !g_pFieldPOS) return "<none>";
        CWordList words(true);
        words.Load((g_sDataPath + "/FieldDict.wordlist").c_str());
        std::string s;
        for (unsigned int i = 0; i < g_pFieldDict->GetItemCount(); ++i)
            s += std::string(i ? "|" : "") + words.GetWord(static_cast<int>(i)) + "/" + g_pFieldPOS->GetWord(static_cast<int>(i));
        return s;
    }
    DataFolder data;
};

TEST_F(UserDictTest, AddingReturnsNewOrPresentAndReplacesTheTag)
{
    EXPECT_EQ(KALPE_AddUserWord("很好 n"), 1);
    EXPECT_EQ(KALPE_AddUserWord("很好 n"), 2);
    EXPECT_EQ(Tagged("中国很好"), "中国/ns 很好/n ");
    EXPECT_EQ(KALPE_AddUserWord("很好 v"), 2);
    EXPECT_EQ(Tagged("中国很好"), "中国/ns 很好/v ");
    EXPECT_EQ(KALPE_AddUserWord("人民很好"), 1);
    EXPECT_EQ(Tagged("人民很好"), "人民很好/n ");  // no tag: "n"

    EXPECT_EQ(KALPE_AddUserWord(""), -1);
    EXPECT_EQ(KALPE_AddUserWord(nullptr), -1);
    EXPECT_EQ(KALPE_AddUserWord("   "), -1);
    const std::string sLong(1024, 'a');
    EXPECT_EQ(KALPE_AddUserWord(sLong.c_str()), 1);  // refused, counted as taken
    EXPECT_EQ(KALPE_IsUserWord(sLong.c_str(), true), 0);

    EXPECT_EQ(KALPE_AddUserWord("QVText nz"), 1);
    EXPECT_EQ(KALPE_IsUserWord("qvtext", true), 1);  // capitals folded
}

TEST_F(UserDictTest, DeletingAndClearing)
{
    EXPECT_EQ(KALPE_DelUsrWord("很好"), -1);  // no user dictionary yet
    KALPE_AddUserWord("很好 Neg");
    EXPECT_EQ(KALPE_IsUserWord("很好", true), 1);
    EXPECT_GE(KALPE_DelUsrWord("很好\r\n"), 0);
    EXPECT_EQ(KALPE_IsUserWord("很好", true), 0);
    EXPECT_EQ(Tagged("中国很好"), "中国/ns 很/d 好/a ");
    EXPECT_EQ(KALPE_DelUsrWord("很好"), -1);
    EXPECT_EQ(KALPE_DelUsrWord(nullptr), -1);
    EXPECT_EQ(KALPE_AddUserWord("很好 Neg"), 2);  // a deleted word comes back as present

    EXPECT_EQ(KALPE_CleanUserWord(), 0);
    EXPECT_EQ(g_pUserDict, nullptr);
    EXPECT_EQ(KALPE_IsUserWord("很好", true), 0);
    EXPECT_EQ(KALPE_SaveTheUsrDic(), 0);
    struct stat st;
    EXPECT_NE(stat(data.Data("UserDict.pdat").c_str(), &st), 0);
}

TEST_F(UserDictTest, UserWordsChangeTheSegmentationAndSurviveSaveAndLoad)
{
    EXPECT_EQ(KALPE_AddUserWord("很好 Neg"), 1);
    EXPECT_EQ(KALPE_AddUserWord("中国人民 nt"), 1);
    EXPECT_EQ(Tagged("中国人民很好"), "中国人民/nt 很好/Neg ");
    ASSERT_EQ(KALPE_SaveTheUsrDic(), 1);

    Start(Configure("<UserDict>on</UserDict>"));
    ASSERT_NE(g_pUserDict, nullptr);
    EXPECT_EQ(Tagged("中国人民很好"), "中国人民/nt 很好/Neg ");
    // Engines made after the start take the same dictionary.
    std::vector<CKALPE*> workers;
    for (int i = 0; i < 3; ++i) workers.push_back(GetActiveInstance());
    EXPECT_STREQ(workers[2]->ParagraphProcess("我们很好", 1), "我们/n 很好/Neg ");
    for (CKALPE* w : workers) w->SetAvailable(true);
}

TEST_F(UserDictTest, AFailedSaveKeepsTheWordsInMemory)
{
    KALPE_AddUserWord("很好 Neg");
    // A folder in the file's place makes the final rename fail.
    ASSERT_EQ(mkdir(data.Data("UserDict.pdat").c_str(), 0755), 0);
    EXPECT_EQ(KALPE_SaveTheUsrDic(), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot Save user dictionary  " + data.Data("UserDict.pdat"));
    EXPECT_EQ(KALPE_IsUserWord("很好", true), 1);
    EXPECT_EQ(Tagged("中国很好"), "中国/ns 很好/Neg ");
    rmdir(data.Data("UserDict.pdat").c_str());
    EXPECT_EQ(KALPE_SaveTheUsrDic(), 1);
}

TEST_F(UserDictTest, FieldDictionaryImportLineForms)
{
    const std::string sFile = data.dir.File("field.txt");
    qvtest::WriteAll(sFile,
                     "很好 Pos\n"
                     "\xEF\xBB\xBF人民很好\tnz\n"
                     "[New   York] ns\n"
                     "[Big Apple]\n"
                     "[中国 人民 x\n"
                     "\n"
                     "的 u\n"
                     "中国 zz extra\n");
    EXPECT_EQ(KALPE_ImportUserDict(sFile.c_str(), true), 6u);  // the blank line and 的 are not taken
    EXPECT_EQ(FieldEntries(), "很好/Pos|人民很好/nz|New York/ns|Big Apple/n|[中国/人民|中国/zz");
    EXPECT_EQ(KALPE_IsUserWord("New York", true), 1);
    EXPECT_EQ(KALPE_IsUserWord("的", true), 0);
    EXPECT_EQ(Tagged("我们很好"), "我们/n 很好/Pos ");

    EXPECT_EQ(KALPE_ImportUserDict(data.dir.File("missing.txt").c_str(), true), 0u);
    EXPECT_EQ(FieldEntries(), "很好/Pos|人民很好/nz|New York/ns|Big Apple/n|[中国/人民|中国/zz");
}

TEST_F(UserDictTest, ImportBracketsCloseOnlyOnACharacterBoundary)
{
    // The second byte of 閉 (E9 5D) is the byte of "]".
    const std::string sFile = data.dir.File("field.txt");
    qvtest::WriteAll(sFile,
                     "[開閉 門] nz\n"
                     "[閉門 ns\n");
    EXPECT_EQ(KALPE_ImportUserDict(sFile.c_str(), true), 2u);
    EXPECT_EQ(FieldEntries(), "開閉 門/nz|[閉門/ns");

    // UTF-8 lines have no such bytes, but read as GBK pairs the last byte of
    // 中 (E4 B8 AD) would take the "]" after it.
    data.WriteUtf8Translator();
    Start(Configure(), 1);
    std::string sLine;
    ANSIToUTF8("[中国 中] nz\n", sLine);
    qvtest::WriteAll(sFile, sLine);
    EXPECT_EQ(KALPE_ImportUserDict(sFile.c_str(), true), 1u);
    EXPECT_EQ(FieldEntries(), "中国 中/nz");
}

TEST_F(UserDictTest, LongTagsAreCutOnACharacterBoundary)
{
    // 20 two-byte characters: the 39-byte tag field takes 19 of them, the
    // 1999-byte import field 999 of a 1,000-character tag.
    std::string sTwenty, sThousand;
    for (int i = 0; i < 20; ++i) sTwenty += "名";
    for (int i = 0; i < 1000; ++i) sThousand += "名";
    const std::string sFile = data.dir.File("field.txt");
    qvtest::WriteAll(sFile, "很好 " + sTwenty + "\n北京人民 " + sThousand + "\n");
    ASSERT_EQ(KALPE_ImportUserDict(sFile.c_str(), true), 2u);
    EXPECT_EQ(std::string(g_pFieldPOS->GetWord(g_pFieldDict->Find("北京人民"))), sThousand.substr(0, 1998));
    int n = 0;
    const result_t* p = KALPE_ParagraphProcessA("我们很好", &n, true);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::string(p[1].sPOS), sTwenty.substr(0, 38));
    EXPECT_EQ(Tagged("我们很好"), "我们/n 很好/" + sTwenty.substr(0, 38) + " ");
}

TEST_F(UserDictTest, ImportKeepsOrDropsTheOldEntries)
{
    const std::string sFirst = data.dir.File("first.txt"), sSecond = data.dir.File("second.txt");
    qvtest::WriteAll(sFirst, "很好 Pos\n我们爱 x\n");
    qvtest::WriteAll(sSecond, "北京人民 ns\n");
    ASSERT_EQ(KALPE_ImportUserDict(sFirst.c_str(), true), 2u);
    EXPECT_EQ(KALPE_ImportUserDict(sSecond.c_str(), false), 1u);
    EXPECT_EQ(FieldEntries(), "很好/Pos|我们爱/x|北京人民/ns");
    EXPECT_EQ(KALPE_ImportUserDict(sSecond.c_str(), true), 1u);
    EXPECT_EQ(FieldEntries(), "北京人民/ns");

    // Old entries stay even when this start-up did not load the field
    // dictionary, and the saved set loads when the switch is on.
    ASSERT_EQ(KALPE_ImportUserDict(sFirst.c_str(), true), 2u);
    Start(Configure());
    ASSERT_EQ(g_pFieldDict, nullptr);
    EXPECT_EQ(KALPE_ImportUserDict(sSecond.c_str(), false), 1u);
    EXPECT_EQ(FieldEntries(), "很好/Pos|我们爱/x|北京人民/ns");
    Start(Configure("<FieldDict>on</FieldDict>"));
    EXPECT_EQ(FieldEntries(), "很好/Pos|我们爱/x|北京人民/ns");
    EXPECT_EQ(Tagged("我们很好"), "我们/n 很好/Pos ");
}

TEST_F(UserDictTest, OldEntriesComeFromTheSavedFilesWhenAnotherLibraryReplacedThem)
{
    // Another library on the same data folder saved three entries after
    // this one had loaded its own two: the words and their tags are kept
    // together, none is lost.
    const std::string sMine = data.dir.File("mine.txt"), sTheirs = data.dir.File("theirs.txt"),
                      sNew = data.dir.File("new.txt");
    qvtest::WriteAll(sTheirs, "甲乙 nr\n丙丁 nt\n戊己 vn\n");
    qvtest::WriteAll(sMine, "很好 Pos\n我们爱 x\n");
    qvtest::WriteAll(sNew, "庚辛 gm\n");
    const char* sFiles[] = {"FieldDict.pdat", "FieldDict.pos", "FieldDict.wordlist"};
    ASSERT_EQ(KALPE_ImportUserDict(sTheirs.c_str(), true), 3u);
    std::string sSaved[3];
    for (int i = 0; i < 3; ++i) sSaved[i] = qvtest::ReadAll(data.Data(sFiles[i]));
    ASSERT_EQ(KALPE_ImportUserDict(sMine.c_str(), true), 2u);
    for (int i = 0; i < 3; ++i) qvtest::WriteAll(data.Data(sFiles[i]), sSaved[i]);

    EXPECT_EQ(KALPE_ImportUserDict(sNew.c_str(), false), 1u);
    EXPECT_EQ(FieldEntries(), "甲乙/nr|丙丁/nt|戊己/vn|庚辛/gm");
}

TEST_F(UserDictTest, AFailedImportLeavesThePreviousFieldDictionary)
{
    const std::string sFile = data.dir.File("field.txt");
    qvtest::WriteAll(sFile, "很好 Pos\n");
    ASSERT_EQ(KALPE_ImportUserDict(sFile.c_str(), true), 1u);
    const std::string sOldDict = qvtest::ReadAll(data.Data("FieldDict.pdat"));
    const std::string sOldWords = qvtest::ReadAll(data.Data("FieldDict.wordlist"));

    // The tag list cannot be written; the dictionary itself could.
    ASSERT_EQ(mkdir((data.Data("FieldDict.pos") + ".import").c_str(), 0755), 0);
    qvtest::WriteAll(sFile, "北京人民 ns\n");
    EXPECT_EQ(KALPE_ImportUserDict(sFile.c_str(), true), 0u);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot Save user dictionary  " + data.Data("FieldDict.pos"));
    EXPECT_EQ(qvtest::ReadAll(data.Data("FieldDict.pdat")), sOldDict);
    EXPECT_EQ(qvtest::ReadAll(data.Data("FieldDict.wordlist")), sOldWords);
    EXPECT_EQ(FieldEntries(), "很好/Pos");
    EXPECT_EQ(KALPE_IsUserWord("北京人民", true), 0);

    // Every file is written, but one cannot take its place: none does.
    rmdir((data.Data("FieldDict.pos") + ".import").c_str());  // (dropped with the temporary files)
    const std::string sOldTags = qvtest::ReadAll(data.Data("FieldDict.pos"));
    ASSERT_EQ(std::remove(data.Data("FieldDict.wordlist").c_str()), 0);
    ASSERT_EQ(mkdir(data.Data("FieldDict.wordlist").c_str(), 0755), 0);
    EXPECT_EQ(KALPE_ImportUserDict(sFile.c_str(), true), 0u);
    EXPECT_EQ(qvtest::ReadAll(data.Data("FieldDict.pdat")), sOldDict);
    EXPECT_EQ(qvtest::ReadAll(data.Data("FieldDict.pos")), sOldTags);
    EXPECT_EQ(KALPE_IsUserWord("很好", true), 1);
    EXPECT_EQ(KALPE_IsUserWord("北京人民", true), 0);
}

TEST_F(UserDictTest, KeywordBlacklist)
{
    const std::string sFile = data.dir.File("black.txt");
    qvtest::WriteAll(sFile, "中国 x\n\n  人民\n很好\n");
    EXPECT_EQ(KALPE_ImportKeyBlackList(nullptr, "n#v"), 0u);
    EXPECT_EQ(g_pKeyPOSBlacklist, "n#v");
    EXPECT_EQ(KALPE_ImportKeyBlackList(sFile.c_str(), nullptr), 3u);
    EXPECT_EQ(g_pKeyPOSBlacklist, "n#v");
    ASSERT_NE(g_pKeyBlackList, nullptr);
    EXPECT_GE(g_pKeyBlackList->Find("人民"), 0);
    EXPECT_LT(g_pKeyBlackList->Find("x"), 0);
    EXPECT_EQ(KALPE_ImportKeyBlackList(data.dir.File("missing.txt").c_str(), nullptr), 0u);
    EXPECT_NE(g_pKeyBlackList, nullptr);
    // A list that cannot be saved keeps the previous one, in memory and on disk.
    const std::string sSaved = qvtest::ReadAll(data.Data("KeyBlackList.pdat"));
    const std::string sOther = data.dir.File("other.txt");
    qvtest::WriteAll(sOther, "北京\n");
    ASSERT_EQ(mkdir((data.Data("KeyBlackList.pdat") + ".tmp").c_str(), 0755), 0);
    EXPECT_EQ(KALPE_ImportKeyBlackList(sOther.c_str(), nullptr), 0u);
    rmdir((data.Data("KeyBlackList.pdat") + ".tmp").c_str());
    ASSERT_NE(g_pKeyBlackList, nullptr);
    EXPECT_GE(g_pKeyBlackList->Find("人民"), 0);
    EXPECT_LT(g_pKeyBlackList->Find("北京"), 0);
    EXPECT_EQ(qvtest::ReadAll(data.Data("KeyBlackList.pdat")), sSaved);

    Start(Configure());  // the saved list loads at start-up
    ASSERT_NE(g_pKeyBlackList, nullptr);
    EXPECT_GE(g_pKeyBlackList->Find("很好"), 0);
}

TEST_F(UserDictTest, WordQueries)
{
    EXPECT_EQ(KALPE_IsWord("中国"), 1);
    EXPECT_EQ(KALPE_IsWord("book"), kalpetest::kEnglishTables ? 1 : 0);  // English dictionary only
    EXPECT_EQ(KALPE_IsWord("天空"), 0);
    EXPECT_STREQ(KALPE_GetWordPOS("中国"), "/ns/40#/n/5#");
    EXPECT_STREQ(KALPE_GetWordPOS("go"), kalpetest::kEnglishTables ? "/t6/30#" : "");
    EXPECT_STREQ(KALPE_GetWordPOS("天空"), "");
    EXPECT_STREQ(KALPE_GetWordPOS("始##始"), "");  // core id 0

    Start(Configure("<Tagger>off</Tagger>"));
    EXPECT_STREQ(KALPE_GetWordPOS("中国"), "");
}

TEST_F(UserDictTest, WordsArriveInTheCallersEncoding)
{
    data.WriteUtf8Translator({"天空"});
    Start(Configure(), 1);
    std::string sEntry, sWord, sText, sExpected;
    ANSIToUTF8("天空 nz", sEntry);
    ANSIToUTF8("天空", sWord);
    ANSIToUTF8("中国天空", sText);
    ANSIToUTF8("中国/ns 天空/nz ", sExpected);
    EXPECT_EQ(KALPE_AddUserWord(sEntry.c_str()), 1);
    EXPECT_EQ(KALPE_IsUserWord(sWord.c_str(), false), 1);
    EXPECT_EQ(KALPE_IsUserWord("天空", true), 1);
    EXPECT_EQ(Tagged(sText.c_str()), sExpected);
    // Words the segmenter holds in GBK are not converted a second time.
    EXPECT_EQ(AddUserWordGBK("中国天空 nt"), 1);
    EXPECT_EQ(KALPE_IsUserWord("中国天空", true), 1);
    EXPECT_GE(KALPE_DelUsrWord(sWord.c_str()), 0);
    EXPECT_EQ(KALPE_IsUserWord("天空", true), 0);
}

}  // namespace
