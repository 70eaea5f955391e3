/*
 * Parses hand-tagged lines and scores output tags against them. AddSentence pairs gold and output
 * words by span, counts right tags and collects the wrong ones as (gold, output) pairs, from which
 * the accuracies and the confusion list are drawn.
 */
#include "TagMetrics.h"

#include <algorithm>

#include "Utility/StrUtility.h"

namespace {

double Share(size_t nPart, size_t nWhole) { return nWhole == 0 ? 0.0 : static_cast<double>(nPart) / nWhole; }

}  // namespace

bool ParseTaggedLine(const std::string& sLine, std::vector<TaggedWord>& vecWords)
{
    vecWords.clear();
    std::vector<std::string> vecItems;
    GetStrVector(sLine.c_str(), kBlanks, vecItems);
    for (const std::string& sItem : vecItems) {
        const size_t nSlash = sItem.rfind('/');
        // On this return vecWords may still hold the words before the bad one, so the result must
        // be checked before they are used.
        if (nSlash == std::string::npos || nSlash == 0 || nSlash + 1 == sItem.size()) return false;
        vecWords.push_back({sItem.substr(0, nSlash), sItem.substr(nSlash + 1)});
    }
    return !vecWords.empty();
}

void CTagScore::AddSentence(const std::vector<TaggedSpan>& vecGold, const std::vector<TaggedSpan>& vecOutput)
{
    // Points at the tags inside vecOutput, so it is good only during this call. When a span occurs
    // twice, emplace keeps the first tag.
    std::map<std::pair<size_t, size_t>, const std::string*> mapOut;
    for (const TaggedSpan& w : vecOutput) mapOut.emplace(std::make_pair(w.span.nStart, w.span.nLength), &w.sTag);
    for (const TaggedSpan& g : vecGold) {
        ++m_nGold;
        auto it = mapOut.find(std::make_pair(g.span.nStart, g.span.nLength));
        if (it == mapOut.end()) continue;
        ++m_nMatched;
        if (*it->second == g.sTag)
            ++m_nTagCorrect;
        else
            ++m_mapConfusion[std::make_pair(g.sTag, *it->second)];
    }
}

double CTagScore::TagAccuracy() const { return Share(m_nTagCorrect, m_nMatched); }

// With 10 gold words, 8 matched and 6 tagged right, this gives 0.6 and TagAccuracy 0.75.
double CTagScore::JointAccuracy() const { return Share(m_nTagCorrect, m_nGold); }

std::vector<std::pair<std::pair<std::string, std::string>, size_t>> CTagScore::TopConfusions(size_t nMax) const
{
    std::vector<std::pair<std::pair<std::string, std::string>, size_t>> vec(m_mapConfusion.begin(),
                                                                           m_mapConfusion.end());
    // The map hands out its pairs in name order, and only a stable sort keeps that order among
    // equal counts.
    std::stable_sort(vec.begin(), vec.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (vec.size() > nMax) vec.resize(nMax);
    return vec;
}
