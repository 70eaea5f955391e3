/*
 * Measures how alike two strings are in two separate ways. NGramSimDist splits both into
 * characters and counts the positions in the first whose runs of one to four characters also occur
 * in the second, with IsNGramExists doing each search. Levenshtein compares bytes instead and
 * counts the edits that turn one string into the other.
 */
#include "Utility/NGramSim.h"

#include <algorithm>
#include <limits>
#include <strings.h>

#include "Utility/GBKChar.h"

bool IsNGramExists(const std::vector<std::string>& vecStr1, int nIndex, const std::vector<std::string>& vecStr2,
                   int n)
{
    if (n <= 0 || nIndex < 0) return false;
    size_t nFrom = static_cast<size_t>(nIndex), nLen = static_cast<size_t>(n);
    // Both runs must fit before the loops index them; a run reaching past the end of vecStr1
    // counts as not found.
    if (nFrom + nLen > vecStr1.size() || nLen > vecStr2.size()) return false;
    for (size_t j = 0; j + nLen <= vecStr2.size(); ++j) {
        size_t k = 0;
        while (k < nLen && strcasecmp(vecStr1[nFrom + k].c_str(), vecStr2[j + k].c_str()) == 0) ++k;
        if (k == nLen) return true;
    }
    return false;
}

float NGramSimDist(const char* sStr1, const char* sStr2, bool bUTF8)
{
    std::vector<std::string> chars1, chars2;
    Str2CharVector(sStr1 ? sStr1 : "", chars1, bUTF8);
    Str2CharVector(sStr2 ? sStr2 : "", chars2, bUTF8);
    int nTotal = 0;
    for (int n = 1; n <= 4; ++n) {
        int nCount = 0;
        for (size_t i = 0; i < chars1.size(); ++i)
            if (IsNGramExists(chars1, static_cast<int>(i), chars2, n)) ++nCount;
        // For "abc" and "abd" the counts are 2, 1 and 0, so the total is 3 and the result about
        // 3.33.
        nTotal += nCount;
        // A shared longer run would contain a shared run of this length, so larger n can add
        // nothing.
        if (nCount == 0) break;
    }
    if (chars2.empty()) return std::numeric_limits<float>::infinity();
    // The fraction only breaks ties: a search result with more shared
    // n-grams always ranks above one with fewer, whatever their lengths.
    return static_cast<float>(nTotal + 1.0 / static_cast<double>(chars2.size()));
}

int Levenshtein(const std::string& str1, const std::string& str2)
{
    // Two rows of the (len1 + 1) x (len2 + 1) table.
    std::vector<int> prev(str2.size() + 1), cur(str2.size() + 1);
    for (size_t j = 0; j <= str2.size(); ++j) prev[j] = static_cast<int>(j);
    for (size_t i = 1; i <= str1.size(); ++i) {
        cur[0] = static_cast<int>(i);
        for (size_t j = 1; j <= str2.size(); ++j) {
            // The other two choices below drop a byte of str1 (prev[j] + 1) or add one of str2
            // (cur[j - 1] + 1).
            int nReplace = prev[j - 1] + (str1[i - 1] == str2[j - 1] ? 0 : 1);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, nReplace});
        }
        std::swap(prev, cur);
    }
    // After the last swap the finished row is in prev; with an empty str1 it is still the starting
    // row, giving str2's length.
    return prev[str2.size()];
}
