// Table extraction: a table's head found, merged and mapped to a rule's
// grids; whole tables by row or column, single rows cell by cell, and the
// cells of tables with row and column heads as table arguments.

#include <cstring>

#include "Docx/DocxParser.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "Utility/GBKChar.h"
#include "Utility/IntArray.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace {

// A rule whose field has this value has its heads down the first column and one record per column;
// with other values the heads lie in the first row and each later row is a record.
enum { FIELD_COLHEAD = 3 };

// Heads, values and scanned paragraphs all go through TextStandard, so they are compared and
// stored in the same form.
std::string Standard(const _tTable& table, size_t nRow, size_t nCol)
{
    std::string sCell, sStand;
    table.GetValue(nRow, nCol, sCell);
    TextStandard(sCell.c_str(), sStand);
    return sStand;
}

// The three lists are parallel, so each value needs its paragraph id and offset pushed along with
// it. A cell's value is taken whole, hence offset 0.
void Push(_tQOB_Result& h, const std::string& v, unsigned int nParaId)
{
    h.vecSelected.push_back(v);
    h.vecSelectedParaId.push_back(nParaId);
    h.vecSelectedOffset.push_back(0);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Reading a column gives one entry per table row, so all columns of a table yield lists of equal
// length, while rows yield as many entries as they have cells. A row index past the end still
// returns 1, with an empty list.
int CQOBAgent::ExtractTableHead(bool bByRow, int nIndex, std::vector<std::string>& vecHead)
{
    vecHead.clear();
    if (!m_pDocxParser || m_nTableIndex >= m_pDocxParser->m_vecTable.size() || nIndex < 0) return -1;
    const _tTable& table = m_pDocxParser->m_vecTable[m_nTableIndex];
    const size_t n = static_cast<size_t>(nIndex);
    if (bByRow) {
        if (n < table.rows.size())
            for (size_t c = 0; c < table.rows[n].size(); ++c) vecHead.push_back(Standard(table, n, c));
    } else {
        for (size_t r = 0; r < table.rows.size(); ++r) vecHead.push_back(Standard(table, r, n));
    }
    return 1;
}

// Spreads a second head row into the first. With heads A, B, C and a next row of "", x, y, "", A
// stays, x replaces B, y is inserted behind it, and C stays: A, x, y, C. An empty or equal cell
// below keeps the upper head.
void CQOBAgent::MergeTableHead(std::vector<std::string>& vecHead, std::vector<std::string>& vecNext)
{
    size_t i = 0, j = 0;
    while (i < vecHead.size() && j < vecNext.size()) {
        if (!vecNext[j].empty() && vecNext[j] != vecHead[i]) {
            // The cells under one merged cell replace it, in their order.
            vecHead[i] = vecNext[j++];
            size_t n = 1;
            for (; j < vecNext.size() && !vecNext[j].empty(); ++n, ++j)
                vecHead.insert(vecHead.begin() + static_cast<std::ptrdiff_t>(i + n), vecNext[j]);
            // n counts the replaced head and the inserted ones, so i lands on the first head not
            // yet handled.
            i += n;
        } else {
            ++i;
            ++j;
        }
    }
}

// Gives one item per head, in head order, and returns how many found a grid. An unmatched head
// still gets an item with its default index, so an item's position stays equal to its cell's
// position in the row or column.
int CQOBAgent::MapTableItemName(int nRuleIndex, std::vector<std::string>& vecHead, std::vector<_tTableItem>& vecItems)
{
    vecItems.clear();
    if (!m_pQOB || nRuleIndex < 0 || static_cast<unsigned int>(nRuleIndex) >= m_pQOB->m_nRuleCount) return 0;
    const _tKnowledge& knowledge = m_pQOB->m_pRules[static_cast<size_t>(nRuleIndex)].knowledge;
    // A grid is given out once, so two heads with the same text go to two different grids, if the
    // rule has them.
    std::vector<char> vecUsed(knowledge.grids.size(), 0);
    int nMapped = 0;
    for (const std::string& h : vecHead) {
        _tTableItem item;
        const int nWordId = (m_pQOB->m_pDict && !h.empty()) ? m_pQOB->m_pDict->Find(h.c_str()) : -1;
        for (size_t g = 0; g < knowledge.grids.size(); ++g) {
            if (vecUsed[g] || knowledge.grids[g].blocks.empty()) continue;
            const _tIntArray& elems = knowledge.grids[g].blocks[0].elems;
            bool bMatch = false;
            // A head that is itself a dictionary word matches by its id alone. Only a head unknown
            // as a whole is searched for the grid's words as parts of it.
            if (nWordId >= 0) {
                bMatch = m_pQOB->m_pIntArray->IsExist(nWordId, elems);
            } else if (m_pQOB->m_pWordList) {
                for (int e = elems.start; e < elems.end && !bMatch; ++e) {
                    const int v = m_pQOB->m_pIntArray->GetValue(e);
                    const char* sWord = v >= 0 ? m_pQOB->m_pWordList->GetWord(v) : nullptr;
                    // An empty word has to be ruled out, because find would report it in every
                    // head.
                    bMatch = sWord && *sWord && h.find(sWord) != std::string::npos;
                }
            }
            if (bMatch) {
                vecUsed[g] = 1;
                item.index = static_cast<int>(g);
                ++nMapped;
                break;
            }
        }
        vecItems.push_back(std::move(item));
    }
    return nMapped;
}

// Reads the whole current table as records of one hit: the heads are merged and mapped to the
// rule's arguments, then each data row or column adds its values. Returns -1 when nothing can be
// read, the advanced column index when the heads do not fit the rule, and the advanced table index
// on success.
int CQOBAgent::ExtractTableData(int, _tQOB_Result& result)
{
    if (!m_pDocxParser || !m_pQOB || result.rule_index < 0 ||
        static_cast<unsigned int>(result.rule_index) >= m_pQOB->m_nRuleCount ||
        m_nTableIndex >= m_pDocxParser->m_vecTable.size())
        return -1;
    const _tTable& table = m_pDocxParser->m_vecTable[m_nTableIndex];
    // A paragraph of another table (one an earlier hit of this paragraph
    // moved past) takes nothing from the current one.
    if (m_pScanList && !(m_nRowIndex < table.rows.size() && m_nColIndex < table.rows[m_nRowIndex].size() &&
                         m_pScanList == &table.rows[m_nRowIndex][m_nColIndex]))
        return -1;
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(result.rule_index)];
    const bool bByRow = rule.field != FIELD_COLHEAD;

    std::vector<std::string> vecHead, vecNext;
    ExtractTableHead(bByRow, 0, vecHead);
    size_t k = 1;
    for (; k < table.rows.size(); ++k) {
        ExtractTableHead(bByRow, static_cast<int>(k), vecNext);
        // Only a row longer than the heads so far counts as a further head row; k ends as the
        // index of the first data row. Columns are all equally long, so with heads in a column the
        // loop stops at k = 1.
        if (vecNext.size() <= vecHead.size()) break;
        MergeTableHead(vecHead, vecNext);
    }

    std::vector<_tTableItem> vecItems;
    const int n = MapTableItemName(result.rule_index, vecHead, vecItems);
    const int A = rule.arguments_id.end - rule.arguments_id.start;
    // At least two heads must map, and at least half of the arguments, rounded up: a rule with 5
    // arguments needs 3, one with 2 needs both. Otherwise only the column moves on and the table
    // stays current.
    if (n < 2 || n < (A + 1) / 2) return static_cast<int>(++m_nColIndex);

    // The item names below are taken from result.arguments, so the rule has to be read into the
    // result first.
    ReadResultFromRule(rule, result);
    for (_tTableItem& item : vecItems)
        if (item.index >= 0 && item.index < A && static_cast<size_t>(item.index) < result.arguments.size())
            item.item_name = result.arguments[static_cast<size_t>(item.index)];

    // The walk has scanned every paragraph up to the current one; the data
    // cells after it are scanned here, each paragraph under its own id.
    const size_t R = m_nRowIndex, C = m_nColIndex, P = m_nRowColParaIndex;
    const auto scanCell = [&](size_t r, size_t c) {
        const _table_cell& cell = table.rows[r][c];
        for (size_t p = 0; p < cell.size(); ++p) {
            // With the current paragraph at row 2, column 1, paragraph 0, this skips rows 0 and 1,
            // cell (2,0) and that paragraph itself; paragraph 1 of the same cell is the first one
            // scanned. Without it, earlier paragraphs would be scanned twice.
            if (r < R || (r == R && (c < C || (c == C && p <= P)))) continue;
            std::string sStand;
            TextStandard(cell[p].text.c_str(), sStand);
            ScanText(sStand.c_str(), cell[p].id, 0, -1, -1, 0);
        }
    };
    std::vector<std::string> vecValue(static_cast<size_t>(A));
    std::vector<unsigned int> vecId(static_cast<size_t>(A));
    const auto take = [&](size_t r, size_t c, size_t nItem) {
        // Scanned before the mapping is checked, so cells under unmapped heads still get their
        // text scanned.
        scanCell(r, c);
        if (nItem >= vecItems.size() || vecItems[nItem].index < 0 || vecItems[nItem].index >= A) return;
        // The grid index doubles as the argument's position, which is why values come out in
        // argument order whatever the order of the table's columns.
        const size_t x = static_cast<size_t>(vecItems[nItem].index);
        vecValue[x] = Standard(table, r, c);
        vecId[x] = table.rows[r][c].empty() ? 0 : table.rows[r][c][0].id;
    };
    const auto flush = [&]() {
        // Each record adds exactly A entries, blank ones included, so the flat list can be split
        // again: with A = 3, two data rows add six entries, the second row's starting at the
        // fourth.
        for (size_t j = 0; j < vecValue.size(); ++j) Push(result, vecValue[j], vecId[j]);
    };
    const auto clear = [&]() {
        // Without this reset, a short row or an unmapped argument would repeat the value of the
        // record before.
        vecValue.assign(static_cast<size_t>(A), std::string());
        vecId.assign(static_cast<size_t>(A), 0);
    };
    if (bByRow) {
        for (size_t r = k; r < table.rows.size(); ++r) {
            clear();
            for (size_t c = 0; c < table.rows[r].size(); ++c) take(r, c, c);
            flush();
        }
    } else {
        // The current row decides how many columns are read; rows too short for a column are
        // passed over and leave that argument blank.
        const size_t nCols = R < table.rows.size() ? table.rows[R].size() : 0;
        for (size_t c = k; c < nCols; ++c) {
            clear();
            for (size_t r = 0; r < table.rows.size(); ++r)
                if (table.rows[r].size() > c) take(r, c, r);
            flush();
        }
    }

    // The cell scans replaced the paragraph's text.
    m_sTextStand.clear();
    m_paraText.clear();
    AddResult(result);
    ++m_nTableIndex;
    // Later reads start at the first cell of the next table, and the m_pScanList check above then
    // turns away paragraphs still coming from this one.
    m_nRowIndex = m_nColIndex = 0;
    return static_cast<int>(m_nTableIndex);
}

// Pairs the rule's grids with cells of the current row, moving right by a fixed step. From column
// 1 with step 2 and a row of 5 cells, the first two grids take columns 1 and 3; column 5 does not
// exist, so the loop ends and the column stays at 3.
int CQOBAgent::ExtractSingleColData(int, _tQOB_Result& result)
{
    if (!m_pQOB || result.rule_index < 0 || static_cast<unsigned int>(result.rule_index) >= m_pQOB->m_nRuleCount)
        return static_cast<int>(m_nColIndex);
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(result.rule_index)];
    const _tTable* pTable = (m_pDocxParser && m_nTableIndex < m_pDocxParser->m_vecTable.size())
                                ? &m_pDocxParser->m_vecTable[m_nTableIndex]
                                : nullptr;
    if (pTable && m_pScanList && !(m_nRowIndex < pTable->rows.size() && m_nColIndex < pTable->rows[m_nRowIndex].size() &&
                                   m_pScanList == &pTable->rows[m_nRowIndex][m_nColIndex]))
        return static_cast<int>(m_nColIndex);
    ReadResultFromRule(rule, result);

    const _tIntArray& steps = rule.knowledge.steps;
    int nStep = steps.end > steps.start ? m_pQOB->m_pIntArray->GetValue(steps.start) : 1;
    // A step below 1 would keep the loop on the same cell or move it backwards.
    if (nStep < 1) nStep = 1;
    const size_t nRows = pTable ? pTable->rows.size() : 0;

    std::string sValue;
    // Stands for no paragraph until a selected grid meets a cell with content. A blank cell after
    // that is pushed with the id of the last cell read.
    unsigned int nParaId = 0xFFFFFFFFu;
    bool bPushed = false;
    for (const _tGrid& grid : rule.knowledge.grids) {
        // Unselected grids store nothing but still use up a cell, since the step below applies to
        // them too.
        if (grid.is_selected) {
            if (m_nRowIndex < nRows && m_nColIndex < pTable->rows[m_nRowIndex].size() &&
                !pTable->rows[m_nRowIndex][m_nColIndex].empty()) {
                pTable->GetValue(m_nRowIndex, m_nColIndex, sValue);
                nParaId = pTable->rows[m_nRowIndex][m_nColIndex][0].id;
            } else {
                sValue.clear();
            }
            Push(result, sValue, nParaId);
            bPushed = true;
        }
        if (m_nRowIndex >= nRows) break;
        // Never past the row's last cell.
        if (m_nColIndex + static_cast<size_t>(nStep) >= pTable->rows[m_nRowIndex].size()) break;
        m_nColIndex += static_cast<size_t>(nStep);
    }
    // A rule without selected grids may have moved the column, yet it records no hit.
    if (bPushed) AddResult(result);
    return static_cast<int>(m_nColIndex);
}

// Stores each cell outside the first row and first column together with the heads of its row and
// column. The rule supplies only the file name and the caption the section, so these are set once
// and shared by all cells of the table.
int CQOBAgent::ExtractTableArguments(int nRuleIndex)
{
    if (!m_pDocxParser || !m_pQOB || nRuleIndex < 0 || static_cast<unsigned int>(nRuleIndex) >= m_pQOB->m_nRuleCount ||
        m_nTableIndex >= m_pDocxParser->m_vecTable.size())
        return -1;
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(nRuleIndex)];
    const _tTable& table = m_pDocxParser->m_vecTable[m_nTableIndex];

    _tTableArgument arg;
    if (rule.arguments_id.end > rule.arguments_id.start) arg.file_name = m_pQOB->GetArgument(rule.arguments_id.start, true);
    // "表3.2 主要参数", "Table 3.2 主要参数": the number from the first digit
    // to the blank after it, the name after that blank; a table without
    // caption has neither.
    const std::vector<_tParagraph>& body = m_pDocxParser->m_vecParagraph;
    if (table.caption_index != DOCX_NO_INDEX && table.caption_index < body.size()) {
        const std::string& sCaption = body[table.caption_index].text;
        size_t nBlank = 0;
        while (nBlank < sCaption.size() && !IsBlank(sCaption[nBlank])) ++nBlank;
        if (nBlank == sCaption.size()) {
            // A caption without any blank is taken as the name as a whole, digits included.
            arg.section_name = sCaption;
        } else {
            const size_t nDigit = sCaption.find_first_of("0123456789");
            // Without a digit the name starts after the first blank: "Table data" gives the name
            // "data" and no number. With a digit, the blank after the number counts instead.
            size_t nName = nBlank;
            if (nDigit != std::string::npos) {
                size_t nEnd = nDigit;
                while (nEnd < sCaption.size() && !IsBlank(sCaption[nEnd])) ++nEnd;
                arg.section_no = sCaption.substr(nDigit, nEnd - nDigit);
                nName = nEnd;
            }
            while (nName < sCaption.size() && IsBlank(sCaption[nName])) ++nName;
            arg.section_name = sCaption.substr(nName);
        }
    }

    // Row 0 and column 0 hold the heads, so a table with a single row or a single column adds no
    // arguments, though the table index still moves on.
    for (size_t r = 1; r < table.rows.size(); ++r) {
        arg.row_name = Standard(table, r, 0);
        for (size_t c = 1; c < table.rows[r].size(); ++c) {
            arg.col_name = Standard(table, 0, c);
            arg.value = Standard(table, r, c);
            m_vecTableArguments.push_back(arg);
        }
    }
    // Only the table index changes here; the row and column indexes keep their values, unlike in
    // ExtractTableData.
    return static_cast<int>(++m_nTableIndex);
}
