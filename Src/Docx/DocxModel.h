#ifndef QV_DOCX_DOCXMODEL_H
#define QV_DOCX_DOCXMODEL_H

// Records of the document model. Texts, fonts and style names stay in the
// package's own encoding (UTF-8) with XML entities undecoded.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Utility/SharedText.h"

// Paragraph level codes.
enum : int32_t {
    PARA_LEVEL_TEXT = 0,
    PARA_LEVEL_CONTENT1 = 13,     // table-of-contents line
    PARA_LEVEL_FRONT1 = -1,       // body text before the first heading, first format
    PARA_LEVEL_TABLE = -100,      // table placeholder; id is the table's index
    PARA_LEVEL_TABLE_COL = -101,  // paragraph inside a table cell
    PARA_LEVEL_TABLE_CAPTION = -102,
    PARA_LEVEL_FIGURE = -200,     // figure placeholder; id is the figure's index
    PARA_LEVEL_FIGURE_CAPTION = -201,
    PARA_LEVEL_TXTBOX = -202,
    PARA_LEVEL_HEADER = -300,
    PARA_LEVEL_FOOTER = -400,
    PARA_LEVEL_APPENDIX = -500,
    PARA_LEVEL_FORMULA_INDEX = -512,
};

// No caption, no index.
constexpr uint32_t DOCX_NO_INDEX = 0xFFFFFFFFu;

struct _tParagraph {
    uint32_t id;
    std::string font;
    int32_t font_size;  // half-points, 0 when not given
    std::string text;
    std::string segment_txt;
    int32_t level;
    int32_t line_space;
    int32_t numPtr;     // -1 when not numbered
    int32_t page_num;

    _tParagraph() { reset(); }
    // Leaves text and segment_txt as they are.
    void reset();
    // Equal levels, and each of line spacing, size and font equal or not given
    // on at least one side.
    bool IsSameFormat(const _tParagraph& other) const;
};

// Where a paragraph id lives. table_index: -1 body list, 0.. table, or one of
// the header/footer codes below; para_index indexes the matching list.
struct _tParaIndex {
    int32_t table_index = -1;
    int32_t row_index = 0;
    int32_t col_index = 0;
    uint32_t para_index = 0;
};
typedef _tParaIndex PARA_INDEX;

// table_index values of paragraphs in m_vecHeadFooter[0] and [1].
constexpr int32_t PARA_IN_HEADER = -2;
constexpr int32_t PARA_IN_FOOTER = -3;

typedef std::vector<_tParagraph> _table_cell;
typedef std::vector<_table_cell> _table_cols;

struct _tTable {
    uint32_t para_index = 0;               // index of the placeholder in the body list
    uint32_t caption_index = DOCX_NO_INDEX;  // body index of the caption
    std::vector<_table_cols> rows;

    // The texts of the cell's paragraphs joined without separators; empty
    // for a row or column out of range. Returns out's characters.
    const char* GetValue(size_t nRow, size_t nCol, std::string& out) const;
};

struct _tFigure {
    uint32_t para_index = 0;               // index of the placeholder in the body list
    uint32_t para_id = 0;                  // id of the paragraph holding the picture
    uint32_t caption_index = DOCX_NO_INDEX;
    std::string figure_id;                 // relation id named by the picture
    std::string figure_file;               // relation target, relative to "word"; empty for a text box
};

// A paragraph met inside another while its end is located; positions are
// offsets in the loaded part.
struct _tEmbedingPara {
    size_t start = 0;   // its "<w:p"
    size_t ending = 0;  // its "</w:p>", or the "/>" of an empty element
    bool is_txtbox = false;
};

struct _tRelationInfo {
    std::string file;  // "Target"
    int32_t type = -1; // index into the parser's relation type names
};

// One value extracted from a document.
struct _tKeyVal {
    uint32_t para_id = 0;
    uint32_t offset = 0;       // byte offset of the value in the paragraph's text
    int32_t key_name_id = 0;
    std::string key_value;
    CSharedText org_para_text;  // the values of one paragraph share it
    std::string rule_used;

    _tKeyVal() = default;
    _tKeyVal(int32_t nKeyNameId, const std::string& sValue, uint32_t nParaId, uint32_t nOffset,
             CSharedText sParaText, const std::string& sRule)
        : para_id(nParaId), offset(nOffset), key_name_id(nKeyNameId), key_value(sValue),
          org_para_text(std::move(sParaText)), rule_used(sRule) {}
    void reset() { *this = _tKeyVal(); }
    // Same key and value; where they were found does not matter.
    bool operator==(const _tKeyVal& other) const {
        return key_name_id == other.key_name_id && key_value == other.key_value;
    }
    bool operator!=(const _tKeyVal& other) const { return !(*this == other); }
};
typedef _tKeyVal KEY_VAL;
typedef std::vector<_tKeyVal> TUPLE;
typedef std::vector<TUPLE> TABLE;

#endif
