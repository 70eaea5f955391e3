#ifndef QV_DOCX_DOCXPARSER_H
#define QV_DOCX_DOCXPARSER_H

// The Word document parser and owner of one document model. The package is
// unpacked beside the document and its parts are read by substring search over
// the raw XML, so that paragraph ids are byte offsets into the unpacked
// "word/document.xml" (body paragraphs: the "p" of "<w:p"; cell and text-box
// paragraphs: the "<"; headers and footers: offsets in their own part).
// One parser serves one thread; it changes no process-wide state but the last
// error text and the logs.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Docx/Converter.h"
#include "Docx/DocxModel.h"
#include "Docx/ZipExtract.h"
#include "Utility/PrivateDir.h"

namespace Json {
class Value;
}

// Optical-character-recognition switch, read after a body is parsed: when on,
// broken lines are joined. The report checker's configuration sets it.
extern bool g_bOCR;

class CDocxParser {
public:
    CDocxParser();
    ~CDocxParser();
    CDocxParser(const CDocxParser&) = delete;
    CDocxParser& operator=(const CDocxParser&) = delete;

    void Reset();

    // Look-ups by paragraph id.
    int GetParaIndex(uint32_t id, PARA_INDEX** pIndex = nullptr);
    int GetLevel(uint32_t id);
    const char* GetText(uint32_t id);
    // The whole document as plain text, kept in m_sResult.
    const char* GetText();
    uint32_t GetLastParaID() const;
    void GetAllParagraph(std::vector<_tParagraph>& vecParagraph) const;

    // Package and body. sDocName, when given, is the document the package was
    // converted from: the unpack folder and m_sFilename follow its name.
    int ReadDocx(const char* sFilenameO, const char* sDocName = nullptr);
    int ParseStruct(int nDocType, const char* sURLPrefix, bool bHtmlNeeded);
    const char* LocateParaEnding(const char* pStart, std::vector<_tEmbedingPara>& vecPara);
    // paraId -1: the id is the stretch start's offset.
    uint32_t AddParagraph(const char* pTextStart, const char* pTextEnd, int64_t paraId, bool is_txtbox);
    void AddOnePara(const _tParagraph& para);
    int ExtractTable(const char* pTextStart, const char* pTextEnd);

    // One paragraph.
    int ExtractParagrah(const char* pTextStart, const char* pTextEnd, _tParagraph& para, int64_t paraId,
                        bool is_txtbox);
    const char* GetParaSectionStart(const char*& pCurStart, const char*& pEnd, bool& bMath);
    int ExtractFont(const char* pRowStart, const char* pRowEnd, _tParagraph& para, const std::string& styleID,
                    bool bInStyle);
    void ParagraphPostProcess(_tParagraph& para);

    // Line joining of recognised documents.
    void RebuildParagraph();

    // Styles, relations, headers and footers.
    void ExtractStyles();
    int StyleID2Level(const std::string& styleID) const;
    int ReadResInfo();
    int GetResInfo(const std::string& sId, _tRelationInfo& info) const;
    int GetTypeId(const std::string& sType) const;
    int ReadHeaderFooter();

    // Outline and section numbering.
    void BuildContent();
    int ParseSection();
    int LocateChapter(uint32_t nIndex) const;
    // Enters the header and footer paragraphs into the id index.
    void IndexHeadersAndFooters();
    uint32_t LocateChapterID(uint32_t nID) const;

    // Document files in XML (beside the document: name + ".xml" and
    // name + "_Content.xml") and their reloading.
    uint64_t DocCharStat();
    void paraOutput(const _tParagraph& para, std::string& sResult);
    void tableOutput(std::string& sResult);
    void figureOutput(std::string& sResult);
    const char* GetContentXML();
    const char* GetXMLData();
    const char* GetContentXMLFile();
    // 0 XML, 1 JSON; afterwards m_sResult holds the document file's path.
    const char* GetXMLFile(int nResultFormat);
    const char* paraInput(const char* pStart, _tParagraph& para);
    const char* tableInput(const char* pText);
    const char* figureInput(const char* pText);
    const char* InputXMLData(const char* pText);
    const char* InputContentXML(const char* pText);
    size_t LoadDocResult(const char* sResultXMLFilename);

    // Document files in JSON (name + ".json" and name + "_Content.json").
    void paraOutputJson(const _tParagraph& para, Json::Value& result);
    void tableOutputJson(Json::Value& result);
    void figureOutputJson(Json::Value& result);
    const char* GetContentJson();
    const char* GetJsonData(bool bTableFigureInculded);
    const char* GetContentJsonFile();

    // HTML pages: the converter's name + ".htm" marked with paragraph ids and
    // cut into pages name + "_<k>.htm". Positions are byte offsets.
    int GenerateDocHtm(const char* sURLPrefix);
    size_t GetParaStart(const std::string& sText, size_t nLoc, int& nType) const;
    size_t GetParaEnd(const std::string& sText, size_t nStart, int nType) const;
    int SetParaId(std::string& sLine, size_t nLoc, size_t& nEnd, _tParagraph& para, bool bTableCol);
    int GetHtmlFont(const std::string& sLine, size_t nLoc, size_t nEnd, _tParagraph& para) const;
    size_t SetTable(std::string& sText, size_t nLoc);
    int PageSegment();
    int PageFurtherSegment(const std::string& page_text);
    const char* OutputHtmlPages();
    const char* OutputHtmlOnePage(int page_num);
    const char* OutputHtmlFile();
    int GetPageNum(uint32_t nParaID) const;
    size_t InputHtmlFile();

    // Import of any format through the converters in the data folder.
    int ImportFile(const char* sFilenameO, const char* sURLPrefix, int nType, int nResultFormat);
    const char* ImportDocx(const char* sDocxFilename, const char* sURLPrefix, int nType, int nResultFormat);
    const char* Doc2Docx(const char* sFilenameO);
    const char* GetDocxText(const char* sDocxFilename);
    int ImportText(const char* sFilename, int nDocType);
    int ReuildHtml(const char* sURLPrefix);
    void ResetCurTemplateInfo();
    const char* GetCurTemplateInfo();
    const char* GetCurTemplateInfo(int type);
    void GetOrgType(int type, std::string& sOrganization, std::string& sArea, std::string& sType) const;

    // Bounds on what unpacking may write (see ZipExtract.h).
    void SetUnzipLimits(const _tUnzipLimits& limits) { m_unzipLimits = limits; }

public:
    std::vector<int32_t> m_vecChapterId;
    std::vector<uint32_t> m_vecChapterParaIndex;
    std::string m_sHtmlText;
    std::string m_sHtmlPrefix;
    std::vector<std::string> m_vecHtmlText;
    std::vector<uint32_t> m_vecPageParaID;
    _tKeyVal m_keyValOrganization, m_keyValArgu, m_keyValArea;
    int32_t m_nReportType;
    std::vector<_tParagraph> m_vecHeadFooter[2];  // [0] headers, [1] footers
    std::string m_sFilename;
    std::string m_sPath;
    std::string m_sResult;
    int32_t m_nFigureCaptionFilled;
    std::map<std::string, _tRelationInfo> m_mapId2Res;
    std::vector<std::string> m_vecTypes;
    std::map<uint32_t, _tParaIndex> m_mapParaId2Index;
    std::vector<int32_t> m_vecDocStruct;
    std::vector<int32_t> m_vecContentStruct;
    std::vector<_tParagraph> m_vecParagraph;
    std::map<std::string, _tParagraph> m_mapStyleId2Style;
    std::vector<_tTable> m_vecTable;
    std::vector<_tFigure> m_vecFigure;
    std::string m_sDocFormatExt;
    std::string m_sURLPrefix;
    int32_t m_nReferenceStartIndex, m_nReferenceEndIndex;
    std::vector<int32_t> m_vecFormulaIndex;
    uint64_t m_nMultiCharCount, m_nSingleCharCount, m_nCharCount;
    char* m_pTextStart;  // the part being parsed, NUL-terminated; only during a parse
    int32_t m_nResultFormat;
    std::map<std::string, int32_t> m_mapStyleId2Level;
    size_t m_nParaIndex = 0;   // body cursor while the HTML is marked
    size_t m_nTableIndex = 0;  // table cursor while the HTML is marked

private:
    // Reads a package part whole into m_pTextStart; false when it is missing or empty.
    bool LoadPart(const std::string& sPath);
    void ReleasePart();
    uint32_t Offset(const char* p) const { return static_cast<uint32_t>(p - m_pTextStart); }
    // A paragraph or style without a font size takes size, font, level and
    // numbering from the style sStyleId (a paragraph's style, a style's base).
    void InheritStyle(_tParagraph& para, const std::string& sStyleId) const;
    void AddFigurePlaceholder(const _tParagraph& para, const std::string& sFigureId, const std::string& sFile);

    // The Word converter run on sFile into m_convertDir: its HTML becomes the
    // document's ".htm" (sDocName names the document); returns the package to
    // read, empty when there is none.
    std::string ConvertToPackage(const std::string& sFile, const std::string& sDocName, const char* sWorkDir);
    const char* ImportPackage(const std::string& sFile, const std::string& sDocName, const char* sURLPrefix,
                              int nType, int nResultFormat);
    // The line import of sFile for the document sDocName.
    int ImportTextAs(const std::string& sFile, const std::string& sDocName, int nDocType);
    // The caption paragraph of a table or figure placeholder, or null.
    const _tParagraph* CaptionOf(const _tParagraph& para) const;
    // Forgets the web page, its head and its pages: they belong to the
    // document they were made for.
    void ClearHtmlView();
    // Writes a text file whole; false (last error set) when it cannot.
    bool WriteWhole(const std::string& sPath, const std::string& sText, const char* sFailure);

    size_t m_nTextLen;
    _tUnzipLimits m_unzipLimits;
    // The files of the package ReadDocx unpacked into m_sPath: a folder used
    // before may hold another package's parts, which are never read.
    std::set<std::string> m_setPackageFiles;
    bool m_bPackageKnown = false;
    CPrivateDir m_convertDir;  // the last conversion's outputs
    uint32_t m_nPageIdRead = 0;  // page id last read while paging
    // While a whole page is marked, marks are collected here (positions in
    // the unmarked text) and inserted in one pass at the end.
    std::vector<std::pair<size_t, std::string>>* m_pPendingMarks = nullptr;
    void InsertMark(std::string& sText, size_t nPos, const char* sMark);
};

#endif
