#include "Utility/TextMatch.h"

#include <gtest/gtest.h>

TEST(TextMatch, GBKFindStaysOnCharacterBoundaries)
{
    // "提" is CC E1 and "猷" is E1 CC: a byte search for 提 in "猷猷" would
    // match the trail byte of one and the lead byte of the next.
    std::string s = "猷猷提";
    EXPECT_EQ(GBKFind(s, "提"), 4u);
    EXPECT_EQ(GBKFind("猷猷", "提"), std::string::npos);
    EXPECT_EQ(GBKFind(s, ""), std::string::npos);
}

TEST(TextMatch, StrLocateSkipsBlanksOnBothSides)
{
    int nStart = -1, nEnd = -1, offset = 0;
    EXPECT_EQ(StrLocate("xa b  c", " a b c", nStart, nEnd, offset), 0);
    EXPECT_EQ(nStart, 1);
    EXPECT_EQ(nEnd, 7);

    // A false start at the first anchor, then a whole match with a line break.
    offset = -3;
    EXPECT_EQ(StrLocate("ab a\r\nbc", "abc", nStart, nEnd, offset), 0);
    EXPECT_EQ(nStart, 3);
    EXPECT_EQ(nEnd, 8);

    offset = 0;
    EXPECT_EQ(StrLocate("xyz", "abc", nStart, nEnd, offset), -1);
    EXPECT_EQ(StrLocate("xyz", "  ", nStart, nEnd, offset), -1);
    offset = 2;
    EXPECT_EQ(StrLocate("abc abc", "abc", nStart, nEnd, offset), 0);
    EXPECT_EQ(nStart, 4);
}

TEST(TextMatch, StrLocateReportsAMatchCutByTheTextEnd)
{
    int nStart = -1, nEnd = -1, offset = 0;
    int nConsumed = StrLocate("xa b", "a b c", nStart, nEnd, offset);
    EXPECT_EQ(nConsumed, 4);  // "a b " consumed; "c" is left for the next text
    EXPECT_EQ(nStart, 1);
    EXPECT_EQ(nEnd, 4);
    EXPECT_EQ(offset, -4);
}

TEST(TextMatch, StrMatchCases)
{
    struct Case {
        const char* s1;
        const char* s2;
        int nMax;
        bool bExpected;
        int nStart;
    };
    const Case cases[] = {
        {"<b>第一章</b> 总则", "第一章总则以及其他", -1, true, 0},     // markup in the first text
        {"第一章 总则", "[1]第一章\r\n总则", -1, true, 0},             // bracket mark in the second
        {"总则", "第一章总则", -1, true, 6},                           // found inside after a difference
        {"abcdX", "abcdY", -1, true, 0},                               // four ASCII bytes before the difference
        {"abX", "abY", -1, false, 0},
        {"第一节", "第一章", -1, false, 0},
        {"第一章附则", "第一章总则", 4, true, 0},                      // limit reached before the difference
        {"", "abc", -1, false, 0},
        {"abcdef", "xxabc", 3, true, 2},                               // partial match long enough
    };
    for (const Case& c : cases) {
        int nStart = -1;
        EXPECT_EQ(StrMatch(c.s1, c.s2, nStart, c.nMax), c.bExpected) << c.s1 << " / " << c.s2;
        EXPECT_EQ(nStart, c.nStart) << c.s1 << " / " << c.s2;
    }
}

TEST(TextMatch, PrefixMatchSkipsBlanksAndKeepsWholeCharacters)
{
    std::string prefix;
    EXPECT_EQ(prefixMatch("ab c d", "a bcx", prefix), 3);
    EXPECT_EQ(prefix, "abc");
    // 中 and 丰 share their lead byte; half a character is no prefix.
    EXPECT_EQ(prefixMatch("一中", "一丰", prefix), 2);
    EXPECT_EQ(prefix, "一");
}

TEST(TextMatch, ComputeSimCases)
{
    struct Case {
        const char* s1;
        const char* s2;
        double expected;
    };
    const Case cases[] = {
        {"AbC", "aBc", 1.0},
        {"ab", "abcd", 0.5},
        {nullptr, "abc", 0.5},
        {"abc", nullptr, 0.0},
        {nullptr, nullptr, 1.0},
        {"", "", 1.0},
        {"", "abc", 0.5},
        {"xy", "ab", 0.0},
        // a at 0 (0.9), c at 2 = 0 + 1 (no: 0.9), b only earlier (0.6): 2.4^2 / 9
        {"acb", "abc", 2.4 * 2.4 / 9},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeSim(c.s1, c.s2), c.expected, 1e-9) << (c.s1 ? c.s1 : "null") << " / "
                                                              << (c.s2 ? c.s2 : "null");
    // A first text longer than the second stays within the range.
    EXPECT_LE(ComputeSim("aaaa", "a"), 1.0);
    EXPECT_NEAR(ComputeSim("aaaa", "a"), 0.25, 1e-9);
    EXPECT_LE(ComputeSim("中国人民银行", "中国银行"), 1.0);
}
