#ifndef QV_TOOLS_SEGEVAL_TAGMETRICS_H
#define QV_TOOLS_SEGEVAL_TAGMETRICS_H

// Tagging scores against a hand-tagged set. A gold word and an output word
// match when their spans are equal; tag accuracy is over the matched words,
// joint accuracy over all gold words (span and tag both right).

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SegMetrics.h"

struct TaggedWord {
    std::string sText;
    std::string sTag;
};

// One line of "text/tag" words separated by blanks; the tag follows the last
// "/" (so "https://a.b/c/nx" is the address tagged nx). False for a line
// without words or with a word lacking its tag.
bool ParseTaggedLine(const std::string& sLine, std::vector<TaggedWord>& vecWords);

struct TaggedSpan {
    SegSpan span;
    std::string sTag;
};

class CTagScore {
public:
    // Spans of both sides in one encoding; output in any order.
    void AddSentence(const std::vector<TaggedSpan>& vecGold, const std::vector<TaggedSpan>& vecOutput);

    size_t GoldWords() const { return m_nGold; }
    size_t MatchedWords() const { return m_nMatched; }
    size_t TagCorrect() const { return m_nTagCorrect; }
    // Right tags among the matched words; right span and tag among the gold
    // words. 0 when the denominator is 0.
    double TagAccuracy() const;
    double JointAccuracy() const;
    // The most frequent (gold tag, output tag) pairs of matched words with
    // the wrong tag, most frequent first (ties by name).
    std::vector<std::pair<std::pair<std::string, std::string>, size_t>> TopConfusions(size_t nMax) const;

private:
    size_t m_nGold = 0;
    size_t m_nMatched = 0;
    size_t m_nTagCorrect = 0;
    std::map<std::pair<std::string, std::string>, size_t> m_mapConfusion;
};

#endif
