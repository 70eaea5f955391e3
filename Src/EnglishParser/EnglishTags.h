#ifndef QV_ENGLISHPARSER_ENGLISHTAGS_H
#define QV_ENGLISHPARSER_ENGLISHTAGS_H

// Tag ids of the shipped tag tables that the English tagger gives or reads,
// and the null-guarded look-ups it shares between its files.

#include <cstring>
#include <string>

#include "MORVALE/System/SegGlobal.h"
#include "Utility/GBKChar.h"
#include "Utility/PDAT.h"

const unsigned char kTagLineBreak = 1;
const unsigned char kTagNumber = 18;
const unsigned char kTagUntagged = 21;
const unsigned char kTagEntity24 = 24;
const unsigned char kTagEntity29 = 29;
const unsigned char kTagEntity30 = 30;
const unsigned char kTagEntity31 = 31;
const unsigned char kTagEntity32 = 32;
const unsigned char kTagConnector = 34;  // a word between two entity words
const unsigned char kTagEmail = 97;
const unsigned char kTagNone = 255;

// Id in the English dictionary, -1 when unknown or when there is none.
inline int EnglishWordId(const char* sWord, size_t nLen)
{
    if (!g_pEnglishDict || !sWord || nLen == 0) return -1;
    return g_pEnglishDict->Find(sWord, static_cast<unsigned int>(nLen));
}

inline int EnglishWordId(const char* sWord) { return sWord ? EnglishWordId(sWord, std::strlen(sWord)) : -1; }

// Id in the named-entity dictionary, -1 when unknown or when there is none.
inline int EnglishEntityId(const std::string& sWord)
{
    if (!g_pEngNEDict || sWord.empty()) return -1;
    return g_pEngNEDict->Find(sWord.data(), static_cast<unsigned int>(sWord.size()));
}

// A tag text into a 40-byte field, cut to at most 39 bytes on a character
// boundary.
inline void CopyTagText(char* sDst, const char* sSrc)
{
    const size_t n = sSrc ? GBKPrefixLength(sSrc, strnlen(sSrc, 40), 39) : 0;
    if (n) std::memmove(sDst, sSrc, n);
    sDst[n] = 0;
}

#endif
