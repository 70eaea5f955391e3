/*
 * Holds word frequencies in a flat array indexed by word id, next to a running total and an item
 * count. Load fills locals and swaps them in after its checks, while Import resets the table first
 * and then fills it line by line, so a table is replaced as soon as Import's files are open. The
 * array is kept one entry longer than the bound; Reset, Load and the growth step in Import all
 * keep that rule, and Save relies on it to write the array whole.
 */
#include "Utility/Unigram.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Utility/BinaryFile.h"
#include "Utility/CodeTran.h"
#include "Utility/Global.h"
#include "Utility/LexGlobal.h"
#include "Utility/LexTable.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/Progress.h"
#include "Utility/WordList.h"

CUnigram::CUnigram(int size)
{
    Reset(size > 0 ? size : 0);
}

CUnigram::~CUnigram() = default;

void CUnigram::Reset(int nBound)
{
    m_nSize = 0;
    m_nTotal = 0;
    m_nBound = nBound;
    // The extra entry is the file's reserved one: a bound of 3 gives 4 entries.
    m_pData.assign(static_cast<size_t>(nBound) + 1, 0);
}

bool CUnigram::Load(const char* sFilename)
{
    CBinReader reader;
    if (!reader.Open(sFilename)) return false;
    int32_t nSize = 0, nBound = 0, nTotal = 0;
    std::vector<int32_t> data;
    // The bound is tested for a negative value before it is widened to 64 bits, where adding 1
    // cannot overflow. A bound of 3 needs exactly 16 bytes after the three header numbers; a
    // shorter or longer file is refused.
    if (!reader.Read(nSize) || !reader.Read(nBound) || !reader.Read(nTotal) || nBound < 0 ||
        reader.Left() != 4 * (static_cast<uint64_t>(nBound) + 1) || !reader.ReadArray(data, nBound + 1ull))
        return LexTableFail("Damaged unigram file", sFilename);
    m_nSize = nSize;
    m_nBound = nBound;
    m_nTotal = nTotal;
    m_pData.swap(data);
    return true;
}

bool CUnigram::Save(const char* sFilename) const
{
    CBinWriter writer;
    if (!writer.Open(sFilename)) return false;
    writer.Write(m_nSize);
    writer.Write(m_nBound);
    writer.Write(m_nTotal);
    writer.WriteArray(m_pData.data(), m_pData.size());
    return writer.Commit();
}

int CUnigram::AddFreq(int id, int n)
{
    // An id equal to the bound is refused although the array has a slot there, because that slot
    // is the reserved entry.
    if (id < 0 || id >= m_nBound) return 0;
    AddCount(m_pData[id], n);
    AddCount(m_nTotal, n);
    return n;
}

int CUnigram::AddFreq(const CUnigram& other)
{
    // The smaller bound keeps both arrays in range; this table does not grow to take the other's
    // higher ids.
    int nBound = std::min(m_nBound, other.m_nBound);
    for (int id = 0; id < nBound; ++id) AddCount(m_pData[id], other.m_pData[id]);
    AddCount(m_nTotal, other.m_nTotal);
    return other.m_nTotal;
}

int CUnigram::OutputFreq(std::vector<unigram_elem>& vecResult) const
{
    vecResult.clear();
    for (int id = 0; id < m_nBound; ++id)
        if (m_pData[id] > 0) vecResult.push_back({id, m_pData[id]});
    // The comparison looks at the frequency alone, so the sort must be stable to keep the
    // ascending id order in which the loop gathered equal entries.
    std::stable_sort(vecResult.begin(), vecResult.end(), less_unigram_cmp);
    return static_cast<int>(vecResult.size());
}

bool CUnigram::Export(const char* sFilename, CWordList* pWordList) const
{
    FILE* fp = sFilename ? std::fopen(sFilename, "wt") : nullptr;
    if (!fp) {
        g_sLastErrorMessage.SetWithHostText("Failed open file ", sFilename ? sFilename : "");
        WriteLog(g_sLastErrorMessage.str());
        return false;
    }
    std::vector<unigram_elem> elems;
    OutputFreq(elems);
    for (const unigram_elem& e : elems)
        std::fprintf(fp, "%s\t%d\n", pWordList ? pWordList->GetWord(e.handle) : "", e.freq);
    // The error flag has to be read before fclose ends the stream. The result of fclose counts
    // too, since buffered text may reach the disk only then.
    bool bOk = !std::ferror(fp);
    return (std::fclose(fp) == 0) && bOk;
}

namespace {

// The number after a line's entry: after the closing bracket of a bracketed
// entry (which may hold blanks), else after the first token.
bool ReadEntryNumber(const char* sLine, bool bGBK, int& nValue)
{
    const char* p = sLine;
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    if (*p == '[') {
        const char* pClose = DictListClose(p, bGBK);
        if (!pClose) return false;
        p = pClose + 1;
    } else {
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    }
    // As "%d" reads it, but a number beyond an int stops at its bound.
    char* pEnd = nullptr;
    const long long n = std::strtoll(p, &pEnd, 10);
    // No digits were read, so nValue stays as the caller set it.
    if (pEnd == p) return false;
    // 3000000000 becomes 2147483647.
    nValue = static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
    return true;
}

}  // namespace

int CUnigram::Import(const char* sFilename, CPDAT* pDict, int nRepeatMode)
{
    if (!pDict) return 0;
    CDictListFiles files(sFilename, "_unigram_export.txt");
    if (!files.IsOpen()) return 0;
    FILE* fpExport = files.Export();
    // Sized by the dictionary; ids beyond it (explicitly numbered words)
    // grow the table.
    Reset(std::max<int>(pDict->GetLowerBound(), static_cast<int>(pDict->GetItemCount())));
    int nLine = 1;
    char sBuf[1024];
    std::string sConverted, sEntry;
    const bool bGBK = pDict->GetMode() != CPDAT::MODE_BYTE;
    while (std::fgets(sBuf, sizeof sBuf, files.List())) {
        const char* sLine = sBuf;
        if (g_pCodeTranslator) sLine = g_pCodeTranslator->CodeToGBK(sBuf, sConverted);
        if (!GetDictListEntry(sLine, sEntry, bGBK)) continue;
        int nFreq = 0;  // a line without a number counts as frequency 0
        ReadEntryNumber(sLine, bGBK, nFreq);
        std::fprintf(fpExport, "%s\t", DictListForm(sEntry).c_str());
        int id = pDict->Find(sEntry.c_str());
        // A word the dictionary lacks still goes to the export with its listed number, but changes
        // neither table nor count.
        if (id < 0) {
            std::fprintf(fpExport, "%d\n", nFreq);
        } else {
            if (id >= m_nBound) {
                // Id 7 gives bound 8 and 9 entries. This must come before the reference below is
                // taken, because resizing can move the array.
                m_pData.resize(static_cast<size_t>(id) + 2, 0);
                m_nBound = id + 1;
            }
            int& nStored = m_pData[id];
            // A stored 0 means no value yet, so the first non-zero number is taken in every mode;
            // otherwise mode 0 would stay at 0. For 5 and then 3, mode 0 ends with 3, mode 1 with
            // 5, mode 2 adds them, and another mode keeps 5.
            if (nFreq != 0) {
                if (nStored == 0)
                    nStored = nFreq;
                else if (nRepeatMode == 0)
                    nStored = std::min(nStored, nFreq);
                else if (nRepeatMode == 1)
                    nStored = std::max(nStored, nFreq);
                else if (nRepeatMode == 2)
                    AddCount(nStored, nFreq);
            }
            std::fprintf(fpExport, "%d\n", nStored);
            AddCount(m_nTotal, nFreq);
            ++m_nSize;
        }
        if (nLine % 100 == 0) ImportProgress("Line %d completed!\n", nLine);
        // Lines without an entry skip this step, so progress counts entries rather than raw lines.
        ++nLine;
    }
    return m_nSize;
}
