#ifndef QV_UTILITY_BUFFERMANAGER_H
#define QV_UTILITY_BUFFERMANAGER_H

// The owner of the strings and record arrays that C interface functions hand
// back. Hosts never free them: when an addition finds more than 20,000 blocks
// held, the oldest 10,000 are freed first, so a returned block stays valid for
// at least the next 10,000 additions to the same store.

#include <cstddef>
#include <mutex>
#include <vector>

class CBufferManager {
public:
    static constexpr size_t kMaxHeld = 20000;
    static constexpr size_t kReleaseCount = 10000;

    CBufferManager() = default;
    ~CBufferManager();
    CBufferManager(const CBufferManager&) = delete;
    CBufferManager& operator=(const CBufferManager&) = delete;

    // Takes ownership of a block allocated with new char[] (null allowed).
    char* AddBuffer(char* pBuffer);
    // Registers and returns a copy of a NUL-terminated text (null: "").
    char* AddBuffer(const char* pBuffer);
    // Registers and returns a copy of nBytes raw bytes, e.g. a record array.
    char* AddBuffer(const void* pData, size_t nBytes);

    // bAllClear false: frees the oldest 10,000 when more than 20,000 are held
    // and no other thread is releasing. True: frees every block; the emptied
    // entries stay listed until the store is destroyed.
    void ReleaseBuf(bool bAllClear);

    // Entries listed, freed ones included.
    size_t Count() const;

private:
    mutable std::mutex m_hBuffer;
    std::vector<char*> m_vecBuffer;  // oldest first; null once freed
    int m_nBufferWritingThread = 0;
};

#endif
