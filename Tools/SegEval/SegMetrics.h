#ifndef QV_TOOLS_SEGEVAL_SEGMETRICS_H
#define QV_TOOLS_SEGEVAL_SEGMETRICS_H

// Segmentation scores against a hand-segmented gold set. Words are compared
// as spans (start, length) of the sentence: an output word is correct when a
// gold word has exactly its span. Lengths are bytes of whatever encoding the
// caller uses for both sides.

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

struct GoldWord {
    std::string sText;
    bool bPerson = false;  // marked "/nr" in the gold file
    bool bOOV = false;     // not in the reference word list (see MarkOOV)
};

struct SegSpan {
    size_t nStart = 0;
    size_t nLength = 0;
    bool bPerson = false;  // output word tagged as a person name (not compared)
    bool operator==(const SegSpan& o) const { return nStart == o.nStart && nLength == o.nLength; }
};

// What separates the words of a gold or tagged line.
constexpr char kBlanks[] = " \t\r\n";

// One gold line: words separated by blanks, a person name ends in "/nr".
// A trailing CR is ignored. False for a line without words.
bool ParseGoldLine(const std::string& sLine, std::vector<GoldWord>& vecWords);

// The words laid end to end from offset 0.
std::vector<SegSpan> GoldSpans(const std::vector<GoldWord>& vecWords);

// Characters of a UTF-8 text (lead bytes counted).
size_t Utf8Length(const std::string& sText);

// The first blank-separated token of every line of a word list (jieba's
// dict.txt form: "word frequency tag"). Empty when the file cannot be read.
std::unordered_set<std::string> ReadWordSet(const std::string& sPath);

// A word is out of vocabulary when the list lacks it and it is longer than
// one character (UTF-8 text).
void MarkOOV(std::vector<GoldWord>& vecWords, const std::unordered_set<std::string>& setKnown);

class CSegScore {
public:
    // gold: the sentence's gold words (their texts in the output's encoding,
    // so that their lengths line up with the output spans); output: the
    // segmenter's words, in any order.
    void AddSentence(const std::vector<GoldWord>& vecGold, const std::vector<SegSpan>& vecOutput);

    size_t Sentences() const { return m_nSentences; }
    size_t GoldWords() const { return m_nGold; }
    size_t OutputWords() const { return m_nOutput; }
    size_t CorrectWords() const { return m_nCorrect; }
    size_t OOVWords() const { return m_nOOV; }
    size_t OOVFound() const { return m_nOOVFound; }
    size_t PersonNames() const { return m_nPerson; }
    size_t PersonFound() const { return m_nPersonFound; }
    // Output words tagged as person names, and those that are gold names.
    size_t PersonOutput() const { return m_nPersonOut; }
    size_t PersonOutputCorrect() const { return m_nPersonOutCorrect; }

    // Shares in 0..1; 0 when the denominator is 0.
    double Precision() const;
    double Recall() const;
    double F1() const;
    double OOVRate() const;
    double OOVRecall() const;
    double PersonShare() const;      // name recall: gold names output as one word
    double PersonPrecision() const;  // output names that are gold names

private:
    size_t m_nSentences = 0;
    size_t m_nGold = 0;
    size_t m_nOutput = 0;
    size_t m_nCorrect = 0;
    size_t m_nOOV = 0;
    size_t m_nOOVFound = 0;
    size_t m_nPerson = 0;
    size_t m_nPersonFound = 0;
    size_t m_nPersonOut = 0;
    size_t m_nPersonOutCorrect = 0;
};

#endif
