#ifndef QV_UTILITY_STATICSTR_H
#define QV_UTILITY_STATICSTR_H

// Append-only pool of NUL-terminated strings; a string's id is the offset of
// its first byte. Rule sets and templates keep all their texts in one pool.
//
// File form (little-endian, no header): uint64 byte count, then the bytes
// (every string with its NUL).

#include <cstddef>
#include <cstdio>

class CBinReader;
class CBinWriter;

class CStaticStr {
public:
    CStaticStr();
    ~CStaticStr();
    CStaticStr(const CStaticStr&) = delete;
    CStaticStr& operator=(const CStaticStr&) = delete;

    // Appends the text and its NUL; returns its offset, -1 when the pool
    // cannot grow. Equal texts are stored again.
    int AddString(const char* sStr);
    // The string at an offset; the empty text for an offset outside the pool.
    const char* GetStr(int nID) const;

    bool Write(FILE* fp) const;
    bool Read(FILE* fp);
    bool Write(CBinWriter& writer) const;
    bool Read(CBinReader& reader);

    char* m_pData;           // malloc family; grows by need + 1,024, never doubles
    size_t m_nDataIndex;     // bytes in use
    size_t m_nDataMaxSize;   // bytes allocated

private:
    bool Adopt(const char* pBytes, size_t nCount);
};

#endif
