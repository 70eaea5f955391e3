// Headings detected from their numbers, for documents without heading styles.

#include <map>

#include "Docx/DocxParser.h"
#include "Utility/SectionFormat.h"

// Gives heading levels to numbered paragraphs of report types 3 and 4 and returns how many
// positions were put into m_vecDocStruct. One pass in document order keeps a number format per
// depth: a known format returns to its depth, and an unknown one opens the depth below the
// previous heading. Type 4 first waits for a chapter numbered 1 and looks backwards from it for
// the title.
int CDocxParser::ParseSection() {
    if (m_nReportType != 3 && m_nReportType != 4) return 0;
    m_vecDocStruct.clear();
    CNumUtility num(true);
    int nPrevDepth = 0;
    bool bTitle = false, bAppendix = false;
    std::map<int, _tSection_Info> mapDepthFormat;
    _tSection_Info section;
    for (size_t i = 0; i < m_vecParagraph.size(); ++i) {
        _tParagraph& para = m_vecParagraph[i];
        int nLevel = para.level;
        // Skipping empty texts here also keeps the back() call below valid.
        if (nLevel == PARA_LEVEL_TABLE || nLevel == PARA_LEVEL_FIGURE || nLevel == PARA_LEVEL_FIGURE_CAPTION ||
            (nLevel >= 13 && nLevel <= 39) || para.text.empty())
            continue;
        if (num.ExtractOrder(para.text.c_str(), section, -1) == -1 || section.order < 1 || section.order > 100)
            continue;
        if (m_nReportType == 4 && !bTitle) {
            // Record prefix and postfix are GBK.
            if (section.order != 1 || section.post != "章") continue;
            // j is one past the candidate, so j == 0 means that the search ran out of paragraphs.
            size_t j = i;
            while (j > 0 && (m_vecParagraph[j - 1].text.size() >= 121 || m_vecParagraph[j - 1].text.size() <= 11)) --j;
            if (j > 0 && m_vecParagraph[j - 1].text.size() >= 13 && m_vecParagraph[j - 1].text.size() <= 119) {
                m_vecParagraph[j - 1].level = 1;
                m_vecDocStruct.push_back(static_cast<int32_t>(j - 1));
                // The title takes depth 1, so the chapter that led to it becomes depth 2.
                nPrevDepth = 1;
                bTitle = true;
            }
        }
        if (section.prefix.compare(0, 2, "附") == 0) bAppendix = true;
        if (m_nReportType == 3) {
            char cLast = para.text.back();
            if (cLast == ',' || cLast == ';' || cLast == '.' || cLast == ')') continue;
        }
        int nDepth = 0;
        if (nPrevDepth == 0) {
            nDepth = 1;
            mapDepthFormat[1] = section;
        } else {
            for (const auto& entry : mapDepthFormat) {
                if (IsSameFormat(entry.second, section)) {
                    nDepth = entry.first;
                    break;
                }
            }
            // Formats A, B, A, C get depths 1, 2, 1, 2, and C then replaces B at depth 2.
            if (nDepth == 0) {
                nDepth = nPrevDepth + 1;
                mapDepthFormat[nDepth] = section;
            }
        }
        para.level = bAppendix ? PARA_LEVEL_APPENDIX : nDepth;
        m_vecDocStruct.push_back(static_cast<int32_t>(i));
        nPrevDepth = nDepth;
    }
    return static_cast<int>(m_vecDocStruct.size());
}
