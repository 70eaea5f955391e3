/*
 * Holds the candidate record with its scoring, the block of extraction slots, and helpers that
 * flatten line breaks. The constructor of a candidate decides from tag and word whether it is a
 * stop word and what weight it starts with; ComputeAVEntropy later builds on that weight. The
 * slots are separately allocated zeroed buffers owned by _tPageSiftData.
 */
#include "Utility/KeyWordRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

_tWordAV::_tWordAV(const std::string& sWord, const std::string& sPOS, int nPOSId, int nUnitCount)
    : word(sWord), pos(sPOS), pos_id(nPOSId), unit_count(nUnitCount)
{
    // The test for an empty tag must come first, because strchr also finds the terminating NUL and
    // would make an untagged word a stop word.
    const bool bStopTag = !pos.empty() && strchr("uwcopqrey", pos[0]) != nullptr;
    if (bStopTag || (!word.empty() && (word[0] == '<' || word[0] == '>')))
        is_stopword = true;
    else if (BeginsNoCase(pos, "key"))
        weight = 1000.0;
    else
        is_stopword = BeginsNoCase(pos, "vshi");
    // ComputeAVEntropy adds to weight, so the starting value is kept for restoring before another
    // scoring pass.
    scan_weight = weight;
}

double _tWordAV::ComputeAVEntropy()
{
    if (is_stopword) return weight = -1.0;
    const size_t nNeighbours = vecLV.size() + vecRV.size();
    // A candidate of several units must occur twice and have four distinct neighbours in all;
    // one-unit words skip these tests.
    if (unit_count >= 2 &&
        (freq < 2 || (word.size() < 3 && (pos.empty() || pos[0] != 'x')) || nNeighbours < 4))
        return weight = -1.0;
    weight += static_cast<double>(std::min(vecLV.size(), vecRV.size())) + unit_count;
    if (freq > 0) {
        for (const std::vector<_word_freq>* pList : {&vecLV, &vecRV})
            for (const _word_freq& e : *pList) {
                const double c = static_cast<double>(e.freq) / freq;
                // Adds the entropy of each side: with freq 4 and two left neighbours seen twice
                // each, the left side adds 2 x 0.5 x ln 2, about 0.69.
                if (c > 0) weight -= c * std::log(c);
            }
    }
    const size_t nLen = word.size();
    if ((unit_count == 1 && nLen < 4) || (unit_count > 3 && nLen > 10)) {
        // 2 bytes: /3, 3 bytes: /2, 11 bytes: /3, 12 bytes: /4.
        const int d = std::abs(static_cast<int>(nLen / 2.0 - 3.0));
        weight /= d + 1.0;
    }
    return weight;
}

_tPageSiftData::_tPageSiftData(unsigned int nUserTypes)
    : entity_count(nUserTypes + kFixedSlots), entity_list(new char*[nUserTypes + kFixedSlots])
{
    for (unsigned int i = 0; i < entity_count; ++i) entity_list[i] = new char[kSlotSize]();
}

_tPageSiftData::~_tPageSiftData()
{
    for (unsigned int i = 0; i < entity_count; ++i) delete[] entity_list[i];
    delete[] entity_list;
}

char* _tPageSiftData::GetElement(int type) const
{
    if (type < 0 || static_cast<unsigned int>(type) >= entity_count) return nullptr;
    return entity_list[type];
}

char* _tPageSiftData::ResizeElement(int type, size_t nSize)
{
    if (type < 0 || static_cast<unsigned int>(type) >= entity_count || nSize == 0) return nullptr;
    // The old text is not carried over, and pointers taken from GetElement before this call become
    // invalid.
    char* pNew = new char[nSize]();
    delete[] entity_list[type];
    entity_list[type] = pNew;
    return pNew;
}

char* replacelinechar(char* sLine)
{
    if (!sLine) return sLine;
    // Each byte is replaced by one blank, so offsets into the text stay valid. GBK second bytes
    // start at 0x40 and are not touched.
    for (char* p = sLine; *p; ++p)
        if (*p == '\t' || *p == '\r' || *p == '\n') *p = ' ';
    return sLine;
}

void replacelinechar(std::string& sLine)
{
    for (char& c : sLine)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
}
