// Build and look-up costs of the tables kept beside a dictionary.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Utility/Bigram.h"
#include "Utility/IDMaps.h"
#include "Utility/Trie.h"

namespace {

// Two-byte GBK characters from the first level-1 rows.
std::string RandomWord(std::mt19937& rng, int nChars)
{
    std::string s;
    for (int i = 0; i < nChars; ++i) {
        // Lead bytes B0 to B7 and trail bytes A1 to FE give 8 * 94 = 752 different characters,
        // each two bytes long.
        s += static_cast<char>(0xB0 + rng() % 8);
        s += static_cast<char>(0xA1 + rng() % 94);
    }
    return s;
}

// Id-map build from n random pairs: the sort is n log n.
void BM_IDMapsBuild(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(7);
    std::vector<std::pair<int, int>> pairs(n);
    // Keys come from 0 to n / 2, so they repeat: for n = 100,000 there are 50,001 possible keys,
    // about two pairs for each.
    for (auto& p : pairs) p = {static_cast<int>(rng() % (n / 2 + 1)), static_cast<int>(rng() % 100000)};
    for (auto _ : state) {
        CIDMaps map;
        // MapInit, the MapAdd calls and MapComplete must run in this order; all three are timed,
        // along with making and destroying the map.
        map.MapInit();
        for (const auto& p : pairs) map.MapAdd(p.first, p.second);
        map.MapComplete();
        benchmark::DoNotOptimize(map.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IDMapsBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BigramGetFreq(benchmark::State& state)
{
    const int nBound = 50000;
    std::mt19937 rng(3);
    CBigram table(false, nBound);
    // A million draws from 50,000 * 50,000 = 2.5 billion possible pairs fill about 0.04 % of them.
    // The random queries below therefore nearly always miss, and the figure is mainly the cost of
    // a miss.
    for (int i = 0; i < 1000000; ++i) table.AddItem(rng() % nBound, rng() % nBound, 3);
    // Ends the adding phase; the look-ups run on the static form.
    table.Dynamic2Static();
    std::vector<std::pair<int, int>> queries(4096);
    for (auto& q : queries) q = {static_cast<int>(rng() % nBound), static_cast<int>(rng() % nBound)};
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index cheaply and works because 4096 is a power of two; changing the
        // number of queries means changing the mask.
        const auto& q = queries[i++ & 4095];
        benchmark::DoNotOptimize(table.GetFreq(q.first, q.second));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BigramGetFreq);

// Longest user word at a text position, with n user words in the trie.
void BM_TrieGetMaxWord(benchmark::State& state)
{
    std::mt19937 rng(5);
    CTrie trie;
    std::vector<std::string> words;
    for (int i = 0; i < state.range(0); ++i) {
        words.push_back(RandomWord(rng, 2 + static_cast<int>(rng() % 3)));
        trie.AddTrie((words.back() + " n").c_str());
    }
    std::string sText;
    // Each user word is followed by one random character, so the text is not made of user words
    // alone.
    for (int i = 0; i < 200; ++i) sText += words[rng() % words.size()] + RandomWord(rng, 1);
    size_t nPos = 0;
    int nHandle = -1;
    for (auto _ : state) {
        // Starts over before the last character. Steps of two bytes stay on character borders but
        // also start inside words, so both hits and misses are timed.
        if (nPos + 2 >= sText.size()) nPos = 0;
        benchmark::DoNotOptimize(trie.GetMaxWord(sText.c_str() + nPos, &nHandle));
        nPos += 2;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrieGetMaxWord)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
