#ifndef QV_UTILITY_IDMAPS_H
#define QV_UTILITY_IDMAPS_H

// CIDMaps: one-to-many map between the word ids of two dictionaries (or of
// one with itself). Each source id maps to its distinct target ids in
// ascending order; a target of -1 marks a source whose counterpart was not
// found (it maps to nothing).
//
// ".map" file: int32 N target slots, int32 source bound B, N int32 targets
// (-1 in unused slots), B ranges {int32 start, int32 end} (inclusive slots,
// (-1, -1) for none).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Utility/LexTable.h"

class CPDAT;
class CWordList;

struct idmaps_info {
    int32_t handle2 = -1;
};

// A (source, target) string pair, the text form of maps and translators.
struct map_str {
    std::string src;
    std::string dsn;
};

class CIDMaps {
public:
    struct idmaps_elem : public idmaps_info {
        int32_t handle1 = -1;
        bool operator<(const idmaps_elem& o) const {
            return handle1 != o.handle1 ? handle1 < o.handle1 : handle2 < o.handle2;
        }
        bool operator<=(const idmaps_elem& o) const { return !(o < *this); }
    };

    CIDMaps();
    virtual ~CIDMaps();

    // False, map kept, when the file cannot be read or its counts, size or
    // ranges do not fit.
    bool Load(const char* sFilename);
    bool Save(const char* sFilename) const;

    // Building: MapInit, MapAdd for each pair, MapComplete.
    bool MapInit();
    // Ignores (and still returns true) a source below 0 or a target below -1.
    bool MapAdd(int nHandle1, int nHandle2);
    bool MapComplete();

    // Text imports; each returns the number of pairs added, 0 when an input
    // file cannot be opened. Unknown source words are reported by line.
    // Similar-word groups: first word <-> every other word.
    int ImportSim(const char* sFilename, CPDAT* pDict);
    // One source and its targets per line.
    int ImportOne2Mul(const char* sFilename, CPDAT* pDictLeft, CPDAT* pDictRight);
    // One pair per line, bracketed entries allowed; writes
    // "<file>_map_export.txt".
    int Import(const char* sFilename, CPDAT* pDictLeft, CPDAT* pDictRight);
    // Tab-separated groups whose last field is the head: head -> each other.
    int Import(const char* sFilename, CPDAT* pDict);
    // Line i of the first file -> line i of the second.
    int Import(const char* sFilename1, const char* sFilename2, CPDAT* pDictLeft, CPDAT* pDictRight);

    // Appends (source word, target word) for every pair; returns the size.
    int Export(std::vector<map_str>& vecResult, CWordList* pWordListLeft, CWordList* pWordListRight) const;
    // Text report; with bDebug only sources with two or more targets.
    bool Export(const char* sFilename, CWordList* pWordListLeft, CWordList* pWordListRight, bool bDebug) const;

    // The targets of a source and their count; null and 0 when none.
    const idmaps_info* GetMaps(int handle1, int* p_nCount) const;
    // The smallest target, -1 when none.
    int GetMapID(int handle1) const;
    // The group of a similar word: its head's members other than itself (or
    // its own targets when it is a head). Returns the size of the last target
    // list taken.
    int GetSimMaps(int handle1, std::vector<int>& vecHandles) const;

    int GetSize() const { return m_nSize; }
    int GetBound() const { return m_nBound; }

private:
    // MapInit, fnLine for each line of at most 1,023 bytes, MapComplete;
    // closes the file. 0 for a null file.
    int ImportLines(FILE* fp, const std::function<void(const char*)>& fnLine);
    void AddLookedUp(int nSource, int nTarget, bool bSameDict, int nLine);

    int32_t m_nMemSize = 0;
    int32_t m_nSize = 0;
    std::vector<idmaps_info> m_pData;
    int32_t m_nBound = 0;
    std::vector<index_t> m_pIndex;
    std::vector<idmaps_elem> m_vecBiWord;  // build buffer, kept for the next build
};

#endif
