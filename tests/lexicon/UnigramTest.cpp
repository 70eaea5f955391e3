/*
 * Checks the table that keeps a frequency for each word id below a fixed bound, together with a
 * running total. Counts come in one at a time, from another table, from a text list looked up in a
 * dictionary, or from a saved file. They go out as an array in id order, as a text ordered by
 * frequency, or as a binary file. The tests fix what happens at the edges: ids out of range, sums
 * beyond the int range, repeated or unknown words, and damaged files.
 */
#include "Utility/Unigram.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LexFixture.h"
#include "TestSupport.h"
#include "Utility/Global.h"

using lexfixture::BuildDict;
using lexfixture::BuildList;

TEST(Unigram, CountsAndBounds)
{
    CUnigram table(5);
    EXPECT_EQ(table.AddFreq(4, 7), 7);
    // An id outside 0 to bound - 1 is ignored and gives 0, and it must not reach the total either,
    // which stays at 7.
    EXPECT_EQ(table.AddFreq(5, 1), 0);
    EXPECT_EQ(table.AddFreq(-1, 1), 0);
    EXPECT_EQ(table.GetFreq(4), 7);  // bound - 1
    EXPECT_EQ(table.GetFreq(5), 0);  // the bound
    EXPECT_EQ(table.GetFreq(-1), 0);
    EXPECT_EQ(table.GetTotalFreq(), 7);
    // The item count is the number of list entries an import accepted; AddFreq does not change it.
    EXPECT_EQ(table.GetItemCount(), 0);
    CUnigram empty;
    EXPECT_EQ(empty.GetBound(), 0);
    EXPECT_EQ(empty.GetFreq(0), 0);
}

TEST(Unigram, SumsStopAtTheIntRange)
{
    CUnigram a(2), b(2);
    a.AddFreq(0, INT32_MAX - 1);
    a.AddFreq(0, 5);
    EXPECT_EQ(a.GetFreq(0), INT32_MAX);
    EXPECT_EQ(a.GetTotalFreq(), INT32_MAX);
    b.AddFreq(0, 3);
    b.AddFreq(1, -1);
    a.AddFreq(b);
    EXPECT_EQ(a.GetFreq(0), INT32_MAX);
    EXPECT_EQ(a.GetFreq(1), -1);
    // The other table brings 3 and -1. Clamping after the net change of 2 gives INT32_MAX, while
    // clamping after each item in turn would end one lower.
    EXPECT_EQ(a.GetTotalFreq(), INT32_MAX);
}

TEST(Unigram, MergeAndOrderedOutput)
{
    CUnigram a(4), b(3);
    a.AddFreq(0, 6);
    a.AddFreq(3, 4);
    b.AddFreq(0, 1);
    b.AddFreq(2, 6);
    // Merging returns the total of the table that was added, 1 + 6 = 7, and the total here grows
    // from 10 to 17.
    EXPECT_EQ(a.AddFreq(b), 7);
    EXPECT_EQ(a.GetTotalFreq(), 17);
    EXPECT_EQ(a.GetFreq(0), 7);
    EXPECT_EQ(a.GetFreq(2), 6);
    EXPECT_EQ(a.GetFreq(3), 4);

    // The caller provides the room: three elements for the three ids with a count. They come out
    // in id order, not by frequency.
    std::vector<unigram_elem> elems(3);
    ASSERT_EQ(a.OutputFreq(elems), 3);  // id 1 (frequency 0) left out
    EXPECT_EQ(elems[0].handle, 0);
    EXPECT_EQ(elems[1].handle, 2);
    EXPECT_EQ(elems[2].handle, 3);
    EXPECT_EQ(elems[2].freq, 4);
}

TEST(Unigram, ImportKeepsRepeatsByMode)
{
    qvtest::TempDir dir;
    CPDAT dict;
    BuildDict(dict, {"中国", "人民", "new york", "[big apple"});
    std::string sList = dir.File("freq.txt");
    qvtest::WriteAll(sList, "中国 5\n\n中国 3\n人民 0\n未知 9\nNew_York 4\n[big apple] 2\n");
    struct Case {
        int nMode;
        // 中国 is listed with 5 and then 3. Mode 0 keeps the last value, mode 2 adds them to 8, and
        // modes 1 and 7 both end with 5.
        int nStored;
    } cases[] = {{0, 3}, {1, 5}, {2, 8}, {7, 5}};
    for (const Case& c : cases) {
        CUnigram table;
        EXPECT_EQ(table.Import(sList.c_str(), &dict, c.nMode), 5) << c.nMode;
        EXPECT_EQ(table.GetFreq(0), c.nStored) << c.nMode;
        EXPECT_EQ(table.GetFreq(1), 0);    // frequency 0 counted, nothing stored
        EXPECT_EQ(table.GetFreq(2), 4);    // underscores read as blanks, case folded
        EXPECT_EQ(table.GetFreq(3), 2);    // bracketed entry keeps its opening bracket
        // The total sums the accepted lines as read, 5 + 3 + 0 + 4 + 2, whatever the mode. In mode
        // 0 the stored counts add up to just 9.
        EXPECT_EQ(table.GetTotalFreq(), 14);  // the unknown word's 9 is not counted
        EXPECT_EQ(table.GetItemCount(), 5);
    }
    // Written by the last import (mode 7 keeps the first value).
    EXPECT_EQ(qvtest::ReadAll(sList + "_unigram_export.txt"),
              "中国\t5\n中国\t5\n人民\t0\n未知\t9\n[New York]\t4\n[[big apple]\t2\n");
}

TEST(Unigram, BracketClosesOnACharacterBoundary)
{
    // The second byte of 閉 (E9 5D) is the byte of "]"; the number follows
    // the bracket that closes the entry.
    qvtest::TempDir dir;
    CPDAT dict;
    // The key holds the opening bracket but not the closing one. A search by single bytes would
    // end the entry inside 閉, and the word would not be found.
    BuildDict(dict, {"[開閉 門"});
    const std::string sList = dir.File("freq.txt");
    qvtest::WriteAll(sList, "[開閉 門] 6\n");
    CUnigram table;
    EXPECT_EQ(table.Import(sList.c_str(), &dict, 0), 1);
    EXPECT_EQ(table.GetFreq(0), 6);
}

TEST(Unigram, TableHoldsTheHighestId)
{
    qvtest::TempDir dir;
    CPDAT dict;
    BuildDict(dict, {"a"});  // one state at index 0: the lower bound is 0
    qvtest::WriteAll(dir.File("f.txt"), "a 5\n");
    CUnigram table;
    EXPECT_EQ(table.Import(dir.File("f.txt").c_str(), &dict, 0), 1);
    EXPECT_EQ(table.GetFreq(0), 5);
    EXPECT_EQ(table.Import(dir.File("missing.txt").c_str(), &dict, 0), 0);
}

TEST(Unigram, SaveLoadRoundTripAndDamagedFiles)
{
    qvtest::TempDir dir;
    CUnigram table(3);
    table.AddFreq(1, 9);
    table.AddFreq(2, -4);
    std::string sPath = dir.File("t.ung");
    ASSERT_TRUE(table.Save(sPath.c_str()));
    const std::string sGood = qvtest::ReadAll(sPath);
    // A bound of 3 stores four values after the first 12 bytes, one more than there are ids.
    EXPECT_EQ(sGood.size(), 12u + 4 * 4);

    CUnigram back;
    ASSERT_TRUE(back.Load(sPath.c_str()));
    EXPECT_EQ(back.GetBound(), 3);
    EXPECT_EQ(back.GetFreq(1), 9);
    EXPECT_EQ(back.GetFreq(2), -4);
    EXPECT_EQ(back.GetTotalFreq(), 5);

    auto withInt = [&](size_t nOffset, int32_t v) { return lexfixture::WithInt(sGood, nOffset, v); };
    // In order: one byte missing, cut within the first 12 bytes, one byte too many, and a value at
    // byte 4 that is far too large for the file or negative.
    for (const std::string& sBad : {sGood.substr(0, sGood.size() - 1), sGood.substr(0, 8), sGood + "x",
                                    withInt(4, 0x7ffffffe), withInt(4, -1)}) {
        qvtest::WriteAll(sPath, sBad);
        EXPECT_FALSE(back.Load(sPath.c_str()));
        // A refused load keeps the previous contents, so one object can go through all the damaged
        // files.
        EXPECT_EQ(back.GetFreq(1), 9);  // kept
    }
    EXPECT_FALSE(back.Load(dir.File("missing.ung").c_str()));
}

TEST(Unigram, ExportListsWordsByFrequency)
{
    qvtest::TempDir dir;
    CPDAT dict;
    BuildDict(dict, {"中国", "人民", "abc"});
    CWordList words;
    BuildList(words, {"中国", "人民", "abc"});
    CUnigram table(3);
    table.AddFreq(0, 2);
    table.AddFreq(2, 5);
    ASSERT_TRUE(table.Export(dir.File("out.txt").c_str(), &words));
    // The higher frequency comes first, and 人民 is left out because its count is zero.
    EXPECT_EQ(qvtest::ReadAll(dir.File("out.txt")), "abc\t5\n中国\t2\n");
    EXPECT_FALSE(table.Export((dir.File("no/such/dir") + "/out.txt").c_str(), &words));
    // Searching backwards from position 0 can match just at the start, so this checks the
    // beginning of the message without its path.
    EXPECT_EQ(g_sLastErrorMessage.str().rfind("Failed open file ", 0), 0u);
}
