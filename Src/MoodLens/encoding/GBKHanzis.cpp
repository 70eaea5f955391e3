/*
 * Converts GBK text to UTF-8 or Big5 through one table built on first use, for single characters,
 * NUL-terminated buffers and whole files. kRows lays the two-byte codes out as a gapless index;
 * cd2sub goes from code to index, and CodeOf goes back while MakeTable fills the entries through
 * iconv. The buffer and file converters copy bytes below 0x80 unchanged and hand every other pair
 * to char_gbk2utf8 or char_gbk2big5, which read the table. A buffer converter gives up at the
 * first pair without a form, while the file converters carry on.
 */
#include "MoodLens/encoding/GBKHanzis.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CodeTrans/Iconv.h"

namespace {

struct RowRule {
    unsigned int nFirstLead, nLastLead;
    int nStart;       // index of the first lead byte's first entry
    int nPerLead;     // entries per lead byte
    bool bHighOnly;   // trail bytes A1..FE only
    // Read only for rows without bHighOnly, and it must agree with nPerLead: trails 0x40 to 0xFE
    // without 0x7F make 190 entries, and up to 0xA0 they make 96.
    unsigned int nLastTrail;
};

// Each nStart is the previous row's nStart plus its lead count times nPerLead: 32 leads of 190
// give 6080, and 7 more of 94 give 6738. The last row ends at 21374 + 7 * 96 = 22046, which has to
// stay equal to kGBKHanziCount.
const RowRule kRows[] = {
    {0x81, 0xA0, 0, 190, false, 0xFE},     {0xA1, 0xA7, 6080, 94, true, 0xFE},
    {0xA8, 0xA9, 6738, 190, false, 0xFE},  {0xAA, 0xAF, 7118, 96, false, 0xA0},
    {0xB0, 0xF7, 7694, 190, false, 0xFE},  {0xF8, 0xFE, 21374, 96, false, 0xA0},
};

// The code of an index: the inverse of cd2sub.
unsigned int CodeOf(int nIndex)
{
    for (const RowRule& r : kRows) {
        const int nRowEnd = r.nStart + r.nPerLead * static_cast<int>(r.nLastLead - r.nFirstLead + 1);
        if (nIndex < r.nStart || nIndex >= nRowEnd) continue;
        const int nOffset = nIndex - r.nStart;
        const unsigned int nLead = r.nFirstLead + static_cast<unsigned int>(nOffset / r.nPerLead);
        const int nPos = nOffset % r.nPerLead;
        // Trail 0x7F is not used, so positions 0 to 62 give 0x40 to 0x7E and position 63 jumps to
        // 0x80. Index 7790 has offset 96 in the row starting at 7694, hence lead 0xB0 and trail
        // 0x41 + 96 = 0xA1.
        unsigned int nTrail;
        if (r.bHighOnly)
            nTrail = 0xA1 + static_cast<unsigned int>(nPos);
        else
            nTrail = nPos <= 0x3E ? 0x40 + static_cast<unsigned int>(nPos) : 0x41 + static_cast<unsigned int>(nPos);
        return (nLead << 8) | nTrail;
    }
    return 0;
}

// Missing bytes become zeros at the low end, so the two-byte form C3 97 packs to 0xC39700.
// Utf8Bytes depends on this, as it stops at the first zero byte.
uint32_t PackUtf8(const std::string& s)
{
    uint32_t n = 0;
    for (size_t i = 0; i < 3; ++i) n = (n << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return n;
}

// There is no four-byte branch, so cp must stay below 0x10000. The first private-use value,
// 0xE766, gives EE 9D A6.
std::string Utf8Of(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// One character through iconv; "" when it does not convert exactly.
std::string Convert1(const char* sTo, const char* sFrom, const std::string& sIn)
{
    std::string sOut;
    if (IconvConvert(sTo, sFrom, sIn.data(), sIn.size(), sOut) != 0) return std::string();
    return sOut;
}

std::vector<GBKHanzi> MakeTable()
{
    std::vector<GBKHanzi> vec(kGBKHanziCount, GBKHanzi{0, 0});
    uint32_t nPrivate = 0xE766;
    for (int i = 0; i < kGBKHanziCount; ++i) {
        const unsigned int nCode = CodeOf(i);
        const char sGbk[2] = {static_cast<char>(nCode >> 8), static_cast<char>(nCode & 0xFF)};
        const std::string sUtf8 = Convert1("UTF-8", "GBK", std::string(sGbk, 2));
        // Only characters of the Basic Multilingual Plane fit three bytes.
        if (sUtf8.empty() || sUtf8.size() > 3) {
            // The counter moves only on this branch, so a position's private code point depends on
            // how many lower indexes also failed to convert. big5 stays 0 here, which makes
            // char_gbk2big5 return -1 for these positions.
            const std::string sPrivate = Utf8Of(nPrivate++);
            vec[i].utf8 = PackUtf8(sPrivate);
            continue;
        }
        vec[i].utf8 = PackUtf8(sUtf8);
        const std::string sBig5 = Convert1("BIG5", "UTF-8", sUtf8);
        // An empty or one-byte answer is no Big5 pair and leaves big5 at 0.
        if (sBig5.size() == 2)
            vec[i].big5 = static_cast<uint16_t>((static_cast<unsigned char>(sBig5[0]) << 8) |
                                                static_cast<unsigned char>(sBig5[1]));
    }
    return vec;
}

const std::vector<GBKHanzi>& Table()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait for MakeTable to finish.
    static const std::vector<GBKHanzi> table = MakeTable();
    return table;
}

// Bytes of a packed UTF-8 form.
int Utf8Bytes(uint32_t n, char* pOut)
{
    int k = 0;
    for (int nShift = 16; nShift >= 0; nShift -= 8) {
        const char c = static_cast<char>((n >> nShift) & 0xFF);
        if (c == 0) break;
        pOut[k++] = c;
    }
    pOut[k] = 0;
    return k;
}

unsigned int PairAt(const char* p)
{
    // The casts through unsigned char keep a byte such as 0xB0 from being sign-extended where char
    // is signed, which would spoil the upper bits of the code.
    return (static_cast<unsigned int>(static_cast<unsigned char>(p[0])) << 8) | static_cast<unsigned char>(p[1]);
}

}  // namespace

int cd2sub(unsigned int nCode)
{
    const unsigned int nLead = (nCode >> 8) & 0xFF, nTrail = nCode & 0xFF;
    if (nLead < 0x81 || nLead == 0xFF) return -1;
    for (const RowRule& r : kRows) {
        if (nLead < r.nFirstLead || nLead > r.nLastLead) continue;
        const int nRow = r.nStart + static_cast<int>(nLead - r.nFirstLead) * r.nPerLead;
        if (r.bHighOnly) return nTrail >= 0xA1 && nTrail <= 0xFE ? nRow + static_cast<int>(nTrail - 0xA1) : -1;
        if (nTrail >= 0x40 && nTrail <= 0x7E) return nRow + static_cast<int>(nTrail - 0x40);
        // Subtracting 0x41 instead of 0x40 closes the gap at 0x7F: 0x7E gives 62 and 0x80 gives
        // 63. For 0xB0A1 the result is 7694 + 96 = 7790.
        if (nTrail >= 0x80 && nTrail <= r.nLastTrail) return nRow + static_cast<int>(nTrail - 0x41);
        return -1;
    }
    return -1;
}

// The index is not checked, so a -1 from cd2sub must be filtered out before the call.
const GBKHanzi& GBKHanziAt(int nIndex) { return Table()[static_cast<size_t>(nIndex)]; }

int char_gbk2utf8(unsigned int nCode, char* pOut)
{
    if (nCode < 0x8000) return -2;
    const int nIndex = cd2sub(nCode);
    if (nIndex < 0 || Table()[nIndex].utf8 == 0) return -1;
    Utf8Bytes(Table()[nIndex].utf8, pOut);
    return 0;
}

int char_gbk2big5(unsigned int nCode, char* pOut)
{
    if (nCode < 0x8000) return -2;
    const int nIndex = cd2sub(nCode);
    if (nIndex < 0 || Table()[nIndex].big5 == 0) return -1;
    pOut[0] = static_cast<char>(Table()[nIndex].big5 >> 8);
    pOut[1] = static_cast<char>(Table()[nIndex].big5 & 0xFF);
    pOut[2] = 0;
    return 0;
}

int buffer_gbk2utf8(const char* sIn, int nCapacity, char* pOut)
{
    if (!sIn) return -1;
    if (pOut && nCapacity > 0) *pOut = 0;
    int nLen = 0;
    for (const char* p = sIn; *p;) {
        char sChar[4];
        int nChar;
        if (static_cast<unsigned char>(*p) < 0x80) {
            sChar[0] = *p;
            sChar[1] = 0;
            nChar = 1;
        } else {
            // A NUL trail makes an invalid code, so the walk never passes the end.
            if (char_gbk2utf8(PairAt(p), sChar) != 0) return -1;
            nChar = static_cast<int>(strlen(sChar));
        }
        // Using >= keeps one byte for the NUL: a three-byte character at nLen 0 needs a capacity
        // of 4. The test also runs when pOut is null.
        if (nLen + nChar >= nCapacity) return -1;
        if (pOut) {
            // Copying the NUL along keeps the output terminated after every character, also when a
            // later one fails.
            memcpy(pOut + nLen, sChar, static_cast<size_t>(nChar) + 1);
        }
        nLen += nChar;
        // The step follows the input byte, not nChar, because a two-byte GBK code may become three
        // UTF-8 bytes.
        p += static_cast<unsigned char>(*p) < 0x80 ? 1 : 2;
    }
    return nLen;
}

int buffer_gbk2big5(const char* sIn, char* pOut)
{
    if (!sIn) return -1;
    if (pOut) *pOut = 0;
    int nLen = 0;
    for (const char* p = sIn; *p;) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            if (pOut) {
                pOut[nLen] = *p;
                pOut[nLen + 1] = 0;
            }
            ++nLen;
            ++p;
            continue;
        }
        char sChar[3];
        if (char_gbk2big5(PairAt(p), sChar) != 0) return -1;
        if (pOut) memcpy(pOut + nLen, sChar, 3);
        nLen += 2;
        p += 2;
    }
    return nLen;
}

namespace {

// The byte walk of both file converters; pWrite writes one pair's output.
template <typename WritePair>
int ConvertFile(const char* sInFile, const char* sOutFile, WritePair writePair)
{
    if (!sInFile || !sOutFile) return -1;
    FILE* in = fopen(sInFile, "rb");
    if (!in) return -1;
    FILE* out = fopen(sOutFile, "wb");
    if (!out) {
        fclose(in);
        return -1;
    }
    int c;
    while ((c = fgetc(in)) != EOF) {
        // Unlike the buffer walk, this one also copies NUL bytes and goes on to the end of the
        // file.
        if (c < 0x80) {
            fputc(c, out);
            continue;
        }
        int nTrail = fgetc(in);
        // EOF is negative and would set all the upper bits of the code; 0xFF instead yields a pair
        // that cd2sub rejects.
        if (nTrail == EOF) nTrail = 0xFF;
        writePair((static_cast<unsigned int>(c) << 8) | static_cast<unsigned int>(nTrail), out);
    }
    fclose(in);
    fclose(out);
    return 0;
}

}  // namespace

int file_gbk2utf8(const char* sInFile, const char* sOutFile)
{
    return ConvertFile(sInFile, sOutFile, [](unsigned int nCode, FILE* out) {
        char sChar[4];
        if (char_gbk2utf8(nCode, sChar) == 0) fputs(sChar, out);
    });
}

int file_gbk2big5(const char* sInFile, const char* sOutFile, const char* sReplace)
{
    // A std::string must not be built from a null pointer, hence the test.
    const std::string sSubst = sReplace ? sReplace : "";
    return ConvertFile(sInFile, sOutFile, [&sSubst](unsigned int nCode, FILE* out) {
        char sChar[3];
        if (char_gbk2big5(nCode, sChar) == 0)
            fwrite(sChar, 1, 2, out);
        else
            fwrite(sSubst.data(), 1, sSubst.size(), out);
    });
}
