#ifndef QV_UTILITY_BIGRAM_H
#define QV_UTILITY_BIGRAM_H

// CBigram: one frequency per ordered pair of word ids. A writable table
// collects pairs in one sorted partner list per first id and turns them into
// the static arrays when saved (pairs seen fewer than 3 times are dropped);
// a read-only table holds only the static arrays, from a file or an import.
// Look-ups read the static arrays only.
//
// ".big" file: int32 pair count P, int32 bound B, P pairs {int32 second id,
// int32 frequency} grouped by first id, then B ranges {int32 start, int32
// end}, inclusive positions in the pairs; (-1, -1) or (s, s - 1) is empty.

#include <cstdint>
#include <vector>

#include "Utility/LexTable.h"

class CPDAT;
class CWordList;

struct bigram_info {
    int32_t handle2 = -1;
    int32_t freq = 0;
};

class CBigram {
public:
    struct bigram_elem : public bigram_info {
        int32_t handle1 = -1;
        bool operator<(const bigram_elem& other) const {
            return handle1 != other.handle1 ? handle1 < other.handle1 : handle2 < other.handle2;
        }
    };

    explicit CBigram(bool bReadOnly = true, int nBound = 0);
    virtual ~CBigram();

    // Writable table only: adds the frequency to the pair, creating it when
    // absent; returns its position in the first id's list. 0 for a read-only
    // table, -1 for an id outside 0..bound-1.
    int AddItem(int handle1, int handle2, int freq);
    // 0 when either id is outside 0..bound-1 or the pair is absent.
    int GetFreq(int handle1, int handle2) const;
    // The pairs of handle1 by increasing handle2, the list GetFreq searches
    // (null and 0 when it has none), for callers that look up many second
    // words of one first word; FindFreq searches such a list.
    const bigram_info* GetPairs(int handle1, int* pnCount) const
    {
        *pnCount = 0;
        if (handle1 < 0 || handle1 >= m_nBound || static_cast<size_t>(handle1) >= m_pIndex.size()) return nullptr;
        const int nStart = m_pIndex[handle1].start, nEnd = m_pIndex[handle1].end;
        if (nStart == -1 || nEnd < nStart) return nullptr;
        *pnCount = nEnd - nStart + 1;
        return &m_pData[nStart];
    }
    // Brings handle1's range towards the cache ahead of a GetPairs.
    void Prefetch(int handle1) const
    {
        if (handle1 >= 0 && static_cast<size_t>(handle1) < m_pIndex.size()) __builtin_prefetch(&m_pIndex[handle1]);
    }
    static int FindFreq(const bigram_info* pPairs, int nCount, int handle2)
    {
        int nStart = 0, nEnd = nCount - 1;
        while (nStart <= nEnd) {
            const int nMid = (nStart + nEnd) / 2;
            const bigram_info& info = pPairs[nMid];
            if (info.handle2 == handle2) return info.freq;
            if (info.handle2 < handle2)
                nStart = nMid + 1;
            else
                nEnd = nMid - 1;
        }
        return 0;
    }
    // Writable table only: drops the listed pairs below the threshold.
    void FilterWithThreshold(int nThreshold);
    // Writable table only: filter with 3, then build the static arrays.
    void Dynamic2Static();

    bool Save(const char* sFilename);
    // False, table kept, for a file whose counts or ranges do not fit. A
    // loaded table is read-only.
    bool Load(const char* sFilename);
    // Lines "first second frequency" (or "first@second frequency" with
    // bAtLink). The table becomes read-only. Returns the pair count, 0 when
    // the file cannot be opened.
    int Import(const char* sFilename, CPDAT* pDict, bool bAtLink);
    // "first\tsecond\tfrequency\n" per stored pair.
    bool Export(const char* sFilename, CWordList* pWordList) const;

    int GetPairCount() const { return m_nSize; }
    int GetBound() const { return m_nBound; }
    bool IsReadOnly() const { return m_bReadOnly; }

private:
    std::vector<std::vector<bigram_info>> m_pHashTable;  // writable tables only
    bool m_bReadOnly;
    int32_t m_nSize = 0;
    std::vector<bigram_info> m_pData;
    int32_t m_nBound = 0;
    std::vector<index_t> m_pIndex;
};

#endif
