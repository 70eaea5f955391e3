#ifndef QV_UTILITY_LEXTABLE_H
#define QV_UTILITY_LEXTABLE_H

// Pieces shared by the binary tables kept beside a dictionary (unigram,
// bigram, part-of-speech and id-map files).

#include <cstdint>
#include <string>
#include <vector>

#include "Utility/BinaryFile.h"

// An inclusive range of positions in a table's record array, (-1, -1) when
// empty. The part-of-speech table stores (first entry, entry count) in it.
struct index_t {
    int32_t start = -1;
    int32_t end = -1;
};
static_assert(sizeof(index_t) == 8, "index_t is two int32 in every file");

// The layout shared by the bigram, part-of-speech and id-map files: int32 N,
// int32 B, N records, B ranges. Reading fails (nothing kept) unless the file
// holds exactly that; the caller checks the ranges against N.
enum class LexRead { Unreadable, Damaged, Ok };

template <typename T>
LexRead ReadIndexedTable(const char* sFilename, std::vector<T>& records, std::vector<index_t>& ranges)
{
    CBinReader reader;
    if (!reader.Open(sFilename)) return LexRead::Unreadable;
    int32_t n = 0, b = 0;
    bool bOk = reader.Read(n) && reader.Read(b) && n >= 0 && b >= 0 &&
               reader.Left() == sizeof(T) * static_cast<uint64_t>(n) + sizeof(index_t) * static_cast<uint64_t>(b) &&
               reader.ReadArray(records, n) && reader.ReadArray(ranges, b);
    return bOk ? LexRead::Ok : LexRead::Damaged;
}

template <typename T>
bool WriteIndexedTable(const char* sFilename, const std::vector<T>& records, const std::vector<index_t>& ranges)
{
    CBinWriter writer;
    if (!writer.Open(sFilename)) return false;
    writer.Write(static_cast<int32_t>(records.size()));
    writer.Write(static_cast<int32_t>(ranges.size()));
    writer.WriteArray(records.data(), records.size());
    writer.WriteArray(ranges.data(), ranges.size());
    return writer.Commit();
}

// Adds to a frequency, stopping at the ends of the int32 range: counts
// gathered over large corpora must not wrap round.
inline void AddCount(int32_t& nCount, int64_t nAdd)
{
    const int64_t n = static_cast<int64_t>(nCount) + nAdd;
    nCount = static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : n);
}

// Sets the last error to "<sWhat> <sPath>" and writes it as an error line;
// returns false so that loaders can end with `return LexTableFail(...)`.
bool LexTableFail(const char* sWhat, const char* sPath);

// A dictionary-list entry as the import export files write it: in brackets
// when it starts with an ASCII byte and holds a blank or a tab.
std::string DictListForm(const std::string& sEntry);

// strcmp that folds ASCII capitals only; locale-independent, so GBK bytes
// compare as they stand whatever locale a conversion has set.
int LexCaseCompare(const char* a, const char* b);

#endif
