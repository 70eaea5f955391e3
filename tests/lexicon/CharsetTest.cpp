/*
 * Runs the character type table through files in a temporary folder, first by text import and
 * export, then by binary save and load. A lookup takes a character code or the first character of
 * a string. In both tests a failed read leaves the types already loaded in place.
 */
#include "Utility/Charset.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(Charset, ImportGivesTypesByCodeAndBlanksType28)
{
    qvtest::TempDir dir;
    // The blank line and "bad", which has no type, are skipped, so three of the five lines count.
    qvtest::WriteAll(dir.File("types.txt"), "a 5\n中 3\n\nbad\n, 4\n");
    CCharset charset;
    EXPECT_EQ(charset.Import(dir.File("types.txt").c_str()), 3);
    EXPECT_EQ(charset.GetType("a"), 5);
    EXPECT_EQ(charset.GetType('a'), 5);
    EXPECT_EQ(charset.GetType("中国"), 3);
    EXPECT_EQ(charset.GetType(",x"), 4);
    EXPECT_EQ(charset.GetType("b"), 0);
    for (int c : {9, 10, 13, 32}) EXPECT_EQ(charset.GetType(c), 28) << c;
    EXPECT_EQ(charset.GetType(-1), -1);
    EXPECT_EQ(charset.GetType(65536), -1);
    EXPECT_EQ(charset.Import(dir.File("missing.txt").c_str()), 0);
    EXPECT_EQ(charset.GetType("a"), 5);

    ASSERT_EQ(charset.Export(dir.File("out.txt").c_str()), 3);
    std::string sOut = qvtest::ReadAll(dir.File("out.txt"));
    EXPECT_NE(sOut.find("a\t5\n"), std::string::npos);
    EXPECT_NE(sOut.find("中\t3\n"), std::string::npos);
}

TEST(Charset, SaveLoadRoundTripAndDamagedFiles)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("types.txt"), "a 5\n中 3\n");
    CCharset charset;
    charset.Import(dir.File("types.txt").c_str());
    std::string sPath = dir.File("charset.type");
    ASSERT_TRUE(charset.Save(sPath.c_str()));
    std::string sGood = qvtest::ReadAll(sPath);
    // One byte for each code from 0 to 65535, plus 4 more.
    EXPECT_EQ(sGood.size(), 4u + 65536);

    CCharset back;
    ASSERT_TRUE(back.Load(sPath.c_str()));
    EXPECT_EQ(back.GetType("中"), 3);
    EXPECT_EQ(back.GetType(32), 28);

    // Cut short, one byte too long, and empty.
    for (const std::string& sBad : {sGood.substr(0, 100), sGood + "x", std::string()}) {
        qvtest::WriteAll(sPath, sBad);
        EXPECT_FALSE(back.Load(sPath.c_str()));
        EXPECT_EQ(back.GetType("中"), 3);  // kept
    }
}
