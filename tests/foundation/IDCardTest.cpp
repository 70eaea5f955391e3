#include "Utility/IDCard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A number with its check character recomputed.
std::string WithCheck(std::string s17)
{
    CCIDChecker checker;
    s17.resize(17);
    return s17 + checker.GetCheckCode(s17.c_str());
}

int CurrentYear()
{
    time_t now = time(nullptr);
    tm t;
    localtime_r(&now, &t);
    return t.tm_year + 1900;
}

}  // namespace

TEST(ResidentID, ValidCheckResults)
{
    const std::string sNextYear = std::to_string(CurrentYear() + 1);
    struct Case {
        std::string sID;
        int nResult;
    };
    const Case cases[] = {
        {"11010519491231002X", 1},
        {"11010519491231002x", -3},
        {"110105194912310021", -3},
        {"11010519491231002", -1},
        {"1101051949123100", -1},
        {"", -1},
        {"1101051949A231002X", -2},
        {"11010519491231A02X", -2},
        {WithCheck("99010519491231002"), -4},
        {WithCheck("11010519490230002"), -5},
        {WithCheck("110105" + sNextYear + "0101002"), -5},
        {WithCheck("11010518500101002"), -5},  // more than 150 years back
        {"110105491231002", 1},
        {"1101054912310A2", -2},
    };
    CCIDChecker checker;
    for (const Case& c : cases) EXPECT_EQ(checker.ValidCheck(c.sID.c_str()), c.nResult) << c.sID;
}

TEST(ResidentID, WidenedNumberAndPersonData)
{
    CCIDChecker checker;
    char sNew[18];
    EXPECT_EQ(checker.Change15To18("110105491231002", sNew), 1);
    EXPECT_EQ(std::string(sNew, 18), "11010519491231002X");

    _tPersonInfo info;
    checker.ExtractPersonInfo("11010519491231002X", info);
    EXPECT_EQ(info.district_id, 110105);
    EXPECT_EQ(info.birthday.tm_year, 49);
    EXPECT_EQ(info.birthday.tm_mon, 11);
    EXPECT_EQ(info.birthday.tm_mday, 30);  // the day counted from 0
    EXPECT_EQ(info.gender, 0);
    ASSERT_TRUE(checker.GetProv(info));
    EXPECT_STREQ(info.prov, "北京");

    checker.ExtractPersonInfo(WithCheck("65010119800101001").c_str(), info);
    EXPECT_EQ(info.gender, 1);
    ASSERT_TRUE(checker.GetProv(info));
    EXPECT_STREQ(info.prov, "新疆");
    info.district_id = 990000;
    EXPECT_FALSE(checker.GetProv(info));
}

// The parts are public: a short or lettered text must not lead them past its
// NUL or past the check-character table.
TEST(ResidentID, PartsStayInsideShortOrLetteredTexts)
{
    CCIDChecker checker;
    const std::string sCodes = "10X98765432";
    for (const char* sID : {"AAAAAAAAAAAAAAAAA", "///////////////////", "", "11"})
        EXPECT_NE(sCodes.find(checker.GetCheckCode(sID)), std::string::npos) << sID;

    char sNew[18];
    EXPECT_EQ(checker.Change15To18("110105", sNew), 1);
    EXPECT_EQ(std::string(sNew, 8), "11010519");

    _tPersonInfo info;
    checker.ExtractPersonInfo("1101", info);
    EXPECT_EQ(info.district_id, 110100);
}

TEST(ResidentID, CalendarDates)
{
    auto Date = [](int y, int m, int d) {
        tm t = {};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d - 1;
        return t;
    };
    EXPECT_TRUE(IsValidDate(Date(2000, 2, 29), false));
    EXPECT_TRUE(IsValidDate(Date(2024, 2, 29), false));
    EXPECT_FALSE(IsValidDate(Date(1900, 2, 29), false));
    EXPECT_FALSE(IsValidDate(Date(2023, 2, 29), false));
    EXPECT_FALSE(IsValidDate(Date(2021, 4, 31), false));
    EXPECT_TRUE(IsValidDate(Date(2021, 12, 31), false));
    EXPECT_FALSE(IsValidDate(Date(2021, 13, 1), false));
    EXPECT_TRUE(IsValidDate(Date(CurrentYear() + 1, 1, 1), false));
    EXPECT_FALSE(IsValidDate(Date(CurrentYear() + 1, 1, 1), true));

    // A time value: the last day of every month of 2024.
    const int nLast[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        tm t = {};
        t.tm_year = 124;
        t.tm_mon = m - 1;
        t.tm_mday = nLast[m - 1];
        t.tm_hour = 12;
        t.tm_isdst = -1;
        EXPECT_TRUE(IsValidDate(mktime(&t), true)) << m;
    }
}

TEST(ResidentID, DateStrings)
{
    struct Case {
        const char* sDate;
        bool bValid;
    };
    const Case cases[] = {
        {"2020年2月29日", true},
        {"2020年2月30日", false},
        {"2021年2月29日", false},
        {"2020年", true},
        {"第一章", true},
        {"2020年13月1日", false},
        {"二〇二〇年二月三十日", false},
        {"2020年十二月三十一日", true},
        {"12月32日", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidDateString(c.sDate), c.bValid) << c.sDate;
    EXPECT_FALSE(IsValidDateString(u8"2020年2月30日", true));
    EXPECT_TRUE(IsValidDateString(u8"2020年2月29日", true));
}
