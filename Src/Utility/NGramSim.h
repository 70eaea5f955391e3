#ifndef QV_UTILITY_NGRAMSIM_H
#define QV_UTILITY_NGRAMSIM_H

// Similarity of short texts such as titles and search results.

#include <string>
#include <vector>

// For n = 1 to 4, counts the n-grams of sStr1's characters that occur in
// sStr2 (ASCII case ignored), stopping after the first n with none; the
// score is count + 1 / characters of sStr2: the count ranks, and among equal
// counts a shorter sStr2 ranks higher. Characters are GBK, or UTF-8 with
// bUTF8. An empty sStr2 gives positive infinity.
float NGramSimDist(const char* sStr1, const char* sStr2, bool bUTF8 = false);

// Whether the n characters of vecStr1 from nIndex occur consecutively in
// vecStr2, each compared without regard to ASCII case; the n-gram must lie
// wholly inside both lists.
bool IsNGramExists(const std::vector<std::string>& vecStr1, int nIndex, const std::vector<std::string>& vecStr2,
                   int n);

// Byte edit distance (insert, delete and replace cost 1 each); a GBK
// character counts as two bytes.
int Levenshtein(const std::string& str1, const std::string& str2);

#endif
