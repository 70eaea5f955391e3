#ifndef QV_TESTS_ENGINEFIXTURE_H
#define QV_TESTS_ENGINEFIXTURE_H

// An engine on small tables: the core tables of SegmenterFixture.h, a tag
// table giving each test word one tag, a context table, and a tag map whose
// names are "t<id>" except for the few named below. Every global the engine
// reads is set up here and cleared again by the destructor.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MORVALE/System/MainSystem.h"
#include "SegmenterFixture.h"
#include "Utility/ContextStat.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/Trie.h"
#include "Utility/WordList.h"

namespace segtest {

inline const std::map<int, std::string>& TagNames()
{
    static const std::map<int, std::string> names = {{1, "w"},   {10, "ns"},   {11, "n"},    {12, "d"},
                                                      {13, "a"}, {18, "m"},    {21, "x"},    {24, "nr"},
                                                      {96, "url"}, {97, "email"}, {98, "dslash"}};
    return names;
}

class EngineTables {
public:
    // vecWords: word, unigram count, tag id.
    explicit EngineTables(const std::vector<std::tuple<std::string, int, int>>& vecWords,
                          const std::vector<std::string>& vecBigrams = {})
    {
        std::vector<std::pair<std::string, int>> counts;
        for (const auto& w : vecWords) counts.push_back({std::get<0>(w), std::get<1>(w)});
        core.Build(counts, vecBigrams);

        std::string sMap;
        for (int i = 0; i < 120; ++i) {
            auto it = TagNames().find(i);
            sMap += (it != TagNames().end() ? it->second : "t" + std::to_string(i)) + "\n";
        }
        qvtest::WriteAll(core.dir.File("tags.map"), sMap);
        tagMap.Load(core.dir.File("tags.map").c_str());

        std::vector<POS_elem> elems;
        for (const auto& w : vecWords) elems.push_back(PosEntry(core.Id(std::get<0>(w)), std::get<2>(w), 10));
        corePOS.Import(elems, static_cast<int>(core.dict->GetItemCount()));
        context.SetSymbol(static_cast<unsigned char>(120));
        for (const auto& a : vecWords)
            for (const auto& b : vecWords) context.Add(std::get<2>(a), std::get<2>(b), 1);

        g_pCharset = core.charset.get();
        g_pCoreDict = core.dict.get();
        g_pUnigram = core.unigram.get();
        g_pBiDict = core.bigram.get();
        g_pCorePOS = &corePOS;
        g_pPOSContext = &context;
        g_ppPOSmap[0] = &tagMap;
        g_bPOSTagger = true;
        g_bNERPerson = false;
        g_bUserDictPrior = false;
        g_bFinerSegCombined = false;
        g_sPOSDelimiter = "/";
        g_sWordBoundary = "  ";
        g_nEncodeType = 0;
        g_pCodeTranslator = nullptr;
        engine.reset(new CMainSystem());
    }

    ~EngineTables()
    {
        engine.reset();
        delete g_pUserDict;
        g_pUserDict = nullptr;
        g_pFieldDict = nullptr;
        g_pFieldPOS = nullptr;
        g_pCharset = nullptr;
        g_pCoreDict = nullptr;
        g_pUnigram = nullptr;
        g_pBiDict = nullptr;
        g_pCorePOS = nullptr;
        g_pPOSContext = nullptr;
        g_ppPOSmap[0] = nullptr;
        g_pEnglishDict = nullptr;
        g_pEnglishUnigram = nullptr;
        g_pCodeTranslator = nullptr;
        g_nEncodeType = 0;
    }

    // The user trie with these "word tag" entries.
    void UserWords(const std::vector<std::string>& vecEntries)
    {
        if (!g_pUserDict) engine->SetUserDict(new CTrie());
        for (const std::string& s : vecEntries) g_pUserDict->AddTrie(s.c_str());
    }

    CoreTables core;
    CPOSmap tagMap;
    CPOS corePOS;
    CContextStat context;
    std::unique_ptr<CMainSystem> engine;
};

// A field-style dictionary of (word, tag) entries: the trie and the tag
// text of each of its ids.
class TaggedDict {
public:
    explicit TaggedDict(const std::vector<std::pair<std::string, std::string>>& vecEntries)
    {
        dict.AddWordInit();
        for (const auto& e : vecEntries) dict.AddWord(e.first.c_str());
        dict.AddWordComplete();
        tags.AddWordInit();
        for (const auto& e : vecEntries) tags.AddWord(e.second.c_str(), dict.Find(e.first.c_str()));
        tags.AddWordComplete();
    }
    CPDAT dict;
    CWordList tags;
};

// The records' texts joined by "|".
inline std::string RecordTexts(const std::string& sText, const result_t* p, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "|" : "") + sText.substr(static_cast<size_t>(p[i].start), static_cast<size_t>(p[i].length));
    return s;
}

}  // namespace segtest

#endif
