#ifndef QV_TESTS_DOCX_TESTUTIL_H
#define QV_TESTS_DOCX_TESTUTIL_H

// Small Word packages written by the tests with minizip's zip writer.

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "Docx/DocxParser.h"
#include "TestSupport.h"

namespace docxtest {

typedef std::vector<std::pair<std::string, std::string>> Entries;

// Writes the entries (name, content) as a deflated zip; false on failure.
inline bool WriteZip(const std::string& sPath, const Entries& entries) {
    zipFile zf = zipOpen64(sPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool bOk = true;
    for (const auto& e : entries) {
        zip_fileinfo info = {};
        bOk = bOk && zipOpenNewFileInZip64(zf, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1) == ZIP_OK;
        bOk = bOk && zipWriteInFileInZip(zf, e.second.data(), static_cast<unsigned>(e.second.size())) == ZIP_OK;
        bOk = bOk && zipCloseFileInZip(zf) == ZIP_OK;
    }
    return zipClose(zf, nullptr) == ZIP_OK && bOk;
}

inline std::string DocumentXml(const std::string& sBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           sBody + "</w:body></w:document>";
}

// One paragraph with one run per text.
inline std::string Para(const std::string& sText, const std::string& sProps = "") {
    std::string s = "<w:p>";
    if (!sProps.empty()) s += "<w:pPr>" + sProps + "</w:pPr>";
    return s + "<w:r><w:t>" + sText + "</w:t></w:r></w:p>";
}

inline std::string Relations(const std::string& sItems) {
    return "<?xml version=\"1.0\"?><Relationships>" + sItems + "</Relationships>";
}

inline std::string Relation(const std::string& sId, const std::string& sType, const std::string& sTarget) {
    return "<Relationship Id=\"" + sId + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           sType + "\" Target=\"" + sTarget + "\"/>";
}

// Writes a package into the folder as "doc.docx", unpacks and parses it.
inline int ParsePackage(CDocxParser& parser, const qvtest::TempDir& dir, Entries entries, int nDocType = 0,
                        bool bHtmlNeeded = true) {
    std::string sFile = dir.File("doc.docx");
    if (!WriteZip(sFile, entries)) return -100;
    int rc = parser.ReadDocx(sFile.c_str());
    if (rc != 1) return rc;
    return parser.ParseStruct(nDocType, nullptr, bHtmlNeeded);
}

inline int ParseBody(CDocxParser& parser, const qvtest::TempDir& dir, const std::string& sBody, Entries extra = {},
                     int nDocType = 0) {
    extra.insert(extra.begin(), {"word/document.xml", DocumentXml(sBody)});
    return ParsePackage(parser, dir, extra, nDocType);
}

// Offset of the n-th occurrence (0-based) of a pattern in the document part.
inline uint32_t OffsetOf(const std::string& sXml, const std::string& sPat, int n = 0) {
    size_t pos = sXml.find(sPat);
    while (n-- > 0 && pos != std::string::npos) pos = sXml.find(sPat, pos + 1);
    return static_cast<uint32_t>(pos);
}

}  // namespace docxtest

#endif
