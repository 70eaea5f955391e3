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
    auto rowAfter = [nBase](const word_t& w) { return w.end - nBase + 1; };

    // Cells of all rows in one array: row r starts at m_vecRowStart[r].
    m_vecRowStart.resize(static_cast<size_t>(nRows) + 1);
    int nCells = 0;
    bool bChain = true;
    for (int r = 0; r < nRows; ++r) {
        m_vecRowStart[r] = nCells;
        nCells += pCounter[r];
        bChain = bChain && pCounter[r] <= 1;
    }
    m_vecRowStart[nRows] = nCells;
    if (m_vecCells.size() < static_cast<size_t>(nCells)) m_vecCells.resize(nCells);
    Cell* pCells = m_vecCells.data();

    // Score(w, v) split into what depends on w alone (the denominator) and on
    // v alone (the unigram term), computed once per cell with the same
    // operations, so every score is the same double. These table reads wait
    // for nothing, so the processor overlaps their cache misses; the first
    // probe of each pair search is fetched ahead of the path loop.
    const double l = m_dSmoothingArg;
    const double dNextBase = m_dTotalFreq + 0.5 * m_dTotalItem;
    const double dItemTerm = 0.00001 * m_dTotalItem;
    for (int r = 0; r < nRows; ++r) {
        Cell* pCell = pCells + m_vecRowStart[r];
        word_t* pRow = pGraph[r];
        for (int j = 0; j < pCounter[r]; ++j) {
            word_t& w = pRow[j];
            const double d = m_pUnigram ? m_pUnigram->GetFreq(w.handle) : 0;
            w.value = d;
            pCell[j].dNextTerm = (1 - l) * (d + 0.5) / dNextBase;
            pCell[j].dDenominator = d + dItemTerm;
            pCell[j].pPairs = (m_pBigram && !bChain) ? m_pBigram->GetPairs(w.handle, &pCell[j].nPairs) : nullptr;
            if (pCell[j].pPairs) __builtin_prefetch(pCell[j].pPairs + (pCell[j].nPairs - 1) / 2);
            const int nNext = rowAfter(w);
            if (bChain || w.handle < 0 || nNext <= r || nNext >= nRows) continue;
            for (int k = 0; k < pCounter[nNext]; ++k) __builtin_prefetch(&PairMemoSlot(w.handle, pGraph[nNext][k].handle));
        }
    }

    Cell& last = pCells[m_vecRowStart[nRows - 1]];
    last.dBest = 0.0;
    last.nBack = -1;
    if (bChain) {
        // One cell a row: nothing to choose, so no scores.
        for (int r = nRows - 2; r >= 0; --r) {
            if (pCounter[r] == 0) continue;
            const int n = rowAfter(pGraph[r][0]);
            pCells[m_vecRowStart[r]].nBack = (n > r && n < nRows && pCounter[n] > 0) ? 0 : -1;
        }
        return TracePath(pGraph, nRows, nAtomCount);
    }
    const int nBound = m_pBigram ? m_pBigram->GetBound() : 0;
    for (int r = nRows - 2; r >= 0; --r) {
        Cell* pCell = pCells + m_vecRowStart[r];
        const word_t* pRow = pGraph[r];
        for (int j = 0; j < pCounter[r]; ++j) {
            Cell& cell = pCell[j];
            const int n = rowAfter(pRow[j]);
            if (n <= r || n >= nRows || pCounter[n] == 0) {
                // Not a graph of FullSegment: a dead end.
                cell.dBest = -HUGE_VAL;
                cell.nBack = -1;
                continue;
            }
            const word_t* pNext = pGraph[n];
            const Cell* pNextCell = pCells + m_vecRowStart[n];
            const int nNext = pCounter[n];
            double dBest = 0.0;
            int nBack = 0;
            const int h1 = pRow[j].handle;
            for (int k = 0; k < nNext; ++k) {
                const int h2 = pNext[k].handle;
                // ln(l (f + 1e-5) / (d + 1e-5 T) + unigram term of the next
                // word): a function of the two ids alone.
                auto term = [&]() {
                    const double f = (cell.pPairs && h2 >= 0 && h2 < nBound)
                                         ? CBigram::FindFreq(cell.pPairs, cell.nPairs, h2)
                                         : 0.0;
                    return std::log(l * (f + 0.00001) / cell.dDenominator + pNextCell[k].dNextTerm);
                };
                double dTerm;
                if (h1 >= 0) {
                    const uint64_t nKey = PairMemoKey(h1, h2);
                    PairMemo& memo = PairMemoSlot(h1, h2);
                    if (memo.nKey != nKey) {
                        memo.nKey = nKey;
                        memo.dTerm = term();
                    }
                    dTerm = memo.dTerm;
                } else {
                    dTerm = term();
                }
                const double s = dTerm + pNextCell[k].dBest;
                if (k == 0 || s > dBest) {
                    dBest = s;
                    nBack = k;
                }
            }
            cell.dBest = dBest;
            cell.nBack = nBack;
        }
    }

    return TracePath(pGraph, nRows, nAtomCount);
}

int CSegment::TracePath(word_graph pGraph, int nRows, int nAtomCount)
{
    const Cell* pCells = m_vecCells.data();
    const int nBase = pGraph[0][0].end;
    auto rowAfter = [nBase](const word_t& w) { return w.end - nBase + 1; };

    // Every word covers at least one atom, so the path has at most
    // nAtomCount words; a malformed graph is cut there.
    const int nLimit = nAtomCount > 0 ? nAtomCount : nRows;
    m_vecWords.reserve(nLimit);
    m_vecWords.push_back(pGraph[0][0]);
    int k = pCells[0].nBack;
    int r = rowAfter(pGraph[0][0]);
    while (k >= 0 && static_cast<int>(m_vecWords.size()) < nLimit) {
        const word_t& w = pGraph[r][k];
        m_vecWords.push_back(w);
        k = pCells[m_vecRowStart[r] + k].nBack;
        r = rowAfter(w);
    }
    m_pWords = m_vecWords.data();
    m_nWordCount = static_cast<int>(m_vecWords.size());
    return m_nWordCount;
}
