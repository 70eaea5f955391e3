// Import of a file of any format into the document model, through the
// converters of the data folder, and the template information.

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <json/json.h>

#include "BrowseDir/BrowseDir.h"
#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxScan.h"
#include "Docx/DocxText.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/ItemValue.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"
#include "Utility/PrivateDir.h"
#include "Utility/StrUtility.h"

namespace {

// A progress line: standard output and the ordinary log, through the last
// error text as the rest of the system does.
void Progress(const std::string& sLine, bool bStdout = true) {
    // Whatever g_sLastErrorMessage held before this call is lost, so a text that must outlast the
    // progress lines has to be stored after the last of them.
    g_sLastErrorMessage = sLine;
    if (bStdout) {
        printf("%s\r\n", sLine.c_str());
        fflush(stdout);
    }
    WriteLog(sLine);
}

std::string DataFile(const char* sRelative) { return g_sDataPath + "/" + sRelative; }

// The parameter is a copy, because toLower changes its argument in place and callers still need
// the original spelling, for instance for file names.
std::string Lower(std::string s) {
    toLower(s);
    return s;
}

// compare clips the range to the length of s, so a string shorter than the prefix is simply
// unequal and an empty one does no harm. "docx" and "docm" both start with "doc".
bool StartsWith(const std::string& s, const char* sPrefix) { return s.compare(0, strlen(sPrefix), sPrefix) == 0; }

// The JSON form of a string value, through the one JSON writer.
std::string JsonQuoted(const std::string& s) {
    // The writer supplies the quotes and the escapes. Line ends after the value are cut off, so
    // that the caller can put a comma right behind it.
    std::string sOut = WriteJson2StrCompact(Json::Value(s));
    while (!sOut.empty() && sOut.back() == '\n') sOut.pop_back();
    return sOut;
}

}  // namespace

// Runs the converter into m_convertDir, puts the HTML view beside sDocName and returns the path of
// the docx package, or an empty string if there is none. sFile is what gets converted, while
// sDocName only decides where the view goes; the two differ when sFile is itself the output of
// another converter. A returned package may lie in m_convertDir, so the caller must finish reading
// it before removing that folder.
std::string CDocxParser::ConvertToPackage(const std::string& sFile, const std::string& sDocName, const char* sWorkDir) {
    std::string sFolder, sName, sExt;
    GetPathFile(sFile.c_str(), sFolder, sName, sExt);
    std::string sDocFolder, sDocBase, sDocExt;
    GetPathFile(sDocName.c_str(), sDocFolder, sDocBase, sDocExt);
    std::string sHtm = sDocFolder + "/" + sDocBase + ".htm";
    bool bDocx = Lower(sExt) == "docx";
    // The order of the test matters: without the folder there is no place for the output, and the
    // converter is not started. The input is passed as an absolute path because the converter gets
    // a working folder of its own, against which a relative name would be resolved.
    bool bRan = m_convertDir.Create() &&
                RunConverter({DataFile("Doc2Docx.exe"), "hx", AbsolutePath(sFile), m_convertDir.Path()}, sWorkDir) == 1;
    std::string sMadeHtm = m_convertDir.File(sName + ".htm");
    if (bRan && IsToolOutput(sMadeHtm)) {
        // A failed copy costs only the HTML view: the error is recorded and the package is still
        // returned below.
        if (FileCopy(sMadeHtm.c_str(), sHtm.c_str(), 1 << 16) != 1) docx::SetError("Cannot write file " + sHtm);
    } else {
        // An HTML view left by an earlier run must not pass for this document's.
        unlink(sHtm.c_str());
    }
    // A docx is its own package, so it is returned even when the converter did not run; what the
    // converter adds for it is the HTML view.
    if (bDocx) return sFile;
    std::string sPackage = m_convertDir.File(sName + ".docx");
    if (!bRan || !IsToolOutput(sPackage)) return std::string();
    return sPackage;
}

// Conversion alone, with no parsing. The returned pointer is into m_sResult and holds until that
// member changes. m_convertDir is not removed here, since the package just made lies in it.
// Failure gives nullptr, unlike ImportPackage, which gives an empty string.
const char* CDocxParser::Doc2Docx(const char* sFilenameO) {
    std::string sFile = sFilenameO ? sFilenameO : "";
    std::string sExt;
    // m_sPath and m_sFilename are replaced here, before the extension is checked, so they change
    // for a refused file too.
    GetPathFile(sFile.c_str(), m_sPath, m_sFilename, sExt);
    // Three letters are enough to cover a family: "DOCX" and "docm" both become "doc". substr
    // accepts a shorter or empty extension.
    std::string sKind = Lower(sExt.substr(0, 3));
    if (sKind != "doc" && sKind != "wps") {
        docx::SetError(sFile + " is invalid docx file.");
        return nullptr;
    }
    Progress("Start doc format conversion for file " + sFile);
    m_sResult = ConvertToPackage(sFile, sFile, DataFile("Gleaner").c_str());
    Progress("Ending doc format conversion to docx for file " + sFile, false);
    return m_sResult.empty() ? nullptr : m_sResult.c_str();
}

// Chains conversion, reading, structure parsing and the XML result, each step running only if the
// one before it succeeded. It returns an empty string on failure, never nullptr by its own doing,
// so that ImportFile can test the first character.
const char* CDocxParser::ImportPackage(const std::string& sFile, const std::string& sDocName, const char* sURLPrefix,
                                       int nType, int nResultFormat) {
    m_nResultFormat = nResultFormat;
    std::string sExt, sFolder, sName;
    GetPathFile(sFile.c_str(), sFolder, sName, sExt);
    std::string sKind = Lower(sExt.substr(0, 3));
    std::string sPackage;
    // The check is on the file to be read, not on sDocName. A refusal leaves sPackage empty and so
    // runs through the same clean-up and failure exit as a failed conversion.
    if (sKind != "doc" && sKind != "wps") {
        docx::SetError(sFile + " is invalid docx file.");
    } else {
        Progress("Start doc format conversion for file " + sFile);
        sPackage = ConvertToPackage(sFile, sDocName, DataFile("Gleaner").c_str());
        Progress("Ending doc format conversion to docx for file " + sFile, false);
    }
    const char* pResult = nullptr;
    // A package without a readable body is no document: nothing is imported.
    if (!sPackage.empty() && ReadDocx(sPackage.c_str(), sDocName.c_str()) == 1 &&
        ParseStruct(nType, sURLPrefix, true) > 0)
        pResult = GetXMLFile(nResultFormat);
    // The package of a doc or wps file lies in this folder, so the removal has to follow ReadDocx.
    // It is outside the condition in order to happen after a failure as well.
    m_convertDir.Remove();
    if (!pResult) {
        m_sResult.clear();
        return m_sResult.c_str();
    }
    return pResult;
}

const char* CDocxParser::ImportDocx(const char* sDocxFilename, const char* sURLPrefix, int nType, int nResultFormat) {
    std::string sFile = sDocxFilename ? sDocxFilename : "";
    return ImportPackage(sFile, sFile, sURLPrefix, nType, nResultFormat);
}

// Picks a route by extension. Page images, PDF and TeX are first turned into docx and then join
// the Word route; xml is loaded as a saved result; spreadsheets, slides, HTML and plain text go
// through ImportTextAs. Returns 1 on success, -1 if the Word route fails, -2 for xml, -3 for an
// HTML or text file that cannot be read, and -4 if the text of a page cannot be stored.
int CDocxParser::ImportFile(const char* sFilenameO, const char* sURLPrefix, int nType, int nResultFormat) {
    std::string sFile;
    GetAnsiFilename(sFilenameO ? sFilenameO : "", sFile);
    std::string sFolder, sName, sExt;
    GetPathFile(sFile.c_str(), sFolder, sName, sExt);
    // Keeps the extension of the file as given, not of what it is converted to: a PDF stays "pdf"
    // here although sKind becomes "docx". ReuildHtml uses it later to find the source again.
    m_sDocFormatExt = sExt;
    m_nResultFormat = nResultFormat;
    std::string sKind = Lower(sExt);
    std::string sAbs = AbsolutePath(sFile);

    // Outputs of the format converters go to a private folder; the document's
    // own files still lie beside the document.
    CPrivateDir work;
    // sPackage is the file to read and sDocName the name its outputs are filed under. For /d/a.pdf
    // they become a.docx in the private folder and /d/a.docx.
    std::string sPackage = sFile, sDocName = sFile;
    if (sKind == "pdf" || sKind == "jpg" || sKind == "tif" || sKind == "png" || sKind == "bmp" || sKind == "ps") {
        Progress("Start doc format conversion for file " + sFile);
        // Cleared first and set again only after the converter succeeds, so a failure arrives
        // below as an empty name and ends in -1.
        sPackage.clear();
        if (work.Create() && RunConverter({DataFile("pdf2docx/pdf2docx.exe"), "1", sAbs, work.Path()},
                                          DataFile("pdf2docx").c_str()) == 1)
            sPackage = work.File(sName + ".docx");
        Progress("Ending doc format conversion to txt for file " + sFile);
        sDocName = sFolder + "/" + sName + ".docx";
        sKind = "docx";
    } else if (sKind == "tex") {
        // The old extension stays in the name: a.tex gives a.tex.docx, and sDocName below follows
        // the same pattern. If the private folder cannot be made, sOut is empty and the converter
        // is not run.
        std::string sOut = work.Create() ? work.File(sName + "." + sExt + ".docx") : std::string();
        std::vector<std::string> vecArgs = {DataFile("Gleaner/latex/pandoc.exe"), "-s", sAbs, "-o", sOut};
        Progress("Start latex2docx conversion for file " + vecArgs[0] + " -s " + sAbs + " -o " + sOut);
        sPackage.clear();
        if (!sOut.empty() && RunConverter(vecArgs, DataFile("Gleaner").c_str()) == 1) sPackage = sOut;
        Progress("Ending latex2docx conversion to txt for file " + sFile);
        sDocName = sFile + ".docx";
        sKind = "docx";
    }

    // By now sKind is "docx" for converted PDF, image and TeX files too, so this branch serves
    // them along with real Word and WPS files.
    if (StartsWith(sKind, "doc") || StartsWith(sKind, "wps")) {
        // An empty package skips the import and yields "", which the next test treats like a
        // failed import.
        const char* pResult = sPackage.empty() ? "" : ImportPackage(sPackage, sDocName, sURLPrefix, nType, nResultFormat);
        if (*pResult) return 1;
        docx::SetError("Cannot open file " + sFile);
        return -1;
    }
    if (sKind == "xml") {
        if (LoadDocResult(sFile.c_str()) == 0) {
            docx::SetError("Cannot open file " + sFile);
            return -2;
        }
        return 1;
    }

    std::string sTextFile;
    // The prefix test takes in the longer forms too, such as xlsx and pptx. Only text comes out of
    // this route, so no package is read.
    if (StartsWith(sKind, "xls") || StartsWith(sKind, "ppt")) {
        Progress("Start doc format conversion for file " + sFile);
        if (work.Create() && RunConverter({DataFile("Gleaner/NolqGlaener.exe"), "-f", sAbs, work.Path()},
                                          DataFile("Gleaner").c_str()) == 1)
            sTextFile = work.File(sName + ".txt");
        Progress("Ending doc format conversion to txt for file " + sFile);
    } else if (StartsWith(sKind, "htm")) {
        std::string sHtml;
        if (ReadFile(sFile.c_str(), sHtml) == 0) {
            docx::SetError("Cannot open file " + sFile);
            return -3;
        }
        std::string sCharset;
        GetXMLPropertyValue(sHtml.c_str(), "charset", sCharset);
        if (sCharset.empty()) {
            // The usual form: content="text/html; charset=gb2312".
            size_t nAt = Lower(sHtml).find("charset=");
            // The offset 8 is the length of "charset=". Two characters are enough because only
            // "gb" is tested for: "gb2312" gives "gb" and "utf-8" gives "ut". The search runs on a
            // lowered copy, but the position is used in the original.
            if (nAt != std::string::npos) sCharset = sHtml.substr(nAt + 8, 2);
        }
        // Covers gb2312, gbk and gb18030, which all begin with these letters. Any other page is
        // passed on unchanged.
        if (Lower(sCharset.substr(0, 2)) == "gb") {
            std::string sUtf8;
            ANSIToUTF8(sHtml.c_str(), sUtf8);
            sHtml.swap(sUtf8);
        }
        std::vector<char> buf(sHtml.size() + 1);
        // nLen goes in as the size of the buffer and is used afterwards as the length of the text,
        // so the string written below is cut to the text and not to the buffer.
        int nLen = static_cast<int>(buf.size());
        vHtmlToText(sHtml.data(), static_cast<int>(sHtml.size()), buf.data(), nLen);
        // The page's text goes to the private folder only: beside the page
        // a user's own name.txt may lie.
        if (!work.Create()) return -4;
        sTextFile = work.File(sName + ".txt");
        if (!WriteWhole(sTextFile, std::string(buf.data(), static_cast<size_t>(nLen)), "Cannot write file ")) return -4;
    } else if (sKind == "txt") {
        // A text that cannot be read is no report, not an empty one.
        FILE* fp = OpenToRead(sFile.c_str());
        if (!fp) {
            docx::SetError("Cannot open file " + sFile);
            return -3;
        }
        fclose(fp);
        sTextFile = sFile;
    }
    // The text may come from the private folder, but the outputs are named after sFile, so they
    // lie beside the user's document.
    ImportTextAs(sTextFile, sFile, nType);
    GetXMLFile(m_nResultFormat);
    return 1;
}

// Returns the plain text through m_sResult, valid until that member changes, or an empty string if
// the package cannot be read.
const char* CDocxParser::GetDocxText(const char* sDocxFilename) {
    // Unpacked into a private folder: removing the unpack folder afterwards
    // must never remove a folder of the user's that has its name.
    std::string sFile = sDocxFilename ? sDocxFilename : "";
    std::string sFolder, sName, sExt;
    GetPathFile(sFile.c_str(), sFolder, sName, sExt);
    CPrivateDir work;
    // The second argument is the name ReadDocx files the document under. It points into the
    // private folder, so what is unpacked lands there and not beside the user's file.
    if (!work.Create() || ReadDocx(sFile.c_str(), work.File(sName + ".docx").c_str()) != 1) {
        m_sResult.clear();
        return m_sResult.c_str();
    }
    ParseStruct(0, nullptr, false);
    GetText();
    return m_sResult.c_str();
}

int CDocxParser::ImportText(const char* sFilename, int nDocType) {
    std::string sFile = sFilename ? sFilename : "";
    return ImportTextAs(sFile, sFile, nDocType);
}

// Builds the document model from plain text, one paragraph a line, then writes the HTML view and
// the content file. sFile supplies the text and may be empty, in which case nothing is read;
// sDocName supplies the names of the outputs.
int CDocxParser::ImportTextAs(const std::string& sFile, const std::string& sDocName, int nDocType) {
    m_nReportType = nDocType;
    Reset();
    // A text has no headers, footers, pages or formulas, and no link
    // prefix: the last document's must not pass for its own.
    for (auto& list : m_vecHeadFooter) list.clear();
    ClearHtmlView();
    m_vecFormulaIndex.clear();
    m_sURLPrefix.clear();
    std::string sFolder, sNameExt;
    GetRelevatePath(sDocName.c_str(), sFolder, sNameExt);
    // Only the last extension goes: "a.b.txt" becomes "a.b", and a name without a dot is kept
    // whole.
    size_t nDot = sNameExt.rfind('.');
    m_sFilename = nDot == std::string::npos ? sNameExt : sNameExt.substr(0, nDot);
    // The document gets a folder of its own name: /d/r.txt gives the path /d/r and the file name
    // r.
    m_sPath = sFolder + "/" + m_sFilename;

    std::string sText;
    char* pBuffer = nullptr;
    size_t nRead = sFile.empty() ? 0 : ReadFile(sFile.c_str(), &pBuffer);
    if (nRead > 0) docx::TextToUtf8(pBuffer, nRead, sText);
    // pBuffer belongs to this method once ReadFile has filled it. If nothing was read it may still
    // be null, which delete[] accepts.
    delete[] pBuffer;

    // StrLine needs text it can write to, since it ends each line inside the buffer, so the string
    // is copied and closed with a zero byte.
    std::vector<char> buf(sText.begin(), sText.end());
    buf.push_back('\0');
    char* pNext = nullptr;
    char chSep = 0;
    for (char* pLine = StrLine(buf.data(), pNext, chSep); pLine; pLine = StrLine(pNext, pNext, chSep)) {
        _tParagraph para;
        // The id is the byte offset of the line in the UTF-8 text, so a line starting 120 bytes in
        // has id 120. Offsets differ from line to line, which keeps the ids unique as map keys.
        para.id = static_cast<uint32_t>(pLine - buf.data());
        para.text = pLine;
        _tParaIndex loc;
        // The size before push_back is the index this paragraph is about to get, so these lines
        // must stay ahead of it.
        loc.para_index = static_cast<uint32_t>(m_vecParagraph.size());
        m_mapParaId2Index[para.id] = loc;
        m_vecParagraph.push_back(para);
        // Puts back the character that was overwritten to end the line, because the next StrLine
        // call starts from this spot.
        if (pNext) *pNext = chSep;
        if (!pNext) break;
    }
    // Only report types 3 and 4 are divided into sections. This has to come before the HTML loop,
    // which picks its tags by para.level.
    if (m_nReportType == 3 || m_nReportType == 4) ParseSection();

    m_sHtmlText =
        "<html>\r\n<head>\r\n<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n</head>\r\n"
        "<body lang=ZH-CN style='tab-interval:21.0pt;text-justify-trim:punctuation'>\r\n";
    for (const _tParagraph& para : m_vecParagraph) {
        std::string sId = docx::HexId(para.id);
        // Levels 1 to 3 become h1 to h3 and everything else p, so level 2 gives "h2" while 0 and 4
        // give "p".
        std::string sTag = para.level >= 1 && para.level <= 3 ? "h" + std::to_string(para.level) : "p";
        // The id is also written as an anchor, so a link can jump to the paragraph. The text is
        // escaped, as a "<" in it would otherwise start a tag.
        m_sHtmlText += "<" + sTag + "   name=\"" + sId + "\" ><a name=\"" + sId + "\"></a>" +
                       docx::MarkupEscape(para.text) + "</" + sTag + ">\r\n";
    }
    m_sHtmlText += "</body>\r\n</html>\r\n";
    WriteWhole(docx::DocFile(m_sPath, m_sFilename, "_0.htm"), m_sHtmlText, "Failed writing file ");
    GetContentXMLFile();
    m_sResult = m_sFilename;
    return 1;
}

// Makes the HTML view again for the document now loaded, found through m_sPath and m_sFilename.
// Without a readable source the conversion is skipped, but GenerateDocHtm still runs with the new
// link prefix.
int CDocxParser::ReuildHtml(const char* sURLPrefix) {
    Progress("Start generate html from docx file " + m_sFilename);
    std::string sSource = docx::DocFile(m_sPath, m_sFilename, ".docx");
    std::string sKind = Lower(m_sDocFormatExt.substr(0, 3));
    // The docx is preferred; the original extension is tried only if that file is unreadable and
    // the document came from a doc or wps file.
    if (access(sSource.c_str(), R_OK) != 0 && (sKind == "doc" || sKind == "wps"))
        sSource = docx::DocFile(m_sPath, m_sFilename, "." + m_sDocFormatExt);
    // The package path returned is ignored, since only the HTML view placed beside the source is
    // wanted. That is why m_convertDir can be removed straight away.
    if (access(sSource.c_str(), R_OK) == 0) ConvertToPackage(sSource, sSource, g_sDataPath.c_str());
    m_convertDir.Remove();
    Progress("Ending generate html from docx file " + m_sFilename);
    m_sURLPrefix = sURLPrefix ? sURLPrefix : "";
    GenerateDocHtm(m_sURLPrefix.c_str());
    return 1;
}

void CDocxParser::ResetCurTemplateInfo() {
    m_keyValOrganization.reset();
    m_keyValArgu.reset();
    m_keyValArea.reset();
}

// The object is put together by hand to fix its order and line ends. JsonQuoted brings the quotes
// and escapes, so a value containing a quotation mark cannot break the text. The pointer holds
// until m_sResult changes.
const char* CDocxParser::GetCurTemplateInfo() {
    m_sResult = "{\r\n  \"qob_organization\": " + JsonQuoted(m_keyValOrganization.key_value) +
                ",\r\n  \"qob_argument\": " + JsonQuoted(m_keyValArgu.key_value) +
                ",\r\n  \"qob_area\": " + JsonQuoted(m_keyValArea.key_value) + "\r\n}\r\n";
    return m_sResult.c_str();
}

const char* CDocxParser::GetCurTemplateInfo(int) { return GetCurTemplateInfo(); }

// The integer argument is not used. Mind the order: the area comes before the type, and the type
// is taken from m_keyValArgu.
void CDocxParser::GetOrgType(int, std::string& sOrganization, std::string& sArea, std::string& sType) const {
    sOrganization = m_keyValOrganization.key_value;
    sArea = m_keyValArea.key_value;
    sType = m_keyValArgu.key_value;
}
