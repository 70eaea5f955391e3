#ifndef QV_UTILITY_HASH_H
#define QV_UTILITY_HASH_H

// String hashes. They keep no state; the values are stored by their users,
// so each rule (signed or unsigned bytes, width) is fixed.

#include <cstdint>

// ELF (PJW) hash over signed bytes; UrlHash is the same.
uint32_t ELFhash(const char* url);
uint32_t UrlHash(const char* pcUrl);
// Byte i XORed into byte (i mod 4) of a little-endian 32-bit word.
uint32_t HfIp(const char* url);
// |sum of signed byte x 3 x position (from 1)|, each term a 32-bit int.
int64_t _hf(const char* url);
// h = h x 31 + byte (unsigned).
uint64_t Strhash(const char* str);
// Length-seeded hash of the last 96 bytes, ASCII case ignored.
uint64_t Tianlhash(const char* Url);

#endif
