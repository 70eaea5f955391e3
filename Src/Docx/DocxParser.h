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
#include <string>
#include <vector>

#include "Docx/DocxModel.h"
#include "Docx/ZipExtract.h"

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

    // Package and body.
    int ReadDocx(const char* sFilenameO);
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
    uint32_t LocateChapterID(uint32_t nID) const;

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

private:
    // Reads a package part whole into m_pTextStart; false when it is missing or empty.
    bool LoadPart(const std::string& sPath);
    void ReleasePart();
    uint32_t Offset(const char* p) const { return static_cast<uint32_t>(p - m_pTextStart); }
    void AddFigurePlaceholder(const _tParagraph& para, const std::string& sFigureId, const std::string& sFile);

    size_t m_nTextLen;
    _tUnzipLimits m_unzipLimits;
};

#endif
