/*
 * Keeps NUL-terminated strings back to back in one growing block and names each by its byte
 * offset: "ab" and then "c" in an empty pool get 0 and 3. Ids survive a move of the block by
 * realloc; pointers from GetStr do not. An image is a byte count followed by the bytes, and both
 * Read methods collect it in a local buffer before Adopt replaces the pool, so a failed read keeps
 * the old strings.
 */
#include "Utility/StaticStr.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Utility/BinaryFile.h"

namespace {

const size_t kStrPoolInitial = 10240;
const size_t kStrPoolMargin = 1024;

}  // namespace

// If malloc fails the size is 0, and the first AddString tries again, as realloc of null
// allocates.
CStaticStr::CStaticStr()
    : m_pData(static_cast<char*>(std::malloc(kStrPoolInitial))),
      m_nDataIndex(0),
      m_nDataMaxSize(m_pData ? kStrPoolInitial : 0)
{
}

CStaticStr::~CStaticStr()
{
    std::free(m_pData);
}

int CStaticStr::AddString(const char* sStr)
{
    if (sStr == nullptr) sStr = "";
    size_t nLen = std::strlen(sStr);
    // Offsets are ints in the owners' records.
    if (m_nDataIndex + nLen + 1 > static_cast<size_t>(INT_MAX)) return -1;
    // Equality already means too little room, because of the NUL: with 10000 of 10240 bytes used,
    // a string of 240 needs 241, and the block grows to 11264.
    if (m_nDataIndex + nLen >= m_nDataMaxSize) {
        size_t nNewMax = m_nDataIndex + nLen + kStrPoolMargin;
        void* p = std::realloc(m_pData, nNewMax);
        if (p == nullptr) return -1;
        m_pData = static_cast<char*>(p);
        m_nDataMaxSize = nNewMax;
    }
    int nID = static_cast<int>(m_nDataIndex);
    std::memcpy(m_pData + m_nDataIndex, sStr, nLen + 1);
    m_nDataIndex += nLen + 1;
    return nID;
}

const char* CStaticStr::GetStr(int nID) const
{
    // An id inside a string is accepted and gives the rest of that string.
    if (nID < 0 || static_cast<size_t>(nID) >= m_nDataIndex) return "";
    return m_pData + nID;
}

bool CStaticStr::Adopt(const char* pBytes, size_t nCount)
{
    // Room for one guard NUL beyond the image: a damaged image whose last
    // string lacks its NUL still ends inside the pool.
    if (nCount >= m_nDataMaxSize) {
        void* p = std::realloc(m_pData, nCount + kStrPoolMargin);
        if (p == nullptr) return false;
        m_pData = static_cast<char*>(p);
        m_nDataMaxSize = nCount + kStrPoolMargin;
    }
    if (nCount) std::memcpy(m_pData, pBytes, nCount);
    m_pData[nCount] = 0;
    m_nDataIndex = nCount;
    return true;
}

bool CStaticStr::Write(FILE* fp) const
{
    if (fp == nullptr) return false;
    uint64_t nCount = m_nDataIndex;
    if (std::fwrite(&nCount, sizeof(nCount), 1, fp) != 1) return false;
    return nCount == 0 || std::fwrite(m_pData, 1, m_nDataIndex, fp) == m_nDataIndex;
}

bool CStaticStr::Read(FILE* fp)
{
    uint64_t nCount = 0;
    if (fp == nullptr || std::fread(&nCount, sizeof(nCount), 1, fp) != 1 ||
        nCount > static_cast<uint64_t>(INT_MAX))
        return false;
    std::vector<char> bytes;
    if (!ReadRecords(fp, bytes, static_cast<size_t>(nCount))) return false;
    return Adopt(bytes.data(), bytes.size());
}

bool CStaticStr::Write(CBinWriter& writer) const
{
    return writer.Write(static_cast<uint64_t>(m_nDataIndex)) && writer.WriteBytes(m_pData, m_nDataIndex);
}

bool CStaticStr::Read(CBinReader& reader)
{
    uint64_t nCount = 0;
    // Checking the count against the bytes left keeps a damaged count from causing a huge
    // allocation.
    if (!reader.Read(nCount) || nCount > reader.Left() || nCount > static_cast<uint64_t>(INT_MAX)) return false;
    std::vector<char> bytes(static_cast<size_t>(nCount));
    if (!reader.ReadBytes(bytes.data(), bytes.size())) return false;
    return Adopt(bytes.data(), bytes.size());
}
