#include "MORVALE/Segment/PreProcess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "MORVALE/System/SegGlobal.h"
#include "MORVALE/System/UserDictLock.h"
#include "Utility/Bigram.h"
#include "Utility/Charset.h"
#include "Utility/GBKChar.h"
#include "Utility/PDAT.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"

namespace {

// The character at byte nPos: a high-bit byte followed by a non-NUL byte is
// one two-byte code (lead x 256 + trail), any other byte a one-byte code.
// -1 and length 0 at the end of the text.
int ReadChar(const char* sText, int nPos, int* pLen)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText) + nPos;
    if (!p[0]) {
        *pLen = 0;
        return -1;
    }
    if ((p[0] & 0x80) && p[1]) {
        *pLen = 2;
        return p[0] * 256 + p[1];
    }
    *pLen = 1;
    return p[0];
}

// A special id that start-up could not find is -1 and matches nothing.
bool IsSpecial(int nHandle, int nId) { return nId >= 0 && nHandle == nId; }

bool HasBytes(const char* sText, int nPos, int n)
{
    for (int i = 0; i < n; ++i)
        if (!sText[nPos + i]) return false;
    return true;
}

bool IsDayTimeUnit(int nType) { return nType == 16 || nType == 18 || nType == 21 || nType == 22 || nType == 25; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "8:00", "23:59:59": one or two ASCII digits of an hour (below 25), then
// ":" and two digits of minutes (below 60) at nColon, nothing digit-like
// after. The number atom is sText[nStart, nColon).
bool IsClockTime(const char* sText, int nStart, int nColon)
{
    const int nHourLen = nColon - nStart;
    if (nHourLen < 1 || nHourLen > 2 || !IsDigit(sText[nStart]) || !IsDigit(sText[nColon - 1])) return false;
    const int nHour = nHourLen == 1 ? sText[nStart] - '0' : (sText[nStart] - '0') * 10 + (sText[nStart + 1] - '0');
    const char* m = sText + nColon + 1;
    return nHour <= 24 && IsDigit(m[0]) && m[0] <= '5' && IsDigit(m[1]) && !IsDigit(m[2]) && m[2] != '.';
}

// The end of a clock time whose minutes follow nColon: seconds are taken
// when they are ":" and two digits too.
int ClockTimeEnd(const char* sText, int nColon)
{
    int nEnd = nColon + 3;
    const char* s = sText + nEnd;
    if (s[0] == ':' && IsDigit(s[1]) && s[1] <= '5' && IsDigit(s[2]) && !IsDigit(s[3]) && s[3] != '.') nEnd += 3;
    return nEnd;
}

}  // namespace

CPreProcess::CPreProcess(CCharset* pCharset, CPDAT* pCoreDict, CTrie* pUserDict)
    : m_pCharset(pCharset), m_pCoreDict(pCoreDict), m_pUserDict(pUserDict)
{
    m_pVecCandidateHandle = static_cast<int*>(std::calloc(10, sizeof(int)));
    m_pVecCandidatePosition = static_cast<unsigned int*>(std::calloc(10, sizeof(unsigned int)));
    if (m_pVecCandidateHandle && m_pVecCandidatePosition) m_nCadidateSize = 10;
}

CPreProcess::~CPreProcess()
{
    std::free(m_pVecCandidateHandle);
    std::free(m_pVecCandidatePosition);
}

bool CPreProcess::SetUserDict(CTrie* pUserDict)
{
    m_pUserDict = pUserDict;
    return true;
}

int CPreProcess::CharType(int nCode) const
{
    if (nCode < 0 || !m_pCharset) return 0;
    int t = m_pCharset->GetType(nCode);
    return t < 0 ? 0 : t;
}

int CPreProcess::UserWordLength(const char* sText, int nPos) const
{
    // The reader role covers the field dictionary too, which an import replaces.
    std::shared_lock<std::shared_mutex> reader(g_hUserDictLock);
    int n = 0;
    if (g_pFieldDict) n = std::max(n, g_pFieldDict->GetMaxWord(sText + nPos));
    int nHandle = -1;
    return std::max(n, UserDictMaxWordHeld(sText + nPos, &nHandle, nullptr, 0));
}

const char* CPreProcess::AtomSegment(const char* sText, int nStart)
{
    m_vecAtoms.clear();
    m_bDoubleQuoteOpen = m_bSingleQuoteOpen = false;
    if (nStart < 0) nStart = 0;

    word_t first;
    first.start = first.end = nStart;
    first.handle = gSent_StartID;
    first.type = 'x';
    m_vecAtoms.push_back(first);

    int pos = nStart;
    bool bStop = false;
    while (sText && sText[pos] && !bStop) {
        word_t atom;
        atom.start = pos;
        int n = 0, nType = 0;
        if (g_bUserDictPrior) {
            n = UserWordLength(sText, pos);
            if (n > 0) nType = 101;
        }
        if (n <= 0) {
            int nCode = ReadChar(sText, pos, &n);
            nType = CharType(nCode);
            atom.handle = m_pCoreDict ? m_pCoreDict->Find(nCode) : -1;
        }
        atom.end = pos + n;
        atom.type = static_cast<unsigned char>(nType);

        int k = static_cast<int>(m_vecAtoms.size());
        m_vecAtoms.push_back(atom);
        ApplyTypeRule(sText, m_vecAtoms[k], k, bStop);
        if (IsSpecial(m_vecAtoms[k].handle, gUnknown_m_ID)) k = NumberFollowUp(sText, k);
        if (IsSpecial(m_vecAtoms[k].handle, gUnknown_m_ID)) k = FractionFollowUp(sText, k);

        word_t& cur = m_vecAtoms[k];
        pos = cur.end;
        if ((IsSpecial(cur.handle, gUnknown_t_ID) || IsSpecial(cur.handle, gUnknown_m_ID)) && m_pCoreDict) {
            int h = m_pCoreDict->Find(sText + cur.start, static_cast<unsigned int>(cur.end - cur.start));
            if (h >= 0) cur.handle = h;
        }
    }

    word_t last;
    last.start = last.end = pos;
    last.handle = gSent_EndID;
    last.type = 'y';
    m_vecAtoms.push_back(last);

    m_pAtom = m_vecAtoms.data();
    m_nAtomSize = static_cast<int>(m_vecAtoms.size());
    // Offsets from the stretch start where an atom ends, for IsValidPosition.
    m_vecAtomEnds.assign(static_cast<size_t>(pos - nStart) + 1, 0);
    for (int i = 1; i < m_nAtomSize; ++i) {
        const int e = m_pAtom[i].end - nStart;
        if (e >= 0 && e <= pos - nStart) m_vecAtomEnds[e] = 1;
    }
    return sText ? sText + pos : nullptr;
}

void CPreProcess::ApplyTypeRule(const char* sText, word_t& atom, int nIndex, bool& bStop)
{
    int nLen = 0;
    const int c = ReadChar(sText, atom.start, &nLen);
    auto dictForm = [&]() {
        char sForm[3];
        if (c < 128 && Delimiter2DictFormat(static_cast<char>(c), sForm) == 1 && m_pCoreDict)
            atom.handle = m_pCoreDict->Find(sForm);
    };

    switch (atom.type) {
    case 1:
    case 3:
        if (c == '\'') {
            atom.handle = m_bSingleQuoteOpen ? gQuatation_RS_ID : gQuatation_LS_ID;
            m_bSingleQuoteOpen = !m_bSingleQuoteOpen;
        } else if (c == '"') {
            atom.handle = m_bDoubleQuoteOpen ? gQuatation_RD_ID : gQuatation_LD_ID;
            m_bDoubleQuoteOpen = !m_bDoubleQuoteOpen;
        } else if (c == '^') {
            // "^^ ... ^^" is one atom; a caret pair without a closing pair is
            // left as a one-byte atom.
            if (sText[atom.end] == '^') {
                const char* pClose = std::strstr(sText + atom.end + 1, "^^");
                if (pClose) {
                    atom.end = static_cast<int>(pClose - sText) + 2;
                    atom.type = 'c';
                }
            }
        } else {
            dictForm();
        }
        break;
    case 2:
        if (nIndex >= 6) bStop = true;
        dictForm();
        break;
    case 4: {
        int l = 0, nCode;
        bool bGrew = false;
        while ((nCode = ReadChar(sText, atom.end, &l)) >= 0 && CharType(nCode) == 4) {
            atom.end += l;
            bGrew = true;
        }
        if (bGrew) atom.handle = gPunctation_WP_ID;
        break;
    }
    case 6:
        atom.handle = gUnknown_m_ID;
        break;
    case 8: {
        int l = 0, nCode;
        while ((nCode = ReadChar(sText, atom.end, &l)) >= 0) {
            int t = CharType(nCode);
            bool bTake = g_nGranularity == 0 ? (t == 7 || t == 29 || t == 5 || t == 3 || t == 8) : (t == 3 || t == 8);
            if (!bTake) break;
            atom.end += l;
        }
        // "etc." keeps its dot unless the English dictionary knows "etc".
        int nWordLen = atom.end - 1 - atom.start;
        if (sText[atom.end - 1] == '.' && nWordLen > 0 && g_pEnglishDict &&
            g_pEnglishDict->Find(sText + atom.start, static_cast<unsigned int>(nWordLen)) > 0)
            atom.end -= 1;
        atom.handle = gUnknown_x_ID;
        break;
    }
    case 9:
    case 10:
    case 11:
        NumeralRun(sText, atom);
        break;
    case 13: {
        int p = atom.end, l = 0, nCode, nLastType = 0;
        while ((nCode = ReadChar(sText, p, &l)) >= 0) {
            int t = CharType(nCode);
            if (t != 10 && t != 11 && t != 13) break;
            p += l;
            nLastType = t;
        }
        if (p > atom.end && nLastType != 13) {
            atom.end = p;
            atom.handle = gUnknown_m_ID;
        }
        break;
    }
    case 28:
        atom.handle = gSent_EndID;
        if (c != ' ' && c != '\t') bStop = true;
        break;
    case 5:
    case 7:
    case 29:
        NumberRun(sText, atom);
        break;
    default:
        break;
    }
}

void CPreProcess::NumeralRun(const char* sText, word_t& atom)
{
    int p = atom.end, l = 0;
    int nCode = ReadChar(sText, p, &l);
    int t = nCode < 0 ? 0 : CharType(nCode);
    int prev = atom.type;
    if (atom.type == 11 && t == 12) return;

    bool bNumber = !(t == 8 && nCode != 'O' && nCode != 'o');
    int nLastLen = 0;   // bytes of the character taken last
    while (nCode >= 0) {
        bool bTake = t == 9 || t == 10 || t == 3 || t == 4 || t == 11 || t == 18 || t == 16 || t == 15 ||
                     nCode == 'O' || nCode == 'o' || nCode == '0';
        if (!bTake) break;
        if (m_pCoreDict && HasBytes(sText, p, 4) && m_pCoreDict->Find(sText + p, 4u) >= 0) {
            bNumber = true;
            break;
        }
        prev = t;
        nLastLen = l;
        p += l;
        nCode = ReadChar(sText, p, &l);
        t = nCode < 0 ? 0 : CharType(nCode);
        if (prev == 18 && t == 19) {
            p += l;
            nCode = ReadChar(sText, p, &l);
            t = nCode < 0 ? 0 : CharType(nCode);
            continue;
        }
        // A type-12 character takes the type-11 one back out; a type-18
        // character stays only before a type-19 one.
        if ((prev == 11 && t == 12) || prev == 18) {
            p -= nLastLen;
            break;
        }
        if (prev == 3 || t == 4) bNumber = false;
    }
    // Types 15 and 16 may not end a run.
    if (prev == 16 || prev == 15) p -= nLastLen;

    atom.end = p;
    if (bNumber) {
        atom.handle = gUnknown_m_ID;
        atom.type = 9;
    } else {
        atom.handle = gUnknown_t_ID;
    }
}

void CPreProcess::NumberRun(const char* sText, word_t& atom)
{
    bool bNumber = true;
    const int nFirst = static_cast<unsigned char>(sText[atom.start]);
    if (nFirst != '=') {
        int l = 0, nCode;
        while ((nCode = ReadChar(sText, atom.end, &l)) >= 0) {
            int t = CharType(nCode);
            bool bTake = (t == 7 && atom.type != 29) || (t == 29 && atom.type != 7) || t == 5 ||
                         ((t == 10 || t == 11) && bNumber) || t == 3 || (t == 8 && g_nGranularity == 0);
            if (!bTake) break;
            atom.end += l;
            if (t == 8 && nCode != 'O' && nCode != 'o') bNumber = false;
            if (t == 11) {
                int l2 = 0;
                int nNext = ReadChar(sText, atom.end, &l2);
                if (nNext >= 0 && CharType(nNext) == 12) {
                    atom.end -= l;
                    break;
                }
            }
        }
    }
    if (bNumber) {
        atom.handle = gUnknown_m_ID;
    } else {
        atom.type = 8;
        atom.handle = gUnknown_x_ID;
    }
}

int CPreProcess::NumberFollowUp(const char* sText, int nIndex)
{
    if (nIndex >= 2 && (m_vecAtoms[nIndex - 1].type == 17 || m_vecAtoms[nIndex - 1].type == 20)) {
        word_t& prefix = m_vecAtoms[nIndex - 1];
        prefix.end = m_vecAtoms[nIndex].end;
        prefix.handle = gUnknown_m_ID;
        m_vecAtoms.pop_back();
        return nIndex - 1;
    }

    word_t& atom = m_vecAtoms[nIndex];
    const int p = atom.end;
    int nUnitLen = 0, nAfterLen = 0;
    int nUnit = ReadChar(sText, p, &nUnitLen);
    if (nUnit < 0) return nIndex;
    const int u = CharType(nUnit);
    int nAfter = ReadChar(sText, p + nUnitLen, &nAfterLen);
    const int v = nAfter < 0 ? 0 : CharType(nAfter);
    const char* sNum = sText + atom.start;
    const size_t nNumLen = static_cast<size_t>(atom.end - atom.start);

    if (u == 23) {
        if (v != 24 && IsYearTime(sNum, nNumLen)) {
            atom.end += nUnitLen;
            atom.handle = gUnknown_t_ID;
        }
    } else if (nUnit == ':' && IsClockTime(sText, atom.start, p)) {
        atom.end = ClockTimeEnd(sText, p);
        atom.handle = gUnknown_t_ID;
    } else if (IsDayTimeUnit(u) && IsDayTime(sNum, nNumLen)) {
        int N = 0;
        for (size_t i = 0; i < nNumLen && sNum[i] >= '0' && sNum[i] <= '9' && N < 60; ++i) N = N * 10 + (sNum[i] - '0');
        if (N >= 60 || (u == 21 && N >= 32)) return nIndex;
        if ((u == 25 && (v == 26 || v == 15)) || (u == 18 && (v == 26 || v == 27))) return nIndex;
        atom.handle = gUnknown_t_ID;
        if (HasBytes(sText, p, 4) && std::memcmp(sText + p, "月份", 4) == 0)
            atom.end += 4;
        else
            atom.end += nUnitLen;
    }
    return nIndex;
}

int CPreProcess::FractionFollowUp(const char* sText, int nIndex)
{
    // number 分 之 number ("三分之一", "百分之十五") is one number.
    if (nIndex < 4) return nIndex;
    const word_t& denominator = m_vecAtoms[nIndex - 3];
    const word_t& fen = m_vecAtoms[nIndex - 2];
    const word_t& zhi = m_vecAtoms[nIndex - 1];
    // A number atom before has its dictionary id by now: its type tells.
    const bool bNumber = denominator.type == 9 || denominator.type == 7 || denominator.type == 29;
    if (!bNumber || fen.end - fen.start != 2 || zhi.end - zhi.start != 2 ||
        std::memcmp(sText + fen.start, "分", 2) != 0 || std::memcmp(sText + zhi.start, "之", 2) != 0)
        return nIndex;
    m_vecAtoms[nIndex - 3].end = m_vecAtoms[nIndex].end;
    m_vecAtoms[nIndex - 3].handle = gUnknown_m_ID;
    m_vecAtoms.resize(static_cast<size_t>(nIndex - 2));
    return nIndex - 3;
}

bool CPreProcess::IsValidPosition(int nAtom, int nLength) const
{
    if (nAtom < 0 || nAtom >= m_nAtomSize) return false;
    // Atom ends only grow, so an atom after nAtom ends at the target exactly
    // when the target lies past nAtom's end and some atom ends there.
    const int nTarget = m_pAtom[nAtom].start + nLength;
    const int nOffset = nTarget - m_pAtom[0].start;
    return nTarget > m_pAtom[nAtom].end && nOffset < static_cast<int>(m_vecAtomEnds.size()) && m_vecAtomEnds[nOffset];
}

const char* CPreProcess::FullSegment(const char* sText, int nStart)
{
    const char* pNext = AtomSegment(sText, nStart);
    if (m_nAtomSize < 3) {
        // Nothing between the markers: no graph.
        m_pWordGraph = nullptr;
        m_nGraphLength = 0;
        m_pWordCounter = nullptr;
        return pNext;
    }
    BuildGraph(sText, m_pAtom[0].start, m_pAtom[m_nAtomSize - 1].start);
    return pNext;
}

void CPreProcess::BuildGraph(const char* sText, int nStart, int nEnd)
{
    const int nRows = nEnd - nStart + 2;
    m_vecCounter.assign(nRows, 0);
    m_vecRowPointers.resize(nRows);
    m_vecCells.clear();
    // Dictionary scans run on the stretch alone: a word reaching past it is
    // never valid, and the scan then costs nothing beyond the stretch.
    m_sStretch.assign(sText + nStart, static_cast<size_t>(nEnd - nStart));

    // Atoms start one after the other, so the cells of the rows lie in row
    // order in one array; the row pointers are set once it stops growing.
    m_vecRowFirst.resize(nRows);   // read only where a row has cells
    // The path finder reads each cell's unigram and pair entries: fetched
    // now, they arrive while the rest of the graph is built.
    auto add = [&](int nRow, const word_t& cell) {
        if (m_vecCounter[nRow]++ == 0) m_vecRowFirst[nRow] = static_cast<int>(m_vecCells.size());
        m_vecCells.push_back(cell);
        if (g_pUnigram) g_pUnigram->Prefetch(cell.handle);
        if (g_pBiDict) g_pBiDict->Prefetch(cell.handle);
    };
    add(0, m_pAtom[0]);
    for (int i = 1; i < m_nAtomSize - 1; ++i) {
        const word_t& atom = m_pAtom[i];
        const int nRow = atom.start - nStart + 1;
        add(nRow, atom);
        // A letter run starts dictionary words only where Chinese follows it
        // ("T恤", "X光"); such a word is no Latin item for the renderer.
        const bool bLetters = IsSpecial(atom.handle, gUnknown_x_ID);
        const bool bSingle = (IsSpecial(atom.handle, gUnknown_m_ID) && atom.type != 9) ||
                             IsSpecial(atom.handle, gUnknown_t_ID) ||
                             (bLetters && !(static_cast<unsigned char>(sText[atom.end]) & 0x80)) ||
                             atom.type == 1 || atom.type == 2 || atom.type == 28 || atom.type == 4 || atom.type == 3;
        if (bSingle || !m_pCoreDict) continue;
        if (i + 2 < m_nAtomSize - 1) m_pCoreDict->PrefetchWalk(m_sStretch.c_str() + (m_pAtom[i + 2].start - nStart));
        int nFound = 0;
        m_pCoreDict->GetWords(m_sStretch.c_str() + (atom.start - nStart), &m_pVecCandidateHandle,
                              &m_pVecCandidatePosition, &m_nCadidateSize, &nFound, atom.end - atom.start);
        for (int j = 0; j < nFound; ++j) {
            const int nLength = static_cast<int>(m_pVecCandidatePosition[j]);
            if (!IsValidPosition(i, nLength)) continue;
            word_t cell;
            cell.start = atom.start;
            cell.end = atom.start + nLength;
            cell.handle = m_pVecCandidateHandle[j];
            cell.type = bLetters ? 0 : atom.type;
            add(nRow, cell);
        }
    }
    add(nRows - 1, m_pAtom[m_nAtomSize - 1]);

    for (int r = 0; r < nRows; ++r)
        m_vecRowPointers[r] = m_vecCounter[r] > 0 ? m_vecCells.data() + m_vecRowFirst[r] : nullptr;
    m_pWordGraph = m_vecRowPointers.data();
    m_nGraphLength = nRows;
    m_pWordCounter = m_vecCounter.data();
}

int CPreProcess::GetCharVector(const char* sText, std::vector<std::string>& vecChars, bool bSkip)
{
    AtomSegment(sText, 0);
    vecChars.clear();
    for (int i = 0; i < m_nAtomSize; ++i) {
        const word_t& atom = m_pAtom[i];
        if (bSkip && atom.type < 7) continue;
        if (atom.type >= 120 || atom.type == 28) continue;
        vecChars.emplace_back(sText + atom.start, static_cast<size_t>(atom.end - atom.start));
    }
    return static_cast<int>(vecChars.size());
}
