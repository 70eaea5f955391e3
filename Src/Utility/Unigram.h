#ifndef QV_UTILITY_UNIGRAM_H
#define QV_UTILITY_UNIGRAM_H

// CUnigram: one frequency per word id of a dictionary, with their total.
//
// ".unig"/".ung" file: int32 count, int32 bound B, int32 total, then
// int32 frequency of ids 0..B-1 and one reserved entry (B + 1 values).

#include <cstdint>
#include <vector>

class CPDAT;
class CWordList;

struct unigram_elem {
    int32_t handle = -1;
    int32_t freq = 0;
};

// Descending frequency.
inline bool less_unigram_cmp(const unigram_elem& a, const unigram_elem& b) { return a.freq > b.freq; }

class CUnigram {
public:
    // size > 0: ids 0..size-1, all 0; otherwise an empty table.
    explicit CUnigram(int size = -1);
    virtual ~CUnigram();

    // False, table kept, when the file cannot be read or its size differs
    // from what its bound gives.
    bool Load(const char* sFilename);
    bool Save(const char* sFilename) const;

    int GetFreq(int id) const { return (id >= 0 && id < m_nBound) ? m_pData[id] : 0; }
    // Brings the id's entry towards the cache ahead of a GetFreq.
    void Prefetch(int id) const
    {
        if (id >= 0 && id < m_nBound) __builtin_prefetch(&m_pData[id]);
    }
    // Adds n to the id and to the total; 0 and no change for an id out of range.
    int AddFreq(int id, int n);
    // Adds the other table id by id (ids below both bounds) and its total;
    // returns the other total.
    int AddFreq(const CUnigram& other);
    int GetTotalFreq() const { return m_nTotal; }
    int GetItemCount() const { return m_nSize; }
    int GetBound() const { return m_nBound; }

    // Every id with a frequency above 0, highest first (ids in order among
    // equals); returns their number.
    int OutputFreq(std::vector<unigram_elem>& vecResult) const;
    // "word\tfreq\n" in OutputFreq order.
    bool Export(const char* sFilename, CWordList* pWordList) const;
    // Lines "word frequency" of a dictionary text list. A word listed again
    // keeps: mode 0 the smaller, 1 the larger, 2 the sum of the values, other
    // modes the first. Writes "<file>_unigram_export.txt"; returns the count
    // of lines whose word the dictionary knows, 0 when a file cannot be opened.
    int Import(const char* sFilename, CPDAT* pDict, int nRepeatMode);

private:
    void Reset(int nBound);

    int32_t m_nSize = 0;
    int32_t m_nBound = 0;
    int32_t m_nTotal = 0;
    std::vector<int32_t> m_pData;  // m_nBound + 1 entries
};

#endif
