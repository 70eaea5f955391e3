/*
 * Counts how far a segmenter's words agree with a hand-segmented gold set and turns the counts
 * into ratios. A gold line is parsed into words, which can be checked against a word list while
 * they are still UTF-8; AddSentence then lays them out as spans and looks these up among the
 * output spans. The counts add up over sentences, so the ratios cover everything added so far.
 */
#include "SegMetrics.h"

#include <algorithm>
#include <fstream>

#include "Utility/StrUtility.h"

namespace {

const char kPersonMark[] = "/nr";
const size_t kPersonMarkLen = sizeof(kPersonMark) - 1;

double Share(size_t nPart, size_t nWhole) { return nWhole == 0 ? 0.0 : static_cast<double>(nPart) / nWhole; }

// Leaves out bPerson just as operator== does, so the sort, std::unique and the binary searches
// agree on which spans are equal.
bool SpanLess(const SegSpan& a, const SegSpan& b)
{
    return a.nStart != b.nStart ? a.nStart < b.nStart : a.nLength < b.nLength;
}

}  // namespace

bool ParseGoldLine(const std::string& sLine, std::vector<GoldWord>& vecWords)
{
    vecWords.clear();
    std::vector<std::string> vecItems;
    GetStrVector(sLine.c_str(), kBlanks, vecItems);
    for (std::string& sItem : vecItems) {
        GoldWord word;
        word.sText = std::move(sItem);
        // "/nr" alone is the text of a word, not a mark.
        if (word.sText.size() > kPersonMarkLen &&
            word.sText.compare(word.sText.size() - kPersonMarkLen, kPersonMarkLen, kPersonMark) == 0) {
            word.sText.resize(word.sText.size() - kPersonMarkLen);
            word.bPerson = true;
        }
        vecWords.push_back(std::move(word));
    }
    return !vecWords.empty();
}

// Words of 4 and 2 bytes give the spans {0,4} and {4,2}.
std::vector<SegSpan> GoldSpans(const std::vector<GoldWord>& vecWords)
{
    std::vector<SegSpan> vecSpans;
    size_t nStart = 0;
    for (const GoldWord& word : vecWords) {
        vecSpans.push_back({nStart, word.sText.size()});
        nStart += word.sText.size();
    }
    return vecSpans;
}

// Bytes of the form 10xxxxxx continue a character and are skipped, so a three-byte character adds
// 1.
size_t Utf8Length(const std::string& sText)
{
    size_t n = 0;
    for (unsigned char c : sText)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::unordered_set<std::string> ReadWordSet(const std::string& sPath)
{
    std::unordered_set<std::string> setWords;
    std::ifstream in(sPath);
    std::string sLine;
    std::vector<std::string> vecItems;
    while (std::getline(in, sLine))
        if (GetStrVector(sLine.c_str(), kBlanks, vecItems) > 0) setWords.insert(std::move(vecItems[0]));
    return setWords;
}

void MarkOOV(std::vector<GoldWord>& vecWords, const std::unordered_set<std::string>& setKnown)
{
    for (GoldWord& word : vecWords) word.bOOV = Utf8Length(word.sText) > 1 && setKnown.count(word.sText) == 0;
}

// Gold {0,4},{4,2} against output {0,4},{4,1},{5,1} makes 1 correct word of 2 gold and 3 output
// words: recall 1/2, precision 1/3.
void CSegScore::AddSentence(const std::vector<GoldWord>& vecGold, const std::vector<SegSpan>& vecOutput)
{
    std::vector<SegSpan> vecFound(vecOutput);
    std::sort(vecFound.begin(), vecFound.end(), SpanLess);
    // A span the output gives twice is still one word of the sentence.
    vecFound.erase(std::unique(vecFound.begin(), vecFound.end()), vecFound.end());

    const std::vector<SegSpan> vecSpans = GoldSpans(vecGold);
    ++m_nSentences;
    m_nGold += vecGold.size();
    m_nOutput += vecFound.size();
    for (size_t i = 0; i < vecGold.size(); ++i) {
        const bool bFound = std::binary_search(vecFound.begin(), vecFound.end(), vecSpans[i], SpanLess);
        if (bFound) ++m_nCorrect;
        if (vecGold[i].bOOV) {
            ++m_nOOV;
            if (bFound) ++m_nOOVFound;
        }
        // A gold name counts as found on its span alone, whatever tag the output gave it; the
        // output's own tag matters only in the loop over vecFound below.
        if (vecGold[i].bPerson) {
            ++m_nPerson;
            if (bFound) ++m_nPersonFound;
        }
    }
    // Taken in gold order, so the spans are already ascending and binary_search needs no sort
    // here.
    std::vector<SegSpan> vecNames;
    for (size_t i = 0; i < vecGold.size(); ++i)
        if (vecGold[i].bPerson) vecNames.push_back(vecSpans[i]);
    for (const SegSpan& span : vecFound) {
        if (!span.bPerson) continue;
        ++m_nPersonOut;
        if (std::binary_search(vecNames.begin(), vecNames.end(), span, SpanLess)) ++m_nPersonOutCorrect;
    }
}

double CSegScore::Precision() const { return Share(m_nCorrect, m_nOutput); }
double CSegScore::Recall() const { return Share(m_nCorrect, m_nGold); }

double CSegScore::F1() const
{
    // Both are 0 when no word was correct, and the formula would then divide 0 by 0.
    const double p = Precision(), r = Recall();
    return p + r == 0.0 ? 0.0 : 2 * p * r / (p + r);
}

double CSegScore::OOVRate() const { return Share(m_nOOV, m_nGold); }
double CSegScore::OOVRecall() const { return Share(m_nOOVFound, m_nOOV); }
double CSegScore::PersonShare() const { return Share(m_nPersonFound, m_nPerson); }
double CSegScore::PersonPrecision() const { return Share(m_nPersonOutCorrect, m_nPersonOut); }
