/*
 * Manages the parser's document state, loads one package part at a time and answers look-ups on
 * the finished model. LoadPart frees the previous buffer before it reads the next, so pointers
 * into a part last only until the following load or release. Look-ups by id go through
 * m_mapParaId2Index to a location record, which LocatedPara resolves to the body, a table cell, or
 * the header or footer list. Several methods return pointers into members, which hold only while
 * those members stay unchanged.
 */
#include "Docx/DocxParser.h"
#include "Docx/DocxScan.h"

#include <cstdio>
#include <cstring>

#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/Log.h"


void docx::SetError(const std::string& sMsg) {
    g_sLastErrorMessage = sMsg;
    WriteError(sMsg);
}

void _tParagraph::reset() {
    id = 0;
    font.clear();
    font_size = 0;
    level = 0;
    line_space = 0;
    numPtr = -1;
    page_num = 0;
}

// A value not given matches anything, so the relation is not transitive: size 24 matches 0 and 0
// matches 21, yet 24 does not match 21.
bool _tParagraph::IsSameFormat(const _tParagraph& other) const {
    if (level != other.level) return false;
    if (line_space && other.line_space && line_space != other.line_space) return false;
    if (font_size && other.font_size && font_size != other.font_size) return false;
    if (!font.empty() && !other.font.empty() && font != other.font) return false;
    return true;
}

// The returned pointer belongs to out and is valid until out changes.
const char* _tTable::GetValue(size_t nRow, size_t nCol, std::string& out) const {
    out.clear();
    if (nRow < rows.size() && nCol < rows[nRow].size())
        for (const _tParagraph& para : rows[nRow][nCol]) out += para.text;
    return out.c_str();
}

// The order of m_vecTypes defines the codes in _tRelationInfo::type, such as 6 for "image", so
// moving an entry changes their meaning. m_pTextStart starts null because ReleasePart deletes it
// even when no part was loaded.
CDocxParser::CDocxParser()
    : m_nReportType(0),
      m_nFigureCaptionFilled(1),
      m_vecTypes{"comments", "endnotes", "fontTable", "footer", "footnotes", "header",
                 "image", "numbering", "oleObject", "settings", "styles"},
      // No reference list until the paper parse finds one.
      m_nReferenceStartIndex(-1),
      m_nReferenceEndIndex(-1),
      m_nMultiCharCount(0),
      m_nSingleCharCount(0),
      m_nCharCount(0),
      m_pTextStart(nullptr),
      m_nResultFormat(0),
      m_nTextLen(0) {}

CDocxParser::~CDocxParser() { ReleasePart(); }

void CDocxParser::Reset() {
    m_setPackageFiles.clear();
    // With the file set emptied, a flag left true would make LoadPart refuse the paths under
    // m_sPath.
    m_bPackageKnown = false;
    m_mapId2Res.clear();
    m_vecContentStruct.clear();
    m_vecDocStruct.clear();
    m_vecFigure.clear();
    m_vecParagraph.clear();
    m_vecTable.clear();
    // The index holds positions in the lists cleared above, so it has to go with them.
    m_mapParaId2Index.clear();
    m_nReferenceStartIndex = m_nReferenceEndIndex = -1;
}

bool CDocxParser::LoadPart(const std::string& sPath) {
    ReleasePart();
    // Only paths inside the unpack folder are checked. With m_sPath "a/doc", the path
    // "a/doc/word/styles.xml" is looked up as "word/styles.xml"; the added slash keeps
    // "a/doc2/x.xml" from counting as inside.
    if (m_bPackageKnown && sPath.compare(0, m_sPath.size() + 1, m_sPath + "/") == 0 &&
        m_setPackageFiles.count(sPath.substr(m_sPath.size() + 1)) == 0)
        return false;
    char* pBuffer = nullptr;
    size_t nRead = ReadFile(sPath.c_str(), &pBuffer);
    // An empty file counts as missing, and the buffer is freed here because the parser has not
    // taken it over yet.
    if (nRead == 0) {
        delete[] pBuffer;
        return false;
    }
    m_pTextStart = pBuffer;
    m_nTextLen = nRead;
    return true;
}

void CDocxParser::ReleasePart() {
    delete[] m_pTextStart;
    m_pTextStart = nullptr;
    m_nTextLen = 0;
}

// Returns the position within the paragraph's own list, or -1 for an unknown id. A position in a
// cell or header looks the same as one in the body, so the caller needs pIndex to tell them apart.
// That pointer refers into the map and ends with its entry.
int CDocxParser::GetParaIndex(uint32_t id, PARA_INDEX** pIndex) {
    auto it = m_mapParaId2Index.find(id);
    if (it == m_mapParaId2Index.end()) return -1;
    if (pIndex) *pIndex = &it->second;
    return static_cast<int>(it->second.para_index);
}

namespace {

// The paragraph a location record points at, or null when it points nowhere.
template <typename Parser>
auto LocatedPara(Parser& parser, const _tParaIndex& loc) -> decltype(&parser.m_vecParagraph[0]) {
    if (loc.table_index >= 0) {
        // A negative row or column becomes a huge size_t in the casts below and fails the same
        // bound test.
        if (static_cast<size_t>(loc.table_index) >= parser.m_vecTable.size()) return nullptr;
        auto& rows = parser.m_vecTable[loc.table_index].rows;
        if (static_cast<size_t>(loc.row_index) >= rows.size()) return nullptr;
        auto& cells = rows[loc.row_index];
        if (static_cast<size_t>(loc.col_index) >= cells.size()) return nullptr;
        auto& paras = cells[loc.col_index];
        return loc.para_index < paras.size() ? &paras[loc.para_index] : nullptr;
    }
    auto* list = &parser.m_vecParagraph;
    if (loc.table_index == PARA_IN_HEADER) list = &parser.m_vecHeadFooter[0];
    if (loc.table_index == PARA_IN_FOOTER) list = &parser.m_vecHeadFooter[1];
    return loc.para_index < list->size() ? &(*list)[loc.para_index] : nullptr;
}

}  // namespace

// 1000 stands for not found, since 0 already means body text and the other level codes are 13 or
// negative.
int CDocxParser::GetLevel(uint32_t id) {
    auto it = m_mapParaId2Index.find(id);
    if (it == m_mapParaId2Index.end()) return 1000;
    const _tParagraph* para = LocatedPara(*this, it->second);
    return para ? para->level : 1000;
}

// An unknown id yields the error message instead of null, so the result alone does not show
// failure.
const char* CDocxParser::GetText(uint32_t id) {
    auto it = m_mapParaId2Index.find(id);
    const _tParagraph* para = it == m_mapParaId2Index.end() ? nullptr : LocatedPara(*this, it->second);
    if (para) return para->text.c_str();
    char sMsg[64];
    snprintf(sMsg, sizeof(sMsg), "Cannot locate para index %08X", id);
    g_sLastErrorMessage = sMsg;
    return g_sLastErrorMessage.c_str();
}

const char* CDocxParser::GetText() {
    m_sResult.clear();
    for (const _tParagraph& para : m_vecParagraph) {
        // A table's cells are written where its placeholder stands. A row with cells "A" and "B"
        // becomes "A \tB \t" and a line break.
        if (para.level == PARA_LEVEL_TABLE && para.id < m_vecTable.size()) {
            for (const _table_cols& row : m_vecTable[para.id].rows) {
                for (const _table_cell& cell : row) {
                    for (const _tParagraph& cellPara : cell) {
                        m_sResult += cellPara.text;
                        m_sResult += ' ';
                    }
                    m_sResult += '\t';
                }
                m_sResult += "\r\n";
            }
            continue;
        }
        m_sResult += para.text;
        m_sResult += "\r\n";
    }
    return m_sResult.c_str();
}

uint32_t CDocxParser::GetLastParaID() const {
    for (auto it = m_vecParagraph.rbegin(); it != m_vecParagraph.rend(); ++it) {
        // Placeholder ids are table or figure indexes, not paragraph offsets, so they are passed
        // over.
        if (it->level != PARA_LEVEL_TABLE && it->level != PARA_LEVEL_FIGURE) return it->id;
    }
    return DOCX_NO_INDEX;
}

// Cell paragraphs come after the body, headers and footers, not at their table's place, and the
// placeholders remain in the body section.
void CDocxParser::GetAllParagraph(std::vector<_tParagraph>& vecParagraph) const {
    vecParagraph = m_vecParagraph;
    vecParagraph.insert(vecParagraph.end(), m_vecHeadFooter[0].begin(), m_vecHeadFooter[0].end());
    vecParagraph.insert(vecParagraph.end(), m_vecHeadFooter[1].begin(), m_vecHeadFooter[1].end());
    for (const _tTable& table : m_vecTable)
        for (const _table_cols& row : table.rows)
            for (const _table_cell& cell : row) vecParagraph.insert(vecParagraph.end(), cell.begin(), cell.end());
}
