// Throughput of KALPE_ParagraphProcess with tags and person names on (as the
// generated Configure.xml sets them), on 5 MB of real Chinese text from
// Debian's documentation packages: UTF-8 input through encoding code 1 (the
// conversions included) and the same text as GBK under code 0, on 1 and 8
// threads, each thread with its own paragraphs. Also the resident memory
// after the first KALPE_Init, and cppjieba with tags on the same UTF-8 text
// (/work/shared/peers/run-cppjieba.sh) for a ratio from the same run.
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

#include "Corpus.h"
#include "MORVALE/API/KALPE_API.h"

namespace {

const size_t kTextSize = 5u << 20;
const char* const kCacheDir = "/tmp/qv-segbench";
const char* const kPeerScript = "/work/shared/peers/run-cppjieba.sh";

// ------------------------------------------------------------------ text

bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Appends a wrapped line to a paragraph: Chinese on both sides of the break
// joins directly, anything else with a blank.
void JoinLine(std::string& sPara, const std::string& sLine)
{
    if (sLine.empty()) return;
    if (!sPara.empty() && !(IsHigh(sPara.back()) && IsHigh(sLine.front()))) sPara += ' ';
    sPara += sLine;
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Table rules and other lines with nothing to read.
bool HasText(const std::string& s)
{
    for (char c : s)
        if (IsHigh(c) || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return false;
}

// Paragraphs of a plain-text manual: blank lines end them.
void TextParagraphs(const std::string& sText, std::vector<std::string>& vecOut)
{
    std::istringstream in(sText);
    std::string sLine, sPara;
    while (std::getline(in, sLine)) {
        sLine = Trim(sLine);
        if (sLine.empty()) {
            if (!sPara.empty()) vecOut.push_back(sPara);
            sPara.clear();
            continue;
        }
        if (HasText(sLine)) JoinLine(sPara, sLine);
    }
    if (!sPara.empty()) vecOut.push_back(sPara);
}

// A roff line without its escapes: fonts and named characters dropped,
// "\-" and "\e" kept as their characters, a "\"" comment cut off.
std::string RoffText(const std::string& s)
{
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            sOut += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == '"') break;
        if (c == 'f' || c == 's') {
            if (i + 1 < s.size() && s[i + 1] == '(') i += 3;
            else if (i + 1 < s.size() && s[i + 1] == '[') i = s.find(']', i) == std::string::npos ? s.size() : s.find(']', i);
            else ++i;
        } else if (c == '(') {
            i += 2;
        } else if (c == '*') {
            i += (i + 1 < s.size() && s[i + 1] == '(') ? 3 : 1;
        } else if (c == '-' || c == 'e' || c == ' ') {
            sOut += c == 'e' ? '\\' : c;
        }
    }
    return sOut;
}

// Paragraphs of a manual page's roff source: text lines and the words of
// font and heading macros; paragraph macros and blank lines end them.
void RoffParagraphs(const std::string& sPage, std::vector<std::string>& vecOut)
{
    static const char* const kTextMacros[] = {"SH", "SS", "B", "I", "BR", "BI", "IB", "IR", "RB", "RI", "SM"};
    std::istringstream in(sPage);
    std::string sLine, sPara;
    auto flush = [&]() {
        if (!sPara.empty()) vecOut.push_back(sPara);
        sPara.clear();
    };
    while (std::getline(in, sLine)) {
        if (!sLine.empty() && (sLine[0] == '.' || sLine[0] == '\'')) {
            std::string sName = sLine.substr(1, sLine.find(' ') == std::string::npos ? std::string::npos : sLine.find(' ') - 1);
            bool bText = false;
            for (const char* m : kTextMacros) bText = bText || sName == m;
            if (!bText) {
                flush();
                continue;
            }
            if (sName == "SH" || sName == "SS") flush();
            sLine = sLine.size() > sName.size() + 1 ? sLine.substr(sName.size() + 2) : std::string();
            std::string sArgs;
            for (char c : sLine)
                if (c != '"') sArgs += c;
            sLine = sArgs;
        }
        sLine = Trim(RoffText(sLine));
        if (sLine.empty()) {
            flush();
            continue;
        }
        if (HasText(sLine)) JoinLine(sPara, sLine);
    }
    flush();
}

std::string Gunzip(const std::string& sPath) { return corpus::ReadPage(sPath); }

bool ToGBK(iconv_t cd, const std::string& sIn, std::string& sOut)
{
    sOut.assign(sIn.size() + 16, '\0');
    char* pIn = const_cast<char*>(sIn.data());
    size_t nIn = sIn.size();
    char* pOut = &sOut[0];
    size_t nOut = sOut.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool bOk = iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1);
    sOut.resize(sOut.size() - nOut);
    return bOk;
}

std::string ReadWhole(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One paragraph a line, UTF-8 and GBK: the two reference manuals first, then
// the zh_CN manual pages, repeated when they give less than 5 MB of UTF-8.
// Paragraphs GBK cannot hold and those with the translators' "^^" marks are
// left out.
struct Corpus {
    std::vector<std::string> vecUTF8, vecGBK;
    size_t nUTF8 = 0, nGBK = 0;
    std::string sUTF8Path;
};

void SplitLines(const std::string& sText, std::vector<std::string>& vecOut, size_t& nBytes)
{
    std::istringstream in(sText);
    std::string sLine;
    while (std::getline(in, sLine)) {
        nBytes += sLine.size();
        vecOut.push_back(sLine);
    }
}

const Corpus& Text()
{
    static Corpus s_corpus;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        Corpus& c = s_corpus;
        c.sUTF8Path = std::string(kCacheDir) + "/text.utf8";
        const std::string sGBKPath = std::string(kCacheDir) + "/text.gbk";
        std::string sUTF8 = ReadWhole(c.sUTF8Path), sGBK = ReadWhole(sGBKPath);
        if (sUTF8.size() < kTextSize || sGBK.empty()) {
            std::vector<std::string> vecParas;
            TextParagraphs(Gunzip("/usr/share/debian-reference/debian-reference.zh-cn.txt.gz"), vecParas);
            TextParagraphs(Gunzip("/usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz"), vecParas);
            const std::string sManDir = "/usr/share/man/zh_CN";
            for (const std::string& sPage : corpus::ListPages(sManDir))
                RoffParagraphs(Gunzip(sManDir + "/" + sPage), vecParas);
            iconv_t cd = iconv_open("GBK", "UTF-8");
            std::string sBaseUTF8, sBaseGBK, sOut;
            for (const std::string& sPara : vecParas) {
                if (sPara.find("^^") != std::string::npos || !ToGBK(cd, sPara, sOut)) continue;
                sBaseUTF8 += sPara + "\n";
                sBaseGBK += sOut + "\n";
            }
            iconv_close(cd);
            sUTF8.clear();
            sGBK.clear();
            while (!sBaseUTF8.empty() && sUTF8.size() < kTextSize) {
                sUTF8 += sBaseUTF8;
                sGBK += sBaseGBK;
            }
            // Cut both after the same paragraph.
            size_t nLines = 0, nPos = 0;
            while (nPos < sUTF8.size() && nPos < kTextSize) {
                nPos = sUTF8.find('\n', nPos) + 1;
                ++nLines;
            }
            sUTF8.resize(nPos);
            size_t nGBKPos = 0;
            for (size_t i = 0; i < nLines; ++i) nGBKPos = sGBK.find('\n', nGBKPos) + 1;
            sGBK.resize(nGBKPos);
            mkdir(kCacheDir, 0755);
            std::ofstream(c.sUTF8Path, std::ios::binary) << sUTF8;
            std::ofstream(sGBKPath, std::ios::binary) << sGBK;
        }
        SplitLines(sUTF8, c.vecUTF8, c.nUTF8);
        SplitLines(sGBK, c.vecGBK, c.nGBK);
    });
    return s_corpus;
}

// ------------------------------------------------------------ segmenter

long ResidentKiB()
{
    FILE* fp = fopen("/proc/self/status", "r");
    if (!fp) return -1;
    char sLine[256];
    long nKiB = -1;
    while (fgets(sLine, sizeof sLine, fp))
        if (sscanf(sLine, "VmRSS: %ld kB", &nKiB) == 1) break;
    fclose(fp);
    return nKiB;
}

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
    if (bFirst) g_nRSSBeforeInit = ResidentKiB();
    const auto t0 = std::chrono::steady_clock::now();
    if (KALPE_Init(QV_BINARY_DIR, nCode) != 1) return false;
    if (bFirst) {
        g_dInitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_nRSSAfterInit = ResidentKiB();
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
        benchmark::Counter(static_cast<double>(ResidentKiB()) / 1024.0 / state.threads(), benchmark::Counter::kDefaults);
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
    if (stat(kPeerScript, &st) != 0) {
        state.SkipWithError("no peer script");
        return;
    }
    double dSeconds = 0;
    for (auto _ : state) {
        const std::string sCommand = std::string("bash ") + kPeerScript + " " + corpus.sUTF8Path + " pos 2>/dev/null";
        FILE* fp = popen(sCommand.c_str(), "r");
        if (!fp) break;
        char sLine[512];
        while (fgets(sLine, sizeof sLine, fp)) {
            const char* p = std::strstr(sLine, "seg_s=");
            if (p) dSeconds = std::atof(p + 6);
        }
        pclose(fp);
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
