/*
 * Fills small tables of tag-pair counts and checks the smoothed probability worked out from them,
 * the binary file and the text dump. SetSymbol fixes the number of tags before the first Add. Add
 * raises the count of a pair, the frequency of its first tag and the total, but not the frequency
 * of the second tag. Tags can be given by id or, once SetSymbol has been handed names, by name.
 */
#include "Utility/ContextStat.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Utility/POSmap.h"

namespace {

// The unsigned char type makes calls pick the overloads that take ids, not those that take names.
const unsigned char A = 0, B = 1, C = 2;

// Tag 0 seen 10 times (once before tag 1), 1000 counts in all.
void FillThreeTags(CContextStat& stat)
{
    ASSERT_TRUE(stat.SetSymbol(static_cast<unsigned char>(3)));
    ASSERT_TRUE(stat.Add(A, B, 1));
    ASSERT_TRUE(stat.Add(A, C, 9));
    // Brings the total to 1000, so that tag 0 has a share of 10 / 1000 = 0.01.
    ASSERT_TRUE(stat.Add(B, C, 990));
}

}  // namespace

TEST(ContextStat, SmoothedTransitionProbability)
{
    CContextStat stat;
    FillThreeTags(stat);
    EXPECT_EQ(stat.GetTotalFreq(), 1000);
    EXPECT_EQ(stat.GetFrequency(A), 10);
    // 0.9 x 0.1 + 0.1 x 0.01 = 0.091, which scaling and the floor turn into 0.09100909.
    EXPECT_EQ(stat.GetContextPossibility(A, B), 0.99999 * (0.9 * 1 / 10 + 0.1 * 10 / 1000.0) + 0.00001);
    // Never seen, however frequent the first tag is.
    EXPECT_DOUBLE_EQ(stat.GetContextPossibility(B, A), 0.00001);
    // The formula would give about 0.00101 here from the tag's share alone; a pair count of 0
    // bypasses it and leaves just the floor.
    EXPECT_DOUBLE_EQ(stat.GetContextPossibility(A, A), 0.00001);
    // Ids out of range.
    EXPECT_EQ(stat.GetFrequency(static_cast<unsigned char>(3)), 0);
    EXPECT_DOUBLE_EQ(stat.GetContextPossibility(static_cast<unsigned char>(3), A), 0.00001);
    EXPECT_FALSE(stat.Add(static_cast<unsigned char>(3), A, 1));
}

// The formula to the last bit: 0.1 x freq / total is not always the same
// double as 0.1 x (freq / total) (10 of 100, 6 of 18).
TEST(ContextStat, ProbabilityFollowsTheFormulaExactly)
{
    // Each row must not fall from left to right, because the differences between its numbers are
    // added as counts.
    struct Case {
        int nPair, nTag, nTotal;
    } cases[] = {{1, 10, 100}, {1, 6, 18}, {1, 10, 1000}, {3, 7, 21}};
    for (const Case& c : cases) {
        CContextStat stat;
        ASSERT_TRUE(stat.SetSymbol(static_cast<unsigned char>(2)));
        ASSERT_TRUE(stat.Add(A, B, c.nPair));
        // Spreads the rest so that both sums come out: 1, 6, 18 becomes pair counts of 1, 5 and
        // 12.
        ASSERT_TRUE(stat.Add(A, A, c.nTag - c.nPair));
        ASSERT_TRUE(stat.Add(B, B, c.nTotal - c.nTag));
        // The double factor stands first in each term, so the divisions are floating point;
        // c.nPair / c.nTag alone would be 0 in integers.
        const double dExpected = 0.99999 * (0.9 * c.nPair / c.nTag + 0.1 * c.nTag / c.nTotal) + 0.00001;
        EXPECT_EQ(stat.GetContextPossibility(A, B), dExpected) << c.nTag << " of " << c.nTotal;
    }
}

TEST(ContextStat, NamesAreSortedAndMatchedWithoutCase)
{
    const char* names[] = {"v", "N", "a"};
    CContextStat stat;
    ASSERT_TRUE(stat.SetSymbol(3, names));
    EXPECT_STREQ(names[0], "a");  // the caller's array is sorted in place
    // The capital stays in the middle only because the sort ignores case; by byte value it would
    // come first.
    EXPECT_STREQ(names[1], "N");
    EXPECT_STREQ(names[2], "v");
    EXPECT_TRUE(stat.Add("n", "V", 5));
    EXPECT_FALSE(stat.Add("x", "a", 1));
    EXPECT_EQ(stat.GetFrequency("N"), 5);
    EXPECT_EQ(stat.GetFrequency(static_cast<unsigned char>(1)), 5);  // "N" sorts second
    EXPECT_EQ(stat.GetFrequency("x"), 0);
    // All 5 counts belong to this pair, so the result is 0.99999 x (0.9 + 0.1) + 0.00001, about 1.
    EXPECT_GT(stat.GetContextPossibility("N", "v"), 0.9);
    EXPECT_DOUBLE_EQ(stat.GetContextPossibility("N", "x"), 0.00001);
}

TEST(ContextStat, SaveLoadRoundTripWithAndWithoutNames)
{
    qvtest::TempDir dir;
    CContextStat plain;
    FillThreeTags(plain);
    std::string sPlain = dir.File("t.ctx");
    ASSERT_TRUE(plain.Save(sPlain.c_str(), nullptr));
    // The size follows from the tag count, which is the first byte: 1 + 4 + 12 + 36 = 53 bytes for
    // three tags.
    EXPECT_EQ(qvtest::ReadAll(sPlain).size(), 1u + 4 + 4 * 3 + 4 * 9);
    // Save also writes a second file, with .shw added to the name.
    EXPECT_FALSE(qvtest::ReadAll(sPlain + ".shw").empty());

    CContextStat back;
    ASSERT_TRUE(back.Load(sPlain.c_str(), false));
    EXPECT_EQ(back.GetTableLen(), 3);
    EXPECT_EQ(back.GetTotalFreq(), 1000);
    EXPECT_DOUBLE_EQ(back.GetContextPossibility(A, B), plain.GetContextPossibility(A, B));
    // Told the file has names, the sizes disagree: refused, table kept.
    EXPECT_FALSE(back.Load(sPlain.c_str(), true));
    EXPECT_EQ(back.GetTotalFreq(), 1000);

    const char* names[] = {"n", "v"};
    CContextStat named;
    ASSERT_TRUE(named.SetSymbol(2, names));
    named.Add("v", "n", 4);
    std::string sNamed = dir.File("named.ctx");
    ASSERT_TRUE(named.Save(sNamed.c_str(), nullptr));
    CContextStat namedBack;
    ASSERT_TRUE(namedBack.Load(sNamed.c_str(), true));
    EXPECT_EQ(namedBack.GetFrequency("V"), 4);
}

TEST(ContextStat, DamagedFilesAreRefused)
{
    qvtest::TempDir dir;
    CContextStat stat;
    FillThreeTags(stat);
    std::string sPath = dir.File("t.ctx");
    ASSERT_TRUE(stat.Save(sPath.c_str(), nullptr));
    std::string sGood = qvtest::ReadAll(sPath);

    CContextStat other;
    // An empty file, the tag count alone, and a file that lacks its last byte.
    for (size_t nCut : {size_t(0), size_t(1), sGood.size() - 1}) {
        qvtest::WriteAll(sPath, sGood.substr(0, nCut));
        EXPECT_FALSE(other.Load(sPath.c_str())) << nCut;
    }
    // By the size rule above 255 tags would need 261125 bytes, far more than the 53 present.
    qvtest::WriteAll(sPath, std::string(1, '\xff') + sGood.substr(1));  // 255 tags claimed
    EXPECT_FALSE(other.Load(sPath.c_str()));
    EXPECT_EQ(other.GetTableLen(), 0);
    EXPECT_FALSE(other.Load(dir.File("missing.ctx").c_str()));
}

TEST(ContextStat, TextDumpWithMapNamesAndWithIds)
{
    qvtest::TempDir dir;
    // The line order gives the ids, so n names tag 0 and v names tag 1.
    qvtest::WriteAll(dir.File("tags.map"), "n\nv\n");
    CPOSmap map;
    ASSERT_TRUE(map.Load(dir.File("tags.map").c_str()));
    CContextStat stat;
    stat.SetSymbol(static_cast<unsigned char>(2));
    stat.Add(A, B, 3);

    ASSERT_TRUE(stat.Export(dir.File("named.txt").c_str(), &map));
    EXPECT_EQ(qvtest::ReadAll(dir.File("named.txt")),
              "Total frequency=3:\nTable Len=2\nSymbol:\n               n     v \n"
              "No. 0=    n:     0     3 total=3:\nNo. 1=    v:     0     0 total=0:\n");
    // Without a map the ids themselves are printed in the name columns.
    ASSERT_TRUE(stat.Export(dir.File("ids.txt").c_str(), nullptr));
    EXPECT_EQ(qvtest::ReadAll(dir.File("ids.txt")),
              "Total frequency=3:\nTable Len=2\nSymbol:\n               0     1 \n"
              "No. 0=    0:     0     3 total=3:\nNo. 1=    1:     0     0 total=0:\n");
}
