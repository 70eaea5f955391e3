/*
 * Tests guessing the encoding of raw bytes with a loaded model, and the conversions that use the
 * same model's tables. One fixture loads the model made by the build and measures it on real
 * manual pages; another writes a tiny model whose scores can be summed by hand. The loaded model
 * lives in process-wide pointers, so each fixture loads it before a test and releases it
 * afterwards. Narrow Chinese literals here are GBK bytes, two per character, while those marked u8
 * are UTF-8.
 */
#include "CodeTrans/CodeDetect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Corpus.h"
#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "TestSupport.h"
#include "Utility/BinaryFile.h"

namespace {

const char kManDir[] = "/usr/share/man";

std::string ModelPath() { return qvtest::BinaryDir() + "/Data/CodeTrans.model"; }

class BuiltModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CodeTrans_Initialize(ModelPath().c_str()), 0) << "run the default build to make " << ModelPath();
    }
    void TearDown() override { CodeTrans_Destroy(); }
};

// Windows of about 300 bytes of each held-out page that carry some Chinese
// text (at least 30 high bytes), at most 20 per page.
std::vector<std::string> HeldOutSamples(const char* sLang, const char* sEncoding)
{
    std::vector<std::string> vecSamples;
    const std::string sDir = std::string(kManDir) + "/" + sLang;
    for (const std::string& sPage : corpus::ListPages(sDir)) {
        if (!corpus::IsHeldOut(sPage)) continue;
        std::string sText = corpus::ReadPage(sDir + "/" + sPage), sBytes;
        // Pages are read as UTF-8, so only the other encodings need converting; IconvConvert takes
        // the target encoding first.
        if (!std::strcmp(sEncoding, "UTF-8"))
            sBytes = sText;
        else
            IconvConvert(sEncoding, "UTF-8", sText.data(), sText.size(), sBytes);
        int nTaken = 0;
        // Windows are cut by bytes and may split a character at either end. 300 is even, so UTF-16
        // windows stay on unit boundaries. A tail shorter than 300 bytes is dropped.
        for (size_t nAt = 0; nAt + 300 <= sBytes.size() && nTaken < 20; nAt += 300) {
            std::string sWindow = sBytes.substr(nAt, 300);
            int nHigh = 0;
            for (unsigned char c : sWindow) nHigh += c >= 0x80;
            if (nHigh < 30) continue;
            vecSamples.push_back(sWindow);
            ++nTaken;
        }
    }
    return vecSamples;
}

TEST_F(BuiltModel, DetectsHeldOutManualPages)
{
    if (corpus::ListPages(std::string(kManDir) + "/zh_CN").empty()) GTEST_SKIP() << "manpages-zh is not installed";
    struct Case {
        const char* sName;
        const char* sLang;
        const char* sEncoding;
        int nCode;
    } cases[] = {
        {"GBK", "zh_CN", "GBK", CODETRANS_GBK},
        {"UTF-8", "zh_CN", "UTF-8", CODETRANS_UTF8},
        {"UTF-8 (traditional)", "zh_TW", "UTF-8", CODETRANS_UTF8},
        {"Big5", "zh_TW", "BIG5", CODETRANS_BIG5},
        {"UTF-16LE", "zh_CN", "UTF-16LE", CODETRANS_WIDE},
    };
    for (const Case& c : cases) {
        std::vector<std::string> vecSamples = HeldOutSamples(c.sLang, c.sEncoding);
        // Stops on a thin sample, which also keeps the division below from having a zero divisor.
        ASSERT_GT(vecSamples.size(), 100u) << c.sName;
        size_t nRight = 0;
        // Wrong answers by code, masked to 0..15 so that an unexpected or negative code still
        // lands inside the array.
        int nWrong[16] = {0};
        for (const std::string& s : vecSamples) {
            int nCode = CodeTrans_CodeDetect(s.data(), s.size());
            if (nCode == c.nCode)
                ++nRight;
            else
                ++nWrong[nCode & 15];
        }
        double dAccuracy = 100.0 * nRight / vecSamples.size();
        std::printf("%-20s %5zu samples of 300 bytes, %.2f%% right (undecided %d, GBK %d, UTF-8 %d, Big5 %d, wide %d)\n",
                    c.sName, vecSamples.size(), dAccuracy, nWrong[0], nWrong[2], nWrong[1], nWrong[3], nWrong[8]);
        EXPECT_GE(dAccuracy, 98.0) << c.sName;
    }
}

// A model with the real tables and a small automaton: root transitions on
// 'G' (GBK +10, the others -9), 'U' (UTF-8 +10, the others -9), 'V' (UTF-8
// +11 in a top digit of 20, the others 0) and 'Z' (the direct answer 5).
class TinyModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a root base of 0, the transition on a byte sits at the index equal to the byte, so
        // 'G' is state 71, and 260 entries cover all byte values. The -1 sets unused entries apart
        // from the four real ones, which hold 0, the root's index, in that field.
        std::vector<_stTrieElem_> states(260, _stTrieElem_{0, -1, 0, kNoScore});
        states[0].m_iBase = 0;
        // Packs four scores, each raised by 9, as base-20 digits. 'G' gives 19 + 0 + 0 + 0 = 19.
        // 'V' gives 9 + 180 + 3600 + 160000 = 163789; dividing by 8000 yields 20, which is 11
        // after taking off 9. These values stay below 1 << 20, where the direct answer of 'Z'
        // starts.
        auto pack = [](int g, int b, int w, int u) { return (g + 9) + 20 * (b + 9) + 400 * (w + 9) + 8000 * (u + 9); };
        states['G'] = {0, 0, 0, pack(10, -9, -9, -9)};
        states['U'] = {0, 0, 0, pack(-9, -9, -9, 10)};
        states['V'] = {0, 0, 0, pack(0, 0, 0, 11)};
        states['Z'] = {0, 0, 0, 5 << 20};
        // The order is the file format: two code tables, the state count, then the states. Both
        // tables are zero, as these tests depend on the automaton alone. The file must be
        // committed before it is loaded.
        CBinWriter writer;
        std::vector<uint16_t> table(kCodeTableSize, 0);
        ASSERT_TRUE(writer.Open(m_dir.File("tiny.model").c_str()));
        writer.WriteArray(table.data(), table.size());
        writer.WriteArray(table.data(), table.size());
        writer.Write(static_cast<int32_t>(states.size()));
        writer.WriteArray(states.data(), states.size());
        ASSERT_TRUE(writer.Commit());
        ASSERT_EQ(CodeTrans_Initialize(m_dir.File("tiny.model").c_str()), 0);
    }
    void TearDown() override { CodeTrans_Destroy(); }
    qvtest::TempDir m_dir;
};

// Text without high bytes falls back to GBK when nothing scores. In "UUGZUU" the UTF-8 sum is
// already 11 when 'Z' is reached and would win without the direct answer. With high bytes, the
// hits must exceed a quarter of them: 2 > 4 / 4 decides for GBK, while 0 hits leave the text
// undecided.
TEST_F(TinyModel, DecidesBySumsAndHits)
{
    struct Case {
        const char* sText;
        int nCode;
    } cases[] = {
        {"", CODETRANS_GBK},
        {"plain text", CODETRANS_GBK},
        {"GGG", CODETRANS_GBK},
        {"UUU", CODETRANS_UTF8},
        {"VVV", CODETRANS_UTF8},               // the UTF-8 digit is not taken mod 20
        {"UUGZUU", 5},                         // a direct answer ends the pass
        {"\xB0\xA1\xB0\xA1", CODETRANS_DETECT},  // high bytes and no hits
        {"GG\xB0\xA1\xB0\xA1", CODETRANS_GBK},   // 2 GBK hits > 4 / 4
    };
    for (const Case& c : cases) EXPECT_EQ(CodeTrans_CodeDetect(c.sText, std::strlen(c.sText)), c.nCode) << c.sText;
}

TEST_F(TinyModel, UndecidedTextConvertsToNothing)
{
    char out[16];
    std::memset(out, 'x', sizeof out);
    size_t nLen = sizeof out;
    EXPECT_EQ(CodeTrans_ToAnsi(CODETRANS_DETECT, "\xB0\xA1\xB0\xA1", 4, out, nLen), 0u);
    EXPECT_EQ(nLen, 0u);
    EXPECT_STREQ(out, "");
}

// A table takes 49,152 bytes and a state 16. The result names the first part that cannot be read
// in full: -1 and -2 for the tables, -3 for the count, -4 for the states, which also covers a
// negative count. The one complete file comes last because the check after the loop needs a loaded
// model.
TEST(CodeDetect, InitializeReportsWhatIsMissing)
{
    qvtest::TempDir dir;
    struct Case {
        size_t nBytes;
        int32_t nCount;  // written at 98,304 when the file reaches it
        int nResult;
    } cases[] = {
        {49151, 0, -1}, {49152, 0, -2}, {98303, 0, -2}, {98307, 0, -3},
        {98308, 2, -4}, {98308 + 16, 2, -4}, {98308, -1, -4}, {98308 + 32, 2, 0},
    };
    for (const Case& c : cases) {
        std::string sData(c.nBytes, '\0');
        if (c.nBytes >= 98308) std::memcpy(&sData[98304], &c.nCount, 4);
        qvtest::WriteAll(dir.File("m"), sData);
        EXPECT_EQ(CodeTrans_Initialize(dir.File("m").c_str()), c.nResult) << c.nBytes;
        EXPECT_EQ(g_pstTrieTable != nullptr, c.nResult == 0) << c.nBytes;
        EXPECT_EQ(g_mapGBKToUnicode != nullptr, c.nResult == 0) << c.nBytes;
    }
    // An unopenable file keeps the model that is loaded.
    EXPECT_EQ(CodeTrans_Initialize(dir.File("missing").c_str()), -1);
    EXPECT_NE(g_pstTrieTable, nullptr);
    CodeTrans_Destroy();
    CodeTrans_Destroy();  // harmless twice
    EXPECT_EQ(g_pstTrieTable, nullptr);
    EXPECT_EQ(CodeTrans_CodeDetect("abc", 3), CODETRANS_DETECT);  // no model
}

TEST_F(BuiltModel, TablesFollowTheIndexLayout)
{
    EXPECT_EQ(g_mapGBKToUnicode[CodeTransTableIndex(0xB0, 0xA1)], 0x554A);
    EXPECT_EQ(g_mapGBKToUnicode[CodeTransTableIndex(0xA1, 0xAA)], 0x2014);
    EXPECT_EQ(g_mapGBKToUnicode[CodeTransTableIndex(0x81, 0x40)], 0x4E02);  // trail 0x40
    EXPECT_EQ(g_mapBig5ToUnicode[CodeTransTableIndex(0xA4, 0x40)], 0x4E00);
    EXPECT_EQ(g_mapBig5ToUnicode[CodeTransTableIndex(0xA4, 0xA4)], 0x4E2D);
    EXPECT_EQ(g_mapGBKToUnicode[CodeTransTableIndex(0xAA, 0xA4)], 0);  // user-defined area
}

TEST_F(BuiltModel, ToUnicodeWithTheTables)
{
    char out[16];
    size_t nLen = 0;
    // nLen is the capacity on entry and the byte count on return; 0 on entry sets no limit, so the
    // buffer must be large enough. The lone lead byte becomes the unit 0xFEFF and counts as one
    // error; the counter starts again with the next call.
    EXPECT_EQ(GBKBig5_ToUnicode(CODETRANS_GBK, "A\xB0", 2, out, nLen), 4u);
    EXPECT_EQ(std::string(out, 4), std::string("A\0\xFF\xFE", 4));
    EXPECT_EQ(CodeTrans_iTransErrCnt.load(), 1u);

    nLen = 0;
    EXPECT_EQ(CodeTrans_ToUnicode(CODETRANS_BIG5, "\xA4\xA4", 2, out, nLen), 2u);
    EXPECT_EQ(std::string(out, 2), "\x2D\x4E");
    EXPECT_EQ(CodeTrans_iTransErrCnt.load(), 0u);

    nLen = 3;  // room for one unit only
    EXPECT_EQ(GBKBig5_ToUnicode(CODETRANS_GBK, "啊啊", 4, out, nLen), 2u);
    EXPECT_EQ(nLen, 2u);

    nLen = 0;
    EXPECT_EQ(CodeTrans_ToUnicode(4, "abc", 3, out, nLen), 0u);  // unhandled code
}

TEST_F(BuiltModel, Big5GoesThroughTheBig5Table)
{
    const char sBig5[] = "\xA4\xA4\xA4\xE5";  // 中文
    char out[32];
    size_t nLen = 0;
    EXPECT_EQ(CodeTrans_ToUtf8(CODETRANS_BIG5, sBig5, 4, out, nLen), 6u);
    EXPECT_STREQ(out, u8"中文");
    nLen = 0;
    EXPECT_EQ(CodeTrans_ToAnsi(CODETRANS_BIG5, sBig5, 4, out, nLen), 4u);
    EXPECT_STREQ(out, "中文");
}

TEST_F(BuiltModel, CapacitiesAreHardLimitsAndLengthsAreRespected)
{
    char out[64];
    // fn lets one loop drive both converters. A limit includes the terminator: u8"a中" takes 4
    // bytes, so with a limit of 4 there is no room for the zero and only "a" is left. The GBK copy
    // "中文a" takes 5 plus the zero and fills its 6 exactly.
    struct Case {
        const char* sName;
        size_t (*fn)(int, const char*, size_t, char*, size_t&);
        int nCode;
        const char* sIn;
        size_t nInLen;
        size_t nCapacity;
        const char* sExpect;
    } cases[] = {
        {"GBK to UTF-8, cut on a character", CodeTrans_ToUtf8, CODETRANS_GBK, "中文", 4, 5, u8"中"},
        {"UTF-8 copy, cut on a character", CodeTrans_ToUtf8, CODETRANS_UTF8, u8"a中", 4, 4, "a"},
        {"UTF-8 copy within its length", CodeTrans_ToUtf8, CODETRANS_UTF8, "abcdef", 3, 0, "abc"},
        {"UTF-8 to GBK, cut on a character", CodeTrans_ToAnsi, CODETRANS_UTF8, u8"中文", 6, 4, "中"},
        {"GBK copy", CodeTrans_ToAnsi, CODETRANS_GBK, "中文abc", 7, 6, "中文a"},
        {"detected GBK to UTF-8", CodeTrans_ToUtf8, CODETRANS_DETECT, "中华人民共和国", 14, 0, u8"中华人民共和国"},
        {"detected UTF-8 to GBK", CodeTrans_ToAnsi, CODETRANS_DETECT, u8"中华人民共和国", 21, 0, "中华人民共和国"},
    };
    for (const Case& c : cases) {
        std::memset(out, 'x', sizeof out);
        size_t nLen = c.nCapacity;
        size_t n = c.fn(c.nCode, c.sIn, c.nInLen, out, nLen);
        EXPECT_STREQ(out, c.sExpect) << c.sName;
        EXPECT_EQ(n, std::strlen(c.sExpect)) << c.sName;
        EXPECT_EQ(nLen, n) << c.sName;
        if (c.nCapacity) {
            // The byte just past the limit must still hold the filler.
            EXPECT_EQ(out[c.nCapacity], 'x') << c.sName;
        }
    }

    // Wide input: 32-bit characters to UTF-8, UTF-16LE units to GBK; lengths in bytes.
    const wchar_t w[] = {0x4E2D, L'a', 0x6587};
    size_t nLen = 0;
    // 8 bytes are two 4-byte characters, so the third must not be read.
    EXPECT_EQ(CodeTrans_ToUtf8(CODETRANS_WIDE, reinterpret_cast<const char*>(w), 8, out, nLen), 4u);
    EXPECT_STREQ(out, u8"中a");
    const unsigned char units[] = {0x2D, 0x4E, 0x61, 0x00, 0xC0, 0x00};
    nLen = 0;
    EXPECT_EQ(CodeTrans_ToAnsi(CODETRANS_WIDE, reinterpret_cast<const char*>(units), 6, out, nLen), 5u);
    EXPECT_STREQ(out, "中a\xA1\xA1");
    nLen = 3;
    std::memset(out, 'x', sizeof out);
    // Room for 3 bytes gives one whole unit and a single zero byte; the fourth byte keeps the
    // filler.
    EXPECT_EQ(CodeTrans_ToUnicode(CODETRANS_WIDE, "abcdef", 6, out, nLen), 2u);
    EXPECT_EQ(std::string(out, 4), std::string("ab\0x", 4));
}

}  // namespace
