// Unpacking a package and reading the body of "word/document.xml".

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "Docx/DocxParser.h"
#include "Docx/DocxScan.h"
#include "Docx/DocxText.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"

using docx::FindIn;
using docx::SetError;
using docx::FindTag;

namespace {

// The close tag that matches an open tag whose start lies before p: opens met
// on the way (a table inside a cell) must be closed first.
const char* MatchClose(const char* p, const char* end, const char* openTag, const char* closeTag) {
    // Returns the position of the close tag itself, not the one past it, or null when the range
    // ends first. From inside the outer table of "<w:tbl><w:tbl></w:tbl></w:tbl>" the depth goes
    // 1, 2, 1, 0, so the second close tag is returned.
    size_t nOpen = strlen(openTag), nClose = strlen(closeTag);
    int nDepth = 1;
    // The next close tag is kept while opens before it are counted, so that
    // deep nesting costs one pass, not one pass per level.
    const char* c = nullptr;
    while (p && p < end) {
        if (!c || c < p) c = FindIn(p, end, closeTag, nClose);
        if (!c) return nullptr;
        const char* o = FindTag(p, c, openTag);
        if (o) {
            ++nDepth;
            p = o + nOpen;
        } else {
            if (--nDepth == 0) return c;
            p = c + nClose;
        }
    }
    return nullptr;
}

// Clipping at textEnd keeps an error excerpt inside the loaded part: with 100 bytes left and n =
// 599 it copies 100.
std::string FirstBytes(const char* p, const char* textEnd, size_t n) {
    size_t nLeft = static_cast<size_t>(textEnd - p);
    return std::string(p, nLeft < n ? nLeft : n);
}

}  // namespace

// Unpacks sFilenameO into a folder placed and named after sDocName, or after sFilenameO itself
// when sDocName is null. Returns 1 on success and -2 on failure. m_sPath and m_sFilename are set
// before unpacking, so they hold the new names even after a failure; ParseStruct and the HTML
// methods build their file paths from them.
int CDocxParser::ReadDocx(const char* sFilenameO, const char* sDocName) {
    Reset();
    std::string sFile = sFilenameO ? sFilenameO : "";
    std::string sDoc = sDocName ? sDocName : sFile;
    std::string sFolder, sName, sExt;
    GetPathFile(sDoc.c_str(), sFolder, sName, sExt);
    if (sDoc.find_first_of("/\\") == std::string::npos) {
        sFolder = WorkingFolder();
    } else if (sFolder.empty()) {
        // A slash in the path with an empty folder part means the root. The back() call below also
        // needs a string that is not empty.
        sFolder = "/";
    }
    // The folder may come with or without its last slash: "/a" and "/a/" with the name "b" both
    // give "/a/b_unzip".
    std::string sUnzip = sFolder + (sFolder.back() == '/' ? "" : "/") + sName + "_unzip";
    m_sPath = sUnzip;
    m_sFilename = sName;

    std::string sMsg = "Error unzip " + sFile + " to path " + sUnzip;
    // bMade records whether this call created the folder. An existing one is reused, and the
    // clean-up below must not remove it, since it can hold files from before.
    const bool bMade = mkdir(sUnzip.c_str(), 0777) == 0;
    if (!bMade && errno != EEXIST) {
        SetError(sMsg);
        return -2;
    }
    std::string sReason;
    std::vector<std::string> vecFiles;
    int nResult = gfn_nUnzipToFolder(sFile.c_str(), sUnzip.c_str(), sReason, m_unzipLimits, &vecFiles);
    if (nResult == UNZIP_OK) {
        m_setPackageFiles.insert(vecFiles.begin(), vecFiles.end());
        m_bPackageKnown = true;
        return 1;
    }
    // Refusals say why; a file that is no archive keeps the plain message.
    if (nResult != UNZIP_CANNOT_OPEN && nResult != UNZIP_NO_ENTRIES) sMsg += ": " + sReason;
    SetError(sMsg);
    // A folder made for a package that did not open is not left behind.
    if (bMade) {
        // With an error_code the removal does not throw; a folder that cannot be removed is left,
        // and the result stays -2.
        std::error_code ec;
        std::filesystem::remove_all(sUnzip, ec);
    }
    return -2;
}

// Reads the body in one pass, then builds the HTML view and the outline when bHtmlNeeded is set.
// Returns -1 only when the part cannot be loaded or has no body tag; a paragraph or table that
// never closes just ends the pass, and what was read so far is kept with result 1.
int CDocxParser::ParseStruct(int nDocType, const char* sURLPrefix, bool bHtmlNeeded) {
    m_nReportType = nDocType;
    m_sURLPrefix = sURLPrefix ? sURLPrefix : "";
    if (bHtmlNeeded) {
        ReadResInfo();
        ExtractStyles();
        ReadHeaderFooter();
    }
    std::string sPath = m_sPath + "/word/document.xml";
    if (!LoadPart(sPath)) {
        SetError("Failed Read File " + sPath);
        return -1;
    }
    // These pointers lead into the part loaded by LoadPart and are good only until ReleasePart, so
    // whatever outlives the pass must be copied or stored as an offset.
    const char* text = m_pTextStart;
    const char* textEnd = text + m_nTextLen;
    const char* body = FindIn(text, textEnd, "<w:body>");
    if (!body) {
        ReleasePart();
        SetError("Format error in " + sPath);
        return -1;
    }

    std::vector<_tEmbedingPara> vecPara;
    long long nLastPercent = -1;
    const char* p = FindIn(body, textEnd, "<w:");
    while (p) {
        // One progress line per percent of the part, not per tag.
        long long nPercent = static_cast<long long>(p - text) * 100 / static_cast<long long>(m_nTextLen);
        if (nPercent != nLastPercent) {
            nLastPercent = nPercent;
            printf("Struct parsing %lld/%lld\r", static_cast<long long>(p - text), static_cast<long long>(m_nTextLen));
        }
        // Past "<w:" the element name starts at p[0]. The character after the 'p' is tested as
        // well, so "<w:pPr>" is not taken for a paragraph.
        p += 3;
        const char* end = nullptr;
        if (p[0] == 'p' && (p[1] == ' ' || p[1] == '>')) {
            // vecPara receives the paragraphs nested in this one, as offsets from the start of the
            // part.
            end = LocateParaEnding(p, vecPara);
            if (!end) break;
            if (vecPara.size() >= 2) {
                // A table inside a text box is read as a table; the text-box
                // paragraphs after it as ordinary body paragraphs.
                const char* tbl = FindIn(p, end, "<w:tbl>");
                if (tbl) {
                    p = tbl;
                    continue;
                }
            }
            if (vecPara.empty()) {
                AddParagraph(p, end, -1, false);
            } else {
                // A paragraph with others inside it is stored in pieces, in document order: the
                // text before the first inner paragraph, each inner paragraph, the gaps between
                // them, and the tail. A gap counts only when it is over 20 bytes: after an ending
                // at 500, a next start at 510 gives no piece, one at 600 does.
                AddParagraph(p, text + vecPara[0].start, -1, false);
                for (size_t i = 0; i < vecPara.size(); ++i) {
                    const _tEmbedingPara& inner = vecPara[i];
                    AddParagraph(text + inner.start, text + inner.ending, -1, inner.is_txtbox);
                    // Pieces after a text box take their own offset as id, so
                    // that they follow the text-box paragraphs and are kept.
                    if (i + 1 < vecPara.size() && vecPara[i + 1].start > inner.ending + 20)
                        AddParagraph(text + inner.ending, text + vecPara[i + 1].start, -1, false);
                }
                AddParagraph(text + vecPara.back().ending, end, -1, false);
            }
        } else if (p[0] == 't' && p[1] == 'b') {
            // p already stands behind the "<w:" of the table's own open tag, so MatchClose does
            // not count that tag a second time.
            end = MatchClose(p, textEnd, "<w:tbl", "</w:tbl>");
            // An unclosed table is passed as an empty range: it still gets an entry and a
            // placeholder, but no rows, and then the pass stops.
            ExtractTable(p, end ? end : p);
            if (!end) break;
        } else {
            p = FindIn(p, textEnd, "<w:");
            continue;
        }
        // The ending found is a close tag or a "/>"; two bytes on, the search is past the shorter
        // of the two.
        p = FindIn(end + 2, textEnd, "<w:");
    }
    printf("\r\n");
    fflush(stdout);
    ReleasePart();

    // This has to come before BuildContent, which stores positions in m_vecParagraph that a later
    // rebuild could make stale.
    if (g_bOCR) RebuildParagraph();
    if (bHtmlNeeded) {
        // A package read without the converter has no HTML view; that is no
        // error, but the view of the document read before is not this one's.
        if (access(docx::DocFile(m_sPath, m_sFilename, ".htm").c_str(), F_OK) != 0 ||
            GenerateDocHtm(m_sURLPrefix.c_str()) != 1)
            ClearHtmlView();
        // The HTML step comes first because it tells figures and captions by their level and
        // replaces the text of numbered paragraphs with the text shown on the page, while
        // BuildContent rewrites levels.
        BuildContent();
        if (m_vecDocStruct.empty() && (m_nReportType == 3 || m_nReportType == 4)) ParseSection();
    }
    return 1;
}

// Finds where the paragraph opened just before pStart ends, and lists the paragraphs nested in it.
// Returns the "</w:p>", or the "/>" of an empty paragraph, or null when there is no close tag.
// vecPara is cleared first, so nothing is carried over from the call before.
const char* CDocxParser::LocateParaEnding(const char* pStart, std::vector<_tEmbedingPara>& vecPara) {
    vecPara.clear();
    const char* text = m_pTextStart;
    const char* textEnd = text + m_nTextLen;
    const char* end = FindIn(pStart, textEnd, "</w:p>");
    const char* lt = FindIn(pStart, textEnd, "<");
    const char* limit = lt ? lt : textEnd;
    if (end && end < limit) limit = end;
    // Only a "/>" that comes before the next "<" belongs to the paragraph's own tag; a later one
    // closes some child element.
    const char* selfClose = FindIn(pStart + 5, limit, "/>");
    if (selfClose) return selfClose;
    if (!end) return nullptr;

    const char* inner = FindTag(pStart, end, "<w:p");
    if (!inner) return end;
    const char* boxOpen = FindIn(pStart, textEnd, "<w:txbxContent>");
    const char* boxClose = FindIn(pStart, textEnd, "</w:txbxContent>");
    // Writers repeat a text box in an "<mc:Fallback>" for older readers;
    // its paragraphs are the same text and are passed over.
    const char* fallOpen = FindIn(pStart, textEnd, "<mc:Fallback>");
    const char* fallClose = fallOpen ? FindIn(fallOpen, textEnd, "</mc:Fallback>") : nullptr;
    // The first "</w:p>" closes the innermost paragraph. So each inner paragraph takes the current
    // end, and the outer one moves on to the next close tag, until no further paragraph opens
    // before it.
    while (inner && inner < end) {
        _tEmbedingPara rec;
        rec.start = static_cast<size_t>(inner - text);
        const char* innerLt = FindIn(inner + 5, textEnd, "<");
        const char* innerLimit = innerLt && innerLt < end ? innerLt : end;
        const char* innerClose = FindIn(inner + 5, innerLimit, "/>");
        const char* next;
        if (innerClose) {
            // An empty element closes nothing: the current end still belongs
            // to the paragraph around it.
            rec.ending = static_cast<size_t>(innerClose - text);
            next = innerClose + 2;
        } else {
            rec.ending = static_cast<size_t>(end - text);
            next = end + 6;
            end = FindIn(next, textEnd, "</w:p>");
        }
        // The inner paragraph must lie wholly between the open and close tags of the current text
        // box.
        rec.is_txtbox = boxOpen && boxClose && boxOpen < inner && boxClose > text + rec.ending;
        while (fallClose && fallClose < inner) {
            fallOpen = FindIn(fallClose, textEnd, "<mc:Fallback>");
            fallClose = fallOpen ? FindIn(fallOpen, textEnd, "</mc:Fallback>") : nullptr;
        }
        if (!(fallOpen && fallClose && fallOpen < inner)) vecPara.push_back(rec);
        if (!end) return nullptr;
        inner = FindTag(next, end, "<w:p");
        // The next inner paragraph is behind the current text box, so the box window moves on to
        // the following one.
        if (inner && boxClose && inner > boxClose) {
            boxOpen = FindIn(boxClose + 5, textEnd, "<w:txbxContent>");
            boxClose = boxOpen ? FindIn(boxOpen, textEnd, "</w:txbxContent>") : nullptr;
        }
    }
    return end;
}

// Returns the paragraph's id even when nothing was stored. A paragraph with the same id as the
// last stored one is dropped. One that is stored may also become the caption of the latest
// figures.
uint32_t CDocxParser::AddParagraph(const char* pTextStart, const char* pTextEnd, int64_t paraId, bool is_txtbox) {
    _tParagraph para;
    ExtractParagrah(pTextStart, pTextEnd, para, paraId, is_txtbox);
    bool bAdded = false;
    if (m_vecParagraph.empty() || m_vecParagraph.back().id != para.id) {
        // AddOnePara returns nothing and may refuse the paragraph, so the growth of the list shows
        // whether it was taken. Without this check the caption code could relabel an older
        // paragraph.
        size_t nBefore = m_vecParagraph.size();
        AddOnePara(para);
        bAdded = m_vecParagraph.size() > nBefore;
    }
    if (!bAdded || m_vecFigure.empty()) return para.id;

    const _tFigure& last = m_vecFigure.back();
    size_t nTu = para.text.find(u8"图");
    // Without the word for "figure", a list-numbered body paragraph can still be the caption if
    // its id is lower than that of the last figure's paragraph.
    bool bNumbered = para.numPtr >= 1 && para.level == 0 && para.id < last.para_id;
    if (m_nFigureCaptionFilled != 0 || para.text.empty() || (nTu == std::string::npos && !bNumbered))
        return para.id;
    // Set before the nearness tests: a candidate uses up the chance even when it then fails them.
    m_nFigureCaptionFilled = 1;
    size_t nIndex = m_vecParagraph.size() - 1;
    // Positions are in bytes, and a Chinese character takes three in UTF-8. In "结构图" the word
    // stands at byte 6, which still counts as near the start.
    bool bNearWord = nTu == std::string::npos || nTu <= 6 || para.text.size() - nTu <= 6;
    bool bAfterBox = m_vecParagraph.size() >= 3 && m_vecParagraph[nIndex - 1].level == PARA_LEVEL_TXTBOX;
    if (!bNearWord || !(bAfterBox || nIndex <= static_cast<size_t>(last.para_index) + 1)) return para.id;
    m_vecParagraph[nIndex].level = PARA_LEVEL_FIGURE_CAPTION;
    // Pictures in a row share one caption, so the walk goes back until it meets a figure that has
    // one. Unless a text box precedes the caption, it also stops at distance: for caption index 12
    // a figure at 9 is taken, one at 8 is not.
    for (size_t k = m_vecFigure.size(); k-- > 0;) {
        _tFigure& fig = m_vecFigure[k];
        if (fig.caption_index != DOCX_NO_INDEX) break;
        if (!bAfterBox && nIndex > static_cast<size_t>(fig.para_index) + 3) break;
        fig.caption_index = static_cast<uint32_t>(nIndex);
    }
    return para.id;
}

// Drops empty paragraphs unless their level is negative, and keeps ids from falling between
// neighbours. Table and figure placeholders are exempt from the order check; a table's id, for
// one, is its number and not an offset.
void CDocxParser::AddOnePara(const _tParagraph& para) {
    if (para.text.empty() && para.level >= 0) return;
    bool bPlaceholder = para.level == PARA_LEVEL_TABLE || para.level == PARA_LEVEL_FIGURE;
    if (!bPlaceholder && !m_vecParagraph.empty() && para.id < m_vecParagraph.back().id) {
        SetError("Critical problem while adding previous id in " + para.text);
        return;
    }
    m_vecParagraph.push_back(para);
}

// Reads rows, cells and cell paragraphs into a new table and puts a placeholder for it in the body
// list. An unclosed row returns -1 and an unclosed cell -2; both leave before anything is stored,
// so neither table nor placeholder appears.
int CDocxParser::ExtractTable(const char* pTextStart, const char* pTextEnd) {
    const char* textEnd = m_pTextStart + m_nTextLen;
    _tTable table;
    const char* row = FindTag(pTextStart, pTextEnd, "<w:tr");
    while (row && row < pTextEnd) {
        const char* rowEnd = MatchClose(row + 5, pTextEnd, "<w:tr", "</w:tr>");
        if (!rowEnd) {
            SetError(FirstBytes(row, textEnd, 599));
            return -1;
        }
        _table_cols cells;
        const char* cell = FindTag(row + 5, rowEnd, "<w:tc");
        while (cell) {
            const char* cellEnd = MatchClose(cell + 5, rowEnd, "<w:tc", "</w:tc>");
            if (!cellEnd) {
                SetError(FirstBytes(cell, textEnd, 599));
                return -2;
            }
            // Paragraphs of a table nested in the cell join the cell's list.
            _table_cell paras;
            const char* p = FindTag(cell + 6, cellEnd, "<w:p");
            while (p) {
                const char* pEnd = FindIn(p + 6, cellEnd + 1, "</w:p>");
                if (!pEnd) break;
                _tParagraph para;
                ExtractParagrah(p, pEnd, para, -1, false);
                para.level = PARA_LEVEL_TABLE_COL;
                paras.push_back(para);
                p = FindTag(pEnd + 6, cellEnd, "<w:p");
            }
            // A cell without paragraphs is stored too, so that column positions stay right.
            cells.push_back(paras);
            cell = FindTag(cellEnd + 7, rowEnd, "<w:tc");
        }
        table.rows.push_back(cells);
        row = FindTag(rowEnd + 7, pTextEnd, "<w:tr");
    }

    // A first row of one cell with one paragraph that has the word for "table" is the caption. It
    // is copied into the body list and also stays in the table, so its id occurs twice.
    if (table.rows.size() >= 2 && table.rows[0].size() == 1 && table.rows[0][0].size() == 1 &&
        table.rows[0][0][0].text.find(u8"表") != std::string::npos) {
        _tParagraph caption = table.rows[0][0][0];
        caption.level = PARA_LEVEL_TABLE_CAPTION;
        m_vecParagraph.push_back(caption);
        table.caption_index = static_cast<uint32_t>(m_vecParagraph.size() - 1);
    } else if (!m_vecParagraph.empty()) {
        _tParagraph& last = m_vecParagraph.back();
        size_t nWord = last.text.find(u8"表");
        if (nWord == std::string::npos) nWord = last.text.find("Table");
        // Otherwise the body paragraph just before the table is tried, but not one of heading
        // level 1 or 2, nor one with a negative level.
        if ((last.level == 0 || last.level > 2) && nWord != std::string::npos &&
            (nWord <= 6 || last.text.size() - nWord <= 6)) {
            last.level = PARA_LEVEL_TABLE_CAPTION;
            table.caption_index = static_cast<uint32_t>(m_vecParagraph.size() - 1);
        }
    }
    // Taken before the placeholder is pushed, so it is the placeholder's own index; a caption, if
    // found, is the entry right before it.
    table.para_index = static_cast<uint32_t>(m_vecParagraph.size());
    _tParagraph placeholder;
    placeholder.level = PARA_LEVEL_TABLE;
    // The id is the table's position in m_vecTable, which PageSegment uses to reach the cells.
    placeholder.id = static_cast<uint32_t>(m_vecTable.size());
    m_vecTable.push_back(std::move(table));
    m_vecParagraph.push_back(placeholder);
    return 1;
}
