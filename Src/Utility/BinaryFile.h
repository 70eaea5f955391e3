#ifndef QV_UTILITY_BINARYFILE_H
#define QV_UTILITY_BINARYFILE_H

// The one reader and writer of the headerless little-endian lexicon tables
// (32-bit counts followed by raw arrays). The reader holds the whole file and
// refuses any count that asks for more bytes than are left, so a damaged or
// truncated file fails cleanly instead of causing a huge allocation.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Tables of some megabytes are read at random by the look-ups: on 2 MB
// pages they miss the processor's address cache far less. Asks for them on
// the whole 2 MB pages inside the block (where the system allows; otherwise
// nothing changes).
void AdviseLargePages(const void* pData, size_t nBytes);

// Room for nCount elements: fresh storage is advised before anything
// touches it, so that its pages can be large from the first write.
template <typename T>
void ReserveLarge(std::vector<T>& vec, size_t nCount)
{
    if (vec.capacity() >= nCount) return;
    std::vector<T>().swap(vec);
    vec.reserve(nCount);
    AdviseLargePages(vec.data(), nCount * sizeof(T));
}

class CBinReader {
public:
    // Reads the whole file; false when it cannot be opened or read.
    bool Open(const char* sPath);
    // Reads from memory the caller keeps alive.
    void Attach(const void* pData, size_t nSize);

    size_t Left() const { return m_nSize - m_nPos; }
    size_t Size() const { return m_nSize; }
    size_t Position() const { return m_nPos; }
    bool AtEnd() const { return m_nPos == m_nSize; }

    template <typename T>
    bool Read(T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "raw record");
        if (Left() < sizeof(T)) return false;
        std::memcpy(&value, m_pData + m_nPos, sizeof(T));
        m_nPos += sizeof(T);
        return true;
    }

    // Reads a 32-bit count that must be within [0, nMax] and whose records of
    // nRecordSize bytes must fit in what is left.
    bool ReadCount(int32_t& nCount, size_t nRecordSize, int64_t nMax = INT32_MAX);

    template <typename T>
    bool ReadArray(std::vector<T>& out, size_t nCount) {
        static_assert(std::is_trivially_copyable<T>::value, "raw record");
        if (nCount > Left() / (sizeof(T) ? sizeof(T) : 1)) return false;
        ReserveLarge(out, nCount);
        out.resize(nCount);
        if (nCount) std::memcpy(out.data(), m_pData + m_nPos, nCount * sizeof(T));
        m_nPos += nCount * sizeof(T);
        return true;
    }

    bool ReadBytes(void* pOut, size_t nBytes);
    bool Skip(size_t nBytes);

private:
    std::vector<unsigned char> m_owned;
    const unsigned char* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
};

class CBinWriter {
public:
    CBinWriter() = default;
    ~CBinWriter();
    CBinWriter(const CBinWriter&) = delete;
    CBinWriter& operator=(const CBinWriter&) = delete;

    // Writes go to "<path>.tmp"; Commit renames it over the path, so a failed
    // save leaves the previous file in place.
    bool Open(const char* sPath);

    template <typename T>
    bool Write(const T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "raw record");
        return WriteBytes(&value, sizeof(T));
    }
    template <typename T>
    bool WriteArray(const T* pData, size_t nCount) {
        static_assert(std::is_trivially_copyable<T>::value, "raw record");
        return WriteBytes(pData, nCount * sizeof(T));
    }
    bool WriteBytes(const void* pData, size_t nBytes);

    // Flushes, closes and renames; false (and the old file kept) on any
    // earlier or final write failure.
    bool Commit();

private:
    FILE* m_fp = nullptr;
    bool m_bFailed = false;
    std::string m_sPath, m_sTemp;
};

// Reads nCount records from an open stream at its position into out, in
// pieces, so that a damaged count cannot cause a huge allocation before the
// stream runs out. False (out unspecified) on a short read.
template <typename T>
bool ReadRecords(FILE* fp, std::vector<T>& out, size_t nCount)
{
    static_assert(std::is_trivially_copyable<T>::value, "raw record");
    const size_t kPiece = (1u << 20) / (sizeof(T) ? sizeof(T) : 1);
    out.clear();
    while (out.size() < nCount) {
        size_t nOld = out.size();
        size_t n = nCount - nOld < kPiece ? nCount - nOld : kPiece;
        out.resize(nOld + n);
        if (std::fread(out.data() + nOld, sizeof(T), n, fp) != n) return false;
    }
    return true;
}

#endif
