#include "Utility/CodeTran.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Utility/FileUtility.h"
#include "Utility/IDMaps.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace {

// Row = mode 1..5; columns: GBK trie, GBK word list, code trie, code word
// list, code-to-GBK map, GBK-to-code map. Fixed 15-byte fields.
const char kModeFiles[5][6][15] = {
    {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBKA.map", "GBKA2UTF.map"},
    {"GBK.pdat", "GBK.wordlist", "BIG5.pdat", "BIG5.wordlist", "BIG2GBK.map", "GBK2BIG.map"},
    {"GBK.pdat", "GBK.wordlist", "GBKA.pdat", "GBKA.wordlist", "GBKA2GBK.map", "GBK2GBKA.map"},
    {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "GBKA2UTF.map", "UTF2GBKA.map"},
    {"GBK.pdat", "GBK.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBK.map", "GBK2UTF.map"},
};

const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool StartsWithBom(const char* s) { return strncmp(s, kUtf8Bom, 3) == 0; }

// A token of more than one byte whose bytes after the first are all ASCII.
bool IsAsciiTail(const char* p, int nLen)
{
    if (nLen < 2) return false;
    for (int i = 1; i < nLen; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

}  // namespace

// ---- piece walk ----

CTextPieces::CTextPieces(const char* sText) : m_sCopy(sText ? sText : "")
{
    for (size_t p = m_sCopy.find("^^"); p != std::string::npos; p = m_sCopy.find("^^", p + 1))
        m_vecMarks.push_back(p);
}

size_t CTextPieces::MarkFrom(size_t nFrom) const
{
    auto it = std::lower_bound(m_vecMarks.begin(), m_vecMarks.end(), nFrom);
    return it == m_vecMarks.end() ? std::string::npos : *it;
}

bool CTextPieces::Next(Piece& piece)
{
    std::string& s = m_sCopy;
    const size_t n = s.size();
    if (m_nCutPos < n) s[m_nCutPos] = m_chCutByte;
    m_nCutPos = std::string::npos;
    while (m_nPos < n && (s[m_nPos] == ' ' || s[m_nPos] == '\t' || s[m_nPos] == '\r' || s[m_nPos] == '\n'))
        ++m_nPos;
    if (m_nPos >= n) return false;
    const size_t nStart = m_nPos;
    size_t nLineEnd = nStart;
    while (nLineEnd < n && s[nLineEnd] != '\r' && s[nLineEnd] != '\n') ++nLineEnd;

    // The first "^^" lying wholly on the line opens a marked block when
    // another "^^" follows anywhere later in the text.
    const size_t nOpen = MarkFrom(nStart);
    const size_t nClose = nOpen == std::string::npos ? nOpen : MarkFrom(nOpen + 2);
    if (nClose != std::string::npos && nOpen + 2 <= nLineEnd) {
        if (nOpen == nStart) {
            s[nClose] = '\0';
            piece.sText = s.c_str() + nOpen + 2;
            piece.nOffset = static_cast<int>(nOpen + 2);
            piece.bBlock = true;
            piece.chCut = nClose + 2 < n ? s[nClose + 2] : '\0';
            m_nPos = nClose + 2;
            return true;
        }
        nLineEnd = nOpen;
    }
    piece.chCut = nLineEnd < n ? s[nLineEnd] : '\0';
    if (nLineEnd < n) {
        m_nCutPos = nLineEnd;
        m_chCutByte = s[nLineEnd];
        s[nLineEnd] = '\0';
    }
    piece.sText = s.c_str() + nStart;
    piece.nOffset = static_cast<int>(nStart);
    piece.bBlock = false;
    m_nPos = nLineEnd;
    return true;
}

namespace {

// Whether Find reads a token's bytes as the segmentation walk did: Find drops
// a byte-order mark and enclosing quotes, folds white space, and in the
// normalised mode reads a separator run up to the token's end.
bool FindReadsAsWalk(const CPDAT* pDict, const char* p, int n)
{
    if (pDict->GetMode() == CPDAT::MODE_NORMALISED) return false;
    if (n >= 2 && p[0] == '"' && p[n - 1] == '"') return false;
    if (n > 2 && StartsWithBom(p)) return false;
    for (int i = 0; i < n; ++i)
        if (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n') return false;
    return true;
}

}  // namespace

void SegmentTokens(CPDAT* pDict, const char* sLine, std::vector<_stSegToken>& vecTokens)
{
    pDict->MMTokens(sLine, static_cast<int>(strlen(sLine)), vecTokens);
    for (_stSegToken& t : vecTokens)
        if (!FindReadsAsWalk(pDict, sLine + t.nOffset, t.nLen))
            t.nId = pDict->Find(sLine + t.nOffset, static_cast<unsigned>(t.nLen));
}

namespace {

// The first target word of a source id; null when the id has none, so that
// the token stays untranslated.
const char* TargetWord(const CIDMaps* pIDMaps, const CWordList* pDsnWordList, int nId)
{
    if (nId < 0) return nullptr;
    int nCount = 0;
    const idmaps_info* pTargets = pIDMaps->GetMaps(nId, &nCount);
    return pTargets && nCount > 0 ? pDsnWordList->GetWord(pTargets[0].handle2) : nullptr;
}

bool IsPieceBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Writes into a string sized ahead, so that a token costs one bounds test;
// Finish cuts the string to what was written.
class CTextWriter {
public:
    CTextWriter(std::string& s, size_t nExpected) : m_s(s)
    {
        m_s.resize(std::max<size_t>(nExpected, 64));
        m_p = &m_s[0];
        m_pEnd = m_p + m_s.size();
    }
    void Put(const char* p, size_t n)
    {
        if (static_cast<size_t>(m_pEnd - m_p) < n) Grow(n);
        // Tokens are mostly a few bytes: no call for those.
        if (n <= 8) {
            for (size_t i = 0; i < n; ++i) m_p[i] = p[i];
        } else {
            memcpy(m_p, p, n);
        }
        m_p += n;
    }
    void Put(char c)
    {
        if (m_p == m_pEnd) Grow(1);
        *m_p++ = c;
    }
    // n (<= 3) bytes held first byte lowest.
    void PutBytes(uint32_t nBytes, size_t n)
    {
        if (m_pEnd - m_p < 3) Grow(3);
        m_p[0] = static_cast<char>(nBytes);
        m_p[1] = static_cast<char>(nBytes >> 8);
        m_p[2] = static_cast<char>(nBytes >> 16);
        m_p += n;
    }
    void Unput(size_t n) { m_p -= n; }
    void Finish() { m_s.resize(static_cast<size_t>(m_p - m_s.data())); }

private:
    void Grow(size_t n)
    {
        const size_t nUsed = static_cast<size_t>(m_p - m_s.data());
        m_s.resize(std::max(m_s.size() * 2, nUsed + n + 64));
        m_p = &m_s[0] + nUsed;
        m_pEnd = &m_s[0] + m_s.size();
    }

    std::string& m_s;
    char* m_p;
    char* m_pEnd;
};

}  // namespace

// One direction of a translator as plain tables, for a source dictionary
// whose words are prefix-free (no word begins another; every code table is):
// the longest-match walk then takes the one word that begins the text, or a
// single byte, or an ASCII run, and each word's translation is known in
// advance. Bytes that start no word are classed by asking the walk itself
// about every byte pair, so the run rule is the walk's own.
class CDirectCodeTable {
public:
    // Null when the dictionary is not prefix-free or its word list does not
    // hold every word of it.
    static std::unique_ptr<CDirectCodeTable> Build(CPDAT* pSrcDict, const CWordList* pSrcWordList,
                                                   const CIDMaps* pIDMaps, const CWordList* pDsnWordList);

    // The translation of the n bytes at p (a NUL-terminated text) into result.
    void Translate(const char* p, size_t n, std::string& result, bool bOutput) const;

private:
    // One step of the byte trie, or what a token translates to.
    enum : uint32_t {
        kNone,          // no word goes on with this byte
        kNode,          // the value is the next node
        kInline,        // translated; the value holds the Len() (<= 3) target bytes, first byte lowest
        kPooled,        // translated; the target is m_vecPooled[value]
        kUntranslated,  // copied when ASCII, a blank (fenced towards GBK) otherwise
    };
    // 4 bytes, so that more of a node's entries share a cache line: bits
    // 0-23 the value, 24-26 the length of an inline target, 27-29 the kind.
    class Entry {
    public:
        Entry() = default;
        Entry(uint32_t nKind, uint32_t nValue, uint32_t nLen = 0) : m_n(nKind << 27 | nLen << 24 | nValue) {}
        uint32_t Kind() const { return m_n >> 27; }
        uint32_t Value() const { return m_n & 0xFFFFFF; }
        uint32_t Len() const { return (m_n >> 24) & 7; }

    private:
        uint32_t m_n = 0;
    };
    enum : uint32_t { kMaxValue = 0xFFFFFF };
    struct Pooled {
        uint32_t nOffset;  // in m_sPool
        uint32_t nLen;
    };

    CDirectCodeTable(CPDAT* pSrcDict, const CIDMaps* pIDMaps, const CWordList* pDsnWordList)
        : m_pSrcDict(pSrcDict), m_pIDMaps(pIDMaps), m_pDsnWordList(pDsnWordList) {}
    bool AddWord(const char* sWord, size_t nLen, const Entry& entry);
    Entry TokenEntry(const char* sToken, size_t nLen, int nWalkId);
    Entry TargetEntry(const char* sTarget);
    bool ClassifyBytes();
    void TranslateLine(const unsigned char* p, size_t nFrom, size_t nTo, CTextWriter& out, bool bOutput) const;

    CPDAT* m_pSrcDict;
    const CIDMaps* m_pIDMaps;
    const CWordList* m_pDsnWordList;
    std::vector<Entry> m_vecNodes;  // 256 entries per node, node 0 the root
    std::vector<Pooled> m_vecPooled;
    std::string m_sPool;
    Entry m_single[256];         // the one-byte token of each byte
    bool m_bRunStart[256] = {};  // a token at this byte (starting no word) takes the run after it
    bool m_bRunByte[256] = {};   // the byte continues a run
    bool m_bRunsFold = false;    // some run may hold a byte Find reads in its own way
    // ASCII that starts no word, stays as it is and opens no quoted run:
    // every token that starts on such a byte is copied whole.
    bool m_bPlain[256] = {};
};

CDirectCodeTable::Entry CDirectCodeTable::TargetEntry(const char* sTarget)
{
    if (!sTarget) return Entry(kUntranslated, 0);
    const size_t nLen = strlen(sTarget);
    if (nLen <= 3) {
        uint32_t nBytes = 0;
        for (size_t i = 0; i < nLen; ++i) nBytes |= static_cast<uint32_t>(static_cast<unsigned char>(sTarget[i])) << (8 * i);
        return Entry(kInline, nBytes, static_cast<uint32_t>(nLen));
    }
    m_vecPooled.push_back({static_cast<uint32_t>(m_sPool.size()), static_cast<uint32_t>(nLen)});
    m_sPool.append(sTarget, nLen);
    return Entry(kPooled, static_cast<uint32_t>(m_vecPooled.size() - 1));
}

CDirectCodeTable::Entry CDirectCodeTable::TokenEntry(const char* sToken, size_t nLen, int nWalkId)
{
    const int nId = FindReadsAsWalk(m_pSrcDict, sToken, static_cast<int>(nLen))
                        ? nWalkId
                        : m_pSrcDict->Find(sToken, static_cast<unsigned>(nLen));
    return TargetEntry(TargetWord(m_pIDMaps, m_pDsnWordList, nId));
}

bool CDirectCodeTable::AddWord(const char* sWord, size_t nLen, const Entry& entry)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sWord);
    size_t nNode = 0;
    for (size_t i = 0; i + 1 < nLen; ++i) {
        const size_t k = nNode * 256 + p[i];
        if (m_vecNodes[k].Kind() == kNone) {
            const size_t nNew = m_vecNodes.size() / 256;
            if (nNew > kMaxValue) return false;
            m_vecNodes[k] = Entry(kNode, static_cast<uint32_t>(nNew));
            m_vecNodes.resize(m_vecNodes.size() + 256);
        } else if (m_vecNodes[k].Kind() != kNode) {
            return false;  // a shorter word begins this one
        }
        nNode = m_vecNodes[k].Value();
    }
    Entry& e = m_vecNodes[nNode * 256 + p[nLen - 1]];
    if (e.Kind() != kNone) return false;  // a longer word begins with this one, or a repeat
    e = entry;
    return true;
}

bool CDirectCodeTable::ClassifyBytes()
{
    std::vector<_stSegToken> vecTokens;
    std::vector<uint8_t> vecLen(256 * 256, 0);
    for (int b = 1; b < 256; ++b) {
        if (m_vecNodes[b].Kind() != kNone) continue;
        for (int c = 1; c < 256; ++c) {
            const char sPair[3] = {static_cast<char>(b), static_cast<char>(c), '\0'};
            m_pSrcDict->MMTokens(sPair, 2, vecTokens);
            if (vecTokens.empty() || vecTokens[0].nOffset != 0 || vecTokens[0].nLen < 1 || vecTokens[0].nLen > 2)
                return false;
            vecLen[b * 256 + c] = static_cast<uint8_t>(vecTokens[0].nLen);
            if (vecTokens[0].nLen == 2) m_bRunStart[b] = m_bRunByte[c] = true;
        }
    }
    // The run rule must be one of single bytes: a pair is one token exactly
    // when its first byte starts runs and its second continues them.
    for (int b = 1; b < 256; ++b) {
        if (m_vecNodes[b].Kind() != kNone) continue;
        for (int c = 1; c < 256; ++c)
            if ((vecLen[b * 256 + c] == 2) != (m_bRunStart[b] && m_bRunByte[c])) return false;
    }
    // Find folds white space and drops a byte-order mark; a run that may
    // hold either is checked token by token (lines hold no CR or LF).
    for (unsigned char c : {' ', '\t'}) m_bRunsFold = m_bRunsFold || m_bRunStart[c] || m_bRunByte[c];
    m_bRunsFold = m_bRunsFold || (m_bRunStart[0xEF] && m_bRunByte[0xBB] && m_bRunByte[0xBF]);
    return true;
}

std::unique_ptr<CDirectCodeTable> CDirectCodeTable::Build(CPDAT* pSrcDict, const CWordList* pSrcWordList,
                                                          const CIDMaps* pIDMaps, const CWordList* pDsnWordList)
{
    if (!pSrcDict || !pSrcWordList || !pIDMaps || !pDsnWordList || pSrcDict->GetMode() != CPDAT::MODE_BYTE)
        return nullptr;
    std::unique_ptr<CDirectCodeTable> pTable(new CDirectCodeTable(pSrcDict, pIDMaps, pDsnWordList));
    CDirectCodeTable& t = *pTable;
    t.m_vecNodes.resize(256);

    // Every word must come back from the walk as one token with an id, and
    // the words found must be all the dictionary holds.
    std::vector<_stSegToken> vecTokens;
    unsigned nWords = 0;
    for (int nId = 0; nId < pSrcWordList->GetBound(); ++nId) {
        const char* sWord = pSrcWordList->GetWord(nId);
        const size_t nLen = strlen(sWord);
        if (nLen == 0) continue;
        pSrcDict->MMTokens(sWord, static_cast<int>(nLen), vecTokens);
        if (vecTokens.size() != 1 || vecTokens[0].nLen != static_cast<int>(nLen) || vecTokens[0].nId < 0)
            return nullptr;
        if (!t.AddWord(sWord, nLen, t.TokenEntry(sWord, nLen, vecTokens[0].nId))) return nullptr;
        ++nWords;
    }
    if (nWords != pSrcDict->GetItemCount() || t.m_vecPooled.size() > kMaxValue || !t.ClassifyBytes()) return nullptr;
    for (int b = 0; b < 256; ++b) {
        const char sByte[2] = {static_cast<char>(b), '\0'};
        t.m_single[b] = t.TokenEntry(sByte, 1, -1);
        t.m_bPlain[b] = b > 0 && b < 0x80 && b != '"' && !t.m_bRunsFold && t.m_vecNodes[b].Kind() == kNone &&
                        t.m_single[b].Kind() == kUntranslated;
    }
    return pTable;
}

void CDirectCodeTable::TranslateLine(const unsigned char* p, size_t nFrom, size_t nTo, CTextWriter& out,
                                     bool bOutput) const
{
    // Set after a fenced blank, so that the next foreign token of the line
    // joins its block instead of opening one of its own.
    bool bPrevFence = false;
    const Entry* pNodes = m_vecNodes.data();
    for (size_t s = nFrom; s < nTo;) {
        const unsigned char b = p[s];
        if (m_bPlain[b]) {
            size_t j = s;
            do {
                if (m_bRunStart[p[j++]])
                    while (j < nTo && m_bRunByte[p[j]]) ++j;
            } while (j < nTo && m_bPlain[p[j]]);
            out.Put(reinterpret_cast<const char*>(p + s), j - s);
            bPrevFence = false;
            s = j;
            continue;
        }
        Entry e = pNodes[b];
        size_t nLen = 1;
        // An untranslated run after a byte no entry holds keeps its ASCII.
        bool bKeepRun = false;
        if (e.Kind() == kNode) {
            size_t j = s + 1;
            for (; j < nTo; ++j) {
                e = pNodes[static_cast<size_t>(e.Value()) * 256 + p[j]];
                if (e.Kind() != kNode) break;
            }
            if (j < nTo && e.Kind() != kNone)
                nLen = j + 1 - s;
            else
                e = m_single[b];
        } else if (e.Kind() == kNone) {
            e = m_single[b];
            if (m_bRunStart[b] && s + 1 < nTo && m_bRunByte[p[s + 1]]) {
                size_t j = s + 2;
                while (j < nTo && m_bRunByte[p[j]]) ++j;
                nLen = j - s;
                e = Entry(kUntranslated, 0);
                bKeepRun = b >= 0x80;
                // Find reads a quoted token without its quotes.
                const char* sRun = reinterpret_cast<const char*>(p + s);
                if ((b == '"' && p[j - 1] == '"') ||
                    (m_bRunsFold && !FindReadsAsWalk(m_pSrcDict, sRun, static_cast<int>(nLen)))) {
                    const int nId = m_pSrcDict->Find(sRun, static_cast<unsigned>(nLen));
                    if (const char* sTarget = TargetWord(m_pIDMaps, m_pDsnWordList, nId)) {
                        out.Put(sTarget, strlen(sTarget));
                        bPrevFence = false;
                        s = j;
                        continue;
                    }
                    bKeepRun = bKeepRun && nId < 0;
                }
            }
        }
        switch (e.Kind()) {
        case kInline:
            out.PutBytes(e.Value(), e.Len());
            bPrevFence = false;
            break;
        case kPooled: {
            const Pooled& r = m_vecPooled[e.Value()];
            out.Put(m_sPool.data() + r.nOffset, r.nLen);
            bPrevFence = false;
            break;
        }
        default:
            if (b < 0x80) {
                out.Put(reinterpret_cast<const char*>(p + s), nLen);
                bPrevFence = false;
                break;
            }
            if (bPrevFence)
                out.Unput(2);
            else if (!bOutput)
                out.Put("^^", 2);
            out.Put(' ');
            if (!bOutput) {
                out.Put("^^", 2);
                bPrevFence = true;
            }
            if (bKeepRun) {
                out.Put(reinterpret_cast<const char*>(p + s + 1), nLen - 1);
                bPrevFence = false;
            }
        }
        s += nLen;
    }
}

void CDirectCodeTable::Translate(const char* sText, size_t n, std::string& result, bool bOutput) const
{
    // The piece walk of CTextPieces on the text in place.
    std::vector<size_t> vecMarks;
    for (const char* q = static_cast<const char*>(memchr(sText, '^', n)); q;
         q = static_cast<const char*>(memchr(q + 1, '^', n - static_cast<size_t>(q + 1 - sText))))
        if (q[1] == '^') vecMarks.push_back(static_cast<size_t>(q - sText));
    auto markFrom = [&](size_t nFrom) {
        auto it = std::lower_bound(vecMarks.begin(), vecMarks.end(), nFrom);
        return it == vecMarks.end() ? std::string::npos : *it;
    };

    CTextWriter out(result, bOutput ? n + n / 2 : n);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    size_t nPos = 0;
    // The next line end, found once a line: a line holds many pieces.
    size_t nBreak = std::string::npos;
    for (;;) {
        while (nPos < n && IsPieceBlank(sText[nPos])) ++nPos;
        if (nPos >= n) break;
        const size_t nStart = nPos;
        if (nBreak == std::string::npos || nBreak < nStart) nBreak = nStart + strcspn(sText + nStart, "\r\n");
        size_t nLineEnd = nBreak;
        if (!vecMarks.empty()) {
            const size_t nOpen = markFrom(nStart);
            const size_t nClose = nOpen == std::string::npos ? nOpen : markFrom(nOpen + 2);
            if (nClose != std::string::npos && nOpen + 2 <= nLineEnd) {
                if (nOpen == nStart) {
                    out.Put(sText + nOpen + 2, nClose - nOpen - 2);
                    nPos = nClose + 2;
                    continue;
                }
                nLineEnd = nOpen;
            }
        }
        TranslateLine(p, nStart, nLineEnd, out, bOutput);
        if (nLineEnd < n && sText[nLineEnd] != '^') out.Put(sText[nLineEnd]);
        nPos = nLineEnd;
    }
    out.Finish();
}

// ---- translator ----

CCodeTran::CCodeTran(const char* sDataPath, int nEncoding)
{
    if (nEncoding < 1 || nEncoding > 5) return;
    const char(*row)[15] = kModeFiles[nEncoding - 1];
    const std::string sFolder = std::string(sDataPath ? sDataPath : "") + "/";
    std::string sFailed;
    if (!(LoadLexTable(m_pGBKSrcDict, sFolder + row[0], sFailed, CPDAT::MODE_BYTE) &&
          LoadLexTable(m_pGBKWordList, sFolder + row[1], sFailed, false, m_pGBKSrcDict) &&
          LoadLexTable(m_pCodeDict, sFolder + row[2], sFailed, CPDAT::MODE_BYTE) &&
          LoadLexTable(m_pCodeWordList, sFolder + row[3], sFailed, false, m_pCodeDict) &&
          LoadLexTable(m_pCode2GBKMap, sFolder + row[4], sFailed) &&
          LoadLexTable(m_pGBK2CodeMap, sFolder + row[5], sFailed))) {
        WriteError(sFailed + " cannot load!\n");
        Release();
        return;
    }
    m_nEncoding = nEncoding;
    m_nStatus = 1;
    m_pToGBKTable = CDirectCodeTable::Build(m_pCodeDict, m_pCodeWordList, m_pCode2GBKMap, m_pGBKWordList);
    m_pToCodeTable = CDirectCodeTable::Build(m_pGBKSrcDict, m_pGBKWordList, m_pGBK2CodeMap, m_pCodeWordList);
}

CCodeTran::~CCodeTran() { Release(); }

void CCodeTran::Release()
{
    m_pToGBKTable.reset();
    m_pToCodeTable.reset();
    delete m_pGBKSrcDict;
    delete m_pGBKWordList;
    delete m_pCodeDict;
    delete m_pCodeWordList;
    delete m_pCode2GBKMap;
    delete m_pGBK2CodeMap;
    m_pGBKSrcDict = m_pCodeDict = nullptr;
    m_pGBKWordList = m_pCodeWordList = nullptr;
    m_pCode2GBKMap = m_pGBK2CodeMap = nullptr;
}

const char* CCodeTran::SkipBom(const char* sLine) const
{
    if (sLine && (m_nEncoding == 1 || m_nEncoding == 4 || m_nEncoding == 5) && StartsWithBom(sLine)) return sLine + 3;
    return sLine;
}

namespace {

const char* TranslateDirect(const CDirectCodeTable& table, const char* sLine, std::string& result, bool bOutput)
{
    const size_t n = strlen(sLine);
    // The text may lie in the result itself.
    if (sLine >= result.data() && sLine <= result.data() + result.size()) {
        const std::string sCopy(sLine, n);
        table.Translate(sCopy.c_str(), n, result, bOutput);
    } else {
        table.Translate(sLine, n, result, bOutput);
    }
    return result.c_str();
}

}  // namespace

const char* CCodeTran::CodeToGBK(const char* sLine, std::string& result)
{
    if (!sLine || !*sLine) {
        result.clear();
        return result.c_str();
    }
    if (m_pToGBKTable) return TranslateDirect(*m_pToGBKTable, SkipBom(sLine), result, false);
    return CodeTrans(sLine, result, m_pCodeDict, m_pCode2GBKMap, m_pGBKWordList, false);
}

const char* CCodeTran::GBKToCode(const char* sLine, std::string& result)
{
    if (!sLine || !*sLine) {
        result.clear();
        return result.c_str();
    }
    if (m_pToCodeTable) return TranslateDirect(*m_pToCodeTable, SkipBom(sLine), result, true);
    return CodeTrans(sLine, result, m_pGBKSrcDict, m_pGBK2CodeMap, m_pCodeWordList, true);
}

std::string CCodeTran::GBKToCodeByLine(const std::string& sGBK)
{
    std::string sOut, sLine;
    size_t i = 0;
    while (i < sGBK.size()) {
        size_t j = sGBK.find_first_not_of(" \t\r\n", i);
        if (j == std::string::npos) j = sGBK.size();
        sOut.append(sGBK, i, j - i);
        i = j;
        j = sGBK.find_first_of("\r\n", i);
        if (j == std::string::npos) j = sGBK.size();
        if (j > i) {
            GBKToCode(sGBK.substr(i, j - i).c_str(), sLine);
            sOut += sLine;
        }
        i = j;
    }
    return sOut;
}

const char* CCodeTran::CodeTrans(const char* sLine, std::string& result, CPDAT* pSrcDict,
                                 CIDMaps* pIDMaps, CWordList* pDsnWordList, bool bOutput)
{
    sLine = SkipBom(sLine);
    // The copy comes first, so the text may be the result's own.
    CTextPieces pieces(sLine);
    result.clear();
    if (!sLine || !*sLine || !pSrcDict || !pIDMaps || !pDsnWordList) return result.c_str();

    // Set after a fenced blank, so that the next foreign token of the line
    // joins its block instead of opening one of its own.
    bool bPrevFence = false;
    TranslatePieces(pieces, pSrcDict, result, [&](const TextToken& token) {
        if (token.bLineStart) bPrevFence = false;
        if (const char* sTarget = TargetWord(pIDMaps, pDsnWordList, token.nId)) {
            result += sTarget;
            bPrevFence = false;
            return;
        }
        const bool bForeign = static_cast<unsigned char>(token.pText[0]) >= 0x80;
        if (!bForeign) {
            result.append(token.pText, token.nLen);
            bPrevFence = false;
            return;
        }
        if (bPrevFence)
            result.resize(result.size() - 2);
        else if (!bOutput)
            result += "^^";
        result += ' ';
        if (!bOutput) {
            result += "^^";
            bPrevFence = true;
        }
        // A byte no entry holds takes the ASCII run after it into its token;
        // only the byte is blanked, the run is text and stays.
        if (token.nId < 0 && IsAsciiTail(token.pText, token.nLen)) {
            result.append(token.pText + 1, token.nLen - 1);
            bPrevFence = false;
        }
    });
    return result.c_str();
}

namespace {

bool WriteTranslation(const char* sDsnFile, const char* sPrefix, const std::string& sText)
{
    FILE* fp = fopen(sDsnFile, "w");
    if (!fp) return false;
    bool bOk = fputs(sPrefix, fp) >= 0 && fwrite(sText.data(), 1, sText.size(), fp) == sText.size() &&
               fputc('\n', fp) != EOF;
    return fclose(fp) == 0 && bOk;
}

}  // namespace

bool CCodeTran::CodeToGBKFile(const char* sSrcFile, const char* sDsnFile)
{
    std::string sText;
    if (ReadFile(sSrcFile, sText) == 0) return false;
    const char* pText = sText.c_str();
    if (m_nEncoding == 1 && StartsWithBom(pText)) pText += 3;
    std::string result;
    CodeToGBK(pText, result);
    return WriteTranslation(sDsnFile, "", result);
}

bool CCodeTran::GBKToCodeFile(const char* sSrcFile, const char* sDsnFile)
{
    std::string sText;
    if (ReadFile(sSrcFile, sText) == 0) return false;
    std::string result;
    GBKToCode(sText.c_str(), result);
    return WriteTranslation(sDsnFile, m_nEncoding == 1 ? kUtf8Bom : "", result);
}
