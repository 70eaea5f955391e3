// Scans of a completed CPDAT over running text: the words at one position,
// forward maximum matching, longest-match and full scans, the position scan,
// and term counting on the build tree.
//
// Every walk starts at a word start s with base 0 and previous state -2. A
// walk that is still open when the text ends is handled like one that cannot
// continue, so that the bytes after its start are still scanned.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/PDAT.h"

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Delimiters that end an ASCII run in forward maximum matching.
bool IsSegDelimiter(unsigned char c)
{
    switch (c) {
    case ' ': case '\t': case '-': case '_': case ',': case '.': case ':': case '/':
    case '~': case '#': case '%': case '^': case '*': case '(': case ')':
        return true;
    default:
        return false;
    }
}

// Grows a malloc'ed buffer to at least nCount elements; false when memory
// cannot be had (the old buffer stays).
template <typename T>
bool GrowBuffer(T** pp, int* pnCap, size_t nCount)
{
    // A stored capacity counts only when there is a buffer; without pnCap the size is unknown and
    // the block is reallocated each time.
    if (*pp && pnCap && (size_t)*pnCap >= nCount) return true;
    T* p = static_cast<T*>(std::realloc(*pp, nCount * sizeof(T)));
    if (!p) return false;
    *pp = p;
    if (pnCap) *pnCap = (int)nCount;
    return true;
}

}  // namespace

// Tells whether the bytes from a up to, not including, b stand free, without splitting a run of
// letters or a run of digits at either end. In "abcd" the range 0..3 is refused because c and d
// are both letters; in "abc1" it is accepted, since a letter next to a digit is no cut.
bool CPDAT::IsValidString(const char* sText, int a, int b, int n)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    auto cuts = [](unsigned char x, unsigned char y) {
        return (IsAsciiLetter(x) && IsAsciiLetter(y)) || (IsAsciiDigit(x) && IsAsciiDigit(y));
    };
    if (a > 0 && a < n && cuts(p[a - 1], p[a])) return false;
    if (b - 1 < 0) return true;
    // p[n] is the terminating NUL.
    if (b - 1 < n && b <= n && cuts(p[b - 1], p[b])) return false;
    return true;
}

// Collects the dictionary words that begin at sText, shortest first, as parallel arrays of handles
// and end offsets. The return value is the end of the longest word met, even if nMinEnd kept it
// out of the arrays: for words ending at 2 and 4 with nMinEnd 2, one entry is stored and 4 is
// returned.
int CPDAT::GetWords(const char* sText, int** ppHandles, unsigned int** ppEnds, int* pnCapacity, int* pnCount,
                    int nMinEnd)
{
    if (pnCount) *pnCount = 0;
    if (!sText || !ppHandles || !ppEnds || !pnCapacity || !pnCount) return 0;
    // Read up to the NUL itself (no strlen): callers scan at every atom of a
    // long text.
    int nPrev = -2, nBase = 0, nLast = 0;
    for (int i = 0; sText[i];) {
        int k = 1;
        int nCode = GetCharCode(sText, i, -1, &k);
        i += k;
        int s = WalkStep(nBase, nPrev, TrieCode(nCode));
        if (s < 0) break;
        if (!WordEnd(s)) continue;
        nLast = i;
        if (i > nMinEnd) {
            if (*pnCount >= *pnCapacity || !*ppHandles || !*ppEnds) {
                int nCap = std::max(*pnCapacity, *pnCount) + 5;
                // Each buffer grows against its own copy of the capacity. The shared value is
                // raised after both have grown, so it remains true for the smaller one if the
                // second allocation fails.
                int nHandleCap = *pnCapacity, nEndCap = *pnCapacity;
                if (!GrowBuffer(ppHandles, &nHandleCap, (size_t)nCap) || !GrowBuffer(ppEnds, &nEndCap, (size_t)nCap))
                    break;
                *pnCapacity = nCap;
            }
            (*ppHandles)[*pnCount] = m_pData[s].handle;
            (*ppEnds)[*pnCount] = (unsigned int)i;
            (*pnCount)++;
        }
        // A leaf has no continuation, so no longer word can follow.
        if (IsLeaf(s)) break;
    }
    return nLast;
}

// Cuts the text into tokens that cover it without gaps and hands each to emit as start, length and
// id. s is where the current walk began and i the next byte to read. m is the length that would be
// emitted now: the first character at the start, then the longest word so far; h is that word's
// handle, or -1 while there is none.
template <typename Emit>
void CPDAT::MMWalk(const char* sText, int n, int nLenLimit, Emit&& emit) const
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    int i = 0, s = 0, nBase = 0, nPrev = -2, m = 0, h = -1;
    auto reset = [&](int q) {
        s = q;
        nBase = 0;
        nPrev = -2;
    };
    // s and m stay as they are, because the callers still need s + m to know where reading
    // resumes.
    auto emitPending = [&]() {
        emit(s, m, h);
        h = -1;
    };
    // One character at nFrom, extended over the ASCII run that follows it
    // when bRun; i moves past the token.
    auto emitSingle = [&](int nFrom, bool bRun) {
        int nEnd = i;
        if (bRun)
            while (nEnd < n && p[nEnd] < 0x80 && !IsSegDelimiter(p[nEnd])) nEnd++;
        emit(nFrom, nEnd - nFrom, -1);
        i = nEnd;
    };

    for (;;) {
        if (i >= n && (s >= n || m == 0)) break;
        // The limit is tested before a character is read, so a token may pass it by one character:
        // with limit 4 and two-byte characters a word of 6 bytes is still found, one of 8 is not.
        // Values below 1 mean no limit.
        if ((i == n && m > 0) || (nLenLimit >= 1 && i - s > nLenLimit)) {
            emitPending();
            s = s + m;
            i = s;
            m = 0;
            reset(s);
        }
        if (i >= n) break;
        int k = 1;
        int nCode = GetCharCode(sText, i, n, &k);
        int nStart = i;
        i += k;
        int t = TrieCode(nCode);
        int x = WalkStep(nBase, nPrev, t);
        if (x >= 0) {
            if (!WordEnd(x)) {
                // No word yet, so the first character alone becomes the fallback token; later
                // characters of the prefix leave it as it is.
                if (m == 0) m = k;
                continue;
            }
            m = i - s;
            h = m_pData[x].handle;
            if (!IsLeaf(x)) continue;
            emitPending();
            reset(i);
            m = 0;
        } else if (t >= 0) {
            if (m == 0) {
                emitSingle(nStart, k == 1 && p[nStart] < 0x80 && !IsSegDelimiter(p[nStart]));
            } else {
                // The characters read beyond the pending token are read again from its end. With
                // the words "ab" and "abcd" and the text "abce", the walk fails at e, "ab" is
                // emitted and reading resumes at c; if no word begins with c, "ce" follows as one
                // ASCII run with id -1.
                emitPending();
                i = s + m;
            }
            reset(i);
            m = 0;
        } else {
            if (m > 0) emitPending();
            // The character has no trie code and so stands in no word. If the pending token ends
            // right before it, or nothing is pending and s equals nStart, it is emitted at once.
            // Otherwise the bytes between the token and this character are scanned first, and it
            // is met again later.
            if (s + m >= nStart) {
                emitSingle(nStart, k == 1 && !IsSegDelimiter(p[nStart]));
                reset(i);
            } else {
                i = s + m;
                reset(i);
            }
            m = 0;
        }
    }
}

// Writes the tokens to *ppResult, each followed by the separator, the last one too, and returns
// the number of ids stored. Without bStoreAllIDs the tokens with id -1 appear in the text but not
// among the ids, so ids and tokens then do not line up. Both buffers grow through realloc.
int CPDAT::MMSegment(const char* sText, int** ppIDs, int* pnIDCap, char** ppResult, int* pnResultCap, bool,
                     bool bStoreAllIDs, int nLenLimit, char cSeparator)
{
    if (!ppResult || !pnResultCap) return 0;
    if (!sText) sText = "";
    int n = (int)std::strlen(sText);
    // A token has at least one byte and adds one separator, so 2n + 1 bytes is the most that gets
    // written; by the same count n ids are enough.
    if (!GrowBuffer(ppResult, pnResultCap, (size_t)6 * n + 1)) return 0;
    int* pIDs = nullptr;
    if (ppIDs && pnIDCap) {
        if (!GrowBuffer(ppIDs, pnIDCap, (size_t)n + 2)) return 0;
        pIDs = *ppIDs;
    }
    char* sOut = *ppResult;
    int nOut = 0, nIDs = 0;
    MMWalk(sText, n, nLenLimit, [&](int nFrom, int nLen, int nId) {
        std::memcpy(sOut + nOut, sText + nFrom, (size_t)nLen);
        nOut += nLen;
        sOut[nOut++] = cSeparator;
        if (pIDs && (bStoreAllIDs || nId != -1)) pIDs[nIDs++] = nId;
    });
    sOut[nOut] = '\0';
    return nIDs;
}

void CPDAT::MMTokens(const char* sText, int nLen, std::vector<_stSegToken>& vecTokens) const
{
    vecTokens.clear();
    if (!sText || nLen <= 0) return;
    // Tokens are offsets into sText, so nothing is copied and the caller must keep the text for as
    // long as it uses them.
    MMWalk(sText, nLen, 0, [&](int nFrom, int n, int nId) { vecTokens.push_back({nFrom, n, nId}); });
}

// The result lives in m_sResult, which MMScan and MMFullScan use as well, so the next call of one
// of them replaces it.
const char* CPDAT::MMSegment(const char* sText, int nLenLimit, char cSeparator)
{
    MMSegment(sText, nullptr, nullptr, &m_sResult, &m_nResultLen, false, false, nLenLimit, cSeparator);
    return m_sResult ? m_sResult : "";
}

// Segments a whole file into another and returns the speed in thousands of bytes per second, or 0
// when a file cannot be used: 500000 bytes in 0.25 seconds give 2000. The time covers the
// segmentation and the formatted write, not the reading.
float CPDAT::FileSegment(const char* sSrcFile, const char* sDsnFile)
{
    if (!sSrcFile || !sDsnFile) return 0;
    char* pContent = nullptr;
    size_t nSize = ReadFile(sSrcFile, &pContent);
    if (nSize == 0 || !pContent) {
        delete[] pContent;
        return 0;
    }
    FILE* fp = std::fopen(sDsnFile, "wt");
    if (!fp) {
        delete[] pContent;
        return 0;
    }
    std::clock_t tStart = std::clock();
    const char* sResult = MMSegment(pContent, -1, '\t');
    std::fprintf(fp, "%s\n", sResult);
    std::clock_t tEnd = std::clock();
    delete[] pContent;
    std::fclose(fp);
    double dSeconds = (double)(tEnd - tStart) / CLOCKS_PER_SEC;
    // Too fast to measure: one clock tick.
    if (dSeconds <= 0) dSeconds = 1.0 / CLOCKS_PER_SEC;
    return (float)(nSize / dSeconds / 1000.0);
}

// Lists the dictionary words of the text, longest match first and without overlap, with blanks
// between them; other text is left out. With pbExists the scan stops at the first word. Without
// ppResult nothing is written and null is returned, so such a caller reads the answer from
// pbExists.
char* CPDAT::MMScan(const char* sText, char** ppResult, int* pnCapacity, bool* pbExists)
{
    if (pbExists) *pbExists = false;
    if (!sText) sText = "";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    int n = (int)std::strlen(sText);
    char* sOut = nullptr;
    if (ppResult && pnCapacity) {
        if (*pnCapacity < 2 * n + 1 || !*ppResult) {
            // A capacity of 0 makes GrowBuffer reallocate even when a buffer exists. Each listed
            // word adds its bytes and at most one blank, so 2n + 1 bytes would already do.
            int nCap = 0;
            if (!GrowBuffer(ppResult, &nCap, (size_t)3 * n + 1)) return nullptr;
            *pnCapacity = nCap;
        }
        sOut = *ppResult;
    }
    int nOut = 0;
    bool bStop = false;

    int i = 0, s = 0, nBase = 0, nPrev = -2, m = 0, h = -1;
    auto reset = [&](int q) {
        s = q;
        nBase = 0;
        nPrev = -2;
        m = 0;
        h = -1;
    };
    auto emit = [&](bool bBlank) {
        if (sOut) {
            std::memcpy(sOut + nOut, sText + s, (size_t)m);
            nOut += m;
            if (bBlank) sOut[nOut++] = ' ';
        }
        if (pbExists) {
            *pbExists = true;
            bStop = true;
        }
    };
    auto pendingValid = [&]() { return h >= 0 && m > 0 && IsValidString(sText, s, s + m, n); };

    for (;;) {
        if (i >= n) {
            if (i > s && pendingValid()) {
                // Nothing after the word: it closes the list without a blank.
                bool bLast = s + m >= n;
                emit(!bLast);
                if (bStop || bLast) break;
                i = s + m;
                reset(i);
                continue;
            }
            // The text ended inside a walk that gave no usable word; the bytes after the pending
            // length have not been tried as starts yet, so the scan goes back to them.
            if (i > s && m > 0 && s + m < n) {
                i = s + m;
                reset(i);
                continue;
            }
            break;
        }
        int k = 1;
        int nCode = GetCharCode(sText, i, n, &k);
        i += k;
        int t = TrieCode(nCode);
        if (t < 0) {
            if (pendingValid()) {
                emit(true);
                if (bStop) break;
                i = s + m;
            } else if (m > 0) {
                i = s + m;
            }
            reset(i);
            continue;
        }
        int x = WalkStep(nBase, nPrev, t);
        if (x >= 0) {
            if (!WordEnd(x)) {
                if (m == 0) m = k;
                continue;
            }
            m = i - s;
            h = m_pData[x].handle;
            // A leaf is written with its blank even at the very end of the text. A leaf that cuts
            // a run stays pending instead: nothing can extend it, so the next character leads to
            // the branch below that steps over it.
            if (IsLeaf(x) && IsValidString(sText, s, i, n)) {
                emit(true);
                if (bStop) break;
                reset(i);
            }
            continue;
        }
        if (pendingValid()) {
            emit(true);
            if (bStop) break;
            i = s + m;
        } else if (m > 0) {
            // An invalid word is stepped over whole, a failed prefix by its
            // first character.
            i = s + m;
        } else if (k == 1) {
            while (i < n && p[i] < 0x80) i++;
        }
        reset(i);
    }
    if (sOut) sOut[nOut] = '\0';
    return sOut;
}

const char* CPDAT::MMScan(const char* sText, bool* pbExists)
{
    char* sResult = MMScan(sText, &m_sResult, &m_nResultLen, pbExists);
    return sResult ? sResult : "";
}

// Lists words from every character as a start, so they may overlap. One start gives at most two:
// the first word met and, on a second walk, the leaf that the path ends in. For words X, XY and
// XYZ, of which XYZ is the leaf, the text XYZ yields X and XYZ but not XY, provided neither cuts a
// run.
const char* CPDAT::MMFullScan(const char* sText)
{
    if (!sText) sText = "";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    int n = (int)std::strlen(sText);
    size_t nSize = (size_t)5 * n + 1;
    char* sNew = static_cast<char*>(std::malloc(nSize));
    if (!sNew) return "";
    // The old buffer goes only once the new one is there. It is freed before the text is scanned,
    // so sText must not point into an earlier result.
    std::free(m_sResult);
    m_sResult = sNew;
    m_nResultLen = (int)nSize;
    int nOut = 0;

    int i = 0, s = 0, nBase = 0, nPrev = -2, f = 0, nWalked = 0;
    bool bFirstWalk = true;
    auto startAt = [&](int q, bool bFlag) {
        i = s = q;
        nBase = 0;
        nPrev = -2;
        f = 0;
        nWalked = 0;
        bFirstWalk = bFlag;
    };
    auto list = [&](int nLen) {
        // The strict bound leaves room for the blank, so nOut is at most 5n and the closing NUL
        // fits the 5n + 1 bytes.
        if (IsValidString(sText, s, s + nLen, n) && nOut + nLen < 5 * n) {
            std::memcpy(m_sResult + nOut, sText + s, (size_t)nLen);
            nOut += nLen;
            m_sResult[nOut++] = ' ';
        }
    };

    for (;;) {
        if (i >= n) {
            if (nWalked > 0 && s + f < n) {
                // The next start is one character after s, not after the word; a walk that took a
                // step has f above 0, so the scan moves forward.
                startAt(s + f, true);
                continue;
            }
            break;
        }
        int k = 1;
        int nCode = GetCharCode(sText, i, n, &k);
        i += k;
        int t = TrieCode(nCode);
        if (f == 0 && t >= 0) f = k;
        int x = WalkStep(nBase, nPrev, t);
        if (x < 0) {
            if (nWalked > 0) {
                startAt(s + f, true);
            } else {
                int q = i;
                // When nothing begins with this single-byte character, a blank right after it is
                // skipped along with it.
                if (t >= 0 && k == 1 && p[i] == ' ') q++;
                startAt(std::min(q, n), true);
            }
            continue;
        }
        nWalked++;
        if (!WordEnd(x)) continue;
        if (IsLeaf(x)) {
            list(i - s);
            startAt(s + f, true);
        } else if (bFirstWalk) {
            list(i - s);
            // The same start is walked again with the flag off, which passes over inner words and
            // lets the walk reach a leaf.
            startAt(s, false);
        }
    }
    m_sResult[nOut] = '\0';
    return m_sResult;
}

namespace {

// A character that a mode-3 word may hold: any GBK double-byte character, and
// the single bytes that keyword normalisation keeps.
inline bool IsScanAdmitted(const unsigned char* p, int nCharLen)
{
    if (nCharLen == 2) return IsGBKPair(p[0], p[1]);
    const unsigned char c = p[0];
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '{' || c == '}' || c == ';' || c == ' ';
}

}  // namespace

namespace {

const size_t kBitWords = 65536 / 64;

// One bit for each 16-bit code, 64 to a word: code 130 is bit 2 of word 2.
inline bool TestBit(const uint64_t* pBits, uint32_t n) { return (pBits[n >> 6] >> (n & 63)) & 1; }
inline void SetBit(uint64_t* pBits, uint32_t n) { pBits[n >> 6] |= uint64_t(1) << (n & 63); }

// 16 bits of a pair of character codes.
inline uint32_t PairHash(int nFirst, int nSecond)
{
    // The top 16 bits of the product index a set of 65536 bits. Two pairs may share a bit; that
    // costs a walk that finds nothing but cannot hide a word.
    return static_cast<uint32_t>(((static_cast<uint64_t>(nFirst) << 16 | static_cast<uint32_t>(nSecond)) *
                                  0x9E3779B97F4A7C15ull) >> 48);
}

}  // namespace

// Builds three bit sets, one after another, that let EveryStartWalk reject most starts cheaply:
// characters that begin a word, those that are a word by themselves, and hashed pairs of first and
// second character. The bits describe the dictionary as it stands and must be built again after it
// changes. In other modes the result is empty, which sends ScanEveryStart to the walk without
// bits.
std::vector<uint64_t> CPDAT::EveryStartFirsts() const
{
    std::vector<uint64_t> vecBits;
    if (m_nMode != MODE_GBK || m_pData.empty()) return vecBits;
    vecBits.assign(3 * kBitWords, 0);
    uint64_t* pFirsts = vecBits.data();
    uint64_t* pSingles = pFirsts + kBitWords;
    uint64_t* pPairs = pSingles + kBitWords;
    // The codes a GBK reading gives: single bytes with letters lowered, and
    // the two bytes of a double-byte character.
    std::vector<std::pair<int, int>> vecCodes;   // (trie code, character code)
    for (int nCode = 0; nCode < 65536; ++nCode)
        if ((nCode < 256 ? !(nCode >= 'A' && nCode <= 'Z') : nCode >= 0x8000) && TrieCode(nCode) >= 0)
            vecCodes.emplace_back(TrieCode(nCode), nCode);
    for (const std::pair<int, int>& first : vecCodes) {
        const int nCode = first.second;
        const unsigned char aBytes[2] = {static_cast<unsigned char>(nCode < 256 ? nCode : nCode >> 8),
                                         static_cast<unsigned char>(nCode & 0xFF)};
        const int x = Step(0, -2, first.first);
        if (x < 0 || !IsScanAdmitted(aBytes, nCode < 256 ? 1 : 2)) continue;
        SetBit(pFirsts, static_cast<uint32_t>(nCode));
        if (WordEnd(x)) SetBit(pSingles, static_cast<uint32_t>(nCode));
        const int nBase = WordEnd(x) ? std::abs(m_pData[x].base) : m_pData[x].base;
        // The second character is not tested for admission; a bit too many merely allows a walk
        // that then stops by itself.
        for (const std::pair<int, int>& second : vecCodes)
            if (Step(nBase, x, second.first) >= 0) SetBit(pPairs, PairHash(nCode, second.second));
    }
    return vecBits;
}

// Finds, for each character as a start, the longest word that does not cut a run, and appends at
// most one record per start, in rising start order. Words from different starts may overlap.
template <bool kFirstBits>
void CPDAT::EveryStartWalk(const char* sText, int n, std::vector<_stTermPosition>& vecResult,
                           const uint64_t* pFirsts) const
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    // The tables in locals: the result's growth could otherwise change them
    // for all the compiler knows, and they would be read again at each step.
    const state* pData = m_pData.data();
    const int32_t* pCharset = m_charset.data();
    const int64_t nStates = std::min<int64_t>(static_cast<int64_t>(m_nLowerBound) + 1, m_pData.size());
    // The child of a state lies at base plus code and belongs to it only if its check names the
    // parent: with base 100 and code 7, state 107 counts when its check equals nPrev. The root's
    // children carry -2 there.
    auto step = [&](int nBase, int nPrev, int nCode) {
        const int t = nCode >= 0 && nCode < 65536 ? pCharset[nCode] : -1;
        if (t < 0) return -1;
        const int64_t x = static_cast<int64_t>(nBase) + t;
        return x >= 0 && x < nStates && pData[x].check == nPrev ? static_cast<int>(x) : -1;
    };
    // GetCharCode, inline for the GBK mode of the first-character bits.
    auto charAt = [&](int i, int& k) {
        if (!kFirstBits) return GetCharCode(sText, i, n, &k);
        if ((p[i] & 0x80) && i + 1 < n) {
            k = 2;
            return p[i] << 8 | p[i + 1];
        }
        k = 1;
        return p[i] >= 'A' && p[i] <= 'Z' ? p[i] + 32 : static_cast<int>(p[i]);
    };
    // Cuts are looked for between single-byte characters only: a GBK trail
    // byte may equal a letter.
    auto cuts = [](unsigned char x, unsigned char y) {
        return (IsAsciiLetter(x) && IsAsciiLetter(y)) || (IsAsciiDigit(x) && IsAsciiDigit(y));
    };
    bool bPrevSingle = false;
    // charAt sets k before any continue, since the loop step uses it both to advance and to note
    // whether the character just passed was a single byte.
    for (int s = 0, k = 1; s < n; s += k, bPrevSingle = k == 1) {
        const int nFirst = charAt(s, k);
        // Most characters begin no word: one look at the bits or at the
        // root's children before anything else.
        if (kFirstBits ? !TestBit(pFirsts, static_cast<uint32_t>(nFirst))
                       : step(0, -2, nFirst) < 0 || !IsScanAdmitted(p + s, k))
            continue;
        if (k == 1 && bPrevSingle && cuts(p[s - 1], p[s])) continue;
        if (kFirstBits && s + k < n && !TestBit(pFirsts + kBitWords, static_cast<uint32_t>(nFirst))) {
            // The first character is no word by itself: a walk that cannot
            // take the second finds nothing.
            int kk = 1;
            if (!TestBit(pFirsts + 2 * kBitWords, PairHash(nFirst, charAt(s + k, kk)))) continue;
        }
        int nBase = 0, nPrev = -2, nHandle = -1, nBest = 0;
        for (int i = s, kk = k, nCode = nFirst; i < n;) {
            const int x = step(nBase, nPrev, nCode);
            if (x < 0) break;
            const state& st = pData[x];
            // A word end's base is read as |base|.
            const bool bWordEnd = IsWordEnd(st);
            nPrev = x;
            nBase = bWordEnd ? std::abs(st.base) : st.base;
            // p[n] is the terminating NUL.
            if (bWordEnd && !(kk == 1 && cuts(p[i], p[i + 1]))) {
                // A longer word overwrites a shorter one, while a word that would cut a run is
                // passed over and leaves the earlier one standing. With "new" and "new york" in
                // "new yorker", the record is "new" with length 3.
                nHandle = st.handle;
                nBest = i + kk - s;
                // Only a word end's base tells a leaf: an inner node's base
                // may equal its own index.
                if (nBase == x) break;
            }
            i += kk;
            if (i >= n) break;
            nCode = charAt(i, kk);
            if (!IsScanAdmitted(p + i, kk)) break;
        }
        if (nHandle < 0) continue;
        _stTermPosition pos;
        pos.nHandle = nHandle;
        pos.iStartPos = s;
        pos.nWordLen = nBest;
        vecResult.push_back(pos);
    }
}

// Records are added behind what vecResult already holds. vecFirsts must come from EveryStartFirsts
// of this same dictionary; a vector of another size selects the general walk, which needs no bits.
void CPDAT::ScanEveryStart(const char* sText, int n, std::vector<_stTermPosition>& vecResult,
                           const std::vector<uint64_t>& vecFirsts) const
{
    if (m_pData.empty()) return;
    if (m_nMode == MODE_GBK && vecFirsts.size() == 3 * kBitWords)
        EveryStartWalk<true>(sText, n, vecResult, vecFirsts.data());
    else
        EveryStartWalk<false>(sText, n, vecResult, nullptr);
}

// Appends the position, length and handle of the words found. Mode 3 takes the longest word at
// each start. Mode 1 moves on by one character after a word and reads a restricted set of
// characters; the other modes continue after the word, and mode 2 also accepts words that cut a
// run.
void CPDAT::MMScanPosition(const char* sText, std::vector<_stTermPosition>& vecResult, int nMode)
{
    if (!sText) return;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    int n = (int)std::strlen(sText);
    if (nMode == 3) {
        ScanEveryStart(sText, n, vecResult, {});
        return;
    }

    int i = 0, s = 0, nBase = 0, nPrev = -2, m = 0, h = -1;
    auto reset = [&](int q) {
        i = s = q;
        nBase = 0;
        nPrev = -2;
        m = 0;
        h = -1;
    };
    auto charLenAt = [&](int q) {
        int k = 1;
        GetCharCode(sText, q, n, &k);
        return k;
    };
    auto record = [&]() {
        _stTermPosition pos;
        pos.nHandle = h;
        pos.iStartPos = s;
        pos.nWordLen = m;
        vecResult.push_back(pos);
        // For two-byte characters A, B, C and the words AB and BC, the text ABC gives records at 0
        // and 2 in mode 1, but just the one at 0 in mode 2, which goes on behind AB. The record is
        // filled first because reset clears m and h.
        reset(nMode == 1 ? s + charLenAt(s) : s + m);
    };
    auto pendingOk = [&]() { return h >= 0 && m > 0 && (nMode == 2 || IsValidString(sText, s, s + m, n)); };
    // The walk cannot go on: record a good pending word, else read again
    // from after the pending length (or go on at i).
    auto closeWalk = [&]() {
        if (pendingOk())
            record();
        else if (m > 0)
            reset(s + m);
        else
            reset(i);
    };

    for (;;) {
        if (i >= n) {
            // closeWalk is entered only with m above 0, so each round moves the start forward and
            // the loop ends.
            if (i > s && (pendingOk() || (m > 0 && s + m < n))) {
                closeWalk();
                continue;
            }
            break;
        }
        int k = 1;
        int nCode = GetCharCode(sText, i, n, &k);
        if (nMode == 1) {
            bool bAdmitted = k == 2 ? (p[i] >= 0xB0 && p[i + 1] >= 0xA1)
                                    : ((nCode >= 'a' && nCode <= 'z') || (nCode >= '0' && nCode <= '9') || nCode == 255);
            if (!bAdmitted) {
                if (h >= 0) {
                    record();
                } else {
                    // i still stands on the refused character. An open walk starts again one
                    // character after s; with no walk open the refused character itself is
                    // skipped.
                    reset(s < i ? s + charLenAt(s) : i + k);
                }
                continue;
            }
        }
        i += k;
        int t = TrieCode(nCode);
        int x = WalkStep(nBase, nPrev, t);
        if (x < 0) {
            closeWalk();
            continue;
        }
        if (WordEnd(x)) {
            m = i - s;
            h = m_pData[x].handle;
            if (IsLeaf(x) && (nMode == 2 || IsValidString(sText, s, i, n))) record();
        } else {
            if (m == 0) {
                m = k;
                h = -1;
            }
        }
    }
}

// Only the counts go back to zero: the records stay, so words of earlier texts remain in the list
// and in the number WordFreq returns.
void CPDAT::ResetFreq()
{
    for (_stTermFreq& rec : m_vecTermFreq) rec.freq = 0;
}

int CPDAT::WordFreq(const std::vector<std::string>& vecTerms)
{
    ResetFreq();
    for (const std::string& sTerm : vecTerms) AddWord(sTerm.c_str(), true);
    return (int)m_vecTermFreq.size();
}

std::vector<_stTermFreq>& CPDAT::GetTopWordVector()
{
    // Sorts the live list in place. Afterwards a record's position is no longer its word id, which
    // WordTermCompare relies on for its second dictionary.
    std::sort(m_vecTermFreq.begin(), m_vecTermFreq.end());
    return m_vecTermFreq;
}

// Returns "word/count#" entries in sorted order. nCount limits the terms examined, not those
// listed, so left-out terms make the list shorter; a negative value examines all. If "data" stands
// before "database", the latter is left out. The text is valid until the next call.
const char* CPDAT::GetTopWords(int nCount)
{
    GetTopWordVector();
    m_sTopWords.clear();
    size_t nExamine = nCount < 0 ? m_vecTermFreq.size() : std::min(m_vecTermFreq.size(), (size_t)nCount);
    for (size_t i = 0; i < nExamine; i++) {
        const std::string& sWord = m_vecTermFreq[i].word;
        bool bLeftOut = false;
        // A long term inside which an earlier long term stands is left out.
        if (sWord.size() >= 5)
            for (size_t j = 0; j < i && !bLeftOut; j++)
                bLeftOut = m_vecTermFreq[j].word.size() >= 4 && sWord.find(m_vecTermFreq[j].word) != std::string::npos;
        if (bLeftOut) continue;
        m_sTopWords += sWord;
        m_sTopWords += '/';
        m_sTopWords += std::to_string(m_vecTermFreq[i].freq);
        m_sTopWords += '#';
    }
    return m_sTopWords.c_str();
}

// Splits the terms of two counted dictionaries into shared ones and those of one side, at most ten
// each. The second dictionary must not have been sorted beforehand, because its counts are looked
// up by word id. Both lists are changed: they end up sorted, and shared terms hold -1, so the
// counts must be taken anew before another comparison.
void WordTermCompare(CPDAT* pFirst, CPDAT* pSecond, std::string& sCommon, std::string& sOnlyFirst,
                     std::string& sOnlySecond)
{
    sCommon.clear();
    sOnlyFirst.clear();
    sOnlySecond.clear();
    if (!pFirst || !pSecond) return;
    std::vector<_stTermFreq>& vecFirst = pFirst->GetTopWordVector();
    std::vector<_stTermFreq>& vecSecond = pSecond->TermFreqs();
    std::vector<_stSameTermFreq> vecSame;
    // The second list is still indexed by word id here.
    for (_stTermFreq& rec : vecFirst) {
        int h = pSecond->FindWord(rec.word.c_str());
        if (h < 0 || (size_t)h >= vecSecond.size()) continue;
        _stSameTermFreq same;
        same.word = rec.word;
        same.freq = rec.freq;
        same.freq2 = vecSecond[h].freq;
        same.total_freq = same.freq + same.freq2;
        vecSame.push_back(same);
        // The mark -1 keeps a shared term out of both one-sided lists, since top skips counts of 0
        // and below.
        rec.freq = -1;
        vecSecond[h].freq = -1;
    }
    std::sort(vecSame.begin(), vecSame.end());
    // Two int values of up to 11 characters, three marks and the NUL need 26 bytes.
    char sNum[32];
    for (size_t i = 0; i < vecSame.size() && i < 10; i++) {
        std::snprintf(sNum, sizeof(sNum), "/%d/%d#", vecSame[i].freq, vecSame[i].freq2);
        sCommon += vecSame[i].word + sNum;
    }
    auto top = [&](const std::vector<_stTermFreq>& vec, std::string& sOut) {
        int nTaken = 0;
        for (size_t i = 0; i < vec.size() && nTaken < 10; i++) {
            if (vec[i].freq <= 0) continue;
            std::snprintf(sNum, sizeof(sNum), "/%d#", vec[i].freq);
            sOut += vec[i].word + sNum;
            nTaken++;
        }
    };
    top(vecFirst, sOnlyFirst);
    // The second list is sorted only here, after the last lookup by id.
    top(pSecond->GetTopWordVector(), sOnlySecond);
}
