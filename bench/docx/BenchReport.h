/*
 * Builds the XML of a synthetic Word report in memory and packs it into a .docx zip with minizip.
 * MakeDocument strings together paragraphs from Para, which wraps two Run calls, and the caller
 * hands the finished XML to WritePackage, which adds the styles, a header and a footer. Text goes
 * into the markup unescaped, so callers must pass strings that are already valid XML content.
 */
#ifndef QV_BENCH_DOCX_BENCHREPORT_H
#define QV_BENCH_DOCX_BENCHREPORT_H

// The generated report of the document benchmarks: about 25 paragraphs and
// one small table per page, headings every few pages, mixed Chinese and
// English text, styles, a header and a footer.

#include <zip.h>

#include <string>
#include <utility>

namespace benchreport {

inline std::string Run(const std::string& sText, const std::string& sFont) {
    return "<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"" + sFont +
           "\"/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">" + sText + "</w:t></w:r>";
}

inline std::string Para(const std::string& sText, const std::string& sStyle = "") {
    std::string s = "<w:p w:rsidR=\"00A1B2C3\"><w:pPr>";
    if (!sStyle.empty()) s += "<w:pStyle w:val=\"" + sStyle + "\"/>";
    return s + "<w:spacing w:line=\"360\"/></w:pPr>" + Run(sText, u8"宋体") + Run(" (English part)", u8"宋体") + "</w:p>";
}

// Each page gives 36 paragraphs: one Heading2, 25 of body text, a caption and nine table cells. A
// chapter heading is added on pages 0, 5, 10 and so on, so 200 pages make 200 * 36 + 40 = 7,240
// paragraphs.
inline std::string MakeDocument(int nPages) {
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

// The styleId values must match the Heading1 and Heading2 that MakeDocument passes to Para. Sizes
// are in half-points, so 32 means 16 pt.
inline const char* kStyles =
    "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
    "<w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"Heading2\">"
    "<w:name w:val=\"heading 2\"/><w:rPr><w:sz w:val=\"28\"/></w:rPr></w:style></w:styles>";

inline bool WritePackage(const std::string& sPath, const std::string& sDocument) {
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
    // zipClose writes the central directory, without which the package cannot be opened, so its
    // result decides the return value.
    return zipClose(zf, nullptr) == ZIP_OK;
}

}  // namespace benchreport

#endif
