// Recent English word look-ups of one engine.

#include "EnglishParser/EnglishWordCache.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Copied with memcpy because a word may start at any address; a direct 64-bit read could be
// misaligned.
uint64_t Load8(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t Load4(const char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

// The parts overlap but leave no byte out. At 20 bytes x covers bytes 0 to 7, z 8 to 15 and y 12
// to 19; at 5 bytes x covers 0 to 3 and y 1 to 4.
CEnglishWordCache::WordParts CEnglishWordCache::Parts(const char* sWord, size_t nLen)
{
    static_assert(kMaxWordBytes <= 24, "first, middle and last eight bytes cover a word");
    // Overlapping reads inside the word: from 8 bytes on the first and last
    // eight (and the middle eight past 16); from 4 the first and last four;
    // below that the first, middle and last byte.
    WordParts w = {0, 0, 0};
    if (nLen >= 8) {
        w.x = Load8(sWord);
        w.y = Load8(sWord + nLen - 8);
        if (nLen > 16) w.z = Load8(sWord + 8);
    } else if (nLen >= 4) {
        w.x = Load4(sWord);
        w.y = Load4(sWord + nLen - 4);
    } else if (nLen > 0) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(sWord);
        w.x = p[0] | (static_cast<uint64_t>(p[nLen / 2]) << 8) | (static_cast<uint64_t>(p[nLen - 1]) << 16);
    }
    return w;
}

bool CEnglishWordCache::Holds(const Slot& slot, const WordParts& w, size_t nLen)
{
    // The length goes first because parts of words of different lengths can be equal, and because
    // a free slot has length 0, which Find never asks for.
    if (slot.nLen != nLen) return false;
    const WordParts k = Parts(slot.sWord, nLen);
    return k.x == w.x && k.y == w.y && k.z == w.z;
}

size_t CEnglishWordCache::Hash(const char* sWord, size_t nLen)
{
    // Longer words are never kept: any value serves them.
    if (nLen > kMaxWordBytes) return 0;
    const WordParts w = Parts(sWord, nLen);
    uint64_t h = (w.x ^ (nLen * 0x9E3779B97F4A7C15ull)) * 0xC2B2AE3D27D4EB4Full;
    h ^= w.y * 0x165667B19E3779F9ull;
    h ^= w.z * 0x27D4EB2F165667C5ull;
    // The set index is taken from the low 13 bits, so the high bits are folded down here and again
    // in the return.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 32));
}

bool CEnglishWordCache::Find(const char* sWord, size_t nLen, size_t nHash, WordInfo& info)
{
    if (m_vecSets.empty() || nLen == 0 || nLen > kMaxWordBytes) return false;
    Set& set = m_vecSets[nHash & (kSets - 1)];
    const WordParts w = Parts(sWord, nLen);
    if (!Holds(set.slot[0], w, nLen)) {
        if (!Holds(set.slot[1], w, nLen)) return false;
        // A hit in the second slot moves to the front, which leaves the word met longest ago where
        // Put overwrites it.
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

// Meant to follow a failed Find with the same hash: it does not look for the word first, so a
// repeated Put would fill both slots with one word.
void CEnglishWordCache::Put(const char* sWord, size_t nLen, size_t nHash, const WordInfo& info)
{
    // Answers that the slot's bytes cannot hold are not kept.
    if (nLen == 0 || nLen > kMaxWordBytes || info.nPOS < 0 || info.nPOS > 255 || info.nWordType < 0 ||
        info.nWordType > 255)
        return;
    static_assert(sizeof(Set) == 64, "a set fills one cache line");
    // The new sets are zeroed, so their slots have length 0 and count as free.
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
    // Resetting the lengths is enough to free the slots; the table's memory stays for later words.
    for (Set& set : m_vecSets) set.slot[0].nLen = set.slot[1].nLen = 0;
}
