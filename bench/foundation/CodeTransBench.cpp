// Encoding detection and conversion throughput over a mixed Chinese and
// ASCII text, using the model the build makes.

#include <benchmark/benchmark.h>

#include <string>

#include "CodeTrans/CodeTrans.h"

namespace {

// About 4 KB of GBK text.
std::string GbkText()
{
    // The literal has no u8 prefix, so its bytes follow the compiler's execution charset and are
    // GBK only if that is GBK. Whole sentences are appended, so the size ends slightly above
    // 4,096.
    std::string s;
    while (s.size() < 4096) s += "中华人民共和国 the People's Republic，编码检测与转换测试。";
    return s;
}

bool LoadModel()
{
    // Loaded once for the process; a failure is remembered too, so both detection benchmarks then
    // skip without another try.
    static const bool bLoaded = CodeTrans_Initialize(QV_BINARY_DIR "/Data/CodeTrans.model") == 0;
    return bLoaded;
}

void BM_DetectGbk(benchmark::State& state)
{
    if (!LoadModel()) {
        state.SkipWithError("no CodeTrans.model; run the default build");
        return;
    }
    const std::string s = GbkText();
    for (auto _ : state) benchmark::DoNotOptimize(CodeTrans_CodeDetect(s.data(), s.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_DetectGbk);

void BM_DetectUtf8(benchmark::State& state)
{
    if (!LoadModel()) {
        state.SkipWithError("no CodeTrans.model; run the default build");
        return;
    }
    std::string s;
    // The same text as in BM_DetectGbk, but a Chinese character takes three bytes here instead of
    // two, and the throughput counts these UTF-8 bytes.
    ANSIToUTF8(GbkText().c_str(), s);
    for (auto _ : state) benchmark::DoNotOptimize(CodeTrans_CodeDetect(s.data(), s.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_DetectUtf8);

void BM_AnsiToUtf8(benchmark::State& state)
{
    const std::string s = GbkText();
    std::string sOut;
    for (auto _ : state) benchmark::DoNotOptimize(ANSIToUTF8(s.c_str(), sOut));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_AnsiToUtf8);

// Throughput counts the UTF-8 input, whereas BM_AnsiToUtf8 counts its GBK input, so equal rates do
// not mean equal numbers of characters.
void BM_Utf8ToAnsi(benchmark::State& state)
{
    std::string s, sOut;
    ANSIToUTF8(GbkText().c_str(), s);
    for (auto _ : state) benchmark::DoNotOptimize(UTF8ToANSI(s.c_str(), sOut));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_Utf8ToAnsi);

}  // namespace

BENCHMARK_MAIN();
