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

    // Cells of all rows in one array: row r starts at m_vecRowStart[r].
    m_vecRowStart.resize(static_cast<size_t>(nRows) + 1);
    int nCells = 0;
    for (int r = 0; r < nRows; ++r) {
        m_vecRowStart[r] = nCells;
        nCells += pCounter[r];
    }
    m_vecRowStart[nRows] = nCells;
    m_vecBest.resize(nCells);
    m_vecBack.resize(nCells);
    m_vecNextTerm.resize(nCells);

    // Score(w, v) split into what depends on w alone (the denominator) and on
    // v alone (the unigram term), computed once per cell with the same
    // operations, so every score is the same double.
    const double l = m_dSmoothingArg;
    const double dNextBase = m_dTotalFreq + 0.5 * m_dTotalItem;
    auto freq = [&](int h) { return m_pUnigram ? m_pUnigram->GetFreq(h) : 0; };
    auto cellDone = [&](word_t& w, int nCell) {
        w.value = freq(w.handle);
        const double uv = m_pUnigram ? m_pUnigram->GetFreq(w.handle) : 0.0;
        m_vecNextTerm[nCell] = (1 - l) * (uv + 0.5) / dNextBase;
    };

    // Every cell's unigram term and pair list first: these table reads wait
    // for nothing, so the processor overlaps their cache misses, and the
    // first probe of each list's search is fetched ahead of the path loop.
    m_vecPairs.resize(nCells);
    m_vecPairCount.resize(nCells);
    for (int r = 0; r < nRows; ++r) {
        for (int j = 0; j < pCounter[r]; ++j) {
            word_t& w = pGraph[r][j];
            const int nCell = m_vecRowStart[r] + j;
            cellDone(w, nCell);
            int nPairs = 0;
            const bigram_info* pPairs = m_pBigram ? m_pBigram->GetPairs(w.handle, &nPairs) : nullptr;
            m_vecPairs[nCell] = pPairs;
            m_vecPairCount[nCell] = nPairs;
            if (pPairs) __builtin_prefetch(pPairs + (nPairs - 1) / 2);
        }
    }

    const int nLastCell = m_vecRowStart[nRows - 1];
    m_vecBest[nLastCell] = 0.0;
    m_vecBack[nLastCell] = -1;

    for (int r = nRows - 2; r >= 0; --r) {
        for (int j = 0; j < pCounter[r]; ++j) {
            word_t& w = pGraph[r][j];
            const int nCell = m_vecRowStart[r] + j;
            const int n = rowAfter(w);
            if (n <= r || n >= nRows || pCounter[n] == 0) {
                // Not a graph of FullSegment: a dead end.
                m_vecBest[nCell] = -HUGE_VAL;
                m_vecBack[nCell] = -1;
                continue;
            }
            const double d = m_pUnigram ? m_pUnigram->GetFreq(w.handle) : 0.0;
            const double dDenominator = d + 0.00001 * m_dTotalItem;
            const bigram_info* pPairs = m_vecPairs[nCell];
            const int nPairs = m_vecPairCount[nCell];
            const int nBound = m_pBigram ? m_pBigram->GetBound() : 0;
            const word_t* pNext = pGraph[n];
            const int nFirst = m_vecRowStart[n];
            double dBest = 0.0;
            int nBack = 0;
            for (int k = 0; k < pCounter[n]; ++k) {
                const int h2 = pNext[k].handle;
                const double f = (pPairs && h2 >= 0 && h2 < nBound) ? CBigram::FindFreq(pPairs, nPairs, h2) : 0.0;
                const double s =
                    std::log(l * (f + 0.00001) / dDenominator + m_vecNextTerm[nFirst + k]) + m_vecBest[nFirst + k];
                if (k == 0 || s > dBest) {
                    dBest = s;
                    nBack = k;
                }
            }
            m_vecBest[nCell] = dBest;
            m_vecBack[nCell] = nBack;
        }
    }

    // Every word covers at least one atom, so the path has at most
    // nAtomCount words; a malformed graph is cut there.
    const int nLimit = nAtomCount > 0 ? nAtomCount : nRows;
    m_vecWords.reserve(nLimit);
    m_vecWords.push_back(pGraph[0][0]);
    int k = m_vecBack[0];
    int r = rowAfter(pGraph[0][0]);
    while (k >= 0 && static_cast<int>(m_vecWords.size()) < nLimit) {
        const word_t& w = pGraph[r][k];
        m_vecWords.push_back(w);
        k = m_vecBack[m_vecRowStart[r] + k];
        r = rowAfter(w);
    }
    m_pWords = m_vecWords.data();
    m_nWordCount = static_cast<int>(m_vecWords.size());
    return m_nWordCount;
}
