#include "Utility/FilterData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

TEST(FilterData, TextComparisonByType)
{
    EXPECT_EQ(filter_data_cmp("10", "9", 2), 1);
    EXPECT_LT(filter_data_cmp("10", "9", 4), 0);  // times compare as text
    EXPECT_EQ(filter_data_cmp("\"7", "7", 3), 0);  // one leading quote is skipped
    EXPECT_EQ(filter_data_cmp("1.5", "2.25", 7), -1);
    EXPECT_EQ(filter_data_cmp("2.5", "2.5", 5), 0);
    EXPECT_EQ(filter_data_cmp("", "0", 3), 0);
    EXPECT_GT(filter_data_cmp("b", "a", 1), 0);
}

TEST(FilterData, ValuesRoundTripThroughTheirTextForms)
{
    struct Case {
        const char* sText;
        int type;
    };
    const Case cases[] = {
        {"-9000000000", 3}, {"2021/03/04 05:06:07", 4}, {"3.25", 5}, {"-0.125", 7}, {"-42", 1}, {"17", 9},
    };
    for (const Case& c : cases) {
        unsigned char v[8], back[8];
        str2filter_data(c.sText, v, c.type);
        std::string s;
        filter_data2str(v, s, c.type);
        str2filter_data(s.c_str(), back, c.type);
        EXPECT_EQ(filter_data_cmp(static_cast<const void*>(v), static_cast<const void*>(back), c.type), 0)
            << c.sText << " -> " << s;
    }
    unsigned char v[8];
    std::string s;
    EXPECT_STREQ(filter_data2str(str2filter_data("2021/03/04 05:06:07", v, 4), s, 4), "2021/03/04 05:06:07");
    EXPECT_STREQ(filter_data2str(str2filter_data("-42", v, 0), s, 0), "-42");
}

TEST(FilterData, ValueComparisonAndListSearch)
{
    double a = 1.0, nan = std::nan("");
    EXPECT_EQ(filter_data_cmp(static_cast<const void*>(&a), static_cast<const void*>(&nan), 7), 1);
    EXPECT_EQ(filter_data_cmp(static_cast<const void*>(&nan), static_cast<const void*>(&a), 7), 1);
    // Type 3 reads all 8 bytes, other integer types only the first 4.
    int64_t big = (int64_t(1) << 32) + 5, small = 5;
    EXPECT_EQ(filter_data_cmp(static_cast<const void*>(&big), static_cast<const void*>(&small), 3), 1);
    EXPECT_EQ(filter_data_cmp(static_cast<const void*>(&big), static_cast<const void*>(&small), 1), 0);

    int64_t list[] = {3, 8, -1};
    int64_t eight = 8, nine = 9;
    EXPECT_TRUE(IsExists(&eight, list, 3, 3, 0));
    EXPECT_FALSE(IsExists(&nine, list, 3, 3, 0));
    EXPECT_FALSE(IsExists(&eight, list, 1, 3, 0));
}
