// The structure checks of the format checker: chapter, section, caption,
// formula and reference numbering and where figures and tables stand.
// Numbers are read and corrected by CNumUtility (GBK inside); findings carry
// them in UTF-8.

#include <algorithm>
#include <cstring>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "Docx/PaperParse.h"
#include "Utility/GBKChar.h"
#include "Utility/SectionFormat.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/DocFormatCheck.h"

namespace {

// Longest chapter prefix a group carries.
constexpr size_t kMaxChapterId = 99;
// Paragraphs at or above this level no longer count as headings.
constexpr int kNotHeading = 1000;

std::string ToUTF8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

const char* WrongNumberId(int nType)
{
    // Heading checks pass their level, 1 to 4, as nType and end up in the default case.
    switch (nType) {
    case PARA_LEVEL_TABLE: return "1.3.3";
    case PARA_LEVEL_FIGURE: return "1.3.1";
    case PAPER_REFERENCE_TEXT: return "1.3.15";
    case PAPER_FORMULA_INDEX: return "1.3.14";
    default: return "1.3.5";
    }
}

// The number as written: prefix, chapter part, separator and last number.
std::string Written(const _tSection_Info& s) { return s.prefix + s.chapter_id + s.section_sep + s.text; }

bool EndsWithNoCase(const std::string& s, const std::string& sEnd)
{
    // The length test keeps the pointer below from starting before the text.
    if (sEnd.size() > s.size()) return false;
    return strncasecmp(s.c_str() + s.size() - sEnd.size(), sEnd.c_str(), sEnd.size()) == 0;
}

}  // namespace

// Null when i is past the outline or its entry points outside the paragraphs. The callers then
// skip the entry or treat it as no heading.
const _tParagraph* CDocFormatCheck::OutlinePara(size_t i) const
{
    const std::vector<int32_t>& outline = m_pDocxParser->m_vecDocStruct;
    if (i >= outline.size() || outline[i] < 0 ||
        static_cast<size_t>(outline[i]) >= m_pDocxParser->m_vecParagraph.size())
        return nullptr;
    return &m_pDocxParser->m_vecParagraph[outline[i]];
}

std::string CDocFormatCheck::TextOf(uint32_t nParaId) const
{
    // Ids without a paragraph give an empty text, so a finding on the whole document can pass
    // through AddFinding like the others.
    if (nParaId == kWholeDocument || m_pDocxParser->GetParaIndex(nParaId) < 0) return std::string();
    return m_pDocxParser->GetText(nParaId);
}

void CDocFormatCheck::AddFinding(uint32_t nParaId, const char* sErrorId, int nField, int nRevise,
                                 const std::string& sOrg, const std::string& sNew)
{
    // Page and offset stay 0. Findings of one paragraph with the same field and error id are
    // therefore told apart only by their old and new strings when the list is sorted and
    // duplicates are dropped.
    _tCheckResult result;
    result.para_id = nParaId;
    result.error_id = sErrorId;
    result.text = TextOf(nParaId);
    result.field_id = nField;
    result.revise_type = nRevise;
    result.org_str = sOrg;
    result.new_str = sNew;
    m_pCheckResult->AddResult(result);
}

// Checks one group of numbers that pChapter has collected. CheckOrder works out the corrections
// and leaves them in m_vecOrders, where an entry with an empty textNew needs none; the others
// become findings. nType is a heading level or a caption, formula or reference type, and a null
// sChapId means that no prefix is known.
void CDocFormatCheck::CheckPartOrder(CNumUtility* pChapter, const char* sChapId, int nType, int nOrderStart)
{
    pChapter->CheckOrder(nType, nOrderStart, sChapId);
    for (const _tSection_Info& e : pChapter->m_vecOrders) {
        if (e.textNew.empty()) continue;
        // When the count itself is right, only the way of writing is at fault: the entry's own
        // error id is used, or 1.3.6 if it has none. A changed count, such as 4 corrected to 3,
        // takes the id for the type.
        const char* sErrorId = e.order == e.orderNew ? (e.error_id.empty() ? "1.3.6" : e.error_id.c_str())
                                                      : WrongNumberId(nType);
        // Old and new number both carry the postfix or both leave it out.
        std::string sOld = Written(e), sNew = e.textNew;
        // With postfix "." and a new number "4.", the point is cut and the finding turns "3" into
        // "4". If the new number ends differently, the postfix joins the old number so that it is
        // replaced along with it.
        if (!e.post.empty() && !EndsWithNoCase(sNew, e.post))
            sOld += e.post;
        else if (!e.post.empty())
            sNew.erase(sNew.size() - e.post.size());
        if (sNew.empty()) sOld.clear();
        AddFinding(e.para_id, sErrorId, 2, 1, ToUTF8(sOld), ToUTF8(sNew));
    }
    // A subsection standing alone under its parent should not be numbered.
    if (nType >= 3 && pChapter->m_vecOrders.size() == 1) {
        const _tSection_Info& e = pChapter->m_vecOrders[0];
        if (e.num_format != -1) AddFinding(e.para_id, "1.3.11", 2, 2, ToUTF8(Written(e)), "");
    }
}

// Goes through the outline once to find the chapters, then has their numbering checked and records
// each with its corrected number. The document's own chapter lists are rebuilt here, and
// CheckSectionOrder reads them later.
void CDocFormatCheck::ScanChapter()
{
    m_vecSectionPosition.clear();
    m_pDocxParser->m_vecChapterId.clear();
    m_pDocxParser->m_vecChapterParaIndex.clear();
    CNumUtility util(true);
    for (size_t i = 0; i < m_pDocxParser->m_vecDocStruct.size(); ++i) {
        // The cast is needed because levels are corrected in the document itself;
        // CheckSectionOrder relies on seeing the new ones.
        _tParagraph* p = const_cast<_tParagraph*>(OutlinePara(i));
        if (!p) continue;
        _tSection_Info info;
        util.ExtractOrder(p->text.c_str(), info, -1);
        info.para_id = p->id;
        // The length is in bytes: 40 Chinese characters of three UTF-8 bytes make 120 and still
        // pass as a heading. A numbered text is kept whatever its length.
        if (p->text.size() >= 121 && info.num_format == -1) {
            // Body text taken for a heading.
            AddFinding(p->id, "1.3.9", 3, 2, std::to_string(m_pDocxParser->GetLevel(p->id)), "");
            p->level = kNotHeading;
        } else if (p->level == 1) {
            // A bracketed number (level -1) says nothing about depth.
            if (info.level > 1) {
                // Now a section: it joins the sections, not the chapters.
                AddFinding(p->id, "1.3.7", 3, 1, std::to_string(m_pDocxParser->GetLevel(p->id)),
                           std::to_string(info.level));
                p->level = info.level;
                continue;
            }
            util.AddSections(info, p->id);
        }
    }
    // Must come before the loop below, which reads the orderNew values set by this check.
    CheckPartOrder(&util, nullptr, 1, 1);
    for (const _tSection_Info& e : util.m_vecOrders) {
        // The corrected number wins: a chapter written 4 that should be 3 is recorded as 3, and
        // its sections are then expected to start with 3. Entries without a positive number are
        // not recorded.
        const int n = e.orderNew != 0 ? e.orderNew : e.order;
        if (n <= 0) continue;
        m_pDocxParser->m_vecChapterId.push_back(n);
        // Holds paragraph ids, in step with m_vecChapterId, so both lists must grow together.
        m_pDocxParser->m_vecChapterParaIndex.push_back(e.para_id);
        m_vecSectionPosition.emplace_back(1, n, e.para_id, std::to_string(n).c_str());
    }
}

// Checks the headings of level nLevel from outline index nStartId on and calls itself for deeper
// ones. It collects headings until one of a higher rank appears, checks them as one group, and
// returns the index where it stopped so that the caller can go on from there. A level outside 1 to
// 4 is not checked and just steps over one entry.
size_t CDocFormatCheck::CheckSectionOrder(size_t nStartId, int nLevel, const char* sChapterID)
{
    if (nLevel < 1 || nLevel > 4) return nStartId + 1;
    const size_t nOutline = m_pDocxParser->m_vecDocStruct.size();
    auto levelAt = [this](size_t i) {
        const _tParagraph* p = OutlinePara(i);
        // Entries without a paragraph count as no heading. A heading whose level equals nLevel
        // therefore always has a paragraph, and the loop below need not test the pointer.
        return p ? p->level : kNotHeading;
    };
    // Headings above nLevel are passed over and the last of them is the parent: for levels 1, 2, 2
    // and nLevel 2, i stops at 1 and nParentId is 0.
    size_t i = nStartId, nParentId = 0;
    while (i < nOutline && levelAt(i) < nLevel) nParentId = i++;

    std::string sChapId;
    const std::vector<int32_t>& chapters = m_pDocxParser->m_vecChapterId;
    // Sections take their prefix from the corrected chapter list, where LocateChapter gives a
    // position counted from 1 and 0 for none. Deeper levels use the number their caller passed.
    if (nLevel == 2 && !chapters.empty()) {
        const _tParagraph* parent = OutlinePara(nParentId);
        const int c = parent ? m_pDocxParser->LocateChapter(parent->id) : 0;
        if (c > 0 && static_cast<size_t>(c) <= chapters.size()) sChapId = std::to_string(chapters[c - 1]);
    } else if (sChapterID) {
        sChapId = sChapterID;
    }
    // The cut is measured by GBKPrefixLength so that it does not split a two-byte character.
    if (sChapId.size() > kMaxChapterId) sChapId.resize(GBKPrefixLength(sChapId.c_str(), sChapId.size(), kMaxChapterId));

    CNumUtility util(true);
    while (i < nOutline && levelAt(i) >= nLevel) {
        while (i < nOutline && levelAt(i) == nLevel) {
            _tParagraph* p = const_cast<_tParagraph*>(OutlinePara(i));
            _tSection_Info info;
            util.ExtractOrder(p->text.c_str(), info, -1);
            info.para_id = p->id;
            if (m_nReportType != 4 && info.level != -1 && info.level != 1 && info.level > nLevel) {
                // The number says the heading is deeper than its style:
                // handled from now on as the deeper heading.
                AddFinding(p->id, "1.3.7", 3, 1, std::to_string(m_pDocxParser->GetLevel(p->id)),
                           std::to_string(info.level));
                p->level = info.level;
                // i stays on this heading. Its level no longer equals nLevel, so the inner loop
                // ends and the branch below hands the heading to a deeper call.
                continue;
            }
            util.AddSections(info, p->id);
            const std::string sSub = info.chapter_id + info.section_sep + info.text;
            // Sections are recorded with the number as written, unlike chapters, because this
            // group's corrections are worked out only after the loop.
            m_vecSectionPosition.emplace_back(nLevel, info.order, p->id, sSub.c_str());
            ++i;
        }
        if (i >= nOutline) break;
        const int nNext = levelAt(i);
        // A deeper heading starts a nested group under the last number collected here. A heading
        // above nLevel takes neither branch and ends the outer loop.
        if (nNext < kNotHeading && nNext > nLevel) {
            std::string sSub;
            if (!util.m_vecOrders.empty()) {
                const _tSection_Info& last = util.m_vecOrders.back();
                sSub = last.chapter_id + last.section_sep + last.text;
            }
            const size_t nAfter = CheckSectionOrder(i, nNext, sSub.c_str());
            // The nested call has handled everything up to nAfter, so those headings must not be
            // visited again.
            i = nAfter > i ? nAfter : i + 1;
        } else if (nNext >= kNotHeading) {
            ++i;
        }
    }
    CheckPartOrder(&util, sChapId.empty() ? nullptr : sChapId.c_str(), nLevel,
                   m_nReportType == 4 && nLevel == 3 ? -1 : 1);
    return i;
}

void CDocFormatCheck::CheckFigureTableOrder()
{
    std::vector<int32_t> vecIndex;
    for (const _tFigure& figure : m_pDocxParser->m_vecFigure)
        vecIndex.push_back(static_cast<int32_t>(figure.caption_index));
    CheckOrderBase(vecIndex, PARA_LEVEL_FIGURE);
    vecIndex.clear();
    for (const _tTable& table : m_pDocxParser->m_vecTable)
        vecIndex.push_back(static_cast<int32_t>(table.caption_index));
    CheckOrderBase(vecIndex, PARA_LEVEL_TABLE);
}

void CDocFormatCheck::CheckFormulaOrder() { CheckOrderBase(m_pDocxParser->m_vecFormulaIndex, PAPER_FORMULA_INDEX); }

void CDocFormatCheck::CheckReferenceOrder()
{
    std::vector<int32_t> vecIndex;
    const int nStart = m_pDocxParser->m_nReferenceStartIndex, nEnd = m_pDocxParser->m_nReferenceEndIndex;
    // The end is inclusive. A negative start leaves the list empty, and CheckOrderBase then does
    // nothing.
    for (int i = nStart; nStart >= 0 && i <= nEnd; ++i) vecIndex.push_back(i);
    CheckOrderBase(vecIndex, PAPER_REFERENCE_TEXT);
}

// Finds the headings that enclose a caption. nStartIndex becomes the last heading of the caption's
// level before it, or -1; nEndIndex and the returned id name the first one after it of that level
// or higher. Take headings with ids 10, 20 and 30 and levels 1, 2 and 1: a level 1 caption at id
// 25 starts at 10 and ends at 30, while a level 2 caption starts at 20 and also ends at 30. A
// caption of level -1 gets neither.
uint32_t CDocFormatCheck::LocateEndingID(const _tSection_Info& section, int& nStartIndex, int& nEndIndex)
{
    nStartIndex = nEndIndex = -1;
    // The positions in document order: the scan lists chapters before
    // sections, which would hide every section from a walk in list order.
    std::vector<size_t> order(m_vecSectionPosition.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return m_vecSectionPosition[a].nID < m_vecSectionPosition[b].nID;
    });
    size_t k = 0;
    for (; k < order.size() && m_vecSectionPosition[order[k]].nID < section.para_id; ++k) {
        const SectionPostion& pos = m_vecSectionPosition[order[k]];
        // Both results index m_vecSectionPosition itself and not the sorted order, since the
        // caller looks them up there.
        if (pos.level == section.level)
            nStartIndex = static_cast<int>(order[k]);
        else if (pos.level < section.level)
            nStartIndex = -1;  // a higher heading opened a new scope
    }
    while (k < order.size() && m_vecSectionPosition[order[k]].level > section.level) ++k;
    // As the largest 32-bit value this means no end: every ordinary paragraph id lies below it.
    if (k == order.size()) return kWholeDocument;
    nEndIndex = static_cast<int>(order[k]);
    return m_vecSectionPosition[order[k]].nID;
}

// Splits the captions, formulas or references at vecIndex into groups of one scope and has
// CheckPartOrder check each. The first entry decides the scope through LocateEndingID, and the
// entries before the ending id join it. The expected number is carried from one group to the next
// while the prefix stays the same.
void CDocFormatCheck::CheckOrderBase(std::vector<int32_t> vecIndex, int type)
{
    const std::vector<_tParagraph>& paras = m_pDocxParser->m_vecParagraph;
    auto valid = [&paras](int32_t nIndex) { return nIndex >= 0 && static_cast<size_t>(nIndex) < paras.size(); };
    CNumUtility util(true);
    auto read = [&](int32_t nIndex, _tSection_Info& section) {
        std::string sText = paras[nIndex].text;
        if (type == PAPER_FORMULA_INDEX) {
            // The number of a formula stands in its last bracket: of "y = f(x) (2-1)" only "(2-1)"
            // is read.
            size_t n = sText.rfind('(');
            if (n != std::string::npos) sText.erase(0, n);
        }
        util.ExtractOrder(sText.c_str(), section, type == PAPER_FORMULA_INDEX ? 3 : -1);
        section.para_id = paras[nIndex].id;
    };
    const bool bChapters = !m_pDocxParser->m_vecChapterId.empty();
    int nOrderStart = 1;
    std::string sChapID, sPrevChapID;
    size_t i = 0;
    while (i < vecIndex.size()) {
        if (!valid(vecIndex[i])) {
            ++i;
            continue;
        }
        _tSection_Info section;
        read(vecIndex[i], section);
        int nStartIndex = -1, nEndIndex = -1;
        const uint32_t nEndID = LocateEndingID(section, nStartIndex, nEndIndex);
        // References are numbered through the whole document, so they are not compared with a
        // chapter.
        if (type != PAPER_REFERENCE_TEXT && nStartIndex >= 0) {
            const std::string& sScope = m_vecSectionPosition[nStartIndex].chap_id;
            if (section.chapter_id.compare(0, sScope.size(), sScope) != 0) {
                // The number names another chapter: corrected alone.
                AddFinding(section.para_id, WrongNumberId(type), 2, 1, ToUTF8(Written(section)),
                           ToUTF8(section.prefix + sScope + section.section_sep + section.text));
                // This entry never joins util, so it does not affect the count of its neighbours.
                ++i;
                continue;
            }
        }
        util.AddSections(section, section.para_id);
        size_t j = i + 1;
        for (; j < vecIndex.size(); ++j) {
            if (!valid(vecIndex[j])) continue;
            // Without chapters there is nothing to divide by, and the remaining entries form a
            // single group.
            if (bChapters && paras[vecIndex[j]].id >= nEndID) break;
            _tSection_Info next;
            read(vecIndex[j], next);
            util.AddSections(next, next.para_id);
        }
        sPrevChapID = sChapID;
        sChapID = nStartIndex >= 0 ? m_vecSectionPosition[nStartIndex].chap_id : section.chapter_id;
        // A new prefix starts again at 1. If one group ends with 2-2 and the next is also under 2,
        // that one is expected to start at 3.
        if (sChapID != sPrevChapID) nOrderStart = 1;
        CheckPartOrder(&util, sChapID.empty() ? nullptr : sChapID.c_str(), type, nOrderStart);
        if (!util.m_vecOrders.empty()) {
            // A later group under the same prefix goes on counting.
            const _tSection_Info& last = util.m_vecOrders.back();
            nOrderStart = (last.orderNew > 0 ? last.orderNew : last.order) + 1;
        }
        // Empties the collected numbers, which would otherwise be checked again with the next
        // group.
        util.Reset();
        i = j;
    }
}

// Walks all paragraphs in order and reports figures and tables that stand in the contents, stand
// outside the appendix of a type 4 report, or have no caption. Placeholders have no paragraph id
// of their own, so a finding is attached to the paragraph before, which nPrevParaID carries along.
void CDocFormatCheck::CheckFigureTablePosition()
{
    const std::vector<int32_t>& contents = m_pDocxParser->m_vecContentStruct;
    const std::vector<_tParagraph>& paras = m_pDocxParser->m_vecParagraph;
    // No contents list: an empty range, nothing lies inside or before it.
    const bool bContents = !contents.empty();
    // Contents entries are paragraph indexes, so they can be compared with i. Both ends belong to
    // the range.
    const long nContentStart = bContents ? contents.front() : -1, nContentEnd = bContents ? contents.back() : -1;
    uint32_t nPrevParaID = kWholeDocument;
    bool bAttachment = false;
    auto captioned = [&paras](uint32_t nCaption) {
        // A caption paragraph without text counts as no caption.
        return nCaption != DOCX_NO_INDEX && nCaption < paras.size() && !paras[nCaption].text.empty();
    };
    const std::vector<_tFigure>& figures = m_pDocxParser->m_vecFigure;
    for (size_t i = 0; i < paras.size(); ++i) {
        const _tParagraph& p = paras[i];
        const bool bTable = p.level == PARA_LEVEL_TABLE, bFigure = p.level == PARA_LEVEL_FIGURE;
        // A placeholder's id is its figure or table number, no paragraph id:
        // a figure stands in the paragraph that holds it, a table in none.
        uint32_t nCurParaID = p.id;
        if (bFigure) nCurParaID = p.id < figures.size() ? figures[p.id].para_id : kWholeDocument;
        if (bTable) nCurParaID = kWholeDocument;
        const char* sErrorId = nullptr;
        if (!bTable && !bFigure) {
            // Never set back: every figure or table after the first appendix paragraph counts as
            // part of the appendix.
            if (p.level == PARA_LEVEL_APPENDIX) bAttachment = true;
        } else if (bContents && static_cast<long>(i) >= nContentStart && static_cast<long>(i) <= nContentEnd) {
            sErrorId = "1.3.12";
        } else if (m_nReportType == 4 && !bAttachment) {
            // Tested before the cover-page case, so in a type 4 report a figure on the cover is
            // reported as well.
            sErrorId = "1.3.13";
        } else if (bContents && static_cast<long>(i) < nContentStart) {
            // Cover pages before the contents: no caption rule.
        } else if (bTable) {
            const std::vector<_tTable>& tables = m_pDocxParser->m_vecTable;
            if (p.id < tables.size() && !captioned(tables[p.id].caption_index)) sErrorId = "99.7";
        } else {
            if (p.id < figures.size()) {
                const _tFigure& figure = figures[p.id];
                // Several figures of one paragraph share its caption.
                if (!captioned(figure.caption_index) && !(p.id >= 1 && figure.para_id == nPrevParaID))
                    sErrorId = "99.6";
            }
        }
        if (sErrorId) {
            const std::string sText = TextOf(nPrevParaID);
            // Ids starting with 9 are the missing captions. They are insertions (revise type 0),
            // and org_str holds only the first character of the text; the others are deletions and
            // carry the whole text.
            if (sErrorId[0] == '9') {
                char sChar[8] = "";
                GetUTF8Char(sText.c_str(), sChar);
                AddFinding(nPrevParaID, sErrorId, 2, 0, sChar, "");
            } else {
                AddFinding(nPrevParaID, sErrorId, 2, 2, sText, "");
            }
        }
        // After a table this is kWholeDocument, so a finding on a placeholder directly behind it
        // concerns the whole document and has no text.
        nPrevParaID = nCurParaID;
    }
}
