/*
 * Marks the thesis parts of a parsed document by overwriting paragraph levels, and checks single
 * reference entries against the citation rules. PaperParse first gives the single-paragraph
 * elements their levels through SetPaperElement, then lets SetTextLevel spread body levels from
 * the captions up to the next paragraph that is not plain text, and last drops front-matter
 * headings from the outline. CheckReferenceFormat is separate: it works on one paragraph's text in
 * GBK, stops at the first broken rule and reports it through Fail. Results go into the document's
 * paragraph levels, outline and reference range, and into the check result, which may be null.
 */
#include "Docx/PaperParse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "Utility/GBKChar.h"
#include "Utility/IDCard.h"
#include "Utility/PathUtility.h"
#include "Utility/StrUtility.h"
#include "Utility/TimeUtility.h"
#include "Utility/WordList.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace {

// Rule keys of the elements; slot k names element -501 - k.
const char* const kPaperKeys[15] = {
    "paper_head_title",        "paper_first_page",      "paper_abstract_cn", "paper_abstract_text_cn",
    "paper_keyword_cn",        "paper_abstract_en",     "paper_abstract_text_en", "paper_keyword_en",
    "paper_reference_caption", "paper_reference_text",  "paper_acknowledge_caption", "paper_fomula_index",
    "paper_zzxm_val",          "paper_zy_val",          "paper_daoshi_val",
};

// Level -509 gives slot 8, the reference caption. Levels outside the table give a slot below 0 or
// above 14, which the caller must reject before indexing.
int Slot(int nElemLevel) { return -501 - nElemLevel; }

std::string ToUTF8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

// Reference document types by the code letter of "[J]" and the like.
enum RefType { kNone = 0, kJ, kC, kM, kD, kR, kS, kP, kN, kE, kA };

// Looks at the last bracket pair only, so the entry's leading number does not hide the type, and
// decides by the first letter inside: "[J/OL]" is kJ. Empty brackets and a "]" more than 8 bytes
// after its "[" give kNone. The test for position 0 keeps nClose - 1 from wrapping round.
RefType TypeOf(const std::string& sEntry)
{
    const size_t nClose = sEntry.rfind(']');
    if (nClose == std::string::npos || nClose == 0) return kNone;
    const size_t nOpen = sEntry.rfind('[', nClose - 1);
    if (nOpen == std::string::npos || nClose - nOpen > 8 || nClose == nOpen + 1) return kNone;
    switch (GetUpperLetter(sEntry[nOpen + 1])) {
    case 'J': return kJ;
    case 'C': return kC;
    case 'M': return kM;
    case 'D': return kD;
    case 'R': return kR;
    case 'S': return kS;
    case 'P': return kP;
    case 'N': return kN;
    case 'E': return kE;
    case 'A': return kA;
    default: return kNone;
    }
}

// The last item of a text split at the delimiters; "" when none.
std::string LastItem(const std::string& sText, const char* sDelimiters)
{
    std::vector<std::string> vecItems;
    GetStrVector(sText.c_str(), sDelimiters, vecItems);
    return vecItems.empty() ? std::string() : vecItems.back();
}

// The fixed part of one rule's result. A null message means that the replacement text is supplied
// by the caller of Fail.
struct Finding {
    const char* id;
    const char* message;
    int field;
    int revise;
};

const Finding kFullWidth = {"14.9", nullptr, 2, 1};
const Finding kNoType = {"14.1", " lack of referece document type ", 1, 1};
const Finding kIncomplete = {"14.2", " referece information is incomplete ", 1, 0};
const Finding kJournalIncomplete = {"14.3", " journal information is incomplete ", 1, 0};
const Finding kVolume = {"14.5", " volumn number, issue number or page number is lack in journal paper ", 1, 0};
const Finding kNewspaperDate = {"14.8", " public year is invalid ", 1, 0};
const Finding kYear = {"14.4", " public year is invalid ", 2, 1};
const Finding kDate = {"14.7", " public date is invalid ", 1, 0};
const Finding kPages = {"14.6", " volume number, issue number or page number is lack in journal paper ", 1, 0};

// Adds one result and returns -1, so that a check can report and leave in one statement.
int Fail(const Finding& f, const _tParagraph& para, CDocxParser* pDoc, CCheckResult* pCheckResult,
         const std::string& sOrg = std::string(), const std::string& sNew = std::string())
{
    _tCheckResult result;
    result.para_id = para.id;
    result.error_id = f.id;
    // The document's own text is preferred; the paragraph's copy serves when there is no document
    // or the id is not in it.
    result.text = pDoc && pDoc->GetParaIndex(para.id) >= 0 ? pDoc->GetText(para.id) : para.text;
    result.field_id = f.field;
    result.revise_type = f.revise;
    result.org_str = sOrg;
    // A fixed message wins over sNew, so sNew has an effect only for kFullWidth.
    result.new_str = f.message ? f.message : sNew;
    if (pCheckResult) pCheckResult->AddResult(result);
    return -1;
}

}  // namespace

int SetPaperElement(CDocxParser* pDoc, CQOBAgent* pQOBAgent, CCheckResult* pCheckResult, _tPaperStruct& paper,
                    int nElemLevel)
{
    const int nSlot = Slot(nElemLevel);
    if (nSlot < 0 || nSlot >= 15) return -1;
    const char* sKey = kPaperKeys[nSlot];
    // A reference into the caller's struct, so the value found stays available there after the
    // return.
    _tKeyVal& value = paper.keys[nSlot];
    if (pQOBAgent && pQOBAgent->GetKeyValue(sKey, value) > 0) {
        PARA_INDEX* pLoc = nullptr;
        const int nIndex = pDoc->GetParaIndex(value.para_id, &pLoc);
        if (nIndex >= 0 && pLoc && pLoc->table_index != -1) return -2;  // in a cell: found, no body level
        if (nIndex >= 0 && static_cast<size_t>(nIndex) < pDoc->m_vecParagraph.size()) {
            // Overwrites whatever level the paragraph had. When two elements share a paragraph,
            // the one set later wins.
            pDoc->m_vecParagraph[nIndex].level = nElemLevel;
            return nIndex;
        }
    }
    // Also reached when the agent has a value but its paragraph id leads to no body paragraph.
    _tCheckResult result;
    result.para_id = kWholeDocument;
    result.error_id = "12.1";
    std::string sName;
    if (pQOBAgent && pQOBAgent->m_pQOB && pQOBAgent->m_pQOB->m_pAttriNameWordList)
        sName = pQOBAgent->m_pQOB->m_pAttriNameWordList->GetWord(pQOBAgent->m_pQOB->GetKeyId(sKey));
    // The name may come from the word list in GBK, while results hold UTF-8; only names that are
    // not valid UTF-8 are converted. Without a name the rule key itself is shown.
    result.new_str = sName.empty() || IsValidUtf8(sName.c_str(), sName.size()) ? sName : ToUTF8(sName);
    if (result.new_str.empty()) result.new_str = sKey;
    if (pCheckResult) pCheckResult->AddResult(result);
    return -1;
}

int SetTextLevel(CDocxParser* pDoc, int nElemLevel, int nStartIndex)
{
    std::vector<_tParagraph>& paras = pDoc->m_vecParagraph;
    int nFirst = -1, nLast = -1, nCount = 0;
    // A negative start index makes the loop do nothing. The first paragraph of another level ends
    // the run, even if plain text follows it.
    for (size_t i = static_cast<size_t>(nStartIndex) + 1; nStartIndex >= 0 && i < paras.size(); ++i) {
        if (paras[i].level != PARA_LEVEL_TEXT) break;
        paras[i].level = nElemLevel;
        if (nFirst < 0) nFirst = static_cast<int>(i);
        nLast = static_cast<int>(i);
        ++nCount;
    }
    // With the caption at 40, text at 41 to 43 and another element at 44, the range becomes 41 to
    // 43 and the count 3. Without entries both ends are set to -1.
    if (nElemLevel == PAPER_REFERENCE_TEXT) {
        pDoc->m_nReferenceStartIndex = nFirst;
        pDoc->m_nReferenceEndIndex = nLast;
    }
    return nCount;
}

int PaperParse(CDocxParser* pDoc, CQOBAgent* pQOBAgent, CCheckResult* pCheckResult)
{
    if (!pDoc) return 1;
    _tPaperStruct paper;
    // Every element level before any text level, so that an abstract's body
    // ends at its keyword paragraph.
    int nAbstractCn = -1, nAbstractEn = -1, nReference = -1;
    const int kOrder[] = {PAPER_ABSTRACT_CN, PAPER_KEYWORD_CN, PAPER_ABSTRACT_EN, PAPER_KEYWORD_EN,
                          PAPER_REFERENCE_CAPTION, PAPER_ACKNOWLEDGE_CAPTION, PAPER_AUTHOR, PAPER_MAJOR,
                          PAPER_SUPERVISOR};
    for (int nLevel : kOrder) {
        // With a null agent each of the nine elements yields its own "12.1" finding.
        int nIndex = SetPaperElement(pDoc, pQOBAgent, pCheckResult, paper, nLevel);
        if (nLevel == PAPER_ABSTRACT_CN) nAbstractCn = nIndex;
        if (nLevel == PAPER_ABSTRACT_EN) nAbstractEn = nIndex;
        if (nLevel == PAPER_REFERENCE_CAPTION) nReference = nIndex;
    }
    // The tests for >= 0 leave out both -1 (not found) and -2 (in a table cell), since neither
    // gives a body position to start from.
    if (nAbstractCn >= 0) SetTextLevel(pDoc, PAPER_ABSTRACT_TEXT_CN, nAbstractCn);
    if (nAbstractEn >= 0) SetTextLevel(pDoc, PAPER_ABSTRACT_TEXT_EN, nAbstractEn);
    if (nReference >= 0) SetTextLevel(pDoc, PAPER_REFERENCE_TEXT, nReference);

    // The earlier of the two abstracts ends the front matter. With neither located, the outline
    // stays as it is.
    int nFirst = nAbstractCn;
    if (nAbstractEn >= 0 && (nFirst < 0 || nAbstractEn < nFirst)) nFirst = nAbstractEn;
    if (nFirst < 0) return 1;
    // Headings of the cover and title pages stop being headings.
    std::vector<int32_t>& outline = pDoc->m_vecDocStruct;
    // The outline holds paragraph indexes, and stopping at the first one at or past nFirst relies
    // on ascending order. With nFirst 10 and headings at 0, 3 and 12, only 12 remains.
    for (size_t i = 0; i < outline.size();) {
        if (outline[i] >= nFirst) break;
        if (outline[i] >= 0 && static_cast<size_t>(outline[i]) < pDoc->m_vecParagraph.size()) {
            _tParagraph& para = pDoc->m_vecParagraph[outline[i]];
            if (para.level >= 1 && para.level <= 4) {
                para.level = PARA_LEVEL_TEXT;
                outline.erase(outline.begin() + static_cast<long>(i));
                // The erase moved the next entry into slot i, so i must not advance.
                continue;
            }
        }
        ++i;
    }
    return 1;
}

int CheckReferenceFormat(const _tParagraph& para, CDocxParser* pDoc, CCheckResult* pCheckResult)
{
    std::string sEntry;
    UTF8ToANSI(para.text.c_str(), sEntry);
    // The width conversion changes its buffer in place, so it gets a terminated copy and sEntry
    // stays available for the comparison.
    std::vector<char> vecCopy(sEntry.begin(), sEntry.end());
    vecCopy.push_back('\0');
    if (QuanJiao2BanJiao(vecCopy.data()) && strcmp(vecCopy.data(), sEntry.c_str()) != 0)
        return Fail(kFullWidth, para, pDoc, pCheckResult, para.text, ToUTF8(vecCopy.data()));
    const std::string sCopy = vecCopy.data();

    const RefType eType = TypeOf(sCopy);
    if (eType == kNone) return Fail(kNoType, para, pDoc, pCheckResult);

    // The entry's own number "[3]" is no part of the body.
    size_t nBody = 0;
    const size_t nFirstClose = sCopy.find(']');
    if (nFirstClose != std::string::npos && nFirstClose < 10) {
        // For "[3] Wang" the bracket closes at 2 and the blank is skipped, so the body starts at
        // 4.
        nBody = nFirstClose + 1;
        while (nBody < sCopy.size() && strchr(". \t", sCopy[nBody])) ++nBody;
    }
    const std::string sBody = sCopy.substr(nBody);
    // A GBK double-byte character starts with a byte of 128 or more, so this tells entries
    // starting with Chinese text from Latin ones; books and collections are laid out differently
    // in the two.
    const bool bAsciiBody = !sBody.empty() && static_cast<unsigned char>(sBody[0]) < 128;

    std::vector<std::string> vecSegments;
    GetStrVector(sBody.c_str(), ".", vecSegments);
    if (vecSegments.size() < 3) return Fail(kIncomplete, para, pDoc, pCheckResult);
    const std::string& sLast = vecSegments.back();

    // Zero stands for "not given" in all of these, and the closing checks depend on it.
    int nYear = 0, nFirstPage = 0, nLastPage = 0;
    std::string sYear;
    time_t tDate = 0;
    std::vector<std::string> vecItems;
    switch (eType) {
    case kJ: {
        GetStrVector(vecSegments[2].c_str(), ",", vecItems);
        if (vecItems.size() < 3) return Fail(kJournalIncomplete, para, pDoc, pCheckResult);
        sYear = vecItems[1];
        int nVolume = 0, nIssue = 0;
        // "12(3):45-50" and "12:45-50" need different patterns: sscanf stops at the first
        // mismatch, which would leave the pages at 0.
        const bool bIssue = vecItems[2].find('(') != std::string::npos;
        if (bIssue)
            sscanf(vecItems[2].c_str(), "%d(%d):%d-%d", &nVolume, &nIssue, &nFirstPage, &nLastPage);
        else
            sscanf(vecItems[2].c_str(), "%d:%d-%d", &nVolume, &nFirstPage, &nLastPage);
        if (nVolume < 1 || nVolume > 10000 || (bIssue && (nIssue < 1 || nIssue > 10000)))
            return Fail(kVolume, para, pDoc, pCheckResult);
        break;
    }
    case kC:
    case kM:
        if (bAsciiBody) {
            GetStrVector(sLast.c_str(), ",:-", vecItems);
            if (sLast.find('-') != std::string::npos && vecItems.size() >= 3) {
                // "Springer, 2015:12-20" splits into four items, so the year is third from the end
                // and the pages are the last two.
                sYear = vecItems[vecItems.size() - 3];
                nFirstPage = atoi(vecItems[vecItems.size() - 2].c_str());
                nLastPage = atoi(vecItems.back().c_str());
            } else if (!vecItems.empty()) {
                sYear = vecItems.back();
            }
        } else {
            // A last segment such as "12-20" holds only pages, and the year is then taken from the
            // segment before it. Otherwise the year ends the last segment and the pages are
            // cleared.
            sscanf(sLast.c_str(), "%d-%d", &nFirstPage, &nLastPage);
            if (nFirstPage > 0)
                sYear = LastItem(vecSegments[vecSegments.size() - 2], ",:");
            else
                sYear = LastItem(sLast, ",:"), nFirstPage = nLastPage = 0;
        }
        break;
    case kD:
    case kR:
    case kS:
        sYear = LastItem(sLast, ",:");
        break;
    case kP:
    case kE:
        tDate = str2time(LastItem(sLast, ",:").c_str());
        break;
    case kN:
        GetStrVector(sLast.c_str(), ",:()", vecItems);
        if (vecItems.size() < 5) return Fail(kNewspaperDate, para, pDoc, pCheckResult);
        {
            const size_t n = vecItems.size();
            // Items Daily, 2019, 5, 12 and 3 give "2019-5-12"; the last item is not part of the
            // date.
            const std::string sDate = vecItems[n - 4] + "-" + vecItems[n - 3] + "-" + vecItems[n - 2];
            tDate = str2time(sDate.c_str());
        }
        break;
    default:
        break;
    }
    nYear = atoi(sYear.c_str());

    // A part of a collection (A) is dated by the collection it belongs to.
    if (eType != kA && tDate == 0) {
        // The current date is compared as yyyymmdd: on 20240510 the year 2024 gives 20240000 and
        // passes, 2025 does not. The wide type keeps a year like 300000 from overflowing. Dated
        // types whose tDate is 0 also end here, with an empty year that counts as 0.
        if (nYear < 1800 || static_cast<long long>(nYear) * 10000 > getCurDate())
            return Fail(kYear, para, pDoc, pCheckResult, ToUTF8(sYear));
    } else if (tDate >= 1 && !IsValidDate(tDate, false)) {
        return Fail(kDate, para, pDoc, pCheckResult);
    }
    // Journals and collections must have both pages. For other types 0 and 0 pass, but a first
    // page without a last one, as in 12 and 0, fails.
    if (nLastPage < nFirstPage || ((eType == kJ || eType == kC) && (nFirstPage < 1 || nLastPage < 1)))
        return Fail(kPages, para, pDoc, pCheckResult);
    return 1;
}
