// The direct scan against a plain search: on 1 MB of real text and the
// benchmark's 3,000 terms (with some ASCII ones), the hits before the
// segmentation check are, at every character, the longest term that starts
// there and cuts no ASCII word or number.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../bench/termsweep/BenchTerms.h"
#include "CodeTrans/Iconv.h"
#include "Corpus.h"
#include "TermSweep/TermSweep.h"
#include "Utility/GBKChar.h"

namespace {

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool Cuts(unsigned char a, unsigned char b) { return (IsLetter(a) && IsLetter(b)) || (IsDigit(a) && IsDigit(b)); }

TEST(DirectScan, EqualsThePlainLongestMatchAtEveryCharacter)
{
    std::vector<std::string> vecTerms;
    for (const benchterms::Term& t : benchterms::Terms()) vecTerms.push_back(t.sWord);
    ASSERT_GT(vecTerms.size(), 2900u);
    for (const char* s : {"linux", "gnu", "api", "file", "x-window", "c99", "ab cd"}) vecTerms.push_back(s);

    std::string sText;
    for (const corpus::Document& doc : corpus::ReadManPages()) {
        std::string sGBK;
        IconvConvert("GBK", "UTF-8", doc.sText.data(), doc.sText.size(), sGBK);
        sText += sGBK + "\n";
        if (sText.size() > (1u << 20)) break;
    }
    ASSERT_GT(sText.size(), 1u << 20);
    WordStandard(&sText[0]);
    sText.resize(std::strlen(sText.c_str()));

    CPDAT dict(CPDAT::MODE_GBK);
    dict.AddWordInit();
    for (const std::string& w : vecTerms) dict.AddWord(w.c_str());
    dict.AddWordComplete();

    // The terms by their first byte, for the plain search.
    std::map<unsigned char, std::vector<std::string>> mapByFirst;
    for (const std::string& w : vecTerms) mapByFirst[static_cast<unsigned char>(w[0])].push_back(w);
    std::vector<_stTermPosition> vecPlain;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText.data());
    bool bPrevSingle = false;
    for (size_t s = 0, k = 1; s < sText.size(); s += k, bPrevSingle = k == 1) {
        k = (p[s] & 0x80) && s + 1 < sText.size() ? 2 : 1;
        if (k == 1 && bPrevSingle && Cuts(p[s - 1], p[s])) continue;
        auto it = mapByFirst.find(p[s]);
        if (it == mapByFirst.end()) continue;
        size_t nBest = 0;
        for (const std::string& w : it->second) {
            if (w.size() <= nBest || sText.compare(s, w.size(), w) != 0) continue;
            // The term must end on a character of the text, and cut no ASCII run there.
            size_t e = s, nLast = 1;
            while (e < s + w.size()) {
                nLast = (p[e] & 0x80) && e + 1 < sText.size() ? 2 : 1;
                e += nLast;
            }
            if (e != s + w.size() || (nLast == 1 && e < sText.size() && Cuts(p[e - 1], p[e]))) continue;
            nBest = w.size();
        }
        if (nBest == 0 || (nBest == 2 && p[s] >= 0x80)) continue;
        _stTermPosition pos;
        pos.iStartPos = static_cast<int>(s);
        pos.nWordLen = static_cast<int>(nBest);
        vecPlain.push_back(pos);
    }
    ASSERT_GT(vecPlain.size(), 1000u);
    // With the dictionary's first-character bits and without them.
    const std::vector<uint64_t> vecFirsts = dict.EveryStartFirsts();
    ASSERT_FALSE(vecFirsts.empty());
    for (const std::vector<uint64_t>& vecBits : {vecFirsts, std::vector<uint64_t>()}) {
        std::vector<_stTermPosition> vecHits;
        FindDirectHits(dict, vecBits, sText, vecHits);
        ASSERT_EQ(vecHits.size(), vecPlain.size()) << vecBits.size();
        for (size_t i = 0; i < vecHits.size(); ++i) {
            ASSERT_EQ(vecHits[i].iStartPos, vecPlain[i].iStartPos) << i;
            ASSERT_EQ(vecHits[i].nWordLen, vecPlain[i].nWordLen) << i;
            EXPECT_EQ(vecHits[i].nHandle, dict.Find(sText.substr(vecHits[i].iStartPos, vecHits[i].nWordLen).c_str()));
        }
    }
}

}  // namespace
