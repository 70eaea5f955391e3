/*
 * Keeps many integer lists in one growing buffer and addresses each by a half-open range of
 * indexes. GenerateIntList appends a list and hands out its range; since ranges hold indexes and
 * not pointers, they stay usable when the buffer moves. IsExist, Or and And clamp the range they
 * get and then search it. Both Read methods replace the whole pool through Adopt, after which
 * older ranges refer to the new values.
 */
#include "Utility/IntArray.h"

#include <cstdlib>
#include <cstring>

#include "Utility/BinaryFile.h"

namespace {

const int32_t kIntPoolInitial = 1024;
const int32_t kIntPoolMargin = 1024;

}  // namespace

// If malloc fails the capacity is 0, and the first non-empty append allocates through realloc on a
// null pointer.
CIntArray::CIntArray()
    : m_pData(static_cast<int32_t*>(std::malloc(kIntPoolInitial * sizeof(int32_t)))),
      m_nCurDataSize(0),
      m_nDataMaxSize(m_pData ? kIntPoolInitial : 0)
{
}

CIntArray::~CIntArray()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nCurDataSize = m_nDataMaxSize = 0;
}

int CIntArray::GenerateIntList(std::vector<int> vecIDList, _tIntArray& result)
{
    result.start = result.end = m_nCurDataSize;
    int64_t nNeed = static_cast<int64_t>(m_nCurDataSize) + static_cast<int64_t>(vecIDList.size());
    if (nNeed > m_nDataMaxSize) {
        // With 1000 values held and 100 to add, 1100 exceeds 1024 and the buffer grows to 2124.
        int64_t nNewMax = nNeed + kIntPoolMargin;
        if (nNewMax > INT32_MAX) return 0;
        void* p = std::realloc(m_pData, static_cast<size_t>(nNewMax) * sizeof(int32_t));
        if (p == nullptr) return 0;
        m_pData = static_cast<int32_t*>(p);
        m_nDataMaxSize = static_cast<int32_t>(nNewMax);
    }
    for (int v : vecIDList) m_pData[m_nCurDataSize++] = v;
    result.end = m_nCurDataSize;
    return static_cast<int>(vecIDList.size());
}

int CIntArray::GetVector(_tIntArray intArray, std::vector<int>& vecInt) const
{
    vecInt.clear();
    for (int32_t i = intArray.start; i < intArray.end; ++i) vecInt.push_back(GetValue(i));
    return static_cast<int>(vecInt.size());
}

void CIntArray::Clamp(_tIntArray& range) const
{
    if (range.start < 0) range.start = 0;
    if (range.end > m_nCurDataSize) range.end = m_nCurDataSize;
    // For 10 values held, {-2, 12} becomes {0, 10}, and {12, 15} becomes the empty {12, 12}.
    if (range.end < range.start) range.end = range.start;
}

bool CIntArray::IsExist(int nVal, _tIntArray intArray) const
{
    Clamp(intArray);
    for (int32_t i = intArray.start; i < intArray.end; ++i)
        if (m_pData[i] == nVal) return true;
    return false;
}

// Makes one pass over both sides, so the list and the range must be ascending: for 2, 5 against 3,
// 5 the smaller side moves on until 5 meets 5.
bool CIntArray::Or(const int* pIDList, int nCount, _tIntArray intArray) const
{
    Clamp(intArray);
    if (pIDList == nullptr) nCount = 0;
    int i = 0;
    int32_t j = intArray.start;
    while (i < nCount && j < intArray.end) {
        if (pIDList[i] < m_pData[j]) ++i;
        else if (pIDList[i] == m_pData[j]) return true;
        else ++j;
    }
    return false;
}

bool CIntArray::And(const int* pIDList, int nCount, _tIntArray intArray) const
{
    Clamp(intArray);
    if (pIDList == nullptr) nCount = 0;
    int i = 0, nMatch = 0;
    int32_t j = intArray.start;
    while (i < nCount && j < intArray.end) {
        if (pIDList[i] < m_pData[j]) ++i;
        else if (pIDList[i] == m_pData[j]) {
            // The array's value stays: it may match the range's next value too.
            ++nMatch;
            ++j;
        } else ++j;
    }
    // Each matched value of the range counts, so list {4} covers range {4, 4}. An empty range
    // gives true even for an empty or null list.
    return nMatch >= intArray.end - intArray.start;
}

bool CIntArray::Adopt(std::vector<int32_t>& vecValues)
{
    size_t nCount = vecValues.size();
    if (nCount > static_cast<size_t>(INT32_MAX)) return false;
    // At least 1 byte is requested, so null can only mean failure. The buffer must come from
    // malloc because GenerateIntList and the destructor use realloc and free on it.
    int32_t* p = static_cast<int32_t*>(std::malloc(nCount ? nCount * sizeof(int32_t) : 1));
    if (p == nullptr) return false;
    if (nCount) std::memcpy(p, vecValues.data(), nCount * sizeof(int32_t));
    std::free(m_pData);
    m_pData = p;
    m_nCurDataSize = m_nDataMaxSize = static_cast<int32_t>(nCount);
    return true;
}

bool CIntArray::Write(FILE* fp) const
{
    if (fp == nullptr) return false;
    int32_t nCount = m_nCurDataSize;
    if (std::fwrite(&nCount, sizeof(nCount), 1, fp) != 1) return false;
    return nCount == 0 ||
           std::fwrite(m_pData, sizeof(int32_t), static_cast<size_t>(nCount), fp) == static_cast<size_t>(nCount);
}

bool CIntArray::Read(FILE* fp)
{
    int32_t nCount = 0;
    if (fp == nullptr || std::fread(&nCount, sizeof(nCount), 1, fp) != 1 || nCount < 0) return false;
    std::vector<int32_t> values;
    // The values go into a local vector first, so a short file leaves the pool as it was.
    if (!ReadRecords(fp, values, static_cast<size_t>(nCount))) return false;
    return Adopt(values);
}

bool CIntArray::Write(CBinWriter& writer) const
{
    return writer.Write(m_nCurDataSize) &&
           writer.WriteArray(m_pData, static_cast<size_t>(m_nCurDataSize));
}

bool CIntArray::Read(CBinReader& reader)
{
    int32_t nCount = 0;
    std::vector<int32_t> values;
    if (!reader.ReadCount(nCount, sizeof(int32_t)) || !reader.ReadArray(values, static_cast<size_t>(nCount)))
        return false;
    return Adopt(values);
}
