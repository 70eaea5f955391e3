/*
 * Counts how often one tag follows another and turns the counts into smoothed transition
 * probabilities. SetSymbol or Load fixes the number of tags n and sizes an n x n cell array, one
 * total per row and a grand total; Add passes its amount to all three, and GetContextPossibility
 * reads all three back. Calls that take names resolve them through FindSymbol and go on to the
 * overload taking numbers, so they need a table with names. Changes to the counts also move
 * m_nVersion on.
 */
#include "Utility/ContextStat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Utility/BinaryFile.h"
#include "Utility/LexTable.h"
#include "Utility/POSmap.h"

CContextStat::CContextStat() = default;
CContextStat::~CContextStat() = default;

// Everything is read into locals and swapped in at the end, so a false return leaves the old
// counts and the old version in place. Names keep the order of the file; they must already be
// sorted without regard to case, because FindSymbol searches them by halving.
bool CContextStat::Load(const char* sFilename, bool bSymbol)
{
    CBinReader reader;
    if (!reader.Open(sFilename)) return false;
    uint8_t n = 0;
    if (!reader.Read(n)) return LexTableFail("Damaged context file", sFilename);
    const size_t nCells = static_cast<size_t>(n) * n;
    // For n = 2 this is 4 + 8 + 16 = 28 bytes after the count byte, or 228 with two names. Asking
    // for an exact match also turns away a non-empty file read with the wrong bSymbol, and it is
    // why the reads below are not checked one by one.
    const size_t nExpected = (bSymbol ? kNameSize * n : 0) + 4 + 4 * static_cast<size_t>(n) + 4 * nCells;
    if (reader.Left() != nExpected) return LexTableFail("Damaged context file", sFilename);

    std::vector<std::string> symbols;
    if (bSymbol) {
        // The extra byte ends a name that fills all 100 bytes of its field.
        char sName[kNameSize + 1];
        for (unsigned i = 0; i < n; ++i) {
            reader.ReadBytes(sName, kNameSize);
            sName[kNameSize] = 0;
            symbols.emplace_back(sName);
        }
    }
    int32_t nTotal = 0;
    std::vector<int32_t> freq, counts;
    reader.Read(nTotal);
    reader.ReadArray(freq, n);
    reader.ReadArray(counts, nCells);

    m_nTableLen = n;
    m_pSymbolTable.swap(symbols);
    m_nTotalFreq = nTotal;
    m_aTagFreq.swap(freq);
    m_aContextArray.swap(counts);
    ++m_nVersion;
    return true;
}

bool CContextStat::Save(const char* sFilename, const CPOSmap* pMap)
{
    CBinWriter writer;
    if (!writer.Open(sFilename)) return false;
    writer.Write<uint8_t>(m_nTableLen);
    for (const std::string& sName : m_pSymbolTable) {
        // The zeroed buffer and the limit of 99 characters give each field a closing NUL and no
        // stray bytes after the name.
        char sPadded[kNameSize] = {0};
        std::strncpy(sPadded, sName.c_str(), kNameSize - 1);
        writer.WriteBytes(sPadded, kNameSize);
    }
    writer.Write(m_nTotalFreq);
    writer.WriteArray(m_aTagFreq.data(), m_aTagFreq.size());
    writer.WriteArray(m_aContextArray.data(), m_aContextArray.size());
    // The table is committed before the dump is written, so false from the next line can mean that
    // the ".ctx" file is in place and the ".shw" file is not.
    if (!writer.Commit()) return false;
    return WriteDump((std::string(sFilename) + ".shw").c_str(), pMap);
}

bool CContextStat::Export(const char* sFilename, const CPOSmap* pMap) const
{
    return WriteDump(sFilename, pMap);
}

bool CContextStat::WriteDump(const char* sFilename, const CPOSmap* pMap) const
{
    if (!sFilename) return false;
    FILE* fp = std::fopen(sFilename, "wt");
    if (!fp) return false;
    const bool bNames = !m_pSymbolTable.empty();
    // Without names and without a map, ids stand in for names.
    const bool bIds = !bNames && !pMap;
    std::fprintf(fp, "Total frequency=%d:\n", m_nTotalFreq);
    std::fprintf(fp, "Table Len=%d\nSymbol:\n           ", m_nTableLen);
    for (int b = 0; b < m_nTableLen; ++b) {
        if (bNames)
            std::fprintf(fp, "%5s ", m_pSymbolTable[b].c_str());
        else if (bIds)
            std::fprintf(fp, "%5d ", b);
        else
            std::fprintf(fp, "%5s ", pMap->GetPOS(static_cast<unsigned char>(b)));
    }
    std::fprintf(fp, bNames ? "\n    " : "\n");
    for (int a = 0; a < m_nTableLen; ++a) {
        if (bNames)
            std::fprintf(fp, "No.%2d=%3s: ", a, m_pSymbolTable[a].c_str());
        else if (bIds)
            std::fprintf(fp, "No.%2d=%5d: ", a, a);
        else
            std::fprintf(fp, "No.%2d=%5s: ", a, pMap->GetPOS(static_cast<unsigned char>(a)));
        for (int b = 0; b < m_nTableLen; ++b) std::fprintf(fp, "%5d ", Count(a, b));
        std::fprintf(fp, "total=%d:\n", m_aTagFreq[a]);
    }
    // The error flag has to be read while the stream is open. The result of fclose counts too,
    // since buffered output may fail only when it is flushed there.
    bool bOk = !std::ferror(fp);
    return (std::fclose(fp) == 0) && bOk;
}

bool CContextStat::SetSymbol(int n, const char** sSymbol)
{
    // All pointers are checked before the sort, whose comparison reads them, and before the old
    // table is cleared; a refused call changes nothing.
    if (n < 0 || n > 255 || (n > 0 && !sSymbol)) return false;
    for (int i = 0; i < n; ++i)
        if (!sSymbol[i]) return false;
    std::sort(sSymbol, sSymbol + n, [](const char* a, const char* b) { return LexCaseCompare(a, b) < 0; });
    // Picks the overload that takes a count: it empties the name list and zeroes the counts, so it
    // must come before the names are added.
    SetSymbol(static_cast<unsigned char>(n));
    for (int i = 0; i < n; ++i) m_pSymbolTable.emplace_back(std::string(sSymbol[i]).substr(0, kNameSize - 1));
    return true;
}

bool CContextStat::SetSymbol(unsigned char n)
{
    m_nTableLen = n;
    m_pSymbolTable.clear();
    m_aContextArray.assign(static_cast<size_t>(n) * n, 0);
    m_aTagFreq.assign(n, 0);
    m_nTotalFreq = 0;
    ++m_nVersion;
    return true;
}

int CContextStat::FindSymbol(const char* sSymbol) const
{
    if (!sSymbol || m_pSymbolTable.empty()) return -1;
    auto it = std::lower_bound(m_pSymbolTable.begin(), m_pSymbolTable.end(), sSymbol,
                               [](const std::string& s, const char* key) { return LexCaseCompare(s.c_str(), key) < 0; });
    // lower_bound gives the first name not less than the key, which may be a different name, hence
    // the second comparison.
    if (it == m_pSymbolTable.end() || LexCaseCompare(it->c_str(), sSymbol) != 0) return -1;
    return static_cast<int>(it - m_pSymbolTable.begin());
}

bool CContextStat::Add(const char* sPrev, const char* sNext, int nFreq)
{
    int a = FindSymbol(sPrev), b = FindSymbol(sNext);
    if (a < 0 || b < 0) return false;
    return Add(static_cast<unsigned char>(a), static_cast<unsigned char>(b), nFreq);
}

bool CContextStat::Add(unsigned char nPrev, unsigned char nNext, int nFreq)
{
    if (nPrev >= m_nTableLen || nNext >= m_nTableLen) return false;
    AddCount(m_aContextArray[static_cast<size_t>(nPrev) * m_nTableLen + nNext], nFreq);
    // The row total belongs to the previous tag alone, so GetFrequency tells how often a tag
    // opened a pair, not how often it closed one.
    AddCount(m_aTagFreq[nPrev], nFreq);
    AddCount(m_nTotalFreq, nFreq);
    ++m_nVersion;
    return true;
}

int CContextStat::GetFrequency(const char* sSymbol) const
{
    int a = FindSymbol(sSymbol);
    return a < 0 ? 0 : GetFrequency(static_cast<unsigned char>(a));
}

int CContextStat::GetFrequency(unsigned char nSymbol) const
{
    return nSymbol < m_nTableLen ? m_aTagFreq[nSymbol] : 0;
}

double CContextStat::GetContextPossibility(const char* sPrev, const char* sNext) const
{
    int a = FindSymbol(sPrev), b = FindSymbol(sNext);
    if (a < 0 || b < 0) return 0.00001;
    return GetContextPossibility(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
}

double CContextStat::GetContextPossibility(unsigned char nPrev, unsigned char nNext) const
{
    if (nPrev >= m_nTableLen || nNext >= m_nTableLen) return 0.00001;
    int nFreq = m_aTagFreq[nPrev], nCount = Count(nPrev, nNext);
    // An unseen pair gets the bare floor, without the prior term; this also keeps a zero row total
    // out of the division below.
    if (nFreq == 0 || nCount == 0) return 0.00001;
    // A damaged file may give a zero total; the prior term then counts 0.
    // The terms are taken in the formula's order, so the value is the same
    // to the last bit.
    const double dPrior = m_nTotalFreq ? 0.1 * nFreq / m_nTotalFreq : 0.0;
    // With a total of 1000, a row total of 100 and a cell of 20 the terms are 0.18 and 0.01,
    // giving 0.99999 * 0.19 + 0.00001 = 0.1900081. Starting with 0.9 keeps the division in
    // floating point.
    return 0.99999 * (0.9 * nCount / nFreq + dPrior) + 0.00001;
}

bool CContextStat::Destroy()
{
    m_nTableLen = 0;
    m_pSymbolTable.clear();
    m_aContextArray.clear();
    m_aTagFreq.clear();
    m_nTotalFreq = 0;
    // The version goes on growing instead of returning to 0, so a caller holding derived values
    // sees that the table was emptied.
    ++m_nVersion;
    return true;
}
