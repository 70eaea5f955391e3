/*
 * Checks the map between tag names and one-byte ids. Loading a text file gives ids from 0 in line
 * order, and lookups go from name to id without regard to case, or from id to name. Unknown names
 * give 255 and unknown ids give the name "n".
 */
#include "Utility/POSmap.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(POSmap, IdsFollowTaggedLinesAndIgnoreCase)
{
    qvtest::TempDir dir;
    // Blanks before a tag and text after it are ignored, as is the carriage return. The 20-letter
    // name is cut to 15.
    qvtest::WriteAll(dir.File("t.map"), "n\n\nv\r\n  Ag extra words\nabcdefghijklmnopqrst\n");
    CPOSmap map;
    ASSERT_TRUE(map.Load(dir.File("t.map").c_str()));
    EXPECT_EQ(map.GetItemCount(), 4);
    EXPECT_EQ(map.GetID("n"), 0);
    EXPECT_EQ(map.GetID("v"), 1);  // the blank line gives no id
    EXPECT_EQ(map.GetID("ag"), 2);
    EXPECT_EQ(map.GetID("AG"), 2);
    EXPECT_STREQ(map.GetPOS(3), "abcdefghijklmno");  // names hold 15 bytes
    EXPECT_EQ(map.GetID("ABCDEFGHIJKLMNO"), 3);
    EXPECT_EQ(map.GetID("abcdefghijklmnop"), 255);  // longer than any name
    EXPECT_EQ(map.GetID(""), 255);
    EXPECT_EQ(map.GetID(nullptr), 255);
    EXPECT_EQ(map.GetID("x"), 255);

    EXPECT_STREQ(map.GetPOS(1), "v");
    EXPECT_STREQ(map.GetPOS(4), "n");  // default for an id beyond the map
    // 15 bytes of name and the terminating zero.
    char sBuf[16];
    EXPECT_TRUE(map.GetPOS(2, sBuf));
    EXPECT_STREQ(sBuf, "Ag");
    // Failure still fills the buffer, with the default name.
    EXPECT_FALSE(map.GetPOS(200, sBuf));
    EXPECT_STREQ(sBuf, "n");
}

TEST(POSmap, FailedLoadKeepsTheMapAndLargeFilesStopAt255Tags)
{
    qvtest::TempDir dir;
    CPOSmap map;
    EXPECT_STREQ(map.GetPOS(0), "n");
    qvtest::WriteAll(dir.File("t.map"), "a\nb\n");
    ASSERT_TRUE(map.Load(dir.File("t.map").c_str()));
    EXPECT_FALSE(map.Load(nullptr));
    EXPECT_FALSE(map.Load(dir.File("missing.map").c_str()));
    EXPECT_EQ(map.GetItemCount(), 2);

    std::string sMany;
    for (int i = 0; i < 300; ++i) sMany += "t" + std::to_string(i) + "\n";
    qvtest::WriteAll(dir.File("many.map"), sMany);
    ASSERT_TRUE(map.Load(dir.File("many.map").c_str()));
    // Ids 0 to 254 are usable, since 255 means not found. The other 45 tags are dropped and the
    // load still succeeds.
    EXPECT_EQ(map.GetItemCount(), 255);
    EXPECT_EQ(map.GetID("t254"), 254);
    EXPECT_EQ(map.GetID("t255"), 255);  // beyond the one-byte ids

    // Of names equal but for case, the first keeps the id.
    qvtest::WriteAll(dir.File("dup.map"), "nr\nNR\nns\nnR\n");
    ASSERT_TRUE(map.Load(dir.File("dup.map").c_str()));
    EXPECT_EQ(map.GetID("Nr"), 0);
    // A repeated name uses up an id even though lookups by name don't reach it: NR has 1, so ns
    // gets 2.
    EXPECT_EQ(map.GetID("ns"), 2);
    EXPECT_STREQ(map.GetPOS(1), "NR");
}
