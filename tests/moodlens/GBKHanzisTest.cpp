/*
 * Tests the conversion of GBK text to UTF-8 and Big5 at three levels: single character codes,
 * NUL-terminated buffers and whole files. A character code is first mapped to a table index, and
 * codes outside the covered rows are refused. The levels treat bad input differently: a buffer
 * conversion stops and keeps the converted prefix, while a file conversion goes on and drops or
 * replaces the bad part. Results are compared as hex text so that a mismatch can be read in the
 * output.
 */
#include "MoodLens/encoding/GBKHanzis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Utility/PrivateDir.h"

namespace {

std::string Hex(const std::string& s)
{
    std::string out;
    // Room for a space, two hex digits and the NUL.
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", c);
        out += b;
    }
    return out;
}

// A failed conversion gives "-", so it cannot be mistaken for an empty result.
std::string Utf8Of(unsigned int nCode)
{
    char s[8] = "";
    return char_gbk2utf8(nCode, s) == 0 ? std::string(s) : std::string("-");
}

TEST(GBKHanzis, IndexRuleCoversRowsAndRefusesTheRest)
{
    // Rows 0x81 to 0xA0 hold 190 cells each, 32 * 190 = 6080, so 0xA1A3, the third cell of the
    // next row, is 6082. Trail byte 0x7F is a gap, and bits above the low 16 are ignored, as
    // 0x1B9FA shows.
    const struct {
        unsigned int code;
        int index;
    } cases[] = {
        {0x8140, 0},      {0xA1A3, 6082},   {0xA1AD, 6092},  {0xA3A1, 6268}, {0xB9FA, 9589},
        {0xFEA0, 22045},  {0x817F, -1},     {0x80A1, -1},    {0xFFA1, -1},   {0x81FF, -1},
        {0xA1A0, -1},     {0xAAA1, -1},     {0xF8A1, -1},    {0x4041, -1},   {0x1B9FA, 9589},
    };
    for (const auto& c : cases) EXPECT_EQ(cd2sub(c.code), c.index) << std::hex << c.code;
}

TEST(GBKHanzis, CharactersToUtf8AndBig5)
{
    EXPECT_EQ(Hex(Utf8Of(0xA1A3)), "E3 80 82");  // 。
    EXPECT_EQ(Hex(Utf8Of(0x8140)), "E4 B8 82");  // 丂
    EXPECT_EQ(Hex(Utf8Of(0xA7A1)), "D0 90");     // Cyrillic A: two bytes
    EXPECT_EQ(Hex(Utf8Of(0xA1AD)), "E2 80 A6");  // the ellipsis converts too
    EXPECT_EQ(Hex(Utf8Of(0xA1B0)), "E2 80 9C");  // a curly quote
    // The first position GBK leaves empty takes the first private-use point.
    EXPECT_EQ(Hex(Utf8Of(0xA2AB)), "EE 9D A6");  // U+E766
    char s[8];
    // The codes tell two failures apart: -2 for a single-byte code, -1 for a pair outside the
    // table.
    EXPECT_EQ(char_gbk2utf8(0x41, s), -2);
    EXPECT_EQ(char_gbk2utf8(0x80A1, s), -1);
    EXPECT_EQ(char_gbk2utf8(0xA17F, s), -1);

    const struct {
        unsigned int gbk;
        unsigned int big5;
    } big5[] = {{0xA1A3, 0xA143}, {0xA1AD, 0xA14B}, {0xA3A1, 0xA149}};
    for (const auto& c : big5) {
        ASSERT_EQ(char_gbk2big5(c.gbk, s), 0) << std::hex << c.gbk;
        // The casts stop a signed char from extending its sign into the high bits.
        EXPECT_EQ((static_cast<unsigned char>(s[0]) << 8) | static_cast<unsigned char>(s[1]), c.big5);
        EXPECT_EQ(s[2], 0);
    }
    EXPECT_EQ(char_gbk2big5(0x20, s), -2);
    EXPECT_EQ(char_gbk2big5(0xFFFF, s), -1);
}

TEST(GBKHanzis, BufferConversionCapacityAndFailures)
{
    char out[64];
    // The return value is the length without the NUL, while the capacity has to include it.
    EXPECT_EQ(buffer_gbk2utf8("plain ascii", sizeof out, out), 11);
    EXPECT_STREQ(out, "plain ascii");
    EXPECT_EQ(buffer_gbk2utf8("a。", sizeof out, out), 4);
    EXPECT_EQ(Hex(out), "61 E3 80 82");
    // Exactly the UTF-8 length is one byte short: the NUL needs room.
    EXPECT_EQ(buffer_gbk2utf8("。", 3, out), -1);
    EXPECT_EQ(buffer_gbk2utf8("。", 4, out), 3);
    EXPECT_EQ(buffer_gbk2utf8("ab", 2, out), -1);
    EXPECT_EQ(buffer_gbk2utf8("ab", 2, nullptr), -1);
    // A null output only measures, yet the capacity still applies: "ab" needs 3.
    EXPECT_EQ(buffer_gbk2utf8("ab", 3, nullptr), 2);
    EXPECT_EQ(buffer_gbk2utf8(nullptr, 10, out), -1);
    // A lead byte before the terminating NUL: the converted prefix stays.
    EXPECT_EQ(buffer_gbk2utf8("x\xB0", sizeof out, out), -1);
    EXPECT_STREQ(out, "x");

    // This function takes no capacity, so the caller must supply a buffer that is large enough.
    EXPECT_EQ(buffer_gbk2big5("ok。", out), 4);
    EXPECT_EQ(Hex(out), "6F 6B A1 43");
    EXPECT_EQ(buffer_gbk2big5("ok\xB0", out), -1);
    EXPECT_STREQ(out, "ok");
    EXPECT_EQ(buffer_gbk2big5("", out), 0);
}

TEST(GBKHanzis, FilesDropOrReplaceWhatHasNoForm)
{
    CPrivateDir dir;
    ASSERT_TRUE(dir.Create());
    const std::string sIn = dir.File("in.txt"), sUtf8 = dir.File("out8.txt"), sBig5 = dir.File("out5.txt");
    {
        // The inner scope closes the file before it is converted.
        std::ofstream out(sIn, std::ios::binary);
        // The literal is split because b is a hex digit and would otherwise extend the escape
        // \x41.
        out << "a。\x80\x41" << "b\xB0";  // an invalid pair, then a lead byte at the end
    }
    ASSERT_EQ(file_gbk2utf8(sIn.c_str(), sUtf8.c_str()), 0);
    std::ifstream in8(sUtf8, std::ios::binary);
    std::stringstream s8;
    s8 << in8.rdbuf();
    EXPECT_EQ(Hex(s8.str()), "61 E3 80 82 62");

    ASSERT_EQ(file_gbk2big5(sIn.c_str(), sBig5.c_str(), "#"), 0);
    std::ifstream in5(sBig5, std::ios::binary);
    std::stringstream s5;
    s5 << in5.rdbuf();
    // The invalid pair gives one replacement, not one for each byte, and so does the lone lead
    // byte at the end.
    EXPECT_EQ(Hex(s5.str()), "61 A1 43 23 62 23");

    EXPECT_EQ(file_gbk2utf8(dir.File("missing").c_str(), sUtf8.c_str()), -1);
    EXPECT_EQ(file_gbk2big5(sIn.c_str(), dir.File("no/such/folder").c_str(), ""), -1);
}

}  // namespace
