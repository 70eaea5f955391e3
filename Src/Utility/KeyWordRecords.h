#ifndef QV_UTILITY_KEYWORDRECORDS_H
#define QV_UTILITY_KEYWORDRECORDS_H

// Records of the keyword finder: candidates with their neighbour counts,
// ranking entries, sentence records and the extraction slots. All texts GBK.

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The text begins with the prefix, ASCII case ignored (tag tests).
inline bool BeginsNoCase(const std::string& s, const char* sPrefix)
{
    return strncasecmp(s.c_str(), sPrefix, strlen(sPrefix)) == 0;
}

// One neighbour of a candidate: its handle and how often it stood there.
struct _word_freq {
    _word_freq(int nHandle, int nFreq) : handle(nHandle), freq(nFreq) {}
    int32_t handle;
    int32_t freq;
};

// One candidate word. scan_weight and scan_freq keep what scanning (or the
// merge) gave, so every scoring pass starts from them and asking twice gives
// the same list.
struct _tWordAV {
    _tWordAV() = default;
    // Decides the stop-word flag from the tag and the word.
    _tWordAV(const std::string& sWord, const std::string& sPOS, int nPOSId, int nUnitCount);

    // Adds the neighbour entropy to the weight, or rejects the candidate
    // (-1.0); returns the new weight.
    double ComputeAVEntropy();
    // Back to the weight and frequency of scanning before a scoring pass.
    void RestoreScanState()
    {
        weight = scan_weight;
        freq = scan_freq;
    }
    // One more occurrence counted by a scan.
    void Count()
    {
        ++freq;
        ++scan_freq;
    }

    std::string word;
    std::string original_word;
    std::string pos;
    int32_t pos_id = -1;
    int32_t freq = 0;
    double weight = 0.0;
    std::vector<int32_t> vecInvertList;
    bool is_stopword = false;
    bool is_freq_bigram = false;
    std::vector<_word_freq> vecLV;
    std::vector<_word_freq> vecRV;
    int32_t unit_count = 1;
    double scan_weight = 0.0;
    int32_t scan_freq = 0;
};

// One ranking entry: an index into a candidate list and its weight.
struct _tWordAVWeight {
    _tWordAVWeight(int nIndex, double dWeight) : index(nIndex), weight(dWeight) {}
    // Higher weight first, equal weights by lower index.
    bool operator<(const _tWordAVWeight& other) const
    {
        return weight > other.weight || (weight == other.weight && index < other.index);
    }
    int32_t index;
    double weight;
};

// One sentence of the scanned text; positions index the word-position list.
struct _tSentenceInfo {
    bool b_selected = false;
    int start_pos = 0;
    int end_pos = 0;  // inclusive
    int length = 0;   // bytes
    double weight = 0.0;
    std::string line;  // tabs, CR and LF turned into blanks
    std::vector<int> vecWordID;  // distinct handles, ascending
};

// Extraction slots of one finder: 13 fixed kinds, then one per user entity
// type, each a NUL-terminated text in a 601-byte buffer (slot 11 may grow).
struct _tPageSiftData {
    explicit _tPageSiftData(unsigned int nUserTypes);
    ~_tPageSiftData();
    _tPageSiftData(const _tPageSiftData&) = delete;
    _tPageSiftData& operator=(const _tPageSiftData&) = delete;

    // Null for a kind outside 0 .. entity_count - 1.
    char* GetElement(int type) const;
    // Slot 11 replaced by an empty buffer of nSize bytes (the old one freed).
    char* ResizeElement(int type, size_t nSize);

    static const unsigned int kFixedSlots = 13;
    static const size_t kSlotSize = 601;

    unsigned int entity_count;
    char** entity_list;
    int sentiment_score = 0;
};

// Tabs, CR and LF become blanks, in place; returns the text.
char* replacelinechar(char* sLine);
void replacelinechar(std::string& sLine);

// The report checker's library builds the finder without the blacklist
// rules (QV_NO_KEY_BLACKLIST): its blacklists load but are never consulted.
#ifdef QV_NO_KEY_BLACKLIST
constexpr bool kKeyBlacklistRules = false;
#else
constexpr bool kKeyBlacklistRules = true;
#endif

// Whether the keyword black list or its tag list names the word.
bool IsKeyBlackListed(const std::string& sWord, const std::string& sPOS);

#endif
