#ifndef QV_MORVALE_TAGRULES_H
#define QV_MORVALE_TAGRULES_H

// CTagRules: the tagging conventions that a word's context decides and the
// tag model cannot carry (a verb after 给予 is vn, a measure word after a
// numeral q, 地 after an adverb ude2). The data folder's "TagRules.txt"
// (GBK) holds one rule a line:
//
//   TAG [word=W,..] [tag=T,..] [chars=N,..] [prev=W,..] [prevtag=T,..] [next=W,..] [nexttag=T,..] [cand]
//
// A word whose text, tag, length in characters (GBK, two bytes each) and
// neighbours meet every condition given takes
// TAG; "cand" asks that TAG be one of the word's entries in the tag table.
// Tags are names of the core tag set, words core-dictionary words; "#"
// starts a comment line. The first rule that matches a word decides; rules
// read the tags as the model gave them.

#include <bitset>
#include <utility>
#include <vector>

#include "Utility/LexGlobal.h"

class CPDAT;
class CPOS;
class CPOSmap;

class CTagRules {
public:
    CTagRules(CPDAT* pDict, CPOSmap* pMap) : m_pDict(pDict), m_pMap(pMap) {}

    // False, with the last error set and the rules kept, when the file
    // cannot be read or a line names an unknown tag or key.
    bool Load(const char* sPath);
    size_t RuleCount() const { return m_vecRules.size(); }

    // Rewrites the tags of a tagged path; pPOS answers "cand".
    void Apply(word_t* pWords, int nCount, const CPOS* pPOS) const;

private:
    struct Rule {
        unsigned char nTag = 255;
        std::vector<int> vecWord, vecPrev, vecNext;  // sorted ids; empty: any
        std::bitset<256> tags, prevTags, nextTags;   // none set: any
        std::bitset<16> chars;                       // none set: any
        bool bCandidate = false;
    };
    bool Matches(const Rule& r, const word_t* pWords, int nCount, int i, const unsigned char* pTags,
                 const CPOS* pPOS) const;

    std::vector<Rule> m_vecRules;
    // A word tries only the rules that can take it, in rule order: of the
    // rules without a word list, those that accept its tag (m_vecTagRules
    // from m_vecTagStart[t] to m_vecTagStart[t + 1]); of the others, those
    // naming it (m_vecWordRules: word id and rule, sorted).
    std::vector<unsigned int> m_vecTagStart, m_vecTagRules;
    std::vector<std::pair<int, unsigned int>> m_vecWordRules;
    CPDAT* m_pDict;
    CPOSmap* m_pMap;
};

#endif
