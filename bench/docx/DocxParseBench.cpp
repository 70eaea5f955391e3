// Unpacking and parsing a generated 200-page report: about 25 paragraphs and
// one small table per page, headings every few pages, mixed Chinese and
// English text, styles, a header and a footer.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BrowseDir/BrowseDir.h"
#include "Docx/DocxParser.h"
#include "BenchReport.h"

namespace {

using namespace benchreport;

void BM_ParseReport200Pages(benchmark::State& state) {
    char sDir[] = "/tmp/qv_docx_bench_XXXXXX";
    if (!mkdtemp(sDir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string sFile = std::string(sDir) + "/report.docx";
    if (!WritePackage(sFile, MakeDocument(200))) {
        state.SkipWithError("cannot write the package");
        return;
    }
    size_t nParagraphs = 0;
    for (auto _ : state) {
        CDocxParser parser;
        if (parser.ReadDocx(sFile.c_str()) != 1 || parser.ParseStruct(1, nullptr, true) != 1) {
            state.SkipWithError("parse failed");
            break;
        }
        nParagraphs = parser.m_vecParagraph.size();
        benchmark::DoNotOptimize(parser.m_mapParaId2Index.size());
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["paragraphs"] = static_cast<double>(nParagraphs);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    gfn_bCleanDirectory(sDir, "*.*");
}
BENCHMARK(BM_ParseReport200Pages)->Unit(benchmark::kMillisecond);

// Tables nested state.range(0) deep, one paragraph per level: the table and
// its close tags are matched in one pass however deep the nesting.
void BM_ParseNestedTables(benchmark::State& state) {
    char sDir[] = "/tmp/qv_docx_bench_XXXXXX";
    if (!mkdtemp(sDir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string sOpen, sClose;
    for (int64_t i = 0; i < state.range(0); ++i) {
        sOpen += "<w:tbl><w:tr><w:tc>" + Para(u8"嵌套单元");
        sClose += "</w:tc></w:tr></w:tbl>";
    }
    std::string sFile = std::string(sDir) + "/nested.docx";
    if (!WritePackage(sFile, "<w:document><w:body>" + sOpen + sClose + "</w:body></w:document>")) {
        state.SkipWithError("cannot write the package");
        return;
    }
    for (auto _ : state) {
        CDocxParser parser;
        if (parser.ReadDocx(sFile.c_str()) != 1 || parser.ParseStruct(1, nullptr, false) != 1) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(parser.m_vecTable.size());
    }
    gfn_bCleanDirectory(sDir, "*.*");
}
BENCHMARK(BM_ParseNestedTables)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
