#ifndef QV_TESTS_LEXICON_LEXFIXTURE_H
#define QV_TESTS_LEXICON_LEXFIXTURE_H

// Small dictionaries and word lists made by the tests of the tables kept
// beside a dictionary.

#include <string>
#include <vector>

#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace lexfixture {

// Ids follow the order of the words.
inline void BuildDict(CPDAT& dict, const std::vector<std::string>& words)
{
    dict.AddWordInit();
    for (const std::string& w : words) dict.AddWord(w.c_str(), false);
    dict.AddWordComplete();
}

// Text i under id i.
inline void BuildList(CWordList& list, const std::vector<std::string>& words)
{
    list.AddWordInit();
    for (size_t i = 0; i < words.size(); ++i) list.AddWord(words[i].c_str(), static_cast<int>(i));
    list.AddWordComplete();
}

}  // namespace lexfixture

#endif
