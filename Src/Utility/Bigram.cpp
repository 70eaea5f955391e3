/*
 * Moves word-pair frequencies between two forms: growing lists, one per first id, and a flat pair
 * array with an index of inclusive ranges. Additions change only the lists; conversion filters
 * them and copies them into the flat form, which look-ups, saving and export read. Loading and
 * importing fill the flat form directly and make the table read-only. Each path has to leave the
 * pairs of one first id adjacent and sorted by second id, because the look-up is a binary search
 * within one range.
 */
#include "Utility/Bigram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Utility/PDAT.h"
#include "Utility/WordList.h"

// A bound of 0 or less leaves the table without lists, so each AddItem on a writable one returns
// -1.
CBigram::CBigram(bool bReadOnly, int nBound) : m_bReadOnly(bReadOnly)
{
    if (nBound > 0) {
        m_nBound = nBound;
        if (!m_bReadOnly) m_pHashTable.resize(nBound);
    }
}

CBigram::~CBigram() = default;

int CBigram::AddItem(int handle1, int handle2, int freq)
{
    if (m_bReadOnly) return 0;
    if (handle1 < 0 || handle1 >= static_cast<int>(m_pHashTable.size()) || handle2 < 0 || handle2 >= m_nBound)
        return -1;
    std::vector<bigram_info>& list = m_pHashTable[handle1];
    // The linear walk finds the sorted place for the pair. With second ids 2, 5, 9 in the list,
    // adding 7 stops at position 2 and inserts before the 9.
    size_t i = 0;
    while (i < list.size() && list[i].handle2 < handle2) ++i;
    if (i < list.size() && list[i].handle2 == handle2) {
        AddCount(list[i].freq, freq);
    } else {
        bigram_info info;
        info.handle2 = handle2;
        info.freq = freq;
        list.insert(list.begin() + i, info);
        ++m_nSize;
    }
    return static_cast<int>(i);
}

int CBigram::GetFreq(int handle1, int handle2) const
{
    if (handle2 < 0 || handle2 >= m_nBound) return 0;
    int nCount = 0;
    // Reads the flat form, so pairs added to a writable table are found only after Dynamic2Static
    // has run.
    const bigram_info* pPairs = GetPairs(handle1, &nCount);
    return pPairs ? FindFreq(pPairs, nCount, handle2) : 0;
}

void CBigram::FilterWithThreshold(int nThreshold)
{
    if (m_bReadOnly) return;
    int nKept = 0;
    for (std::vector<bigram_info>& list : m_pHashTable) {
        // remove_if keeps the order of the pairs that stay, so the lists remain sorted.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [nThreshold](const bigram_info& b) { return b.freq < nThreshold; }),
                   list.end());
        nKept += static_cast<int>(list.size());
    }
    m_nSize = nKept;
}

void CBigram::Dynamic2Static()
{
    if (m_bReadOnly) return;
    // This removes pairs from the lists themselves, not just from the copy. A pair counted twice
    // before a save starts again from nothing when it is added later.
    FilterWithThreshold(3);
    m_pData.clear();
    m_pData.reserve(m_nSize);
    m_pIndex.assign(m_pHashTable.size(), index_t());
    for (size_t k = 0; k < m_pHashTable.size(); ++k) {
        int s = static_cast<int>(m_pData.size());
        m_pIndex[k].start = s;
        // The end is inclusive, so an empty list gets an end one below its start. Lists of 2, 0
        // and 3 pairs give (0, 1), (2, 1) and (2, 4).
        m_pIndex[k].end = s + static_cast<int>(m_pHashTable[k].size()) - 1;
        m_pData.insert(m_pData.end(), m_pHashTable[k].begin(), m_pHashTable[k].end());
    }
    m_nBound = static_cast<int>(m_pHashTable.size());
}

bool CBigram::Save(const char* sFilename)
{
    // Does nothing on a read-only table, whose arrays are then written as they stand.
    Dynamic2Static();
    return WriteIndexedTable(sFilename, m_pData, m_pIndex);
}

bool CBigram::Load(const char* sFilename)
{
    // Read into locals and swapped in only after every range has passed, since GetPairs later
    // indexes the pairs without checking against their number.
    std::vector<bigram_info> pairs;
    std::vector<index_t> ranges;
    LexRead result = ReadIndexedTable(sFilename, pairs, ranges);
    if (result == LexRead::Unreadable) return false;
    const int64_t nPairs = static_cast<int64_t>(pairs.size());
    bool bOk = result == LexRead::Ok;
    for (size_t k = 0; bOk && k < ranges.size(); ++k) {
        const index_t& r = ranges[k];
        // With 5 pairs, (5, 4) passes as empty, while (5, 5) fails because its end lies past the
        // last pair, 4.
        if (r.start == -1) continue;  // empty, whatever its end
        // An empty range may start just after the last pair.
        bOk = r.start >= 0 && r.start <= nPairs && r.end >= r.start - 1 && r.end < nPairs;
    }
    if (!bOk) return LexTableFail("Damaged bigram file", sFilename);
    m_pHashTable.clear();
    m_bReadOnly = true;
    m_nSize = static_cast<int32_t>(pairs.size());
    m_nBound = static_cast<int32_t>(ranges.size());
    m_pData.swap(pairs);
    m_pIndex.swap(ranges);
    return true;
}

int CBigram::Import(const char* sFilename, CPDAT* pDict, bool bAtLink)
{
    if (!sFilename || !pDict) return 0;
    FILE* fp = std::fopen(sFilename, "rb");
    if (!fp) return 0;
    std::vector<bigram_elem> records;
    records.reserve(10240);
    char sLine[1024], sFirst[1024], sSecond[1024];
    int nFreq = 0, nMaxId = -1;
    while (std::fgets(sLine, sizeof sLine, fp)) {
        if (bAtLink) {
            // The width of 1023 leaves room for the terminating zero in the 1024-byte buffers,
            // which also makes the strcpy below fit.
            if (std::sscanf(sLine, "%1023s %d", sFirst, &nFreq) != 2) continue;
            char* pAt = std::strchr(sFirst, '@');
            if (!pAt) continue;
            *pAt = 0;
            std::strcpy(sSecond, pAt + 1);
        } else if (std::sscanf(sLine, "%1023s%1023s%d", sFirst, sSecond, &nFreq) != 3) {
            continue;
        }
        bigram_elem e;
        e.handle1 = pDict->Find(sFirst);
        e.handle2 = pDict->Find(sSecond);
        e.freq = nFreq;
        // A pair is dropped when the dictionary does not know either word.
        if (e.handle1 < 0 || e.handle2 < 0) continue;
        nMaxId = std::max({nMaxId, e.handle1, e.handle2});
        records.push_back(e);
    }
    std::fclose(fp);
    // Sorting brings the records of one first id together, as the ranges built below require, and
    // orders them by second id.
    std::stable_sort(records.begin(), records.end());

    // Sized by the dictionary, and never below the highest id seen.
    int nBound = std::max({pDict->GetLowerBound(), static_cast<int>(pDict->GetItemCount()), nMaxId + 1});
    m_pHashTable.clear();
    m_bReadOnly = true;
    m_nBound = nBound;
    m_nSize = static_cast<int32_t>(records.size());
    m_pIndex.assign(nBound, index_t());
    m_pData.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // Copies only the second id and the frequency; the first id survives as the position in
        // the index. Sorted first ids 3, 3, 5 give range (0, 1) for 3 and (2, 2) for 5.
        m_pData[i] = records[i];
        index_t& r = m_pIndex[records[i].handle1];
        if (r.start == -1) r.start = static_cast<int32_t>(i);
        r.end = static_cast<int32_t>(i);
    }
    return m_nSize;
}

bool CBigram::Export(const char* sFilename, CWordList* pWordList) const
{
    FILE* fp = sFilename ? std::fopen(sFilename, "wt") : nullptr;
    if (!fp) return false;
    for (size_t k = 0; k < m_pIndex.size(); ++k) {
        if (m_pIndex[k].start < 0) continue;
        for (int p = m_pIndex[k].start; p <= m_pIndex[k].end; ++p) {
            // Copied before the second look-up, so the line stays right even if GetWord reuses a
            // buffer.
            std::string sFirst = pWordList ? pWordList->GetWord(static_cast<int>(k)) : "";
            const char* sSecond = pWordList ? pWordList->GetWord(m_pData[p].handle2) : "";
            std::fprintf(fp, "%s\t%s\t%d\n", sFirst.c_str(), sSecond, m_pData[p].freq);
        }
    }
    // Checked before the close, which can itself fail while writing out buffered data.
    bool bOk = !std::ferror(fp);
    return (std::fclose(fp) == 0) && bOk;
}
