#ifndef QV_UTILITY_POS_H
#define QV_UTILITY_POS_H

// CPOS: per word id, the tags the word can take, each with a frequency.
// The entries of one word are contiguous and sorted by tag id.
//
// ".pos" file: int32 N, int32 bound B, N entries {uint8 tag, 3 padding bytes,
// int32 frequency}, then B slots {int32 first entry, int32 entry count},
// (-1, -1) for a word without entries.

#include <cstdint>
#include <vector>

#include "Utility/LexTable.h"

class CPDAT;
class CPOSmap;
class CWordList;

struct POS_info {
    unsigned char POS_id = 255;
    int32_t freq = 0;
};

struct POS_elem : public POS_info {
    int32_t handle = -1;
    bool operator<(const POS_elem& other) const {
        return handle != other.handle ? handle < other.handle : POS_id < other.POS_id;
    }
};

class CPOS {
public:
    CPOS();
    virtual ~CPOS();

    // False, table kept, when the file cannot be read or its counts, size or
    // slots do not fit.
    bool Load(const char* sFilename);
    bool Save(const char* sFilename) const;
    // One entry per (word, tag), the larger frequency winning. The bound grows
    // to the highest word id + 1 when needed; elements with a negative id
    // are dropped. Returns the number of elements given.
    int Import(const std::vector<POS_elem>& vecElems, int nBound);
    // Lines "word tag frequency"; the tag is a name of the map, or a number
    // without one. Returns what the element import returns, 0 when the file
    // cannot be opened.
    int Import(const char* sFilename, CPDAT* pDict, CPOSmap* pMap);
    bool Export(const char* sFilename, CPOSmap* pMap, CWordList* pWordList) const;

    // Appends every entry of every word id not excluded; returns the size.
    int GetAllItem(std::vector<POS_elem>& vecResult, const std::vector<int>& vecExcluded) const;
    // The word's entries and their count; null and 0 when it has none.
    const POS_info* GetPOS(int handle, int* pnCount) const
    {
        if (pnCount) *pnCount = 0;
        // One unsigned test for both ends of the range.
        if (static_cast<unsigned>(handle) >= static_cast<unsigned>(m_nBound)) return nullptr;
        const Slot& slot = m_vecSlot[handle];
        if (slot.start < 0 || slot.count <= 0) return nullptr;
        if (pnCount) *pnCount = slot.count;
        return slot.count == 1 ? &slot.first : &m_pData[slot.start];
    }
    // Starts fetching the word's slot (a tagger asks for many words at once).
    void Prefetch(int handle) const
    {
        if (static_cast<unsigned>(handle) < static_cast<unsigned>(m_nBound)) __builtin_prefetch(&m_vecSlot[handle]);
    }
    // The most frequent entry, the first one on ties; null when none.
    const POS_info* GetMaxPOS(int handle) const;
    int GetPOSFreq(int handle, int nPOS) const;
    // The smallest tag id of the word, 255 when none.
    unsigned char GetPOS(int handle) const;

    int GetItemCount() const { return m_nSize; }
    int GetBound() const { return m_nBound; }

private:
    // One per word id: its range in m_pData and a copy of its first entry,
    // so the common word with one entry costs one cache line, not two.
    struct alignas(16) Slot {
        POS_info first;
        int32_t start = -1;
        int32_t count = -1;  // the file's range; none unless above 0
    };
    void SetSlots(const std::vector<index_t>& vecIndex);
    std::vector<index_t> Index() const;

    std::vector<POS_info> m_pData;
    int m_nSize = 0;
    int m_nBound = 0;
    std::vector<Slot> m_vecSlot;
};

#endif
