/*
 * Checks CIDMaps, a table that leads from one word id to a sorted set of target ids. A map is
 * built by MapInit, then MapAdd for each pair, then MapComplete, or it is filled from text files
 * whose words are looked up in dictionaries. The tests compare the look-ups, the exact bytes of
 * the saved form and the exported text. They also check that a failed import or load leaves the
 * earlier content in place.
 */
#include "Utility/IDMaps.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LexFixture.h"
#include "TestSupport.h"
#include "Utility/Global.h"

using lexfixture::BuildDict;
using lexfixture::BuildList;

namespace {

// Reads the whole target list of an id and checks on the way that a null pointer and a count of
// zero go together. An id that is negative or beyond the bound gives an empty list.
std::vector<int> Targets(const CIDMaps& map, int h)
{
    int nCount = -1;
    const idmaps_info* p = map.GetMaps(h, &nCount);
    std::vector<int> out;
    for (int i = 0; i < nCount; ++i) out.push_back(p[i].handle2);
    EXPECT_EQ(p == nullptr, nCount == 0);
    return out;
}

// Four additions but three different pairs, since 3 to 7 is added twice. Sources and targets come
// in unsorted, so the sorting of MapComplete shows in the results.
CIDMaps BuildFourPairs()
{
    CIDMaps map;
    map.MapInit();
    map.MapAdd(3, 7);
    map.MapAdd(3, 5);
    map.MapAdd(3, 7);
    map.MapAdd(1, 2);
    map.MapComplete();
    return map;
}

}  // namespace

// The size stays at the four added slots after the duplicate is dropped, and the bound is the
// highest source id plus one. GetMapID gives the first, smallest target: 5 for id 3.
TEST(IDMaps, BuildDropsDuplicatesAndKeepsTheSlotCount)
{
    qvtest::TempDir dir;
    CIDMaps map = BuildFourPairs();
    EXPECT_EQ(map.GetSize(), 4);
    EXPECT_EQ(map.GetBound(), 4);
    EXPECT_EQ(Targets(map, 3), (std::vector<int>{5, 7}));
    EXPECT_EQ(Targets(map, 1), std::vector<int>{2});
    EXPECT_EQ(Targets(map, 0), std::vector<int>{});
    EXPECT_EQ(Targets(map, 4), std::vector<int>{});  // the bound
    EXPECT_EQ(Targets(map, -1), std::vector<int>{});
    EXPECT_EQ(map.GetMapID(3), 5);
    EXPECT_EQ(map.GetMapID(2), -1);

    std::string sPath = dir.File("t.map");
    ASSERT_TRUE(map.Save(sPath.c_str()));
    // Two counts, then four target slots with -1 in the one freed by the duplicate, then a first
    // and last slot for each id. Both ends are inclusive: id 1 has 0 to 0, id 3 has 1 to 2, and -1
    // to -1 marks an id without targets.
    const int32_t expected[] = {4, 4, 2, 5, 7, -1, -1, -1, 0, 0, -1, -1, 1, 2};
    std::string sFile = qvtest::ReadAll(sPath);
    ASSERT_EQ(sFile.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(sFile.data(), expected, sizeof expected), 0);
    CIDMaps back;
    ASSERT_TRUE(back.Load(sPath.c_str()));
    EXPECT_EQ(Targets(back, 3), (std::vector<int>{5, 7}));

    // The build buffer is reused by the next build.
    map.MapInit();
    map.MapAdd(-1, 5);   // ignored
    map.MapAdd(4, -2);   // ignored
    map.MapAdd(4, -1);   // maps to nothing
    map.MapComplete();
    EXPECT_EQ(map.GetSize(), 1);
    EXPECT_EQ(map.GetBound(), 5);
    // GetMapID gives -1 both for no mapping and for a stored -1; the target list tells them apart.
    EXPECT_EQ(map.GetMapID(4), -1);
    EXPECT_EQ(Targets(map, 4), std::vector<int>{-1});
}

// An empty map saves just its two 4-byte counts. The vector starts with an entry to show that
// GetSimMaps clears it.
TEST(IDMaps, EmptyMap)
{
    qvtest::TempDir dir;
    CIDMaps map;
    map.MapInit();
    map.MapComplete();
    ASSERT_TRUE(map.Save(dir.File("e.map").c_str()));
    EXPECT_EQ(qvtest::ReadAll(dir.File("e.map")).size(), 8u);
    CIDMaps back;
    ASSERT_TRUE(back.Load(dir.File("e.map").c_str()));
    std::vector<int> sims{1};
    EXPECT_EQ(back.GetSimMaps(0, sims), 0);
    EXPECT_TRUE(sims.empty());
    EXPECT_EQ(back.GetMapID(0), -1);
    EXPECT_EQ(Targets(back, 0), std::vector<int>{});
}

// Four pairs link the head 甲 with its two members in both directions. A member reaches the other
// members through the head, so 乙 yields 甲 and then 丙.
TEST(IDMaps, SimilarWordGroups)
{
    qvtest::TempDir dir;
    CPDAT dict;
    BuildDict(dict, {"甲", "乙", "丙", "丁"});
    qvtest::WriteAll(dir.File("sim.txt"), "甲 乙,丙\n\n");
    CIDMaps map;
    EXPECT_EQ(map.ImportSim(dir.File("sim.txt").c_str(), &dict), 4);
    std::vector<int> sims;
    EXPECT_EQ(map.GetSimMaps(1, sims), 2);  // a member: its head, then the others
    EXPECT_EQ(sims, (std::vector<int>{0, 2}));
    EXPECT_EQ(map.GetSimMaps(0, sims), 2);  // the head
    EXPECT_EQ(sims, (std::vector<int>{1, 2}));
    EXPECT_EQ(map.GetSimMaps(3, sims), 0);
    EXPECT_TRUE(sims.empty());
    EXPECT_EQ(map.ImportSim(dir.File("missing.txt").c_str(), &dict), 0);
    EXPECT_EQ(map.GetSize(), 4);  // a failed import leaves the map
}

// An underscore stands for a blank, brackets let a word contain blanks, and mixed case finds the
// lower-case entries. The byte order mark has to be skipped or the first key would not match. The
// line "lonely" has no target and adds no pair.
TEST(IDMaps, PairFormReadsBracketsAndUnderscores)
{
    qvtest::TempDir dir;
    CPDAT left, right;
    BuildDict(left, {"new york", "abc", "[ny city"});
    BuildDict(right, {"big apple", "[big apple"});
    std::string sList = dir.File("pairs.txt");
    qvtest::WriteAll(sList, "\xEF\xBB\xBFNew_York Big_Apple\nabc [Big Apple]\n[NY city] big_apple\nlonely\n");
    CIDMaps map;
    EXPECT_EQ(map.Import(sList.c_str(), &left, &right), 3);
    EXPECT_EQ(map.GetMapID(0), 0);
    EXPECT_EQ(map.GetMapID(1), 1);  // key "[big apple": opening bracket kept
    EXPECT_EQ(map.GetMapID(2), 0);  // the target follows the bracketed source
    // The report keeps the case of the input and puts brackets around words with blanks. A key
    // that kept its own opening bracket therefore shows two.
    EXPECT_EQ(qvtest::ReadAll(sList + "_map_export.txt"),
              "[New York]\t[Big Apple]\nabc\t[[Big Apple]\n[[NY city]\t[big apple]\n");
}

TEST(IDMaps, PairFormBracketClosesOnACharacterBoundary)
{
    // The second byte of 閉 (E9 5D) is the byte of "]".
    qvtest::TempDir dir;
    CPDAT left, right;
    BuildDict(left, {"[開閉 門"});
    BuildDict(right, {"中国"});
    const std::string sList = dir.File("pairs.txt");
    qvtest::WriteAll(sList, "[開閉 門] 中国\n");
    CIDMaps map;
    // A search for the plain byte would end the source inside 閉, before the blank and 門, and the
    // look-up would fail.
    EXPECT_EQ(map.Import(sList.c_str(), &left, &right), 1);
    EXPECT_EQ(map.GetMapID(0), 0);
}

// In the group form the last word of a line is the source of the others, and the carriage return
// must be stripped for "head" to be found. In the one-to-many form the first word is the source,
// and an unknown target is kept as -1, which sorts first.
TEST(IDMaps, GroupOneToManyAndParallelForms)
{
    qvtest::TempDir dir;
    CPDAT dict;
    BuildDict(dict, {"a", "b", "head", "c"});
    qvtest::WriteAll(dir.File("groups.txt"), "a\tb\thead\r\nlonely\nc\tunknown\n");
    CIDMaps groups;
    EXPECT_EQ(groups.Import(dir.File("groups.txt").c_str(), &dict), 2);
    EXPECT_EQ(Targets(groups, 2), (std::vector<int>{0, 1}));

    qvtest::WriteAll(dir.File("one2mul.txt"), "a b,c zz\nhead\n");
    CIDMaps many;
    EXPECT_EQ(many.ImportOne2Mul(dir.File("one2mul.txt").c_str(), &dict, &dict), 3);
    EXPECT_EQ(Targets(many, 0), (std::vector<int>{-1, 1, 3}));  // "zz" is unknown

    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape before it.
    qvtest::WriteAll(dir.File("from.txt"), "\xEF\xBB\xBF" "a x\n\nb\nc\n");
    qvtest::WriteAll(dir.File("to.txt"), "head\nc\nc\n");
    CIDMaps parallel;
    // Line 2 pairs a blank line and is skipped; line 4 has no partner.
    EXPECT_EQ(parallel.Import(dir.File("from.txt").c_str(), dir.File("to.txt").c_str(), &dict, &dict), 2);
    EXPECT_EQ(parallel.GetMapID(0), 2);
    EXPECT_EQ(parallel.GetMapID(1), 3);
    EXPECT_EQ(parallel.GetMapID(3), -1);
    EXPECT_EQ(parallel.Import(dir.File("from.txt").c_str(), dir.File("none.txt").c_str(), &dict, &dict), 0);
}

// The message names the line number, and the word itself must stay out of the log. The capture is
// set up before the import so that its messages are caught.
TEST(IDMaps, UnknownSourcesAreReportedWithoutTheWord)
{
    qvtest::TempDir dir;
    lexfixture::LogCapture logs(dir.Path());
    CPDAT dict;
    BuildDict(dict, {"a", "b"});
    qvtest::WriteAll(dir.File("pairs.txt"), "a b\n机密 a\na a\n");
    CIDMaps map;
    EXPECT_EQ(map.Import(dir.File("pairs.txt").c_str(), &dict, &dict), 1);  // self pair refused too
    const std::string sErrors = logs.Text();
    EXPECT_NE(sErrors.find("line 2 invalid argument!"), std::string::npos);
    EXPECT_EQ(sErrors.find("机密"), std::string::npos);
}

TEST(IDMaps, ExportsPairsAndReport)
{
    qvtest::TempDir dir;
    CWordList left, right;
    BuildList(left, {"s0", "s1", "s2", "s3"});
    BuildList(right, {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7"});
    CIDMaps map = BuildFourPairs();
    std::vector<map_str> pairs(1);
    // The pairs are appended after the entry already in the vector, and the result is the new
    // total: 1 plus 3 different pairs.
    EXPECT_EQ(map.Export(pairs, &left, &right), 4);
    EXPECT_EQ(pairs[1].src, "s1");
    EXPECT_EQ(pairs[1].dsn, "t2");
    EXPECT_EQ(pairs[3].src, "s3");
    EXPECT_EQ(pairs[3].dsn, "t7");
    std::vector<map_str> bare;
    map.Export(bare, nullptr, nullptr);
    EXPECT_EQ(bare[0].src, "");

    ASSERT_TRUE(map.Export(dir.File("all.txt").c_str(), &left, &right, false));
    EXPECT_EQ(qvtest::ReadAll(dir.File("all.txt")),
              "Data Size=4,Index Size=4\n"
              "Handle=1(s1),Start=0\tEnd=0 count=1\n data=2(t2) \n"
              "Handle=3(s3),Start=1\tEnd=2 count=2\n data=5(t5) 7(t7) \n");
    // With the last argument true, id 1 with its single target is left out and id 3 with two is
    // listed. Without word lists the names are empty.
    ASSERT_TRUE(map.Export(dir.File("debug.txt").c_str(), nullptr, nullptr, true));
    EXPECT_EQ(qvtest::ReadAll(dir.File("debug.txt")),
              "Data Size=4,Index Size=4\nHandle=3(),Start=1\tEnd=2 count=2\n data=5() 7() \n");
}

TEST(IDMaps, DamagedFilesAreRefused)
{
    qvtest::TempDir dir;
    CIDMaps map = BuildFourPairs();
    std::string sPath = dir.File("t.map");
    ASSERT_TRUE(map.Save(sPath.c_str()));
    const std::string sGood = qvtest::ReadAll(sPath);
    // Targets at 8..23, ranges at 24 (id 0) .. 48 (id 3).
    auto withInt = [&](size_t nOffset, int32_t v) { return lexfixture::WithInt(sGood, nOffset, v); };
    CIDMaps loaded;
    ASSERT_TRUE(loaded.Load(sPath.c_str()));
    // In order: a cut tail, a cut header, a negative count, a count far beyond the file, a range
    // ending at slot 4 of 0 to 3, a range starting at 3 but ending at 2, and a target below -1.
    for (const std::string& sBad : {sGood.substr(0, sGood.size() - 2), sGood.substr(0, 4), withInt(0, -1),
                                    withInt(4, 1 << 30), withInt(52, 4), withInt(48, 3), withInt(8, -9)}) {
        qvtest::WriteAll(sPath, sBad);
        EXPECT_FALSE(loaded.Load(sPath.c_str()));
    }
    EXPECT_EQ(loaded.GetMapID(3), 5);  // kept
}
