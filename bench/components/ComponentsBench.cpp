// The keyword and new-word libraries against jieba on real text.
//
//   BM_TopicPluckTop20            TopicPluck_GetKeyWords, top 20, code 1, 1 MB
//   BM_JiebaExtractTags/TextRank  jieba.analyse.extract_tags / textrank, top 20,
//                                 the same 1 MB (Debian's /usr/bin/python3;
//                                 the dictionary is loaded before timing)
//   BM_KeywordPrecision           precision at 10 of the three on the keyword set
//                                 (tests/data/keywords: all, tuning half,
//                                 held-out half, ASCII case ignored) and
//                                 their overlap
//   BM_NewWordBatch/MB            CGS_Batch_AddMem of the text, then the list
//   BM_NewWordsOneCall/MB         CGS_GetNewWords of the whole text
//
// One thread; peak memory is VmHWM, reset before each run. Needs the build
// tree's data folder.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BenchText.h"
#include "Corpus.h"
#include "ProcStatus.h"
#include "Utility/Process.h"

namespace {

// Measures speed, memory and keyword quality of two libraries loaded at run time, with jieba in a
// Python child as the yardstick. Libs opens and initialises both libraries once, and the
// benchmarks that use them skip when that fails. Lines and Joined supply text of a chosen size to
// the speed and memory runs, while the precision run reads its own documents with reference words.
// Jieba times itself inside its script and returns its words in file order, so that each list can
// be matched to its document by index.
template <typename F>
F* Symbol(void* h, const char* sName)
{
    return h ? reinterpret_cast<F*>(dlsym(h, sName)) : nullptr;
}

// Members are initialised in the order they are declared, so the two handles must stay above the
// function pointers looked up through them. A library that does not open leaves a null handle,
// which makes its pointers null too.
struct Libraries {
    void* tp = dlopen(QV_TOPICPLUCK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* cgs = dlopen(QV_COINAGESPOT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    const char* (*KeyWords)(const char*, int, int) = Symbol<const char*(const char*, int, int)>(tp, "TopicPluck_GetKeyWords");
    const char* (*NewWords)(const char*, int, int) = Symbol<const char*(const char*, int, int)>(cgs, "CGS_GetNewWords");
    int (*BatchStart)() = Symbol<int()>(cgs, "CGS_Batch_Start");
    long (*BatchAddMem)(const char*) = Symbol<long(const char*)>(cgs, "CGS_Batch_AddMem");
    const char* (*BatchResult)(int) = Symbol<const char*(int)>(cgs, "CGS_Batch_GetResult");
    bool bReady = false;
    Libraries()
    {
        auto tpInit = Symbol<int(const char*, int)>(tp, "TopicPluck_Init");
        auto cgsInit = Symbol<int(const char*, int)>(cgs, "CGS_Init");
        // The order matters: && stops at the first null pointer, so the two start functions are
        // called only when every symbol was found. Both must return 1.
        bReady = tpInit && cgsInit && KeyWords && NewWords && BatchStart && BatchAddMem && BatchResult &&
                 tpInit(QV_BINARY_DIR, 1) == 1 && cgsInit(QV_BINARY_DIR, 1) == 1;
    }
};

Libraries& Libs()
{
    static Libraries s_libs;
    return s_libs;
}

// nMB megabytes of the real text's lines (UTF-8), repeated as needed.
const std::vector<std::string>& Lines(int nMB)
{
    // One list is kept per size. A std::map does not move its elements when others are added, so a
    // reference returned for 1 MB stays valid after 4 MB is built.
    static std::map<int, std::vector<std::string>> s_cache;
    std::vector<std::string>& vec = s_cache[nMB];
    if (!vec.empty()) return vec;
    const std::vector<std::string>& vecAll = benchtext::Text().vecUTF8;
    size_t nBytes = 0;
    // Whole lines are added until the size is reached, so the text can run over by part of a line.
    // The extra 1 per line counts the newline that Joined appends.
    for (size_t i = 0; !vecAll.empty() && nBytes < (static_cast<size_t>(nMB) << 20); ++i) {
        vec.push_back(vecAll[i % vecAll.size()]);
        nBytes += vec.back().size() + 1;
    }
    return vec;
}

std::string Joined(int nMB)
{
    std::string s;
    for (const std::string& l : Lines(nMB)) s += l + "\n";
    return s;
}

// Writing 5 to clear_refs sets the kernel's peak for this process, VmHWM, back to its present
// resident size. If the file cannot be opened, the peak still covers everything since the process
// started.
void ResetPeak()
{
    FILE* fp = fopen("/proc/self/clear_refs", "w");
    if (fp) {
        fputs("5", fp);
        fclose(fp);
    }
}

// jieba over files: "extract_tags" or "textrank", top K of each file; the
// seconds of the ranking calls alone and each file's words.
const char* const kJiebaScript = u8R"(
import sys, time, logging
import jieba, jieba.analyse, jieba.posseg
jieba.setLogLevel(logging.WARNING)
jieba.initialize()
list(jieba.posseg.cut('预热'))
how, k = sys.argv[1], int(sys.argv[2])
rank = jieba.analyse.extract_tags if how == 'extract_tags' else jieba.analyse.textrank
texts = [open(p, encoding='utf-8').read() for p in sys.argv[3:]]
t = time.perf_counter()
out = [rank(s, topK=k) for s in texts]
print(time.perf_counter() - t)
for words in out: print('\t'.join(words))
)";

bool Jieba(const std::string& sHow, int nTop, const std::vector<std::string>& vecFiles, double& dSeconds,
           std::vector<std::vector<std::string>>& vecWords)
{
    // With -c Python puts "-c" in sys.argv[0], so the method arrives as argument 1, the word count
    // as 2 and the files from 3 on, which is where the script looks for them.
    std::vector<std::string> vecArgs = {"/usr/bin/python3", "-c", kJiebaScript, sHow, std::to_string(nTop)};
    vecArgs.insert(vecArgs.end(), vecFiles.begin(), vecFiles.end());
    std::string sOut;
    if (system_run(vecArgs, nullptr, &sOut) != 1) return false;
    std::istringstream in(sOut);
    std::string sLine;
    if (!std::getline(in, sLine)) return false;
    // The first line of output is the time of the ranking calls alone; every later line holds the
    // words of one file, separated by tabs.
    dSeconds = atof(sLine.c_str());
    vecWords.clear();
    while (std::getline(in, sLine)) {
        std::vector<std::string> vec;
        std::istringstream words(sLine);
        std::string w;
        while (std::getline(words, w, '\t'))
            if (!w.empty()) vec.push_back(w);
        vecWords.push_back(vec);
    }
    // A file without keywords still prints an empty line, so the counts agree when all went well.
    // Precision indexes the lists by document and relies on this.
    return vecWords.size() == vecFiles.size();
}

std::string TempFile(const std::string& sName, const std::string& sText)
{
    const std::string sDir = "/tmp/qv-compbench";
    mkdir(sDir.c_str(), 0755);
    const std::string sPath = sDir + "/" + sName;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to the child process.
    std::ofstream(sPath, std::ios::binary) << sText;
    return sPath;
}

// The words of a plain-text list ("word/tag/weight/freq#").
std::vector<std::string> ListWords(const std::string& sList)
{
    std::vector<std::string> vec;
    std::istringstream in(sList);
    std::string sItem;
    while (std::getline(in, sItem, '#')) {
        // Finds the third slash from the right, so a word may contain slashes itself:
        // "TCP/IP/n/2.5/3" gives "TCP/IP". The empty piece after a final # has no slash and is
        // dropped.
        const size_t n = sItem.rfind('/', sItem.rfind('/', sItem.rfind('/') - 1) - 1);
        if (n != std::string::npos && n > 0) vec.push_back(sItem.substr(0, n));
    }
    return vec;
}

void BM_TopicPluckTop20(benchmark::State& state)
{
    if (!Libs().bReady) return state.SkipWithError("the libraries do not start on the build tree");
    const std::string sText = Joined(1);
    size_t nOut = 0;
    for (auto _ : state) nOut += strlen(Libs().KeyWords(sText.c_str(), 20, 0));
    if (nOut == 0) state.SkipWithError("no keyword");
    // This counter kind multiplies by the iterations and divides by the time, so the value passed
    // is the size for one iteration, in millions of bytes.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(sText.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Jieba(benchmark::State& state, const char* sHow)
{
    const std::string sFile = TempFile("text-1mb.txt", Joined(1));
    double dTotal = 0;
    for (auto _ : state) {
        double dSeconds = 0;
        std::vector<std::vector<std::string>> vecWords;
        if (!Jieba(sHow, 20, {sFile}, dSeconds, vecWords)) return state.SkipWithError("jieba did not run");
        // Only the seconds measured by the script count, which leaves out starting Python and
        // loading the dictionary. This takes effect because the benchmark is registered with
        // UseManualTime.
        state.SetIterationTime(dSeconds);
        dTotal += dSeconds;
    }
    state.counters["MB/s"] = static_cast<double>(1u << 20) * state.iterations() / 1e6 / dTotal;
}

void BM_JiebaExtractTags(benchmark::State& state) { BM_Jieba(state, "extract_tags"); }
void BM_JiebaTextRank(benchmark::State& state) { BM_Jieba(state, "textrank"); }

// The keyword set: "file<TAB>anchor-free reference<TAB>kw,kw,..." per line.
struct KeywordDoc {
    std::string sFile;
    std::set<std::string> setWords;
};

std::vector<KeywordDoc> KeywordSet()
{
    std::vector<KeywordDoc> vec;
    const std::string sDir = std::string(QV_SOURCE_DIR) + "/tests/data/keywords/";
    std::ifstream in(sDir + "keywords.txt");
    std::string sLine;
    while (std::getline(in, sLine)) {
        // Only the first tab splits the line: the part before it is a file name in the same
        // folder, and all that follows is cut at commas. Empty lines, lines starting with # and
        // lines without a tab are passed over.
        const size_t nTab = sLine.find('\t');
        if (sLine.empty() || sLine[0] == '#' || nTab == std::string::npos) continue;
        KeywordDoc d{sDir + sLine.substr(0, nTab), {}};
        std::istringstream words(sLine.substr(nTab + 1));
        std::string w;
        while (std::getline(words, w, ',')) d.setWords.insert(w);
        vec.push_back(d);
    }
    return vec;
}

// ASCII letters lower-cased: the finder counts "Vim" as "vim".
std::string Folded(std::string s)
{
    // The bytes of Chinese characters in UTF-8 are all 0x80 or above, so they never fall into this
    // range and stay as they are.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Precision at 10 over documents [nFrom, nTo), optionally without regard to
// the case of ASCII letters.
double Precision(const std::vector<KeywordDoc>& vecDocs, const std::vector<std::vector<std::string>>& vecFound,
                 size_t nFrom, size_t nTo, bool bFold)
{
    double dSum = 0;
    for (size_t i = nFrom; i < nTo && i < vecDocs.size(); ++i) {
        // Folding can merge two reference words into one entry, as with "Vim" and "vim".
        std::set<std::string> setWant;
        for (const std::string& w : vecDocs[i].setWords) setWant.insert(bFold ? Folded(w) : w);
        int nHit = 0;
        for (size_t k = 0; k < vecFound[i].size() && k < 10; ++k)
            nHit += setWant.count(bFold ? Folded(vecFound[i][k]) : vecFound[i][k]);
        // The divisor is 10 even when fewer words were found: 3 hits among 4 words count as 0.3,
        // so a short list is marked down.
        dSum += nHit / 10.0;
    }
    return nTo > nFrom ? dSum / (nTo - nFrom) : 0;
}

// P@10 of one system: all documents, the tuning half (the first), the
// held-out half, and all without regard to ASCII case.
void PrecisionCounters(benchmark::State& state, const std::string& sName, const std::vector<KeywordDoc>& vecDocs,
                       const std::vector<std::vector<std::string>>& vecFound)
{
    // With an odd count the held-out half gets the extra document: 25 documents split into 12 and
    // 13.
    const size_t n = vecDocs.size(), nHalf = n / 2;
    state.counters["P@10_" + sName] = Precision(vecDocs, vecFound, 0, n, false);
    state.counters["P@10_" + sName + "_tuning"] = Precision(vecDocs, vecFound, 0, nHalf, false);
    state.counters["P@10_" + sName + "_heldout"] = Precision(vecDocs, vecFound, nHalf, n, false);
    state.counters["P@10_" + sName + "_nocase"] = Precision(vecDocs, vecFound, 0, n, true);
}

double Overlap(const std::vector<std::vector<std::string>>& a, const std::vector<std::vector<std::string>>& b)
{
    // Averages the shared words per document over a fixed 10, so two lists with 4 words in common
    // give 0.4. Both sides are expected to hold the top 10 words.
    double dSum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const std::set<std::string> setB(b[i].begin(), b[i].end());
        int n = 0;
        for (const std::string& w : a[i]) n += setB.count(w);
        dSum += n / 10.0;
    }
    return a.empty() ? 0 : dSum / a.size();
}

void BM_KeywordPrecision(benchmark::State& state)
{
    if (!Libs().bReady) return state.SkipWithError("the libraries do not start on the build tree");
    const std::vector<KeywordDoc> vecDocs = KeywordSet();
    if (vecDocs.empty()) return state.SkipWithError("no keyword set");
    std::vector<std::string> vecFiles;
    for (const KeywordDoc& d : vecDocs) vecFiles.push_back(d.sFile);
    std::vector<std::vector<std::string>> vecOurs, vecTags, vecRank;
    for (auto _ : state) {
        // Cleared in each pass, so that the lists stay aligned with the documents if the loop runs
        // more than once.
        vecOurs.clear();
        for (const std::string& sFile : vecFiles) {
            std::ifstream in(sFile, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            vecOurs.push_back(ListWords(Libs().KeyWords(text.str().c_str(), 10, 0)));
        }
    }
    double d = 0;
    // The peers run after the loop, so the time reported for this benchmark covers only reading
    // the files and our own calls. The seconds returned in d are not used.
    if (!Jieba("extract_tags", 10, vecFiles, d, vecTags) || !Jieba("textrank", 10, vecFiles, d, vecRank))
        return state.SkipWithError("jieba did not run");
    PrecisionCounters(state, "ours", vecDocs, vecOurs);
    PrecisionCounters(state, "extract_tags", vecDocs, vecTags);
    PrecisionCounters(state, "textrank", vecDocs, vecRank);
    state.counters["overlap_tags"] = Overlap(vecOurs, vecTags);
    state.counters["overlap_textrank"] = Overlap(vecOurs, vecRank);
    state.counters["documents"] = static_cast<double>(vecDocs.size());
}

void NewWords(benchmark::State& state, bool bBatch)
{
    if (!Libs().bReady) return state.SkipWithError("the libraries do not start on the build tree");
    const int nMB = static_cast<int>(state.range(0));
    const std::vector<std::string>& vecLines = Lines(nMB);
    // The batch run feeds single lines and needs no joined text, so it does not carry a second
    // copy of the corpus in memory.
    const std::string sText = bBatch ? std::string() : Joined(nMB);
    // The text must be loaded before this point: the peak is reset and the starting size read with
    // it already in memory, so the difference between them shows what the run itself adds.
    ResetPeak();
    const long nBefore = ProcStatusKiB("VmRSS");
    size_t nOut = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (bBatch) {
            Libs().BatchStart();
            for (const std::string& l : vecLines) Libs().BatchAddMem(l.c_str());
            // The result is asked for once, after all lines are in, so the time per megabyte
            // covers both the adding and the final listing.
            nOut += strlen(Libs().BatchResult(0));
        } else {
            nOut += strlen(Libs().NewWords(sText.c_str(), -1, 0));
        }
    }
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (nOut == 0) state.SkipWithError("no new word");
    // Read before the closing BatchStart call, so nothing done there can enter the memory figures.
    const long nPeak = ProcStatusKiB("VmHWM");
    state.counters["s_per_MB"] = dSeconds / static_cast<double>(state.iterations()) / nMB;
    state.counters["peak_MB"] = nPeak / 1024.0;
    state.counters["peak_over_start_MB"] = (nPeak - nBefore) / 1024.0;
    if (bBatch) Libs().BatchStart();
}

void BM_NewWordBatch(benchmark::State& state) { NewWords(state, true); }
void BM_NewWordsOneCall(benchmark::State& state) { NewWords(state, false); }

}  // namespace

BENCHMARK(BM_TopicPluckTop20)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JiebaExtractTags)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JiebaTextRank)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordPrecision)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// The arguments are megabytes of text and arrive as state.range(0). With a single iteration per
// size, each peak belongs to one run.
BENCHMARK(BM_NewWordBatch)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewWordsOneCall)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
