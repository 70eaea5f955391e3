/*
 * Reads a table file into memory in one go and hands it out through a position that advances only
 * when a request fits. The writer collects its output in a temporary file and remembers the first
 * failed write, so a caller may write a whole table and test only the result of Commit. A writer
 * that is reopened or destroyed without a commit removes its temporary file.
 */
#include "Utility/BinaryFile.h"

#include <sys/mman.h>

#include <cstdio>

#include "Utility/FileUtility.h"

bool CBinReader::Open(const char* sPath)
{
    m_owned.clear();
    m_pData = nullptr;
    m_nSize = m_nPos = 0;
    if (!sPath) return false;
    // A folder would read as a file of LONG_MAX bytes: refused like a missing file.
    FILE* fp = OpenToRead(sPath);
    if (!fp) return false;
    bool bOk = std::fseek(fp, 0, SEEK_END) == 0;
    long nSize = bOk ? std::ftell(fp) : -1;
    bOk = nSize >= 0 && std::fseek(fp, 0, SEEK_SET) == 0;
    if (bOk) {
        m_owned.resize(static_cast<size_t>(nSize));
        // An empty file counts as read successfully and gives a reader of size 0.
        bOk = nSize == 0 || std::fread(m_owned.data(), 1, m_owned.size(), fp) == m_owned.size();
    }
    std::fclose(fp);
    if (!bOk) {
        m_owned.clear();
        return false;
    }
    m_pData = m_owned.data();
    m_nSize = m_owned.size();
    return true;
}

void CBinReader::Attach(const void* pData, size_t nSize)
{
    m_owned.clear();
    m_pData = static_cast<const unsigned char*>(pData);
    m_nSize = pData ? nSize : 0;
    m_nPos = 0;
}

bool CBinReader::ReadCount(int32_t& nCount, size_t nRecordSize, int64_t nMax)
{
    int32_t n = 0;
    size_t nSaved = m_nPos;
    if (!Read(n)) return false;
    // Dividing the bytes left avoids an overflow that multiplying the count could cause. With 10
    // bytes left and records of 4, at most 2 fit, so a count of 3 is refused and the position goes
    // back before the count.
    if (n < 0 || n > nMax || (nRecordSize && static_cast<size_t>(n) > Left() / nRecordSize)) {
        m_nPos = nSaved;
        return false;
    }
    nCount = n;
    return true;
}

bool CBinReader::ReadBytes(void* pOut, size_t nBytes)
{
    if (Left() < nBytes) return false;
    if (nBytes) std::memcpy(pOut, m_pData + m_nPos, nBytes);
    m_nPos += nBytes;
    return true;
}

bool CBinReader::Skip(size_t nBytes)
{
    if (Left() < nBytes) return false;
    m_nPos += nBytes;
    return true;
}

CBinWriter::~CBinWriter()
{
    if (m_fp) {
        std::fclose(m_fp);
        std::remove(m_sTemp.c_str());
    }
}

bool CBinWriter::Open(const char* sPath)
{
    if (m_fp) {
        std::fclose(m_fp);
        std::remove(m_sTemp.c_str());
        m_fp = nullptr;
    }
    m_bFailed = false;
    if (!sPath || !*sPath) return false;
    m_sPath = sPath;
    m_sTemp = m_sPath + ".tmp";
    m_fp = std::fopen(m_sTemp.c_str(), "wb");
    return m_fp != nullptr;
}

bool CBinWriter::WriteBytes(const void* pData, size_t nBytes)
{
    if (!m_fp || m_bFailed) return false;
    if (nBytes && std::fwrite(pData, 1, nBytes, m_fp) != nBytes) m_bFailed = true;
    return !m_bFailed;
}

bool CBinWriter::Commit()
{
    if (!m_fp) return false;
    bool bOk = !m_bFailed && std::fflush(m_fp) == 0;
    // The close comes first in the expression so that it runs even after a failed write.
    bOk = (std::fclose(m_fp) == 0) && bOk;
    m_fp = nullptr;
    if (bOk) bOk = std::rename(m_sTemp.c_str(), m_sPath.c_str()) == 0;
    if (!bOk) std::remove(m_sTemp.c_str());
    return bOk;
}

void AdviseLargePages(const void* pData, size_t nBytes)
{
#ifdef MADV_HUGEPAGE
    const uintptr_t kPage = uintptr_t(2) << 20;
    // The start is rounded up and the end down to 2 MB, so memory outside the block is not
    // advised. A block from 3 MB to 9 MB gives 4 MB to 8 MB; one that holds no whole page gives
    // nothing.
    const uintptr_t nFirst = (reinterpret_cast<uintptr_t>(pData) + kPage - 1) & ~(kPage - 1);
    const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(pData) + nBytes) & ~(kPage - 1);
    if (nEnd > nFirst) madvise(reinterpret_cast<void*>(nFirst), nEnd - nFirst, MADV_HUGEPAGE);
#else
    (void)pData;
    (void)nBytes;
#endif
}
