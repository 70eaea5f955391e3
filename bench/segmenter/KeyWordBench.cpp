// Keyword extraction and new-word finding on 1 MB and 10 MB of real GBK
// text: the plain-text manuals of debian-reference-zh-cn and
// maint-guide-zh-cn and the text lines of the zh_CN manual pages, repeated
// as needed (cached under /tmp). Time, and the peak resident memory of each
// run (VmHWM, reset before it through /proc/self/clear_refs), so that the
// growth of both with the text shows.
//
//   BM_KeyWordsOfText/MB    the engine's keyword list of the whole text in one call
//   BM_NewWordBatch/MB      the new-word batch: NWI_AddFile of the text, then
//                           the new-word list and the keyword list of the batch
//
// Needs the data folder of the build tree.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Corpus.h"
#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "MORVALE/System/MainSystem.h"
#include "ProcStatus.h"
#include "Utility/KeyWordFinder.h"

namespace {

const char* const kCacheDir = "/tmp/qv-kwbench";

std::string ReadWhole(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The lines of the sources that hold Chinese, in GBK, one text.
std::string BaseText()
{
    std::string sUTF8 = corpus::ReadPage("/usr/share/debian-reference/debian-reference.zh-cn.txt.gz");
    sUTF8 += corpus::ReadPage("/usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz");
    const std::string sManDir = "/usr/share/man/zh_CN";
    for (const std::string& sPage : corpus::ListPages(sManDir)) {
        // Roff requests start with a dot; the other lines are the page's text.
        std::istringstream in(corpus::ReadPage(sManDir + "/" + sPage));
        std::string sLine;
        while (std::getline(in, sLine))
            if (!sLine.empty() && sLine[0] != '.' && sLine[0] != '\'') sUTF8 += sLine + "\n";
    }
    std::string sGBK;
    std::istringstream in(sUTF8);
    std::string sLine, sOut;
    while (std::getline(in, sLine)) {
        bool bChinese = false;
        for (char c : sLine) bChinese = bChinese || static_cast<unsigned char>(c) >= 0x80;
        if (!bChinese) continue;
        UTF8ToANSI(sLine.c_str(), sOut);
        sGBK += sOut + "\n";
    }
    return sGBK;
}

// nMB megabytes (2^20 bytes) of text, cut after a line; the path of its file.
const std::string& TextFile(int nMB)
{
    static std::string s_sPaths[11];
    std::string& sPath = s_sPaths[nMB];
    if (!sPath.empty()) return sPath;
    const std::string sFile = std::string(kCacheDir) + "/text-" + std::to_string(nMB) + "mb.gbk";
    const size_t nSize = static_cast<size_t>(nMB) << 20;
    struct stat st;
    if (stat(sFile.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) < nSize) {
        static const std::string s_sBase = BaseText();
        if (s_sBase.empty()) return sPath;
        std::string sText;
        while (sText.size() < nSize) sText += s_sBase;
        const size_t nCut = sText.find('\n', nSize);
        sText.resize(nCut == std::string::npos ? sText.size() : nCut + 1);
        mkdir(kCacheDir, 0755);
        std::ofstream(sFile, std::ios::binary) << sText;
    }
    sPath = sFile;
    return sPath;
}

// The peak starts again from the current resident size.
void ResetPeak()
{
    FILE* fp = fopen("/proc/self/clear_refs", "w");
    if (!fp) return;
    fputs("5", fp);
    fclose(fp);
}

bool Start()
{
    static const bool s_bStarted = KALPE_Init(QV_BINARY_DIR, 0) == 1;
    return s_bStarted;
}

// The text of the run and a started segmenter; else the run is skipped.
bool Ready(benchmark::State& state, const std::string& sFile)
{
    if (sFile.empty()) {
        state.SkipWithError("no Chinese text (debian-reference-zh-cn, maint-guide-zh-cn, manpages-zh)");
        return false;
    }
    if (!Start()) {
        state.SkipWithError("KALPE_Init failed on the build tree's data folder");
        return false;
    }
    return true;
}

void Report(benchmark::State& state, size_t nBytes, long nRSSBefore, double dSeconds)
{
    const long nPeak = ProcStatusKiB("VmHWM");
    state.counters["text_MB"] = static_cast<double>(nBytes) / 1e6;
    state.counters["MB/s"] = dSeconds > 0 ? static_cast<double>(nBytes) * state.iterations() / 1e6 / dSeconds : 0;
    state.counters["peak_MB"] = static_cast<double>(nPeak) / 1024.0;
    state.counters["peak_over_start_MB"] = static_cast<double>(nPeak - nRSSBefore) / 1024.0;
}

void BM_KeyWordsOfText(benchmark::State& state)
{
    const std::string& sFile = TextFile(static_cast<int>(state.range(0)));
    if (!Ready(state, sFile)) return;
    const std::string sText = ReadWhole(sFile);
    const long nBefore = ProcStatusKiB("VmRSS");
    ResetPeak();
    size_t nOut = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) nOut += strlen(g_pKALPE->GetKeyWords(sText.c_str(), 20, 0));
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (nOut == 0) state.SkipWithError("no keyword came back");
    Report(state, sText.size(), nBefore, dSeconds);
}

void BM_NewWordBatch(benchmark::State& state)
{
    const std::string& sFile = TextFile(static_cast<int>(state.range(0)));
    if (!Ready(state, sFile)) return;
    const long nBefore = ProcStatusKiB("VmRSS");
    ResetPeak();
    long long nBytes = 0;
    size_t nNew = 0, nKey = 0;
    double dScan = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        KALPE_NWI_Start();
        const auto tScan = std::chrono::steady_clock::now();
        nBytes = KALPE_NWI_AddFile(sFile.c_str());
        dScan += std::chrono::duration<double>(std::chrono::steady_clock::now() - tScan).count();
        KALPE_NWI_Complete();
        nNew += strlen(KALPE_NWI_GetResult(0));
        nKey += strlen(KALPE_NWI_GetKeyWordResult(20, 0));
    }
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (nBytes <= 0 || nNew == 0 || nKey == 0) state.SkipWithError("the batch gave no list");
    const CKeyWordFinder* pFinder = g_pKALPE->m_pKeyWordFinder;
    state.counters["candidates"] = static_cast<double>(pFinder->m_vecWordAV.size());
    state.counters["positions"] = static_cast<double>(pFinder->m_vecWordIDList.size());
    state.counters["scan_s"] = dScan / static_cast<double>(state.iterations());
    Report(state, static_cast<size_t>(nBytes), nBefore, dSeconds);
    KALPE_NWI_Start();  // the next run starts from an empty batch
}

}  // namespace

BENCHMARK(BM_KeyWordsOfText)->Arg(1)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewWordBatch)->Arg(1)->Arg(10)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
