/*
 * Checks the table that gives a word id its part-of-speech tags with their frequencies. Entries
 * come from a vector or from a text file, where a dictionary turns words into ids and an optional
 * map turns tag names into numbers. They are merged and sorted for each word, then read back by
 * word, exported as text or saved in binary. Tag 255 stands for no tag throughout.
 */
#include "Utility/POS.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LexFixture.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/POSmap.h"

using lexfixture::BuildDict;
using lexfixture::BuildList;

namespace {

POS_elem Elem(int handle, int tag, int freq)
{
    POS_elem e;
    e.handle = handle;
    e.POS_id = static_cast<unsigned char>(tag);
    e.freq = freq;
    return e;
}

}  // namespace

TEST(POS, ImportMergesRepeatedTagsAndSortsByTag)
{
    CPOS table;
    std::vector<POS_elem> elems{Elem(5, 3, 10), Elem(5, 3, 40), Elem(5, 1, 7), Elem(2, 4, 4), Elem(2, 6, 9),
                                Elem(2, 8, 9), Elem(-1, 1, 1)};
    // The result counts all the elements given, including the one with id -1, which gets no place
    // in the table.
    EXPECT_EQ(table.Import(elems, 8), 7);
    EXPECT_EQ(table.GetItemCount(), 6);  // the merged duplicate leaves a spare entry
    int nCount = 0;
    const POS_info* pInfo = table.GetPOS(5, &nCount);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(pInfo[0].POS_id, 1);
    EXPECT_EQ(pInfo[0].freq, 7);
    EXPECT_EQ(pInfo[1].POS_id, 3);
    // Repeated tags are not summed: 10 and 40 give 40, not 50.
    EXPECT_EQ(pInfo[1].freq, 40);
    EXPECT_EQ(table.GetPOS(5), 1);
    EXPECT_EQ(table.GetPOSFreq(5, 3), 40);
    EXPECT_EQ(table.GetPOSFreq(5, 2), 0);
    ASSERT_NE(table.GetMaxPOS(2), nullptr);
    EXPECT_EQ(table.GetMaxPOS(2)->POS_id, 6);  // first of the two 9s

    // No entries, the bound, out of range.
    for (int h : {0, 8, -1}) {
        EXPECT_EQ(table.GetPOS(h, &nCount), nullptr) << h;
        EXPECT_EQ(nCount, 0);
        EXPECT_EQ(table.GetMaxPOS(h), nullptr);
        EXPECT_EQ(table.GetPOS(h), 255);
    }

    std::vector<POS_elem> all{Elem(9, 9, 9)};
    EXPECT_EQ(table.GetAllItem(all, {2}), 3);  // appended, word 2 excluded
    EXPECT_EQ(all[1].handle, 5);
    EXPECT_EQ(all[2].POS_id, 3);

    // An id beyond the given bound widens the table.
    CPOS wide;
    // The bound given is 4, but id 10 needs slots 0 to 10, so it becomes 11.
    wide.Import({Elem(10, 2, 1)}, 4);
    EXPECT_EQ(wide.GetBound(), 11);
    EXPECT_EQ(wide.GetPOS(10), 2);
}

TEST(POS, TextImportWithAndWithoutMap)
{
    qvtest::TempDir dir;
    lexfixture::LogCapture logs(dir.Path());
    CPDAT dict;
    BuildDict(dict, {"中国", "发展"});
    qvtest::WriteAll(dir.File("tags.map"), "n\nv\nns\n");
    CPOSmap map;
    ASSERT_TRUE(map.Load(dir.File("tags.map").c_str()));

    qvtest::WriteAll(dir.File("named.txt"), "中国 ns 30\n中国 N 2\n发展 v 8\n秘密词 n 1\n发展 x 1\n");
    CPOS named;
    EXPECT_EQ(named.Import(dir.File("named.txt").c_str(), &dict, &map), 4);
    EXPECT_EQ(named.GetPOSFreq(0, 2), 30);
    EXPECT_EQ(named.GetPOSFreq(0, 0), 2);
    EXPECT_EQ(named.GetPOSFreq(1, 255), 1);  // a tag the map lacks
    const std::string sLogs = logs.Text();
    EXPECT_NE(sLogs.find("line 4"), std::string::npos);
    EXPECT_EQ(sLogs.find("秘密词"), std::string::npos);

    qvtest::WriteAll(dir.File("ids.txt"), "中国 258 3\n");
    CPOS ids;
    EXPECT_EQ(ids.Import(dir.File("ids.txt").c_str(), &dict, nullptr), 1);
    // 258 is 0x102, so one byte keeps 2.
    EXPECT_EQ(ids.GetPOS(0), 2);  // lowest byte of the number
    EXPECT_EQ(ids.Import(dir.File("missing.txt").c_str(), &dict, nullptr), 0);

    CWordList words;
    BuildList(words, {"中国", "发展"});
    ASSERT_TRUE(named.Export(dir.File("out.txt").c_str(), &map, &words));
    // Lines go by word id, then by tag. The tag 255 of 发展 comes last and is written with the map's
    // default name, n.
    EXPECT_EQ(qvtest::ReadAll(dir.File("out.txt")), "中国\tn\t2\n中国\tns\t30\n发展\tv\t8\n发展\tn\t1\n");
    ASSERT_TRUE(ids.Export(dir.File("out.txt").c_str(), nullptr, &words));
    EXPECT_EQ(qvtest::ReadAll(dir.File("out.txt")), "中国\t2\t3\n");
}

TEST(POS, SaveLoadRoundTripAndDamagedFiles)
{
    qvtest::TempDir dir;
    CPOS table;
    table.Import({Elem(1, 3, 10), Elem(1, 3, 40), Elem(2, 7, 5)}, 3);
    std::string sPath = dir.File("t.pos");
    ASSERT_TRUE(table.Save(sPath.c_str()));
    const std::string sGood = qvtest::ReadAll(sPath);
    // 8 bytes of header, three entries of 8 bytes, and a slot of 8 bytes for each of the three
    // words. The merge does not shrink the file.
    ASSERT_EQ(sGood.size(), 8u + 8 * 3 + 8 * 3);
    EXPECT_EQ(static_cast<unsigned char>(sGood[8 + 16]), 255);  // the spare entry

    CPOS back;
    ASSERT_TRUE(back.Load(sPath.c_str()));
    EXPECT_EQ(back.GetPOSFreq(1, 3), 40);
    EXPECT_EQ(back.GetPOS(2), 7);
    EXPECT_EQ(back.GetPOS(0), 255);

    // Slots at 32 (word 0), 40 (word 1), 48 (word 2).
    auto withInt = [&](size_t nOffset, int32_t v) { return lexfixture::WithInt(sGood, nOffset, v); };
    // A loaded table saves the ranges it read, also an empty one that is not
    // (-1, -1), and the word with one entry reads it from its own slot.
    const std::string sEmptyRange = lexfixture::WithInt(withInt(32, 2), 36, 0);
    for (const std::string& sFile : {sGood, sEmptyRange}) {
        qvtest::WriteAll(sPath, sFile);
        ASSERT_TRUE(back.Load(sPath.c_str()));
        int nCount = 0;
        const POS_info* pOne = back.GetPOS(2, &nCount);
        ASSERT_EQ(nCount, 1);
        EXPECT_EQ(pOne->POS_id, 7);
        EXPECT_EQ(pOne->freq, 5);
        EXPECT_EQ(back.GetPOS(0, &nCount), nullptr);
        ASSERT_TRUE(back.Save(dir.File("again.pos").c_str()));
        EXPECT_EQ(qvtest::ReadAll(dir.File("again.pos")), sFile);
    }
    // Two files are cut short. The others have a header value that is huge or negative, or a slot
    // that points outside the three entries, 0 to 2.
    for (const std::string& sBad : {sGood.substr(0, sGood.size() - 1), sGood.substr(0, 3), withInt(0, 1 << 29),
                                    withInt(4, -1), withInt(44, 4), withInt(40, 3), withInt(48, -7)}) {
        qvtest::WriteAll(sPath, sBad);
        EXPECT_FALSE(back.Load(sPath.c_str()));
    }
    // The table still holds the last good file after all the refusals.
    EXPECT_EQ(back.GetPOSFreq(1, 3), 40);  // kept
}
