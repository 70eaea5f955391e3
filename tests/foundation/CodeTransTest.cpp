/*
 * Pins down conversion between GBK, UTF-8 and wide text, and the path lookups that depend on it.
 * One group of functions replaces what it cannot convert, while the lower-level coders drop it or
 * write a marker, so the expected results differ between the two. Return values differ too:
 * characters, bytes, replacement counts or a success flag. Chinese file names are tried on disk in
 * both GBK and UTF-8, which are different byte strings and so different files.
 */
#include "CodeTrans/CodeTrans.h"
#include "Utility/PathUtility.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CodeTrans/Iconv.h"
#include "TestSupport.h"
#include "Utility/Global.h"

namespace {

std::string Hex(const std::string& s)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string sOut;
    // Goes through unsigned char, since a negative char shifted right would index before the digit
    // table.
    for (unsigned char c : s) {
        sOut += kDigits[c >> 4];
        sOut += kDigits[c & 15];
    }
    return sOut;
}

TEST(CodeTrans, GbkWideAndUtf8RoundTrip)
{
    std::wstring w;
    // ANSIToUnicode returns characters, 2 + 3, and UnicodeToANSI below returns bytes, 2 * 2 + 3.
    EXPECT_EQ(ANSIToUnicode("中文abc", w), 5u);
    EXPECT_EQ(w, L"\u4E2D\u6587abc");
    std::string s;
    EXPECT_EQ(UnicodeToANSI(w, s), 7u);
    EXPECT_EQ(s, "中文abc");

    EXPECT_EQ(ANSIToUTF8("报告第一章", s), std::strlen(u8"报告第一章"));
    EXPECT_EQ(s, u8"报告第一章");
    EXPECT_EQ(UTF8ToANSI(u8"\uFEFF报告", s), 1);  // the byte-order mark is skipped
    EXPECT_EQ(s, "报告");
    EXPECT_EQ(ANSIToUTF8("", s), 0u);
    EXPECT_EQ(s, "");
}

TEST(CodeTrans, UnconvertibleCharactersAreReplacedAndTheRestKept)
{
    std::string s;
    // U+00A0 and U+1F600 have no GBK form.
    UTF8ToANSI(u8"报告\u00A0第一章\U0001F600。", s);
    EXPECT_EQ(s, "报告?第一章?。");

    // A lone surrogate is one unit in either byte order.
    for (const char* sFrom : {"UTF-16LE", "UTF-16BE"}) {
        const bool bLe = sFrom[6] == 'L';
        // The explicit length keeps the embedded zeros. The literal is split before B, because
        // \xD8B would be read as one hex escape.
        const std::string sUnits = bLe ? std::string("A\0\0\xD8" "B\0", 6) : std::string("\0A\xD8\0\0B", 6);
        s.clear();
        EXPECT_EQ(IconvConvert("UTF-8", sFrom, sUnits.data(), sUnits.size(), s), 1u) << sFrom;
        EXPECT_EQ(s, "A?B") << sFrom;
    }

    // -1 reports that something was replaced, yet the output is complete.
    EXPECT_EQ(UnicodeToANSI(L"a\u00A0b", s), static_cast<size_t>(-1));
    EXPECT_EQ(s, "a?b");

    // A user-defined GBK code (AA A4) and a lead byte that ends the text.
    std::wstring w;
    EXPECT_EQ(ANSIToUnicode("\xAA\xA4中\xB0", w), static_cast<size_t>(-1));
    EXPECT_EQ(w, L"?\u4E2D?");
    ANSIToUTF8("a\xAA\xA4z", s);
    EXPECT_EQ(s, "a?z");
}

// Long texts go to iconv a piece at a time: a character cut by a piece's
// end is still read whole, wherever the cut falls, and one cut by the
// text's end is replaced.
TEST(CodeTrans, LongTextsConvertAsOne)
{
    // One round is 3 + 3 + 4 = 10 bytes, about 6,000 in all. Shifting the text by 0 to 3 bytes
    // moves a fixed cut to four neighbouring positions within the round.
    for (size_t nLead = 0; nLead < 4; ++nLead) {
        std::string sIn(nLead, 'a'), sWant(nLead, 'a');
        for (int i = 0; i < 600; ++i) {
            sIn += u8"报告\U0001F600";
            sWant += "报告?";
        }
        sIn += "\xE6\x8A";
        sWant += "?";
        std::string sOut;
        EXPECT_EQ(IconvConvert("GBK", "UTF-8", sIn.data(), sIn.size(), sOut), 601u) << nLead;
        EXPECT_EQ(sOut, sWant) << nLead;
        std::string sBack;
        EXPECT_EQ(IconvConvert("UTF-8", "GBK", sOut.data(), sOut.size(), sBack), 0u) << nLead;
        // Going back, each pair of Chinese characters grows from 4 bytes to 6, and question marks
        // stay one byte.
        EXPECT_EQ(sBack.size(), sOut.size() + 600 * 2) << nLead;
    }
}

// The table is indexed by the UTF-16 unit and holds the GBK code, lead byte high. Values below
// 0x100 are single bytes, and 0 means no GBK form.
TEST(CodeTrans, CodeTableMatchesCodePage936)
{
    const uint16_t* pTable = CodeTable();
    size_t nDouble = 0;
    for (unsigned u = 0; u < 0x10000; ++u)
        if (pTable[u] >= 0x100) ++nDouble;
    EXPECT_EQ(nDouble, 21791u);
    EXPECT_EQ(pTable[0x20AC], 0x0080);
    EXPECT_EQ(pTable[0x2014], 0xA1AA);
    EXPECT_EQ(pTable[0x2015], 0xA844);
    EXPECT_EQ(pTable[0x554A], 0xB0A1);
    EXPECT_EQ(pTable['A'], 'A');
    for (unsigned u = 0xE000; u < 0xF900; ++u) ASSERT_EQ(pTable[u], 0) << std::hex << u;

    // The GBK-to-wide direction agrees with the table on every code.
    for (unsigned u = 0x80; u < 0x10000; ++u) {
        if (pTable[u] < 0x100) continue;
        const char sGbk[3] = {static_cast<char>(pTable[u] >> 8), static_cast<char>(pTable[u] & 0xFF), 0};
        std::wstring w;
        ASSERT_EQ(ANSIToUnicode(sGbk, w), 1u);
        ASSERT_EQ(static_cast<unsigned>(w[0]), u);
    }
    std::wstring w;
    ANSIToUnicode("\x80", w);
    EXPECT_EQ(w, L"\u20AC");
}

TEST(CodeTrans, ConversionsLeaveTheProcessLocaleAloneAndRunInThreads)
{
    std::vector<std::thread> threads;
    // int and not bool, because vector<bool> packs its elements and the threads' writes to
    // neighbours would then race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ok, t] {
            std::string s, back;
            for (int i = 0; i < 2000; ++i) {
                ANSIToUTF8("汉字转换", s);
                UTF8ToANSI(s.c_str(), back);
                if (back != "汉字转换") return;
            }
            ok[t] = 1;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
    // A null locale only asks for the present one; "C" is what a process starts with.
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
}

TEST(Utf8Coder, EncodesOneCodePointInTheLongScheme)
{
    unsigned char buf[8];
    // This scheme reaches 31 bits in six bytes. A result of 0 means failure, also when the stated
    // room is below 6, even for a character that needs one byte.
    EXPECT_EQ(unicode_to_utf8_one(0x10FFFF, buf, 6), 4);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(buf), 4)), "F48FBFBF");
    EXPECT_EQ(unicode_to_utf8_one(0x7FFFFFFF, buf, 6), 6);
    EXPECT_EQ(unicode_to_utf8_one(0x80000000UL, buf, 6), 0);
    EXPECT_EQ(unicode_to_utf8_one('A', buf, 5), 0);  // room below 6
    EXPECT_EQ(unicode_to_utf8_one('A', nullptr, 6), 0);
}

TEST(Utf8Coder, BmpEncoderDropsWhatItCannotWrite)
{
    const wchar_t in[] = {L'a', 0x4E2D, 0x1F600, -1, 0x7FF};
    char* pOut = nullptr;
    // 1 byte for 'a', 3 for U+4E2D and 2 for U+07FF; the other two give nothing. The buffer is
    // allocated by the call and released with free.
    EXPECT_EQ(unicode_to_utf8(in, 5, &pOut), 1u + 3 + 2);
    EXPECT_EQ(Hex(pOut), "61E4B8ADDFBF");
    std::free(pOut);
    EXPECT_EQ(unicode_to_utf8(std::wstring(L"\u4E2D\U0001F600")), u8"中");
}

TEST(Utf8Coder, DecodersSkipWhatTheyDoNotKnow)
{
    // A four-byte form, a stray continuation byte, a lead cut short.
    const char sIn[] = "a\xE4\xB8\xAD\xF0\x9F\x98\x80\x80z\xE4\xB8";
    EXPECT_EQ(utf8_to_unicode(sIn), L"a\u4E2Dz");
    std::vector<wchar_t> out(4 * sizeof sIn + 2, 0);
    size_t nBytes = utf8_to_unicode("a\xE4\xB8\xAD", out.data());
    // The length is in bytes: two 4-byte characters.
    EXPECT_EQ(nBytes, 8u);
    EXPECT_EQ(out[0], L'a');
    EXPECT_EQ(out[1], 0x4E2D);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(UtfStr2Unicode("\xEF\xBB\xBF" "ab"), L"ab");

    unsigned char units[32] = {0};
    EXPECT_EQ(utf8tou(u8"a中\U0001F600b", units), 3);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(units), 7)), "61002D4E620000");
}

// The result is the length the first byte calls for, whether or not decoding succeeds, so it can
// exceed nLen when the text is cut short. Empty input and a stray continuation byte give 1. 0xFEFF
// stands for what cannot be decoded, including the four-byte form, whose code does not fit the
// 16-bit output.
TEST(Utf8Coder, OneCharacterAtATime)
{
    struct Case {
        const char* sBytes;
        int nLen;
        int nResult;
        unsigned nCode;
    } cases[] = {
        {"", 0, 1, 0xFEFF},
        {"A", 1, 1, 'A'},
        {"\xC3\xA9", 2, 2, 0xE9},
        {"\xC3\xA9", 1, 2, 0xFEFF},  // cut short
        {"\xE4\xB8\xAD", 3, 3, 0x4E2D},
        {"\xE4\x41\xAD", 3, 3, 0xFEFF},  // not a continuation byte
        {"\xF0\x9F\x98\x80", 4, 4, 0xFEFF},
        {"\xF8\x80\x80\x80\x80", 5, 5, 0xFEFF},
        {"\xFC\x80\x80\x80\x80\x80", 6, 6, 0xFEFF},
        {"\x80", 1, 1, 0xFEFF},
    };
    for (const Case& c : cases) {
        unsigned short sh = 0;
        EXPECT_EQ(UTF8Char_ToUnicode(c.sBytes, c.nLen, sh), c.nResult) << Hex(c.sBytes);
        EXPECT_EQ(sh, c.nCode) << Hex(c.sBytes);
    }
}

TEST(Utf8Coder, UnitsToGbkThroughTheTable)
{
    // U+554A, U+00C0 (no GBK form), U+20AC, 'A'.
    const unsigned char units[] = {0x4A, 0x55, 0xC0, 0x00, 0xAC, 0x20, 0x41, 0x00};
    char out[2 * 4 + 2];
    std::memset(out, 'x', sizeof out);
    // 4 is the number of units. This path writes A1 A1 where the string functions write a question
    // mark, and the euro sign as the single byte 80.
    utoGbk(units, out, 4);
    EXPECT_EQ(Hex(std::string(out, 8)), "B0A1A1A180410000");  // six bytes and two zero bytes

    char gbk[32];
    utf8toGbk(u8"啊À€b", gbk);
    EXPECT_STREQ(gbk, "啊\xA1\xA1\x80" "b");
}

// The result says whether the name was changed. A name that exists as given is kept, even when it
// is already GBK.
TEST(CodeTrans, AnsiFilenamePrefersWhatExists)
{
    qvtest::TempDir dir;
    const std::string sUtf8 = dir.Path() + u8"/报告.txt";
    const std::string sGbk = dir.Path() + "/报告.txt";
    std::string sOut;

    // Neither form exists: unchanged unless forced.
    EXPECT_FALSE(GetAnsiFilename(sUtf8.c_str(), sOut));
    EXPECT_EQ(sOut, sUtf8);
    EXPECT_TRUE(GetAnsiFilename(sUtf8.c_str(), sOut, true));
    EXPECT_EQ(sOut, sGbk);

    qvtest::WriteAll(sGbk, "x");
    EXPECT_TRUE(GetAnsiFilename(sUtf8.c_str(), sOut));
    EXPECT_EQ(sOut, sGbk);
    EXPECT_FALSE(GetAnsiFilename(sGbk.c_str(), sOut));  // exists as given
    EXPECT_EQ(sOut, sGbk);

    // A name with a character that has no GBK form is never replaced.
    const std::string sLossy = dir.Path() + u8"/a\u00A0b";
    EXPECT_FALSE(GetAnsiFilename(sLossy.c_str(), sOut, true));
    EXPECT_EQ(sOut, sLossy);
}

TEST(CodeTrans, DefaultPathIsTheWorkingFolderWhenNoneIsGiven)
{
    char cwd[1000];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(GetDefaultPath(nullptr), cwd);
    EXPECT_EQ(g_sDefaultDir, cwd);
    EXPECT_STREQ(GetDefaultPath(""), cwd);

    qvtest::TempDir dir;
    const std::string sGbk = dir.Path() + "/数据";
    ASSERT_EQ(mkdir(sGbk.c_str(), 0755), 0);
    EXPECT_EQ(std::string(GetDefaultPath((dir.Path() + u8"/数据").c_str())), sGbk);
    EXPECT_EQ(std::string(GetDefaultPath("relative/none")), "relative/none");

    // A working folder longer than any fixed buffer is still the folder
    // (it had become "", so the data folder was "/Data").
    std::string sDeep = dir.Path();
    for (int i = 0; i < 12; ++i) {
        // Twelve names of 101 bytes with the slash add 1,212 bytes.
        sDeep += "/" + std::string(100, 'a' + i);
        ASSERT_EQ(mkdir(sDeep.c_str(), 0755), 0);
    }
    ASSERT_EQ(chdir(sDeep.c_str()), 0);
    // Both results are copied and the folder set back before the checks, so a failing check cannot
    // leave later tests in the deep folder.
    const std::string sDefault = GetDefaultPath(nullptr), sWorking = WorkingFolder();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(sDefault, sDeep);
    EXPECT_EQ(sWorking, sDeep);
}

}  // namespace
