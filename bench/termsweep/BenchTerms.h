#ifndef QV_BENCH_TERMSWEEP_BENCHTERMS_H
#define QV_BENCH_TERMSWEEP_BENCHTERMS_H

// The scanner benchmark's terms, also used by the direct-scan test: 3,000
// words of jieba's dictionary of two to four Han characters tagged n, nz,
// ns, nt, nr, v or vn, taken at even steps over their frequency ranks, with
// a class, a weight and, on every tenth, the pinyin flag by a fixed rule.

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CodeTrans/Iconv.h"

namespace benchterms {

struct Term {
    std::string sWord;   // GBK
    std::string sUtf8;
    std::string sClass;  // ASCII
    int nWeight = 1;
    bool bPinyin = false;
};

inline const char* JiebaDict() { return "/usr/lib/python3/dist-packages/jieba/dict.txt"; }

// Han characters of the basic block only, two to four of them.
inline bool IsHanWord(const std::string& s)
{
    if (s.size() < 6 || s.size() > 12 || s.size() % 3) return false;
    for (size_t i = 0; i < s.size(); i += 3) {
        const unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
        const unsigned cp = ((a & 0x0F) << 12) | ((b & 0x3F) << 6) | (static_cast<unsigned char>(s[i + 2]) & 0x3F);
        if ((a & 0xF0) != 0xE0 || cp < 0x4E00 || cp > 0x9FFF) return false;
    }
    return true;
}

inline std::vector<Term> Terms(size_t nCount = 3000)
{
    struct Entry {
        std::string sWord;
        long long nFreq;
    };
    std::vector<Entry> vecEntries;
    std::ifstream in(JiebaDict());
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::istringstream fields(sLine);
        Entry e;
        std::string sTag;
        if (!(fields >> e.sWord >> e.nFreq >> sTag)) continue;
        static const char* const kTags[] = {"n", "nz", "ns", "nt", "nr", "v", "vn"};
        if (std::find_if(std::begin(kTags), std::end(kTags), [&](const char* t) { return sTag == t; }) ==
                std::end(kTags) ||
            !IsHanWord(e.sWord))
            continue;
        vecEntries.push_back(e);
    }
    std::stable_sort(vecEntries.begin(), vecEntries.end(),
                     [](const Entry& a, const Entry& b) { return a.nFreq > b.nFreq; });
    std::vector<Term> vecTerms;
    if (vecEntries.empty()) return vecTerms;
    for (size_t i = 0; i < nCount && i < vecEntries.size(); ++i) {
        const Entry& e = vecEntries[i * vecEntries.size() / nCount];
        Term t;
        t.sUtf8 = e.sWord;
        if (IconvConvert("GBK", "UTF-8", e.sWord.data(), e.sWord.size(), t.sWord) != 0) continue;
        t.sClass = "class" + std::to_string(i % 8);
        t.nWeight = i % 17 == 0 ? -5 : 10 + static_cast<int>(i % 50);
        t.bPinyin = i % 10 == 0;
        vecTerms.push_back(t);
    }
    return vecTerms;
}

// The terms as a term file, GBK or UTF-8.
inline std::string TermFile(const std::vector<Term>& vecTerms, bool bUtf8)
{
    std::string s;
    for (const Term& t : vecTerms)
        s += (bUtf8 ? t.sUtf8 : t.sWord) + " " + t.sClass + " " + std::to_string(t.nWeight) + (t.bPinyin ? " 1" : " 0") +
             "\n";
    return s;
}

}  // namespace benchterms

#endif
