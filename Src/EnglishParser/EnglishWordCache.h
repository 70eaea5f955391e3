#ifndef QV_ENGLISHPARSER_ENGLISHWORDCACHE_H
#define QV_ENGLISHPARSER_ENGLISHWORDCACHE_H

// The dictionary look-up and tag choice of the English words one engine met
// lately, by their exact bytes. Both are fixed by the bytes and the English
// tables, so a kept answer is the one the tables would give again; the
// tables' walks miss the processor cache at random, this small table mostly
// hits. Open addressing over a fixed number of slots; when half of them are
// taken the table starts empty again, so it never grows. Not shared between
// threads (one per engine).

#include <cstddef>
#include <vector>

class CEnglishWordCache {
public:
    // Longer words are not kept.
    static const size_t kMaxWordBytes = 22;

    struct WordInfo {
        int nId;              // English dictionary id, -1 when unknown
        int nHandle;          // the id whose tags were taken (the regular form's, or nId)
        unsigned char nTag;   // chosen tag, 255 for none
    };

    // The kept answer for the nLen bytes at sWord; false when there is none.
    bool Find(const char* sWord, size_t nLen, WordInfo& info) const;
    // Keeps an answer; words too long or empty are passed over.
    void Put(const char* sWord, size_t nLen, const WordInfo& info);
    // Forgets every answer (the tables they came from changed).
    void Clear();

private:
    // 32 bytes: two slots a cache line.
    struct Slot {
        char sWord[kMaxWordBytes];
        unsigned char nLen;  // 0: free
        unsigned char nTag;
        int nId;
        int nHandle;
    };
    static const size_t kSlots = 1u << 15;

    static size_t Hash(const char* sWord, size_t nLen);

    std::vector<Slot> m_vecSlots;  // allocated at the first Put
    size_t m_nUsed = 0;
};

#endif
