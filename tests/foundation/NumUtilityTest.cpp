/*
 * Checks the conversions between numbers and Chinese numerals in both directions, for integers,
 * decimals and money amounts, and the sorting of digit strings and number postfixes into kinds.
 * Most tests walk a table of inputs and expected results, and print the input when a row fails.
 * Text is GBK unless a flag says UTF-8, and functions that return text fill a string owned by the
 * caller. Failure shows in the return value (-2, -1, "-1", 0.0 or an empty text, depending on the
 * function) and in several cases also in g_sLastErrorMessage.
 */
#include "Utility/NumUtility.h"

#include <gtest/gtest.h>

#include "Utility/Global.h"

// A single numeral gives its value and a unit gives its size. Anything else, including an empty
// text or two numerals together, gives -2, which no numeral can mean.
TEST(NumWords, NumeralCharacters)
{
    EXPECT_EQ(ChineseNum2Digit("○"), 0);
    EXPECT_EQ(ChineseNum2Digit("两"), 2);
    EXPECT_EQ(ChineseNum2Digit("玖"), 9);
    EXPECT_EQ(ChineseNum2Digit("亿"), 100000000);
    EXPECT_EQ(ChineseNum2Digit("a"), -2);
    EXPECT_EQ(ChineseNum2Digit(""), -2);
    EXPECT_EQ(ChineseNum2Digit("十二"), -2);
}

// Units multiply what stands before them: 三万五千 is 3 * 10000 + 5 * 1000 = 35000. 十五万亿 stacks two
// units, 15 * 10^4 * 10^8, and needs 64 bits. An empty text counts as 0, not as a failure.
TEST(NumWords, WordsToIntegers)
{
    struct Case {
        const char* sText;
        int64_t nValue;
    };
    const Case cases[] = {
        {"", 0},
        {"零", 0},
        {"十", 10},
        {"十二", 12},
        {"一十四", 14},
        {"二十五", 25},
        {"一百零五", 105},
        {"两千", 2000},
        {"三万五千", 35000},
        {"十万", 100000},
        {"一亿零五万", 100050000},
        {"五万亿", 5000000000000LL},
        {"十五万亿", 15000000000000LL},
        {"壹仟贰佰叁拾肆", 1234},
        // Digits stand where numeral digits would.
        {"300", 300},
        {"３００", 300},
        {"3万5千", 35000},
        {"12亿", 1200000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Str2Integer(c.sText), c.nValue) << c.sText;
    EXPECT_EQ(Str2Integer(u8"三百", true), 300);
}

// 一二 has two digits with no unit between them, and 百 has a unit with no digit before it. The last
// two rows overflow: 99999999999 * 10^8 is about 10^19, above the int64_t limit of about 9.2 *
// 10^18.
TEST(NumWords, BadNumeralWordsFailWithTheLastError)
{
    struct Case {
        const char* sText;
        const char* sMessageTail;
    };
    const Case cases[] = {
        {"一二", " is invalid Chinese numeric expression"},
        {"百", " is invalid num expersion"},
        {"三点", " using invalid charater in Chinese numeric expression. "},
        {"300元", " using invalid charater in Chinese numeric expression. "},
        {"99999999999999999999", " is invalid Chinese numeric expression"},
        {"99999999999亿", " is invalid Chinese numeric expression"},
    };
    for (const Case& c : cases) {
        // Emptied for each row so that a message left by the row before cannot pass for this one.
        g_sLastErrorMessage = "";
        EXPECT_EQ(Str2Integer(c.sText), -1) << c.sText;
        EXPECT_EQ(g_sLastErrorMessage.str(), std::string(c.sText) + c.sMessageTail);
    }
}

// A gap of empty places gives a single 零: 10050 is 一万零五十. 110000000 has no gap after 亿 and gets
// none. The leading 一 is dropped in 十二 but kept inside a number, as in 一千零一十.
TEST(NumWords, IntegersToWords)
{
    struct Case {
        size_t nNum;
        const char* sSimple;
    };
    const Case cases[] = {
        {0, "零"},
        {10, "十"},
        {12, "十二"},
        {20, "二十"},
        {101, "一百零一"},
        {1001, "一千零一"},
        {1010, "一千零一十"},
        {10050, "一万零五十"},
        {100000, "十万"},
        {150000, "十五万"},
        {20000000, "二千万"},
        {100010000, "一亿零一万"},
        {100000001, "一亿零一"},
        {110000000, "一亿一千万"},
        {5000000000000ULL, "五万亿"},
    };
    std::string s;
    for (const Case& c : cases) {
        EXPECT_STREQ(Integer2Str(c.nNum, s, false), c.sSimple) << c.nNum;
        // Both directions agree.
        EXPECT_EQ(Str2Integer(c.sSimple), static_cast<int64_t>(c.nNum)) << c.sSimple;
    }
    EXPECT_STREQ(Integer2Str(size_t(10), s, true), "拾");
    EXPECT_STREQ(Integer2Str(size_t(12), s, true), "拾贰");
    EXPECT_STREQ(Integer2Str(size_t(3405), s, true), "叁仟肆佰零伍");
    // The text form reads the leading digits and stops at the first other character, so 105 is
    // used here. With no digit at all it gives zero.
    EXPECT_STREQ(Integer2Str("105 pages", s), "一百零五");
    EXPECT_STREQ(Integer2Str("none", s), "零");
}

TEST(NumWords, Decimals)
{
    std::string s;
    EXPECT_STREQ(Str2Double("三点一四", s), "3.14");
    EXPECT_STREQ(Str2Double("三", s), "3");
    EXPECT_STREQ(Str2Double(u8"十二点零五", s, true), "12.05");
    EXPECT_DOUBLE_EQ(Str2Double("三点五"), 3.5);

    g_sLastErrorMessage = "";
    // Behind the point each numeral must be a single digit, and 十 is not. The text form keeps what
    // it had built, "3.", while the double form gives 0.0.
    EXPECT_STREQ(Str2Double("三点十", s), "3.");
    EXPECT_EQ(g_sLastErrorMessage.str(), "三点十 is invalid double expression.");
    // A failure never reads as a plausible number.
    EXPECT_DOUBLE_EQ(Str2Double("三点十"), 0.0);
    // When the part before the point fails, the text is "-1", yet the double form still gives 0.0.
    EXPECT_STREQ(Str2Double("某点一四", s), "-1");
    EXPECT_DOUBLE_EQ(Str2Double("某点一四"), 0.0);

    EXPECT_STREQ(Double2Str("3.5", s), "三点五");
    EXPECT_STREQ(Double2Str("12.05", s), "十二点零五");
    EXPECT_STREQ(Double2Str("12.05", s, true), "拾贰点零伍");
    g_sLastErrorMessage = "";
    EXPECT_STREQ(Double2Str("3.x", s), "三点");
    EXPECT_EQ(g_sLastErrorMessage.str(), "3.x is invalid double expression.");
    EXPECT_STREQ(Double2Str("-3.5", s), "");
}

// 角 counts tenths and 分 hundredths, so 五元五分 is 5 + 5/100 = 5.05. A fraction is written with two
// digits (100.50) and a whole amount with none. 角 without 元 before it is refused, while a bare
// number such as 十二 passes.
TEST(NumWords, Amounts)
{
    struct Case {
        const char* sText;
        const char* sAmount;
    };
    const Case cases[] = {
        {"三百元二角五分", "300.25"},
        {"五元整", "5"},
        {"五元五分", "5.05"},
        {"三元零五分", "3.05"},
        {"十二", "12"},
        {"一万元", "10000"},
        {"壹佰圆伍角", "100.50"},
        {"300元", "300"},
        {"300.5元", "300.50"},
        {"1200.25", "1200.25"},
        {"3元5角", "3.50"},
        {"二角", "-1"},
        {"某元五角", "-1"},
    };
    std::string s;
    for (const Case& c : cases) EXPECT_STREQ(Str2Money(c.sText, s), c.sAmount) << c.sText;
    EXPECT_STREQ(Str2Money(u8"三百元二角五分", s, true), "300.25");
}

TEST(NumWords, FloatsAndPostfixes)
{
    // A percent sign divides by 100, so 12.5% is 0.125. Null and text without a number both give
    // 0, which a caller cannot tell from a real zero.
    EXPECT_FLOAT_EQ(Str2Float("12.5%"), 0.125f);
    EXPECT_FLOAT_EQ(Str2Float("12.5"), 12.5f);
    EXPECT_FLOAT_EQ(Str2Float("abc"), 0.0f);
    EXPECT_FLOAT_EQ(Str2Float(nullptr), 0.0f);

    for (const char* s : {")", ".", ":", "]", "章", "节", "）", "、", "：", "】", ""})
        EXPECT_TRUE(IsValidNumPostfix(s)) << s;
    for (const char* s : {"a", "-", "条", "。"}) EXPECT_FALSE(IsValidNumPostfix(s)) << s;
}

// Length and first digit both matter: the eight digits of 62345678 give 100, but 01234567 gives
// -1. Of 18 characters the last may be X but not Y. Full-width digits are sorted like ASCII ones.
TEST(NumWords, NumberShapes)
{
    struct Case {
        const char* sDigits;
        int nType;
    };
    const Case cases[] = {
        {"13912345678", 100},
        {"2019.12", 52},
        {"2019-12-01", 52},
        {"075512345678", 100},
        {"0755-12345678", 100},
        {"01234567", -1},
        {"62345678", 100},
        {"11010519491231002X", 101},
        {"110105491231002", 101},
        {"11010519491231002Y", -1},
        {"12345", -1},
        {"１３９１２３４５６７８", 100},
    };
    for (const Case& c : cases) EXPECT_EQ(GetNumType(c.sDigits), c.nType) << c.sDigits;
    // The second argument limits how much is read: the first 11 characters equal the first row,
    // and the trailing 999 is ignored.
    EXPECT_EQ(GetNumType("13912345678999", 11), 100);
}
