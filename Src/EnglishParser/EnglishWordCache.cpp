// Recent English word look-ups of one engine.

#include "EnglishParser/EnglishWordCache.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool Holds(const char* sSlotWord, unsigned char nSlotLen, const char* sWord, size_t nLen)
{
    return nSlotLen == nLen && std::memcmp(sSlotWord, sWord, nLen) == 0;
}

}  // namespace

size_t CEnglishWordCache::Hash(const char* sWord, size_t nLen)
{
    // FNV-1a, 32 bits; the words are short.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < nLen; ++i) {
        h ^= static_cast<unsigned char>(sWord[i]);
        h *= 16777619u;
    }
    return h ^ (h >> 15);
}

bool CEnglishWordCache::Find(const char* sWord, size_t nLen, size_t nHash, WordInfo& info)
{
    if (m_vecSets.empty() || nLen == 0 || nLen > kMaxWordBytes) return false;
    Set& set = m_vecSets[nHash & (kSets - 1)];
    if (!Holds(set.slot[0].sWord, set.slot[0].nLen, sWord, nLen)) {
        if (!Holds(set.slot[1].sWord, set.slot[1].nLen, sWord, nLen)) return false;
        std::swap(set.slot[0], set.slot[1]);
    }
    const Slot& s = set.slot[0];
    info.nId = s.nId;
    info.nHandle = s.nHandle;
    info.nTag = s.nTag;
    info.nWordType = s.nWordType;
    info.nPOS = s.nPOS;
    return true;
}

void CEnglishWordCache::Put(const char* sWord, size_t nLen, size_t nHash, const WordInfo& info)
{
    // Answers that the slot's bytes cannot hold are not kept.
    if (nLen == 0 || nLen > kMaxWordBytes || info.nPOS < 0 || info.nPOS > 255 || info.nWordType < 0 ||
        info.nWordType > 255)
        return;
    static_assert(sizeof(Set) == 64, "a set fills one cache line");
    if (m_vecSets.empty()) m_vecSets.resize(kSets);
    Set& set = m_vecSets[nHash & (kSets - 1)];
    set.slot[1] = set.slot[0];
    Slot& s = set.slot[0];
    std::memcpy(s.sWord, sWord, nLen);
    s.nLen = static_cast<unsigned char>(nLen);
    s.nTag = info.nTag;
    s.nWordType = static_cast<unsigned char>(info.nWordType);
    s.nPOS = static_cast<unsigned char>(info.nPOS);
    s.nId = info.nId;
    s.nHandle = info.nHandle;
}

void CEnglishWordCache::Clear()
{
    for (Set& set : m_vecSets) set.slot[0].nLen = set.slot[1].nLen = 0;
}
