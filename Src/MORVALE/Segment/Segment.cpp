#include "MORVALE/Segment/Segment.h"

#include <cmath>

#include "Utility/Bigram.h"
#include "Utility/Unigram.h"

CSegment::CSegment(CPDAT* pCoreDict, CUnigram* pUnigram, CBigram* pBigram)
    : m_pCoreDict(pCoreDict), m_pUnigram(pUnigram), m_pBigram(pBigram)
{
    if (m_pUnigram) {
        m_dTotalFreq = m_pUnigram->GetTotalFreq();
        m_dTotalItem = m_pUnigram->GetItemCount();
    }
}

CSegment::~CSegment() = default;

double CSegment::Score(const word_t& w, const word_t& v) const
{
    const double d = m_pUnigram ? m_pUnigram->GetFreq(w.handle) : 0.0;
    const double f = m_pBigram ? m_pBigram->GetFreq(w.handle, v.handle) : 0.0;
    const double uv = m_pUnigram ? m_pUnigram->GetFreq(v.handle) : 0.0;
    const double l = m_dSmoothingArg;
    return std::log(l * (f + 0.00001) / (d + 0.00001 * m_dTotalItem) +
                    (1 - l) * (uv + 0.5) / (m_dTotalFreq + 0.5 * m_dTotalItem));
}

int CSegment::BiSegment(word_graph pGraph, int nRows, const int* pCounter, int nAtomCount)
{
    m_vecWords.clear();
    m_nWordCount = 0;
    m_pWords = nullptr;
    if (!pGraph || !pCounter || nRows < 2 || pCounter[0] < 1 || pCounter[nRows - 1] < 1) return 0;

    // Rows are offsets from the stretch start, which the start marker holds.
    const int nBase = pGraph[0][0].end;
    auto rowAfter = [&](const word_t& w) { return w.end - nBase + 1; };

    if (static_cast<int>(m_vecBest.size()) < nRows) {
        m_vecBest.resize(nRows);
        m_vecBack.resize(nRows);
    }
    for (int r = 0; r < nRows; ++r) {
        m_vecBest[r].assign(pCounter[r], 0.0);
        m_vecBack[r].assign(pCounter[r], 0);
    }

    auto freq = [&](int h) { return m_pUnigram ? m_pUnigram->GetFreq(h) : 0; };
    pGraph[nRows - 1][0].value = freq(pGraph[nRows - 1][0].handle);
    m_vecBest[nRows - 1][0] = 0.0;
    m_vecBack[nRows - 1][0] = -1;

    for (int r = nRows - 2; r >= 0; --r) {
        for (int j = 0; j < pCounter[r]; ++j) {
            word_t& w = pGraph[r][j];
            w.value = freq(w.handle);
            const int n = rowAfter(w);
            if (n <= r || n >= nRows || pCounter[n] == 0) {
                // Not a graph of FullSegment: a dead end.
                m_vecBest[r][j] = -HUGE_VAL;
                m_vecBack[r][j] = -1;
                continue;
            }
            for (int k = 0; k < pCounter[n]; ++k) {
                const double s = Score(w, pGraph[n][k]) + m_vecBest[n][k];
                if (k == 0 || s > m_vecBest[r][j]) {
                    m_vecBest[r][j] = s;
                    m_vecBack[r][j] = k;
                }
            }
        }
    }

    // Every word covers at least one atom, so the path has at most
    // nAtomCount words; a malformed graph is cut there.
    const int nLimit = nAtomCount > 0 ? nAtomCount : nRows;
    m_vecWords.reserve(nLimit);
    m_vecWords.push_back(pGraph[0][0]);
    int k = m_vecBack[0][0];
    int r = rowAfter(pGraph[0][0]);
    while (k >= 0 && static_cast<int>(m_vecWords.size()) < nLimit) {
        const word_t& w = pGraph[r][k];
        m_vecWords.push_back(w);
        k = m_vecBack[r][k];
        r = rowAfter(w);
    }
    m_pWords = m_vecWords.data();
    m_nWordCount = static_cast<int>(m_vecWords.size());
    return m_nWordCount;
}
