// Font-size names.

#include <gtest/gtest.h>

#include <thread>

#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/Num2FontSize.h"

// Checks a table that maps font-size names to numbers and back. Import fills it and returns the
// number of pairs taken, or -1 when the file cannot be read. Several names may share one number. A
// number without a name is given as its digits, and that text must keep its address while other
// threads ask for more.
TEST(Num2FontSize, NamesAndDigitsAcrossThreads)
{
    qvtest::TempDir dir;
    // Three pairs count; the header, the blank line, the name without a number and the one
    // followed by "x" do not.
    qvtest::WriteAll(dir.File("sizes.dat"), u8"Name Size\n\n五号 21\n小五 18\n10.5pt 21\n二号\nbad x\n");
    CNum2FontSize table;
    ASSERT_EQ(3, table.Import(dir.File("sizes.dat").c_str()));
    EXPECT_STREQ("10.5pt", table.GetFontSizeName(21));  // the later line names the number
    EXPECT_EQ(21, table.GetFontSizeNum(u8"五号"));
    EXPECT_EQ(21, table.GetFontSizeNum("10.5pt"));
    EXPECT_EQ(0, table.GetFontSizeNum(u8"二号"));  // a name without a number
    EXPECT_EQ(0, table.GetFontSizeNum(""));
    EXPECT_EQ(0, table.GetFontSizeNum(nullptr));

    const char* sDigits = table.GetFontSizeName(30);
    EXPECT_STREQ("30", sDigits);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) table.GetFontSizeName(100 + i % 7);
        });
    for (auto& t : threads) t.join();
    // Compares addresses, not text: seven further numbers, 100 to 106, were asked for in between.
    EXPECT_EQ(sDigits, table.GetFontSizeName(30));
    EXPECT_STREQ("103", table.GetFontSizeName(103));

    // A folder opens as an empty stream: refused, the table stays.
    EXPECT_EQ(-1, table.Import(dir.Path().c_str()));
    EXPECT_EQ("Fail read file " + dir.Path(), g_sLastErrorMessage.str());
    EXPECT_EQ(21, table.GetFontSizeNum(u8"五号"));

    qvtest::WriteAll(dir.File("header.dat"), "Name Size\n");
    // A readable file without pairs gives 0, which keeps it apart from the -1 of an unreadable
    // one.
    EXPECT_EQ(0, table.Import(dir.File("header.dat").c_str()));
    EXPECT_EQ(-1, table.Import(dir.File("none.dat").c_str()));
    EXPECT_EQ("Fail read file " + dir.File("none.dat"), g_sLastErrorMessage.str());
}

TEST(Num2FontSize, AuthoredTable)
{
    CNum2FontSize table;
    ASSERT_EQ(16, table.Import((qvtest::BinaryDir() + "/Data/Font/FontSize.dat").c_str()));
    // Numbers are half-points, so 24 is 12 pt and 84 is 42 pt.
    EXPECT_STREQ(u8"小四", table.GetFontSizeName(24));
    EXPECT_EQ(84, table.GetFontSizeNum(u8"初号"));
    EXPECT_EQ(10, table.GetFontSizeNum(u8"八号"));
}
