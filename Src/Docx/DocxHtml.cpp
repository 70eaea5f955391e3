// HTML view of a document: the converter's web page marked with paragraph
// ids, cut into pages and written with a navigation bar.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxScan.h"
#include "Docx/DocxText.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/ItemValue.h"
#include "Utility/PathUtility.h"
#include "Utility/StrUtility.h"
#include "Utility/TextMatch.h"

namespace {

const size_t npos = std::string::npos;

// The tail of an id attribute whose id is below 0x10000000; figure marks
// have one blank only and do not count.
const char kParaMark[] = "  name=\"0";
// In bytes. A section this long or longer is cut further by PageFurtherSegment.
const size_t kPageSize = 102400;
const char kUtf8Bom[] = "\xEF\xBB\xBF";
// Left open at the end, so that it matches whatever number or attributes follow in the tag.
const char kSectionDiv[] = "<div class=WordSection";

// The paths are relative, so the "css" and "js" folders are looked up from where the page is
// served.
const char kHeadLinks[] =
    "\r\n<link href=\"css/3.3.2bootatrap.min.css\" rel=\"stylesheet\">"
    "\r\n<link href=\"css/commen.css\" rel=\"stylesheet\">"
    "\r\n<link href=\"css/error correction result5.css\" rel=\"stylesheet\">"
    "\r\n<link href=\"css/left_nav4.css\" rel=\"stylesheet\">"
    "\r\n<script type=\"text/javascript\" src=\"js/left_nav3.js\" charset=\"UTF-8\"></script>"
    "\r\n<script type=\"text/javascript\" src=\"js/jquery-1.11.3.min.js\" charset=\"UTF-8\"></script>"
    "\r\n<script type=\"text/javascript\" src=\"js/3.3.2bootstrap.min.js\"></script>";

// Insertion and deletion styles of the report checker's marks.
const char kMarkStyles[] =
    "\r\nspan.msoIns\r\n\t\t\t\t\t{mso-style-name:\"\";\r\n\t\t\t\t\ttext-decoration:underline;\r\n\tcolor:teal;}"
    "\r\n\t\t\t\t\r\nspan.msoDel\r\n\t\t\t\t\t{mso-style-name:\"\";\r\n\t\t\t\t\ttext-decoration:line-through;\r\n"
    "\tcolor:red;}\r\n";

// Trailing blanks are removed, leading ones stay. strchr also finds the terminating zero, so zero
// bytes at the end go too. Text made only of blanks comes back empty, which SetParaId takes as
// nothing to mark.
std::string PlainText(const std::string& sHtml) {
    std::vector<char> buf(sHtml.size() + 1);
    int nLen = static_cast<int>(buf.size());
    vHtmlToText(sHtml.data(), static_cast<int>(sHtml.size()), buf.data(), nLen);
    std::string s(buf.data(), static_cast<size_t>(nLen));
    while (!s.empty() && strchr(" \t\r\n", s.back())) s.pop_back();
    return s;
}

// A page file name inside a link: bytes that end or change a URL are
// percent-encoded; other bytes (UTF-8 included) stay.
std::string LinkName(const std::string& sName) {
    std::string sOut;
    for (unsigned char c : sName) {
        // For example "a b#1" becomes "a%20b%231". A zero byte is caught by the first test.
        if (c <= 0x20 || strchr("%#?\"'<>&\\", c)) {
            char sHex[4];
            snprintf(sHex, sizeof(sHex), "%%%02X", c);
            sOut += sHex;
        } else {
            sOut += static_cast<char>(c);
        }
    }
    return sOut;
}

// The first occurrence of sPat that starts in [nFrom, nLimit); npos when none.
size_t FindBefore(const std::string& sText, const char* sPat, size_t nFrom, size_t nLimit) {
    size_t nPat = strlen(sPat);
    if (nFrom >= nLimit || nLimit > sText.size()) return npos;
    // The span reaches nPat - 1 bytes past nLimit, so a match that starts just before the limit is
    // still seen whole. From 10 to 20 with a pattern of 6 bytes, 15 bytes are searched and the
    // last possible start is 19.
    size_t nSpan = std::min(nLimit - nFrom + nPat - 1, sText.size() - nFrom);
    const char* p = docx::FindIn(sText.data() + nFrom, sText.data() + nFrom + nSpan, sPat, nPat);
    return p && static_cast<size_t>(p - sText.data()) < nLimit ? static_cast<size_t>(p - sText.data()) : npos;
}

// The mark holds the id in hexadecimal: "0000012A" gives 298. A value that is no number gives 0,
// which the page code does not accept as an id.
uint32_t MarkId(const std::string& sText, size_t nMark) {
    std::string sValue;
    GetXMLPropertyValue(sText.c_str() + nMark, "name", sValue);
    return static_cast<uint32_t>(strtoul(sValue.c_str(), nullptr, 16));
}

}  // namespace

// Finds the nearest paragraph, table or heading at or after nLoc. nType is 0 for a paragraph, 1
// for a table and the heading digit plus one for a heading, so "<h1" gives 2; GetParaEnd needs
// this value. Returns npos when there is none.
size_t CDocxParser::GetParaStart(const std::string& sText, size_t nLoc, int& nType) const {
    if (nLoc >= sText.size()) return npos;
    size_t nPos = sText.find("<p ", nLoc);
    nType = 0;
    // A table or heading wins only when it comes first, so search only up to the paragraph.
    size_t nLimit = nPos == npos ? sText.size() : nPos;
    size_t nTable = FindBefore(sText, "<table", nLoc, nLimit);
    if (nTable != npos) {
        nPos = nTable;
        nType = 1;
        nLimit = nTable;
    }
    // Tags such as "<hr" also begin with "<h", so the loop goes on until a digit follows.
    for (size_t h = FindBefore(sText, "<h", nLoc, nLimit); h != npos; h = FindBefore(sText, "<h", h + 2, nLimit)) {
        // One digit 1 to 9: a longer number is no heading level.
        const bool bLevel = h + 2 < sText.size() && sText[h + 2] >= '1' && sText[h + 2] <= '9' &&
                            !(h + 3 < sText.size() && isdigit(static_cast<unsigned char>(sText[h + 3])));
        if (bLevel) {
            nPos = h;
            nType = sText[h + 2] - '0' + 1;
            break;
        }
    }
    return nPos;
}

// Returns where the close tag begins, not where it ends. For a heading the level digit is not
// compared.
size_t CDocxParser::GetParaEnd(const std::string& sText, size_t nStart, int nType) const {
    return sText.find(nType == 0 ? "</p>" : nType == 1 ? "</table>" : "</h", nStart);
}

// Fills in only what the model lacks, from the styles before the first "</span>". A font name that
// starts with a non-ASCII byte is preferred and never replaced. Returns 2 when no span closes
// before nEnd, otherwise 1.
int CDocxParser::GetHtmlFont(const std::string& sLine, size_t nLoc, size_t nEnd, _tParagraph& para) const {
    auto isWide = [](const std::string& s) { return !s.empty() && static_cast<unsigned char>(s[0]) >= 0x80; };
    if (isWide(para.font) && para.font_size >= 1) return 1;
    size_t nSpanEnd = sLine.find("</span>", nLoc);
    if (nSpanEnd == npos || nSpanEnd > nEnd) return 2;
    for (int nKey = 0; nKey < 2; ++nKey) {
        const char* sKey = nKey == 0 ? "font-family:" : "font-size:";
        if (nKey == 1 && para.font_size >= 1) break;
        size_t nKeyLen = strlen(sKey);
        for (size_t k = sLine.find(sKey, nLoc); k != npos && k < nSpanEnd; k = sLine.find(sKey, k + nKeyLen)) {
            size_t v = k + nKeyLen;
            // The style attribute is expected in single quotes. The value ends at that quote, or
            // earlier at a semicolon, a double quote or a blank.
            size_t e = sLine.find('\'', v);
            if (e == npos || e >= nSpanEnd) continue;
            while (v < e && strchr(" \r\n\"", sLine[v])) ++v;
            size_t nSemi = sLine.find(';', v);
            if (nSemi < e) e = nSemi;
            size_t nStop = sLine.find_first_of("\" ", v + 5);
            if (nStop < e) e = nStop;
            std::string sValue = sLine.substr(v, e > v ? e - v : 0);
            if (nKey == 1) {
                // The size is stored as twice the point value, so 10.5pt becomes 21 and half
                // points survive in an integer.
                if (!sValue.empty()) para.font_size = static_cast<int32_t>(atof(sValue.c_str()) * 2);
                break;
            }
            // A value that starts with "&" is an entity and not a name. The first name found is
            // taken; a later one replaces it only when the old one is ASCII and the new one is
            // not.
            if (!sValue.empty() && sValue[0] != '&' &&
                (para.font.empty() ||
                 (static_cast<unsigned char>(para.font[0]) < 0x80 && sValue != para.font && isWide(sValue))))
                para.font = sValue;
            if (isWide(para.font)) break;
        }
    }
    return 1;
}

// Gives one page element the id of the model paragraph whose text it shows, as a name attribute
// and an anchor. Returns the number of bytes marked, 0 when nothing matches and -4 when the
// element has no text. In the body, para decides only whether this is a figure; the paragraph that
// gets matched may be a later one.
int CDocxParser::SetParaId(std::string& sLine, size_t nLoc, size_t& nEnd, _tParagraph& para, bool bTableCol) {
    char sAttr[64], sAnchor[64];
    if (!bTableCol && para.level == PARA_LEVEL_FIGURE) {
        snprintf(sAttr, sizeof(sAttr), " name=\"Figure%u\" ", para.id);
        size_t nImg = sLine.find("<img", nLoc);
        // The figure mark is set only if a picture stands inside this element.
        if (nImg == npos || nImg >= nEnd) {
            docx::SetError(sAttr + sLine.substr(nLoc, 599));
            return 0;
        }
        snprintf(sAnchor, sizeof(sAnchor), "<a name=\"Figure%u\"></a>", para.id);
    } else {
        if (nEnd <= nLoc) return -4;
        std::string sPlain = PlainText(sLine.substr(nLoc, nEnd - nLoc));
        if (sPlain.empty()) return -4;
        // The model keeps the text's entities ("&amp;"); the page's text is
        // compared decoded.
        auto Shows = [&sPlain](const std::string& sText) {
            int nPos = 0;
            if (sText.find('&') == npos) return StrMatch(sText.c_str(), sPlain.c_str(), nPos, 10);
            return StrMatch(PlainText(sText).c_str(), sPlain.c_str(), nPos, 10);
        };
        _tParagraph* pTaken = nullptr;
        if (bTableCol) {
            // A cell paragraph is compared only with its own model paragraph. One with a list
            // number but no text is accepted as well, since the page shows the number.
            if (Shows(para.text) || (para.text.empty() && para.numPtr >= 1)) pTaken = &para;
        } else {
            // The search covers 50 paragraphs from the cursor: from 10 it tries 10 to 59. A match
            // moves the cursor behind it, so the paragraphs skipped get no mark; without a match
            // the cursor stays and only the page moves on.
            size_t nLast = std::min(m_nParaIndex + 50, m_vecParagraph.size());
            for (size_t i = m_nParaIndex; i < nLast; ++i) {
                // Text boxes are not part of the page's flow.
                if (m_vecParagraph[i].level == PARA_LEVEL_TXTBOX) continue;
                if (Shows(m_vecParagraph[i].text)) {
                    pTaken = &m_vecParagraph[i];
                    m_nParaIndex = i + 1;
                    break;
                }
            }
        }
        if (!pTaken) return 0;
        GetHtmlFont(sLine, nLoc, nEnd, *pTaken);
        if (pTaken->numPtr > 0) {
            // The page shows the list number; take the text as shown.
            size_t nFirst = sPlain.find_first_not_of(' ');
            pTaken->text = nFirst == npos ? std::string() : sPlain.substr(nFirst);
        }
        // PageSegment finds page starts by this attribute. Eight digits give the leading zero, and
        // the three blanks contain the two that kParaMark asks for.
        snprintf(sAttr, sizeof(sAttr), "   name=\"%08X\" ", pTaken->id);
        snprintf(sAnchor, sizeof(sAnchor), "<a name=\"%08X\"></a>", pTaken->id);
    }
    size_t nInserted = strlen(sAttr);
    bool bDeferred = m_pPendingMarks != nullptr;
    // Both "<p " and "<h1" are three bytes long, so the attribute lands behind the tag name in
    // either case.
    InsertMark(sLine, nLoc + 3, sAttr);
    // With deferred marks the text has not changed, so the search starts at the plain position;
    // otherwise it starts behind the attribute just inserted.
    size_t nClose = sLine.find('>', nLoc + 3 + (bDeferred ? 0 : nInserted));
    if (nClose != npos) {
        InsertMark(sLine, nClose + 1, sAnchor);
        nInserted += strlen(sAnchor);
    }
    if (!bDeferred) nEnd += nInserted;
    return static_cast<int>(nInserted);
}

// Either notes the mark for GenerateDocHtm to merge later, or inserts it at once. In the second
// case every position behind nPos moves, which callers have to allow for.
void CDocxParser::InsertMark(std::string& sText, size_t nPos, const char* sMark) {
    if (m_pPendingMarks) m_pPendingMarks->emplace_back(nPos, sMark);
    else sText.insert(nPos, sMark);
}

// Marks the cell paragraphs of one page table with the ids of the model table at m_nTableIndex.
// Returns the position of the "</table>", or npos, where the caller's loop ends.
size_t CDocxParser::SetTable(std::string& sText, size_t nLoc) {
    size_t nTableEnd = sText.find("</table>", nLoc);
    if (nTableEnd == npos || m_nTableIndex >= m_vecTable.size()) return nTableEnd;
    _tTable& table = m_vecTable[m_nTableIndex];
    bool bMarked = false;
    size_t nRows = 0;
    for (size_t r = sText.find("<tr", nLoc); r != npos && r < nTableEnd && nRows < table.rows.size();
         r = sText.find("<tr", r + 3)) {
        size_t nRowEnd = sText.find("</tr>", r);
        if (nRowEnd == npos) break;
        _table_cols& modelRow = table.rows[nRows++];
        // Paragraph (start, end) pairs of each listed cell.
        std::vector<std::vector<std::pair<size_t, size_t>>> cells;
        // No more cells are listed than the model row has, which keeps nOffset below from going
        // negative.
        for (size_t c = sText.find("<td ", r); c != npos && c < nRowEnd && cells.size() < modelRow.size();) {
            size_t nCellEnd = sText.find("</td>", c);
            if (nCellEnd == npos) break;
            size_t p = sText.find("<p ", c);
            if (p != npos && p <= nCellEnd) {
                std::vector<std::pair<size_t, size_t>> paras;
                for (; p != npos && p < nCellEnd; p = sText.find("<p ", p)) {
                    size_t nParaEnd = sText.find("</p>", p);
                    if (nParaEnd == npos || nParaEnd > nCellEnd) break;
                    paras.emplace_back(p, nParaEnd);
                    p = nParaEnd;
                }
                cells.push_back(paras);
            } else {
                // A cell without a paragraph is reported and not listed, so it takes no part in
                // the matching.
                docx::SetError(sText.substr(c, 599));
            }
            c = sText.find("<td ", nCellEnd);
        }
        // Listed cells match the last cells of the model row; going backwards
        // keeps the positions of earlier paragraphs valid.
        size_t nOffset = modelRow.size() - cells.size();
        for (size_t ci = cells.size(); ci-- > 0;) {
            _table_cell& modelCell = modelRow[ci + nOffset];
            size_t n = std::min(cells[ci].size(), modelCell.size());
            for (size_t k = n; k-- > 0;) {
                size_t nEnd = cells[ci][k].second;
                int nInserted = SetParaId(sText, cells[ci][k].first, nEnd, modelCell[k], true);
                if (nInserted > 0) {
                    bMarked = true;
                    // Only direct insertion moves the end of the row.
                    if (!m_pPendingMarks) nRowEnd += static_cast<size_t>(nInserted);
                }
            }
        }
        // Looked up again, because direct insertion has moved it.
        nTableEnd = sText.find("</table>", r);
        if (nTableEnd == npos) break;
        r = nRowEnd;
    }
    // If no paragraph matched, the index stays, and the next page table is compared with the same
    // model table.
    if (bMarked) ++m_nTableIndex;
    return nTableEnd;
}

// Walks the converter's page and the paragraph list side by side, with m_nParaIndex as cursor in
// the list and nPos in the page, then merges the marks and cuts the pages. Returns -1 when the
// page cannot be read or is empty.
int CDocxParser::GenerateDocHtm(const char* sURLPrefix) {
    std::string sPath = docx::DocFile(m_sPath, m_sFilename, ".htm");
    std::string sGBK;
    if (ReadFile(sPath.c_str(), sGBK) == 0) {
        docx::SetError("Failed Read File " + sPath);
        return -1;
    }
    ANSIToUTF8(sGBK.c_str(), m_sHtmlText);
    // The text is UTF-8 from here on, so the declared charset has to change with it.
    gfn_vReplaceSubstr(m_sHtmlText, "charset=gb2312", "charset=utf-8");
    std::string& sText = m_sHtmlText;
    size_t nPos = sText.find("<body");
    m_nParaIndex = 0;
    m_nTableIndex = 0;
    // Inserting each mark into the whole text would move the rest of the
    // text every time; positions stay those of the unmarked text instead.
    std::vector<std::pair<size_t, std::string>> vecMarks;
    // This points at a local vector, so it must be null again before the method returns.
    m_pPendingMarks = &vecMarks;
    // 101 is no possible percentage, so the first round prints a line.
    size_t nLastPercent = 101;
    while (nPos != npos && m_nParaIndex < m_vecParagraph.size() && nPos < sText.size()) {
        _tParagraph& cur = m_vecParagraph[m_nParaIndex];
        if (cur.level == PARA_LEVEL_TXTBOX) {
            ++m_nParaIndex;
            continue;
        }
        size_t nPercent = nPos * 100 / sText.size();
        if (nPercent != nLastPercent) {
            nLastPercent = nPercent;
            printf("ParaIndex=%zu/%zu Size=%zu/%zu\r", m_nParaIndex, m_vecParagraph.size(), nPos, sText.size());
        }
        int nType = 0;
        size_t nStart = GetParaStart(sText, nPos, nType);
        size_t nEnd = nStart == npos ? npos : GetParaEnd(sText, nStart, nType);
        if (nEnd == npos) break;
        char cKind = sText[nStart + 1];
        if (cur.level == PARA_LEVEL_FIGURE) {
            // The same page element is offered to the figure and then to the paragraph after it,
            // as a picture and its text can share one element.
            SetParaId(sText, nStart, nEnd, cur, false);
            ++m_nParaIndex;
            if (m_nParaIndex < m_vecParagraph.size()) SetParaId(sText, nStart, nEnd, m_vecParagraph[m_nParaIndex], false);
        } else if (cKind == 't' && (cur.level == PARA_LEVEL_TABLE || cur.level == PARA_LEVEL_TABLE_CAPTION)) {
            // Skips the caption and stops on the table's placeholder. The cursor stays there until
            // a later paragraph matches.
            while (m_nParaIndex < m_vecParagraph.size() && m_vecParagraph[m_nParaIndex].level != PARA_LEVEL_TABLE)
                ++m_nParaIndex;
            nEnd = SetTable(sText, nStart);
        } else if (cKind == 'p' || cKind == 'h') {
            SetParaId(sText, nStart, nEnd, cur, false);
        }
        while (nEnd != npos && nEnd < sText.size() && (sText[nEnd] == '\r' || sText[nEnd] == '\n')) ++nEnd;
        nPos = nEnd;
    }
    printf("\r\n");
    fflush(stdout);

    if (sURLPrefix && *sURLPrefix) {
        std::string sPrefix = sURLPrefix;
        // A prefix of one character is used as it is; a longer one gets a slash if it lacks one.
        if (sPrefix.size() >= 2 && sPrefix.back() != '/' && sPrefix.back() != '\\') sPrefix += '/';
        sPrefix = docx::MarkupEscape(sPrefix, true);
        for (size_t i = sText.find("src=\""); i != npos; i = sText.find("src=\"", i + 5)) {
            // A blank or line break must come before it, so that an attribute such as "data-src"
            // is left alone.
            if (i >= 2 && (sText[i - 1] == ' ' || sText[i - 1] == '\n' || sText[i - 1] == '\r'))
                vecMarks.emplace_back(i + 5, sPrefix);
        }
    }
    m_pPendingMarks = nullptr;
    // As if inserted one at a time: a mark made later at the same place goes
    // in front of the earlier one (a paragraph's id before its picture's).
    std::reverse(vecMarks.begin(), vecMarks.end());
    std::stable_sort(vecMarks.begin(), vecMarks.end(),
                     [](const std::pair<size_t, std::string>& a, const std::pair<size_t, std::string>& b) {
                         return a.first < b.first;
                     });
    if (!vecMarks.empty()) {
        // One pass copies the stretches between marks, in ascending order, into a string reserved
        // at its final size.
        std::string sMarked;
        size_t nExtra = 0;
        for (const auto& mark : vecMarks) nExtra += mark.second.size();
        sMarked.reserve(sText.size() + nExtra);
        size_t nFrom = 0;
        for (const auto& mark : vecMarks) {
            sMarked.append(sText, nFrom, mark.first - nFrom);
            sMarked += mark.second;
            nFrom = mark.first;
        }
        sMarked.append(sText, nFrom, npos);
        sText.swap(sMarked);
    }
    // Has to follow the merge, since pages are found by the marks in the text.
    PageSegment();
    return 1;
}

// Cuts the marked text into pages along its sections and gives the model its page numbers.
// m_vecHtmlText and m_vecPageParaID run in parallel: the entry k holds a page and the id it starts
// with. Those ids never fall, which GetPageNum relies on.
int CDocxParser::PageSegment() {
    m_vecPageParaID.clear();
    m_vecHtmlText.clear();
    m_nPageIdRead = 0;
    std::string& sText = m_sHtmlText;
    size_t nBody = sText.find("<body");
    size_t nBodyTag = nBody == npos ? npos : sText.find('>', nBody);
    if (nBodyTag != npos) {
        // Everything up to the end of the body tag is kept once, and OutputHtmlOnePage puts it
        // before each page.
        m_sHtmlPrefix = sText.substr(0, nBodyTag + 1);
        size_t nHead = m_sHtmlPrefix.find("<head>");
        if (nHead != npos) m_sHtmlPrefix.insert(nHead + 6, kHeadLinks);
        size_t nSpan = m_sHtmlPrefix.find("span.");
        if (nSpan != npos) m_sHtmlPrefix.insert(nSpan, kMarkStyles);
    }
    if (nBody != npos) {
        size_t nComments = sText.find("<hr class=msocomoff", nBody);
        // The comment list at the end of the page is cut off, and the closing tags lost with it
        // are added again.
        if (nComments != npos) {
            sText.resize(nComments);
            sText += "\r\n</div>\r\n</body>\r\n</html>";
        }
    }
    size_t nBodyEnd = nBody == npos ? npos : sText.find("</body>", nBody);
    if (nBodyEnd == npos) nBodyEnd = sText.size();

    size_t d = nBodyTag == npos ? npos : sText.find(kSectionDiv, nBodyTag);
    while (d != npos && d < nBodyEnd) {
        size_t s = sText.find('>', d);
        if (s == npos || s >= nBodyEnd) break;
        // Short sections join the block.
        size_t next = sText.find(kSectionDiv, s + 10);
        while (next != npos && next - s - 1 < 1024) next = sText.find(kSectionDiv, next + 10);
        if (next == npos || next > nBodyEnd) next = nBodyEnd;
        std::string sBlock = sText.substr(s + 1, next - s - 1);
        if (sBlock.size() >= kPageSize) {
            PageFurtherSegment(sBlock);
        } else {
            // The first paragraph mark of the block names the page. A mark behind the block does
            // not count.
            size_t nMark = sText.find(kParaMark, s);
            bool bTaken = false;
            if (nMark != npos && nMark <= next) {
                std::string sValue;
                GetXMLPropertyValue(sText.c_str() + nMark, "name", sValue);
                if (!sValue.empty()) {
                    uint32_t id = static_cast<uint32_t>(strtoul(sValue.c_str(), nullptr, 16));
                    m_nPageIdRead = id;
                    // An id of 0, or one lower than that of the page before, would break the
                    // ascending order, so the block is not taken as a page of its own.
                    if (id != 0 && (m_vecPageParaID.empty() || id >= m_vecPageParaID.back())) {
                        m_vecHtmlText.push_back(sBlock);
                        m_vecPageParaID.push_back(id);
                        bTaken = true;
                    }
                }
            }
            if (!bTaken) {
                // The rest of the body becomes one more page.
                m_vecHtmlText.push_back(sText.substr(s + 1, nBodyEnd - s - 1));
                m_vecPageParaID.push_back(m_nPageIdRead);
                break;
            }
        }
        if (next == nBodyEnd) break;
        d = next;
    }

    // Page numbers of the model. Without pages every paragraph is on page 0.
    size_t nPages = m_vecPageParaID.size(), nPage = 0;
    for (_tParagraph& para : m_vecParagraph) {
        if (nPages == 0) {
            para.page_num = 0;
            continue;
        }
        if (para.level == PARA_LEVEL_TABLE) {
            // A placeholder's id is a table number and cannot be compared with page ids, so the
            // cells take the page reached so far.
            if (para.id < m_vecTable.size())
                for (_table_cols& row : m_vecTable[para.id].rows)
                    for (_table_cell& cell : row)
                        for (_tParagraph& cellPara : cell) cellPara.page_num = static_cast<int32_t>(nPage);
            continue;
        }
        if (para.level != PARA_LEVEL_FIGURE) {
            // A paragraph stays on the page while its id is below the first id of the next one.
            // With page ids 100, 500 and 900, id 300 stays on page 0 and id 600 moves on to page
            // 1. Page 0 has no lower bound.
            bool bStay = nPage < nPages && (nPage == 0 || para.id >= m_vecPageParaID[nPage]) &&
                         (nPage + 1 == nPages || para.id < m_vecPageParaID[nPage + 1]);
            if (!bStay) ++nPage;
        }
        para.page_num = static_cast<int32_t>(nPage);
    }
    return 1;
}

// Cuts a long section into pages of about kPageSize or more. The first part collects cut positions
// in vecCut; the second turns them into pages, each of which must contain a paragraph mark.
int CDocxParser::PageFurtherSegment(const std::string& page_text) {
    const std::string& sBlock = page_text;
    std::vector<size_t> vecCut;
    size_t nPos = 0, nLast = 0;
    // A cut never falls inside a framed block or a table: it moves before the
    // paragraph mark ahead of it, and a second cut follows its end.
    auto cutAround = [&](const char* sOpen, const char* sClose, size_t a, size_t& nReached) {
        size_t b = sBlock.rfind(sOpen, a);
        // Going back to the mark before the block lets the new page start with a paragraph that
        // has an id. If there is none, false ends the cutting.
        b = b == npos ? npos : sBlock.rfind(kParaMark, b);
        if (b == npos) return false;
        size_t c = sBlock.rfind('<', b);
        nReached = c;
        if (c != npos && c > nLast) {
            vecCut.push_back(c);
            size_t e = sBlock.find(sClose, c);
            if (e != npos) {
                e += strlen(sClose);
                vecCut.push_back(e);
                nLast = e;
                nReached = e;
            } else {
                nLast = c;
            }
        }
        return true;
    };
    while (nPos < sBlock.size()) {
        // The next cut is sought at least one page size further on; when no mark is left there,
        // the rest stays together.
        size_t a = sBlock.find(kParaMark, nPos + kPageSize);
        if (a == npos) break;
        size_t nReached = npos;
        if (IsInRange(sBlock, "<div", "</div>", a)) {
            if (!cutAround("<div", "</div>", a, nReached)) break;
        } else if (IsInRange(sBlock, "<table", "</table>", a)) {
            if (!cutAround("<table", "</table>", a, nReached)) break;
        } else {
            // The cut goes to the "<" of the marked tag, so that the page begins with a whole
            // element.
            size_t c = sBlock.rfind('<', a);
            nReached = c;
            if (c != npos && c > nLast) {
                vecCut.push_back(c);
                nLast = c;
            }
        }
        // The place found lies behind the last cut, so nothing was gained. Jumping one page size
        // ahead keeps the loop from repeating itself.
        if (nReached == npos || nReached < nLast) {
            nPos = nLast + kPageSize;
            nLast = nPos;
        } else {
            nPos = nReached;
            // If the same place is found again, it is now lower than nLast and the jump above is
            // taken.
            ++nLast;
        }
    }
    vecCut.push_back(sBlock.size());

    size_t nStart = 0, nMade = 0;
    for (size_t nCut : vecCut) {
        if (nCut <= nStart) continue;
        size_t nMark = sBlock.find(kParaMark, nStart);
        // nStart stays where it is on each skip, so a piece without a usable mark is joined to the
        // one after it and no text is lost.
        if (nMark == npos || nMark > nCut) continue;
        uint32_t id = MarkId(sBlock, nMark);
        m_nPageIdRead = id;
        if (id == 0 || (!m_vecPageParaID.empty() && id < m_vecPageParaID.back())) continue;
        m_vecHtmlText.push_back(sBlock.substr(nStart, nCut - nStart));
        m_vecPageParaID.push_back(id);
        ++nMade;
        nStart = nCut;
    }
    // With no usable cut the whole block is one page, under the id read last.
    if (nMade == 0) {
        m_vecHtmlText.push_back(sBlock);
        m_vecPageParaID.push_back(m_nPageIdRead);
    } else if (nStart < sBlock.size()) {
        // What is left behind the last accepted cut goes to the last page.
        m_vecHtmlText.back() += sBlock.substr(nStart);
    }
    return 1;
}

// Writes one page, counted from 0, and returns its path, or null when writing fails. A number out
// of range writes the whole document instead. The returned pointer is into m_sResult and holds
// until that string changes.
const char* CDocxParser::OutputHtmlOnePage(int page_num) {
    if (page_num < 0 || static_cast<size_t>(page_num) >= m_vecHtmlText.size()) return OutputHtmlFile();
    size_t k = static_cast<size_t>(page_num), n = m_vecHtmlText.size();
    std::string sPath = docx::DocFile(m_sPath, m_sFilename, "_" + std::to_string(k) + ".htm");
    std::string sPage = kUtf8Bom + m_sHtmlPrefix + m_vecHtmlText[k];
    if (n >= 2) {
        const std::string sName = LinkName(FileNameToUtf8(m_sFilename));
        auto link = [&sName](size_t i) { return sName + "_" + std::to_string(i) + ".htm"; };
        sPage += "<div class=\"page_normal\">";
        if (k > 0) sPage += "<a href=\"" + link(k - 1) + "\" class=\"page_prev\">&lt;</a>";
        long long nFirst = static_cast<long long>(k) - 5;
        // The bar shows up to ten links around the current page. With 30 pages, k = 12 gives 7 to
        // 16 and k = 28 gives 20 to 29; near the start, k = 2 gives 0 to 9.
        if (static_cast<long long>(n) < static_cast<long long>(k) + 10) nFirst = static_cast<long long>(n) - 10;
        if (nFirst < 0) nFirst = 0;
        for (size_t i = static_cast<size_t>(nFirst); i < n && (i < k + 5 || (k <= 5 && i < 10)); ++i) {
            // Readers see numbers from 1, while file names count from 0.
            if (i == k) sPage += "<a href=\"#\" class=\"page_current\">" + std::to_string(k + 1) + "</a>";
            else sPage += "<a href=\"" + link(i) + "\">" + std::to_string(i + 1) + "</a>";
        }
        if (k + 1 < n) sPage += "<a href=\"" + link(k + 1) + "\" class=\"page_next\">&gt;</a>";
        sPage += "</div>\r\n";
    }
    sPage += "</body>\r\n</html>\r\n";
    if (!WriteWhole(sPath, sPage, "Failed writing file ")) return nullptr;
    m_sResult = sPath;
    return m_sResult.c_str();
}

// Writes to the same ".htm" path that GenerateDocHtm and InputHtmlFile read, so the converter's
// page is replaced by the marked UTF-8 text.
const char* CDocxParser::OutputHtmlFile() {
    std::string sPath = docx::DocFile(m_sPath, m_sFilename, ".htm");
    if (!WriteWhole(sPath, kUtf8Bom + m_sHtmlText, "Failed writing file ")) return nullptr;
    m_sResult = sPath;
    return m_sResult.c_str();
}

const char* CDocxParser::OutputHtmlPages() {
    const char* pFirst = OutputHtmlOnePage(0);
    // Copied, because each further page overwrites m_sResult, where pFirst points.
    std::string sFirst = pFirst ? pFirst : "";
    for (size_t k = 1; k < m_vecPageParaID.size(); ++k) OutputHtmlOnePage(static_cast<int>(k));
    // The other pages are written even if the first one failed, but the result is then null.
    if (!pFirst) return nullptr;
    m_sResult = sFirst;
    return m_sResult.c_str();
}

// Takes the last page whose first id is not above nParaID: with 100, 500 and 900, id 600 gives 1.
// Ids before the first page, and a document without pages, give 0.
int CDocxParser::GetPageNum(uint32_t nParaID) const {
    int nPage = 0;
    for (size_t i = 0; i < m_vecPageParaID.size() && m_vecPageParaID[i] <= nParaID; ++i) nPage = static_cast<int>(i);
    return nPage;
}

// Drops text, prefix and pages together, so that the page lists stay in step with each other.
void CDocxParser::ClearHtmlView() {
    m_sHtmlText.clear();
    m_sHtmlPrefix.clear();
    m_vecHtmlText.clear();
    m_vecPageParaID.clear();
}

// Reads the ".htm" file as it is, without the charset conversion of GenerateDocHtm. Only the whole
// text is replaced; the page lists stay as they were until PageSegment runs. An empty file counts
// as a failure and returns 0.
size_t CDocxParser::InputHtmlFile() {
    std::string sPath = docx::DocFile(m_sPath, m_sFilename, ".htm");
    size_t nRead = ReadFile(sPath.c_str(), m_sHtmlText);
    if (nRead == 0) {
        m_sHtmlText.clear();
        docx::SetError("Failed reading file " + sPath);
    }
    return nRead;
}
