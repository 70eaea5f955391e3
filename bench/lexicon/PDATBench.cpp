// Building, loading and querying a core-size dictionary: jieba's word list
// (converted to GBK) when python3-jieba is installed, else 350,000 generated
// words.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "Utility/PDAT.h"

namespace {

const char* kJiebaDict = "/usr/lib/python3/dist-packages/jieba/dict.txt";

std::vector<std::string> GeneratedWords(size_t nWords)
{
    // Common GBK characters (lead bytes B0..D7) with a skewed choice, so that
    // prefixes are shared roughly as in a real lexicon.
    std::mt19937 rng(42);
    // Small numbers are the most likely and the mean is about 499, so characters early in the
    // range recur often. The modulo below folds the rare large draws back into the 40 * 94 = 3760
    // characters.
    std::geometric_distribution<int> pick(0.002);
    std::vector<std::string> out;
    out.reserve(nWords);
    while (out.size() < nWords) {
        int nLen = 1 + (int)(rng() % 4);
        std::string s;
        for (int i = 0; i < nLen; i++) {
            int c = pick(rng) % (40 * 94);
            // Splits the index into row and column: c = 200 gives 200 / 94 = 2 and 200 % 94 = 12,
            // so the bytes are B2 AD.
            s += (char)(0xB0 + c / 94);
            s += (char)(0xA1 + c % 94);
        }
        out.push_back(s);
    }
    return out;
}

const std::vector<std::string>& Words()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        std::ifstream in(kJiebaDict);
        std::string sLine, sGBK;
        while (std::getline(in, sLine)) {
            // The word is the part before the first blank; without a blank find gives npos and the
            // whole line is taken.
            std::string sWord = sLine.substr(0, sLine.find(' '));
            UTF8ToANSI(sWord.c_str(), sGBK);
            // Words whose conversion is empty or holds a question mark are left out.
            if (!sGBK.empty() && sGBK.find('?') == std::string::npos) out.push_back(sGBK);
        }
        // A missing file yields no lines at all, so it ends up here too. Any list below 100,000
        // words is replaced as a whole, not topped up.
        if (out.size() < 100000) out = GeneratedWords(350000);
        return out;
    }();
    return words;
}

std::unique_ptr<CPDAT> BuildDict()
{
    std::unique_ptr<CPDAT> pDict(new CPDAT(0));
    for (const std::string& w : Words()) pDict->AddWord(w.c_str(), false);
    // Completes the dictionary once all words are in; it must come after the last AddWord and
    // before the dictionary is saved or searched.
    pDict->AddWordComplete();
    return pDict;
}

const std::string& SavedFile()
{
    // Built and written once per run, on first use; the load, find and segment benchmarks all read
    // this one file.
    static const std::string sFile = [] {
        std::string s = std::string(QV_BINARY_DIR) + "/bench_core.pdat";
        BuildDict()->Save(s.c_str());
        return s;
    }();
    return sFile;
}

void BM_PDATBuild(benchmark::State& state)
{
    size_t nStates = 0;
    for (auto _ : state) {
        std::unique_ptr<CPDAT> pDict = BuildDict();
        nStates = (size_t)pDict->GetLowerBound() + 1;
        benchmark::DoNotOptimize(pDict.get());
    }
    state.counters["words"] = (double)Words().size();
    state.counters["states"] = (double)nStates;
}
// Two builds are set by hand, each over the whole word list, in place of a count chosen by the
// library.
BENCHMARK(BM_PDATBuild)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PDATLoad(benchmark::State& state)
{
    const std::string& sFile = SavedFile();
    for (auto _ : state) {
        CPDAT dict(0);
        if (!dict.Load(sFile.c_str())) state.SkipWithError("load failed");
    }
    // Opened at its end, so tellg gives the file size in bytes.
    std::ifstream in(sFile, std::ios::binary | std::ios::ate);
    state.counters["file_MB"] = (double)in.tellg() / (1024.0 * 1024.0);
}
BENCHMARK(BM_PDATLoad)->Unit(benchmark::kMillisecond);

void BM_PDATFind(benchmark::State& state)
{
    CPDAT dict(0);
    dict.Load(SavedFile().c_str());
    const std::vector<std::string>& words = Words();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dict.Find(words[i].c_str()));
        // A large prime step keeps successive look-ups away from neighbouring words. With 350,000
        // words the index runs 0, 7919, 15838 and so on, and after 348436 wraps to 6355; it meets
        // every word before repeating.
        i = (i + 7919) % words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PDATFind);

void BM_PDATSegment(benchmark::State& state)
{
    CPDAT dict(0);
    dict.Load(SavedFile().c_str());
    const std::vector<std::string>& words = Words();
    std::string sText;
    // Joins words from all over the list, without separators, until there are at least 100,000
    // bytes.
    for (size_t i = 0; sText.size() < 100000; i = (i + 104729) % words.size()) sText += words[i];
    int* pIDs = nullptr;
    char* sOut = nullptr;
    // Buffers and capacities are passed by address, so what one call allocates is there for the
    // next. They are released with free after the loop.
    int nIDCap = 0, nOutCap = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(dict.MMSegment(sText.c_str(), &pIDs, &nIDCap, &sOut, &nOutCap, false, false, -1, '\t'));
    std::free(pIDs);
    std::free(sOut);
    state.SetBytesProcessed(state.iterations() * (int64_t)sText.size());
}
BENCHMARK(BM_PDATSegment)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
