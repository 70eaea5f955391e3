#ifndef QV_CLASSIFIER_WORDSTARTFILTER_H
#define QV_CLASSIFIER_WORDSTARTFILTER_H

// CWordStartFilter: tells from the first bytes at a text position, in a few
// look-ups of small bit tables, that no word of a set begins there. The
// scan walks the dictionary only where it may, so its cost hardly grows
// with the number of rule words. Never says no where a word begins.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CWordStartFilter {
public:
    void Build(const std::vector<std::string>& vecWord)
    {
        m_vecPair.assign(kPairs / 64, 0);
        m_vecShort.assign(kPairs / 64, 0);
        for (std::vector<uint64_t>* v : {&m_vecQuadEnd, &m_vecQuadOn, &m_vecSix})
            v->assign((size_t(1) << kHashBits) / 64, 0);
        std::memset(m_bSingle, 0, sizeof(m_bSingle));
        for (const std::string& w : vecWord) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(w.data());
            if (w.size() == 1) {
                m_bSingle[p[0]] = true;
                continue;
            }
            if (w.size() < 2) continue;
            Set(m_vecPair, Pair(p));
            if (w.size() < 4) {
                Set(m_vecShort, Pair(p));
            } else if (w.size() < 6) {
                Set(m_vecQuadEnd, Hash(p, 4));
            } else {
                Set(m_vecQuadOn, Hash(p, 4));
                Set(m_vecSix, Hash(p, 6));
            }
        }
    }

    // p has n >= 1 readable bytes.
    bool MayStart(const unsigned char* p, size_t n) const
    {
        if (m_bSingle[p[0]]) return true;
        if (n < 2 || !Get(m_vecPair, Pair(p))) return false;
        if (Get(m_vecShort, Pair(p))) return true;
        if (n < 4) return false;
        const uint32_t h4 = Hash(p, 4);
        if (Get(m_vecQuadEnd, h4)) return true;
        return n >= 6 && Get(m_vecQuadOn, h4) && Get(m_vecSix, Hash(p, 6));
    }

private:
    static constexpr size_t kPairs = 65536;
    static constexpr int kHashBits = 17;

    static uint32_t Pair(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }
    // The first n (4 or 6) bytes, hashed to kHashBits bits.
    static uint32_t Hash(const unsigned char* p, size_t n)
    {
        uint64_t x = 0;
        std::memcpy(&x, p, n);
        return static_cast<uint32_t>((x * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
    }
    static void Set(std::vector<uint64_t>& v, uint32_t k) { v[k >> 6] |= uint64_t(1) << (k & 63); }
    static bool Get(const std::vector<uint64_t>& v, uint32_t k) { return (v[k >> 6] >> (k & 63)) & 1; }

    std::vector<uint64_t> m_vecPair;   // first two bytes of every word of two bytes or more
    std::vector<uint64_t> m_vecShort;  // first two bytes of words of two or three bytes
    std::vector<uint64_t> m_vecQuadEnd;  // first four bytes of words of four or five bytes
    std::vector<uint64_t> m_vecQuadOn;   // first four bytes of longer words
    std::vector<uint64_t> m_vecSix;      // first six bytes of longer words
    bool m_bSingle[256] = {};          // one-byte words
};

#endif
