// The reviser's HTML form: revision marks, tips, the end list and links on
// cited standards in the document's HTML pages. Every text written into a
// page is escaped, so a document text such as "<script>" stays text; only
// the sup and sub elements made from alignment markers are markup.

#include <cstdio>
#include <ctime>

#include "Docx/DocxParser.h"
#include "Docx/DocxText.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/Settings.h"
#include "VexloChecker/Reviser/DocReviser.h"

namespace {

// Builds the common start of a mark's name from paragraph, offset and error id: paragraph 0x1A2B
// at offset 12 gives "00001A2B-12-" and then the error id. Eight hex digits, at most ten decimal
// ones, two dashes and the final zero make 21 bytes, so the buffer of 24 holds them.
std::string IdName(const _tCheckResult& result) {
    char sId[24];
    snprintf(sId, sizeof(sId), "%08X-%u-", result.para_id, result.offset);
    return docx::MarkupEscape(sId + result.error_id, true);
}

// A value for searchRule('...') inside onclick="...": the script string's
// escapes first, then the attribute's.
std::string ScriptArgument(const std::string& sValue) {
    // The browser undoes the attribute's entities before the script is parsed. A double quote
    // therefore needs only its entity, since it ends up inside a single-quoted string, while a
    // single quote needs the backslash: a'b"c becomes a\'b&quot;c.
    std::string sOut;
    for (char c : sValue) {
        switch (c) {
        case '\\': sOut += "\\\\"; break;
        case '\'': sOut += "\\'"; break;
        case '"': sOut += "&quot;"; break;
        case '&': sOut += "&amp;"; break;
        case '<': sOut += "&lt;"; break;
        case '>': sOut += "&gt;"; break;
        // A raw line break would end the script string, so control characters turn into blanks.
        // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from passing the
        // < 0x20 test.
        default: sOut += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return sOut;
}

}  // namespace

// Returns the rest of an opened tag including its ">", so callers append it directly to "<ins" or
// "<del". The time is the local time of the call, without a zone.
std::string CDocReviser::MarkAttributes(const _tCheckResult& result) const {
    std::string sAttr = " name=\"" + IdName(result) + "\"";
    if (!g_sRevisionAuthor.empty()) sAttr += " cite=\"mailto:" + docx::MarkupEscape(g_sRevisionAuthor, true) + "\"";
    time_t tNow = time(nullptr);
    struct tm t;
    localtime_r(&tNow, &t);
    char sTime[40];
    snprintf(sTime, sizeof(sTime), "%04d-%02d-%02dT%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min);
    return sAttr + " datetime=\"" + sTime + "\">";
}

// The changed values are appended only when both are present; a pure insertion or deletion shows
// the message alone.
std::string CDocReviser::HtmlTip(const _tCheckResult& result, bool bValues) const {
    std::string sTip = u8"<span lang=EN-US\r\nstyle='font-size:9.0pt;line-height:150%;font-family:宋体;mso-bidi-font-family:\r\n宋体;color:#00B050'>[提示信息:";
    sTip += docx::MarkupEscape(result.error_msg);
    if (bValues && !result.org_str.empty() && !result.new_str.empty())
        sTip += "(" + docx::MarkupEscape(result.org_str) + "->" + docx::MarkupEscape(result.new_str) + ")";
    return sTip + "]</span>";
}

// Returns the number of bytes added, by which positions behind nPos have moved. A position past
// the page's end appends to the page.
size_t CDocReviser::InsertHtmlText(std::string& sPage, size_t nPos, _tCheckResult result) {
    std::string sMark = "<span class=msoIns><ins" + MarkAttributes(result);
    if (result.revise_type == 3 && m_pDocParser) {
        char sLink[32];
        // The link leads to another page file of the same document, such as "name_3.htm#00001A2B",
        // with the paragraph id as the anchor.
        snprintf(sLink, sizeof(sLink), "_%d.htm#%08X\">", m_pDocParser->GetPageNum(result.new_para_id),
                 result.new_para_id);
        sMark += "<a href=\"" + docx::MarkupEscape(m_pDocParser->m_sFilename, true) + sLink;
    }
    // For other fields the ins element stays without text and the tip alone carries the message.
    if (result.field_id == 2) {
        std::string sNew = result.new_str;
        TextNormalize(sNew, true);
        sMark += sNew;
    }
    // Must test the same condition as the opening tag above, or the anchor elements would no
    // longer pair up.
    if (result.revise_type == 3 && m_pDocParser) sMark += "</a>";
    sMark += "</ins></span>" + HtmlTip(result, true);
    if (nPos > sPage.size()) nPos = sPage.size();
    sPage.insert(nPos, sMark);
    return sMark.size();
}

// Wraps [nStart, nEnd) in a deletion mark and returns the bytes added, or 0 with the page
// untouched when either end lies in the remembered deletion, borders included. nStart is moved
// past the opening tag, so it still points at the deleted text.
size_t CDocReviser::DelHtmlText(std::string& sPage, size_t& nStart, size_t nEnd, _tCheckResult result) {
    auto Inside = [&](uint64_t n) { return n >= m_nPrevDelStart && n <= m_nPrevDelEnd; };
    if (m_bPrevDel && (Inside(nStart) || Inside(nEnd))) return 0;
    m_bPrevDel = true;
    m_nPrevDelStart = nStart;
    m_nPrevDelEnd = nEnd;
    std::string sClose = "</del></span>";
    if (result.revise_type == 2) sClose += HtmlTip(result, false);
    // The closing part goes in first, because inserting at nStart would shift nEnd.
    sPage.insert(nEnd, sClose);
    std::string sOpen = "<span class=msoDel><del" + MarkAttributes(result);
    sPage.insert(nStart, sOpen);
    nStart += sOpen.size();
    // With nStart 100, nEnd 110, an opening part of 60 bytes and a closing part of 20, the text
    // now begins at 160 and the mark ends at 110 + 60 + 20 = 190.
    m_nLastDelCloseEnd = nEnd + sOpen.size() + sClose.size();
    return sOpen.size() + sClose.size();
}

// Marks all results in the parser's pages and then links the standards. Both pointers are borrowed
// for the run only and reset at its end; the mark and link methods use m_pDocParser in between.
int CDocReviser::ShowCheckInHtml(CDocxParser* pDocParser, CCheckResult* pCheckResult,
                                 const std::vector<_tKeyVal>& vecStandard) {
    if (!pDocParser || !pCheckResult || pDocParser->m_vecHtmlText.empty()) return -1;
    m_pCheckResult = pCheckResult;
    m_pDocParser = pDocParser;
    pCheckResult->SortResult();
    ForgetDeletion();
    m_nHtmlPage = -1;
    std::vector<std::string>& pages = pDocParser->m_vecHtmlText;
    int nLastPage = static_cast<int>(pages.size()) - 1;
    // Runs from the last result to the first, so that marks inserted further down a page do not
    // shift the places still to be handled.
    for (m_nErrIndex = static_cast<int32_t>(pCheckResult->m_vecResult.size()) - 1; m_nErrIndex >= 0; --m_nErrIndex) {
        _tCheckResult& result = pCheckResult->m_vecResult[static_cast<size_t>(m_nErrIndex)];
        // A page number outside the document is clamped, so the result still gets a page: -1
        // becomes 0, and 7 becomes 4 in a document of five pages.
        int nPage = std::min(std::max(pDocParser->GetPageNum(result.para_id), 0), nLastPage);
        result.page_num = nPage;
        // A remembered deletion belongs to its page.
        if (nPage != m_nHtmlPage) ForgetDeletion();
        m_nHtmlPage = nPage;
        ParagraphRevise(pages[static_cast<size_t>(nPage)], result, true);
    }
    for (size_t k = vecStandard.size(); k-- > 0;) ShowStandard(vecStandard[k]);
    ForgetDeletion();
    m_pCheckResult = nullptr;
    m_pDocParser = nullptr;
    return 1;
}

// Unlike the results above, a standard whose page number is out of range is refused, not moved to
// the nearest page.
int CDocReviser::ShowStandard(const _tKeyVal& standard) {
    if (standard.key_value.empty() || !m_pDocParser) return -1;
    std::vector<std::string>& pages = m_pDocParser->m_vecHtmlText;
    int nPage = m_pDocParser->GetPageNum(standard.para_id);
    if (nPage < 0 || nPage >= static_cast<int>(pages.size())) return -1;
    std::string& sPage = pages[static_cast<size_t>(nPage)];
    size_t nStart, nEnd;
    if (GetParagraphBoundry(sPage, standard.para_id, nStart, nEnd, true) != 1) return -1;
    std::vector<_tSegInfo> vecSeg;
    int iFirst = 0, nFirstPos = 0, iLast = 0, nLastPos = 0;
    // The page holds escaped text, so the key is searched in its escaped form too.
    int nRes = GetReviseLocation(sPage, nStart, nEnd, docx::MarkupEscape(standard.key_value),
                                 static_cast<int>(standard.offset), vecSeg, iFirst, nFirstPos, iLast, nLastPos, true);
    if (nRes != 1) return nRes;
    const _tSegInfo& first = vecSeg[static_cast<size_t>(iFirst)];
    const _tSegInfo& last = vecSeg[static_cast<size_t>(iLast)];
    if (iFirst == iLast || nLastPos != 0) sPage.insert(last.start + static_cast<size_t>(nLastPos), "</a>");
    // Inserted after the closing tag, since the earlier position is not moved by an insertion
    // behind it.
    sPage.insert(first.start + static_cast<size_t>(nFirstPos),
                 "<a href=\"javascript:void(0)\" onclick=\"searchRule('" + ScriptArgument(standard.key_value) + "')\">");
    return 1;
}

// Writes one page to a fixed name in the working directory, with a UTF-8 byte-order mark in front
// and the line ends unchanged.
void CDocReviser::OutputHtml(const std::string& sPage) {
    const char* sFile = "debug.htm";
    FILE* fp = fopen(sFile, "wb");
    if (!fp) {
        FailWithHostText("Failed writing file ", sFile);
        return;
    }
    fwrite("\xEF\xBB\xBF", 1, 3, fp);
    fwrite(sPage.data(), 1, sPage.size(), fp);
    fclose(fp);
}
