// Joining the broken lines of documents made by character recognition.

#include <cstring>

#include "Docx/DocxParser.h"
#include "Utility/GBKChar.h"
#include "Utility/SectionFormat.h"

namespace {

bool EndsWith(const std::string& s, const char* sEnd) {
    size_t n = strlen(sEnd);
    return s.size() >= n && s.compare(s.size() - n, n, sEnd) == 0;
}

// Body lines do not end at a full-width closing bracket; cell lines do.
bool EndsBodySentence(const std::string& s) {
    return IsValidSentence(s.c_str()) && !EndsWith(s, u8"）");
}

// Follows the removal of entry nPos + 1. With nPos 4, index 6 becomes 5, and index 5, the removed
// line, becomes 4, the line that absorbed it.
void ShiftDown(uint32_t& nIndex, size_t nPos) {
    if (nIndex != DOCX_NO_INDEX && nIndex > nPos) --nIndex;
}

}  // namespace

// Joins a line with its successor when both have the same body, cell or text-box level and the
// first does not end a sentence. The first line keeps its id and format.
void CDocxParser::RebuildParagraph() {
    CNumUtility num(true);
    _tSection_Info section;
    size_t i = 0;
    while (i < m_vecParagraph.size()) {
        _tParagraph& cur = m_vecParagraph[i];
        int nLevel = cur.level;
        if (i + 1 >= m_vecParagraph.size() ||
            (nLevel != 0 && nLevel != PARA_LEVEL_TABLE_COL && nLevel != PARA_LEVEL_TXTBOX) ||
            m_vecParagraph[i + 1].level != nLevel) {
            ++i;
            continue;
        }
        bool bJoin = !cur.text.empty() && !EndsBodySentence(cur.text);
        // The size counts bytes: 120 is 40 Chinese characters of three bytes each.
        if (bJoin && cur.text.size() < 120) {
            // A short line that starts with a heading number stays apart.
            num.ExtractOrder(cur.text.c_str(), section, -1);
            if (section.order >= 1 && section.order <= 99 && section.prefix.size() < 4) bJoin = false;
        }
        if (!bJoin) {
            ++i;
            continue;
        }
        // After a join i stays put, so the longer line is tested against the next one and a
        // sentence broken over three lines ends up whole.
        cur.text += m_vecParagraph[i + 1].text;
        // Erasing behind cur leaves the reference to it valid.
        m_vecParagraph.erase(m_vecParagraph.begin() + static_cast<long>(i) + 1);
        for (_tTable& table : m_vecTable) {
            ShiftDown(table.para_index, i);
            ShiftDown(table.caption_index, i);
        }
        for (_tFigure& fig : m_vecFigure) {
            ShiftDown(fig.para_index, i);
            ShiftDown(fig.caption_index, i);
        }
    }

    // Cells use the plain sentence test, with no check of level or heading number.
    for (_tTable& table : m_vecTable)
        for (_table_cols& row : table.rows)
            for (_table_cell& cell : row) {
                size_t k = 0;
                // Written as k + 1 < size because size() - 1 would wrap around for an empty cell.
                while (k + 1 < cell.size()) {
                    if (cell[k].text.empty() || IsValidSentence(cell[k].text.c_str())) {
                        ++k;
                        continue;
                    }
                    cell[k].text += cell[k + 1].text;
                    cell.erase(cell.begin() + static_cast<long>(k) + 1);
                }
            }
}
