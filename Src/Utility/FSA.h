#ifndef QV_UTILITY_FSA_H
#define QV_UTILITY_FSA_H

// A deterministic finite-state acceptor over tag ids; the person-name pass
// merges every longest accepted run of words into one word (MaxPR).
//
// ".fsa" file: int32 m (inputs), int32 n (states), int32 accepting[n],
// int32 tag[n], int32 next[n][m] (-1 = no transition). State 0 starts.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Utility/LexGlobal.h"

struct _transitive {
    int32_t state_to = -1;
};

class CFSA {
public:
    CFSA();
    virtual ~CFSA();

    // False, acceptor kept, when the file cannot be read, has not the size its
    // counts give, or names a next state that does not exist.
    bool Load(const char* sFilename);
    bool Save(const char* sFilename) const;
    // Text form: nine head lines (state count on line 2, input count on
    // line 4, accepting states on line 6, their tags on line 8), then one
    // "state input next" line per transition.
    bool Import(const char* sFilename);
    // Writes the text form that Import reads.
    bool Export(const char* sFilename) const;

    // Merges runs of pWords (input symbol: POS_id) whose longest accepted
    // prefix spans two or more words into their first word, which takes
    // nHandle and the accepting state's tag in `type`; nCount shrinks by the
    // words merged away, vecMerged receives the merged words' positions.
    int MaxPR(word_t* pWords, int& nCount, int nHandle, std::vector<int>& vecMerged) const;

    int GetStateCount() const { return m_nStateCount; }
    int GetInputSetSize() const { return m_nInputSetSize; }

    // Limits of the text form: inputs are tag ids, and the state table must
    // stay of a size that can be held.
    static const int kMaxInputs = 256;
    static const int64_t kMaxCells = 1 << 24;

private:
    int Next(int nState, int nInput) const {
        if (nInput < 0 || nInput >= m_nInputSetSize) return -1;
        return m_pTransData[static_cast<size_t>(nState) * m_nInputSetSize + nInput].state_to;
    }
    void Reset(int nStates, int nInputs);

    int m_nStateCount = 0;
    std::vector<int32_t> m_pStateAccepted;
    std::vector<int32_t> m_pPosIdAccepted;
    int m_nInputSetSize = 0;
    std::vector<_transitive> m_pTransData;  // n rows of m cells
};

#endif
