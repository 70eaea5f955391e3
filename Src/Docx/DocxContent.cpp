// Outline of a parsed body: front pages, table of contents, headings,
// formula lines, the id index, and the chapter look-ups.

#include <algorithm>

#include "Docx/DocxParser.h"

namespace {

bool IsFigureOrTable(int32_t nLevel) {
    return nLevel == PARA_LEVEL_FIGURE || nLevel == PARA_LEVEL_FIGURE_CAPTION || nLevel == PARA_LEVEL_TABLE ||
           nLevel == PARA_LEVEL_TABLE_CAPTION;
}

}  // namespace

// Turns the levels set while reading into an outline, changing them in place. Front-page lines get
// -1 to -3, the first run of contents lines PARA_LEVEL_CONTENT1, and levels 1 to 4 become
// headings.
void CDocxParser::BuildContent() {
    m_vecFormulaIndex.clear();
    bool bFrontPage = true;
    std::vector<_tParagraph> vecFront;
    int nMinDepth = 1000;
    auto enterBody = [this](size_t i) {
        _tParaIndex loc;
        loc.para_index = static_cast<uint32_t>(i);
        // emplace keeps the first entry for an id, so entering a paragraph twice does no harm.
        m_mapParaId2Index.emplace(m_vecParagraph[i].id, loc);
    };

    // A figure or table among the lines stands inside the contents: the
    // lines after it still belong to them.
    auto isLine = [this](size_t k) {
        return k < m_vecParagraph.size() && m_vecParagraph[k].level >= 5 && !m_vecParagraph[k].text.empty();
    };
    auto pastFigures = [this](size_t k) {
        while (k < m_vecParagraph.size() && IsFigureOrTable(m_vecParagraph[k].level)) ++k;
        return k;
    };

    for (size_t i = 0; i < m_vecParagraph.size(); ++i) {
        enterBody(i);
        _tParagraph& para = m_vecParagraph[i];
        if (para.level > 0) bFrontPage = false;
        // Front-page lines are grouped by format: the first format seen gives -1, the second -2,
        // the third -3. Once the third is met the marking stops, even for lines in a known format.
        if (bFrontPage && vecFront.size() < 3 && para.level == 0) {
            size_t k = 0;
            while (k < vecFront.size() && !para.IsSameFormat(vecFront[k])) ++k;
            if (k == vecFront.size()) vecFront.push_back(para);
            para.level = -static_cast<int32_t>(k + 1);
        }
        if (para.level <= 0 || para.text.empty()) {
            if (para.level == PARA_LEVEL_FORMULA_INDEX) m_vecFormulaIndex.push_back(static_cast<int32_t>(i));
            continue;
        }
        // At least two lines of level 5 or more make the contents, and only the first such run
        // counts. A single one falls through and becomes plain text.
        if (m_vecContentStruct.empty() && para.level >= 5 && isLine(pastFigures(i + 1))) {
            size_t j = i;
            while (isLine(j)) {
                m_vecParagraph[j].level = PARA_LEVEL_CONTENT1;
                m_vecContentStruct.push_back(static_cast<int32_t>(j));
                enterBody(j);
                const size_t k = pastFigures(j + 1);
                if (!isLine(k)) {
                    ++j;
                    break;
                }
                // The main loop will not visit the figures and tables between two contents lines,
                // so they are indexed here.
                for (++j; j < k; ++j) enterBody(j);
            }
            // The loop's own ++i then goes on at j, the first entry behind the contents.
            i = j - 1;
            continue;
        }
        if (para.level <= 4) {
            m_vecDocStruct.push_back(static_cast<int32_t>(i));
            nMinDepth = std::min(nMinDepth, static_cast<int>(para.level));
        } else {
            para.level = 0;
        }
    }

    for (size_t t = 0; t < m_vecTable.size(); ++t) {
        const _tTable& table = m_vecTable[t];
        for (size_t r = 0; r < table.rows.size(); ++r)
            for (size_t c = 0; c < table.rows[r].size(); ++c)
                for (size_t k = 0; k < table.rows[r][c].size(); ++k) {
                    _tParaIndex loc;
                    loc.table_index = static_cast<int32_t>(t);
                    loc.row_index = static_cast<int32_t>(r);
                    loc.col_index = static_cast<int32_t>(c);
                    loc.para_index = static_cast<uint32_t>(k);
                    // Plain assignment, unlike emplace: a caption copied from a table's first row
                    // is found in its cell and not in the body list.
                    m_mapParaId2Index[table.rows[r][c][k].id] = loc;
                }
    }
    // Must follow the body and the cells, since it only fills ids still free.
    IndexHeadersAndFooters();

    // The highest heading level in use becomes 1: headings at 2 and 3 turn into 1 and 2.
    if (!m_vecDocStruct.empty() && nMinDepth > 1 && nMinDepth < 1000)
        for (int32_t i : m_vecDocStruct) m_vecParagraph[i].level -= nMinDepth - 1;
}

void CDocxParser::IndexHeadersAndFooters() {
    // Headers and footers are found by id too; their offsets lie in their own
    // parts, so a body or cell paragraph with the same id keeps it.
    for (int nKind = 0; nKind < 2; ++nKind)
        for (size_t k = 0; k < m_vecHeadFooter[nKind].size(); ++k) {
            _tParaIndex loc;
            loc.table_index = nKind == 0 ? PARA_IN_HEADER : PARA_IN_FOOTER;
            loc.para_index = static_cast<uint32_t>(k);
            m_mapParaId2Index.emplace(m_vecHeadFooter[nKind][k].id, loc);
        }
}

// Counts the chapter starts at or before nIndex, which relies on their ascending order. With
// starts 10 and 40, 9 gives 0, 10 gives 1 and 45 gives 2.
int CDocxParser::LocateChapter(uint32_t nIndex) const {
    int n = 0;
    while (static_cast<size_t>(n) < m_vecChapterParaIndex.size() && m_vecChapterParaIndex[n] <= nIndex) ++n;
    return n;
}

// Gives the start of the chapter that holds nID: with starts 10 and 40, 45 gives 40. Before the
// first chapter the result is 0.
uint32_t CDocxParser::LocateChapterID(uint32_t nID) const {
    int c = LocateChapter(nID);
    return c == 0 ? 0 : m_vecChapterParaIndex[c - 1];
}
