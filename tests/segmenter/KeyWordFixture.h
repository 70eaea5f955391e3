#ifndef QV_TESTS_KEYWORDFIXTURE_H
#define QV_TESTS_KEYWORDFIXTURE_H

// Hand-made segmented texts for the keyword finder, and a main engine on
// small core tables for the word queries the finder asks of it.

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/System/MainSystem.h"
#include "SegmenterFixture.h"
#include "TextCodes.h"
#include "Utility/KeyWordFinder.h"

namespace kwtest {

// A text built word by word, with its records.
class Doc {
public:
    Doc& Add(const std::string& sWord, const std::string& sPOS, int nPOSId)
    {
        result_t r{};
        r.start = static_cast<int32_t>(text.size());
        r.length = static_cast<int32_t>(sWord.size());
        strncpy(r.sPOS, sPOS.c_str(), sizeof(r.sPOS) - 1);
        r.iPOS = nPOSId;
        r.word_ID = g_pCoreDict ? g_pCoreDict->Find(sWord.c_str()) : -1;
        text += sWord;
        records.push_back(r);
        return *this;
    }
    // Nouns (tag "n", id 11) one after the other.
    Doc& Nouns(const std::vector<std::string>& vecWords)
    {
        for (const std::string& w : vecWords) Add(w, "n", 11);
        return *this;
    }
    Doc& Stop() { return Add("。", "wj", 81); }
    int Scan(CKeyWordFinder& finder) { return finder.Scan(text.c_str(), static_cast<int>(records.size()), records.data()); }

    std::string text;
    std::vector<result_t> records;
};

// Core dictionary, unigram and bigram tables with a main engine over them.
class Engine {
public:
    explicit Engine(const std::vector<std::pair<std::string, int>>& vecWords,
                    const std::vector<std::string>& vecBigrams = {})
    {
        core.Build(vecWords, vecBigrams);
        g_pCharset = core.charset.get();
        g_pCoreDict = core.dict.get();
        g_pUnigram = core.unigram.get();
        g_pBiDict = core.bigram.get();
        g_bPOSTagger = false;
        g_bNERPerson = false;
        engine.reset(new CMainSystem());
        g_pKALPE = engine.get();
    }
    ~Engine()
    {
        g_pKALPE = nullptr;
        engine.reset();
        g_pCharset = nullptr;
        g_pCoreDict = nullptr;
        g_pUnigram = nullptr;
        g_pBiDict = nullptr;
    }

    segtest::CoreTables core;
    std::unique_ptr<CMainSystem> engine;
};

// Handle of a word in a finder, -1 when absent.
inline int HandleOf(const CKeyWordFinder& finder, const std::string& sWord)
{
    for (size_t i = 0; i < finder.m_vecWordAV.size(); ++i)
        if (finder.m_vecWordAV[i].word == sWord) return static_cast<int>(i);
    return -1;
}

using qvtest::Gbk;
using qvtest::Utf8;

}  // namespace kwtest

#endif
