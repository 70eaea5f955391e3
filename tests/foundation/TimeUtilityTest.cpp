/*
 * Checks parsing and printing of local times against values built with mktime, so the results hold
 * in whatever time zone the test runs. The current time is compared between functions, not with a
 * fixed value.
 */
#include "Utility/TimeUtility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

time_t Local(int y, int mo, int d, int h, int mi, int s)
{
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = 0;
    return mktime(&t);
}

TEST(TimeUtility, ParsesDateForms)
{
    const time_t want = Local(2024, 3, 5, 12, 30, 15);
    EXPECT_EQ(str2time("2024-03-05 12:30:15"), want);
    EXPECT_EQ(str2time("2024/03/05_12:30:15"), want);
    EXPECT_EQ(str2time("2024-3-5"), Local(2024, 3, 5, 0, 0, 0));
    EXPECT_EQ(str2time("2024-03"), -1);
    // Empty and null texts give 0, while a text that cannot be read as a date gives -1.
    EXPECT_EQ(str2time(""), 0);
    EXPECT_EQ(str2time(nullptr), 0);
    EXPECT_EQ(str2time(u8"2024年3月5日12时30分15秒"), want);
    // Without a day the field stays 0, which mktime turns into the last day of the month before,
    // 29 February 2024.
    EXPECT_EQ(cstr2time(u8"2024年3月"), Local(2024, 3, 0, 0, 0, 0));
    EXPECT_EQ(str2time("garbage"), -1);
}

TEST(TimeUtility, FormatsTimes)
{
    char buf[100];
    const time_t t = Local(2024, 3, 5, 7, 8, 9);
    EXPECT_STREQ(time2str(t, buf, false), "2024/03/05 07:08:09");
    EXPECT_STREQ(time2str(t, buf, true), u8"2024年3月5日 07:08:09");
    // At midnight the long form leaves out the clock.
    EXPECT_STREQ(time2str(Local(2024, 3, 5, 0, 0, 0), buf, true), u8"2024年3月5日");
    EXPECT_STREQ(time2str(0, buf, true), "");
    EXPECT_EQ(formatDateTime(t), "2024-03-05 07:08:09");
    EXPECT_EQ(formatDateTime(t, true), "2024-03-05T07:08");

    char sNow[15];
    TimeValue(sNow);
    EXPECT_EQ(std::strlen(sNow), 14u);
    EXPECT_EQ(getCurDateString(), std::string(sNow, 8));
    EXPECT_EQ(getCurDate(), std::stoi(std::string(sNow, 8)));
    EXPECT_EQ(GetToday(), getCurDate());
    EXPECT_EQ(getDateTime(true).size(), 16u);
}

}  // namespace
