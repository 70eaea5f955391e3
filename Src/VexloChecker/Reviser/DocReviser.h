#ifndef QV_VEXLOCHECKER_REVISER_DOCREVISER_H
#define QV_VEXLOCHECKER_REVISER_DOCREVISER_H

// The reviser: applies the findings of a check report to the document's
// Word text and packs a new document "<name>_Revised_<time>.docx" beside
// the checked one; in its HTML form it marks the findings in the document's
// HTML pages (insertions and deletions in Word's revision form, tips, the
// list of findings without a paragraph, links on cited standards).
//
// Findings are applied from the last to the first, so every edit lies
// behind the paragraphs still to be edited and paragraph ids (byte offsets
// into "word/document.xml") stay valid. The unpacked folder and every
// existing file are left as they are: the edited text goes straight into
// the new package. Texts are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

#include "Docx/DocxModel.h"
#include "VexloChecker/Checker/CheckResult.h"

class CDocxParser;

// One piece of a paragraph's visible text.
struct _tSegInfo {
    std::string text;            // as compared; Word runs with a vertical alignment carry "<v>..</v>" markers
    uint64_t start = 0;          // where the text begins in the edited text
    uint64_t length_ignore = 0;  // marker bytes in text that the edited text does not hold
};

class CDocReviser {
public:
    CDocReviser() = default;
    ~CDocReviser();
    CDocReviser(const CDocReviser&) = delete;
    CDocReviser& operator=(const CDocReviser&) = delete;

    // Applies the findings of a report (".xml" or ".json") and writes the
    // new document. The report must name the document beside it: its
    // "docxPath" is the report's own folder + "/" + "docxFile" + "_unzip".
    // The path of the new document, or "" with the last error set (report
    // unreadable or naming another place, Word text unreadable, package not
    // written). Valid until the next Revise.
    const char* Revise(const char* sReviseXMLFile);

    // 2: the finding started the end list; 1 applied or skipped; -2 its
    // paragraph is not in the text.
    int ParagraphRevise(std::string& sText, _tCheckResult result, bool bHtml);
    // 1 done or skipped; -1 when the old text is not in the paragraph.
    int TextRevise(std::string& sText, size_t nStart, size_t& nEnd, const _tCheckResult& result, bool bHtml);
    // Finds sOrg (in the edited text's form) in the paragraph from the
    // offset; 1 with the first and last piece and the positions in them, -1.
    int GetReviseLocation(const std::string& sText, size_t nStart, size_t nEnd, const std::string& sOrg, int nOffset,
                          std::vector<_tSegInfo>& vecSeg, int& iFirst, int& nFirstPos, int& iLast, int& nLastPos,
                          bool bHtml);
    int GetTextSegments(const std::string& sText, size_t nStart, size_t nEnd, std::vector<_tSegInfo>& vecSeg,
                        bool bHtml) const;
    // The piece that holds the offset (counted without blanks and markers);
    // the offset becomes relative to it.
    static int GetTextSegmentStartIndex(const std::vector<_tSegInfo>& vecSeg, int& nOffset);
    // Escapes a new text for the target and turns "<name>..</name>"
    // alignment markers (superscript, subscript, baseline) into a run of that
    // vertical alignment (Word) or "<sup>", "<sub>" (HTML). sRunProps, the
    // inner "<w:rPr>" of the run the text goes into, is repeated in the runs
    // a marker makes, so the text around it keeps its formatting.
    static void TextNormalize(std::string& sNew, bool bHtml, const std::string& sRunProps = std::string());
    // Word: from the id to the next "</w:p>", the id being a paragraph tag of
    // the text; HTML: from the anchor attribute to the nearer "</p>" or "</h".
    // 1, or -1 (start npos) when the paragraph is not there.
    int GetParagraphBoundry(const std::string& sText, uint32_t nParaId, size_t& nStart, size_t& nEnd,
                            bool bHtml) const;
    // The findings without a paragraph, numbered, after the last paragraph
    // (Word) or at the end of the last page (HTML). 1, or -1 without "</w:p>".
    int AddInfoInEnding(std::string& sText, bool bHtml);

    // HTML marks of every finding and a link on every cited standard in the
    // parser's pages (written by the caller). The findings are sorted and
    // get their page numbers. 1, or -1 when there are no pages.
    int ShowCheckInHtml(CDocxParser* pDocParser, CCheckResult* pCheckResult, const std::vector<_tKeyVal>& vecStandard);
    size_t InsertHtmlText(std::string& sPage, size_t nPos, _tCheckResult result);
    // 0 when the span was marked already.
    size_t DelHtmlText(std::string& sPage, size_t& nStart, size_t nEnd, _tCheckResult result);
    int ShowStandard(const _tKeyVal& standard);
    // Writes a page to "debug.htm" in the working folder.
    void OutputHtml(const std::string& sPage);

    std::string m_sFilename;
    CDocxParser* m_pDocParser = nullptr;    // lent during ShowCheckInHtml
    CCheckResult* m_pCheckResult = nullptr;  // during Revise, or lent during ShowCheckInHtml
    uint64_t m_nPrevDelStart = 0, m_nPrevDelEnd = 0;
    int32_t m_nErrIndex = 0;

private:
    int FieldRevise(std::string& sText, size_t nStart, size_t& nEnd, const _tCheckResult& result);
    // The path of the new package; "" when it cannot be written.
    const char* GenerateNewDocx(const std::string& sDocumentXml);
    std::string HtmlTip(const _tCheckResult& result, bool bValues) const;
    std::string MarkAttributes(const _tCheckResult& result) const;
    void ForgetDeletion() { m_nPrevDelStart = m_nPrevDelEnd = 0; m_bPrevDel = false; }
    bool m_bPrevDel = false;  // a deletion span is remembered
    size_t m_nLastDelCloseEnd = 0;  // after the closing mark (and tip) of the last deletion
    int m_nHtmlPage = -1;     // page being marked
};

// True when the report's document folder and name ("docxPath", "docxFile")
// are the unpacked folder of a document beside the report file and hold no
// ".."; otherwise false with the last error set and an error line. A folder
// that exists only under its GBK name makes both names the GBK ones.
bool IsReportBesideDocument(const char* sReportFile, CCheckResult& report);

#endif
