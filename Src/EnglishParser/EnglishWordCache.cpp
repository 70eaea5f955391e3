// Recent English word look-ups of one engine.

#include "EnglishParser/EnglishWordCache.h"

#include <cstdint>
#include <cstring>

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

bool CEnglishWordCache::Find(const char* sWord, size_t nLen, WordInfo& info) const
{
    if (m_vecSlots.empty() || nLen == 0 || nLen > kMaxWordBytes) return false;
    // At most half the slots are taken, so a free one ends every probe.
    for (size_t i = Hash(sWord, nLen) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
        const Slot& s = m_vecSlots[i];
        if (s.nLen == 0) return false;
        if (s.nLen == nLen && std::memcmp(s.sWord, sWord, nLen) == 0) {
            info.nId = s.nId;
            info.nHandle = s.nHandle;
            info.nTag = s.nTag;
            return true;
        }
    }
}

void CEnglishWordCache::Put(const char* sWord, size_t nLen, const WordInfo& info)
{
    if (nLen == 0 || nLen > kMaxWordBytes) return;
    if (m_vecSlots.empty()) m_vecSlots.resize(kSlots);
    if (m_nUsed >= kSlots / 2) Clear();
    size_t i = Hash(sWord, nLen) & (kSlots - 1);
    while (m_vecSlots[i].nLen != 0) {
        if (m_vecSlots[i].nLen == nLen && std::memcmp(m_vecSlots[i].sWord, sWord, nLen) == 0) break;
        i = (i + 1) & (kSlots - 1);
    }
    Slot& s = m_vecSlots[i];
    if (s.nLen == 0) ++m_nUsed;
    std::memcpy(s.sWord, sWord, nLen);
    s.nLen = static_cast<unsigned char>(nLen);
    s.nTag = info.nTag;
    s.nId = info.nId;
    s.nHandle = info.nHandle;
}

void CEnglishWordCache::Clear()
{
    for (Slot& s : m_vecSlots) s.nLen = 0;
    m_nUsed = 0;
}
