#ifndef QV_UTILITY_INTARRAY_H
#define QV_UTILITY_INTARRAY_H

// Append-only pool of 32-bit integers in which every list is a half-open
// range. Rule sets and templates keep all their id lists in one pool and
// write it after their fixed records.
//
// File form (little-endian, no header): int32 count, then count int32 values.

#include <cstdint>
#include <cstdio>
#include <vector>

class CBinReader;
class CBinWriter;

// The handle of one list: the values at [start, end) of the pool.
struct _tIntArray {
    int32_t start = 0;
    int32_t end = 0;
};
typedef _tIntArray IntArray;

class CIntArray {
public:
    CIntArray();
    ~CIntArray();
    CIntArray(const CIntArray&) = delete;
    CIntArray& operator=(const CIntArray&) = delete;

    // Appends the values and sets result to their range; returns how many
    // were appended (0, with the empty range at the pool's end, when the
    // pool cannot grow).
    int GenerateIntList(std::vector<int> vecIDList, _tIntArray& result);
    int GetSize() const { return m_nCurDataSize; }
    // -1 for an index outside the values in use. Inline: the rule matcher
    // reads a value per element tried.
    int GetValue(int nIndex) const { return nIndex >= 0 && nIndex < m_nCurDataSize ? m_pData[nIndex] : -1; }
    int GetVector(_tIntArray intArray, std::vector<int>& vecInt) const;
    bool IsExist(int nVal, _tIntArray intArray) const;
    // Both take an ascending array and a handle whose range is ascending.
    // Or: the two share a value. And: every value of the range is in the array.
    bool Or(const int* pIDList, int nCount, _tIntArray intArray) const;
    bool And(const int* pIDList, int nCount, _tIntArray intArray) const;

    // Write at the stream's current position; Read replaces the pool with the
    // image there, or leaves it unchanged (false) when the image is damaged.
    bool Write(FILE* fp) const;
    bool Read(FILE* fp);
    bool Write(CBinWriter& writer) const;
    bool Read(CBinReader& reader);

    int32_t* m_pData;          // malloc family; grows by need + 1,024, never doubles
    int32_t m_nCurDataSize;    // values in use
    int32_t m_nDataMaxSize;    // values allocated

private:
    // The part of a range that lies inside the values in use.
    void Clamp(_tIntArray& range) const;
    bool Adopt(std::vector<int32_t>& vecValues);
};

#endif
