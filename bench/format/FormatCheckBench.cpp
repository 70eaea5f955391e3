// The structure and format check of the generated 200-page report against
// parsing it, and template lookup in a store of 1,000 templates.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>

#include "BenchReport.h"
#include "BrowseDir/BrowseDir.h"
#include "Docx/DocFormat.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxTemplate.h"
#include "Utility/Global.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/DocFormatCheck.h"

namespace {

using namespace benchreport;

// A folder with the report, a sample of its kind and a template store.
struct Fixture {
    // Makes the folder tree first, parents before children because mkdir creates one level only,
    // then the two packages. bOk becomes true only when both are written; the sample has the
    // report's layout at 10 pages instead of 200.
    Fixture()
    {
        g_bLog = false;
        char sDir[] = "/tmp/qv_format_bench_XXXXXX";
        if (!mkdtemp(sDir)) return;
        sRoot = sDir;
        mkdir((sRoot + "/data").c_str(), 0755);
        mkdir((sRoot + "/data/template").c_str(), 0755);
        sReport = sRoot + "/report.docx";
        sSample = sRoot + "/sample.docx";
        bOk = WritePackage(sReport, MakeDocument(200)) && WritePackage(sSample, MakeDocument(10));
    }
    // Each benchmark function holds its own Fixture, so this also cleans up on the early returns.
    // An empty sRoot means no folder was made.
    ~Fixture()
    {
        if (!sRoot.empty()) gfn_bCleanDirectory(sRoot.c_str(), "*.*");
    }
    std::string sRoot, sReport, sSample;
    bool bOk = false;
};

bool Parse(CDocxParser& parser, const std::string& sFile)
{
    return parser.ReadDocx(sFile.c_str()) == 1 && parser.ParseStruct(1, nullptr, true) == 1;
}

// 1,000 templates sharing one text: 20 report types, 50 organizations, 7
// areas and 3 arguments.
bool Fill1000(CDocxTemplate& store, const std::string& sSample)
{
    // Success is 0 here, while Save and the parser calls report it as 1.
    if (store.ImportTemplate(1, "org0", "area0", "argu0", sSample.c_str()) != 0) return false;
    // A copy, not a reference: push_back below may reallocate the vector and would leave a
    // reference dangling.
    const _tTemplateOrg first = store.m_vecTemplateOrg[0];
    // Starts at 1 because the import made the first entry. The remainders spread the keys: i = 123
    // gives type 3, org23, area4 and argu0. They repeat together only after 2,100 steps, so the
    // generated entries all differ.
    for (int i = 1; i < 1000; ++i) {
        _tTemplateOrg t = first;
        t.reportType = i % 20;
        t.organization = "org" + std::to_string(i % 50);
        t.area = "area" + std::to_string(i % 7);
        t.argu = "argu" + std::to_string(i % 3);
        store.m_vecTemplateOrg.push_back(t);
    }
    return store.Save() == 1 && store.GetCount() == 1000;
}

// The baseline for BM_CheckReport200Pages: the same report and the same Parse call, but with the
// parse timed.
void BM_ParseReport200Pages(benchmark::State& state)
{
    Fixture f;
    if (!f.bOk) return state.SkipWithError("cannot write the report");
    for (auto _ : state) {
        CDocxParser parser;
        if (!Parse(parser, f.sReport)) return state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parser.m_vecParagraph.size());
    }
}
BENCHMARK(BM_ParseReport200Pages)->Unit(benchmark::kMillisecond);

// Contents, structure and template check of one parsed report (the parse is
// not timed).
void BM_CheckReport200Pages(benchmark::State& state)
{
    // Declared before the checker, so it is destroyed after it and the folder outlives the object
    // that was given its path.
    Fixture f;
    if (!f.bOk) return state.SkipWithError("cannot write the report");
    CDocFormatCheck checker(f.sRoot.c_str());
    // The sample is imported under type 1, the same type that Check is asked for in the loop.
    if (checker.ImportTemplate(f.sSample.c_str(), 1, "*", "*", "*") != 0)
        return state.SkipWithError("cannot import the sample");
    size_t nFindings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CDocxParser parser;
        // The result is kept and tested after ResumeTiming, so no path leaves the loop with the
        // timer paused.
        const bool bParsed = Parse(parser, f.sReport);
        state.ResumeTiming();
        if (!bParsed) return state.SkipWithError("parse failed");
        CCheckResult results;
        if (checker.Check(&parser, &results, 1) != 1) return state.SkipWithError("no template");
        nFindings = results.m_vecResult.size();
    }
    state.counters["findings"] = static_cast<double>(nFindings);
}
BENCHMARK(BM_CheckReport200Pages)->Unit(benchmark::kMillisecond);

// Non-precise lookups in a store of 1,000 templates; the chosen template is
// loaded into a format as the check does.
void BM_FindTemplate1000(benchmark::State& state)
{
    Fixture f;
    if (!f.bOk) return state.SkipWithError("cannot write the sample");
    CDocxTemplate store(f.sRoot.c_str());
    if (!Fill1000(store, f.sSample)) return state.SkipWithError("cannot make the store");
    // A fixed seed gives the same sequence of requests in every run, which keeps timings
    // comparable.
    std::mt19937 rng(7);
    int nFound = 0;
    for (auto _ : state) {
        const unsigned r = rng();
        // Organizations 50 to 59, areas 7 and 8 and argument 3 are not in the store, so about one
        // request in six names an unknown organization.
        const std::string sOrg = "org" + std::to_string(r % 60);  // some unknown
        const std::string sArea = "area" + std::to_string(r % 9), sArgu = "argu" + std::to_string(r % 4);
        CDocFormat format;
        // An id of 0 or more counts as found; the comparison adds 1 or 0.
        nFound += store.FindTemplate(static_cast<int>(r % 20), sOrg.c_str(), sArea.c_str(), sArgu.c_str(), format) >= 0;
        benchmark::DoNotOptimize(format.IsEmpty());
    }
    // kAvgIterations divides by the iteration count, so the counter is the share of lookups that
    // found a template, from 0 to 1.
    state.counters["found"] = benchmark::Counter(nFound, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindTemplate1000)->Unit(benchmark::kMicrosecond);

// The choice alone, on the index, without loading a text.
void BM_FindTemplateIdOnly1000(benchmark::State& state)
{
    Fixture f;
    if (!f.bOk) return state.SkipWithError("cannot write the sample");
    CDocxTemplate store(f.sRoot.c_str());
    if (!Fill1000(store, f.sSample)) return state.SkipWithError("cannot make the store");
    // The same seed and one draw per pass, as in BM_FindTemplate1000, so both ask for the same
    // types and organizations in the same order. Area and argument are fixed here.
    std::mt19937 rng(7);
    for (auto _ : state) {
        const unsigned r = rng();
        const std::string sOrg = "org" + std::to_string(r % 60);
        benchmark::DoNotOptimize(store.FindTemplate(static_cast<int>(r % 20), sOrg.c_str(), "area1", "argu1", false));
    }
}
BENCHMARK(BM_FindTemplateIdOnly1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
