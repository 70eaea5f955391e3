/*
 * Checks the table of word pair frequencies from filling to file and back. Pairs enter one by one
 * through AddItem or from a text file through Import, which looks words up in a dictionary;
 * GetFreq reads the static arrays that Save, Dynamic2Static, Import or Load leave behind. Ids are
 * positions in the word list given to the fixture, so the expected pairs can be read off its
 * order.
 */
#include "Utility/Bigram.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LexFixture.h"
#include "TestSupport.h"

using lexfixture::BuildDict;
using lexfixture::BuildList;

TEST(Bigram, WritableTableKeepsPairsSeenThreeTimes)
{
    qvtest::TempDir dir;
    // The bound 4 allows the ids 0 to 3, so adding under 4 below gives -1. A new pair gives 0, a
    // known one 1.
    CBigram table(false, 4);
    EXPECT_EQ(table.AddItem(1, 3, 2), 0);
    EXPECT_EQ(table.AddItem(1, 2, 1), 0);  // sorted in before (1, 3)
    EXPECT_EQ(table.AddItem(1, 3, 1), 1);  // same pair: summed
    EXPECT_EQ(table.AddItem(2, 0, 5), 0);
    EXPECT_EQ(table.AddItem(4, 0, 5), -1);
    EXPECT_EQ(table.GetPairCount(), 3);
    EXPECT_EQ(table.GetFreq(1, 3), 0);  // not visible before the static arrays exist

    std::string sPath = dir.File("t.big");
    ASSERT_TRUE(table.Save(sPath.c_str()));
    // Save prunes the table itself, not just the file: (1, 3) reached 2 + 1 = 3 and stays.
    EXPECT_EQ(table.GetPairCount(), 2);  // (1, 2) with 1 dropped
    // An 8-byte head, two pairs and one range for each of the four ids: 56 bytes.
    EXPECT_EQ(qvtest::ReadAll(sPath).size(), 8u + 8 * 2 + 8 * 4);

    CBigram back;
    ASSERT_TRUE(back.Load(sPath.c_str()));
    EXPECT_EQ(back.GetFreq(1, 3), 3);
    EXPECT_EQ(back.GetFreq(2, 0), 5);
    EXPECT_EQ(back.GetFreq(1, 2), 0);
    EXPECT_EQ(back.GetFreq(0, 1), 0);   // first id without pairs
    EXPECT_EQ(back.GetFreq(-1, 0), 0);
    EXPECT_EQ(back.GetFreq(4, 0), 0);   // the bound
    // The 0 looks like that of a new pair, so the unchanged frequency below is what proves nothing
    // was added.
    EXPECT_EQ(back.AddItem(1, 3, 9), 0);  // read-only
    EXPECT_EQ(back.GetFreq(1, 3), 3);

    CBigram big(false, 1);
    big.AddItem(0, 0, INT32_MAX);
    big.AddItem(0, 0, 1);  // the sum stops at the int range
    big.Dynamic2Static();
    EXPECT_EQ(big.GetFreq(0, 0), INT32_MAX);
}

TEST(Bigram, ImportBothLineForms)
{
    qvtest::TempDir dir;
    CPDAT dict;
    BuildDict(dict, {"中国", "人民", "银行", "a"});
    qvtest::WriteAll(dir.File("pairs.txt"), "人民 银行 5\n中国 人民 7\n中国 未知 3\n中国\n中国 中国 1\n");
    CBigram table;
    // Of five lines, the one with an unknown word and the one with a single word are left out. Low
    // counts such as 1 are kept here.
    EXPECT_EQ(table.Import(dir.File("pairs.txt").c_str(), &dict, false), 3);
    EXPECT_EQ(table.GetFreq(0, 1), 7);
    EXPECT_EQ(table.GetFreq(1, 2), 5);
    EXPECT_EQ(table.GetFreq(0, 0), 1);
    EXPECT_EQ(table.GetFreq(2, 1), 0);

    qvtest::WriteAll(dir.File("at.txt"), "中国@银行 4\nA@a 2\n中国银行 9\n");
    CBigram at;
    // "A@a" is folded to the pair (a, a), and the line without a separator is skipped.
    EXPECT_EQ(at.Import(dir.File("at.txt").c_str(), &dict, true), 2);
    EXPECT_EQ(at.GetFreq(0, 2), 4);
    EXPECT_EQ(at.GetFreq(3, 3), 2);
    EXPECT_EQ(at.Import(dir.File("missing.txt").c_str(), &dict, true), 0);

    // An imported table saves as it stands.
    ASSERT_TRUE(at.Save(dir.File("at.big").c_str()));
    CBigram back;
    ASSERT_TRUE(back.Load(dir.File("at.big").c_str()));
    EXPECT_EQ(back.GetFreq(0, 2), 4);

    CWordList words;
    BuildList(words, {"中国", "人民", "银行", "a"});
    ASSERT_TRUE(table.Export(dir.File("out.txt").c_str(), &words));
    // Lines come out by first id and then second, not in the order of import.
    EXPECT_EQ(qvtest::ReadAll(dir.File("out.txt")), "中国\t中国\t1\n中国\t人民\t7\n人民\t银行\t5\n");
}

TEST(Bigram, TableHoldsTheHighestId)
{
    qvtest::TempDir dir;
    CPDAT dict;
    BuildDict(dict, {"a"});
    qvtest::WriteAll(dir.File("pairs.txt"), "a a 4\n");
    // With one word the highest id is 0, so the table still needs a range for that id.
    CBigram table;
    EXPECT_EQ(table.Import(dir.File("pairs.txt").c_str(), &dict, false), 1);
    EXPECT_EQ(table.GetFreq(0, 0), 4);
}

TEST(Bigram, DamagedFilesAreRefused)
{
    qvtest::TempDir dir;
    CBigram table(false, 3);
    table.AddItem(0, 1, 3);
    table.AddItem(2, 2, 4);
    std::string sPath = dir.File("t.big");
    ASSERT_TRUE(table.Save(sPath.c_str()));
    const std::string sGood = qvtest::ReadAll(sPath);
    // Pairs at 8 and 16, ranges at 24 (id 0), 32 (id 1: empty), 40 (id 2).
    auto withInt = [&](size_t nOffset, int32_t v) { return lexfixture::WithInt(sGood, nOffset, v); };
    CBigram loaded;
    ASSERT_TRUE(loaded.Load(sPath.c_str()));
    for (const std::string& sBad : {sGood.substr(0, sGood.size() - 4), sGood.substr(0, 4), withInt(0, 1 << 28),
                                    withInt(4, -2), withInt(44, 2), withInt(40, -5), withInt(24, 3)}) {
        qvtest::WriteAll(sPath, sBad);
        EXPECT_FALSE(loaded.Load(sPath.c_str()));
    }
    // Each refused load must leave the earlier table in place, so the pair (2, 2) still answers
    // with 4.
    EXPECT_EQ(loaded.GetFreq(2, 2), 4);  // kept
}
