/*
 * Tests a list that maps integer ids to texts and keeps them in one NUL-separated buffer behind an
 * offset table. Texts are added with an id and become readable after AddWordComplete; saving,
 * loading, importing and exporting build on that state. The helpers fill a list or a dictionary in
 * that order, and a dictionary's ids decide where imported texts land. The file tests work in a
 * temporary folder and compare exact bytes, so they pin the saved layout as well as the lookups.
 */
#include "Utility/WordList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Encript/CipherKeys.h"
#include "LexFixture.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/PDAT.h"

namespace {

// Words get their ids in the order of vecWords, which the import tests rely on: 中国 and 人民 become 0
// and 1.
std::unique_ptr<CPDAT> Build(const std::vector<std::string>& vecWords)
{
    std::unique_ptr<CPDAT> pDict(new CPDAT(0));
    for (const std::string& w : vecWords) pDict->AddWord(w.c_str(), false);
    pDict->AddWordComplete();
    return pDict;
}

void Fill(CWordList& list, const std::vector<std::string>& vecTexts)
{
    for (size_t i = 0; i < vecTexts.size(); i++) list.AddWord(vecTexts[i].c_str(), (int)i);
    list.AddWordComplete();
}

// The buffer of a saved file: after the two counts, B + 1 offsets and D.
std::string FileBuffer(const std::string& sBytes)
{
    // The bound B at byte 4 sizes the offset table, so the buffer starts at 8 + 4 * (B + 1) + 4,
    // which is byte 32 for B = 4.
    int32_t nBound = 0;
    std::memcpy(&nBound, sBytes.data() + 4, 4);
    return sBytes.substr(12 + 4 * (size_t)nBound + 4);
}

}  // namespace

TEST(WordList, EncipheredRoundTrip)
{
    qvtest::TempDir dir;
    std::vector<std::string> texts = {"中国", "人民", "abc", ""};
    CWordList list(true);
    Fill(list, texts);
    std::string sFile = dir.File("l.wordlist");
    ASSERT_TRUE(list.Save(sFile.c_str()));
    for (size_t i = 0; i < texts.size(); i++) EXPECT_EQ(list.GetWord((int)i), texts[i]);

    // The explicit length keeps the embedded NULs. It is 5 + 5 + 4 + 1, with two bytes to a
    // Chinese character, so the literals must be compiled in a two-byte encoding such as GBK.
    std::string sPlain("中国\0人民\0abc\0\0", 15);
    std::string sStored = FileBuffer(qvtest::ReadAll(sFile));
    ASSERT_EQ(sStored.size(), sPlain.size());
    EXPECT_NE(sStored, sPlain);
    // The XOR runs by position through the whole buffer, terminators included, and does not
    // restart at a new text.
    for (size_t i = 0; i < sPlain.size(); i++)
        EXPECT_EQ((char)(sStored[i] ^ QV_WORDLIST_KEY[i % 136]), sPlain[i]) << i;

    CWordList loaded(true);
    ASSERT_TRUE(loaded.Load(sFile.c_str()));
    EXPECT_EQ(loaded.GetItemCount(), 4u);
    for (size_t i = 0; i < texts.size(); i++) EXPECT_EQ(loaded.GetWord((int)i), texts[i]);

    // The flag is not in the file: the wrong one gives the other bytes.
    CWordList plainReader(false);
    ASSERT_TRUE(plainReader.Load(sFile.c_str()));
    // strlen is needed because an enciphered buffer may hold a zero byte anywhere, and the text
    // read ends at the first one.
    EXPECT_EQ(std::string(plainReader.GetWord(0)), sStored.substr(0, std::strlen(sStored.c_str())));
    CWordList plain(false);
    Fill(plain, texts);
    ASSERT_TRUE(plain.Save(sFile.c_str()));
    EXPECT_EQ(FileBuffer(qvtest::ReadAll(sFile)), sPlain);
    CWordList cipherReader(true);
    ASSERT_TRUE(cipherReader.Load(sFile.c_str()));
    EXPECT_NE(std::string(cipherReader.GetWord(0)), "中国");
}

TEST(WordList, IdsAndBounds)
{
    CWordList list(false);
    list.AddWord("first", 1);
    list.AddWord("old", 3);
    list.AddWord("new", 3);
    // A negative id is dropped: it raises neither the count nor the bound.
    list.AddWord("lost", -1);
    EXPECT_STREQ(list.GetWord(1), "");  // not visible before completion
    list.AddWordComplete();
    // Both texts given for id 3 count, though one replaces the other; the bound is the highest id
    // plus one.
    EXPECT_EQ(list.GetItemCount(), 3u);
    EXPECT_EQ(list.GetBound(), 4);
    EXPECT_STREQ(list.GetWord(3), "new");  // the last text given wins
    EXPECT_STREQ(list.GetWord(1), "first");
    EXPECT_STREQ(list.GetWord(0), "first");  // no text: the first one stored
    EXPECT_STREQ(list.GetWord(-1), "");
    EXPECT_STREQ(list.GetWord(4), "");
    EXPECT_STREQ(CWordList().GetWord(0), "");
}

TEST(WordList, TextImportKeepsUnknownWordsOutOfList)
{
    qvtest::TempDir dir;
    std::string sOldLogPath = g_sLogPath;
    // The log path is a global, so it points into the temporary folder for this test and is put
    // back at the end.
    g_sLogPath = dir.Path();
    std::unique_ptr<CPDAT> pDict = Build({"中国", "人民", "new york"});
    std::string sList = dir.File("list.txt");
    // The lines cover a trailing field, a blank line, an unknown word, a byte order mark in
    // mid-file and an underscore standing for the space in new york.
    qvtest::WriteAll(sList, "人民 3\n\n秘密词\n\xEF\xBB\xBF中国\nnew_york\n");
    CWordList list(false);
    EXPECT_EQ(list.Import(sList.c_str(), pDict.get()), 3);
    EXPECT_STREQ(list.GetWord(0), "中国");
    EXPECT_STREQ(list.GetWord(1), "人民");
    EXPECT_STREQ(list.GetWord(2), "new york");
    // The export keeps the input's order and the unknown word, and puts brackets round the entry
    // that contains a space.
    EXPECT_EQ(qvtest::ReadAll(sList + "_wordlist_export.txt"), "人民\n秘密词\n中国\n[new york]\n");
    // The unknown word is noted, but not in clear.
    std::string sLogs;
    for (const char* sExt : {".log", ".err"}) {
        char sDay[16];
        time_t t = time(nullptr);
        strftime(sDay, sizeof(sDay), "%Y%m%d", localtime(&t));
        sLogs += qvtest::ReadAll(dir.File(std::string(sDay) + sExt));
    }
    // Without this, the search below would also pass on an empty log.
    EXPECT_FALSE(sLogs.empty());
    EXPECT_EQ(sLogs.find("秘密词"), std::string::npos);
    g_sLogPath = sOldLogPath;
    EXPECT_EQ(CWordList().Import(dir.File("missing").c_str(), pDict.get()), 0);
}

TEST(WordList, RecordImportSizesByDictionary)
{
    CPDAT dict(0);
    dict.AddWord("中国", false);
    dict.AddWord("人民", false);
    dict.AddWord("北京", false);
    dict.AddWord("远方", 7, false);  // an id past the item count
    dict.AddWordComplete();
    std::vector<WORD_INFO> infos(4);
    infos[0].word = "人民";
    infos[0].store_info = "n";
    infos[1].word = "未知";
    infos[1].store_info = "x";
    infos[2].word = "远方";
    infos[2].store_info = "s";
    infos[3].word = "中国";
    infos[3].store_info = "ns";
    CWordList list(false);
    // The flag chooses the stored text: store_info when true, the word itself when false. 未知 is
    // not in the dictionary and is not counted.
    EXPECT_EQ(list.Import(infos, &dict, true), 3);
    // Id 7 makes the bound 8 although the dictionary holds four words; sizing by the item count
    // would leave 远方 out of range.
    EXPECT_EQ(list.GetBound(), 8);
    EXPECT_STREQ(list.GetWord(1), "n");
    EXPECT_STREQ(list.GetWord(0), "ns");
    EXPECT_STREQ(list.GetWord(7), "s");
    EXPECT_STREQ(list.GetWord(2), "n");  // 北京 has no record: first text
    // Import has already completed the list; completing it again must keep the texts.
    list.AddWordComplete();
    EXPECT_STREQ(list.GetWord(7), "s");

    CWordList words(false);
    EXPECT_EQ(words.Import(infos, &dict, false), 3);
    EXPECT_STREQ(words.GetWord(0), "中国");
}

TEST(WordList, ExportLeavesOutFilterTokens)
{
    qvtest::TempDir dir;
    std::unique_ptr<CPDAT> pDict = Build({"中国", "人民", "ab", "中", "北京"});
    CWordList list(false, pDict.get());
    for (const char* w : {"中国", "人民", "ab", "中", "北京"}) list.AddWord(w);
    list.AddWordComplete();
    std::string sFilter = dir.File("filter.txt"), sOut = dir.File("out.txt");
    qvtest::WriteAll(sFilter, "人民 1\nab\n中\n未知词\n");
    EXPECT_EQ(list.Export(sOut.c_str(), pDict.get(), sFilter.c_str()), 0);
    // 人民 is left out; ab and 中 stay though the filter names them, and the unknown line has no
    // effect.
    EXPECT_EQ(qvtest::ReadAll(sOut), "中国\nab\n中\n北京\n");
    // A missing filter file means no filtering, not a failure; 1 is returned when the output
    // cannot be written.
    EXPECT_EQ(list.Export(sOut.c_str(), pDict.get(), dir.File("missing").c_str()), 0);
    EXPECT_EQ(qvtest::ReadAll(sOut), "中国\n人民\nab\n中\n北京\n");
    EXPECT_EQ(list.Export(dir.File("no/dir/out").c_str(), pDict.get()), 1);
}

TEST(WordList, DamagedFilesAreRefused)
{
    qvtest::TempDir dir;
    CWordList list(false);
    Fill(list, {"ab", "cd"});
    std::string sFile = dir.File("good.wordlist");
    ASSERT_TRUE(list.Save(sFile.c_str()));
    std::string sGood = qvtest::ReadAll(sFile);  // 2, 2, {0,3,0}, 6, "ab\0cd\0"
    ASSERT_EQ(sGood.size(), 4u + 4 + 12 + 4 + 6);
    // The positions patched below are the count at 0, the bound at 4, offsets at 8, 12 and 16, and
    // the buffer size at 20. Offset 6 is the first one past the six-byte buffer, and a bound of
    // 0x40000000 times four bytes would wrap to 0 in 32 bits.
    struct Case {
        const char* sName;
        std::string sBytes;
    } cases[] = {
        {"empty", ""},
        {"truncated", sGood.substr(0, sGood.size() - 1)},
        {"trailing bytes", sGood + "x"},
        {"huge bound", lexfixture::WithInt(sGood, 4, 0x40000000)},
        {"negative bound", lexfixture::WithInt(sGood, 4, -2)},
        {"offset past buffer", lexfixture::WithInt(sGood, 12, 6)},
        {"negative offset", lexfixture::WithInt(sGood, 8, -1)},
        {"huge buffer size", lexfixture::WithInt(sGood, 20, 0x7FFFFFFF)},
        {"count above texts", lexfixture::WithInt(sGood, 0, 100)},
    };
    for (const Case& c : cases) {
        std::string sBad = dir.File("bad.wordlist");
        qvtest::WriteAll(sBad, c.sBytes);
        CWordList loaded(false);
        // Loading a good file first shows that a refused one leaves the earlier contents in place.
        ASSERT_TRUE(loaded.Load(sFile.c_str()));
        // Cleared so that the message checked below comes from this case.
        g_sLastErrorMessage = "";
        EXPECT_FALSE(loaded.Load(sBad.c_str())) << c.sName;
        EXPECT_EQ(g_sLastErrorMessage.str(), "Invalid word list file " + sBad) << c.sName;
        EXPECT_STREQ(loaded.GetWord(1), "cd") << c.sName;
    }
    EXPECT_FALSE(CWordList().Load(dir.File("missing").c_str()));
    EXPECT_FALSE(list.Save(dir.File("no/dir/x").c_str()));
}
