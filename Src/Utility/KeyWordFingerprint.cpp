// Fingerprints, the string hashes beside them, and document extraction.

#include <algorithm>
#include <cstring>

#include "Utility/GBKChar.h"
#include "Utility/Hash.h"
#include "Utility/KeyWordFinder.h"
#include "Utility/KeyWordHash.h"

namespace {

const size_t kFingerprintWords = 6;

// Copies a text into a slot of the given size, cut on a character boundary.
void CopyToSlot(char* pSlot, size_t nSlotSize, const char* sText, size_t nMax)
{
    if (!pSlot || nSlotSize == 0) return;
    const size_t nLen = GBKPrefixLength(sText, strlen(sText), std::min(nMax, nSlotSize - 1));
    memcpy(pSlot, sText, nLen);
    pSlot[nLen] = 0;
}

}  // namespace

// The foundation's hash runs in 64 bits; its low 32 bits are the same
// recurrence taken modulo 2^32.
uint64_t CHash::Strhash(const char* str) { return str ? static_cast<uint32_t>(::Strhash(str)) : 0; }
uint32_t CHash::ELFhash(const char* url) { return url ? ::ELFhash(url) : 0; }
uint64_t CHash::HfIp(const char* url) { return url ? ::HfIp(url) : 0; }
uint64_t CHash::Tianlhash(const char* Url) { return Url ? ::Tianlhash(Url) : 0; }

int32_t CHash::_hf(const char* url)
{
    if (!url) return 0;
    uint32_t s = 0;
    for (uint32_t k = 1; url[k - 1]; ++k)
        s += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(url[k - 1])) * 3) * k;
    const int32_t n = static_cast<int32_t>(s);
    return n >= 0 ? n : static_cast<int32_t>(0u - s);
}

uint64_t CKeyWordFinder::FingerPrint() const
{
    if (m_vecWordAV.empty()) return 0;
    std::string sJoined;
    size_t nWords = 0;
    for (const _tWordAVWeight& e : m_vecWordAVWeight) {
        if (nWords == kFingerprintWords) break;
        if (e.index < 0 || static_cast<size_t>(e.index) >= m_vecWordAV.size()) continue;
        sJoined += m_vecWordAV[e.index].word;
        ++nWords;
    }
    return sJoined.empty() ? 0 : CHash::Strhash(sJoined.c_str());
}

_tPageSiftData* CKeyWordFinder::PageDistill(bool bSummaryNeeded)
{
    // The list of the top five; scoring it also fills slots 0, 1, 2 and 4.
    const char* sKeyWords = GetKeyWordList(0, 5);
    // Slot 3 takes at most 599 bytes of a list longer than 600 bytes.
    const size_t nListLen = strlen(sKeyWords);
    CopyToSlot(m_pPageSiftData->GetElement(3), _tPageSiftData::kSlotSize, sKeyWords, nListLen > 600 ? 599 : 600);
    if (bSummaryNeeded && (m_nFuncRequired & kFuncSummary))
        CopyToSlot(m_pPageSiftData->GetElement(8), _tPageSiftData::kSlotSize, GetSummary(400, 0.0, 1, false), 600);
    return m_pPageSiftData;
}
