/*
 * Loads a model file with two code tables and a scoring trie, guesses the encoding of a byte
 * string with the trie, and converts text to wide characters, UTF-8 or GBK. Until
 * CodeTrans_Initialize has succeeded, detection answers CODETRANS_DETECT. The CodeTrans_To
 * functions resolve that value through CodeTrans_CodeDetect and then pick a converter; UTF-8 and
 * GBK output leaves through PutText, which cuts it to the caller's buffer. The model lives in
 * plain globals without a lock, so loading and destroying must not overlap with other calls.
 */
#include "CodeTrans/CodeDetect.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "Utility/BinaryFile.h"

// This table and the next two arrays are allocated in CodeTrans_Initialize and freed in
// CodeTrans_Destroy. They are null without a model, which users of them must check.
uint16_t* g_mapGBKToUnicode = nullptr;
uint16_t* g_mapBig5ToUnicode = nullptr;
_stTrieElem_* g_pstTrieTable = nullptr;
int32_t g_nTrieStateCount = 0;
// Set anew at the end of each GBKBig5_ToUnicode call, not added up, so with several threads it
// belongs to whichever call ended last.
std::atomic<size_t> CodeTrans_iTransErrCnt{0};

// Can be called before any load and more than once, since delete[] accepts null and the pointers
// are cleared.
void CodeTrans_Destroy()
{
    delete[] g_mapGBKToUnicode;
    delete[] g_mapBig5ToUnicode;
    delete[] g_pstTrieTable;
    g_mapGBKToUnicode = nullptr;
    g_mapBig5ToUnicode = nullptr;
    g_pstTrieTable = nullptr;
    g_nTrieStateCount = 0;
}

// Returns 0 on success, -1 when the file cannot be opened or the GBK table is short, -2 for the
// Big5 table, -3 for the state count, -4 for the trie and -127 when memory runs out.
int CodeTrans_Initialize(const char* pcModelFile)
{
    CBinReader reader;
    if (!pcModelFile || !reader.Open(pcModelFile)) return -1;
    // The old model goes only after the new file has opened: a wrong path leaves it in place,
    // while a damaged file leaves no model at all.
    CodeTrans_Destroy();

    const size_t nTableBytes = kCodeTableSize * sizeof(uint16_t);
    uint16_t* pGbk = new (std::nothrow) uint16_t[kCodeTableSize];
    uint16_t* pBig5 = new (std::nothrow) uint16_t[kCodeTableSize];
    // Everything is read into local pointers and reaches the globals only at the end, so a failed
    // load never leaves half a model behind.
    auto fail = [&](int nCode) {
        delete[] pGbk;
        delete[] pBig5;
        return nCode;
    };
    if (!pGbk || !pBig5) return fail(-127);
    if (!reader.ReadBytes(pGbk, nTableBytes)) return fail(-1);
    if (!reader.ReadBytes(pBig5, nTableBytes)) return fail(-2);
    int32_t nStates = 0;
    if (!reader.Read(nStates)) return fail(-3);
    // The count comes from the file. Dividing the bytes left, instead of multiplying the count,
    // cannot overflow and stops a false count before memory is asked for.
    if (nStates < 0 || static_cast<size_t>(nStates) > reader.Left() / sizeof(_stTrieElem_)) return fail(-4);
    // A model without states still loads, for the sake of its tables; detection then answers
    // CODETRANS_DETECT.
    _stTrieElem_* pTrie = new (std::nothrow) _stTrieElem_[nStates ? nStates : 1];
    if (!pTrie) return fail(-127);
    if (!reader.ReadBytes(pTrie, static_cast<size_t>(nStates) * sizeof(_stTrieElem_))) {
        delete[] pTrie;
        return fail(-4);
    }
    g_mapGBKToUnicode = pGbk;
    g_mapBig5ToUnicode = pBig5;
    g_pstTrieTable = pTrie;
    g_nTrieStateCount = nStates;
    return 0;
}

// Runs the bytes through an automaton whose states carry scores for four encodings, sums these,
// and takes the best sum that enough positive scores support. CODETRANS_DETECT means undecided.
// Empty input with a model loaded gives CODETRANS_GBK.
int CodeTrans_CodeDetect(const char* pcSour, size_t iSourLen)
{
    const _stTrieElem_* pTrie = g_pstTrieTable;
    const int32_t n = g_nTrieStateCount;
    if (!pTrie || n <= 0) return CODETRANS_DETECT;
    if (!pcSour) iSourLen = 0;

    const unsigned char* p = reinterpret_cast<const unsigned char*>(pcSour);
    long nHigh = 0;
    long nSum[4] = {0, 0, 0, 0};  // GBK, Big5, wide, UTF-8
    long nPositive[4] = {0, 0, 0, 0};
    long nWideNonPositive = 0;
    int32_t s = 0;
    for (size_t i = 0; i < iSourLen; ++i) {
        const int b = p[i];
        if (b >= 0x80) ++nHigh;
        // A damaged model could hold a failure loop; n moves always reach the
        // root in a sound one.
        for (int32_t nMoves = 0; nMoves <= n; ++nMoves) {
            // The slot for byte b lies at the state's base plus b and belongs to state s only if
            // its check entry names s. The 64-bit sum cannot overflow, and the range test keeps a
            // bad base from reading outside the table.
            const int64_t t = static_cast<int64_t>(pTrie[s].m_iBase) + b;
            if (t >= 0 && t < n && pTrie[t].m_iCheck == s) {
                s = static_cast<int32_t>(t);
                const int32_t v = pTrie[s].m_iScore;
                if (v == kNoScore) break;
                // The bits from 20 up, when not 0, hold a final answer that ends the scan at once.
                const int32_t nDirect = v >> 20;
                if (nDirect != 0) return nDirect;
                // The low 18 bits pack four scores in base 20, each stored with 9 added. 75789 is
                // 9, 9, 9, 9 and so scores 0 for every encoding; 75790 gives GBK 1 and the others
                // 0.
                int32_t x = v & 0x3FFFF;
                for (int k = 0; k < 4; ++k) {
                    // The UTF-8 digit is all that is left (x / 8000), up to 32.
                    const int nScore = (k < 3 ? x % 20 : x) - 9;
                    x /= 20;
                    nSum[k] += nScore;
                    if (nScore > 0) ++nPositive[k];
                    else if (k == 2) ++nWideNonPositive;
                }
                break;
            }
            // At the root no shorter match is left to try, so the byte is passed over and the next
            // one starts from the root.
            if (s == 0) break;
            const int32_t nFail = pTrie[s].m_iFail;
            s = (nFail >= 0 && nFail < n) ? nFail : 0;
        }
    }

    const long q4 = nHigh / 4, q6 = nHigh / 6;
    // Text without high bytes is GBK unless another sum is larger. Otherwise GBK needs positive
    // scores for more than a quarter of the high bytes: with 40 of them, at least 11.
    int nAnswer = (nHigh >= 1 && nPositive[0] <= q4) ? CODETRANS_DETECT : CODETRANS_GBK;
    long nBest = nSum[0];
    // A later encoding must beat the best sum outright, so a tie keeps the earlier one. If the
    // winner then has too few positive scores, the answer is undecided and does not fall back to
    // the runner-up.
    if (nSum[1] > nBest) {
        nBest = nSum[1];
        nAnswer = nPositive[1] > q4 ? CODETRANS_BIG5 : CODETRANS_DETECT;
    }
    if (nSum[3] > nBest) {
        nBest = nSum[3];
        nAnswer = nPositive[3] > q6 ? CODETRANS_UTF8 : CODETRANS_DETECT;
    }
    // Wide text needs about ten positive scores for each other one: 1 is enough when there is no
    // other, since (1 + 9) / 1 is 10, but one other already calls for 11. If this fails, the
    // answer found above stands.
    if (nSum[2] > nBest && (nPositive[2] + 9) / (nWideNonPositive + 1) >= 10) nAnswer = CODETRANS_WIDE;
    return nAnswer;
}

namespace {

// Cut limit for a text output of a buffer of nCapacity bytes (0: no limit):
// room is kept for the NUL, and the cut backs up to a character boundary.
size_t TextFit(const std::string& s, size_t nCapacity, bool bUtf8)
{
    if (nCapacity == 0 || s.size() < nCapacity) return s.size();
    const size_t nMax = nCapacity - 1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    if (bUtf8) {
        // p[nMax] can be read because the text has at least nCapacity bytes here.
        size_t n = nMax;
        while (n > 0 && (p[n] & 0xC0) == 0x80) --n;
        return n;
    }
    // Double-byte text has to be walked from its start, as a second byte can look like a first one
    // when read backwards. Two double-byte characters with a capacity of 4 leave 3 bytes, and the
    // cut falls at 2.
    size_t n = 0;
    while (n < nMax) {
        size_t nChar = (p[n] >= 0x80 && n + 1 < s.size()) ? 2 : 1;
        if (n + nChar > nMax) break;
        n += nChar;
    }
    return n;
}

// iDestLen is the capacity on entry and the text length without the NUL on return. With a capacity
// of 0 nothing is cut, so the caller must have room for the whole text and its NUL.
size_t PutText(const std::string& s, bool bUtf8, char* pcDest, size_t& iDestLen)
{
    if (!pcDest) {
        iDestLen = 0;
        return 0;
    }
    size_t n = TextFit(s, iDestLen, bUtf8);
    std::memcpy(pcDest, s.data(), n);
    pcDest[n] = 0;
    iDestLen = n;
    return n;
}

// The input as text: its bytes up to the given length or its first NUL.
std::string TextOf(const char* pcSour, size_t iSourLen)
{
    if (!pcSour) return std::string();
    const void* pNul = std::memchr(pcSour, 0, iSourLen);
    return std::string(pcSour, pNul ? static_cast<const char*>(pNul) - pcSour : iSourLen);
}

// Big5 text to wide characters through the model's table ('?' for a pair
// without an entry); iconv's Big5 table when no model is loaded.
std::wstring Big5ToWide(const std::string& sBig5)
{
    std::wstring w;
    const uint16_t* pTable = g_mapBig5ToUnicode;
    if (!pTable) {
        std::string sWide;
        IconvConvert("WCHAR_T", "BIG5", sBig5.data(), sBig5.size(), sWide);
        return std::wstring(reinterpret_cast<const wchar_t*>(sWide.data()), sWide.size() / sizeof(wchar_t));
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sBig5.data());
    for (size_t i = 0; i < sBig5.size();) {
        if (p[i] < 0x80) {
            w += static_cast<wchar_t>(p[i++]);
        } else if (i + 1 < sBig5.size()) {
            uint16_t u = pTable[CodeTransTableIndex(p[i], p[i + 1])];
            w += u ? static_cast<wchar_t>(u) : L'?';
            i += 2;
        } else {
            w += L'?';
            ++i;
        }
    }
    return w;
}

}  // namespace

size_t GBKBig5_ToUnicode(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen)
{
    const size_t nCapacity = iDestLen;
    const uint16_t* pTable = enCodeType == CODETRANS_GBK    ? g_mapGBKToUnicode
                             : enCodeType == CODETRANS_BIG5 ? g_mapBig5ToUnicode
                                                            : nullptr;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pcSour);
    unsigned char* pOut = reinterpret_cast<unsigned char*>(pcDest);
    size_t nOut = 0, nErrors = 0;
    for (size_t i = 0; p && pOut && i < iSourLen;) {
        // Stops unless a whole two-byte unit fits, so none is split: a capacity of 5 takes two
        // units. No terminator is added.
        if (nCapacity && nOut + 1 >= nCapacity) break;
        if (p[i] < 0x80) {
            pOut[nOut++] = p[i++];
            pOut[nOut++] = 0;
        } else if (i + 1 < iSourLen) {
            uint16_t u = pTable ? pTable[CodeTransTableIndex(p[i], p[i + 1])] : 0;
            // Low byte first, whatever the byte order of the machine.
            pOut[nOut++] = static_cast<unsigned char>(u & 0xFF);
            pOut[nOut++] = static_cast<unsigned char>(u >> 8);
            i += 2;
        } else {
            // A high byte with nothing after it cannot be looked up; only this case counts as an
            // error.
            pOut[nOut++] = 0xFF;
            pOut[nOut++] = 0xFE;
            ++nErrors;
            ++i;
        }
    }
    CodeTrans_iTransErrCnt = nErrors;
    iDestLen = nOut;
    return nOut;
}

size_t CodeTrans_ToUnicode(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen)
{
    if (enCodeType == CODETRANS_DETECT) enCodeType = CodeTrans_CodeDetect(pcSour, iSourLen);
    switch (enCodeType) {
    case CODETRANS_UTF8: {
        if (!pcDest) return 0;
        std::wstring w = utf8_to_unicode(TextOf(pcSour, iSourLen).c_str());
        size_t nUnits = w.size();
        if (iDestLen) {
            if (iDestLen < 2) return 0;  // no room even for the terminator
            // Two bytes are held back for the terminator and the rest is rounded down to whole
            // units: with a four-byte wchar_t, a capacity of 20 takes 4 units, or 16 bytes.
            nUnits = std::min(nUnits, (iDestLen - 2) / sizeof(wchar_t));
        }
        std::memcpy(pcDest, w.data(), nUnits * sizeof(wchar_t));
        std::memset(pcDest + nUnits * sizeof(wchar_t), 0, 2);
        return nUnits * sizeof(wchar_t);
    }
    case CODETRANS_GBK:
    case CODETRANS_BIG5:
        return GBKBig5_ToUnicode(enCodeType, pcSour, iSourLen, pcDest, iDestLen);
    case CODETRANS_WIDE: {
        if (!pcDest || !pcSour) {
            iDestLen = 0;
            return 0;
        }
        size_t n = iSourLen;
        if (iDestLen) n = std::min(n, iDestLen - 1);
        std::memcpy(pcDest, pcSour, n);
        pcDest[n] = 0;
        iDestLen = n;
        return n;
    }
    default:
        iDestLen = 0;
        return 0;
    }
}

size_t CodeTrans_ToUtf8(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen)
{
    if (enCodeType == CODETRANS_DETECT) enCodeType = CodeTrans_CodeDetect(pcSour, iSourLen);
    std::string sOut;
    switch (enCodeType) {
    case CODETRANS_UTF8:
        sOut = TextOf(pcSour, iSourLen);
        break;
    case CODETRANS_GBK:
        ANSIToUTF8(TextOf(pcSour, iSourLen).c_str(), sOut);
        break;
    case CODETRANS_BIG5:
        sOut = unicode_to_utf8(Big5ToWide(TextOf(pcSour, iSourLen)));
        break;
    case CODETRANS_WIDE: {
        // iSourLen counts bytes, like every input length here.
        std::vector<wchar_t> w(pcSour ? iSourLen / sizeof(wchar_t) : 0);
        // Copied rather than cast, because pcSour need not be aligned for wchar_t. Bytes beyond
        // the last whole unit are dropped.
        if (!w.empty()) std::memcpy(w.data(), pcSour, w.size() * sizeof(wchar_t));
        sOut = unicode_to_utf8(std::wstring(w.begin(), w.end()));
        break;
    }
    default:
        // An undecided encoding gives an empty text and length 0, which FileSignature takes as the
        // sign to keep the name unchanged.
        if (pcDest) pcDest[0] = 0;
        iDestLen = 0;
        return 0;
    }
    return PutText(sOut, true, pcDest, iDestLen);
}

size_t CodeTrans_ToAnsi(int enCodeType, const char* pcSour, size_t iSourLen, char* pcDest, size_t& iDestLen)
{
    if (enCodeType == CODETRANS_DETECT) enCodeType = CodeTrans_CodeDetect(pcSour, iSourLen);
    std::string sOut;
    switch (enCodeType) {
    case CODETRANS_UTF8:
        UTF8ToANSI(TextOf(pcSour, iSourLen).c_str(), sOut);
        break;
    case CODETRANS_GBK:
        // GBK is already the target encoding, so the bytes pass unconverted and only PutText may
        // cut them.
        sOut.assign(pcSour ? pcSour : "", pcSour ? iSourLen : 0);
        break;
    case CODETRANS_BIG5:
        UnicodeToANSI(Big5ToWide(TextOf(pcSour, iSourLen)), sOut);
        break;
    case CODETRANS_WIDE: {
        size_t nUnits = pcSour ? iSourLen / 2 : 0;
        // A unit becomes at most one two-byte character; the buffer starts zeroed, and the two
        // spare bytes end the string that is read from it.
        std::vector<char> buf(2 * nUnits + 2);
        utoGbk(reinterpret_cast<const unsigned char*>(pcSour), buf.data(), static_cast<int>(nUnits));
        sOut = buf.data();
        break;
    }
    default:
        if (pcDest) pcDest[0] = 0;
        iDestLen = 0;
        return 0;
    }
    return PutText(sOut, false, pcDest, iDestLen);
}
