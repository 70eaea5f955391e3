/*
 * Keeps the table of tags and frequencies for each word id and moves it between memory, a binary
 * file and text. Load and the element Import both fill m_pData and then hand the word ranges to
 * SetSlots, which builds the slots that the queries read; the text Import only parses lines into
 * elements and passes them on. Queries go through the two-argument GetPOS, whose pointer leads
 * into a slot or into m_pData, so it must not be kept across a later load or import.
 */
#include "Utility/POS.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/POSmap.h"
#include "Utility/Progress.h"
#include "Utility/WordList.h"

namespace {

// The file record of one entry; the padding is written as zeros.
struct PosRecord {
    uint8_t POS_id;
    uint8_t pad[3];
    int32_t freq;
};
static_assert(sizeof(PosRecord) == 8, "a .pos entry is 8 bytes");

}  // namespace

CPOS::CPOS() = default;
CPOS::~CPOS() = default;

bool CPOS::Load(const char* sFilename)
{
    // Everything is read into locals and checked before a member changes, which is how a failed
    // load keeps the old table.
    std::vector<PosRecord> records;
    std::vector<index_t> slots;
    LexRead result = ReadIndexedTable(sFilename, records, slots);
    if (result == LexRead::Unreadable) return false;
    // A result that is neither Unreadable nor Ok skips the slot loop and ends in the same failure
    // as a bad slot.
    bool bOk = result == LexRead::Ok;
    for (size_t k = 0; bOk && k < slots.size(); ++k) {
        const index_t& s = slots[k];
        if (s.start == -1 && s.end == -1) continue;
        // The sum is taken in 64 bits because two large int32 values from a damaged file could
        // overflow. With 10 records the slot (8, 2) passes and (8, 3) fails. GetPOS indexes
        // m_pData without a test of its own and relies on this one.
        bOk = s.start >= 0 && s.end >= 0 && static_cast<int64_t>(s.start) + s.end <= static_cast<int64_t>(records.size());
    }
    if (!bOk) return LexTableFail("Damaged part-of-speech file", sFilename);
    m_pData.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        m_pData[i].POS_id = records[i].POS_id;
        m_pData[i].freq = records[i].freq;
    }
    m_nSize = static_cast<int>(records.size());
    SetSlots(slots);
    return true;
}

// m_pData must already hold the new entries, since a slot with entries copies its first one from
// there. After a later change to m_pData this has to run again, or words with one entry would
// still answer with the old copy.
void CPOS::SetSlots(const std::vector<index_t>& vecIndex)
{
    m_nBound = static_cast<int>(vecIndex.size());
    m_vecSlot.assign(vecIndex.size(), Slot());
    for (size_t h = 0; h < vecIndex.size(); ++h) {
        const index_t& range = vecIndex[h];
        Slot& slot = m_vecSlot[h];
        // Kept as read, so a table saves the ranges it loaded.
        slot.start = range.start;
        slot.count = range.end;
        if (range.start >= 0 && range.end > 0) slot.first = m_pData[range.start];
    }
}

// The file's ranges: (first entry, entry count).
std::vector<index_t> CPOS::Index() const
{
    std::vector<index_t> vecIndex(m_vecSlot.size());
    for (size_t h = 0; h < m_vecSlot.size(); ++h) {
        vecIndex[h].start = m_vecSlot[h].start;
        vecIndex[h].end = m_vecSlot[h].count;
    }
    return vecIndex;
}

bool CPOS::Save(const char* sFilename) const
{
    std::vector<PosRecord> records;
    records.reserve(m_pData.size());
    for (const POS_info& info : m_pData) records.push_back({info.POS_id, {0, 0, 0}, info.freq});
    return WriteIndexedTable(sFilename, records, Index());
}

// Sorting brings the elements of a word together with their tags in order, so one pass can build
// contiguous ranges. For word 5, the (tag, frequency) pairs (2, 10), (2, 30) and (7, 4) alone
// become the entries {2, 30} and {7, 4}, and slot 5 becomes (0, 2).
int CPOS::Import(const std::vector<POS_elem>& vecElems, int nBound)
{
    const int nGiven = static_cast<int>(vecElems.size());
    std::vector<POS_elem> elems;
    elems.reserve(vecElems.size());
    for (const POS_elem& e : vecElems)
        if (e.handle >= 0) elems.push_back(e);
    std::stable_sort(elems.begin(), elems.end());
    // After the sort the last element has the highest id. With a highest id of 9 and nBound 4 the
    // bound becomes 10, so vecIndex[e.handle] stays in range below.
    if (!elems.empty()) nBound = std::max(nBound, elems.back().handle + 1);
    if (nBound < 0) nBound = 0;

    m_nSize = static_cast<int>(elems.size());
    m_pData.assign(elems.size(), POS_info());
    std::vector<index_t> vecIndex(nBound);
    // No kept element has the id -1, so the first one opens a new range and moves j to 0.
    int j = -1, nLastHandle = -1;
    for (const POS_elem& e : elems) {
        if (e.handle != nLastHandle) {
            ++j;
            vecIndex[e.handle].start = j;
            vecIndex[e.handle].end = 1;
            m_pData[j].POS_id = e.POS_id;
            m_pData[j].freq = e.freq;
            nLastHandle = e.handle;
        } else if (e.POS_id == m_pData[j].POS_id) {
            // Equal pairs are adjacent after the sort, so j still points at the entry to merge
            // into.
            m_pData[j].freq = std::max(m_pData[j].freq, e.freq);
        } else {
            ++j;
            m_pData[j].POS_id = e.POS_id;
            m_pData[j].freq = e.freq;
            ++vecIndex[e.handle].end;
        }
    }
    SetSlots(vecIndex);
    return nGiven;
}

int CPOS::Import(const char* sFilename, CPDAT* pDict, CPOSmap* pMap)
{
    if (!sFilename || !pDict) return 0;
    FILE* fp = std::fopen(sFilename, "rb");
    if (!fp) return 0;
    std::vector<POS_elem> elems;
    char sLine[1024], sWord[1024], sTag[1024];
    int nFreq = 0, nLine = 0;
    while (std::fgets(sLine, sizeof sLine, fp)) {
        // Lines without all three fields are skipped and not counted in nLine. The widths leave
        // room for the terminating zero in the 1024-byte buffers.
        if (std::sscanf(sLine, "%1023s %1023s %d", sWord, sTag, &nFreq) != 3) continue;
        ++nLine;
        POS_elem e;
        // A name the map does not know gets 255 and the element is still kept. Without a map only
        // the low 8 bits of the number are used.
        e.POS_id = pMap ? pMap->GetID(sTag) : static_cast<unsigned char>(std::atoi(sTag) & 0xFF);
        e.freq = nFreq;
        e.handle = pDict->Find(sWord);
        if (nLine % 100 == 0)
            ImportProgress("Line %d:word=%s(%d) pos=%s(%d)\n", nLine, sWord, e.handle, pMap ? sTag : "", e.POS_id);
        if (e.handle < 0) {
            // The word itself is not logged: these lists may hold sensitive terms.
            WriteLog(std::string("Word of line ") + std::to_string(nLine) + " not in the dictionary: " + sFilename);
            continue;
        }
        elems.push_back(e);
    }
    std::fclose(fp);
    return Import(elems, std::max<int>(pDict->GetLowerBound(), static_cast<int>(pDict->GetItemCount())));
}

bool CPOS::Export(const char* sFilename, CPOSmap* pMap, CWordList* pWordList) const
{
    FILE* fp = sFilename ? std::fopen(sFilename, "wt") : nullptr;
    if (!fp) return false;
    for (int h = 0; h < m_nBound; ++h) {
        int nCount = 0;
        const POS_info* pInfo = GetPOS(h, &nCount);
        for (int k = 0; k < nCount; ++k) {
            const char* sWord = pWordList ? pWordList->GetWord(h) : "";
            if (pMap)
                std::fprintf(fp, "%s\t%s\t%d\n", sWord, pMap->GetPOS(pInfo[k].POS_id), pInfo[k].freq);
            else
                std::fprintf(fp, "%s\t%d\t%d\n", sWord, pInfo[k].POS_id, pInfo[k].freq);
        }
    }
    // The error flag has to be read before fclose, after which fp is no longer valid. The close
    // result counts too, because buffered text may fail only at the final flush.
    bool bOk = !std::ferror(fp);
    return (std::fclose(fp) == 0) && bOk;
}

int CPOS::GetAllItem(std::vector<POS_elem>& vecResult, const std::vector<int>& vecExcluded) const
{
    for (int h = 0; h < m_nBound; ++h) {
        // The exclusion list is searched linearly for each word id, so the cost grows with the
        // bound times the length of the list.
        if (std::find(vecExcluded.begin(), vecExcluded.end(), h) != vecExcluded.end()) continue;
        int nCount = 0;
        const POS_info* pInfo = GetPOS(h, &nCount);
        for (int k = 0; k < nCount; ++k) {
            POS_elem e;
            e.POS_id = pInfo[k].POS_id;
            e.freq = pInfo[k].freq;
            e.handle = h;
            vecResult.push_back(e);
        }
    }
    return static_cast<int>(vecResult.size());
}

// The strict comparison keeps the earlier entry on ties: frequencies 5, 9, 9 give the second
// entry.
const POS_info* CPOS::GetMaxPOS(int handle) const
{
    int nCount = 0;
    const POS_info* pInfo = GetPOS(handle, &nCount);
    const POS_info* pMax = nullptr;
    for (int k = 0; k < nCount; ++k)
        if (!pMax || pInfo[k].freq > pMax->freq) pMax = &pInfo[k];
    return pMax;
}

int CPOS::GetPOSFreq(int handle, int nPOS) const
{
    int nCount = 0;
    const POS_info* pInfo = GetPOS(handle, &nCount);
    for (int k = 0; k < nCount; ++k)
        if (pInfo[k].POS_id == nPOS) return pInfo[k].freq;
    // A tag the word does not have and a tag stored with frequency 0 give the same answer.
    return 0;
}

unsigned char CPOS::GetPOS(int handle) const
{
    int nCount = 0;
    const POS_info* pInfo = GetPOS(handle, &nCount);
    // The first entry has the smallest tag because Import sorts by it; Load keeps the order of the
    // file and does not check it.
    return pInfo ? pInfo[0].POS_id : 255;
}
