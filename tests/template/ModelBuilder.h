#ifndef QV_TESTS_TEMPLATE_MODELBUILDER_H
#define QV_TESTS_TEMPLATE_MODELBUILDER_H

// A document model written paragraph by paragraph, as the parser leaves it:
// body paragraphs with ids 16 apart, headings in the outline, figure and
// table placeholders with their captions.

#include <string>
#include <tuple>
#include <vector>

#include "Docx/DocxParser.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace tmpltest {

class ModelBuilder {
public:
    explicit ModelBuilder(CDocxParser& parser) : m_parser(parser) {}

    int Add(const std::string& sText, int nLevel)
    {
        _tParagraph para;
        para.id = m_nNextId;
        m_nNextId += 16;
        para.text = sText;
        para.level = nLevel;
        const int nIndex = static_cast<int>(m_parser.m_vecParagraph.size());
        m_parser.m_vecParagraph.push_back(para);
        _tParaIndex loc;
        loc.para_index = static_cast<uint32_t>(nIndex);
        m_parser.m_mapParaId2Index[para.id] = loc;
        if (nLevel >= 1 && nLevel <= 4) m_parser.m_vecDocStruct.push_back(nIndex);
        if (nLevel == PARA_LEVEL_CONTENT1) m_parser.m_vecContentStruct.push_back(nIndex);
        if (nLevel == PARA_LEVEL_FORMULA_INDEX) m_parser.m_vecFormulaIndex.push_back(nIndex);
        return nIndex;
    }
    uint32_t Id(int nIndex) const { return m_parser.m_vecParagraph[nIndex].id; }

    // A figure placeholder and, unless sCaption is empty, its caption after it.
    int Figure(const std::string& sCaption)
    {
        _tFigure figure;
        figure.para_index = static_cast<uint32_t>(m_parser.m_vecParagraph.size());
        figure.para_id = m_nNextId;
        m_nNextId += 16;
        Placeholder(PARA_LEVEL_FIGURE, static_cast<uint32_t>(m_parser.m_vecFigure.size()));
        if (!sCaption.empty()) figure.caption_index = static_cast<uint32_t>(Add(sCaption, PARA_LEVEL_FIGURE_CAPTION));
        m_parser.m_vecFigure.push_back(figure);
        return static_cast<int>(figure.para_index);
    }
    // A caption (unless empty) and the table placeholder after it.
    int Table(const std::string& sCaption)
    {
        _tTable table;
        if (!sCaption.empty()) table.caption_index = static_cast<uint32_t>(Add(sCaption, PARA_LEVEL_TABLE_CAPTION));
        table.para_index = static_cast<uint32_t>(m_parser.m_vecParagraph.size());
        Placeholder(PARA_LEVEL_TABLE, static_cast<uint32_t>(m_parser.m_vecTable.size()));
        m_parser.m_vecTable.push_back(table);
        return static_cast<int>(table.para_index);
    }

private:
    void Placeholder(int nLevel, uint32_t nNumber)
    {
        _tParagraph para;
        para.id = nNumber;
        para.level = nLevel;
        m_parser.m_vecParagraph.push_back(para);
    }

    CDocxParser& m_parser;
    uint32_t m_nNextId = 16;
};

// Error id, paragraph id, old and new string of every finding.
typedef std::tuple<std::string, uint32_t, std::string, std::string> Found;
inline std::vector<Found> Findings(const CCheckResult& results)
{
    std::vector<Found> found;
    for (const _tCheckResult& r : results.m_vecResult) found.emplace_back(r.error_id, r.para_id, r.org_str, r.new_str);
    return found;
}

}  // namespace tmpltest

#endif
