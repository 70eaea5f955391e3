// Folder scan through the C interface: 10,000 files (the segmenter
// benchmark's real text cut into 100 folders of 100 files, UTF-8) with the
// 3,000 terms of BenchTerms.h, mode 0, merge included, on 1 and 8 workers
// (the argument). Peer in the same run: "LC_ALL=C grep -rF -c -f" on the
// same tree. Needs the data folder of the build tree.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../segmenter/BenchText.h"
#include "BenchTerms.h"
#include "TermSweepAPI.h"
#include "Utility/Global.h"
#include "Utility/Process.h"
#include "Utility/StdoutRedirect.h"

namespace {

const char* const kWorkDir = "/tmp/qv-qsbench";
const size_t kFiles = 10000;

void WriteFile(const std::string& sPath, const std::string& sData)
{
    FILE* fp = fopen(sPath.c_str(), "wb");
    if (!fp) return;
    fwrite(sData.data(), 1, sData.size(), fp);
    fclose(fp);
}

double ProcessCpuSeconds()
{
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

std::string Tree() { return std::string(kWorkDir) + "/tree"; }
std::string Root() { return std::string(kWorkDir) + "/root"; }

// The tree, the private root whose Data links the generated files, the
// scanner started on it with the terms imported.
bool Prepare()
{
    static int s_nState = 0;
    if (s_nState) return s_nState == 1;
    s_nState = 2;
    mkdir(kWorkDir, 0755);
    const benchtext::Corpus& text = benchtext::Text();
    if (mkdir(Tree().c_str(), 0755) == 0) {
        const std::vector<std::string>& vecParas = text.vecUTF8;
        for (size_t f = 0; f < kFiles; ++f) {
            const std::string sFolder = Tree() + "/d" + std::to_string(f / 100);
            if (f % 100 == 0) mkdir(sFolder.c_str(), 0755);
            std::string sText;
            for (size_t i = vecParas.size() * f / kFiles; i < vecParas.size() * (f + 1) / kFiles; ++i)
                sText += vecParas[i] + "\n";
            WriteFile(sFolder + "/f" + std::to_string(f) + ".txt", sText);
        }
    }
    mkdir(Root().c_str(), 0755);
    mkdir((Root() + "/Data").c_str(), 0755);
    const std::string sGenerated = std::string(QV_BINARY_DIR) + "/Data";
    if (DIR* d = opendir(sGenerated.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string sName = e->d_name;
            if (sName == "." || sName == ".." || sName == "TermSweeper") continue;
            // A link left by a run from another build tree is replaced.
            const std::string sLink = Root() + "/Data/" + sName;
            unlink(sLink.c_str());
            symlink((sGenerated + "/" + sName).c_str(), sLink.c_str());
        }
        closedir(d);
    }
    if (QS_Init(Root().c_str(), 0) != 1) return false;
    g_bLog = false;
    const std::string sTerms = std::string(kWorkDir) + "/terms.gbk";
    WriteFile(sTerms, benchterms::TermFile(benchterms::Terms(), false));
    if (QS_ImportUserDict(sTerms.c_str(), true, false, 0) < 2900) return false;
    s_nState = 1;
    return true;
}

// The run logs of earlier iterations would only grow the merge's reading.
void RemoveRunLogs()
{
    const std::string sData = Root() + "/Data";
    if (DIR* d = opendir(sData.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string sName = e->d_name;
            if (sName.size() > 6 && sName.compare(sName.size() - 6, 6, ".qslog") == 0) unlink((sData + "/" + sName).c_str());
        }
        closedir(d);
    }
}

void BM_FolderScanMode0(benchmark::State& state)
{
    if (!Prepare()) {
        state.SkipWithError("the scanner does not start on the build tree's data folder");
        return;
    }
    const int nThreads = static_cast<int>(state.range(0));
    const std::string sDest = std::string(kWorkDir) + "/dest" + std::to_string(nThreads);
    // Processor time of the whole process (user and system) inside the scans:
    // on a shared machine the wall time says more about the other users.
    double dCpu = 0;
    for (auto _ : state) {
        system_run({"rm", "-rf", sDest}, nullptr, nullptr);
        RemoveRunLogs();
        int nWalked = 0;
        const double dCpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        {
            CStdoutRedirect quiet;  // the scan reports every file
            nWalked = QS_ScanDir(Tree().c_str(), sDest.c_str(), "txt", nThreads, 0, 0);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        dCpu += ProcessCpuSeconds() - dCpu0;
        if (nWalked != static_cast<int>(kFiles)) {
            state.SkipWithError("the folder scan did not walk every file");
            return;
        }
    }
    state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(kFiles) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.counters["cpu_s"] = dCpu / state.iterations();
}

void BM_PeerGrep(benchmark::State& state)
{
    if (!Prepare()) {
        state.SkipWithError("the tree could not be made");
        return;
    }
    const std::string sTerms = std::string(kWorkDir) + "/terms.utf8";
    std::string sList;
    for (const benchterms::Term& t : benchterms::Terms()) sList += t.sUtf8 + "\n";
    WriteFile(sTerms, sList);
    for (auto _ : state) {
        std::string sOut;
        const auto t0 = std::chrono::steady_clock::now();
        const int nRun = system_run({"env", "LC_ALL=C", "grep", "-rF", "-c", "-f", sTerms, Tree()}, nullptr, &sOut);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (nRun != 1) {
            state.SkipWithError("the peer did not run");
            return;
        }
    }
    state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(kFiles) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PeerGrep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FolderScanMode0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Arg(1)->Arg(8);

BENCHMARK_MAIN();
