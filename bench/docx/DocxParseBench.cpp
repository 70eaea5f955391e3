// Unpacking and parsing a generated 200-page report: about 25 paragraphs and
// one small table per page, headings every few pages, mixed Chinese and
// English text, styles, a header and a footer.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <string>

#include "BrowseDir/BrowseDir.h"
#include "Docx/DocxParser.h"

namespace {

std::string Run(const std::string& sText, const std::string& sFont) {
    return "<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"" + sFont +
           "\"/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">" + sText + "</w:t></w:r>";
}

std::string Para(const std::string& sText, const std::string& sStyle = "") {
    std::string s = "<w:p w:rsidR=\"00A1B2C3\"><w:pPr>";
    if (!sStyle.empty()) s += "<w:pStyle w:val=\"" + sStyle + "\"/>";
    return s + "<w:spacing w:line=\"360\"/></w:pPr>" + Run(sText, u8"宋体") + Run(" (English part)", u8"宋体") + "</w:p>";
}

std::string MakeDocument(int nPages) {
    std::string body;
    for (int page = 0; page < nPages; ++page) {
        if (page % 5 == 0) body += Para(u8"第" + std::to_string(page / 5 + 1) + u8"章 研究内容", "Heading1");
        body += Para(std::to_string(page + 1) + u8".1 小节标题", "Heading2");
        for (int i = 0; i < 25; ++i)
            body += Para(u8"这是第" + std::to_string(page) + u8"页的第" + std::to_string(i) +
                         u8"段正文，报告说明了项目的进展和经费的使用情况。");
        body += Para(u8"表" + std::to_string(page + 1) + u8" 经费");
        body += "<w:tbl><w:tblPr/>";
        for (int r = 0; r < 3; ++r) {
            body += "<w:tr>";
            for (int c = 0; c < 3; ++c) body += "<w:tc><w:tcPr/>" + Para(u8"单元" + std::to_string(r * 3 + c)) + "</w:tc>";
            body += "</w:tr>";
        }
        body += "</w:tbl>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

const char* kStyles =
    "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
    "<w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"Heading2\">"
    "<w:name w:val=\"heading 2\"/><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:style></w:styles>";

bool WritePackage(const std::string& sPath, const std::string& sDocument) {
    const std::pair<std::string, std::string> entries[] = {
        {"word/document.xml", sDocument},
        {"word/styles.xml", kStyles},
        {"word/header1.xml", "<w:hdr>" + Para(u8"年度报告") + "</w:hdr>"},
        {"word/footer1.xml", "<w:ftr>" + Para(u8"第 1 页") + "</w:ftr>"},
    };
    zipFile zf = zipOpen64(sPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    for (const auto& e : entries) {
        zip_fileinfo info = {};
        zipOpenNewFileInZip64(zf, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zf, e.second.data(), static_cast<unsigned>(e.second.size()));
        zipCloseFileInZip(zf);
    }
    return zipClose(zf, nullptr) == ZIP_OK;
}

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
