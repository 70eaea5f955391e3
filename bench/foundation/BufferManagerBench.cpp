// An addition to the returned-string store should cost about one append; the
// release pass, once in 10,000 additions, is spread over them.

#include "Utility/BufferManager.h"
#include "Utility/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

static void BM_AddBufferCopy(benchmark::State& state)
{
    CBufferManager store;
    for (auto _ : state) benchmark::DoNotOptimize(store.AddBuffer("a returned string of modest length"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddBufferCopy);

static void BM_AddBufferFromThreads(benchmark::State& state)
{
    static CBufferManager* store = nullptr;
    if (state.thread_index() == 0) store = new CBufferManager;
    for (auto _ : state) benchmark::DoNotOptimize(store->AddBuffer("text"));
    if (state.thread_index() == 0) {
        delete store;
        store = nullptr;
    }
}
BENCHMARK(BM_AddBufferFromThreads)->Threads(4);

// Each line opens, appends to and closes its day file.
static void BM_WriteLogLine(benchmark::State& state)
{
    char sTemplate[] = "/tmp/qvbench.XXXXXX";
    const char* sDir = mkdtemp(sTemplate);
    if (!sDir) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    for (auto _ : state) WriteLog("one ordinary log line", sDir);
    std::error_code ec;
    std::filesystem::remove_all(sDir, ec);
}
BENCHMARK(BM_WriteLogLine);

BENCHMARK_MAIN();
