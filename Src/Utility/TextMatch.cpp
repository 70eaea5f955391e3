/*
 * Compares GBK fragments with document text while skipping spacing and short markup, and scores
 * how alike two texts are. StrMatch tries the start of the second text first and falls back on
 * StrLocate, which searches all of it byte by byte. GBKFind, prefixMatch and ComputeSim step by
 * whole characters instead, through CharLen. Nothing is kept between calls except what the caller
 * hands on in the reference arguments.
 */
#include "Utility/TextMatch.h"

#include <cstring>
#include <strings.h>

namespace {

// A lead byte with just the NUL after it counts as one byte, so a loop that adds this length
// cannot step over the end of the text.
size_t CharLen(const char* p)
{
    return (static_cast<unsigned char>(p[0]) >= 0x80 && p[1]) ? 2 : 1;
}

bool IsLocateBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r';
}

bool IsMatchBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Past a "<...>" (or "[...]") whose closing byte lies within the next 15
// bytes; p unchanged otherwise.
const char* SkipShortMark(const char* p, char cOpen, char cClose)
{
    if (*p != cOpen) return p;
    for (int i = 1; i <= 15 && p[i]; ++i)
        if (p[i] == cClose) return p + i + 1;
    return p;
}

}  // namespace

size_t GBKFind(const std::string& sText, const char* sPattern, size_t nFrom)
{
    size_t nLen = sPattern ? std::strlen(sPattern) : 0;
    if (nLen == 0) return std::string::npos;
    // Stepping by CharLen keeps i on character starts: in the bytes B0 A1 B0 A2 the pattern A1 B0
    // is tested at 0 and 2, not at 1, and is not found.
    for (size_t i = nFrom; i + nLen <= sText.size(); i += CharLen(sText.c_str() + i))
        if (sText.compare(i, nLen, sPattern) == 0) return i;
    return std::string::npos;
}

int StrLocate(const char* sStr, const char* sStrPattern, int& nStart, int& nEnd, int& offset)
{
    if (sStr == nullptr || sStrPattern == nullptr) return -1;
    if (offset < 0) offset = 0;
    int nTextEnd = static_cast<int>(std::strlen(sStr));
    if (offset > nTextEnd) return -1;
    int nFirst = 0;
    while (IsLocateBlank(sStrPattern[nFirst])) ++nFirst;
    char cAnchor = sStrPattern[nFirst];
    if (cAnchor == 0) return -1;

    const char* pAnchor = std::strchr(sStr + offset, cAnchor);
    while (pAnchor != nullptr) {
        nStart = static_cast<int>(pAnchor - sStr);
        int i = nStart, j = nFirst, nLastEnd = nStart;
        // The pattern's end is tested before the text's, so a match that finishes on the last byte
        // is whole, not partial. Pattern "ab cd" in "xxab c" starts at 2, meets the end of the
        // text at 6 and returns 4: the skipped blank counts as consumed.
        for (;;) {
            while (IsLocateBlank(sStrPattern[j])) ++j;
            if (sStrPattern[j] == 0) {
                nEnd = nLastEnd;
                return 0;
            }
            while (i < nTextEnd && IsLocateBlank(sStr[i])) ++i;
            if (i >= nTextEnd) {
                nEnd = nTextEnd;
                offset -= nEnd;
                return j;
            }
            if (sStr[i] != sStrPattern[j]) break;
            ++i;
            ++j;
            // Set after a matched byte, not after skipped blanks, so nEnd leaves out blanks that
            // follow the match.
            nLastEnd = i;
        }
        pAnchor = std::strchr(sStr + nStart + 1, cAnchor);
    }
    return -1;
}

bool StrMatch(const char* sStr1, const char* sStr2, int& nStart, int nMaxMatchLen)
{
    nStart = 0;
    if (sStr1 == nullptr || sStr2 == nullptr) return false;
    const char* p = sStr1;
    const char* q = sStr2;
    int nMatched = 0, nAscii = 0;
    for (;;) {
        // Repeats until a pass moves nothing, since marks and blanks may alternate, as in "<b>
        // <i>x".
        for (const char* pOld = nullptr; pOld != p;) {
            pOld = p;
            while (IsMatchBlank(*p)) ++p;
            p = SkipShortMark(p, '<', '>');
        }
        for (const char* qOld = nullptr; qOld != q;) {
            qOld = q;
            while (IsMatchBlank(*q)) ++q;
            q = SkipShortMark(q, '[', ']');
        }
        if (*p == 0 || (nMaxMatchLen != -1 && nMatched >= nMaxMatchLen)) return nMatched >= 1;
        if (*p != *q) break;
        ++nMatched;
        if (static_cast<unsigned char>(*p) < 0x80) ++nAscii;
        ++p;
        ++q;
    }
    // StrLocate skips blanks but no marks. A partial match at the end of sStr2 is enough once it
    // has consumed nMaxMatchLen pattern bytes; nStart stays 0 unless this search succeeds.
    if (std::strlen(sStr1) >= 3) {
        int nEnd = 0, nOffset = 0, nFound = 0;
        int nResult = StrLocate(sStr2, sStr1, nFound, nEnd, nOffset);
        if (nResult == 0 || (nMaxMatchLen > 0 && nResult >= nMaxMatchLen)) {
            nStart = nFound;
            return true;
        }
    }
    return nAscii >= 4;
}

int prefixMatch(const char* sStr1, const char* sStr2, std::string& prefix)
{
    prefix.clear();
    if (sStr1 == nullptr || sStr2 == nullptr) return 0;
    const char* p = sStr1;
    const char* q = sStr2;
    for (;;) {
        while (IsLocateBlank(*p)) ++p;
        while (IsLocateBlank(*q)) ++q;
        if (*p == 0 || *q == 0) break;
        size_t n = CharLen(p);
        if (CharLen(q) != n || std::strncmp(p, q, n) != 0) break;
        prefix.append(p, n);
        p += n;
        q += n;
    }
    return static_cast<int>(prefix.size());
}

double ComputeSim(const char* sStr1, const char* sStr2)
{
    bool bHas1 = sStr1 && *sStr1, bHas2 = sStr2 && *sStr2;
    // Settled here because the divisions below need both lengths above 0: two nulls or two empty
    // texts give 1, a filled sStr1 against nothing gives 0, the rest 0.5.
    if (!bHas1 || !bHas2) {
        if ((!sStr1 && !sStr2) || (sStr1 && sStr2 && !bHas1 && !bHas2)) return 1;
        return bHas1 ? 0 : 0.5;
    }
    if (strcasecmp(sStr1, sStr2) == 0) return 1;
    std::string s2 = sStr2;
    double len1 = static_cast<double>(std::strlen(sStr1)), len2 = static_cast<double>(s2.size());
    if (GBKFind(s2, sStr1) != std::string::npos) return len1 / len2;

    double s = 0;
    size_t pos = 0;
    for (const char* c = sStr1; *c;) {
        size_t n = CharLen(c);
        std::string sChar(c, n);
        c += n;
        // pos is the last hit itself, not the byte after it. A hit n bytes after pos earns the
        // full length, another one from pos on 0.9 of it, one found just before pos 0.6. "abd"
        // against "abcd" gives 0.9 + 1 + 0.9 = 2.8, and 2.8 * 2.8 / 12 is about 0.65.
        size_t at = GBKFind(s2, sChar.c_str(), pos);
        if (at != std::string::npos) {
            s += at == pos + n ? n * 1.0 : n * 0.9;
            pos = at;
        } else if (GBKFind(s2, sChar.c_str()) != std::string::npos) {
            s += n * 0.6;
        }
    }
    // sStr1 cannot match more bytes than sStr2 holds; without this a longer
    // sStr1 scores above 1.
    if (s > len2) s = len2;
    return s * s / (len1 * len2);
}
