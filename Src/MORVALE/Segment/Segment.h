#ifndef QV_MORVALE_SEGMENT_H
#define QV_MORVALE_SEGMENT_H

// CSegment: chooses the words of one stretch, the path through its word
// graph from the sentence-start to the sentence-end marker with the highest
// sum of smoothed bigram log-probabilities:
//   score(w, v) = ln( l x (b(w,v) + 1e-5) / (u(w) + 1e-5 x T)
//                   + (1 - l) x (u(v) + 0.5) / (F + 0.5 x T) ),  l = 0.95,
// u and b the unigram and bigram frequencies, F the unigram total and T its
// item count.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "MORVALE/Segment/WordGraph.h"

class CBigram;
struct bigram_info;
class CPDAT;
class CUnigram;

class CSegment {
public:
    CSegment(CPDAT* pCoreDict, CUnigram* pUnigram, CBigram* pBigram);
    virtual ~CSegment();
    CSegment(const CSegment&) = delete;
    CSegment& operator=(const CSegment&) = delete;

    // Best path of a graph built by CPreProcess::FullSegment (rows, row
    // count, cells per row, atom count) into m_pWords; returns the word count.
    // Sets every cell's value to its unigram frequency. Equal scores keep the
    // earlier successor cell, so the shorter word.
    int BiSegment(word_graph pGraph, int nRows, const int* pCounter, int nAtomCount);

    double Score(const word_t& w, const word_t& v) const;

    // The last path, markers included; later stages change it in place
    // (taggers write tags, the person acceptor merges words and lowers the
    // count).
    word_vector m_pWords = nullptr;
    int m_nWordCount = 0;

private:
    // The path along the cells' successors from the start marker, into
    // m_pWords.
    int TracePath(word_graph pGraph, int nRows, int nAtomCount);

    CPDAT* m_pCoreDict;
    CUnigram* m_pUnigram;
    CBigram* m_pBigram;
    double m_dSmoothingArg = 0.95;
    double m_dTotalFreq = 0.0;
    double m_dTotalItem = 0.0;

    std::vector<word_t> m_vecWords;
    // Per graph cell, rows one after the other: best score to the end and
    // the successor cell in the next row that gives it, the unigram term of
    // a score into the cell and the denominator of a score out of it, and
    // the cell's pair list (null when none).
    struct Cell {
        double dBest;
        double dNextTerm;
        double dDenominator;
        const bigram_info* pPairs;
        int nPairs;
        int nBack;
    };
    std::vector<int> m_vecRowStart;
    std::vector<Cell> m_vecCells;
    // Recent score terms by (first id, second id), the first id not
    // negative: frequent pairs recur, and a hit costs one probe instead of a
    // search of a long list and a logarithm. The tables never change while
    // an engine runs.
    struct PairMemo {
        uint64_t nKey = ~0ull;
        double dTerm = 0.0;
    };
    static uint64_t PairMemoKey(int h1, int h2)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(h1)) << 32 | static_cast<uint32_t>(h2);
    }
    PairMemo& PairMemoSlot(int h1, int h2)
    {
        return m_aPairMemo[(PairMemoKey(h1, h2) * 0x9E3779B97F4A7C15ull) >> (64 - kPairMemoBits)];
    }
    static const int kPairMemoBits = 14;
    std::vector<PairMemo> m_aPairMemo = std::vector<PairMemo>(std::size_t(1) << kPairMemoBits);
};

#endif
