// classifier_exec over 5 MB of Chinese manual pages (GBK) with rule sets of
// 100 and 1,000 rules made of words of those pages, against
// `grep -F -o -f` listing the same rule words in the same text, run in the
// same process through system_run.
//
// Throughput counts the bytes of the pages, over processor time: the
// classifier's in this process, grep's as its own user and system time (the
// machine is shared, so wall time says little). "per_doc" is the time of one
// page's classification.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "CodeTrans/Iconv.h"
#include "Corpus.h"
#include "QVClassifier.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/PrivateDir.h"
#include "Utility/Process.h"

namespace {

constexpr size_t kTextBytes = 5u << 20;

struct Pages {
    std::vector<std::string> vecText;  // GBK
    size_t nBytes = 0;
    std::vector<std::string> vecWord;  // candidate rule words, most frequent first
    CPrivateDir dir;
};

bool IsLead(unsigned char c) { return c >= 0x81 && c != 0xFF; }

// Two- and three-character runs of Chinese text, by how often they occur.
std::vector<std::string> FrequentWords(const std::vector<std::string>& vecText)
{
    std::map<std::string, int> mapCount;
    for (const std::string& s : vecText) {
        for (size_t i = 0; i + 1 < s.size();) {
            if (!IsLead(static_cast<unsigned char>(s[i]))) {
                ++i;
                continue;
            }
            for (size_t nChars : {2, 3}) {
                bool bChinese = i + 2 * nChars <= s.size();
                for (size_t k = 0; bChinese && k < nChars; ++k)
                    bChinese = static_cast<unsigned char>(s[i + 2 * k]) >= 0xB0;  // characters, not symbols
                if (bChinese) mapCount[s.substr(i, 2 * nChars)]++;
            }
            i += 2;
        }
    }
    std::vector<std::pair<int, std::string>> vecByCount;
    for (const auto& e : mapCount)
        if (e.second >= 3) vecByCount.emplace_back(-e.second, e.first);
    std::sort(vecByCount.begin(), vecByCount.end());
    std::vector<std::string> vecWord;
    for (const auto& e : vecByCount) vecWord.push_back(e.second);
    return vecWord;
}

Pages& ThePages()
{
    static Pages p;
    if (!p.vecText.empty()) return p;
    {
        for (const corpus::Document& doc : corpus::ReadManPages()) {
            std::string sGBK;
            IconvConvert("GBK", "UTF-8", doc.sText.data(), doc.sText.size(), sGBK);
            if (sGBK.empty()) continue;
            p.nBytes += sGBK.size();
            p.vecText.push_back(std::move(sGBK));
            if (p.nBytes >= kTextBytes) break;
        }
        p.vecWord = FrequentWords(p.vecText);
        p.dir.Create();
        std::string sAll;
        for (const std::string& s : p.vecText) sAll += s + "\n";
        gfn_bWriteFile(p.dir.File("pages.txt").c_str(), sAll.c_str());
    }
    return p;
}

// nRules rules of four words each, spread over the frequency ranks so that
// common and rare words mix; OR, AND and NEAR rules in turn. Writes the rule
// file and the word list for grep; returns the rule file.
std::string WriteRuleSet(Pages& p, int nRules)
{
    const size_t nWords = static_cast<size_t>(nRules) * 4;
    const size_t nStep = std::max<size_t>(1, p.vecWord.size() / nWords);
    std::vector<std::string> vecWord;
    for (size_t i = 0; i < p.vecWord.size() && vecWord.size() < nWords; i += nStep) vecWord.push_back(p.vecWord[i]);
    std::string sXml = "<r><certainty>0.5</certainty><rules><rulenum>" + std::to_string(nRules) + "</rulenum>\n";
    std::string sList;
    for (int k = 0; k < nRules; ++k) {
        auto w = [&](int j) { return vecWord[(static_cast<size_t>(k) * 4 + static_cast<size_t>(j)) % vecWord.size()]; };
        const char* sTop = k % 3 == 0 ? "OR" : k % 3 == 1 ? "AND" : "NEAR20";
        sXml += "<rule id=\"" + std::to_string(k) + "\"><classid>c" + std::to_string(k % 50) + "</classid><toprule>" +
                sTop + "</toprule><effectvalue>1</effectvalue><imperfectvsmsim>0</imperfectvsmsim><subrules>"
                "<subrulenum>2</subrulenum><subrule id=\"1\"><operator>OR/TEXT/2</operator><value>" +
                w(0) + " " + w(1) + " " + w(2) + "</value></subrule><subrule id=\"2\"><operator>AND/CONTENT/1</operator><value>" +
                w(3) + "</value></subrule></subrules></rule>\n";
        for (int j = 0; j < 4; ++j) sList += w(j) + "\n";
    }
    sXml += "</rules></r>\n";
    const std::string sName = "rules" + std::to_string(nRules);
    gfn_bWriteFile(p.dir.File(sName + ".xml").c_str(), sXml.c_str());
    gfn_bWriteFile(p.dir.File(sName + ".words").c_str(), sList.c_str());
    return p.dir.File(sName + ".xml");
}

void BM_Classify(benchmark::State& state)
{
    Pages& p = ThePages();
    const std::string sRules = WriteRuleSet(p, static_cast<int>(state.range(0)));
    g_bLog = false;
    if (!classifier_init(sRules.c_str(), p.dir.Path().c_str(), 0)) {
        state.SkipWithError(classifier_GetLastErrorMsg());
        return;
    }
    size_t nClassed = 0;
    for (auto _ : state) {
        for (const std::string& s : p.vecText) {
            const char* sResult = classifier_exec("", s.c_str(), 1);
            nClassed += *sResult != '\0';
            benchmark::DoNotOptimize(sResult);
        }
    }
    classifier_exit();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.nBytes));
    state.counters["per_doc"] = benchmark::Counter(static_cast<double>(state.iterations() * p.vecText.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["classed"] = static_cast<double>(nClassed) / static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(p.vecText.size());
}

// Loading a rule set: the file's lookups and the dictionary.
void BM_LoadRules(benchmark::State& state)
{
    Pages& p = ThePages();
    const std::string sRules = WriteRuleSet(p, static_cast<int>(state.range(0)));
    g_bLog = false;
    for (auto _ : state) {
        if (!classifier_init(sRules.c_str(), p.dir.Path().c_str(), 0)) {
            state.SkipWithError(classifier_GetLastErrorMsg());
            return;
        }
        classifier_exit();
    }
}

// User and system time of the ended children: grep's own work, without
// this process's waiting.
double ChildCpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_GrepFixedWords(benchmark::State& state)
{
    Pages& p = ThePages();
    WriteRuleSet(p, static_cast<int>(state.range(0)));
    const std::string sWords = p.dir.File("rules" + std::to_string(state.range(0)) + ".words");
    // Bytes, not characters: the same matching the classifier's dictionary does.
    setenv("LC_ALL", "C", 1);
    size_t nOut = 0;
    for (auto _ : state) {
        std::string sOut;
        const double dBefore = ChildCpuSeconds();
        if (system_run({"grep", "-F", "-o", "-f", sWords, p.dir.File("pages.txt")}, nullptr, &sOut) != 1) {
            state.SkipWithError("grep failed");
            return;
        }
        state.SetIterationTime(ChildCpuSeconds() - dBefore);
        nOut = sOut.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.nBytes));
    state.counters["out_bytes"] = static_cast<double>(nOut);
}

}  // namespace

BENCHMARK(BM_Classify)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoadRules)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepFixedWords)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();

BENCHMARK_MAIN();
