#ifndef QV_UTILITY_LEXTABLE_H
#define QV_UTILITY_LEXTABLE_H

// Pieces shared by the binary tables kept beside a dictionary (unigram,
// bigram, part-of-speech and id-map files).

#include <cstdint>
#include <string>

// An inclusive range of positions in a table's record array, (-1, -1) when
// empty. The part-of-speech table stores (first entry, entry count) in it.
struct index_t {
    int32_t start = -1;
    int32_t end = -1;
};
static_assert(sizeof(index_t) == 8, "index_t is two int32 in every file");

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
