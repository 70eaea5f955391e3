// The folder check of 40 generated 50-page reports with 1 and with 8
// workers, through the library as a host loads it: reports per second, the
// processor time of the external converter (LibreOffice making the HTML
// pages) apart, and peak memory of the process and of the largest child.
//
// usage: bench_vexlo_BatchBench [THREADS...]   (default: 1 8)

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcStatus.h"
#include "Utility/StdoutRedirect.h"

namespace {

const int kReports = 40;

double ChildSeconds() {
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string Folder() {
    char sDir[] = "/tmp/vexlo_bench.XXXXXX";
    if (!mkdtemp(sDir)) return "";
    for (int i = 1; i <= kReports; ++i) {
        std::string sName = "/report" + std::to_string(i) + ".docx";
        std::ifstream in(std::string(QV_BINARY_DIR) + "/reports/bench50" + sName, std::ios::binary);
        std::ofstream out(sDir + sName, std::ios::binary);
        out << in.rdbuf();
    }
    return sDir;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> threads;
    for (int i = 1; i < argc; ++i) threads.push_back(std::atoi(argv[i]));
    if (threads.empty()) threads = {1, 8};
    void* lib = dlopen(QV_VEXLOCHECKER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto Init = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "PRAVOC_Init"));
    auto Exit = reinterpret_cast<void (*)()>(dlsym(lib, "PRAVOC_Exit"));
    auto CheckDir = reinterpret_cast<size_t (*)(const char*, const char*, int, int, int)>(
        dlsym(lib, "PRAVOC_CheckReportDir"));
    if (Init(QV_BINARY_DIR) != 1) {
        fprintf(stderr, "PRAVOC_Init failed\n");
        return 1;
    }
    printf("%-8s %10s %12s %16s %14s %14s\n", "workers", "wall s", "reports/s", "converter cpu s", "peak MiB",
           "child peak MiB");
    for (int nThreads : threads) {
        std::string sDir = Folder();
        double dChildBefore = ChildSeconds();
        auto t0 = std::chrono::steady_clock::now();
        size_t nFound = 0;
        {
            CStdoutRedirect quiet;  // the batch prints its progress; keep the table readable
            nFound = CheckDir(sDir.c_str(), "", 1, 0, nThreads);
        }
        double dWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double dChild = ChildSeconds() - dChildBefore;
        rusage children;
        getrusage(RUSAGE_CHILDREN, &children);
        printf("%-8d %10.1f %12.2f %16.1f %14.1f %14.1f%s\n", nThreads, dWall, kReports / dWall, dChild,
               ProcStatusKiB("VmHWM") / 1024.0, children.ru_maxrss / 1024.0,
               nFound == static_cast<size_t>(kReports) ? "" : "  (files missing)");
        fflush(stdout);
        std::system(("rm -rf '" + sDir + "'").c_str());
    }
    Exit();
    return 0;
}
