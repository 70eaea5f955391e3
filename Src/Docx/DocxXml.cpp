// The document model saved as XML beside the document, and read back.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxScan.h"
#include "Docx/DocxText.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/ItemValue.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"

namespace {

// Turns the parsed document into two XML files, the full model and the outline, and rebuilds the
// model from them. Writing appends to m_sResult, which also holds the returned text or path, so a
// returned pointer lasts only until the next call that changes it. Reading finds elements by plain
// tag search and fills m_mapParaId2Index, through which captions and outline entries get back
// their paragraph positions. The body must therefore be read before figures, tables and the
// outline. LoadDocResult runs these steps in that order.
const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// The element between pStart and its end, as its own text, so that item
// look-ups never run into the next element.
std::string Element(const char* pStart, const char* pEnd) {
    // A closing tag that was not found arrives as a null pEnd and gives an empty text, in which
    // the item look-ups then fail in the ordinary way.
    return pStart && pEnd && pEnd > pStart ? std::string(pStart, pEnd) : std::string();
}

// The item's text when both of its tags lie inside the element.
bool ItemIn(const std::string& sElement, const char* sItem, std::string& sValue) {
    if (!GetXMLItemValue(sElement.c_str(), sItem, sValue)) {
        // Callers reuse one string for many items, so it is emptied on failure and cannot carry
        // the previous item's value on.
        sValue.clear();
        return false;
    }
    return true;
}

// Conversion stops at the first character that is no hex digit, so "0000001A Table" gives 26 and
// the suffix paraOutput adds does no harm. A text without digits gives 0.
uint32_t ParseHex(const std::string& s) { return static_cast<uint32_t>(strtoul(s.c_str(), nullptr, 16)); }

// Unsigned indexes are written as signed numbers and read with this: 4294967295 goes out as -1 and
// is the same value again after the cast back to uint32_t.
int32_t ParseInt(const std::string& s) { return static_cast<int32_t>(strtol(s.c_str(), nullptr, 10)); }

// Paragraph elements of one list section, from its opening tag up to its end.
void ReadParaList(CDocxParser& parser, const char* pText, const char* sOpen, const char* sClose,
                  std::vector<_tParagraph>& vec, _tParagraph& rec) {
    const char* pSection = strstr(pText, sOpen);
    // A missing section leaves vec as it was, whereas a section that is opened but not closed
    // empties it.
    if (!pSection) return;
    vec.clear();
    const char* pEnd = strstr(pSection, sClose);
    if (!pEnd) return;
    for (const char* p = strstr(pSection, "<para>"); p && p < pEnd; p = strstr(p, "<para>")) {
        const char* pParaEnd = parser.paraInput(p, rec);
        if (!pParaEnd) break;
        vec.push_back(rec);
        // The search goes on from the closing tag, which does not contain "<para>", so the same
        // element is not found twice.
        p = pParaEnd;
    }
}

}  // namespace


// For a table or figure paragraph the id is no paragraph id but a position in m_vecTable or
// m_vecFigure. With level PARA_LEVEL_TABLE and id 2, m_vecTable[2].caption_index, say 17, leads to
// m_vecParagraph[17]. Other levels, ids out of range and missing captions give null. The pointer
// goes into m_vecParagraph and does not survive a change of its size.
const _tParagraph* CDocxParser::CaptionOf(const _tParagraph& para) const {
    uint32_t nCaption = DOCX_NO_INDEX;
    if (para.level == PARA_LEVEL_TABLE && para.id < m_vecTable.size()) nCaption = m_vecTable[para.id].caption_index;
    else if (para.level == PARA_LEVEL_FIGURE && para.id < m_vecFigure.size())
        nCaption = m_vecFigure[para.id].caption_index;
    return nCaption < m_vecParagraph.size() ? &m_vecParagraph[nCaption] : nullptr;
}

uint64_t CDocxParser::DocCharStat() {
    // The counters are reset first, so repeated calls give the same totals and do not add up.
    m_nSingleCharCount = m_nMultiCharCount = 0;
    auto count = [this](const _tParagraph& para) {
        int nSingle = 0, nMulti = 0;
        CharStat(para.text.c_str(), nSingle, nMulti, true);
        m_nSingleCharCount += static_cast<uint64_t>(nSingle);
        m_nMultiCharCount += static_cast<uint64_t>(nMulti);
    };
    for (const auto& list : m_vecHeadFooter)
        for (const _tParagraph& para : list) count(para);
    // Table and figure paragraphs only stand for their object and are left out. The cells of
    // tables are counted by the loop below, and captions count once, as body paragraphs of their
    // own.
    for (const _tParagraph& para : m_vecParagraph)
        if (para.level != PARA_LEVEL_FIGURE && para.level != PARA_LEVEL_TABLE) count(para);
    for (const _tTable& table : m_vecTable)
        for (const _table_cols& row : table.rows)
            for (const _table_cell& cell : row)
                for (const _tParagraph& para : cell) count(para);
    m_nCharCount = m_nSingleCharCount + m_nMultiCharCount;
    return m_nCharCount;
}

void CDocxParser::paraOutput(const _tParagraph& para, std::string& sResult) {
    const char* sSuffix = para.level == PARA_LEVEL_TABLE ? " Table" : para.level == PARA_LEVEL_FIGURE ? " Figure " : "";
    const _tParagraph* pText = &para;
    // A table or figure paragraph is written with its caption's text, but its page, font, level
    // and id remain its own.
    if (para.level == PARA_LEVEL_TABLE || para.level == PARA_LEVEL_FIGURE) pText = CaptionOf(para);
    char sHead[160];
    snprintf(sHead, sizeof(sHead), "<para>\r\n<page_num>%d</page_num>\r\n<paraId>%08X%s</paraId>\r\n<font>", para.page_num,
             para.id, sSuffix);
    sResult += sHead;
    sResult += docx::MarkupEscape(para.font);
    // Only numbers go through the fixed buffer. At their longest, 11 characters each as in
    // -2147483648, this piece takes 145 characters and the terminator, which fits in 160. Texts of
    // free length are appended directly; a new item here needs the sum done again.
    snprintf(sHead, sizeof(sHead),
             "</font>\r\n<fontSize>%d</fontSize>\r\n<line_space>%d</line_space>\r\n<numPtr>%d</numPtr>\r\n"
             "<level>%d</level>\r\n<text>",
             para.font_size, para.line_space, para.numPtr, para.level);
    sResult += sHead;
    // Without a caption the text elements are still written, but empty.
    if (pText) sResult += docx::MarkupEscape(pText->text);
    sResult += "</text>\r\n<segment_text>";
    if (pText) sResult += docx::MarkupEscape(pText->segment_txt);
    sResult += "</segment_text>\r\n</para>\r\n";
}

void CDocxParser::tableOutput(std::string& sResult) {
    sResult += "<Tables>\r\n<TableCount>" + std::to_string(m_vecTable.size()) + "</TableCount>\r\n";
    for (const _tTable& table : m_vecTable) {
        // The caption element is written even when there is no caption to put in it, because
        // tableInput stops at a table that lacks one.
        sResult += "<table>\r\n<tableCaption>\r\n";
        if (table.caption_index < m_vecParagraph.size()) paraOutput(m_vecParagraph[table.caption_index], sResult);
        sResult += "</tableCaption>\r\n<paraIndex>" + std::to_string(static_cast<int32_t>(table.para_index)) +
                   "</paraIndex>\r\n<tableRowCount>" + std::to_string(table.rows.size()) + "</tableRowCount>\r\n";
        for (size_t r = 0; r < table.rows.size(); ++r) {
            // Row and column numbers start at 1 and are for readers of the file. tableInput does
            // not use them and takes positions from the order of the elements.
            sResult += "<Row>\r\n<index>" + std::to_string(r + 1) + "</index>\r\n";
            for (size_t c = 0; c < table.rows[r].size(); ++c) {
                sResult += "<Col>\r\n<index>" + std::to_string(c + 1) + "</index>\r\n";
                for (const _tParagraph& para : table.rows[r][c]) paraOutput(para, sResult);
                sResult += "</Col>\r\n";
            }
            sResult += "</Row>\r\n";
        }
        sResult += "</table>\r\n";
    }
    sResult += "</Tables>\r\n";
}

void CDocxParser::figureOutput(std::string& sResult) {
    sResult += "<Figures>\r\n<FigureCount>" + std::to_string(m_vecFigure.size()) + "</FigureCount>\r\n";
    for (const _tFigure& figure : m_vecFigure) {
        sResult += "<figure>\r\n<figureCaption>\r\n";
        // As with tables, an index outside m_vecParagraph leaves the caption element empty but
        // present, which figureInput relies on.
        if (figure.caption_index < m_vecParagraph.size()) paraOutput(m_vecParagraph[figure.caption_index], sResult);
        sResult += "</figureCaption>\r\n<paraIndex>" + std::to_string(static_cast<int32_t>(figure.para_index)) +
                   "</paraIndex>\r\n<figureFile>" + docx::MarkupEscape(figure.figure_file) + "</figureFile>\r\n<figureID>" +
                   docx::MarkupEscape(figure.figure_id) + "</figureID>\r\n</figure>\r\n";
    }
    sResult += "</Figures>\r\n";
}

const char* CDocxParser::GetContentXML() {
    m_sResult = "<DocStructs>\r\n<DocStruCount>" + std::to_string(m_vecDocStruct.size()) + "</DocStruCount>\r\n";
    for (int32_t nIndex : m_vecDocStruct) {
        // An index that is negative or past the body gets no element. InputContentXML goes by the
        // elements and does not read the count above.
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecParagraph.size()) continue;
        m_sResult += "<struct>\r\n";
        paraOutput(m_vecParagraph[nIndex], m_sResult);
        m_sResult += "</struct>\r\n";
    }
    m_sResult += "</DocStructs>\r\n";
    return m_sResult.c_str();
}

const char* CDocxParser::GetXMLData() {
    const std::string sPath = FileNameToUtf8(m_sPath), sFile = FileNameToUtf8(m_sFilename);
    m_sResult = kXmlDeclaration;
    m_sResult += "<Docx>\r\n<docxPath>" + docx::MarkupEscape(sPath) + "</docxPath>\r\n<docxFile>" +
                 docx::MarkupEscape(sFile) + "</docxFile>\r\n<format>" + docx::MarkupEscape(m_sDocFormatExt) +
                 "</format>\r\n<url_prefix>" + docx::MarkupEscape(m_sURLPrefix) + "</url_prefix>\r\n<pages_count>" +
                 std::to_string(m_vecPageParaID.size()) + "</pages_count>\r\n<pages_paraID>";
    // Ids are separated by blanks, with one after the last too: 1 and 255 become "00000001
    // 000000FF ". InputXMLData splits the item at white space.
    for (uint32_t id : m_vecPageParaID) m_sResult += docx::HexId(id) + " ";
    m_sResult += "</pages_paraID>\r\n<formular_index>";
    for (int32_t n : m_vecFormulaIndex) m_sResult += std::to_string(n) + " ";
    m_sResult += "</formular_index>\r\n";
    // Has to run before the three counts are written. It replaces counts loaded from a file with
    // those of the present model.
    DocCharStat();
    m_sResult += "<SingleByteCharCount>" + std::to_string(m_nSingleCharCount) + "</SingleByteCharCount>\r\n" +
                 "<MultiByteCharCount>" + std::to_string(m_nMultiCharCount) + "</MultiByteCharCount>\r\n" +
                 "<CharCount>" + std::to_string(m_nCharCount) + "</CharCount>\r\n";
    m_sResult += "<Headers>\r\n";
    for (const _tParagraph& para : m_vecHeadFooter[0]) paraOutput(para, m_sResult);
    m_sResult += "</Headers>\r\n<Footers>";
    for (const _tParagraph& para : m_vecHeadFooter[1]) paraOutput(para, m_sResult);
    m_sResult += "</Footers>\r\n";
    // The content entries repeat paragraphs of the body in full. They are not read back:
    // InputXMLData just empties m_vecContentStruct.
    m_sResult += "<ContentStructs>\r\n<ContentCount>" + std::to_string(m_vecContentStruct.size()) + "</ContentCount>\r\n";
    for (int32_t nIndex : m_vecContentStruct) {
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecParagraph.size()) continue;
        m_sResult += "<content>\r\n";
        paraOutput(m_vecParagraph[nIndex], m_sResult);
        m_sResult += "</content>\r\n";
    }
    m_sResult += "</ContentStructs>\r\n";
    // This tag comes after the headers, footers and content entries. InputXMLData starts its body
    // loop here, so their paragraphs are not taken for body text.
    m_sResult += "<Paragraph>\r\n<ParaCount>" + std::to_string(m_vecParagraph.size()) + "</ParaCount>\r\n";
    for (const _tParagraph& para : m_vecParagraph) paraOutput(para, m_sResult);
    m_sResult += "</Paragraph>\r\n";
    tableOutput(m_sResult);
    figureOutput(m_sResult);
    m_sResult += "</Docx>\r\n";
    return m_sResult.c_str();
}

bool CDocxParser::WriteWhole(const std::string& sPath, const std::string& sText, const char* sFailure) {
    FILE* fp = fopen(sPath.c_str(), "wb");
    bool bOk = fp && fwrite(sText.data(), 1, sText.size(), fp) == sText.size();
    // Buffered data may reach the disk only on closing, so a failed fclose counts as a failed
    // write. The file is closed on the error path of fwrite as well.
    if (fp && fclose(fp) != 0) bOk = false;
    if (!bOk) docx::SetError(sFailure + sPath);
    return bOk;
}

const char* CDocxParser::GetContentXMLFile() {
    std::string sPath = docx::DocFile(m_sPath, m_sFilename, "_Content.xml");
    GetContentXML();
    // GetContentXML leaves the outline in m_sResult without a declaration, so it is put in front
    // here. m_sResult may take the path only after this write.
    if (!WriteWhole(sPath, kXmlDeclaration + m_sResult, "Fail write file ")) return nullptr;
    m_sResult = sPath;
    return m_sResult.c_str();
}

const char* CDocxParser::GetXMLFile(int nResultFormat) {
    m_nResultFormat = nResultFormat;
    // The outline file is made first, because it passes through m_sResult as well. Made later, it
    // would overwrite the full model before that was written.
    if (m_nResultFormat) GetContentJsonFile();
    else GetContentXMLFile();
    // Any format but 0 means JSON, for this file and for the outline alike.
    std::string sPath = docx::DocFile(m_sPath, m_sFilename, m_nResultFormat ? ".json" : ".xml");
    if (m_nResultFormat) GetJsonData(true);
    else GetXMLData();
    if (!WriteWhole(sPath, m_sResult, "Fail write file ")) return nullptr;
    m_sResult = sPath;
    return m_sResult.c_str();
}

// Reads one paragraph element into para and returns its closing tag, from which callers search on,
// or null when there is none. Plain tag searches suffice because paraOutput escapes each "<" in a
// text, so no text can look like a tag. Numbers and the id keep para's earlier value when their
// item is missing or empty.
const char* CDocxParser::paraInput(const char* pStart, _tParagraph& para) {
    if (!pStart) return nullptr;
    const char* pEnd = strstr(pStart, "</para>");
    std::string sElement = Element(pStart, pEnd);
    std::string sValue;
    if (ItemIn(sElement, "paraId", sValue) && !sValue.empty()) para.id = ParseHex(sValue);
    struct {
        const char* sItem;
        int32_t* pField;
    } numbers[] = {{"page_num", &para.page_num}, {"fontSize", &para.font_size}, {"line_space", &para.line_space},
                   {"numPtr", &para.numPtr},     {"level", &para.level}};
    for (const auto& n : numbers)
        if (ItemIn(sElement, n.sItem, sValue) && !sValue.empty()) *n.pField = ParseInt(sValue);
    // Unlike the numbers above, the three texts are emptied when their item is missing, so no text
    // is carried over from the paragraph before.
    ItemIn(sElement, "font", para.font);
    ItemIn(sElement, "text", para.text);
    ItemIn(sElement, "segment_text", para.segment_txt);
    return pEnd;
}

const char* CDocxParser::tableInput(const char* pText) {
    m_vecTable.clear();
    const char* pTables = strstr(pText, "<Tables>");
    const char* pTablesEnd = pTables ? strstr(pTables, "</Tables>") : nullptr;
    // Without a complete section m_vecTable stays empty and the result is null.
    if (!pTablesEnd) return nullptr;
    std::string sValue;
    for (const char* t = strstr(pTables, "<table>"); t && t < pTablesEnd; t = strstr(t, "<table>")) {
        _tTable table;
        const char* tEnd = strstr(t, "</table>");
        const char* cap = strstr(t, "<tableCaption>");
        const char* capEnd = cap ? strstr(cap, "</tableCaption>") : nullptr;
        if (!tEnd || !capEnd) break;
        // GetParaIndex gives a negative number for an unknown id. Cast to uint32_t it is larger
        // than any real position: -1 becomes 4294967295, which the range checks in CaptionOf and
        // tableOutput treat as no caption.
        if (ItemIn(Element(cap, capEnd), "paraId", sValue))
            table.caption_index = static_cast<uint32_t>(GetParaIndex(ParseHex(sValue)));
        if (ItemIn(Element(t, tEnd), "paraIndex", sValue)) table.para_index = static_cast<uint32_t>(ParseInt(sValue));
        for (const char* r = strstr(t, "<Row>"); r && r < tEnd; r = strstr(r, "<Row>")) {
            const char* rEnd = strstr(r, "</Row>");
            // A closing tag beyond the table's own end belongs to a later element, so the loop
            // stops. Columns and their paragraphs are bounded in the same way.
            if (!rEnd || rEnd > tEnd) break;
            _table_cols row;
            for (const char* c = strstr(r, "<Col>"); c; c = strstr(c, "<Col>")) {
                const char* cEnd = strstr(c, "</Col>");
                if (!cEnd || cEnd > rEnd) break;
                _table_cell cell;
                for (const char* p = strstr(c, "<para>"); p && p < cEnd; p = strstr(p, "<para>")) {
                    const char* pEnd = strstr(p, "</para>");
                    if (!pEnd || pEnd > cEnd) break;
                    // Each cell paragraph starts from a fresh record, so a missing number takes
                    // the default of _tParagraph and not the value of its neighbour, as it would
                    // in the body.
                    _tParagraph para;
                    paraInput(p, para);
                    _tParaIndex loc;
                    // Positions are the sizes before the push: the first paragraph in the second
                    // column of the first row of the first table gets 0, 0, 1, 0. The pushes must
                    // stay behind this block.
                    loc.table_index = static_cast<int32_t>(m_vecTable.size());
                    loc.row_index = static_cast<int32_t>(table.rows.size());
                    loc.col_index = static_cast<int32_t>(row.size());
                    loc.para_index = static_cast<uint32_t>(cell.size());
                    // A plain assignment, so a cell paragraph takes over an id the map already
                    // holds. In the body the first holder of an id keeps it.
                    m_mapParaId2Index[para.id] = loc;
                    cell.push_back(para);
                    p = pEnd;
                }
                row.push_back(cell);
                c = cEnd;
            }
            table.rows.push_back(row);
            r = rEnd;
        }
        m_vecTable.push_back(table);
        t = tEnd;
    }
    return pTablesEnd;
}

const char* CDocxParser::figureInput(const char* pText) {
    m_vecFigure.clear();
    const char* pFigures = strstr(pText, "<Figures>");
    const char* pFiguresEnd = pFigures ? strstr(pFigures, "</Figures>") : nullptr;
    if (!pFiguresEnd) return nullptr;
    // One record serves every figure: a missing index keeps the previous one.
    _tFigure figure;
    std::string sValue;
    for (const char* f = strstr(pFigures, "<figure>"); f && f < pFiguresEnd; f = strstr(f, "<figure>")) {
        const char* fEnd = strstr(f, "</figure>");
        const char* cap = strstr(f, "<figureCaption>");
        const char* capEnd = cap ? strstr(cap, "</figureCaption>") : nullptr;
        if (!fEnd || !capEnd) break;
        // Set anew for each figure, so a figure without a caption does not inherit the one before
        // it, although the record is shared.
        uint32_t nCaptionId = DOCX_NO_INDEX;
        if (ItemIn(Element(cap, capEnd), "paraId", sValue)) nCaptionId = ParseHex(sValue);
        figure.caption_index = static_cast<uint32_t>(GetParaIndex(nCaptionId));
        std::string sFigure = Element(f, fEnd);
        if (ItemIn(sFigure, "paraIndex", sValue)) figure.para_index = static_cast<uint32_t>(ParseInt(sValue));
        // A missing file or id item empties the field, so here too nothing is carried over from
        // the previous figure.
        ItemIn(sFigure, "figureFile", figure.figure_file);
        ItemIn(sFigure, "figureID", figure.figure_id);
        m_vecFigure.push_back(figure);
        f = fEnd;
    }
    return pFiguresEnd;
}

const char* CDocxParser::InputXMLData(const char* pText) {
    if (!pText) return nullptr;
    std::string sValue;
    // Names are written in UTF-8, which on this system is what they are.
    GetXMLItemValue(pText, "docxPath", m_sPath);
    GetXMLItemValue(pText, "docxFile", m_sFilename);
    GetXMLItemValue(pText, "format", m_sDocFormatExt);
    GetXMLItemValue(pText, "url_prefix", m_sURLPrefix);

    // Lists are emptied before they are filled, so loading into a parser already in use replaces
    // its pages and does not add to them.
    m_vecPageParaID.clear();
    GetXMLItemValue(pText, "pages_paraID", sValue);
    std::istringstream pages(sValue);
    for (std::string sToken; pages >> sToken;)
        if (uint32_t id = ParseHex(sToken)) m_vecPageParaID.push_back(id);
    m_vecFormulaIndex.clear();
    GetXMLItemValue(pText, "formular_index", sValue);
    std::istringstream formulas(sValue);
    for (std::string sToken; formulas >> sToken;)
        if (int32_t n = ParseInt(sToken)) m_vecFormulaIndex.push_back(n);
    GetXMLItemValue(pText, "SingleByteCharCount", sValue);
    m_nSingleCharCount = strtoull(sValue.c_str(), nullptr, 10);
    GetXMLItemValue(pText, "MultiByteCharCount", sValue);
    m_nMultiCharCount = strtoull(sValue.c_str(), nullptr, 10);
    GetXMLItemValue(pText, "CharCount", sValue);
    m_nCharCount = strtoull(sValue.c_str(), nullptr, 10);

    // Emptied before any paragraph is read, since positions from an earlier document would
    // otherwise win over the new ones in the body loop below.
    m_mapParaId2Index.clear();
    // One record serves headers, footers and body: a numeric item missing
    // from an element keeps the value of the element before it.
    _tParagraph rec;
    ReadParaList(*this, pText, "<Headers>", "</Headers>", m_vecHeadFooter[0], rec);
    ReadParaList(*this, pText, "<Footers>", "</Footers>", m_vecHeadFooter[1], rec);
    m_vecContentStruct.clear();

    m_vecParagraph.clear();
    if (const char* pBody = strstr(pText, "<Paragraph>")) {
        const char* pBodyEnd = strstr(pText, "</Paragraph>");
        for (const char* p = strstr(pBody, "<para>"); p && pBodyEnd && p < pBodyEnd; p = strstr(p, "<para>")) {
            const char* pEnd = paraInput(p, rec);
            if (!pEnd) break;
            // The first body paragraph with an id keeps it, and later ones with the same id are
            // stored but not found through the map.
            if (m_mapParaId2Index.find(rec.id) == m_mapParaId2Index.end()) {
                _tParaIndex loc;
                // The position is the size before AddOnePara, which is relied on to append rec to
                // m_vecParagraph.
                loc.para_index = static_cast<uint32_t>(m_vecParagraph.size());
                m_mapParaId2Index[rec.id] = loc;
            }
            AddOnePara(rec);
            p = pEnd;
        }
    }
    // Figures and tables look up their captions among the paragraphs just read, so both calls have
    // to follow the body loop. Figures come before tableInput enters cell paragraphs into the map.
    figureInput(pText);
    tableInput(pText);
    IndexHeadersAndFooters();
    return nullptr;
}

const char* CDocxParser::InputContentXML(const char* pText) {
    // The old outline is dropped even when there is no text to read.
    m_vecDocStruct.clear();
    if (!pText) return nullptr;
    const char* pResult = strstr(pText, "</DocStructs>");
    std::string sValue;
    for (const char* s = strstr(pText, "<struct>"); s; s = strstr(s, "<struct>")) {
        const char* sEnd = strstr(s, "</struct>");
        if (!sEnd) break;
        ItemIn(Element(s, sEnd), "paraId", sValue);
        uint32_t id = ParseHex(sValue);
        // Only the id is taken from the outline file; the paragraph itself must already be in the
        // model, so InputXMLData has to run first. An id that is not found is logged and skipped,
        // and the rest of the outline still loads.
        int nIndex = GetParaIndex(id);
        if (nIndex < 0) WriteError("Cannot find para_id " + docx::HexId(id));
        else m_vecDocStruct.push_back(nIndex);
        s = sEnd;
    }
    return pResult;
}

// Returns the size of the outline file, with 0 for failure. If only the outline cannot be read,
// the model has already been replaced by the one from the main file.
size_t CDocxParser::LoadDocResult(const char* sResultXMLFilename) {
    std::string sFile = sResultXMLFilename ? sResultXMLFilename : "";
    std::string sText;
    if (sFile.empty() || ReadFile(sFile.c_str(), sText) == 0) {
        docx::SetError("Fail read file " + sFile);
        return 0;
    }
    // Taken before InputXMLData, which overwrites the folder and name this path is built from.
    const std::string sPagesOf = docx::DocFile(m_sPath, m_sFilename, ".htm");
    InputXMLData(sText.c_str());
    // Later writes go beside the file that was loaded: the stored folder and
    // name stand only when they name this very file.
    bool bOwnPlace = m_sFilename.find_first_of("/\\") == std::string::npos && !m_sFilename.empty() &&
                     AbsolutePath(docx::DocFile(m_sPath, m_sFilename, ".xml")) == AbsolutePath(sFile);
    // For a file /a/b/x.xml that was moved or renamed, the name becomes x and the folder
    // /a/b/x_unzip. DocFile cuts the last part off again, so the outline is sought as
    // /a/b/x_Content.xml.
    if (!bOwnPlace) {
        std::string sFolder, sName, sExt;
        GetPathFile(sFile.c_str(), sFolder, sName, sExt);
        m_sFilename = sName;
        m_sPath = sFolder + "/" + sName + "_unzip";
    }
    // Pages cut from another document's web page are not this one's.
    if (docx::DocFile(m_sPath, m_sFilename, ".htm") != sPagesOf) {
        // Emptied before InputHtmlFile runs, so that pages of the former document cannot remain if
        // it finds none.
        m_sHtmlPrefix.clear();
        m_vecHtmlText.clear();
    }
    InputHtmlFile();
    // Built only now, from the folder and name as settled above, so the outline is read from
    // beside the loaded file.
    std::string sContentPath = docx::DocFile(m_sPath, m_sFilename, "_Content.xml");
    std::string sContent;
    if (ReadFile(sContentPath.c_str(), sContent) == 0) {
        docx::SetError("Fail read file " + sContentPath);
        return 0;
    }
    InputContentXML(sContent.c_str());
    return sContent.size();
}
