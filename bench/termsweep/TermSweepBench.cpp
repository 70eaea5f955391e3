// Throughput of the scanner on the segmenter benchmark's 5 MB of real text
// (one paragraph a call) with the 3,000 terms of BenchTerms.h: mode 2 (no
// conversion, no rescans) on the GBK text, and mode 0
// (conversion and rescans) on the UTF-8 text under encoding code 1, each on
// 1 and 8 threads (the argument). Peers
// in the same run: "LC_ALL=C grep -F -o -f" and python3-ahocorasick on the
// UTF-8 text, for ratios from one machine state. Needs the data folder of
// the build tree.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../segmenter/BenchText.h"
#include "BenchTerms.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "TermSweep/TermSweep.h"
#include "TermSweep/TermSweepTables.h"
#include "Utility/Global.h"
#include "Utility/Process.h"

namespace {

const char* const kWorkDir = "/tmp/qv-tsbench";

// User and system time of the finished child processes.
double ChildrenCpuSeconds()
{
    rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int64_t ThreadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void WriteFile(const std::string& sPath, const std::string& sData)
{
    FILE* fp = fopen(sPath.c_str(), "wb");
    if (!fp) return;
    fwrite(sData.data(), 1, sData.size(), fp);
    fclose(fp);
}

// A private root whose Data links the generated files; the segmenter, the
// tables under nCode and the set of the terms.
struct Scanner {
    std::string sRoot = std::string(kWorkDir) + "/root";
    std::unique_ptr<CTermSweepData> pSet;
    int nCode = -100;

    bool Start(int nWanted)
    {
        static std::mutex s_lock;
        std::lock_guard<std::mutex> lock(s_lock);
        if (nCode == nWanted) return true;
        if (nCode == -100) {
            mkdir(kWorkDir, 0755);
            mkdir(sRoot.c_str(), 0755);
            mkdir((sRoot + "/Data").c_str(), 0755);
            const std::string sGenerated = std::string(QV_BINARY_DIR) + "/Data";
            if (DIR* d = opendir(sGenerated.c_str())) {
                while (dirent* e = readdir(d)) {
                    const std::string sName = e->d_name;
                    if (sName == "." || sName == ".." || sName == "TermSweeper") continue;
                    // A link left by a run from another build tree is replaced.
                    const std::string sLink = sRoot + "/Data/" + sName;
                    unlink(sLink.c_str());
                    symlink((sGenerated + "/" + sName).c_str(), sLink.c_str());
                }
                closedir(d);
            }
            if (SegmenterUse(sRoot.c_str()) != 1) return false;
            g_bLog = false;
        }
        TermSweepTablesStop();
        if (!TermSweepTablesStart((sRoot + "/Data").c_str(), nWanted)) return false;
        if (!pSet) {
            // Imported under code 0 from the GBK list; the set serves either code.
            const std::string sTerms = std::string(kWorkDir) + "/terms.gbk";
            WriteFile(sTerms, benchterms::TermFile(benchterms::Terms(), false));
            TermSweepTablesStop();
            TermSweepTablesStart((sRoot + "/Data").c_str(), 0);
            pSet.reset(new CTermSweepData((sRoot + "/Data").c_str(), 0));
            if (pSet->ImportUserDict(sTerms.c_str(), false, true) < 2900) return false;
            TermSweepTablesStop();
            if (!TermSweepTablesStart((sRoot + "/Data").c_str(), nWanted)) return false;
        }
        nCode = nWanted;
        return true;
    }
};

Scanner& TheScanner()
{
    static Scanner s;
    return s;
}

// One iteration scans the whole text on nThreads threads, each with its own
// instance, taking blocks of paragraphs in turn; the wall time is the time.
void Scan(benchmark::State& state, int nCode, int nMode, bool bUTF8)
{
    const benchtext::Corpus& text = benchtext::Text();
    if (!TheScanner().Start(nCode)) {
        state.SkipWithError("the scanner does not start on the build tree's data folder");
        return;
    }
    const std::vector<std::string>& vecParas = bUTF8 ? text.vecUTF8 : text.vecGBK;
    const size_t nThreads = static_cast<size_t>(state.range(0));
    std::vector<std::unique_ptr<CTermSweep>> vecSweeps;
    for (size_t t = 0; t < nThreads; ++t) vecSweeps.emplace_back(new CTermSweep(TheScanner().pSet.get()));
    std::atomic<size_t> nHits{0};
    // Processor time of the scanning threads: on a shared machine the wall
    // time says more about the other users than about the scan.
    std::atomic<int64_t> nCpuNs{0};
    // Threads take blocks of paragraphs as they go, as a pool of workers
    // would: equal shares by count differ by more than a third in bytes.
    const size_t kBlock = 64;
    for (auto _ : state) {
        std::atomic<size_t> nNext{0};
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> vecThreads;
        for (size_t t = 0; t < nThreads; ++t)
            vecThreads.emplace_back([&, t] {
                const int64_t nCpu0 = ThreadCpuNs();
                size_t nFound = 0;
                for (size_t b = nNext.fetch_add(kBlock); b < vecParas.size(); b = nNext.fetch_add(kBlock))
                    for (size_t i = b; i < std::min(b + kBlock, vecParas.size()); ++i) {
                        _tScanResult result;
                        nFound += vecSweeps[t]->ScanDetail(vecParas[i].c_str(), result, nMode)[0] != 0;
                    }
                nHits += nFound;
                nCpuNs += ThreadCpuNs() - nCpu0;
            });
        for (std::thread& th : vecThreads) th.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bUTF8 ? text.nUTF8 : text.nGBK) * state.iterations());
    // QV_TSBENCH_DUMP=<prefix>: every paragraph's result text into
    // <prefix>.mode<N>, one a line, to check that a faster scan finds the same.
    if (const char* sDump = getenv("QV_TSBENCH_DUMP")) {
        std::string sAll;
        for (const std::string& sPara : vecParas) {
            _tScanResult result;
            sAll += vecSweeps[0]->ScanDetail(sPara.c_str(), result, nMode);
            sAll += '\n';
        }
        WriteFile(std::string(sDump) + ".mode" + std::to_string(nMode), sAll);
    }
    state.counters["cpu_MB_per_s"] =
        static_cast<double>(bUTF8 ? text.nUTF8 : text.nGBK) * state.iterations() / 1e6 / (nCpuNs / 1e9);
    state.counters["paragraphs_hit"] = static_cast<double>(nHits) / state.iterations();
}

void BM_Mode2Gbk(benchmark::State& state) { Scan(state, 0, 2, false); }
void BM_Mode0Utf8Code1(benchmark::State& state) { Scan(state, 1, 0, true); }

// A peer timed from outside: its wall time for the whole UTF-8 text.
void Peer(benchmark::State& state, const std::vector<std::string>& vecArgs)
{
    const benchtext::Corpus& text = benchtext::Text();
    double dCpu = 0;
    for (auto _ : state) {
        std::string sOut;
        const double dCpu0 = ChildrenCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const int nRun = system_run(vecArgs, nullptr, &sOut);
        dCpu += ChildrenCpuSeconds() - dCpu0;
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (nRun != 1) {
            state.SkipWithError("the peer did not run");
            return;
        }
        state.SetIterationTime(dSeconds);
        state.counters["matches"] = static_cast<double>(std::count(sOut.begin(), sOut.end(), '\n'));
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.nUTF8) * state.iterations());
    state.counters["cpu_MB_per_s"] = static_cast<double>(text.nUTF8) * state.iterations() / 1e6 / dCpu;
}

std::string PeerTerms()
{
    const std::string sPath = std::string(kWorkDir) + "/terms.utf8";
    mkdir(kWorkDir, 0755);
    std::string sList;
    for (const benchterms::Term& t : benchterms::Terms()) sList += t.sUtf8 + "\n";
    WriteFile(sPath, sList);
    return sPath;
}

void BM_PeerGrep(benchmark::State& state)
{
    Peer(state, {"env", "LC_ALL=C", "grep", "-F", "-o", "-f", PeerTerms(), benchtext::Text().sUTF8Path});
}

void BM_PeerAhoCorasick(benchmark::State& state)
{
    const std::string sScript = std::string(kWorkDir) + "/aho.py";
    WriteFile(sScript,
              "import sys, ahocorasick\n"
              "a = ahocorasick.Automaton()\n"
              "for w in open(sys.argv[1], encoding='utf-8').read().split():\n"
              "    a.add_word(w, w)\n"
              "a.make_automaton()\n"
              "n = 0\n"
              "for line in open(sys.argv[2], encoding='utf-8'):\n"
              "    for end, w in a.iter(line):\n"
              "        n += 1\n"
              "        print(w)\n");
    Peer(state, {"/usr/bin/python3", sScript, PeerTerms(), benchtext::Text().sUTF8Path});
}

}  // namespace

BENCHMARK(BM_Mode2Gbk)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(1)->Arg(8);
BENCHMARK(BM_Mode0Utf8Code1)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(1)->Arg(8);
BENCHMARK(BM_PeerGrep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PeerAhoCorasick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

BENCHMARK_MAIN();
