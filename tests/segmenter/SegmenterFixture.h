#ifndef QV_TESTS_SEGMENTERFIXTURE_H
#define QV_TESTS_SEGMENTERFIXTURE_H

// Small segmenter tables built by the lexicon classes themselves: a core
// dictionary of the special words plus the test's words, a character-type
// table, unigram and bigram counts. The special word ids go into the
// globals the stages read.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MORVALE/System/SegGlobal.h"
#include "TestSupport.h"
#include "Utility/Bigram.h"
#include "Utility/Charset.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/Unigram.h"

namespace segtest {

inline const std::vector<std::string>& SpecialWords()
{
    static const std::vector<std::string> words = {
        "始##始", "末##末", "未##串", "未##人", "未##地", "未##团", "未##时", "未##数", "未##专",
        "“", "”", "‘", "’", "———", "一"};
    return words;
}

// Character types of the fixtures (the data table's numbering).
inline std::string DefaultCharsetText()
{
    std::string s;
    auto add = [&](const std::string& c, int t) { s += c + " " + std::to_string(t) + "\n"; };
    for (char c = '0'; c <= '9'; ++c) add(std::string(1, c), 5);
    for (char c = 'a'; c <= 'z'; ++c) add(std::string(1, c), 8);
    for (char c = 'A'; c <= 'Z'; ++c) add(std::string(1, c), 8);
    for (const char* c : {".", ":"}) add(c, 3);
    for (const char* c : {"\"", "'", "^"}) add(c, 1);
    for (const char* c : {",", "，"}) add(c, 2);
    add("。", 28);
    add("—", 4);
    for (const char* c : {"一", "二", "三", "四", "五", "六", "七", "八", "九"}) add(c, 9);
    add("十", 10);
    add("年", 23);
    add("月", 18);
    add("日", 21);
    add("分", 25);
    add("前", 24);
    add("第", 17);
    add("百", 11);
    add("个", 12);
    add("数", 13);
    add("余", 15);
    add("点", 18);
    add("半", 19);
    add("俩", 6);
    return s;
}

class CoreTables {
public:
    // Words with their unigram counts (the special words count 0 each
    // unless listed); bigram lines "first second count".
    void Build(const std::vector<std::pair<std::string, int>>& vecWords,
               const std::vector<std::string>& vecBigrams = {},
               const std::string& sCharset = DefaultCharsetText())
    {
        dict.reset(new CPDAT());
        std::string sUnigram;
        for (const std::string& w : SpecialWords()) {
            dict->AddWord(w.c_str(), false);
            bool bListed = false;
            for (const auto& p : vecWords) bListed = bListed || p.first == w;
            if (!bListed) sUnigram += w + " 0\n";
        }
        for (const auto& p : vecWords) {
            dict->AddWord(p.first.c_str(), false);
            sUnigram += p.first + " " + std::to_string(p.second) + "\n";
        }
        dict->AddWordComplete();

        qvtest::WriteAll(dir.File("charset.txt"), sCharset);
        charset.reset(new CCharset());
        charset->Import(dir.File("charset.txt").c_str());

        qvtest::WriteAll(dir.File("unigram.txt"), sUnigram);
        unigram.reset(new CUnigram());
        unigram->Import(dir.File("unigram.txt").c_str(), dict.get(), 0);

        std::string sBigram;
        for (const std::string& line : vecBigrams) sBigram += line + "\n";
        qvtest::WriteAll(dir.File("bigram.txt"), sBigram);
        bigram.reset(new CBigram());
        bigram->Import(dir.File("bigram.txt").c_str(), dict.get(), false);

        SetSpecialIds();
    }

    int Id(const std::string& sWord) const { return dict->Find(sWord.c_str()); }

    void SetSpecialIds() const
    {
        int* ids[] = {&gSent_StartID,  &gSent_EndID,      &gUnknown_x_ID,    &gUnknown_nr_ID,
                      &gUnknown_ns_ID, &gUnknown_nt_ID,   &gUnknown_t_ID,    &gUnknown_m_ID,
                      &gUnknown_nz_ID, &gQuatation_LD_ID, &gQuatation_RD_ID, &gQuatation_LS_ID,
                      &gQuatation_RS_ID, &gPunctation_WP_ID, &gOneID};
        for (size_t i = 0; i < SpecialWords().size(); ++i) *ids[i] = Id(SpecialWords()[i]);
    }

    qvtest::TempDir dir;
    std::unique_ptr<CPDAT> dict;
    std::unique_ptr<CCharset> charset;
    std::unique_ptr<CUnigram> unigram;
    std::unique_ptr<CBigram> bigram;
};

// One tag-table entry: word id, tag id, frequency.
inline POS_elem PosEntry(int nHandle, int nTag, int nFreq)
{
    POS_elem e;
    e.handle = nHandle;
    e.POS_id = static_cast<unsigned char>(nTag);
    e.freq = nFreq;
    return e;
}

// The words of an atom, cell or path array as text.
inline std::string WordText(const char* sText, const word_t& w)
{
    return std::string(sText + w.start, static_cast<size_t>(w.end - w.start));
}

}  // namespace segtest

#endif
