// Summaries: sentences weighted by the keywords they hold, chosen greedily
// until a byte budget or a sentence count is reached, joined in text order.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Utility/KeyWordFinder.h"
#include "Utility/Log.h"
#include "Utility/StrUtility.h"
#include "Utility/TextMatch.h"

namespace {

bool Contains(const std::vector<int>& vec, int n) { return std::find(vec.begin(), vec.end(), n) != vec.end(); }

}  // namespace

// Takes the best sentence, then rescans the rest after each pick so that repeating covered words
// lowers a sentence's chances. The returned pointer is into m_sSummary and holds only until the
// next call changes that string.
const char* CKeyWordFinder::GetSummary(int nLengthLimit, double dRation, int nSentCount, bool bSkip)
{
    m_sSummary.clear();
    // Budget in bytes; 0 means none.
    int64_t nBudget = nLengthLimit > 0 ? nLengthLimit : 0;
    // When both limits are given the smaller wins: a limit of 500 with a ratio of 0.1 on a
    // document length of 2000 gives 200.
    if (dRation > 0) {
        const int64_t nShare = static_cast<int64_t>(static_cast<double>(m_nDocLength) * dRation);
        if (nBudget == 0 || nShare < nBudget) nBudget = nShare;
    }
    if (nBudget <= 0 && nSentCount <= 0) {
        char sMessage[128];
        snprintf(sMessage, sizeof(sMessage), "In Summary, the Length Limit(=%zd) is invalid", static_cast<ssize_t>(0));
        WriteLog(sMessage);
        return m_sSummary.c_str();
    }
    if (nBudget < 0) nBudget = 0;

    // bSkip reuses the word list and weights already in the object, so they must have been
    // computed before.
    if (!bSkip) {
        GenerateNewWordList();
        ComputeKeyWord(m_vecWordAV, m_vecWordAVWeight, false);
    }
    ThresholdFilter();
    ModifyWordList();

    const int nLenLimit = nBudget > 0x7fffffff ? 0x7fffffff : static_cast<int>(nBudget);
    int nBest = ComputeSentWeight(nLenLimit);
    int64_t nChosen = 0;
    int nChosenCount = 0;
    while (!m_vecSentInfo.empty() && nBest >= 0 && (nBudget == 0 || m_vecSentInfo[nBest].length + nChosen < nBudget) &&
           (nSentCount <= 0 || nChosenCount < nSentCount)) {
        _tSentenceInfo& chosen = m_vecSentInfo[nBest];
        chosen.b_selected = true;
        ++nChosenCount;
        nChosen += static_cast<int64_t>(chosen.line.size());
        m_vecSelectedWordID.insert(m_vecSelectedWordID.end(), chosen.vecWordID.begin(), chosen.vecWordID.end());
        std::sort(m_vecSelectedWordID.begin(), m_vecSelectedWordID.end());

        nBest = -1;
        double dBest = 0;
        for (size_t i = 0; i < m_vecSentInfo.size(); ++i) {
            _tSentenceInfo& s = m_vecSentInfo[i];
            // The -1 mark lasts for the rest of the loop: nChosen only grows, so a sentence too
            // long now cannot fit later. A chosen sentence is marked too, but b_selected still
            // brings it into the summary.
            if (s.weight <= 0 || s.b_selected || s.vecWordID.empty() || s.length < 10 ||
                (nBudget > 0 && s.length + nChosen > nBudget)) {
                s.weight = -1.0;
                continue;
            }
            // Words the chosen sentences cover stop counting.
            if (Not(s.vecWordID, m_vecSelectedWordID)) {
                GetSentWeight(s);
                // GetSentWeight has overwritten the earlier score along with its first-sentence
                // bonus, so the bonus is given anew.
                if (i == 0) s.weight *= 2;
            }
            if (s.weight > 0 && (nBest == -1 || s.weight > dBest)) {
                nBest = static_cast<int>(i);
                dBest = s.weight;
            }
        }
    }

    if (nChosen == 0) {
        // The start of the text, cut before its last comma.
        const uint64_t nLimit = static_cast<uint64_t>(nBudget);
        // With a budget of 10, "abc,defghijk" stops at 9 bytes and is then cut at offset 3, giving
        // "abc". With no byte budget the limit is 0, so the loop ends at once and the summary is
        // empty.
        size_t nTaken = 0, nComma = std::string::npos;
        while (nTaken < m_sText.size()) {
            const unsigned char c = static_cast<unsigned char>(m_sText[nTaken]);
            // A byte from 0x80 up is taken with the one after it, so the cut does not fall inside
            // a two-byte character.
            const size_t nChar = (c >= 0x80 && nTaken + 1 < m_sText.size()) ? 2 : 1;
            if (nTaken + nChar >= nLimit || nTaken + nChar >= m_sText.size()) break;
            if (m_sText.compare(nTaken, nChar, "，") == 0 || (nChar == 1 && c == ',')) nComma = nTaken;
            nTaken += nChar;
        }
        m_sSummary = m_sText.substr(0, nComma != std::string::npos ? nComma : nTaken);
    } else {
        for (const _tSentenceInfo& s : m_vecSentInfo)
            if (s.b_selected) m_sSummary += s.line;
    }
    // Left filled, this list would make the next call treat old words as covered.
    m_vecSelectedWordID.clear();
    return m_sSummary.c_str();
}

// Scores each sentence by the weights of its distinct words, stopwords left out, and compacts the
// list as it goes. Returns the best one's index in the compacted list, or -1 when none scores
// above 0.
int CKeyWordFinder::ComputeSentWeight(int nLenLimit)
{
    const int nPositions = static_cast<int>(m_vecWordIDList.size());
    std::vector<_tSentenceInfo> vecKept;
    vecKept.reserve(m_vecSentInfo.size());
    double dHighest = 0;
    int nBest = -1;
    for (size_t i = 0; i < m_vecSentInfo.size(); ++i) {
        _tSentenceInfo& s = m_vecSentInfo[i];
        bool bDrop = s.weight < 0 || (nLenLimit > 0 && s.length > nLenLimit);
        if (!bDrop) {
            s.weight = 0;
            s.vecWordID.clear();
            const int nEnd = std::min(s.end_pos, nPositions - 1);
            for (int p = std::max(s.start_pos, 0); p <= nEnd; ++p) {
                const int h = m_vecWordIDList[p];
                if (h < 0 || h >= static_cast<int>(m_vecWordAV.size())) continue;
                const _tWordAV& c = m_vecWordAV[h];
                if (c.is_stopword || c.weight < 0 || Contains(s.vecWordID, h)) continue;
                s.vecWordID.push_back(h);
                s.weight += c.weight;
            }
            bDrop = s.vecWordID.empty();
        }
        if (bDrop) {
            s.weight = -1.0;
            // The text's first sentence stays, marked, so index 0 keeps
            // meaning the first sentence.
            if (i == 0) vecKept.push_back(std::move(s));
            continue;
        }
        std::sort(s.vecWordID.begin(), s.vecWordID.end());
        // Between equal word sums the shorter sentence gains more: 20 bytes add 0.05, 50 bytes
        // 0.02.
        if (s.length > 0) s.weight += 1.0 / s.length;
        if (i == 0) {
            s.weight *= 2.5;
            if (GBKFind(s.line, "讯 ") != std::string::npos) s.weight *= 2;
        }
        if (s.weight > dHighest) {
            dHighest = s.weight;
            // Taken before the push, the size is the index this sentence is about to get.
            nBest = static_cast<int>(vecKept.size());
        }
        vecKept.push_back(std::move(s));
    }
    m_vecSentInfo.swap(vecKept);
    return nBest;
}

// Stricter than ComputeSentWeight: words below 1.0 add nothing and the length term is a tenth as
// large. Weights 3.0 and 0.5 in 20 bytes give 3.005 here, against 3.55 there.
double CKeyWordFinder::GetSentWeight(_tSentenceInfo& sent) const
{
    if (sent.length < 1 || sent.vecWordID.empty()) return sent.weight = -1.0;
    double w = 0;
    for (int h : sent.vecWordID) {
        if (h < 0 || h >= static_cast<int>(m_vecWordAV.size())) continue;
        const _tWordAV& c = m_vecWordAV[h];
        if (!c.is_stopword && c.weight >= 1.0) w += c.weight;
    }
    return sent.weight = w + 0.1 / sent.length;
}
