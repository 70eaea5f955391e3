// The sentiment library on real text (the segmenter benchmarks' GBK text,
// Debian's reference manuals and manual pages, cached in /tmp/qv-segbench),
// beside the segmenter tagging the same text line by line in the same run:
// Debian has no Chinese sentiment scorer to compare with, and the scoring is
// the tagging plus a walk over its output. ST_GetOneObjectResult takes the
// text as one content (cut into sentences), ST_GetSentencePoint as one
// sentence; ST_ProcesDir ranks 1,000 files of about 5 KB. Runs on the
// build's folder <build>/moodlens (copied links, so nothing is written
// there). MB/s counts 10^6 bytes of input text per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "../segmenter/BenchText.h"
#include "MORVALE/API/KALPE_API.h"
#include "MoodLens.h"
#include "Utility/PrivateDir.h"

namespace {

namespace fs = std::filesystem;

// A private root whose Data links the generated folder's files.
struct Started {
    CPrivateDir dir;
    bool bOk = false;
    Started()
    {
        dir.Create();
        fs::create_directory(dir.File("Data"));
        const std::string sFrom = std::string(QV_BINARY_DIR) + "/moodlens/Data";
        for (const auto& e : fs::directory_iterator(sFrom))
            fs::create_symlink(fs::canonical(e.path()), dir.File("Data/" + e.path().filename().string()));
        bOk = ST_Init(dir.Path().c_str(), 0) == 1;
    }
    ~Started() { ST_Exit(); }
};

Started& Library()
{
    static Started s;
    return s;
}

// The first nBytes of the GBK text, whole lines.
const std::vector<std::string>& Lines(size_t nBytes)
{
    static std::map<size_t, std::vector<std::string>> cache;
    std::vector<std::string>& vec = cache[nBytes];
    if (vec.empty()) {
        size_t n = 0;
        for (const std::string& s : benchtext::Text().vecGBK) {
            if (n >= nBytes) break;
            vec.push_back(s);
            n += s.size() + 1;
        }
    }
    return vec;
}

std::string Joined(size_t nBytes)
{
    std::string s;
    for (const std::string& l : Lines(nBytes)) s += l + "\n";
    return s;
}

void SetBytes(benchmark::State& state, size_t nBytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nBytes));
}

void BM_TagLineByLine(benchmark::State& state)
{
    if (!Library().bOk) return state.SkipWithError("ST_Init failed");
    const size_t nBytes = static_cast<size_t>(state.range(0)) << 20;
    const std::vector<std::string>& vec = Lines(nBytes);
    for (auto _ : state)
        for (const std::string& s : vec) benchmark::DoNotOptimize(KALPE_ParagraphProcess(s.c_str(), 1));
    SetBytes(state, nBytes);
}
BENCHMARK(BM_TagLineByLine)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_OneObjectResult(benchmark::State& state)
{
    if (!Library().bOk) return state.SkipWithError("ST_Init failed");
    const size_t nBytes = static_cast<size_t>(state.range(0)) << 20;
    const std::string sText = Joined(nBytes);
    for (auto _ : state) benchmark::DoNotOptimize(ST_GetOneObjectResult("", sText.c_str(), "系统"));
    SetBytes(state, nBytes);
}
BENCHMARK(BM_OneObjectResult)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_SentencePoint(benchmark::State& state)
{
    if (!Library().bOk) return state.SkipWithError("ST_Init failed");
    const size_t nBytes = static_cast<size_t>(state.range(0)) << 20;
    const std::string sText = Joined(nBytes);
    for (auto _ : state) benchmark::DoNotOptimize(ST_GetSentencePoint(sText.c_str()));
    SetBytes(state, nBytes);
}
BENCHMARK(BM_SentencePoint)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ProcesDir(benchmark::State& state)
{
    if (!Library().bOk) return state.SkipWithError("ST_Init failed");
    CPrivateDir dir;
    dir.Create();
    // 1,000 files of about 5 KB from the text, in ten sub-folders.
    const std::vector<std::string>& vec = Lines(5u << 20);
    size_t nLine = 0, nBytes = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::string sSub = dir.File(std::to_string(i % 10));
        fs::create_directories(sSub);
        std::string sText;
        while (sText.size() < 5000) sText += vec[nLine++ % vec.size()] + "\n";
        std::ofstream(sSub + "/" + std::to_string(i) + ".txt", std::ios::binary) << sText;
        nBytes += sText.size();
    }
    for (auto _ : state) benchmark::DoNotOptimize(ST_ProcesDir(dir.Path().c_str()));
    SetBytes(state, nBytes);
}
BENCHMARK(BM_ProcesDir)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same 1,000 files' text tagged line by line.
void BM_TagFilesLineByLine(benchmark::State& state)
{
    if (!Library().bOk) return state.SkipWithError("ST_Init failed");
    const std::vector<std::string>& vec = Lines(5u << 20);
    std::vector<std::string> vecFileLines;
    size_t nLine = 0, nBytes = 0;
    for (int i = 0; i < 1000; ++i) {
        size_t n = 0;
        while (n < 5000) {
            vecFileLines.push_back(vec[nLine++ % vec.size()]);
            n += vecFileLines.back().size() + 1;
        }
        nBytes += n;
    }
    for (auto _ : state)
        for (const std::string& s : vecFileLines) benchmark::DoNotOptimize(KALPE_ParagraphProcess(s.c_str(), 1));
    SetBytes(state, nBytes);
}
BENCHMARK(BM_TagFilesLineByLine)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
