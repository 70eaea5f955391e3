#ifndef QV_MORVALE_HMMTAGGER_H
#define QV_MORVALE_HMMTAGGER_H

// CHMMTagger: Viterbi tagging of the words of one path. Each word's
// candidates are its entries in a tag table (or one default candidate); the
// chosen ids maximise the sum of ln P(prev -> tag) + ln(f + 0.02) -
// ln(N(tag) + 0.02 x T) along the path. The same class tags parts of speech
// and person-name roles.

#include <cstdint>
#include <vector>

#include "Utility/LexGlobal.h"
#include "Utility/POS.h"

class CContextStat;
class CFSA;
class CTagRules;

class CHMMTagger {
public:
    // T is the smoothing mass; nDefaultPOS the tag of words without entries.
    CHMMTagger(CPOS* pPOSData, CContextStat* pContextData, double dTotalItemCount, int nDefaultPOS);
    virtual ~CHMMTagger();
    CHMMTagger(const CHMMTagger&) = delete;
    CHMMTagger& operator=(const CHMMTagger&) = delete;

    // Writes a tag id into every word's POS_id. A merged person name (handle
    // gUnknown_nr_ID) takes the tag held in its type instead and gets type
    // 102. Returns 0.
    int Tagging(word_t* pWords, int nCount);
    // The conventions applied after every tagging (TagRules.h); not owned.
    void SetRules(const CTagRules* pRules) { m_pRules = pRules; }

    // Starts fetching the tag table's entries of a word id.
    void PrefetchEntries(int handle) const
    {
        if (m_pPOSData) m_pPOSData->Prefetch(handle);
    }

    // Whether the table gives the word a candidate other than the default.
    bool HasOtherThanDefault(int handle) const;
    // The table's count of the word with that tag, 0 when it has none.
    int TagCount(int handle, int nTag) const;

    // Tag of punctuation-typed words (character types 1 to 4) without entries.
    static const unsigned char kPunctuationPOS = 78;
    static const unsigned char kPersonNameType = 102;

private:
    const POS_info* Candidates(const word_t& word, int* pnCount) const;

    // The logarithms of the transition table and of each tag's smoothed
    // mass, taken again when the table has changed since.
    void RefreshLogTables();
    // ln(nFreq + 0.02), remembered per frequency: the same double as taking it.
    double LogFreq(int32_t nFreq);

    int m_nItemCount = 0;
    // Per word: its candidates, their count and where its cells start in
    // m_pPrevIdx and m_pWeight (the words' cells one after the other): best
    // predecessor and best score so far.
    struct WordCandidates {
        const POS_info* pList = nullptr;
        int nCount = 0;
        int nFirst = 0;
    };
    std::vector<WordCandidates> m_vecWord;
    std::vector<int> m_pPrevIdx;
    std::vector<double> m_pWeight;
    // Direct-mapped by frequency; a key of -1 marks an empty entry.
    struct LogEntry {
        int32_t nFreq = -1;
        double dLog = 0.0;
    };
    static const int kLogCacheSize = 2048;
    std::vector<LogEntry> m_vecLogFreq;
    bool m_bLogTables = false;
    uint64_t m_nContextVersion = 0;
    int m_nLogTableLen = 0;
    std::vector<double> m_vecLogTransition;
    double m_dLogTransitionOutside = 0.0;
    double m_aLogTagMass[256] = {};
    POS_info m_POSDefault;
    POS_info m_POSPunctuation;
    CPOS* m_pPOSData;
    const CTagRules* m_pRules = nullptr;
    CContextStat* m_pContextData;
    double m_dTotalItemCount;
    int m_nDefaultPOS;
};

// Person names of one path: the role tagger gives every word a role id, then
// the acceptor merges each accepted run of two or more words into one word
// with handle gUnknown_nr_ID and the accepting state's tag in its type.
// nCount shrinks by the words merged away. With the path's GBK text, words
// of Chinese characters on both sides of a middle dot, one of them with a
// name role, become one transliterated name first (马克·吐温), and a word
// that crosses a name's edge (人孔 志强, 李 健在, 黄海 燕) is cut where the
// name would begin or end; it stays whole unless a piece joins a name.
void RecognizePersonNames(CHMMTagger& roleTagger, const CFSA& personFSA, word_t* pWords, int& nCount,
                          const char* sText = nullptr);

#endif
