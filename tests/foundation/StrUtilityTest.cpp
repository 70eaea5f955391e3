/*
 * Pins down the text helpers by small inputs with known answers: tokenizing, splitting, trimming,
 * GBK character codes, integer packing, list operations, sentence bounds and CSV fields. Several
 * tokenizers cut the caller's buffer in place with a NUL and put the character back later, so
 * those tests also check the buffer itself. Offsets in the Chinese cases count bytes, two for each
 * character.
 */
#include "Utility/StrUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TEST(StrToken, EnglishModeKeepsNumbersAndDropsFinalStop)
{
    // In this mode a stop or comma between digits belongs to the token, so 3.14 and 1,000 come out
    // whole, while the comma after 3.14 and the stop after end are cut.
    char line[] = "pi is 3.14, 1,000 items end.";
    CStrToken token(true);
    Strings got;
    for (char* p = token.GetToken(line, nullptr, " .,"); p; p = token.GetToken(nullptr, nullptr, " .,"))
        got.push_back(p);
    EXPECT_EQ(got, (Strings{"pi", "is", "3.14", "1,000", "items", "end"}));
    EXPECT_STREQ(line, "pi is 3.14, 1,000 items end.");  // every cut put back
}

TEST(StrToken, NonEnglishModeCutsAtEveryDelimiterAndRestoresTheLine)
{
    char line[] = "ab, cd.ef";
    CStrToken token(false);
    EXPECT_STREQ(token.GetToken(line, nullptr, ",."), "ab");
    EXPECT_EQ(token.m_cSep, ',');
    // The separators collected after ab include the blank, though the delimiter list holds just
    // the comma and the stop.
    EXPECT_EQ(std::string(token.m_vecSep.begin(), token.m_vecSep.end()), ", ");
    EXPECT_FALSE(token.m_bOutputSep);
    EXPECT_STREQ(token.GetToken(nullptr, nullptr, ",."), "cd");
    EXPECT_STREQ(line, "ab, cd");  // the comma is back, the full stop is cut
    EXPECT_STREQ(token.GetToken(nullptr, nullptr, ",."), "ef");
    EXPECT_TRUE(token.m_bOutputSep);
    EXPECT_EQ(token.GetToken(nullptr, nullptr, ",."), nullptr);
    EXPECT_STREQ(line, "ab, cd.ef");
}

TEST(StrToken, LineEndBoundsTheWalk)
{
    // The end, line + 7, lies just behind two, so three is out of reach.
    char line[] = "one two three";
    CStrToken token(false);
    EXPECT_STREQ(token.GetToken(line, line + 7, " "), "one");
    // "two" runs to the given end: it is not cut, so the text goes on past it.
    EXPECT_EQ(std::string(token.GetToken(nullptr, nullptr, " "), 3), "two");
    EXPECT_EQ(token.GetToken(nullptr, nullptr, " "), nullptr);
}

TEST(StrUtility, GetStrVectorSkipsBlanksBreaksAndEmptyPieces)
{
    // The old entry shows that the vector is emptied before the pieces go in.
    Strings v{"old"};
    EXPECT_EQ(GetStrVector("a, b,,c\r\n", ",", v), 3);
    EXPECT_EQ(v, (Strings{"a", "b", "c"}));
    EXPECT_EQ(GetStrVector("x y \tz", " \t", v), 3);
    // With the tab as the one separator, blanks inside and at the end of a piece stay; the line
    // break goes.
    EXPECT_EQ(GetStrVector("key\tinner blank kept \n", "\t", v), 2);
    EXPECT_EQ(v, (Strings{"key", "inner blank kept "}));
    EXPECT_EQ(GetStrVector("", ",", v), 0);
}

TEST(StrUtility, StrTokenOfOnlySeparators)
{
    char line[] = ",,,";
    char* pNext = line;
    char* p = StrToken(line, ",", pNext);
    EXPECT_STREQ(p, "");
    // A null pNext tells the caller that the text is used up; the empty token alone does not.
    EXPECT_EQ(pNext, nullptr);

    char two[] = ",ab,cd";
    p = StrToken(two, ",", pNext);
    EXPECT_STREQ(p, "ab");
    EXPECT_STREQ(StrToken(pNext, ",", pNext), "cd");
    EXPECT_EQ(pNext, nullptr);
}

TEST(StrUtility, StrLineWalksLinesAndQuotedBlocks)
{
    // The marks around the block are taken off, the line break inside it is kept, and status 1
    // tells a block from a plain line.
    char text[] = "^^a\nb^^\nc";
    char* pNext = nullptr;
    char chSep = 0;
    int nStatus = -1;
    char* pLine = StrLine(text, pNext, chSep, &nStatus, true);
    EXPECT_STREQ(pLine, "a\nb");
    EXPECT_EQ(nStatus, 1);
    ASSERT_NE(pNext, nullptr);
    *pNext = chSep;
    pLine = StrLine(pNext, pNext, chSep, &nStatus, true);
    EXPECT_STREQ(pLine, "c");
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(pNext, nullptr);

    char plain[] = "  first\r\n\n second ^^x^^";
    pLine = StrLine(plain, pNext, chSep, nullptr, false);
    EXPECT_STREQ(pLine, "first");
    // StrLine puts a NUL over the character that ended the line and hands it out in chSep. The
    // caller writes it back at pNext before the next call.
    EXPECT_EQ(chSep, '\r');
    *pNext = chSep;
    EXPECT_STREQ(StrLine(pNext, pNext, chSep), "second ^^x^^");

    char blanks[] = " \r\n\t";
    EXPECT_EQ(StrLine(blanks, pNext, chSep), nullptr);
    EXPECT_EQ(pNext, nullptr);
}

// Only a mark on the current line opens a block; a mark on a later line is
// that line's own business.
TEST(StrUtility, StrLineOpensBlocksOnlyFromTheCurrentLine)
{
    char text[] = "one\ntwo ^^x\ny^^ z\n^^";
    std::vector<std::pair<std::string, int>> got;
    char* pNext = nullptr;
    char chSep = 0;
    int nStatus = -1;
    for (char* p = StrLine(text, pNext, chSep, &nStatus, true); p;
         p = pNext ? StrLine(pNext, pNext, chSep, &nStatus, true) : nullptr) {
        got.emplace_back(p, nStatus);
        if (pNext) *pNext = chSep;
    }
    // Text before a mark is a line of its own, so two comes out ahead of the block. The last mark
    // has no partner and is returned as plain text with status 0.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                       {"one", 0}, {"two ", 0}, {"x\ny", 1}, {"z", 0}, {"^^", 0}}));
    EXPECT_STREQ(text, "one\ntwo ^^x\ny");  // only the closing mark's NUL stays
    EXPECT_EQ(pNext, nullptr);
}

TEST(StrUtility, SplitForms)
{
    Strings v;
    // The separator counts as a whole, and the empty piece between the two neighbouring pairs of
    // colons is dropped.
    EXPECT_TRUE(gfn_bSplit("a::b::::c", v, "::"));
    EXPECT_EQ(v, (Strings{"a", "b", "c"}));
    EXPECT_TRUE(gfn_bSplit("abc", v, ""));
    EXPECT_EQ(v, (Strings{"abc"}));
    EXPECT_TRUE(gfn_bSplit("abc", v, ";"));
    EXPECT_EQ(v, (Strings{"abc"}));
    EXPECT_FALSE(gfn_bSplit("", v, ";"));
    EXPECT_TRUE(v.empty());
    EXPECT_FALSE(gfn_bSplit(nullptr, v, ";"));

    EXPECT_TRUE(gfn_bSplitOR("a;b,,c", v, ";,"));
    EXPECT_EQ(v, (Strings{"a", "b", "c"}));
    // The separator at 10002 lies beyond the first 10000 characters, which are all that come back:
    // one piece of 10000, the rest left out.
    std::string sLong(10005, 'x');
    sLong[10002] = ';';
    EXPECT_TRUE(gfn_bSplitOR(sLong.c_str(), v, ";"));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].size(), 10000u);

    std::string s;
    EXPECT_STREQ(Vector2Str({"a", "", "b", "c"}, "|", s), "a|b|c");
}

TEST(StrUtility, TrimAndReplace)
{
    std::string s = "\xA1\xA1 \t中文 \xA3\xA0\xA1\xA1\r\n";
    EXPECT_TRUE(gfn_bTrimWord(s));
    EXPECT_EQ(s, "中文");
    s = " \xA1\xA1 ";
    // The result tells whether there was text to trim, not whether any is left: blanks alone give
    // true and an empty string, which in turn gives false.
    EXPECT_TRUE(gfn_bTrimWord(s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(gfn_bTrimWord(s));

    s = "xxaxbxx";
    trim(s, 'x');
    EXPECT_EQ(s, "axb");

    // The first row shows that inserted text is not searched again: three hits in aaa give six
    // letters, not an endless growth. An empty or null pattern changes nothing and counts 0.
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* want;
        int count;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"abcabc", "bc", "", "aa", 2},
        {"abc", "", "x", "abc", 0},
        {"", "a", "x", "", 0},
        {"abc", nullptr, "x", "abc", 0},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(gfn_vReplaceSubstr(t, c.from, c.to), c.count) << c.text;
        EXPECT_EQ(t, c.want);
    }
    EXPECT_EQ(replaceChar("a&b&", '&', "&amp;"), "a&amp;b&amp;");

    char buf[] = "a-b-c--";
    // Only the first 5 bytes are worked on: a, b and c move together, the two bytes freed become
    // NUL, and the two dashes behind the range stay.
    EXPECT_EQ(deleteChar(buf, 5, '-'), 3u);
    EXPECT_EQ(std::string(buf, 7), std::string("abc\0\0--", 7));
    EXPECT_EQ(deleteChar(nullptr, 3, '-'), 0u);
}

TEST(StrUtility, CharacterCodes)
{
    const char* s = "A中";
    int i = 0;
    // Letters come back in lower case, and i moves on by the bytes used: 1 here, 2 for the next
    // character.
    EXPECT_EQ(GetCharCode(s, i, 3), 'a');
    EXPECT_EQ(GetCharCode(s, i, 3), 0xD6D0);
    EXPECT_EQ(i, 3);
    i = 0;
    EXPECT_EQ(GetCharCode("\xD6", i, 1), 0xD6);  // a lone lead byte is one character

    // countChar builds the code from signed bytes, unlike GetCharCode: -42 * 256 - 48 = -10800,
    // where GetCharCode gives 0xD6D0.
    const int nSignedCode = static_cast<signed char>('\xD6') * 256 + static_cast<signed char>('\xD0');
    EXPECT_EQ(countChar("中a中", 5, nSignedCode), 2);
    EXPECT_EQ(countChar("中a中", 5, 'a'), 1);
    EXPECT_EQ(countChar("中a中", 4, nSignedCode), 1);  // the cut second character is one byte
}

TEST(StrUtility, WordPosAndSmallHelpers)
{
    std::string w, p;
    EXPECT_TRUE(gfn_bGetWordPos(" 中国 / ns ", w, p, "/"));
    EXPECT_EQ(w, "中国");
    EXPECT_EQ(p, "ns");
    EXPECT_FALSE(gfn_bGetWordPos(" /ns", w, p, "/"));
    // Without a separator the whole text is the word, untrimmed, and the second part is empty.
    EXPECT_TRUE(gfn_bGetWordPos(" word ", w, p, "/"));
    EXPECT_EQ(w, " word ");
    EXPECT_EQ(p, "");
    EXPECT_FALSE(gfn_bGetWordPos("", w, p, "/"));

    std::string s = "x";
    TextIndent(s, 2, '\t');
    EXPECT_EQ(s, "x\r\n\t\t");
    EXPECT_EQ(strlen_nospace(" a\tb\r\nc "), 3u);
}

TEST(StrUtility, IsInRange)
{
    // Offset 4 is in xx, 10 in yy and 17 in zz. An open tag before the offset and a close tag
    // after it are both needed.
    const std::string t = "<a>xx</a> yy <a>zz</a>";
    EXPECT_TRUE(IsInRange(t, "<a>", "</a>", 4));
    EXPECT_FALSE(IsInRange(t, "<a>", "</a>", 10));  // between a close and the next open
    EXPECT_TRUE(IsInRange(t, "<a>", "</a>", 17));
    EXPECT_FALSE(IsInRange("<a>xx", "<a>", "</a>", 4));
    EXPECT_FALSE(IsInRange("xx</a>", "<a>", "</a>", 1));
}

TEST(StrUtility, CompactIntegerCodeLengthsAndRoundTrip)
{
    unsigned char buf[4];
    struct Case {
        int value;
        int length;
    } cases[] = {{0, 1}, {63, 1}, {64, 2}, {16383, 2}, {16384, 3}, {4194303, 3}, {4194304, 4}, {1073741823, 4}};
    // The limits are 2^6, 2^14, 2^22 and 2^30: two bits of the first byte give the length, the
    // rest hold the value.
    for (const Case& c : cases) {
        ASSERT_EQ(int_compress(c.value, buf), c.length) << c.value;
        int v = -1;
        EXPECT_EQ(int_uncompress(buf, &v), c.length);
        EXPECT_EQ(v, c.value);
    }
    EXPECT_EQ(int_compress(-1, buf), 0);
    EXPECT_EQ(int_compress(1073741824, buf), 0);
    // 64 takes two bytes: 0x4000 for the length plus 0x0040 for the value, high byte first.
    int_compress(64, buf);
    EXPECT_EQ(buf[0], 0x40);
    EXPECT_EQ(buf[1], 0x40);
}

TEST(StrUtility, WriteBufGrowsAndKeepsData)
{
    char* pBuf = nullptr;
    size_t nMax = 0, nSize = 0;
    // Odd numbers are written in network byte order, even ones in the machine's. WriteBuf replaces
    // pBuf as it grows, and the caller frees it with delete[].
    for (int i = 0; i < 600; ++i) nSize = WriteBuf(pBuf, nSize, nMax, i, i % 2 == 1);
    EXPECT_EQ(nSize, 2400u);
    EXPECT_GE(nMax, nSize);
    int v;
    std::memcpy(&v, pBuf + 4 * 598, 4);
    EXPECT_EQ(v, 598);
    unsigned char* pNet = reinterpret_cast<unsigned char*>(pBuf + 4 * 599);
    EXPECT_EQ((pNet[0] << 24) | (pNet[1] << 16) | (pNet[2] << 8) | pNet[3], 599);
    delete[] pBuf;
}

TEST(StrUtility, SortedListOperations)
{
    EXPECT_EQ(GetMaxIndex({1.f, 3.f, 3.f, 2.f}), 1);
    EXPECT_EQ(GetMaxIndex({}), -1);
    EXPECT_EQ(LocateIndex(5, {1, 5, 9}), 1);
    // A value that is missing gives the place of the next larger one, and -1 when there is none.
    EXPECT_EQ(LocateIndex(6, {1, 5, 9}), 2);
    EXPECT_EQ(LocateIndex(10, {1, 5, 9}), -1);

    std::vector<int> out{100};
    // With a tolerance of 1, 1 meets 2 and both 3s meet 4, but 7 is two away from 9. Results are
    // appended, and the count returned includes the 100 already there.
    EXPECT_EQ(Intersection({1, 3, 3, 7}, {2, 4, 4, 9}, 1, out), 4u);
    EXPECT_EQ(out, (std::vector<int>{100, 1, 3, 3}));

    std::vector<int> a{1, 2, 2, 4, 6};
    // Every copy of a listed value goes, so both 2s do; the result tells whether anything was
    // removed.
    EXPECT_TRUE(Not(a, {2, 3, 6}));
    EXPECT_EQ(a, (std::vector<int>{1, 4}));
    EXPECT_FALSE(Not(a, {7}));

    Strings lines{"L10", "L2", "L1", "L"};
    SortByNumber(lines, "L");
    EXPECT_EQ(lines, (Strings{"L", "L1", "L2", "L10"}));

    EXPECT_TRUE(IsBalancedValue(10, 100));
    EXPECT_FALSE(IsBalancedValue(9, 100));
    EXPECT_FALSE(IsBalancedValue(100, 9));
}

TEST(StrUtility, MergeSelectFindsLongestMergeableRun)
{
    const uint64_t M = 1ull << 20;
    size_t n = 99;
    EXPECT_EQ(MergeSelect({5}, n, false), 0u);
    EXPECT_EQ(n, 0u);
    // The 2^30 bound splits the list: the run after the huge length is longer.
    EXPECT_EQ(MergeSelect({1, 2, 1ull << 30, 3, 4, 5}, n, false), 3u);
    EXPECT_EQ(n, 3u);
    // Balanced: a 30 MiB length only joins lengths within a factor of ten.
    EXPECT_EQ(MergeSelect({1, 30 * M, 20 * M, 25 * M}, n, true), 1u);
    EXPECT_EQ(n, 3u);
    // Without the balance rule all four join, as 75 MiB and 1 stay under 2^30.
    EXPECT_EQ(MergeSelect({1, 30 * M, 20 * M, 25 * M}, n, false), 0u);
    EXPECT_EQ(n, 4u);
}

TEST(StrUtility, SentenceBounds)
{
    const char* s = "你好。再见";
    EXPECT_EQ(FindSentenceEnd(s, 0, 100), 6);
    EXPECT_EQ(FindSentenceEnd(s, 6, 100), 10);
    // When the limit ends the search, the end of the text is returned, not the place where the
    // search stopped; the start search at 428 gives 0 likewise.
    EXPECT_EQ(FindSentenceEnd("abcdef.gh", 0, 3), 9);  // limit reached first
    EXPECT_EQ(FindSentenceEnd("ab;cd", 0, -1), 3);
    EXPECT_EQ(FindSentenceStart("ab.cd", 5, 100), 3);
    EXPECT_EQ(FindSentenceStart("ab.cd", 0, 100), 0);
    EXPECT_EQ(FindSentenceStart("ab.cdefgh", 9, 3), 0);
    EXPECT_EQ(FindSentenceStart("甲。乙丙", 8, 100), 4);
}

TEST(StrUtility, CsvFieldQuotesWhenNeededOrAsked)
{
    // A comma, a quote, CR or LF makes a field quoted, with inner quotes doubled; an empty field
    // stays bare unless quoting is asked for.
    const struct {
        const char* in;
        bool always;
        const char* out;
    } cases[] = {
        {"plain", false, "plain"},
        {"", false, ""},
        {"a,b", false, "\"a,b\""},
        {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
        {"two\nlines", false, "\"two\nlines\""},
        {"cr\r", false, "\"cr\r\""},
        {"plain", true, "\"plain\""},
        {"", true, "\"\""},
        {"\"", true, "\"\"\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.in, c.always), c.out) << c.in;
}

}  // namespace
