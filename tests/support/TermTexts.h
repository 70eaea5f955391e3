#ifndef QV_TESTS_SUPPORT_TERMTEXTS_H
#define QV_TESTS_SUPPORT_TERMTEXTS_H

// Texts for the term scanner's harnesses: the lines of the test term lists
// (tests/termsweep/data, UTF-8), the words of those lines, and random texts
// with the words hidden among ordinary bits.

#include <string>
#include <vector>

#include "TestSupport.h"
#include "Utility/StrUtility.h"

namespace qvtest {

inline std::vector<std::string> TermLines()
{
    std::vector<std::string> vecLines;
    for (const char* sName : {"qs-terms.txt", "evasion-terms.txt", "other-terms.txt"}) {
        std::vector<std::string> vecFile;
        gfn_bSplit(ReadAll(SourceDir() + "/tests/termsweep/data/" + sName).c_str(), vecFile, "\n");
        vecLines.insert(vecLines.end(), vecFile.begin(), vecFile.end());
    }
    return vecLines;
}

// The words of the term lines (keywords and rule parts).
inline std::vector<std::string> TermWords(const std::vector<std::string>& vecLines)
{
    std::vector<std::string> vec;
    for (const std::string& sLine : vecLines) {
        std::string sWord;
        for (char c : sLine.substr(0, sLine.find(' ')) + "+") {
            if (c == '+' || c == ';' || c == '-') {
                if (!sWord.empty()) vec.push_back(sWord);
                sWord.clear();
            } else {
                sWord += c;
            }
        }
    }
    return vec;
}

// Up to 19 pieces, each a term word or an ordinary bit, in UTF-8.
inline std::string TermText(CFuzzRandom& rng, const std::vector<std::string>& vecWords)
{
    static const std::vector<std::string> kBits = {u8"警方在边境查获一批", u8"。", u8"，", " ", u8"有人在网上",
                                                   "zousi", "mao", u8"販賣", u8"槍支", ",", ".", u8"．",
                                                   u8"ｄａｍａ", "\xFF", "\n", u8"今天的天气很好"};
    std::string s;
    for (uint32_t n = rng.Next(20); n > 0; --n) s += rng.Next(2) ? rng.Pick(vecWords) : rng.Pick(kBits);
    return s;
}

}  // namespace qvtest

#endif
