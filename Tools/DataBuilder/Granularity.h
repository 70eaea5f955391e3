#ifndef QV_TOOLS_DATABUILDER_GRANULARITY_H
#define QV_TOOLS_DATABUILDER_GRANULARITY_H

// The segmentation standard's granularity, applied to a word list before it
// becomes the core dictionary (rules in NOTES.md, "Segmentation quality"):
// - a numeral (with or without 第) or a demonstrative followed by a measure
//   word is two words, so such entries go (五天, 那座, 第二批); the atoms
//   carry numbers and the measure is a word of its own, tagged q even
//   where jieba tags it as a surname (周);
// - a compound of two dictionary words of two or more characters each,
//   both frequent, goes when its own frequency is not far above what its
//   parts predict (pointwise mutual information below a bound); idioms,
//   numbers, time phrases, person names and places named by one word
//   (罗马尼亚, "Romania") stay;
// - 副 or 总 before a dictionary word (副省长, 总工程师) is one word: such
//   entries get at least a share of the title's own frequency.

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "JiebaDict.h"

struct GranularityCounts {
    long long nMeasure = 0;   // numeral or demonstrative + measure entries removed
    long long nCompound = 0;  // compositional compounds removed
    long long nTitle = 0;     // 副/总 + title entries raised
    std::vector<std::string> vecRaised;  // those entries (GBK), added ones too
};

// Applies the rules to vecEntries (GBK words, jieba tags), keeping the order
// of what stays. setOneWord: words glossed as one word (ReadOneWordNames);
// those tagged as places are no compounds.
GranularityCounts ApplyGranularity(std::vector<JiebaEntry>& vecEntries, const std::set<std::string>& setOneWord);

// Whether sWord (GBK) would go by the compound rule, judged against the
// words of vecEntries; for imported words, which have no frequency of
// their own that the test could trust.
class CCompoundTest {
public:
    explicit CCompoundTest(const std::vector<JiebaEntry>& vecEntries);
    // sWord splits into two frequent words of two or more characters each.
    bool IsTwoWords(const std::string& sWord) const;

private:
    std::unordered_map<std::string, long long> m_mapFreq;
};

#endif
