// Throughput of KALPE_ParagraphProcess with tags and person names on (as the
// generated Configure.xml sets them), on 5 MB of real Chinese text from
// Debian's documentation packages: UTF-8 input through encoding code 1 (the
// conversions included) and the same text as GBK under code 0, on 1 and 8
// threads, each thread with its own paragraphs. Also the resident memory
// after the first KALPE_Init, and cppjieba with tags on the same UTF-8 text
// (shared/peers/run-cppjieba.sh beside the source tree) for a ratio from the
// same run.
// Needs the data folder of the build tree; the text is cached under /tmp.

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "BenchText.h"
#include "MORVALE/API/KALPE_API.h"
#include "ProcStatus.h"
#include "Utility/Process.h"

namespace {

using benchtext::Corpus;
using benchtext::Text;

// The peers live in the shared folder beside the project's root.
const std::string kPeerScript = std::string(QV_SOURCE_DIR) + "/../shared/peers/run-cppjieba.sh";

// ------------------------------------------------------------ segmenter

std::mutex g_startLock;
int g_nStartedCode = -100;
long g_nRSSBeforeInit = -1, g_nRSSAfterInit = -1;
double g_dInitSeconds = 0;

// The segmenter started under nCode; a start-up under another code stops
// the running one first (a second KALPE_Init would only change the code).
bool Start(int nCode)
{
    std::lock_guard<std::mutex> lock(g_startLock);
    if (g_nStartedCode == nCode) return true;
    if (g_nStartedCode != -100) KALPE_Exit();
    g_nStartedCode = -100;
    const bool bFirst = g_nRSSAfterInit < 0;
    if (bFirst) g_nRSSBeforeInit = ProcStatusKiB("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    if (KALPE_Init(QV_BINARY_DIR, nCode) != 1) return false;
    if (bFirst) {
        g_dInitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_nRSSAfterInit = ProcStatusKiB("VmRSS");
    }
    g_nStartedCode = nCode;
    return true;
}

// Thread t of n takes the t-th of n runs of whole paragraphs of about equal
// bytes.
void ThreadShare(const std::vector<std::string>& vecParas, size_t nBytes, int t, int n, size_t& nFirst,
                 size_t& nEnd)
{
    const size_t nFrom = nBytes * t / n, nTo = nBytes * (t + 1) / n;
    size_t nAt = 0;
    nFirst = nEnd = vecParas.size();
    for (size_t i = 0; i < vecParas.size(); ++i) {
        if (nFirst == vecParas.size() && nAt >= nFrom) nFirst = i;
        if (nAt >= nTo) {
            nEnd = i;
            break;
        }
        nAt += vecParas[i].size();
    }
    if (nFirst > nEnd) nFirst = nEnd;
}

double g_dOwnUTF8MBps = 0;

void Segment(benchmark::State& state, int nCode)
{
    const Corpus& corpus = Text();
    const std::vector<std::string>& vecParas = nCode == 0 ? corpus.vecGBK : corpus.vecUTF8;
    const size_t nTotal = nCode == 0 ? corpus.nGBK : corpus.nUTF8;
    if (vecParas.empty()) {
        state.SkipWithError("no Chinese text (manpages-zh, debian-reference-zh-cn, maint-guide-zh-cn)");
        return;
    }
    if (!Start(nCode)) {
        state.SkipWithError("KALPE_Init failed on the build tree's data folder");
        return;
    }
    size_t nFirst = 0, nEnd = 0;
    ThreadShare(vecParas, nTotal, state.thread_index(), state.threads(), nFirst, nEnd);
    size_t nBytes = 0;
    for (size_t i = nFirst; i < nEnd; ++i) nBytes += vecParas[i].size();
    // The worker of this thread is made before the clock runs.
    KALPE_ParagraphProcess(vecParas[nFirst < nEnd ? nFirst : 0].c_str(), 1);

    size_t nOut = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = nFirst; i < nEnd; ++i) {
            const char* sResult = KALPE_ParagraphProcess(vecParas[i].c_str(), 1);
            nOut += std::strlen(sResult);
        }
    }
    const double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (nEnd > nFirst && nOut == 0) state.SkipWithError("no tagged text came back");
    const double dBytes = static_cast<double>(nBytes) * static_cast<double>(state.iterations());
    if (nCode == 1 && state.threads() == 1 && dWall > 0) g_dOwnUTF8MBps = dBytes / 1e6 / dWall;
    state.SetBytesProcessed(static_cast<int64_t>(dBytes));
    // Summed over the threads and divided by the wall time: MB (10^6 bytes)
    // of input per second.
    state.counters["MB/s"] = benchmark::Counter(dBytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["input_MB"] = benchmark::Counter(static_cast<double>(nTotal) / 1e6 / state.threads(),
                                                    benchmark::Counter::kDefaults);
    state.counters["RSS_MB"] =
        benchmark::Counter(ProcStatusKiB("VmRSS") / 1024.0 / state.threads(), benchmark::Counter::kDefaults);
}

void BM_ParagraphProcessUTF8(benchmark::State& state) { Segment(state, 1); }
void BM_ParagraphProcessGBK(benchmark::State& state) { Segment(state, 0); }

// First in the run, so that its start-up is the process's first: the
// resident memory the tables, one engine and the translator take.
void BM_ResidentAfterInit(benchmark::State& state)
{
    if (!Start(1)) {
        state.SkipWithError("KALPE_Init failed on the build tree's data folder");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(g_nRSSAfterInit);
    state.counters["RSS_before_MB"] = static_cast<double>(g_nRSSBeforeInit) / 1024.0;
    state.counters["RSS_after_init_MB"] = static_cast<double>(g_nRSSAfterInit) / 1024.0;
    state.counters["init_s"] = g_dInitSeconds;
}

// cppjieba with tags, one thread, on the UTF-8 text (one paragraph a line).
void BM_PeerCppJiebaPOS(benchmark::State& state)
{
    const Corpus& corpus = Text();
    struct stat st;
    if (stat(kPeerScript.c_str(), &st) != 0) {
        state.SkipWithError("no peer script");
        return;
    }
    double dSeconds = 0;
    for (auto _ : state) {
        std::string sOut;
        if (system_run({"bash", kPeerScript, corpus.sUTF8Path, "pos"}, nullptr, &sOut) != 1) break;
        const size_t n = sOut.find("seg_s=");
        if (n != std::string::npos) dSeconds = std::atof(sOut.c_str() + n + 6);
        state.SetIterationTime(dSeconds > 0 ? dSeconds : 1e-9);
    }
    if (dSeconds <= 0) {
        state.SkipWithError("the peer did not run (npm registry reachable?)");
        return;
    }
    const double dMBps = static_cast<double>(corpus.nUTF8) / 1e6 / dSeconds;
    state.counters["MB/s"] = dMBps;
    if (g_dOwnUTF8MBps > 0) state.counters["ours_over_peer"] = g_dOwnUTF8MBps / dMBps;
}

}  // namespace

BENCHMARK(BM_ResidentAfterInit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphProcessUTF8)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphProcessGBK)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerCppJiebaPOS)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
