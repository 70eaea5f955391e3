/*
 * Computes string hashes byte by byte up to the NUL, with no shared state; a null pointer hashes
 * to 0, as the empty text does.
 */
#include "Utility/Hash.h"

#include <cstring>

uint32_t ELFhash(const char* url)
{
    uint32_t h = 0;
    if (url == nullptr) return 0;
    for (const char* p = url; *p; ++p) {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        uint32_t g = h & 0xF0000000u;
        // Folds the top four bits into bits 4 to 7 and clears them, so h stays below 0x10000000
        // and the next shift loses nothing.
        if (g != 0) h = (h ^ ((g >> 24) & 0xFFu)) & ~g;
    }
    return h;
}

uint32_t UrlHash(const char* pcUrl)
{
    return ELFhash(pcUrl);
}

uint32_t HfIp(const char* url)
{
    uint32_t n = 0;
    if (url == nullptr) return 0;
    // For "abcde" the fifth byte meets the first in byte 0: 0x61 ^ 0x65 = 0x04.
    for (size_t i = 0; url[i]; ++i) n ^= static_cast<uint32_t>(static_cast<unsigned char>(url[i])) << (8 * (i % 4));
    return n;
}

int64_t _hf(const char* url)
{
    int64_t nSum = 0;
    if (url == nullptr) return 0;
    for (size_t i = 0; url[i]; ++i) {
        int64_t nTerm = static_cast<int64_t>(static_cast<signed char>(url[i])) * 3 * static_cast<int64_t>(i + 1);
        nSum += static_cast<int32_t>(static_cast<uint32_t>(nTerm));
    }
    return nSum < 0 ? -nSum : nSum;
}

uint64_t Strhash(const char* str)
{
    uint64_t h = 0;
    if (str == nullptr) return 0;
    for (const char* p = str; *p; ++p) h = h * 31 + static_cast<unsigned char>(*p);
    return h;
}

uint64_t Tianlhash(const char* Url)
{
    if (Url == nullptr || *Url == 0) return 0;
    size_t nLen = std::strlen(Url);
    // A length of 256 gives 255 << 24 = 0xFF000000, the seed of all longer texts too. The return
    // above keeps nLen - 1 from wrapping.
    uint64_t h = nLen <= 256 ? static_cast<uint64_t>(nLen - 1) << 24 : 0xFF000000u;
    const char* p = nLen < 97 ? Url : Url + nLen - 96;
    for (uint64_t i = 1; *p; ++p, ++i) {
        uint64_t c = static_cast<unsigned char>(*p);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        h += (c * i * c * 3 + c * i * 5 + i * 7 + c * 11) & 0xFFFFFFu;
    }
    return h;
}
