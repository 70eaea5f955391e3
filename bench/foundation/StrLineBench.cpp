// A walk over a text with marked blocks honoured should be linear in the
// text's size: each line is cut without searching past it for a mark.

#include "Utility/StrUtility.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_StrLineMarkedBlocks(benchmark::State& state)
{
    std::string sText;
    while (sText.size() < static_cast<size_t>(state.range(0))) sText += "a line of ordinary text\n";
    sText += "^^a marked\nblock^^\n";
    std::string sWork;
    for (auto _ : state) {
        sWork = sText;
        char* pNext = nullptr;
        char chSep = 0;
        int nLines = 0;
        for (char* p = StrLine(sWork.data(), pNext, chSep, nullptr, true); p;
             p = pNext ? StrLine(pNext, pNext, chSep, nullptr, true) : nullptr) {
            ++nLines;
            if (pNext) *pNext = chSep;
        }
        benchmark::DoNotOptimize(nLines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sText.size()));
}
BENCHMARK(BM_StrLineMarkedBlocks)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20);

BENCHMARK_MAIN();
