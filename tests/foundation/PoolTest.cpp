/*
 * Checks two pools that pack many small values into one growing block: integer lists and
 * NUL-terminated strings. Adding a list fills a handle with a start and an end, and adding a
 * string returns its offset, so both stay usable when the block grows or is saved and loaded
 * again. The tests also fix the exact bytes of the file image, read it back through FILE and
 * CBinReader, and require that a damaged image is refused with the old content kept.
 */
#include "Utility/IntArray.h"
#include "Utility/StaticStr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "TestSupport.h"
#include "Utility/BinaryFile.h"

TEST(IntArray, ListsAreRangesOfOnePool)
{
    // The end lies one past the last element. {5, 6, 7} takes 0 to 3, the empty list gets 3 to 3
    // without using space, and {9} therefore starts at 3 as well.
    CIntArray pool;
    _tIntArray a, b, empty;
    EXPECT_EQ(pool.GenerateIntList({5, 6, 7}, a), 3);
    EXPECT_EQ(pool.GenerateIntList({}, empty), 0);
    EXPECT_EQ(pool.GenerateIntList({9}, b), 1);
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(a.end, 3);
    EXPECT_EQ(empty.start, 3);
    EXPECT_EQ(empty.end, 3);
    EXPECT_EQ(b.start, 3);
    std::vector<int> v;
    EXPECT_EQ(pool.GetVector(a, v), 3);
    EXPECT_EQ(v, (std::vector<int>{5, 6, 7}));
    // Positions outside the pool give -1, so a stored -1 looks the same as a missing value.
    EXPECT_EQ(pool.GetValue(-1), -1);
    EXPECT_EQ(pool.GetValue(pool.GetSize()), -1);
    EXPECT_EQ(pool.GetValue(3), 9);
    EXPECT_TRUE(pool.IsExist(6, a));
    EXPECT_FALSE(pool.IsExist(9, a));
}

TEST(IntArray, GrowsByNeedPlusMargin)
{
    // 1024 values just fit. Ten more need 1034, and the margin of 1024 makes 2058. The values at
    // both ends are then checked because growing must keep the old content.
    CIntArray pool;
    EXPECT_EQ(pool.m_nDataMaxSize, 1024);
    _tIntArray r;
    pool.GenerateIntList(std::vector<int>(1024, 1), r);
    EXPECT_EQ(pool.m_nDataMaxSize, 1024);
    pool.GenerateIntList(std::vector<int>(10, 2), r);
    EXPECT_EQ(pool.m_nDataMaxSize, 2058);
    EXPECT_EQ(pool.GetValue(0), 1);
    EXPECT_EQ(pool.GetValue(1033), 2);
}

TEST(IntArray, OrAndAgainstSortedArrays)
{
    // Or asks whether the range and the ids share a value, And whether the ids hold the whole
    // range. {4, 8, 9} meets 2, 4, 8 in two values but lacks 2, so the first is true and the
    // second false. The ids are given in ascending order.
    CIntArray pool;
    _tIntArray r, none;
    pool.GenerateIntList({2, 4, 8}, r);
    pool.GenerateIntList({}, none);
    struct Case { std::vector<int> ids; bool bOr, bAnd; };
    const Case cases[] = {
        {{1, 3, 5}, false, false},
        {{1, 2, 3, 4, 8}, true, true},
        {{4, 8, 9}, true, false},
        {{8}, true, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pool.Or(c.ids.data(), static_cast<int>(c.ids.size()), r), c.bOr);
        EXPECT_EQ(pool.And(c.ids.data(), static_cast<int>(c.ids.size()), r), c.bAnd);
    }
    // An empty range asks for nothing, so And holds for it, and it can share nothing, so Or does
    // not.
    int one = 1;
    EXPECT_TRUE(pool.And(&one, 1, none));
    EXPECT_FALSE(pool.Or(&one, 1, none));
    // A handle from a damaged file never reads outside the pool.
    _tIntArray wild;
    // Both ends lie outside the three stored values, so the search has to be cut down to the pool,
    // where it still finds 8.
    wild.start = -5;
    wild.end = 1000000;
    EXPECT_TRUE(pool.IsExist(8, wild));
}

TEST(IntArray, FileImageRoundTrip)
{
    qvtest::TempDir dir;
    CIntArray pool;
    _tIntArray r;
    pool.GenerateIntList({1, -2, 3}, r);
    FILE* fp = std::fopen(dir.File("p").c_str(), "wb");
    ASSERT_TRUE(pool.Write(fp));
    std::fclose(fp);
    std::string sImage = qvtest::ReadAll(dir.File("p"));
    ASSERT_EQ(sImage.size(), 16u);
    // A four-byte count and three four-byte values make 16 bytes, lowest byte first. memcmp is
    // needed because the zero bytes would end a string comparison early.
    EXPECT_EQ(std::memcmp(sImage.data(), "\x03\0\0\0\x01\0\0\0\xfe\xff\xff\xff\x03\0\0\0", 16), 0);

    CIntArray back;
    fp = std::fopen(dir.File("p").c_str(), "rb");
    ASSERT_TRUE(back.Read(fp));
    std::fclose(fp);
    // Loading sizes the block to the count read, without the usual 1024. The handle from the first
    // pool fits here because positions do not change in the file.
    EXPECT_EQ(back.m_nDataMaxSize, 3);
    std::vector<int> v;
    back.GetVector(r, v);
    EXPECT_EQ(v, (std::vector<int>{1, -2, 3}));

    CBinReader reader;
    reader.Attach(sImage.data(), sImage.size());
    CIntArray viaReader;
    ASSERT_TRUE(viaReader.Read(reader));
    EXPECT_EQ(viaReader.GetValue(1), -2);
}

TEST(IntArray, DamagedImageLeavesThePoolUnchanged)
{
    qvtest::TempDir dir;
    // The first count reads as -1. The second, 0x40000000, is followed by a single value, and
    // times four bytes it is 2^32, which would wrap to 0 in 32 bits. The lengths are spelled out
    // because the images contain zero bytes.
    for (std::string sImage : {std::string("\xff\xff\xff\xff", 4), std::string("\x00\x00\x00\x40\x01\x00\x00\x00", 8)}) {
        qvtest::WriteAll(dir.File("bad"), sImage);
        CIntArray pool;
        _tIntArray r;
        pool.GenerateIntList({7}, r);
        FILE* fp = std::fopen(dir.File("bad").c_str(), "rb");
        EXPECT_FALSE(pool.Read(fp));
        std::fclose(fp);
        EXPECT_EQ(pool.GetValue(0), 7);

        CBinReader reader;
        reader.Attach(sImage.data(), sImage.size());
        EXPECT_FALSE(pool.Read(reader));
        EXPECT_EQ(pool.GetSize(), 1);
    }
}

TEST(StaticStr, OffsetsAndGrowth)
{
    CStaticStr pool;
    // Each string takes its length plus one for the NUL: "ab" fills 0 to 2 and the empty string
    // fills 3. Equal strings are not merged, so the second "ab" gets 4.
    EXPECT_EQ(pool.AddString("ab"), 0);
    EXPECT_EQ(pool.AddString(""), 3);
    EXPECT_EQ(pool.AddString("ab"), 4);
    EXPECT_STREQ(pool.GetStr(0), "ab");
    EXPECT_STREQ(pool.GetStr(3), "");
    EXPECT_STREQ(pool.GetStr(-1), "");
    EXPECT_STREQ(pool.GetStr(1000), "");

    CStaticStr big;
    std::string sFill(10229, 'x');  // with its NUL: 10,230 bytes in use
    big.AddString(sFill.c_str());
    EXPECT_EQ(big.m_nDataMaxSize, 10240u);
    // Ten characters and a NUL need 10,241 bytes, one more than there is room for, so the block
    // grows by 1024 to 11,264. The long string must survive this.
    int nID = big.AddString("0123456789");
    EXPECT_EQ(big.m_nDataMaxSize, 11264u);
    EXPECT_STREQ(big.GetStr(nID), "0123456789");
    EXPECT_EQ(big.GetStr(0), sFill);
}

TEST(StaticStr, FileImageRoundTrip)
{
    qvtest::TempDir dir;
    CStaticStr pool;
    pool.AddString("ab");
    int c = pool.AddString("c");
    FILE* fp = std::fopen(dir.File("s").c_str(), "wb");
    ASSERT_TRUE(pool.Write(fp));
    std::fclose(fp);
    std::string sImage = qvtest::ReadAll(dir.File("s"));
    // An eight-byte count of 5 comes before the five bytes of "ab" and "c" with their NULs, 13 in
    // all.
    EXPECT_EQ(sImage, std::string("\x05\0\0\0\0\0\0\0ab\0c\0", 13));

    CStaticStr back;
    fp = std::fopen(dir.File("s").c_str(), "rb");
    ASSERT_TRUE(back.Read(fp));
    std::fclose(fp);
    EXPECT_STREQ(back.GetStr(c), "c");

    // A truncated image or one whose count exceeds the data is refused.
    for (size_t nCut : {size_t(4), size_t(10)}) {
        // Four bytes cut through the count itself. Ten leave a count of 5 with only two bytes
        // behind it.
        CBinReader reader;
        reader.Attach(sImage.data(), nCut);
        CStaticStr damaged;
        damaged.AddString("keep");
        EXPECT_FALSE(damaged.Read(reader));
        EXPECT_STREQ(damaged.GetStr(0), "keep");
    }
    // An image whose last string lacks its NUL still reads as a string.
    std::string sNoNul("\x02\0\0\0\0\0\0\0xy", 10);
    CBinReader reader;
    reader.Attach(sNoNul.data(), sNoNul.size());
    CStaticStr open;
    // The count of 2 covers just the letters, so reading has to supply the end of the string
    // itself.
    ASSERT_TRUE(open.Read(reader));
    EXPECT_STREQ(open.GetStr(0), "xy");
}
