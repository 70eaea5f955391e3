#include "Utility/BufferManager.h"

#include <cstring>

CBufferManager::~CBufferManager()
{
    ReleaseBuf(true);
}

char* CBufferManager::AddBuffer(char* pBuffer)
{
    // One lock in the common case: whether the oldest go is decided on the
    // count before this addition, as if they went first.
    bool bRelease;
    {
        std::lock_guard<std::mutex> lock(m_hBuffer);
        bRelease = m_nBufferWritingThread == 0 && m_vecBuffer.size() > kMaxHeld;
        m_vecBuffer.push_back(pBuffer);
    }
    if (bRelease) ReleaseBuf(false);
    return pBuffer;
}

char* CBufferManager::AddBuffer(const char* pBuffer)
{
    if (!pBuffer) pBuffer = "";
    return AddBuffer(static_cast<const void*>(pBuffer), std::strlen(pBuffer) + 1);
}

char* CBufferManager::AddBuffer(const void* pData, size_t nBytes)
{
    char* pCopy = new char[nBytes ? nBytes : 1];
    if (nBytes) std::memcpy(pCopy, pData, nBytes);
    else pCopy[0] = 0;
    return AddBuffer(pCopy);
}

void CBufferManager::ReleaseBuf(bool bAllClear)
{
    size_t nFree;
    {
        std::lock_guard<std::mutex> lock(m_hBuffer);
        if (bAllClear) {
            nFree = m_vecBuffer.size();
        } else {
            if (m_nBufferWritingThread > 0 || m_vecBuffer.size() <= kMaxHeld) return;
            nFree = kReleaseCount;
        }
        ++m_nBufferWritingThread;
    }
    // One lock per block, so additions from other threads go on meanwhile;
    // they only append, so the first nFree entries stay where they are. The
    // block is freed after the lock is let go: freeing a large one can take
    // the system's time, which the additions need not wait for.
    for (size_t i = 0; i < nFree; ++i) {
        char* pBlock;
        {
            std::lock_guard<std::mutex> lock(m_hBuffer);
            if (i >= m_vecBuffer.size()) break;
            pBlock = m_vecBuffer[i];
            m_vecBuffer[i] = nullptr;
        }
        delete[] pBlock;
    }
    std::lock_guard<std::mutex> lock(m_hBuffer);
    if (!bAllClear) m_vecBuffer.erase(m_vecBuffer.begin(), m_vecBuffer.begin() + nFree);
    --m_nBufferWritingThread;
}

size_t CBufferManager::Count() const
{
    std::lock_guard<std::mutex> lock(m_hBuffer);
    return m_vecBuffer.size();
}
