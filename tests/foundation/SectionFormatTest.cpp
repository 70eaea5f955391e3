/*
 * Checks the reading, ordering and rewriting of heading numbers such as 1.2.3, 第十二章 or 图1.2.
 * ExtractOrder splits one heading into a _tSection_Info, and AddSections collects such records in
 * m_vecOrders. CheckOrder then walks the records and marks those whose number does not fit, with
 * an error_id and the number expected. Style codes link the parts: ExtractOrder and GetNumFormat
 * report them, GenerateNum writes a number in them, and _tSection_Format carries them to and from
 * an XML fragment. Besides the records, a checker keeps the style it found, so most tests use a
 * fresh one.
 */
#include "Utility/SectionFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

// Literals are GBK (the tests are compiled like the sources); u8"" is UTF-8.

TEST(SectionFormat, ExtractOrderReadsEveryNumberStyle)
{
    // The last number of a heading is its order and everything before it is the chapter. In "1.2.3
    // Methods" the order is 3, the chapter "1.2" and the separator ".", and the title is left out
    // of the parts.
    const struct {
        const char* sLine;
        // The kind of heading passed in. With -1 it is worked out from the text, and 3 asks for a
        // formula number.
        int type;
        // The style code, also stored in num_format. It is -1 when no number is found.
        int nRet;
        // What stands before the number. Without a number it takes the start of the text, at most
        // six letters in the table: "abcdefgh" gives "abcdef".
        const char* prefix;
        int order;
        const char* text;
        const char* chapter_id;
        const char* sep;
        // Filled when the closing sign ends the heading or is followed by a blank, as in "2) 概述".
        // A plain dot before a title is left out, as "1. Intro" shows.
        const char* post;
        // Counts the numbers in an ordinary heading, so 1.2.3 is level 3. A caption has one less,
        // since its first number is the chapter: 图1.2 is level 1. A number enclosed in brackets
        // gets -1 unless it is read as a formula.
        int level;
        // 图 gives 1 and 表 gives 2. Type 3 is not guessed: "(5)" has it only when the caller passes
        // 3, and otherwise gets 0.
        int section_type;
        // The style of the chapter part, or -1 when the heading has none.
        int chapter_format;
    } cases[] = {
        {"1.2.3 Methods", -1, 0, "", 3, "3", "1.2", ".", "", 3, 0, 0},
        {"第十二章", -1, 2, "第", 12, "十二", "", "", "章", 1, 0, -1},
        {"（一）", -1, 2, "（", 1, "一", "", "", "）", -1, 0, -1},
        {"图1.2", -1, 0, "图", 2, "2", "1", ".", "", 1, 1, 0},
        {"1.", -1, 0, "", 1, "1.", "", "", ".", 1, 0, -1},
        {"1. Intro", -1, 0, "", 1, "1.", "", "", "", 1, 0, -1},
        {"1-2", -1, 0, "", 2, "2", "1", "-", "", 2, 0, 0},
        {"1·2", -1, 0, "", 2, "2", "1", "·", "", 2, 0, 0},
        {"3－4", -1, 0, "", 4, "4", "3", "－", "", 2, 0, 0},
        {"十二、", -1, 2, "", 12, "十二", "", "", "、", 1, 0, -1},
        {"１２．", -1, 1, "", 12, "１２", "", "", "", 1, 0, -1},
        {"③、", -1, 10, "", 3, "③", "", "", "、", 1, 0, -1},
        {"⑵ 范围", -1, 9, "", 2, "⑵", "", "", "", 1, 0, -1},
        {"㈢", -1, 11, "", 3, "㈢", "", "", "", 1, 0, -1},
        {"Ｃ）", -1, 12, "", 3, "Ｃ", "", "", "）", 1, 0, -1},
        {"ｂ：", -1, 13, "", 2, "ｂ", "", "", "：", 1, 0, -1},
        {"IV.", -1, 6, "", 4, "IV", "", "", ".", 1, 0, -1},
        {"xii]", -1, 7, "", 12, "xii", "", "", "]", 1, 0, -1},
        {"乙、", -1, 4, "", 2, "乙", "", "", "、", 1, 0, -1},
        {"abcdefgh", -1, -1, "abcdef", 0, "", "", "", "", 1, 0, -1},
        {"ab", -1, -1, "ab", 0, "", "", "", "", 1, 0, -1},
        {"", -1, -1, "", 0, "", "", "", "", 1, 0, -1},
        {"表3-2 结果", -1, 0, "表", 2, "2", "3", "-", "", 1, 2, 0},
        {"图1.2.3", -1, 0, "图", 0, "", "1.2.3", "", "", 2, 1, 0},  // a caption of three levels keeps them all
        // Formula numbers: the level counts the separators, brackets do not matter.
        {"(5)", 3, 0, "(", 5, "5", "", "", ")", 0, 3, -1},
        {"(3.2-1)", 3, 0, "(", 1, "1", "3.2", "-", ")", 2, 3, 0},
        {"(5)", -1, 0, "(", 5, "5", "", "", ")", -1, 0, -1},
        {" \t\xA1\xA1 2) 概述 \r\n", -1, 0, "", 2, "2", "", "", ")", 1, 0, -1},
    };
    for (const auto& c : cases) {
        // Made anew for each row, because the style kept from one heading must not influence the
        // next.
        CNumUtility num(false);
        _tSection_Info s;
        EXPECT_EQ(num.ExtractOrder(c.sLine, s, c.type), c.nRet) << c.sLine;
        EXPECT_EQ(s.prefix, c.prefix) << c.sLine;
        EXPECT_EQ(s.num_format, c.nRet) << c.sLine;
        EXPECT_EQ(s.order, c.order) << c.sLine;
        EXPECT_EQ(s.text, c.text) << c.sLine;
        EXPECT_EQ(s.chapter_id, c.chapter_id) << c.sLine;
        EXPECT_EQ(s.section_sep, c.sep) << c.sLine;
        EXPECT_EQ(s.post, c.post) << c.sLine;
        EXPECT_EQ(s.level, c.level) << c.sLine;
        EXPECT_EQ(s.section_type, c.section_type) << c.sLine;
        EXPECT_EQ(s.chapter_format, c.chapter_format) << c.sLine;
    }
}

TEST(SectionFormat, Utf8ModeConvertsOnEntryAndKeepsSampleInUtf8)
{
    CNumUtility num(true);
    _tSection_Info s;
    s.error_id = "1.3.6";  // survives the reset inside ExtractOrder
    EXPECT_EQ(num.ExtractOrder(u8"\u3000 第三节 方法 ", s, -1), 2);
    // The parts are compared with GBK literals although the input was UTF-8. Only the sample keeps
    // the input's encoding, with the outer blanks removed, including the wide one.
    EXPECT_EQ(s.prefix, "第");
    EXPECT_EQ(s.order, 3);
    EXPECT_EQ(s.post, "节");
    EXPECT_EQ(s.sample, u8"第三节 方法");
    EXPECT_EQ(s.error_id, "1.3.6");
    // The first heading read fixes the checker's style.
    EXPECT_EQ(num.m_nFormat, 2);
    EXPECT_EQ(num.m_sPrefix, "第");
    EXPECT_EQ(num.m_sPostfix, "节");
    // This heading has style 0, yet the checker must stay with 2 from the first.
    num.ExtractOrder(u8"1. 引言", s, -1);
    EXPECT_EQ(num.m_nFormat, 2);
}

TEST(SectionFormat, GetNumFormatValues)
{
    CNumUtility num;
    const struct {
        const char* sChar;
        int code;
        // The value is that of the single character, so a unit such as 亿 gives its size and X
        // gives 10.
        int value;
    } cases[] = {{"7", 0, 7}, {"X", 6, 10}, {"v", 7, 5}, {"○", 2, 0}, {"两", 2, 2}, {"亿", 2, 100000000},
                 {"癸", 4, 10}, {"⒇", 9, 20}, {"①", 10, 1}, {"㈩", 11, 10}, {"Ｚ", 12, 26}, {"９", 1, 9}};
    for (const auto& c : cases) {
        int nDigit = -99;
        EXPECT_EQ(num.GetNumFormat(c.sChar, nDigit), c.code) << c.sChar;
        EXPECT_EQ(nDigit, c.value) << c.sChar;
    }
    // The digit must stay untouched when nothing matches, which the odd starting value makes
    // visible. A plain "a" is no number here although the full-width letters are, and a lone first
    // byte of a GBK character must not be read past its end.
    for (const char* sNone : {"a", "图", "（", "", "\xB0"}) {
        int nDigit = -99;
        EXPECT_EQ(num.GetNumFormat(sNone, nDigit), -1) << sNone;
        EXPECT_EQ(nDigit, -99) << sNone;
    }
}

// The reverse of GetNumFormat. A style can only write the numbers it has signs for: ⒇ is the last
// in style 9 and Ｚ the last in style 12, so 21 and 27 give an empty text. So do zero, negative
// numbers and the codes 5 and 99.
TEST(SectionFormat, GenerateNumInEachFormat)
{
    CNumUtility num;
    const struct {
        int n, format;
        const char* expected;
    } cases[] = {
        {12, 0, "12"},   {12, 1, "\xA3\xB1\xA3\xB2"}, {12, 2, "十二"}, {12, 3, "拾贰"}, {3, 4, "丙"},
        {4, 6, "IV"},    {13, 7, "xiii"},             {14, 6, ""},     {20, 9, "⒇"},    {21, 9, ""},
        {10, 10, "⑩"},   {1, 11, "㈠"},               {26, 12, "Ｚ"},  {27, 12, ""},    {3, 13, "\xA3\xE3"},
        {0, 10, ""},     {-1, 1, ""},                  {5, 5, ""},      {5, 99, ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(num.GenerateNum(c.n, c.format), c.expected) << c.n << " " << c.format;
}

namespace {

// Adds the headings with paragraph ids counted from 1 and returns the same checker, so that
// CheckOrder can be chained to the call.
CNumUtility& Collect(CNumUtility& num, const std::vector<const char*>& lines)
{
    unsigned int nId = 0;
    for (const char* sLine : lines) num.AddSections(sLine, ++nId);
    return num;
}

}  // namespace

// After 1 and 2 the checker expects 3 but reads 4, so the third heading is marked and offered "3、"
// in its own style. Counting goes on from the number expected, not the one read, which makes the
// fourth heading correct.
TEST(SectionFormat, CheckOrderMarksGapsWithTheNumberExpected)
{
    CNumUtility num;
    Collect(num, {"1、概述", "2、方法", "4、结果", "4、讨论"}).CheckOrder(0, 0, nullptr);
    const auto& v = num.m_vecOrders;
    EXPECT_EQ(v[1].para_id, 2u);
    EXPECT_EQ(v[1].error_id, "");
    EXPECT_EQ(v[2].error_id, "1.3.6");
    EXPECT_EQ(v[2].orderNew, 3);
    EXPECT_EQ(v[2].textNew, "3、");
    EXPECT_EQ(v[3].error_id, "");  // now expected to carry 4
    EXPECT_EQ(v[3].textNew, "");
}

// Numbers too large for an int are read as INT_MAX; the run check must not
// count on past it.
TEST(SectionFormat, HugeNumbersSaturateInsteadOfOverflowing)
{
    CNumUtility num;
    _tSection_Info section;
    // 五万亿 is 5 * 10^12, far above the int limit of 2147483647, so the order stops at that limit.
    num.ExtractOrder("五万亿、总则", section);
    EXPECT_EQ(section.order, INT_MAX);
    // Two headings at the limit make the check look for a successor, and adding 1 there would
    // overflow a signed int.
    Collect(num, {"99999999999、概述", "99999999999、方法"}).CheckOrder(0, 0, nullptr);
    EXPECT_EQ(num.m_vecOrders[1].order, INT_MAX);
}

TEST(SectionFormat, CheckOrderMarksMissingNumbers)
{
    CNumUtility num;
    Collect(num, {"1 概述", "方法", "3 结果"}).CheckOrder(0, 0, nullptr);
    const auto& v = num.m_vecOrders;
    EXPECT_EQ(v[1].error_id, "1.3.8");
    // A heading without a number gets -138 here, not a usable order. The number proposed for it is
    // only in textNew.
    EXPECT_EQ(v[1].orderNew, -138);
    EXPECT_EQ(v[1].textNew, "2");
    EXPECT_EQ(v[2].error_id, "1.3.6");  // the next one still carries 2
    EXPECT_EQ(v[2].orderNew, 2);

    // A missing dotted number gets the list's separator after the chapter id.
    CNumUtility dotted;
    // The third heading lies between 2.2 and 2.4, so the chapter "2", the separator "." and the
    // next number make "2.3".
    Collect(dotted, {"2.1 背景", "2.2 目标", "范围", "2.4 方法"}).CheckOrder(0, 0, nullptr);
    EXPECT_EQ(dotted.m_vecOrders[2].error_id, "1.3.8");
    EXPECT_EQ(dotted.m_vecOrders[2].textNew, "2.3");

    // With nothing numbered after it, or a negative level, the check stops.
    for (int nLevel : {0, -1}) {
        CNumUtility tail;
        std::vector<const char*> lines{"1 概述", "2 方法", "附录"};
        // At a negative level the numbered heading after 附录 is needed, or the check would stop for
        // the other reason and prove nothing about the level.
        if (nLevel < 0) lines.push_back("5 结果");
        Collect(tail, lines).CheckOrder(nLevel, 0, nullptr);
        for (const auto& s : tail.m_vecOrders) EXPECT_EQ(s.error_id, "") << nLevel << " " << s.sample;
    }
}

TEST(SectionFormat, CheckOrderChapterIds)
{
    // The cast gives both list elements the type const char*, without which the loop could not
    // deduce one.
    for (const char* sChapId : {"1", static_cast<const char*>(nullptr)}) {
        CNumUtility num;
        Collect(num, {"2.1 背景", "2.2 目标"}).CheckOrder(0, 0, sChapId);
        for (size_t i = 0; i < 2; ++i) {
            if (sChapId) {
                // With chapter "1" asked for, the numbers 1 and 2 are in order and only the
                // chapter is wrong. That has its own error id, and the new text keeps the number:
                // 2.2 becomes 1.2.
                EXPECT_EQ(num.m_vecOrders[i].error_id, "1.3.10");
                EXPECT_EQ(num.m_vecOrders[i].textNew, i == 0 ? "1.1" : "1.2");
            } else {
                EXPECT_EQ(num.m_vecOrders[i].error_id, "");
            }
        }
    }
    // Without a given chapter id the dominant one is expected.
    CNumUtility num;
    // Chapter 3 occurs twice and chapter 4 once, so 3 is taken as right and the last heading is
    // offered 3.3.
    Collect(num, {"3.1 甲", "3.2 乙", "4.3 丙"}).CheckOrder(0, 0, nullptr);
    EXPECT_EQ(num.m_vecOrders[2].error_id, "1.3.6");  // its chapter differs, so it is out of order
    EXPECT_EQ(num.m_vecOrders[2].textNew, "3.3");
}

TEST(SectionFormat, CheckOrderStartRepeatsRunsAndEarlierHeadings)
{
    CNumUtility start;
    // The second argument is the number the list must start with. The first heading is told to
    // become 1, and the 2 after it then fits.
    Collect(start, {"3、概述", "2、方法"}).CheckOrder(0, 1, nullptr);
    EXPECT_EQ(start.m_vecOrders[0].error_id, "1.3.6");
    EXPECT_EQ(start.m_vecOrders[0].orderNew, 1);
    EXPECT_EQ(start.m_vecOrders[0].textNew, "1、");
    EXPECT_EQ(start.m_vecOrders[1].error_id, "");

    CNumUtility repeat;
    // At a negative level a repeated number is accepted, and the 2 after it still counts as the
    // next one.
    Collect(repeat, {"1 甲", "1 乙", "2 丙"}).CheckOrder(-1, 0, nullptr);
    for (const auto& s : repeat.m_vecOrders) EXPECT_EQ(s.error_id, "") << s.sample;

    // A run of another prefix starting at 1 is a new list, not an error.
    CNumUtility runs;
    // The inner list (1), (2) must not disturb the outer count, so 3、 still follows 2、.
    Collect(runs, {"1、甲", "2、乙", "(1)子", "(2)丑", "3、丙"}).CheckOrder(0, 0, nullptr);
    for (const auto& s : runs.m_vecOrders) EXPECT_EQ(s.error_id, "") << s.sample;

    // Headings before the first number take the values that lead up to it.
    CNumUtility lead;
    // The first number is 3 with two headings before it, so they receive 1 and 2. These go into
    // order itself, and the 3 is then in sequence.
    Collect(lead, {"概述", "背景", "3 方法", "4 结果", "5 讨论"}).CheckOrder(0, 0, nullptr);
    EXPECT_EQ(lead.m_vecOrders[0].order, 1);
    EXPECT_EQ(lead.m_vecOrders[1].order, 2);
    EXPECT_EQ(lead.m_vecOrders[2].error_id, "");
}

TEST(SectionFormat, FindRightFormatTakesTheMostFrequentParts)
{
    CNumUtility num;
    Collect(num, {"第一章", "第二章", "3.1", "第四章"});
    // Each part is decided by its own majority: three of four headings have 第, 章, style 2 and no
    // chapter, so the odd "3.1" does not count.
    num.FindRightFormat();
    EXPECT_EQ(num.m_nFormat, 2);
    EXPECT_EQ(num.m_sPrefix, "第");
    EXPECT_EQ(num.m_sPostfix, "章");
    EXPECT_EQ(num.m_chapter_id, "");
    // Reset has to drop the style along with the records, or the next document would be measured
    // by this one's.
    num.Reset();
    EXPECT_TRUE(num.m_vecOrders.empty());
    EXPECT_EQ(num.m_nFormat, -1);
    EXPECT_EQ(num.m_sPrefix, "");
}

TEST(SectionFormat, SetNewSectionNoInAnotherStyle)
{
    CNumUtility num(true);
    _tSection_Info s;
    num.ExtractOrder(u8"图1.2 流程", s, -1);
    _tSection_Format format;
    format.prefix = "图";
    format.section_sep = "-";
    format.num_format = 2;
    format.post = "：";
    format.section_type = 1;
    // The order 2 is written in style 2 as 二, while the chapter "1" is kept as it was read. The
    // format's texts are GBK, but the result is UTF-8 because the checker works in that mode.
    EXPECT_STREQ(num.SetNewSectionNo(s, format), u8"图1-二：");
    EXPECT_EQ(s.textNew, u8"图1-二：");
    format.section_type = 0;  // ordinary headings do not take the postfix
    EXPECT_STREQ(num.SetNewSectionNo(s, format), u8"图1-二");
}

TEST(SectionFormat, WriteAndReadTheFragment)
{
    _tSection_Format f;
    f.prefix = "第";
    f.num_format = 2;
    f.post = "章";
    f.level = 1;
    f.sample = u8"第一章 总则";
    std::string sXml;
    f.Write(sXml);
    // Prefix and postfix are held in GBK and converted on writing, while the sample is UTF-8
    // already and is copied. chapter_format is left out because it was never set.
    EXPECT_EQ(sXml, std::string("\r\n<section_format>\r\n\t<prefix>") + u8"第" +
                        "</prefix>\r\n\t<section_sep></section_sep>\r\n\t<num_format>2</num_format>\r\n\t<post>" +
                        u8"章" + "</post>\r\n\t<level>1</level>\r\n\t<section_type>0</section_type>\r\n\t<sample>" +
                        u8"第一章 总则" + "</sample>\r\n</section_format>\r\n");

    _tSection_Format back;
    // Set to a wrong value first, to show that Read puts it back to -1 when the fragment does not
    // mention it.
    back.chapter_format = 5;
    const char* pNext = back.Read(sXml.c_str());
    ASSERT_NE(pNext, nullptr);
    EXPECT_EQ(pNext, sXml.c_str() + sXml.find("</section_format>") + 11);
    EXPECT_EQ(back.chapter_format, -1);
    EXPECT_EQ(back.prefix, f.prefix);
    EXPECT_EQ(back.post, f.post);
    EXPECT_EQ(back.num_format, 2);
    EXPECT_EQ(back.level, 1);
    EXPECT_EQ(back.sample, f.sample);

    // A number style without a number writes nothing.
    std::string sNone;
    _tSection_Format().Write(sNone);
    EXPECT_EQ(sNone, "");
}

TEST(SectionFormat, FragmentTextsAreEscaped)
{
    _tSection_Format f;
    f.prefix = "<a&b>";
    f.chapter_format = 0;
    f.section_sep = ".";
    f.num_format = 0;
    f.section_type = -510;
    // Written as it stands, this sample would close the fragment early and bring in a second
    // prefix. Escaping it is what lets Read find the real end.
    f.sample = "x</sample></section_format><prefix>y";
    std::string sXml;
    f.Write(sXml);
    EXPECT_NE(sXml.find("<prefix>&lt;a&amp;b&gt;</prefix>"), std::string::npos);

    _tSection_Format back;
    ASSERT_NE(back.Read(sXml.c_str()), nullptr);
    EXPECT_EQ(back.prefix, f.prefix);
    EXPECT_EQ(back.sample, f.sample);
    EXPECT_EQ(back.chapter_format, 0);
    EXPECT_EQ(back.section_type, -510);
}

TEST(SectionFormat, ReadCountsOnlyItemsBeforeTheClosingTag)
{
    _tSection_Format f;
    f.prefix = "old";
    f.post = "p";
    // Without a closing tag Read returns null and must change nothing, so the caller keeps its old
    // record.
    EXPECT_EQ(f.Read("<section_format><prefix>x</prefix>"), nullptr);
    EXPECT_EQ(f.prefix, "old");

    // The prefix behind the closing tag belongs to whatever follows, so it must not be picked up.
    ASSERT_NE(f.Read("<section_format><num_format>2</num_format></section_format><prefix>late</prefix>"), nullptr);
    EXPECT_EQ(f.num_format, 2);
    EXPECT_EQ(f.prefix, "old");  // an item that does not count keeps the old value
    EXPECT_EQ(f.post, "p");
    EXPECT_EQ(f.level, 0);
    EXPECT_EQ(f.section_type, 0);
    EXPECT_EQ(f.chapter_format, -1);
}

TEST(SectionFormat, RecordsResetAndCompare)
{
    CNumUtility num;
    _tSection_Info a, b;
    num.ExtractOrder("1.2 背景", a, -1);
    num.ExtractOrder("1.5 其他", b, -1);
    EXPECT_TRUE(IsSameFormat(a, b));  // only order and text differ
    // Two headings belong to the same style only if the signs around the number agree too, so a
    // different postfix is enough to separate them.
    b.post = "、";
    EXPECT_FALSE(IsSameFormat(a, b));

    a.error_id = "1.3.10";
    // reset() returns a record to its starting values but spares the error id, so a heading can be
    // read again without losing its mark.
    a.reset();
    EXPECT_EQ(a.error_id, "1.3.10");
    EXPECT_EQ(a.num_format, -1);
    EXPECT_EQ(a.level, 1);
    EXPECT_EQ(a.chapter_id, "");
    EXPECT_EQ(a.order, 0);
}

TEST(SectionFormat, FreqStatTopIsTheFirstOfTheHighest)
{
    CFreqStat<std::string> words;
    EXPECT_EQ(words.AddElem("b", 2), 2);
    EXPECT_EQ(words.AddElem("a", 2), 2);
    // With equal counts the smaller key wins: "a" was added after "b" and still comes out on top.
    EXPECT_EQ(words.GetTop(), "a");
    EXPECT_EQ(words.AddElem("b"), 3);
    EXPECT_EQ(words.GetTop(), "b");

    CFreqStat<int> counts;
    counts.AddElem(7, -1);
    // Without a positive count the result is a default value, 0 for int, which need not be a key
    // that was ever added.
    EXPECT_EQ(counts.GetTop(), 0);  // no count above 0
    counts.AddElem(-1, 1);
    EXPECT_EQ(counts.GetTop(), -1);
    counts.clear();
    EXPECT_TRUE(counts.m_mapTFreq.empty());
}
