#ifndef QV_MORVALE_PREPROCESS_H
#define QV_MORVALE_PREPROCESS_H

// CPreProcess: the first stage of an engine. It cuts one stretch of a GBK
// text (up to sentence punctuation) into atoms, the units that later stages
// never split, and builds the stretch's word graph: each atom and every
// longer core-dictionary word that starts at it and ends on an atom boundary.
// Atoms, cells and offsets refer to the whole text; the graph's rows are
// relative to the stretch start, so its size follows the stretch, not the
// position in the text.

#include <string>
#include <vector>

#include "MORVALE/Segment/WordGraph.h"

class CCharset;
class CPDAT;
class CTrie;

class CPreProcess {
public:
    CPreProcess(CCharset* pCharset, CPDAT* pCoreDict, CTrie* pUserDict);
    virtual ~CPreProcess();
    CPreProcess(const CPreProcess&) = delete;
    CPreProcess& operator=(const CPreProcess&) = delete;

    // Atoms of the stretch that begins at nStart; returns the position just
    // after the stretch.
    const char* AtomSegment(const char* sText, int nStart);
    // AtomSegment, then the word graph (none when the stretch is empty).
    const char* FullSegment(const char* sText, int nStart);
    // Whether a word of nLength bytes at atom nAtom ends exactly where an
    // atom of the stretch ends.
    bool IsValidPosition(int nAtom, int nLength) const;
    bool SetUserDict(CTrie* pUserDict);
    // The atoms of the text's first stretch as strings, markers and blanks
    // left out, and with bSkip atoms of types below 7 too.
    int GetCharVector(const char* sText, std::vector<std::string>& vecChars, bool bSkip);

    // Results of the last call, read by the path finder.
    word_vector m_pAtom = nullptr;   // both markers included
    int m_nAtomSize = 0;
    word_graph m_pWordGraph = nullptr;
    int m_nGraphLength = 0;          // rows: end marker offset - stretch start + 2
    int* m_pWordCounter = nullptr;   // cells per row

private:
    // Applies the rule of the atom's character type; may end the stretch.
    void ApplyTypeRule(const char* sText, word_t& atom, int nIndex, bool& bStop);
    void NumeralRun(const char* sText, word_t& atom);
    void NumberRun(const char* sText, word_t& atom);
    // Time units after a number atom; returns the index of the atom that
    // now holds the number (the previous one when it merged into a prefix).
    int NumberFollowUp(const char* sText, int nIndex);
    // A fraction ending in the number atom nIndex becomes one atom; returns
    // the index of the atom that now holds the number.
    int FractionFollowUp(const char* sText, int nIndex);
    int UserWordLength(const char* sText, int nPos) const;
    int CharType(int nCode) const;
    void BuildGraph(const char* sText, int nStart, int nEnd);

    CCharset* m_pCharset;
    CPDAT* m_pCoreDict;
    CTrie* m_pUserDict;   // stored only: look-ups use g_pUserDict

    // Dictionary prefix-scan results; malloc'ed because the scan grows them.
    int* m_pVecCandidateHandle = nullptr;
    unsigned int* m_pVecCandidatePosition = nullptr;
    int m_nCadidateSize = 0;

    // Quotation state of the current stretch.
    bool m_bDoubleQuoteOpen = false;
    bool m_bSingleQuoteOpen = false;

    std::vector<word_t> m_vecAtoms;
    // The graph: cells row after row, each row's first cell, row pointers
    // into the cells and cells per row.
    std::vector<word_t> m_vecCells;
    std::vector<int> m_vecRowFirst;
    std::vector<word_t*> m_vecRowPointers;
    std::vector<int> m_vecCounter;
    std::vector<unsigned char> m_vecAtomEnds;   // 1 where an atom ends, from the first atom's start
    std::string m_sStretch;   // the stretch alone, so scans stop at its end
};

#endif
