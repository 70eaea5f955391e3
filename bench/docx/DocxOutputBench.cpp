// The document files and the HTML view of a 5,600-paragraph document (about
// 200 pages): marking and paging the converter's web page, writing the XML
// and JSON pairs, and reloading the XML pair.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BrowseDir/BrowseDir.h"
#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"

namespace {

// Keep this a multiple of 200: the constructor closes a section's div only at i % 200 == 199, so
// 5,600 gives 28 closed sections.
const int kParagraphs = 5600;

class CBenchDocument {
public:
    CBenchDocument() {
        // mkdtemp fills in the X characters in place, so the name must be a writable array. If it
        // fails, m_sDir stays empty and m_bReady false, which the destructor and the benchmarks
        // test.
        char sDir[] = "/tmp/qv_docx_out_bench_XXXXXX";
        if (!mkdtemp(sDir)) return;
        m_sDir = sDir;
        // A first id of 0 would make the whole body one page.
        std::string sText = "\n", sPage = "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">"
                                   "</head><body lang=ZH-CN>";
        for (int i = 0; i < kParagraphs; ++i) {
            if (i % 200 == 0) sPage += "<div class=WordSection" + std::to_string(i / 200 + 1) + ">";
            // The same sentence goes into both files, so every paragraph of the text has its
            // counterpart in the web page.
            std::string sLine = u8"这是第" + std::to_string(i) + u8"段正文，报告说明了项目的进展和经费的使用情况 (part " +
                                std::to_string(i) + ").";
            sText += sLine + "\n";
            sPage += u8"<p class=MsoNormal><span style='font-size:12.0pt;font-family:宋体'>" + sLine + "</span></p>\r\n";
            if (i % 200 == 199) sPage += "</div>";
        }
        sPage += "</body></html>";
        std::string sGbk;
        // The page is built as UTF-8 but its head declares gb2312, so the bytes are converted
        // before they are written.
        UTF8ToANSI(sPage.c_str(), sGbk);
        Write(m_sDir + "/report.txt", sText);
        Write(m_sDir + "/report.htm", sGbk);
        m_bReady = parser.ImportText((m_sDir + "/report.txt").c_str(), 0) == 1;
    }
    ~CBenchDocument() {
        if (!m_sDir.empty()) gfn_bCleanDirectory(m_sDir.c_str(), "*.*");
    }
    bool Ready() const { return m_bReady; }
    const std::string& Dir() const { return m_sDir; }

    CDocxParser parser;

private:
    static void Write(const std::string& sPath, const std::string& sData) {
        FILE* fp = fopen(sPath.c_str(), "wb");
        if (!fp) return;
        fwrite(sData.data(), 1, sData.size(), fp);
        fclose(fp);
    }

    std::string m_sDir;
    bool m_bReady = false;
};

// The local static is built on the first call and shared by all benchmarks here, so the setup
// stays out of the timed loops and its folder lives until the process exits. Whatever one
// benchmark changes in the parser is seen by the next.
CBenchDocument& Document() {
    static CBenchDocument doc;
    return doc;
}

// ru_maxrss is the high-water mark of the whole process and never falls, so a benchmark's figure
// includes the peaks of those run before it. Linux reports it in KiB: 204,800 becomes 200 MiB.
void PeakRss(benchmark::State& state) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_MarkAndPageHtml(benchmark::State& state) {
    CBenchDocument& doc = Document();
    if (!doc.Ready()) {
        state.SkipWithError("no document");
        return;
    }
    for (auto _ : state) {
        if (doc.parser.GenerateDocHtm(nullptr) != 1) {
            state.SkipWithError("marking failed");
            break;
        }
        benchmark::DoNotOptimize(doc.parser.m_vecHtmlText.size());
    }
    state.counters["pages"] = static_cast<double>(doc.parser.m_vecHtmlText.size());
    state.counters["html_MB"] = static_cast<double>(doc.parser.m_sHtmlText.size()) / 1e6;
    PeakRss(state);
}
BENCHMARK(BM_MarkAndPageHtml)->Unit(benchmark::kMillisecond);

void BM_WriteDocumentFiles(benchmark::State& state) {
    CBenchDocument& doc = Document();
    if (!doc.Ready()) {
        state.SkipWithError("no document");
        return;
    }
    // Format 0 is the one BM_ReloadXml writes before it reads report.xml.
    int nFormat = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!doc.parser.GetXMLFile(nFormat)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    PeakRss(state);
}
BENCHMARK(BM_WriteDocumentFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReloadXml(benchmark::State& state) {
    CBenchDocument& doc = Document();
    // The XML is written here, outside the timed loop, so this benchmark also works when a filter
    // leaves BM_WriteDocumentFiles out.
    if (!doc.Ready() || !doc.parser.GetXMLFile(0)) {
        state.SkipWithError("no document");
        return;
    }
    std::string sXml = doc.Dir() + "/report.xml";
    size_t nParagraphs = 0;
    for (auto _ : state) {
        // A fresh parser for each pass keeps the shared one untouched; its construction and
        // destruction are part of the measured time.
        CDocxParser loaded;
        if (loaded.LoadDocResult(sXml.c_str()) == 0) {
            state.SkipWithError("reload failed");
            break;
        }
        nParagraphs = loaded.m_vecParagraph.size();
    }
    state.counters["paragraphs"] = static_cast<double>(nParagraphs);
    PeakRss(state);
}
BENCHMARK(BM_ReloadXml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
