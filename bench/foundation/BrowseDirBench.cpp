// The folder walker over a tree of 100,000 files, with one thread and with
// walk threads, against find(1) over the same tree.

#include "BrowseDir/BrowseDir.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kRoot = "/tmp/qv_browsedir_bench";
const int kTop = 100, kSub = 10, kFiles = 100;  // 100 x 10 x 100 = 100,000 files

// Made once; a marker file says the tree is complete.
const std::string& Tree()
{
    static const std::string sRoot = [] {
        const std::string sDone = std::string(kRoot) + ".complete";
        if (access(sDone.c_str(), F_OK) == 0) return std::string(kRoot);
        mkdir(kRoot, 0755);
        for (int a = 0; a < kTop; ++a) {
            const std::string sA = std::string(kRoot) + "/d" + std::to_string(a);
            mkdir(sA.c_str(), 0755);
            for (int b = 0; b < kSub; ++b) {
                const std::string sB = sA + "/s" + std::to_string(b);
                mkdir(sB.c_str(), 0755);
                for (int f = 0; f < kFiles; ++f) {
                    // Every fifth file is a .doc, the rest .txt.
                    const std::string sFile = sB + "/f" + std::to_string(f) + (f % 5 ? ".txt" : ".doc");
                    int fd = open(sFile.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
                    if (fd >= 0) close(fd);
                }
            }
        }
        int fd = open(sDone.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
        return std::string(kRoot);
    }();
    return sRoot;
}

void Quiet(void*, const char*) {}

void BM_BrowseDir(benchmark::State& state, const char* sFilter)
{
    const std::string& sRoot = Tree();
    CBrowseDir walker(static_cast<unsigned int>(state.range(0)));
    walker.SetInitDir(sRoot.c_str());
    int nHost = 0;
    size_t nFiles = 0;
    for (auto _ : state) {
        walker.BeginBrowse(sFilter, true, &nHost, &Quiet);
        nFiles = walker.m_vecFileInfo.size();
    }
    state.counters["files"] = static_cast<double>(nFiles);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nFiles));
}

// find(1) as a child process over the tree, with the given tests after
// "-type f" (blank-separated), its output thrown away.
void BM_Find(benchmark::State& state, const char* sTests)
{
    const std::string& sRoot = Tree();
    std::vector<std::string> args{"find", sRoot, "-type", "f"};
    for (const char* p = sTests; *p;) {
        const char* pEnd = strchr(p, ' ');
        if (!pEnd) pEnd = p + strlen(p);
        args.emplace_back(p, pEnd);
        p = *pEnd ? pEnd + 1 : pEnd;
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("find cannot be started");
            break;
        }
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTop * kSub * kFiles);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BrowseDir, all, "*")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BrowseDir, doc, "doc")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Find, all, "")->Unit(benchmark::kMillisecond)->UseRealTime();
// With times and sizes, as the walker collects them.
BENCHMARK_CAPTURE(BM_Find, stat, "-printf %T@\\t%s\\t%p\\n")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Find, doc, "-name *.doc")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
