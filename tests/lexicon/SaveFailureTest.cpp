// Every save of the lexicon tables reports a write that the system refused
// (here: past a file-size limit) and keeps the file that was there.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LexFixture.h"
#include "TestSupport.h"
#include "Utility/Bigram.h"
#include "Utility/Charset.h"
#include "Utility/ContextStat.h"
#include "Utility/FSA.h"
#include "Utility/IDMaps.h"
#include "Utility/POS.h"
#include "Utility/PDAT.h"
#include "Utility/Pinyin.h"
#include "Utility/QueryExpand.h"
#include "Utility/StrTran.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

using qvtest::FileSizeLimit;

// Each binary table below has to be larger than this, or the limited save would simply succeed.
const size_t kLimit = 4096;
const size_t kTextLimit = 1024;

// Gives the distinct words "w0", "w1" and so on up to n - 1, so a word's number is also its place
// in the list.
std::vector<std::string> Words(int n)
{
    std::vector<std::string> vec;
    for (int i = 0; i < n; ++i) vec.push_back("w" + std::to_string(i));
    return vec;
}

}  // namespace

TEST(SaveFailure, RefusedWritesAreReportedAndTablesKeepTheOldFile)
{
    const std::vector<std::string> vecWords = Words(600);
    CPDAT dict;
    lexfixture::BuildDict(dict, vecWords);
    CWordList list(true, &dict);
    lexfixture::BuildList(list, vecWords);
    // The unigram file takes 12 bytes and one four-byte value more than the bound, so 2000 ids
    // give 12 + 4 * 2001 = 8016 bytes even with every count at zero.
    CUnigram unigram(2000);
    CBigram bigram(false, 600);
    // The modulo keeps the second id below 600, the size of the table: i = 100 gives 700 % 600 =
    // 100. The first id differs each time, so 600 separate pairs are stored.
    for (int i = 0; i < 600; ++i) bigram.AddItem(i, (i * 7) % 600, 5);
    CPOS pos;
    std::vector<POS_elem> vecPos(600);
    // The commas join the three assignments into one statement, which makes them all the body of
    // the loop.
    for (int i = 0; i < 600; ++i) vecPos[i].handle = i, vecPos[i].POS_id = 1, vecPos[i].freq = 1;
    pos.Import(vecPos, 600);
    CContextStat context;
    context.SetSymbol(static_cast<unsigned char>(40));
    CTrie trie;
    // The words "w0" to "w299" share prefixes and need 302 nodes with the root; at 64 bytes each
    // after a 20-byte header that is 19348 bytes.
    for (const std::string& w : Words(300)) trie.AddTrie(w.c_str());
    qvtest::TempDir dir;
    const std::string sTypes = dir.File("types.txt");
    qvtest::WriteAll(sTypes, "a 1\n");
    CCharset charset;
    ASSERT_EQ(charset.Import(sTypes.c_str()), 1);
    CIDMaps maps;
    // Items are added between MapInit and MapComplete, and the map is saved once it is complete.
    maps.MapInit();
    for (int i = 0; i < 1000; ++i) maps.MapAdd(i, i);
    maps.MapComplete();

    const std::string sFsaText = dir.File("fsa.txt");
    std::string sFsa = "s\n40\ni\n40\na\n0\nt\n0\n-\n";
    // Adds 1600 lines, one for each pair of numbers from 0 to 39, which makes both the saved and
    // the exported form large enough for the limits.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) sFsa += std::to_string(i) + " " + std::to_string(j) + " 1\n";
    qvtest::WriteAll(sFsaText, sFsa);
    CFSA fsa;
    ASSERT_TRUE(fsa.Import(sFsaText.c_str()));

    // The wrappers give the tables one signature, so a single loop can test them. They capture by
    // reference and use the objects built above.
    const struct {
        const char* sName;
        std::function<bool(const char*)> fnSave;
    } kTables[] = {
        {"dictionary", [&](const char* s) { return dict.Save(s); }},
        {"word list", [&](const char* s) { return list.Save(s); }},
        {"unigram", [&](const char* s) { return unigram.Save(s); }},
        {"bigram", [&](const char* s) { return bigram.Save(s); }},
        {"part of speech", [&](const char* s) { return pos.Save(s); }},
        {"tag context", [&](const char* s) { return context.Save(s, nullptr); }},
        {"acceptor", [&](const char* s) { return fsa.Save(s); }},
        {"user trie", [&](const char* s) { return trie.Save(s); }},
        {"character types", [&](const char* s) { return charset.Save(s); }},
        {"id map", [&](const char* s) { return maps.Save(s); }},
    };
    for (const auto& table : kTables) {
        const std::string sPath = dir.File("table.bin");
        // Each round starts from known contents, so a file that was cut short or replaced by the
        // refused save is noticed.
        qvtest::WriteAll(sPath, "old");
        {
            // The limit holds to the end of this block; the same save must succeed straight after
            // it, which shows that the refusal left the table usable.
            FileSizeLimit limit(kLimit);
            EXPECT_FALSE(table.fnSave(sPath.c_str())) << table.sName;
        }
        EXPECT_EQ(qvtest::ReadAll(sPath), "old") << table.sName;
        EXPECT_TRUE(table.fnSave(sPath.c_str())) << table.sName;
        // Guards the test itself: a table that fits within the limit would prove nothing about
        // refused writes.
        EXPECT_GT(qvtest::ReadAll(sPath).size(), kLimit) << table.sName;
    }

    // The text forms are written in place: a refused write is reported.
    for (int i = 0; i < 2000; ++i) unigram.AddFreq(i, 1);
    // The return values differ: the word list reports success as 0, while the dictionary, the trie
    // and the character types report it as 1. The comparisons turn them into one bool.
    const struct {
        const char* sName;
        std::function<bool(const char*)> fnExport;
    } kTexts[] = {
        {"dictionary", [&](const char* s) { return dict.Export(s) == 1; }},
        {"word list", [&](const char* s) { return list.Export(s, &dict) == 0; }},
        {"unigram", [&](const char* s) { return unigram.Export(s, &list); }},
        {"bigram", [&](const char* s) { return bigram.Export(s, &list); }},
        {"part of speech", [&](const char* s) { return pos.Export(s, nullptr, &list); }},
        {"tag context", [&](const char* s) { return context.Export(s, nullptr); }},
        {"acceptor", [&](const char* s) { return fsa.Export(s); }},
        {"user trie", [&](const char* s) { return trie.Export(s) == 1; }},
        {"character types", [&](const char* s) { return charset.Export(s) == 1; }},
        {"id map", [&](const char* s) { return maps.Export(s, &list, &list, false); }},
    };
    for (const auto& text : kTexts) {
        const std::string sPath = dir.File("table.txt");
        {
            FileSizeLimit limit(kTextLimit);
            EXPECT_FALSE(text.fnExport(sPath.c_str())) << text.sName;
        }
        EXPECT_TRUE(text.fnExport(sPath.c_str())) << text.sName;
        EXPECT_GT(qvtest::ReadAll(sPath).size(), kTextLimit) << text.sName;
    }
}

TEST(SaveFailure, ServicesReportARefusedWrite)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("sim.txt"), "A B\n");
    qvtest::WriteAll(dir.File("pinyin.txt"), "中 zhong\n");
    // This class puts the path directly in front of its file names and so needs the closing slash;
    // the other two take the bare folder.
    CStrTran tran((dir.Path() + "/").c_str(), "Xing", "Zi", "");
    CPinyin pinyin(dir.Path().c_str());
    CQueryExpand expand(dir.Path().c_str(), nullptr);
    // From here to the end of the test the limit applies to all writes. The inputs are one short
    // line or pair each, yet each service still has a file of more than 4096 bytes to write.
    FileSizeLimit limit(kLimit);
    EXPECT_EQ(tran.Import(std::vector<map_str>{{"A", "x"}}), 0);
    EXPECT_EQ(pinyin.ImportPinyin2Hanzi(dir.File("pinyin.txt").c_str()), 0);
    EXPECT_EQ(expand.SimDictGenerate(dir.File("sim.txt").c_str(), nullptr), 0);
    EXPECT_EQ(expand.SimDictAdd("C D"), 0);
}
