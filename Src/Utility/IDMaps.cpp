/*
 * Builds and queries a map from source ids to lists of target ids, held as two tables: m_pIndex
 * gives each source an inclusive range of slots, and m_pData holds the targets. The imports look
 * words up in dictionaries and pass pairs through AddLookedUp and MapAdd into m_vecBiWord;
 * MapComplete then sorts them into the tables. Queries must wait for MapComplete, because MapAdd
 * raises m_nBound before m_pIndex has the new size.
 */
#include "Utility/IDMaps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/Progress.h"
#include "Utility/StrUtility.h"
#include "Utility/WordList.h"

namespace {

const int kInitialPairs = 10240;
const int kGrowPairs = 10000;

// The first whitespace-separated token at p, p moved past it.
bool NextToken(const char*& p, std::string& sToken)
{
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    const char* pStart = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    sToken.assign(pStart, p);
    return !sToken.empty();
}

// An entry of the pair form at p: a token, or a bracketed text that may hold
// blanks (opening bracket kept); p moved past it.
bool NextEntry(const char*& p, std::string& sEntry, bool bGBK)
{
    if (!GetDictListEntry(p, sEntry, bGBK)) return false;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    if (*p == '[') {
        const char* pClose = DictListClose(p, bGBK);
        // An unclosed bracket uses up the rest of the line, so nothing is left for a second entry.
        p = pClose ? pClose + 1 : p + std::strlen(p);
    } else {
        std::string sSkipped;
        NextToken(p, sSkipped);
    }
    return true;
}

void SkipBOM(char* sLine)
{
    if (std::strncmp(sLine, "\xEF\xBB\xBF", 3) == 0) std::memmove(sLine, sLine + 3, std::strlen(sLine + 3) + 1);
}

}  // namespace

CIDMaps::CIDMaps() = default;
CIDMaps::~CIDMaps() = default;

bool CIDMaps::Load(const char* sFilename)
{
    std::vector<idmaps_info> slots;
    std::vector<index_t> ranges;
    // The file is read into local tables, which replace the members only after the checks below
    // have passed.
    LexRead result = ReadIndexedTable(sFilename, slots, ranges);
    if (result == LexRead::Unreadable) return false;
    const int64_t nSlots = static_cast<int64_t>(slots.size());
    bool bOk = result == LexRead::Ok;
    for (size_t k = 0; bOk && k < ranges.size(); ++k) {
        const index_t& r = ranges[k];
        if (r.start == -1 && r.end == -1) continue;
        // GetMaps indexes m_pData without a further check, so a range must lie within the slots:
        // with 3 slots {0, 2} fits and {1, 3} does not.
        bOk = r.start >= 0 && r.start <= r.end && r.end < nSlots;
    }
    for (size_t k = 0; bOk && k < slots.size(); ++k) bOk = slots[k].handle2 >= -1;
    if (!bOk) return LexTableFail("Damaged id map file", sFilename);
    m_nSize = static_cast<int32_t>(slots.size());
    m_nBound = static_cast<int32_t>(ranges.size());
    m_pData.swap(slots);
    m_pIndex.swap(ranges);
    return true;
}

bool CIDMaps::Save(const char* sFilename) const
{
    return WriteIndexedTable(sFilename, m_pData, m_pIndex);
}

// Empties the pair buffer but keeps its memory. The old tables stay until MapComplete, yet a bound
// of 0 already makes GetMaps return null.
bool CIDMaps::MapInit()
{
    if (m_nMemSize == 0) {
        m_vecBiWord.reserve(kInitialPairs);
        m_nMemSize = kInitialPairs;
    }
    m_vecBiWord.clear();
    m_nSize = 0;
    m_nBound = 0;
    return true;
}

bool CIDMaps::MapAdd(int nHandle1, int nHandle2)
{
    if (nHandle1 < 0 || nHandle2 < -1) return true;
    if (m_nSize >= m_nMemSize) {
        m_nMemSize += m_nMemSize ? kGrowPairs : kInitialPairs;
        m_vecBiWord.reserve(m_nMemSize);
    }
    idmaps_elem e;
    e.handle1 = nHandle1;
    e.handle2 = nHandle2;
    m_vecBiWord.push_back(e);
    // Duplicates count here as well, so m_nSize is the number of pairs added and not of distinct
    // ones.
    ++m_nSize;
    if (nHandle1 + 1 > m_nBound) m_nBound = nHandle1 + 1;
    return true;
}

bool CIDMaps::MapComplete()
{
    // Sorting by source, then target, brings each source's targets together in ascending order and
    // puts duplicates side by side.
    std::sort(m_vecBiWord.begin(), m_vecBiWord.end());
    // There is one slot per added pair, so dropped duplicates leave unused slots with -1 at the
    // end. Pairs (2,5), (0,7), (2,5), (2,3) give the slots 7, 3, 5, -1, with range {0, 0} for
    // source 0 and {1, 2} for source 2.
    m_pData.assign(m_nSize, idmaps_info());
    m_pIndex.assign(m_nBound, index_t());
    int w = 0;
    for (size_t i = 0; i < m_vecBiWord.size(); ++i) {
        const idmaps_elem& e = m_vecBiWord[i];
        index_t& r = m_pIndex[e.handle1];
        if (i == 0 || m_vecBiWord[i - 1].handle1 != e.handle1) {
            r.start = r.end = w;
            m_pData[w++].handle2 = e.handle2;
        } else if (e.handle2 != m_pData[w - 1].handle2) {
            m_pData[w++].handle2 = e.handle2;
            ++r.end;
        }
    }
    ImportProgress("Build map success!\n");
    return true;
}

// A known source with an unknown target is still added when the lookup gave -1, which records that
// the counterpart was not found. An unknown source, or a word paired with itself in one
// dictionary, is only logged.
void CIDMaps::AddLookedUp(int nSource, int nTarget, bool bSameDict, int nLine)
{
    if (nSource >= 0 && !(bSameDict && nSource == nTarget)) {
        MapAdd(nSource, nTarget);
        return;
    }
    // An unknown source is named by its line only: these lists may hold
    // sensitive terms.
    std::string sMessage = nSource < 0 ? "Unknown word in line " + std::to_string(nLine) : std::string();
    WriteError(sMessage + " invalid argument!");
}

int CIDMaps::ImportLines(FILE* fp, const std::function<void(const char*)>& fnLine)
{
    // A null file returns before MapInit, so the map that was held stays.
    if (!fp) return 0;
    MapInit();
    // A longer line reaches fnLine in pieces, each handled as a line of its own.
    char sLine[1024];
    while (std::fgets(sLine, sizeof sLine, fp)) fnLine(sLine);
    std::fclose(fp);
    MapComplete();
    return m_nSize;
}

int CIDMaps::ImportSim(const char* sFilename, CPDAT* pDict)
{
    if (!sFilename || !pDict) return 0;
    std::vector<std::string> words;
    int nLine = 0;
    return ImportLines(std::fopen(sFilename, "rb"), [&](const char* sLine) {
        if (GetStrVector(sLine, ", \t\r\n", words) == 0) return;
        if (++nLine % 100 == 0) ImportProgress("Line %d: %s\n", nLine, sLine);
        int nHead = pDict->Find(words[0].c_str());
        // Each member is linked with the head in both directions, not with the other members: ids
        // 1, 2, 3 on a line add (1,2), (2,1), (1,3) and (3,1). GetSimMaps relies on this shape.
        for (size_t k = 1; k < words.size(); ++k) {
            int nWord = pDict->Find(words[k].c_str());
            AddLookedUp(nHead, nWord, true, nLine);
            AddLookedUp(nWord, nHead, true, nLine);
        }
    });
}

int CIDMaps::ImportOne2Mul(const char* sFilename, CPDAT* pDictLeft, CPDAT* pDictRight)
{
    if (!sFilename || !pDictLeft || !pDictRight) return 0;
    std::vector<std::string> words;
    int nLine = 0;
    return ImportLines(std::fopen(sFilename, "rb"), [&](const char* sLine) {
        if (GetStrVector(sLine, ", \t\r\n", words) == 0) return;
        if (++nLine % 100 == 0) ImportProgress("Line %d: %s\n", nLine, sLine);
        int nSource = pDictLeft->Find(words[0].c_str());
        for (size_t k = 1; k < words.size(); ++k)
            AddLookedUp(nSource, pDictRight->Find(words[k].c_str()), pDictLeft == pDictRight, nLine);
    });
}

int CIDMaps::Import(const char* sFilename, CPDAT* pDictLeft, CPDAT* pDictRight)
{
    if (!pDictLeft || !pDictRight) return 0;
    CDictListFiles files(sFilename, "_map_export.txt");
    if (!files.IsOpen()) return 0;
    FILE* fpExport = files.Export();
    std::string sSource, sTarget;
    int nLine = 0;
    ImportLines(files.TakeList(), [&](const char* sLine) {
        // The target follows the source's closing bracket when the source
        // is bracketed.
        const char* p = sLine;
        if (!NextEntry(p, sSource, pDictLeft->GetMode() != CPDAT::MODE_BYTE) ||
            !NextEntry(p, sTarget, pDictRight->GetMode() != CPDAT::MODE_BYTE))
            return;
        ++nLine;
        // The pair is written before the lookup, so the export also lists words the dictionaries
        // lack.
        std::fprintf(fpExport, "%s\t%s\n", DictListForm(sSource).c_str(), DictListForm(sTarget).c_str());
        if (nLine % 100 == 0) ImportProgress("Line %d: %s->%s\n", nLine, sSource.c_str(), sTarget.c_str());
        AddLookedUp(pDictLeft->Find(sSource.c_str()), pDictRight->Find(sTarget.c_str()), pDictLeft == pDictRight,
                    nLine);
    });
    return m_nSize;
}

int CIDMaps::Import(const char* sFilename, CPDAT* pDict)
{
    if (!sFilename || !pDict) return 0;
    std::vector<std::string> fields;
    int nLine = 0;
    return ImportLines(std::fopen(sFilename, "rb"), [&](const char* sLine) {
        if (GetStrVector(sLine, "\t", fields) < 2) return;
        if (nLine % 100 == 0) ImportProgress("%d\r", nLine);
        ++nLine;
        int nHead = pDict->Find(fields.back().c_str());
        // An unknown head drops the whole line without an error line.
        if (nHead < 0) return;
        // The last field is the head and is left out: fields b, c, a map a to b and a to c.
        for (size_t k = 0; k + 1 < fields.size(); ++k)
            AddLookedUp(nHead, pDict->Find(fields[k].c_str()), true, nLine);
    });
}

int CIDMaps::Import(const char* sFilename1, const char* sFilename2, CPDAT* pDictLeft, CPDAT* pDictRight)
{
    if (!sFilename1 || !sFilename2 || !pDictLeft || !pDictRight) return 0;
    FILE* fp1 = std::fopen(sFilename1, "rb");
    FILE* fp2 = std::fopen(sFilename2, "rb");
    if (!fp1 || !fp2) {
        if (fp1) std::fclose(fp1);
        if (fp2) std::fclose(fp2);
        return 0;
    }
    MapInit();
    char sLine1[1024], sLine2[1024];
    std::string sSource, sTarget;
    int nLine = 0;
    // Reading stops at the end of the shorter file. Both files advance by one line per round, also
    // when a blank line is skipped, so the pairing holds as long as lines fit in 1,023 bytes.
    while (std::fgets(sLine1, sizeof sLine1, fp1) && std::fgets(sLine2, sizeof sLine2, fp2)) {
        SkipBOM(sLine1);
        SkipBOM(sLine2);
        const char* p1 = sLine1;
        const char* p2 = sLine2;
        if (!NextToken(p1, sSource) || !NextToken(p2, sTarget)) continue;
        ++nLine;
        AddLookedUp(pDictLeft->Find(sSource.c_str()), pDictRight->Find(sTarget.c_str()),
                    pDictLeft == pDictRight, nLine);
    }
    std::fclose(fp1);
    std::fclose(fp2);
    MapComplete();
    return m_nSize;
}

int CIDMaps::Export(std::vector<map_str>& vecResult, CWordList* pWordListLeft, CWordList* pWordListRight) const
{
    for (int h = 0; h < m_nBound; ++h) {
        int nCount = 0;
        const idmaps_info* pTargets = GetMaps(h, &nCount);
        for (int k = 0; k < nCount; ++k) {
            map_str pair;
            if (pWordListLeft) pair.src = pWordListLeft->GetWord(h);
            if (pWordListRight && pTargets[k].handle2 >= 0) pair.dsn = pWordListRight->GetWord(pTargets[k].handle2);
            vecResult.push_back(std::move(pair));
        }
    }
    return static_cast<int>(vecResult.size());
}

bool CIDMaps::Export(const char* sFilename, CWordList* pWordListLeft, CWordList* pWordListRight, bool bDebug) const
{
    FILE* fp = sFilename ? std::fopen(sFilename, "wt") : nullptr;
    if (!fp) return false;
    std::fprintf(fp, "Data Size=%d,Index Size=%d\n", m_nSize, m_nBound);
    for (int h = 0; h < m_nBound; ++h) {
        const index_t& r = m_pIndex[h];
        if (r.start < 0) continue;
        int nCount = r.end - r.start + 1;
        if (bDebug && nCount < 2) continue;
        std::string sSource = pWordListLeft ? pWordListLeft->GetWord(h) : "";
        std::fprintf(fp, "Handle=%d(%s),Start=%d\tEnd=%d count=%d\n data=", h, sSource.c_str(), r.start, r.end,
                     nCount);
        for (int k = r.start; k <= r.end; ++k) {
            int nTarget = m_pData[k].handle2;
            std::string sTarget = (pWordListRight && nTarget >= 0) ? pWordListRight->GetWord(nTarget) : "";
            std::fprintf(fp, "%d(%s) ", nTarget, sTarget.c_str());
        }
        std::fprintf(fp, "\n");
    }
    // The error flag must be read before fclose ends the stream; fclose itself reports a failed
    // final flush.
    bool bOk = !std::ferror(fp);
    return (std::fclose(fp) == 0) && bOk;
}

const idmaps_info* CIDMaps::GetMaps(int handle1, int* p_nCount) const
{
    if (p_nCount) *p_nCount = 0;
    if (handle1 < 0 || handle1 >= m_nBound) return nullptr;
    const index_t& r = m_pIndex[handle1];
    if (r.start < 0) return nullptr;
    if (p_nCount) *p_nCount = r.end - r.start + 1;
    // Points into m_pData, so the next MapComplete or successful Load makes it invalid.
    return &m_pData[r.start];
}

int CIDMaps::GetMapID(int handle1) const
{
    int nCount = 0;
    const idmaps_info* pTargets = GetMaps(handle1, &nCount);
    // MapComplete has sorted the targets, so the first is the smallest. A -1 marker sorts before
    // real ids: targets -1 and 5 give -1.
    return pTargets ? pTargets[0].handle2 : -1;
}

int CIDMaps::GetSimMaps(int handle1, std::vector<int>& vecHandles) const
{
    vecHandles.clear();
    if (handle1 < 0 || handle1 >= m_nBound) return 0;
    int nCount = 0;
    const idmaps_info* pTargets = GetMaps(handle1, &nCount);
    // A single target is taken for the head of handle1's group: it is listed first, then its own
    // targets follow. After ImportSim of ids 1, 2, 3, handle 2 gives 1 and 3 with a return of 2,
    // while head 1 gives 2 and 3 from its own list.
    if (nCount == 1) {
        vecHandles.push_back(pTargets[0].handle2);
        pTargets = GetMaps(pTargets[0].handle2, &nCount);
    }
    // In a group of two words the partner's list holds just handle1 itself; the partner is already
    // in vecHandles by then.
    if (nCount >= 2)
        for (int k = 0; k < nCount; ++k)
            if (pTargets[k].handle2 != handle1) vecHandles.push_back(pTargets[k].handle2);
    return nCount;
}
