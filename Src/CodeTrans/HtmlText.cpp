/*
 * Turns HTML, percent-encoded and GBK search text into plainer forms, working byte by byte on
 * caller-owned buffers. vHtmlToText runs two passes: the first decodes markup through a
 * CHtmlWriter, which enforces the size limit, and the second squeezes blanks in place. It shares
 * x2c with iURIDecode and takes its UTF-8 encoding from unicode_to_utf8_one. str_normalization is
 * separate and rewrites a GBK line over itself, which works because no step writes more bytes than
 * it reads.
 */
#include "CodeTrans/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "CodeTrans/Utf8Coder.h"
#include "Utility/GBKChar.h"

char x2c(const char* from)
{
    // Clearing bit 0x20 makes small letters capital, so 'a' and 'A' both give 65 - 55 = 10. For
    // "4a" the result is 4 * 16 + 10 = 74, 'J'.
    auto digit = [](signed char c) { return c <= 0x40 ? c - 0x30 : (c & 0xDF) - 55; };
    return static_cast<char>(digit(static_cast<signed char>(from[0])) * 16 +
                             digit(static_cast<signed char>(from[1])));
}

int iURIDecode(const char* pInPut, int iInPutLen, char* pOutPut, int& iOutPutLen)
{
    int nOut = 0;
    for (int i = 0; pInPut && pOutPut && i < iInPutLen;) {
        // A '%' with fewer than two bytes after it is copied as it stands. Each step writes one
        // byte for one or three read, so the output is never longer than the input.
        if (pInPut[i] == '%' && i + 2 < iInPutLen) {
            pOutPut[nOut++] = x2c(pInPut + i + 1);
            i += 3;
        } else {
            pOutPut[nOut++] = pInPut[i++];
        }
    }
    iOutPutLen = nOut;
    return 0;
}

namespace {

// Position of sNeedle in [nFrom, nEnd) of p, or -1.
long FindIn(const char* p, long nFrom, long nEnd, const char* sNeedle)
{
    const long nLen = static_cast<long>(std::strlen(sNeedle));
    for (long i = nFrom; i + nLen <= nEnd; ++i)
        if (!std::memcmp(p + i, sNeedle, nLen)) return i;
    return -1;
}

long FindByte(const char* p, long nFrom, long nEnd, char c)
{
    for (long i = nFrom; i < nEnd; ++i)
        if (p[i] == c) return i;
    return -1;
}

// Small letters do not count, so vHtmlToText decodes "%2F" to '/' but leaves "%2f" as text.
bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Output cursor for the first pass of vHtmlToText. It never writes the terminator itself but keeps
// one byte free for it.
class CHtmlWriter {
public:
    // A capacity of 1 leaves room 0, enough for the NUL alone; a capacity of 0 becomes -1 and
    // turns the check off.
    CHtmlWriter(char* pOut, long nCapacity) : m_pOut(pOut), m_nRoom(nCapacity ? nCapacity - 1 : -1) {}
    // False when the bytes would not fit; the pass then stops.
    bool Put(const char* p, long n)
    {
        // The bytes go in whole or not at all, so a multi-byte character is never cut by the
        // limit.
        if (m_nRoom >= 0 && m_nLen + n > m_nRoom) return false;
        std::memcpy(m_pOut + m_nLen, p, n);
        m_nLen += n;
        return true;
    }
    bool Put(char c) { return Put(&c, 1); }
    char Last() const { return m_nLen ? m_pOut[m_nLen - 1] : 0; }
    bool Empty() const { return m_nLen == 0; }
    long Length() const { return m_nLen; }

private:
    char* m_pOut;
    long m_nRoom;  // -1: no limit
    long m_nLen = 0;
};

}  // namespace

int vHtmlToText(const char* pInPut, int iInPutLen, char* pOutPut, int& iOutPutLen)
{
    if (!pOutPut) {
        iOutPutLen = 0;
        return 0;
    }
    if (iOutPutLen < 0) iOutPutLen = 0;
    const char* p = pInPut ? pInPut : "";
    const long nEnd = pInPut && iInPutLen > 0 ? iInPutLen : 0;
    long i = 0;
    if (nEnd >= 3 && !std::memcmp(p, "\xEF\xBB\xBF", 3)) i = 3;
    CHtmlWriter out(pOutPut, iOutPutLen);

    bool bFull = false;
    while (i < nEnd && !bFull) {
        const char c = p[i];
        // The byte after '<' decides: in "a < b" it is a blank, so the '<' stays text. An opening
        // whose end is not found leaves nJump at -1 and is copied as text too.
        if (c == '<' && i + 1 < nEnd &&
            (std::isalpha(static_cast<unsigned char>(p[i + 1])) || p[i + 1] == '/' || p[i + 1] == '!' ||
             p[i + 1] == '?')) {
            long nJump = -1;
            if (i + 4 < nEnd && !std::memcmp(p + i, "<!--", 4)) {
                long nClose = FindIn(p, i + 4, nEnd, "-->");
                if (nClose >= 0) nJump = nClose + 3;
            } else if (nEnd - i >= 16 && !strncasecmp(p + i + 1, "script>", 7)) {
                // i + 8 is the first byte after "<script>". The block is dropped up to the '>' of
                // its closing tag, so the script's code does not reach the text.
                long nClose = FindIn(p, i + 8, nEnd, "</s");
                if (nClose < 0) nClose = FindIn(p, i + 8, nEnd, "</S");
                long nGt = nClose >= 0 ? FindByte(p, nClose, nEnd, '>') : -1;
                if (nGt >= 0) nJump = nGt + 1;
            } else {
                // The '>' must come within 499 bytes after the '<'; otherwise a stray '<' could
                // swallow a long stretch of text.
                long nGt = FindByte(p, i + 1, std::min(nEnd, i + 500), '>');
                if (nGt >= 0) nJump = nGt + 1;
            }
            if (nJump >= 0) {
                bFull = !out.Put(' ');
                i = nJump;
                continue;
            }
        } else if (c == '&' && i + 1 < nEnd) {
            long nSemi = FindByte(p, i + 1, nEnd, ';');
            if (nSemi >= 0) {
                // At most eight characters fit between "&#" and ';', so N stays below 100,000,000.
                // In "&#65;" the ';' is 4 bytes on and N becomes 65, written as 'A'. A negative N
                // writes nothing.
                if (p[i + 1] == '#' && nSemi - i <= 10) {
                    // Decimal only, as atoi reads it: blanks, a sign, digits.
                    long k = i + 2;
                    while (k < nSemi && p[k] == ' ') ++k;
                    bool bNeg = false;
                    if (k < nSemi && (p[k] == '+' || p[k] == '-')) bNeg = p[k++] == '-';
                    long long N = 0;
                    while (k < nSemi && std::isdigit(static_cast<unsigned char>(p[k])) && N < (1LL << 32))
                        N = N * 10 + (p[k++] - '0');
                    if (bNeg) N = -N;
                    if (N >= 127 && N <= 254) {
                        bFull = !out.Put(' ');
                    } else if (N > 0x10FFFF || (N >= 0xD800 && N <= 0xDFFF)) {
                        // No character: its bytes would be no UTF-8.
                        bFull = !out.Put("\xEF\xBF\xBD", 3);
                    } else if (N >= 1) {
                        // A value of 0 would be a NUL that ends the text; it gives nothing.
                        unsigned char buf[6];
                        // Six bytes is the least size unicode_to_utf8_one accepts, even for a
                        // character that needs fewer.
                        int n = unicode_to_utf8_one(static_cast<unsigned long>(N), buf, sizeof buf);
                        bFull = !out.Put(reinterpret_cast<char*>(buf), n);
                    }
                    i = nSemi + 1;
                    continue;
                }
                // "&lt;" and "&gt;" must be tested before the general rule for names below, which
                // would turn them into blanks.
                if (nEnd - i >= 4 && !std::memcmp(p + i, "&lt;", 4)) {
                    bFull = !out.Put('<');
                    i += 4;
                    continue;
                }
                if (nEnd - i >= 4 && !std::memcmp(p + i, "&gt;", 4)) {
                    bFull = !out.Put('>');
                    i += 4;
                    continue;
                }
                // Other named references, "&amp;" included, become one blank. The limit on the
                // distance keeps an '&' in running text from swallowing everything up to a far
                // ';'.
                if (std::isalpha(static_cast<unsigned char>(p[i + 1])) && nSemi - i < 10) {
                    bFull = !out.Put(' ');
                    i = nSemi + 1;
                    continue;
                }
            }
        } else if (c == '%' && i + 2 < nEnd && IsUpperHex(p[i + 1]) && IsUpperHex(p[i + 2])) {
            // As with "&#0;", a NUL would end the text.
            const char cByte = x2c(p + i + 1);
            if (cByte) bFull = !out.Put(cByte);
            i += 3;
            continue;
        } else if (c == 0 && i + 1 < nEnd && p[i + 1] == 0) {
            // The last NUL of a run is still copied, and the second pass ends the text there.
            ++i;
            continue;
        } else if (c == 'n' && i + 5 < nEnd && !std::memcmp(p + i, "nbsp;", 5)) {
            // Catches what is left of a doubly escaped blank: in "&amp;nbsp;" the "&amp;" has
            // already become a blank.
            i += 5;
            continue;
        }
        // Only literal blanks are held back here. Those written for tags and references may still
        // form runs, which is why a second pass follows.
        if (!(c == ' ' && !out.Empty() && out.Last() == ' ')) bFull = !out.Put(c);
        ++i;
    }
    pOutPut[out.Length()] = 0;

    // Second pass: no leading blanks, one blank for each run.
    char* pRead = pOutPut;
    // pWrite never gets ahead of pRead, so the text can be squeezed within the same buffer.
    char* pWrite = pOutPut;
    while (*pRead == ' ') ++pRead;
    for (; *pRead; ++pRead) {
        if (*pRead == ' ' && pWrite > pOutPut && pWrite[-1] == ' ') continue;
        *pWrite++ = *pRead;
    }
    *pWrite = 0;
    iOutPutLen = static_cast<int>(pWrite - pOutPut);
    return 0;
}

size_t str_normalization(char* sLine, size_t nLen, bool bQueryPaser)
{
    if (!sLine || nLen == 0) return 0;
    // Each list is matched by whole two-byte characters.
    static const char sOpen[] = "（【";
    // sChar holds one two-byte character, so the entries of these lists can match only as GBK
    // bytes.
    static const char sClose[] = "）】";
    static const char sQuote[] = "“”‘＇";
    static const char sTab[] = "＼｜，．。、－—\xAA\xA4　";
    size_t nOut = 0;
    for (size_t i = 0; i < nLen;) {
        unsigned char c = static_cast<unsigned char>(sLine[i]);
        if (c >= 0x80 && i + 1 < nLen) {
            // Full-width digits and letters have lead A3 and a trail of ASCII code + 0x80: B5 -
            // 0x80 = 0x35, '5'. Capitals lose only 0x60, so C1 gives 0x61, 'a', already a small
            // letter.
            unsigned char t = static_cast<unsigned char>(sLine[i + 1]);
            char sChar[3] = {sLine[i], sLine[i + 1], 0};
            if (CC_Find(sOpen, sChar))
                sLine[nOut++] = '(';
            else if (CC_Find(sClose, sChar))
                sLine[nOut++] = ')';
            else if (CC_Find(sQuote, sChar))
                sLine[nOut++] = '"';
            else if (CC_Find(sTab, sChar))
                sLine[nOut++] = '\t';
            else if (c == 0xA3 && t >= 0xB0 && t <= 0xB9)
                sLine[nOut++] = static_cast<char>(t - 0x80);
            else if (c == 0xA3 && t >= 0xC1 && t <= 0xDA)
                sLine[nOut++] = static_cast<char>(t - 0x60);
            else if (c == 0xA3 && t >= 0xE1 && t <= 0xFA)
                sLine[nOut++] = static_cast<char>(t - 0x80);
            else {
                sLine[nOut++] = sChar[0];
                sLine[nOut++] = sChar[1];
            }
            i += 2;
            continue;
        }
        // A lead byte that ends the input also comes here and is copied unchanged.
        char cOut = sLine[i];
        if (!bQueryPaser && (cOut == ',' || cOut == '/' || cOut == '_'))
            cOut = '\t';
        else if (cOut >= 'A' && cOut <= 'Z')
            cOut = static_cast<char>(cOut - 'A' + 'a');
        sLine[nOut++] = cOut;
        ++i;
    }
    // nOut can equal nLen, so sLine must have room for nLen + 1 bytes.
    sLine[nOut] = 0;
    return nOut;
}

size_t zipname_normalization(char* sLine, size_t nLen, bool bQueryPaser)
{
    return str_normalization(sLine, nLen, bQueryPaser);
}
