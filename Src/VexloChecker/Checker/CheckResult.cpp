/*
 * Collects findings, brings them into one order without duplicates, and turns their counts into a
 * score. AddResult trims and filters each finding and marks the list unsorted; SortResult sorts it
 * if needed, drops equal neighbours and rebuilds the counts per error id and chapter; ScoreAll
 * then reads those counts. SortResult empties the score map, so ScoreAll has to come after it, and
 * findings added or removed later change the score only after another SortResult. Messages and
 * score limits come from g_pError2Message; without it, messages stay as given and nothing is
 * deducted.
 */
#include "VexloChecker/Checker/CheckResult.h"

#include <algorithm>
#include <cstring>

#include "Docx/DocxParser.h"
#include "Utility/ID2Message.h"
#include "VexloChecker/Checker/CheckerObjects.h"

const char* const kFieldNames[6] = {"font", "fontSize", "text", "level", "line_space", "content"};

void _tCheckResult::Reset()
{
    page_num = 0;
    para_id = 0;
    offset = 0;
    new_para_id = 0;
    field_id = 2;
    revise_type = 1;
    org_str.clear();
    new_str.clear();
    error_msg.clear();
}

bool _tCheckResult::operator<(const _tCheckResult& other) const
{
    if (para_id != other.para_id) return para_id < other.para_id;
    if (offset != other.offset) return offset < other.offset;
    if (field_id != other.field_id) return field_id < other.field_id;
    if (int c = error_id.compare(other.error_id)) return c < 0;
    // An empty found string sorts after the others, so that it meets a
    // finding it equals by its new string (operator== looks at the later
    // one's found string).
    if (org_str.empty() != other.org_str.empty()) return other.org_str.empty();
    if (int c = org_str.compare(other.org_str)) return c < 0;
    return new_str < other.new_str;
}

bool _tCheckResult::operator==(const _tCheckResult& other) const
{
    if (para_id != other.para_id || field_id != other.field_id || offset != other.offset ||
        error_id != other.error_id)
        return false;
    return org_str.empty() ? new_str == other.new_str : org_str == other.org_str;
}

void CCheckResult::AddResult(_tCheckResult& result)
{
    std::string& sOrg = result.org_str;
    size_t nTrailing = 0;
    while (nTrailing < sOrg.size() && strchr(" \r\t\n", sOrg[sOrg.size() - 1 - nTrailing])) ++nTrailing;
    if (nTrailing == sOrg.size() && result.field_id == 0) return;
    // One trailing white space is kept: "ab \t\n" has 5 bytes, 3 of them trailing, and is cut to 5
    // - 3 + 1 = 3 bytes, "ab ".
    if (nTrailing > 1) sOrg.resize(sOrg.size() - nTrailing + 1);
    if (result.revise_type == 1 && !result.new_str.empty() && result.new_str == sOrg) return;
    if (result.error_msg.empty() && g_pError2Message)
        result.error_msg = g_pError2Message->GetText(result.error_id.c_str());
    m_vecResult.push_back(result);
    result.Reset();
    m_bSort = false;
}

void CCheckResult::SortResult()
{
    m_nErrCount = 0;
    // m_bSort stays true after Remove, which keeps the order, and after Reset, which leaves
    // nothing to sort.
    if (!m_bSort) std::sort(m_vecResult.begin(), m_vecResult.end());
    m_mapErrId2FreqScore.clear();
    m_mapChapID2freq.clear();
    // Each finding is compared with its predecessor in the sorted order:
    // the kept ones are copied down to slots already compared.
    size_t nKept = 0;
    for (size_t i = 0; i < m_vecResult.size(); ++i) {
        if (i > 0 && m_vecResult[i] == m_vecResult[i - 1]) continue;
        if (nKept != i) m_vecResult[nKept] = m_vecResult[i];
        ++nKept;
    }
    m_vecResult.resize(nKept);
    for (const _tCheckResult& result : m_vecResult) {
        ++m_mapErrId2FreqScore[result.error_id].freq;
        if (m_pDocParser) {
            uint32_t nChapter = m_pDocParser->LocateChapterID(result.para_id);
            // Chapter 0 stands for no chapter found, so such a finding counts for its error id
            // only.
            if (nChapter) m_mapChapID2freq.AddElem(nChapter);
        }
        ++m_nErrCount;
    }
    m_bSort = true;
}

unsigned int CCheckResult::Remove(const char* sErrorId)
{
    // A null id is taken as "", which removes the findings whose error id is empty.
    const std::string sId = sErrorId ? sErrorId : "";
    auto it = std::stable_partition(m_vecResult.begin(), m_vecResult.end(),
                                    [&](const _tCheckResult& r) { return r.error_id != sId; });
    unsigned int nRemoved = static_cast<unsigned int>(m_vecResult.end() - it);
    m_vecResult.erase(it, m_vecResult.end());
    return nRemoved;
}

void CCheckResult::Reset()
{
    m_vecResult.clear();
}

double CCheckResult::ScoreAll(bool bSinglePrecision)
{
    float fSum = 0;
    double dSum = 0;
    for (auto& item : m_mapErrId2FreqScore) {
        float fEach = 0, fMax = 0;
        if (g_pError2Message) fEach = g_pError2Message->GetScore(item.first.c_str(), fMax);
        float fScore = static_cast<float>(item.second.freq) * fEach;
        // The cap limits what one error id can cost: 4 findings at 1.5 each make 6, and with a
        // maximum of 5 the id costs 5, leaving 95 if it is the only one.
        if (fMax < fScore) fScore = fMax;
        item.second.score = fScore;
        fSum += fScore;
        dSum += fScore;
    }
    double dTotal = 100.0 - (bSinglePrecision ? static_cast<double>(fSum) : dSum);
    return dTotal < 0 ? 0 : dTotal;
}
