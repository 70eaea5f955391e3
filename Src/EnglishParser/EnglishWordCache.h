#ifndef QV_ENGLISHPARSER_ENGLISHWORDCACHE_H
#define QV_ENGLISHPARSER_ENGLISHWORDCACHE_H

// The dictionary look-up, tag choice and form of the English words one engine
// met lately, by their exact bytes. All are fixed by the bytes and the English
// tables, so a kept answer is the one the tables would give again; the
// tables' walks miss the processor cache at random, this small table mostly
// hits. Two words a set, a set in one cache line, the word met last first
// (a new word pushes out the one met longest ago), so the table never grows
// and a look-up reads one line. Not shared between threads (one per engine).

#include <cstddef>
#include <cstdint>
#include <vector>

class CEnglishWordCache {
public:
    // Longer words are not kept.
    static const size_t kMaxWordBytes = 20;

    struct WordInfo {
        int nId;              // English dictionary id, -1 when unknown
        int nHandle;          // the id whose tags were taken (the regular form's, or nId)
        unsigned char nTag;   // chosen tag, 255 for none
        int nWordType;        // form class (GetWordType)
        int nPOS;             // tag id from the tables and the form, before the tag map
    };

    // Hash of a word, the key of its set.
    static size_t Hash(const char* sWord, size_t nLen);
    // Asks the processor for the set of a hash ahead of its look-up, so the
    // look-ups of a text's words wait for memory side by side.
    void Prefetch(size_t nHash) const
    {
        if (!m_vecSets.empty()) __builtin_prefetch(&m_vecSets[nHash & (kSets - 1)]);
    }
    // The kept answer for the nLen bytes at sWord (nHash their Hash); false
    // when there is none.
    bool Find(const char* sWord, size_t nLen, size_t nHash, WordInfo& info);
    // Keeps an answer after a miss; words too long or empty are passed over.
    void Put(const char* sWord, size_t nLen, size_t nHash, const WordInfo& info);
    // Forgets every answer (the tables they came from changed).
    void Clear();

private:
    struct Slot {
        char sWord[kMaxWordBytes];
        unsigned char nLen;  // 0: free
        unsigned char nTag;
        unsigned char nWordType;
        unsigned char nPOS;
        int nId;
        int nHandle;
    };
    struct alignas(64) Set {
        Slot slot[2];  // [0] met last
    };
    static const size_t kSets = 1u << 13;  // 512 KB

    // A word of at most kMaxWordBytes bytes as three numbers read from its
    // ends and middle; of two words of one length they are equal exactly
    // when the words are.
    struct WordParts {
        uint64_t x, y, z;
    };
    static WordParts Parts(const char* sWord, size_t nLen);
    static bool Holds(const Slot& slot, const WordParts& w, size_t nLen);

    std::vector<Set> m_vecSets;  // allocated at the first Put
};

#endif
