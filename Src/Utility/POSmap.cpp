/*
 * Translates between tag names and small numeric ids. Load reads the names into m_pData, where the
 * position is the id, and then builds the hash table m_vecIndex over their folded forms. GetID
 * folds its argument the same way and probes that table, while GetPOS simply indexes m_pData.
 * Before a successful Load, GetID gives 255 and GetPOS the default name.
 */
#include "Utility/POSmap.h"

#include <cstdio>
#include <cstring>

#include "Utility/Log.h"

namespace {

// The name of at most 15 bytes, ASCII capitals folded, zero-padded into two
// words; false for a longer one (no stored name can equal it).
bool FoldedKey(const char* s, uint64_t key[2])
{
    // The zero fill matters: keys are compared as two whole words, so unused bytes must be equal
    // for equal names.
    char sFolded[16] = {0};
    for (size_t n = 0; s[n]; ++n) {
        if (n >= CPOSmap::kMaxNameLen) return false;
        const char c = s[n];
        sFolded[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    std::memcpy(key, sFolded, sizeof sFolded);
    return true;
}

// The mask works as a remainder only for a power-of-two table size, as with 512 slots and mask
// 511. Different names may share a slot, so callers compare the full key.
size_t SlotOf(const uint64_t key[2], size_t nMask)
{
    uint64_t h = (key[0] ^ (key[1] * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31)) & nMask;
}

}  // namespace

CPOSmap::CPOSmap()
{
    std::memset(m_pDefaultPos, 0, sizeof m_pDefaultPos);
    std::strcpy(m_pDefaultPos, "n");
}

CPOSmap::~CPOSmap() = default;

bool CPOSmap::Load(const char* sFilename)
{
    if (!sFilename) return false;
    FILE* fp = std::fopen(sFilename, "rb");
    if (!fp) return false;
    std::vector<std::string> names;
    bool bTooMany = false;
    // Pieces of at most 99 bytes; a longer line gives several pieces.
    char sLine[100];
    while (std::fgets(sLine, sizeof sLine, fp)) {
        char sToken[100];
        if (std::sscanf(sLine, "%99s", sToken) != 1) continue;
        // Ids run from 0 to 254, which leaves 255 free to mean no tag and lets the count fit an
        // unsigned char.
        if (names.size() >= 255) {
            bTooMany = true;
            break;
        }
        sToken[kMaxNameLen] = 0;
        names.emplace_back(sToken);
    }
    std::fclose(fp);
    if (bTooMany) WriteLog(std::string("More than 255 tags, the rest ignored: ") + sFilename);
    m_pData.swap(names);
    m_nItemCount = static_cast<unsigned char>(m_pData.size());
    // Twice the largest map; the first of equal names keeps its id.
    m_vecIndex.assign(512, Slot());
    for (size_t i = 0; i < m_pData.size(); ++i) {
        uint64_t key[2];
        if (!FoldedKey(m_pData[i].c_str(), key)) continue;
        size_t k = SlotOf(key, m_vecIndex.size() - 1);
        // Stops at a free slot or at the same key. At most 255 of the 512 slots are taken, so a
        // free one is always reached.
        while (m_vecIndex[k].id >= 0 && (m_vecIndex[k].key[0] != key[0] || m_vecIndex[k].key[1] != key[1]))
            k = (k + 1) & (m_vecIndex.size() - 1);
        // A slot in use here holds an equal name. For the lines n, v, N, GetID("N") gives 0, while
        // GetPOS(2) still gives "N".
        if (m_vecIndex[k].id >= 0) continue;
        m_vecIndex[k].key[0] = key[0];
        m_vecIndex[k].key[1] = key[1];
        m_vecIndex[k].id = static_cast<int>(i);
    }
    return true;
}

unsigned char CPOSmap::GetID(const char* sPOS) const
{
    uint64_t key[2];
    // The test for an empty table also protects the mask, since a size of 0 minus 1 would wrap
    // around.
    if (!sPOS || !*sPOS || m_vecIndex.empty() || !FoldedKey(sPOS, key)) return 255;
    const size_t nMask = m_vecIndex.size() - 1;
    for (size_t k = SlotOf(key, nMask); m_vecIndex[k].id >= 0; k = (k + 1) & nMask)
        if (m_vecIndex[k].key[0] == key[0] && m_vecIndex[k].key[1] == key[1])
            return static_cast<unsigned char>(m_vecIndex[k].id);
    return 255;
}

const char* CPOSmap::GetPOS(unsigned char nID) const
{
    return nID < m_nItemCount ? m_pData[nID].c_str() : m_pDefaultPos;
}

bool CPOSmap::GetPOS(unsigned char nID, char* sPOS) const
{
    if (!sPOS) return false;
    std::strcpy(sPOS, GetPOS(nID));
    return nID < m_nItemCount;
}
