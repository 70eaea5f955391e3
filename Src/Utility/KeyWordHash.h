#ifndef QV_UTILITY_KEYWORDHASH_H
#define QV_UTILITY_KEYWORDHASH_H

// CHash: the string hashes offered beside the fingerprint (which uses
// Strhash). Stateless; every text is read up to its NUL.

#include <cstdint>

class CHash {
public:
    // h = h x 31 + unsigned byte, modulo 2^32.
    static uint64_t Strhash(const char* str);
    static uint32_t ELFhash(const char* url);
    static uint64_t HfIp(const char* url);
    // |sum of signed byte x 3 x position (from 1)| in wrapping 32-bit
    // arithmetic, so -2^31 stays -2^31; 0 for null.
    static int32_t _hf(const char* url);
    static uint64_t Tianlhash(const char* Url);
};

#endif
