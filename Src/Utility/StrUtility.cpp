/*
 * Small text, number and list helpers that mostly keep no state; the exception is CStrToken, which
 * remembers its place in a line between calls. The text routines work on bytes and, where
 * characters matter, take a byte of 0x80 or more together with the next one as a character.
 * Several tokenizers cut the caller's buffer in place by writing NULs, while the splitters that
 * return vectors leave the input alone. The list routines walk two ascending lists in step and
 * depend on that order.
 */
#include "Utility/StrUtility.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The test for NUL is needed because strchr also finds the terminator of the set, which would make
// the end of a text look like a delimiter. A null set matches nothing.
bool IsIn(char c, const char* sSet)
{
    return c && sSet && std::strchr(sSet, c) != nullptr;
}

bool IsBlankTabCR(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsBlankOrBreak(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The cast matters where plain char is signed: there such bytes are negative and would never reach
// 0x80.
bool IsHigh(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

bool IsDigitByte(char c)
{
    return c >= '0' && c <= '9';
}

void CutTrailingBreaks(std::string& s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
}

}  // namespace

// Returns the next token inside the caller's buffer, ended by a NUL written over its separator. A
// non-null pStart begins a line; null goes on where the last call stopped. With "a,b" and ",", the
// first call returns "a" and the second puts the comma back, skips it and returns "b". If the
// caller stops early, the last NUL stays in the buffer.
char* CStrToken::GetToken(char* pStart, char* pEnd, const char* sDelimiter)
{
    if (pStart) {
        m_pLineStart = m_pTokenEnd = pStart;
        // A separator pending from an earlier line must be forgotten, or the restore below would
        // write it over the first byte of the new line.
        m_cSep = 0;
        m_pLineEnd = pEnd ? pEnd : pStart + std::strlen(pStart);
    } else if (pEnd) {
        m_pLineEnd = pEnd;
    }
    if (!m_pTokenEnd || m_pTokenEnd >= m_pLineEnd) return nullptr;
    if (m_cSep) {
        *m_pTokenEnd = m_cSep;
        m_cSep = 0;
    }
    m_vecSep.clear();

    // Blanks, tabs and carriage returns are skipped ahead of a token but do not end one unless
    // they are delimiters: "a b, c" split at "," gives "a b" and "c".
    char* p = m_pTokenEnd;
    while (p < m_pLineEnd && *p && (IsBlankTabCR(*p) || IsIn(*p, sDelimiter))) ++p;
    m_pTokenEnd = p;
    if (p >= m_pLineEnd) {
        m_bOutputSep = true;
        return nullptr;
    }

    char* q = p;
    while (q < m_pLineEnd && *q) {
        if (!IsIn(*q, sDelimiter)) {
            ++q;
            continue;
        }
        if (m_bEnglish && q + 1 < m_pLineEnd && q[1] && !IsIn(q[1], sDelimiter)) {
            // 3.14 and 1,000 stay whole; a full stop before a word joins it too.
            bool bKeep = (*q == '.' && q[1] != '.') ||
                         (*q == ',' && q > p && IsDigitByte(q[-1]) && IsDigitByte(q[1]));
            if (bKeep) {
                ++q;
                continue;
            }
        }
        break;
    }

    if (q > p && q < m_pLineEnd && *q) {
        m_cSep = *q;
        *q = 0;
        m_bOutputSep = false;
        m_vecSep.push_back(m_cSep);
        // The whole run up to the next token is recorded, though only its first byte was
        // overwritten: after "a" in "a, b" the list holds a comma and a blank.
        for (char* r = q + 1; r < m_pLineEnd && *r && (IsBlankTabCR(*r) || IsIn(*r, sDelimiter)); ++r)
            m_vecSep.push_back(*r);
    } else {
        m_bOutputSep = true;
    }
    m_pTokenEnd = q;
    return q > p ? p : nullptr;
}

// Splits a copy, since the tokenizer writes into its buffer. Runs of delimiters yield no empty
// entries, and a piece made only of line breaks is dropped: "a,,b" with a final newline gives "a"
// and "b".
int GetStrVector(const char* sLine, const char* pDelimiter, std::vector<std::string>& vecResult)
{
    vecResult.clear();
    if (!sLine) return 0;
    std::string sCopy = sLine;
    CStrToken token(false);
    for (char* p = token.GetToken(sCopy.data(), nullptr, pDelimiter); p;
         p = token.GetToken(nullptr, nullptr, pDelimiter)) {
        std::string s = p;
        CutTrailingBreaks(s);
        if (!s.empty()) vecResult.push_back(s);
    }
    return static_cast<int>(vecResult.size());
}

// Keeps its place only in pUnitNext, which is null after the last unit. "a;b" gives "a" with
// pUnitNext at "b". If only separators are left, the result is an empty string, not null.
char* StrToken(char* sLine, const char* pSeperator, char*& pUnitNext)
{
    pUnitNext = nullptr;
    if (!sLine) return nullptr;
    char* p = sLine;
    while (*p && IsIn(*p, pSeperator)) ++p;
    char* q = p;
    while (*q && !IsIn(*q, pSeperator)) ++q;
    if (*q) {
        *q = 0;
        pUnitNext = q + 1;
    }
    return p;
}

// Returns the next non-blank line, cut in place. pNextRet points at the byte overwritten with NUL
// and chSep holds its old value, so the caller must put chSep back there before going on from
// pNextRet; otherwise the next call sees the end of the text. Both stay zero when the line reaches
// the end.
char* StrLine(char* pCur, char*& pNextRet, char& chSep, int* n_pStatus, bool bInvalidCharConsidered)
{
    if (n_pStatus) *n_pStatus = 0;
    chSep = 0;
    pNextRet = nullptr;
    if (!pCur) return nullptr;
    char* p = pCur;
    while (IsBlankOrBreak(*p)) ++p;
    if (!*p) return nullptr;

    char* pEnd = p;
    while (*pEnd && *pEnd != '\r' && *pEnd != '\n') ++pEnd;

    if (bInvalidCharConsidered) {
        // Only a mark on this line can open a block; searching the rest of the
        // text for it on every line made a walk quadratic.
        char* pOpen = static_cast<char*>(memmem(p, static_cast<size_t>(pEnd - p), "^^", 2));
        if (pOpen) {
            char* pClose = std::strstr(pOpen + 2, "^^");
            if (pClose) {
                // A block at the start of the line is returned without its marks, may span several
                // lines and sets the status to 1. One further along ends the line in front of it:
                // "ab^^x^^" gives "ab" first, then "x" once chSep is restored. An opening mark
                // without a closing one is plain text.
                if (pOpen == p) {
                    *pClose = 0;
                    p = pOpen + 2;
                    pEnd = pClose + 2;
                    if (n_pStatus) *n_pStatus = 1;
                } else {
                    pEnd = pOpen;
                }
            }
        }
    }

    if (*pEnd) {
        chSep = *pEnd;
        *pEnd = 0;
        pNextRet = pEnd;
    }
    return p;
}

// The delimiter counts as one whole string, and empty pieces are dropped: "a||b||||c" at "||"
// gives "a", "b" and "c". Without a usable delimiter the whole text is one piece. Text made only
// of delimiters returns true with an empty vector.
bool gfn_bSplit(const char* lpszText, std::vector<std::string>& vResult, const char* lpszDelimiter)
{
    vResult.clear();
    if (!lpszText || !*lpszText) return false;
    const std::string sText = lpszText;
    const size_t nDelim = lpszDelimiter ? std::strlen(lpszDelimiter) : 0;
    if (nDelim == 0 || sText.find(lpszDelimiter) == std::string::npos) {
        vResult.push_back(sText);
        return true;
    }
    size_t nStart = 0;
    while (nStart <= sText.size()) {
        size_t nPos = sText.find(lpszDelimiter, nStart);
        if (nPos == std::string::npos) nPos = sText.size();
        if (nPos > nStart) vResult.push_back(sText.substr(nStart, nPos - nStart));
        nStart = nPos + nDelim;
    }
    return true;
}

// Here each byte of lpszDelimiter separates on its own, unlike in gfn_bSplit. Only the first
// 10,000 bytes of the text are split; the rest is ignored.
bool gfn_bSplitOR(const char* lpszText, std::vector<std::string>& vResult, const char* lpszDelimiter)
{
    vResult.clear();
    if (!lpszText || !*lpszText) return false;
    const size_t nLen = strnlen(lpszText, 10000);
    std::string sPiece;
    for (size_t i = 0; i < nLen; ++i) {
        if (IsIn(lpszText[i], lpszDelimiter)) {
            if (!sPiece.empty()) vResult.push_back(sPiece);
            sPiece.clear();
        } else {
            sPiece += lpszText[i];
        }
    }
    if (!sPiece.empty()) vResult.push_back(sPiece);
    return true;
}

const char* Vector2Str(const std::vector<std::string>& vecResult, const char* pDelimiter,
                       std::string& sResult)
{
    sResult.clear();
    for (size_t i = 0; i < vecResult.size(); ++i) {
        sResult += vecResult[i];
        // An empty element adds no delimiter either, so "a", "" and "b" joined with "," give
        // "a,b".
        if (!vecResult[i].empty() && i + 1 < vecResult.size() && pDelimiter) sResult += pDelimiter;
    }
    return sResult.c_str();
}

bool gfn_bTrimWord(std::string& sWord)
{
    if (sWord.empty()) return false;
    // Unsigned parameters are needed for the comparisons: a signed char could never equal 0xA1.
    auto isWideSpace = [](unsigned char a, unsigned char b) {
        return (a == 0xA1 && b == 0xA1) || (a == 0xA3 && b == 0xA0);
    };
    size_t nStart = 0, nEnd = sWord.size();
    for (;;) {
        if (nStart < nEnd && IsBlankOrBreak(sWord[nStart])) {
            ++nStart;
        } else if (nStart + 1 < nEnd && isWideSpace(sWord[nStart], sWord[nStart + 1])) {
            nStart += 2;
        } else {
            break;
        }
    }
    for (;;) {
        if (nEnd > nStart && IsBlankOrBreak(sWord[nEnd - 1])) {
            --nEnd;
        } else if (nEnd >= nStart + 2 && isWideSpace(sWord[nEnd - 2], sWord[nEnd - 1])) {
            nEnd -= 2;
        } else {
            break;
        }
    }
    sWord = sWord.substr(nStart, nEnd - nStart);
    // False is returned only for input that was already empty; a word of nothing but blanks
    // becomes empty and still returns true.
    return true;
}

void trim(std::string& s, char ch)
{
    size_t nStart = s.find_first_not_of(ch);
    if (nStart == std::string::npos) {
        s.clear();
        return;
    }
    s = s.substr(nStart, s.find_last_not_of(ch) - nStart + 1);
}

int gfn_vReplaceSubstr(std::string& sString, const char* sSubOld, const char* sSubNew)
{
    if (sString.empty() || !sSubOld || !*sSubOld) return 0;
    const size_t nOld = std::strlen(sSubOld);
    const std::string sNew = sSubNew ? sSubNew : "";
    int nCount = 0;
    // The search resumes behind the inserted text, so a replacement that contains the old string
    // cannot loop: "a" to "aa" turns "aba" into "aabaa" and returns 2.
    for (size_t nPos = sString.find(sSubOld); nPos != std::string::npos;
         nPos = sString.find(sSubOld, nPos + sNew.size())) {
        sString.replace(nPos, nOld, sNew);
        ++nCount;
    }
    return nCount;
}

std::string CsvField(const std::string& s, bool bAlwaysQuote)
{
    if (!bAlwaysQuote && s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q;
    q.reserve(s.size() + 2);
    q += '"';
    for (char c : s) {
        // A quote inside the field is doubled, so a"b becomes "a""b" with the outer quotes.
        if (c == '"') q += '"';
        q += c;
    }
    q += '"';
    return q;
}

std::string replaceChar(const std::string& src, char ch, const std::string& s)
{
    std::string sOut;
    for (char c : src) {
        if (c == ch) sOut += s;
        else sOut += c;
    }
    return sOut;
}

// Compacts in place and zeroes the freed tail: "a-b-" with length 4 becomes "ab" and two NULs, and
// 2 is returned. If nothing is removed, no terminator is added.
size_t deleteChar(char* source, size_t nLen, char ch)
{
    if (!source || nLen == 0) return 0;
    size_t j = 0;
    for (size_t i = 0; i < nLen; ++i) {
        if (source[i] != ch) source[j++] = source[i];
    }
    std::memset(source + j, 0, nLen - j);
    return j;
}

void toLower(std::string& s)
{
    toLower(s.data(), s.size());
}

void toLower(char* s, size_t nLen)
{
    if (!s) return;
    for (size_t i = 0; i < nLen; ++i) {
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
    }
}

bool isLetter(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

bool isDigit(char ch)
{
    return IsDigitByte(ch);
}

int countChar(const char* s, size_t nLen, int ch)
{
    if (!s) return 0;
    int nCount = 0;
    size_t i = 0;
    while (i < nLen) {
        int nCode;
        if (IsHigh(s[i]) && i + 1 < nLen) {
            // Both bytes are taken as signed, so ch must be formed the same way: 0xB0 0xA1 is -80
            // * 256 - 95 = -20575 here, whereas GetCharCode gives 45217 for the same pair.
            nCode = static_cast<signed char>(s[i]) * 256 + static_cast<signed char>(s[i + 1]);
            i += 2;
        } else {
            nCode = static_cast<signed char>(s[i]);
            i += 1;
        }
        if (nCode == ch) ++nCount;
    }
    return nCount;
}

// Moves i past the character read, by two bytes for a pair and by one otherwise, so a loop needs
// no step of its own. The caller must make sure that i is below nSize. ASCII capitals come back in
// lower case.
int GetCharCode(const char* sLine, int& i, int nSize)
{
    const unsigned char c = static_cast<unsigned char>(sLine[i]);
    if (c >= 0x80 && i + 1 < nSize) {
        int nCode = c * 256 + static_cast<unsigned char>(sLine[i + 1]);
        i += 2;
        return nCode;
    }
    i += 1;
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Splits at the first delimiter, so "a/b/c" at "/" gives "a" and "b/c". Both parts are trimmed,
// but an entry without the delimiter is taken over as it is, with an empty sPos.
bool gfn_bGetWordPos(const std::string& sEntry, std::string& sWord, std::string& sPos,
                     const char* sDelimiter)
{
    sWord.clear();
    sPos.clear();
    if (sEntry.empty()) return false;
    size_t nPos = (sDelimiter && *sDelimiter) ? sEntry.find(sDelimiter) : std::string::npos;
    if (nPos == std::string::npos) {
        sWord = sEntry;
        return true;
    }
    sWord = sEntry.substr(0, nPos);
    sPos = sEntry.substr(nPos + std::strlen(sDelimiter));
    gfn_bTrimWord(sWord);
    gfn_bTrimWord(sPos);
    return !sWord.empty();
}

void TextIndent(std::string& sResult, int nCount, char ch)
{
    sResult += "\r\n";
    // A negative count must not get here, as the cast would turn it into a huge length.
    if (nCount > 0) sResult.append(static_cast<size_t>(nCount), ch);
}

size_t strlen_nospace(const char* sStr)
{
    size_t n = 0;
    for (const char* p = sStr; p && *p; ++p) {
        if (!IsBlankOrBreak(*p)) ++n;
    }
    return n;
}

// Takes the nearest start mark at or before nLoc and the nearest end mark from nLoc on, then
// checks that no other mark lies between. In "[a]b[c]" offset 1 is inside; offset 3 finds the
// marks at 0 and 6, but the end mark at 2 closes the range before it.
bool IsInRange(const std::string& sText, const std::string& range_start, const std::string& range_end,
               size_t nLoc)
{
    if (range_start.empty() || range_end.empty() || nLoc > sText.size()) return false;
    const size_t nStart = sText.rfind(range_start, nLoc);
    if (nStart == std::string::npos) return false;
    const size_t nEnd = sText.find(range_end, nLoc);
    if (nEnd == std::string::npos) return false;
    const size_t nEndBefore = sText.find(range_end, nStart + 1);
    if (nEndBefore < nLoc) return false;
    const size_t nStartAfter = sText.find(range_start, nLoc + 1);
    // A missing later start mark gives npos, the largest size_t, and so passes this test.
    if (nStartAfter < nEnd) return false;
    return true;
}

// Stores 0 to 2^30 - 1 in one to four bytes, high byte first, with the length less one in the top
// two bits of the first. 300 is 0x012C, needs two bytes and becomes 0x41 0x2C. Other values return
// 0 and write nothing.
int int_compress(int iVal, unsigned char* sVal)
{
    if (iVal < 0 || iVal >= (1 << 30)) return 0;
    const uint32_t v = static_cast<uint32_t>(iVal);
    int nLen = v < (1u << 6) ? 1 : v < (1u << 14) ? 2 : v < (1u << 22) ? 3 : 4;
    for (int i = nLen - 1; i >= 0; --i) sVal[nLen - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
    sVal[0] = static_cast<unsigned char>((sVal[0] & 0x3F) | ((nLen - 1) << 6));
    return nLen;
}

// The first byte tells how many follow, and all of them must be present. 0x41 0x2C gives length 2
// and (1 << 8) | 0x2C = 300.
int int_uncompress(const unsigned char* sVal, int* p_iVal)
{
    const int nLen = (sVal[0] >> 6) + 1;
    uint32_t v = sVal[0] & 0x3F;
    for (int i = 1; i < nLen; ++i) v = (v << 8) | sVal[i];
    if (p_iVal) *p_iVal = static_cast<int>(v);
    return nLen;
}

// Appends four bytes and returns the new used size, which the caller must keep because nBufSize is
// passed by value. The buffer must come from new[], and its address may change. With 1,020 of
// 1,024 bytes used, fewer than 10 are free, so it moves to one of 2,044.
size_t WriteBuf(char*& pBuf, size_t nBufSize, size_t& nBufMaxSize, int nVal, bool bNet)
{
    if (!pBuf || nBufMaxSize < nBufSize + 10) {
        size_t nNewSize = nBufSize + 1024;
        char* pNew = new char[nNewSize];
        if (pBuf && nBufSize) std::memcpy(pNew, pBuf, nBufSize);
        delete[] pBuf;
        pBuf = pNew;
        nBufMaxSize = nNewSize;
    }
    uint32_t v = static_cast<uint32_t>(nVal);
    if (bNet) v = htonl(v);
    // memcpy is used because the offset need not be aligned for a 32-bit store.
    std::memcpy(pBuf + nBufSize, &v, sizeof(v));
    return nBufSize + sizeof(v);
}

int GetMaxIndex(const std::vector<float>& vecFloat)
{
    if (vecFloat.empty()) return -1;
    return static_cast<int>(std::max_element(vecFloat.begin(), vecFloat.end()) - vecFloat.begin());
}

// Needs ascending maxima and finds the first that is not below nDocID: with 9, 19 and 29, id 9
// gives 0, 10 gives 1 and 30 gives -1.
int LocateIndex(int nDocID, const std::vector<int>& vecMaxDocID)
{
    auto it = std::lower_bound(vecMaxDocID.begin(), vecMaxDocID.end(), nDocID);
    return it == vecMaxDocID.end() ? -1 : static_cast<int>(it - vecMaxDocID.begin());
}

// Keeps each a from the first list for which a + nDist is in the second: 3 and 8 against 5 and 9
// at distance 2 leave 3. Both lists must ascend. Matches are appended, so the returned size
// includes what the result held before.
size_t Intersection(const std::vector<int>& vecPrevList, const std::vector<int>& vecNextList, int nDist,
                    std::vector<int>& vecIntersectList)
{
    size_t j = 0;
    for (int a : vecPrevList) {
        // Widened to long long so that a large value plus the distance cannot overflow.
        const long long nTarget = static_cast<long long>(a) + nDist;
        while (j < vecNextList.size() && vecNextList[j] < nTarget) ++j;
        if (j < vecNextList.size() && vecNextList[j] == nTarget) {
            vecIntersectList.push_back(a);
            ++j;
        }
    }
    return vecIntersectList.size();
}

bool Not(std::vector<int>& vecListA, const std::vector<int>& vecListB)
{
    std::vector<int> vecKept;
    size_t j = 0;
    for (int a : vecListA) {
        while (j < vecListB.size() && vecListB[j] < a) ++j;
        // j stays put on a match, so repeated values in the first list all go: 1, 2, 2, 5 without
        // 2 leaves 1, 5.
        if (j < vecListB.size() && vecListB[j] == a) continue;
        vecKept.push_back(a);
    }
    const bool bRemoved = vecKept.size() != vecListA.size();
    vecListA.swap(vecKept);
    return bRemoved;
}

void SortByNumber(std::vector<std::string>& vecLines, const char* sPrefix)
{
    const size_t nPrefix = sPrefix ? std::strlen(sPrefix) : 0;
    std::vector<_index_digit> vecKeys;
    vecKeys.reserve(vecLines.size());
    for (size_t i = 0; i < vecLines.size(); ++i) {
        const std::string& s = vecLines[i];
        // The prefix is skipped by length and not compared: with "page", "page12" sorts as 12. A
        // line no longer than the prefix counts as 0.
        int nDigit = s.size() > nPrefix ? std::atoi(s.c_str() + nPrefix) : 0;
        vecKeys.push_back({static_cast<int>(i), nDigit});
    }
    std::sort(vecKeys.begin(), vecKeys.end());
    std::vector<std::string> vecSorted;
    vecSorted.reserve(vecLines.size());
    for (const _index_digit& key : vecKeys) vecSorted.push_back(std::move(vecLines[key.index]));
    vecLines.swap(vecSorted);
}

// True when the values are within about a factor of ten; the division rounds down, so 5 and 59
// pass but 5 and 60 do not.
bool IsBalancedValue(uint64_t nVal1, uint64_t nVal2)
{
    return nVal1 >= nVal2 / 10 && nVal2 * 10 >= nVal1;
}

// Finds the longest run of neighbours whose sum stays below 2^30, the earliest one on a tie. For
// 1000000000, 100000000, 5, 5 the first two are too big together, so it returns start 1 with nSize
// 3. nSize may be 1, meaning no neighbours fit together.
size_t MergeSelect(const std::vector<uint64_t>& vecLength, size_t& nSize, bool bBalanced)
{
    const uint64_t kBound = 1ull << 30;
    const uint64_t kLarge = 20ull << 20;
    nSize = 0;
    const size_t n = vecLength.size();
    if (n < 2) return 0;
    size_t nBestStart = 0, nBest = 0;
    // A start with no more than nBest entries left cannot win, so the loop ends there.
    for (size_t i = 0; i + nBest < n; ++i) {
        uint64_t nSum = vecLength[i], nMin = vecLength[i];
        size_t j = i + 1;
        for (; j < n; ++j) {
            const uint64_t v = vecLength[j];
            if (v >= kBound || nSum + v >= kBound) break;
            // Only entries of 20,971,520 or more are checked, and one passes if it is balanced
            // with either the smallest entry or the sum so far. After a lone 1000000, an entry of
            // 30000000 ends the run.
            if (bBalanced && v >= kLarge && !IsBalancedValue(v, nMin) && !IsBalancedValue(v, nSum)) break;
            nSum += v;
            nMin = std::min(nMin, v);
        }
        if (j - i > nBest) {
            nBest = j - i;
            nBestStart = i;
        }
        if (j == n) break;
    }
    nSize = nBest;
    return nBestStart;
}

namespace {

bool IsSentenceEndByte(char c)
{
    return c && std::strchr(".!;?\r\n\t", c) != nullptr;
}

bool IsSentenceEndPair(const char* p)
{
    static const char* const kEnds[] = {"。", "！", "？", "；"};
    for (const char* s : kEnds) {
        if (p[0] == s[0] && p[1] == s[1]) return true;
    }
    return false;
}

}  // namespace

int FindSentenceEnd(const char* sLine, int nLocatePos, int nLimited)
{
    if (!sLine) return 0;
    return FindSentenceEnd(sLine, static_cast<int>(std::strlen(sLine)), nLocatePos, nLimited);
}

// Returns the offset just past the first sentence end at or after nLocatePos, or nLen if there is
// none or the limit is reached first. "Hi. Yes" from 0 gives 3, but with a limit of 2 gives 7. A
// negative limit means no limit. nLocatePos should lie on a character boundary, since pairs are
// stepped over whole from there.
int FindSentenceEnd(const char* sLine, int nLen, int nLocatePos, int nLimited)
{
    if (!sLine) return 0;
    int i = std::max(0, nLocatePos);
    while (i < nLen) {
        if (nLimited >= 0 && i - nLocatePos >= nLimited) return nLen;
        if (IsHigh(sLine[i]) && i + 1 < nLen) {
            bool bEnd = IsSentenceEndPair(sLine + i);
            i += 2;
            if (bEnd) return i;
        } else {
            bool bEnd = IsSentenceEndByte(sLine[i]);
            i += 1;
            if (bEnd) return i;
        }
    }
    return nLen;
}

// Walks back from the byte before nLocatePos to just behind the nearest sentence end, or to 0 if
// none is found within the limit. In "Hi. Yes" position 5 gives 3, the same offset FindSentenceEnd
// returns for the first sentence.
int FindSentenceStart(const char* sLine, int nLocatePos, int nLimited)
{
    if (!sLine || nLocatePos <= 0) return 0;
    int i = nLocatePos - 1;
    while (i >= 0) {
        if (nLimited >= 0 && nLocatePos - 1 - i >= nLimited) return 0;
        if (IsHigh(sLine[i]) && i >= 1) {
            if (IsSentenceEndPair(sLine + i - 1)) return i + 1;
            i -= 2;
        } else {
            if (IsSentenceEndByte(sLine[i])) return i + 1;
            i -= 1;
        }
    }
    return 0;
}
