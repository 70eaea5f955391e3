/*
 * Applies the findings of a check report to a document's text, either the Word XML or the HTML
 * pages, and packs the changed Word text into a new file. Revise imports the report, confirms that
 * it belongs to the folder beside it, and runs ParagraphRevise over the findings from last to
 * first, because paragraph ids are positions in the unedited text. ParagraphRevise finds the
 * paragraph and passes it to TextRevise, FieldRevise or AddInfoInEnding. Edits are made in place,
 * and each step keeps the paragraph's end in line with them. m_pCheckResult and m_nErrIndex carry
 * the current report and finding between these methods.
 */
#include "VexloChecker/Reviser/DocReviser.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "Docx/DocxText.h"
#include "Docx/ZipWrite.h"
#include "QOB/QOBAgent.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/ID2Message.h"
#include "Utility/Log.h"
#include "Utility/Num2FontSize.h"
#include "Utility/TextMatch.h"
#include "Utility/XmlEscape.h"
#include "VexloChecker/Checker/CheckerObjects.h"

namespace {

constexpr size_t npos = std::string::npos;

// With bErrorLine false only the last error is set, for findings that merely could not be applied.
void Fail(const std::string& sMessage, bool bErrorLine = true) {
    g_sLastErrorMessage = sMessage;
    if (bErrorLine) WriteError(sMessage);
}

bool IsLocateBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Whether the pattern from j matches the start of sPiece, blanks skipped on
// both sides: 0 whole (nEnd: end of the match), >0 the piece ended after
// that many more pattern bytes, -1 a difference.
int MatchFromStart(const std::string& sPiece, const std::string& sPattern, size_t& j, int& nEnd) {
    // j belongs to the caller and keeps its progress, so a text cut across pieces goes on in the
    // next call. Pattern "AB C" on piece "A" returns 1 with j at 1; the next piece "B C" then
    // completes it with nEnd 3.
    size_t i = 0;
    size_t nStartJ = j;
    nEnd = 0;
    for (;;) {
        while (j < sPattern.size() && IsLocateBlank(sPattern[j])) ++j;
        // Tested before the piece's end, so a match that ends exactly with the piece counts as
        // whole.
        if (j >= sPattern.size()) return 0;
        while (i < sPiece.size() && IsLocateBlank(sPiece[i])) ++i;
        // At least 1, because a piece of blanks only uses no pattern bytes and 0 would read as a
        // whole match.
        if (i >= sPiece.size()) return static_cast<int>(std::max<size_t>(j - nStartJ, 1));
        if (sPiece[i] != sPattern[j]) return -1;
        ++i;
        ++j;
        nEnd = static_cast<int>(i);
    }
}

// Length of the "<name>" marker at the front of a piece with one.
size_t MarkerPrefix(const _tSegInfo& seg) { return seg.length_ignore ? (seg.length_ignore - 5) / 2 + 2 : 0; }
// length_ignore counts both markers around the text: twice the name and five signs. For
// superscript that is 27, of which MarkerPrefix gives 13 to the front one.
size_t ContentLength(const _tSegInfo& seg) { return seg.text.size() - seg.length_ignore; }

// A position in a piece's text as a position in the edited text.
size_t TextPos(const _tSegInfo& seg, int nPos) {
    // Positions in a piece count its markers, which the document does not contain. For a raised
    // "2", position 13 becomes the start of the digit and 14 its end; positions inside a marker
    // move to the nearer end of the content.
    size_t nPrefix = MarkerPrefix(seg);
    size_t n = nPos < 0 ? 0 : static_cast<size_t>(nPos);
    n = n > nPrefix ? n - nPrefix : 0;
    return seg.start + std::min(n, ContentLength(seg));
}

// "<name>" at i with a matching "</name>" further on: the name's end. Only
// the vertical alignments a Word run can carry are markers; any other tag is
// text, so that it is neither lost nor turned into an invalid run.
bool MarkerAt(const std::string& s, size_t i, std::string& sName, size_t& nClose) {
    // sName and nClose mean something only when the result is true. nClose is the position of the
    // first closing tag of that name.
    if (s[i] != '<' || i + 1 >= s.size() || s[i + 1] == '/') return false;
    size_t nGt = s.find('>', i + 1);
    if (nGt == npos || nGt == i + 1) return false;
    sName = s.substr(i + 1, nGt - i - 1);
    if (sName != "superscript" && sName != "subscript" && sName != "baseline") return false;
    nClose = s.find("</" + sName + ">", nGt + 1);
    return nClose != npos;
}

// The inner "<w:rPr>" of the run whose text starts at nTextStart; "" when the
// run has none.
std::string RunProps(const std::string& sText, size_t nTextStart) {
    size_t nRun = nTextStart;
    for (;;) {
        // Each search starts before the last hit, so the loop moves back until it finds a run or
        // reaches the start of the text.
        nRun = nRun == 0 ? npos : sText.rfind("<w:r", nRun - 1);
        if (nRun == npos) return std::string();
        // The character after "w:r" tells a run from elements such as w:rPr or w:rFonts.
        char c = nRun + 4 < sText.size() ? sText[nRun + 4] : '\0';
        if (c == ' ' || c == '>') break;
    }
    size_t nOpen = sText.find("<w:rPr>", nRun);
    // Properties found behind the text's start belong to a later run.
    if (nOpen == npos || nOpen >= nTextStart) return std::string();
    nOpen += strlen("<w:rPr>");
    size_t nClose = sText.find("</w:rPr>", nOpen);
    if (nClose == npos || nClose >= nTextStart) return std::string();
    return sText.substr(nOpen, nClose - nOpen);
}

// Whether the element at p of s is <sName> (not one whose name only starts so).
bool ElementAt(const std::string& s, size_t p, const char* sName) {
    // The character after the name decides, so a search for w:em does not stop at w:emboss.
    size_t n = strlen(sName);
    return s.compare(p, n, sName) == 0 && p + n < s.size() && strchr("/ >", s[p + n]);
}

// Run properties with sAlign as their vertical alignment, in the place the
// schema gives it (before w:rtl and what follows), any earlier one replaced.
std::string AlignedProps(std::string sProps, const std::string& sAlign) {
    for (size_t p = sProps.find("<w:vertAlign"); p != npos; p = sProps.find("<w:vertAlign", p)) {
        size_t nEnd = sProps.find('>', p);
        if (!ElementAt(sProps, p, "<w:vertAlign") || nEnd == npos) {
            ++p;
            continue;
        }
        // After an erase the next search starts at the same position, since the following text has
        // moved there.
        sProps.erase(p, nEnd + 1 - p);
    }
    // The end of the properties, unless one of the elements below occurs; the earliest of them
    // wins. Bold followed by w:lang gets the alignment between the two.
    size_t nAt = sProps.size();
    for (const char* sAfter : {"<w:rtl", "<w:cs", "<w:em", "<w:lang", "<w:eastAsianLayout", "<w:specVanish",
                               "<w:oMath", "<w:rPrChange"}) {
        for (size_t p = sProps.find(sAfter); p != npos && p < nAt; p = sProps.find(sAfter, p + 1))
            if (ElementAt(sProps, p, sAfter)) nAt = p;
    }
    return sProps.insert(nAt, "<w:vertAlign w:val=\"" + sAlign + "\"/>");
}

// Escapes a text, keeping "<name>..</name>" markers (bKeep) or dropping
// them (the HTML pages show the marked part as separate text).
std::string EscapeOutsideMarkers(const std::string& s, bool bKeep, bool bAttribute = false) {
    // Plain text is collected and escaped whenever a marker or the end comes, so that the markers'
    // own angle brackets are never escaped. The marked part goes through the same function again.
    std::string sOut, sPlain;
    for (size_t i = 0; i < s.size();) {
        std::string sName;
        size_t nClose;
        if (MarkerAt(s, i, sName, nClose)) {
            sOut += docx::MarkupEscape(sPlain, bAttribute);
            sPlain.clear();
            if (bKeep) sOut += "<" + sName + ">";
            sOut += EscapeOutsideMarkers(s.substr(i + sName.size() + 2, nClose - i - sName.size() - 2), bKeep,
                                         bAttribute);
            if (bKeep) sOut += "</" + sName + ">";
            // Steps past the closing tag: the name and its three signs.
            i = nClose + sName.size() + 3;
        } else {
            sPlain += s[i++];
        }
    }
    return sOut + docx::MarkupEscape(sPlain, bAttribute);
}

// The pages write characters past U+FFFF as decimal references.
std::string PageForm(const std::string& s) {
    std::string sOut;
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        // Needs a four-byte lead and three continuation bytes. Damaged or cut sequences are copied
        // byte by byte.
        bool bFour = c(i) >= 0xF0 && c(i) <= 0xF4 && i + 3 < s.size() && (c(i + 1) & 0xC0) == 0x80 &&
                     (c(i + 2) & 0xC0) == 0x80 && (c(i + 3) & 0xC0) == 0x80;
        if (!bFour) {
            sOut += s[i];
            continue;
        }
        // Joins 3 + 6 + 6 + 6 bits: the bytes F0 A0 80 80 give 0x20000, written as reference
        // 131072.
        unsigned long cp =
            (c(i) & 0x07UL) << 18 | (c(i + 1) & 0x3FUL) << 12 | (c(i + 2) & 0x3FUL) << 6 | (c(i + 3) & 0x3FUL);
        sOut += "&#" + std::to_string(cp) + ";";
        // The loop's own step adds the fourth byte.
        i += 3;
    }
    return sOut;
}

bool IsDigits(const std::string& s) {
    // At most eight digits, so atoi cannot overflow, and neither can the product with 20 in the
    // line spacing: 99999999 * 20 is still below INT_MAX.
    return !s.empty() && s.size() < 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A font-size name's number: the table's, or the digits of an unnamed size.
int FontSizeNum(const std::string& sName) {
    if (IsDigits(sName)) return atoi(sName.c_str());
    // Without the table a named size gives 0, which FieldRevise treats as unknown.
    return g_pNum2FontSize ? g_pNum2FontSize->GetFontSizeNum(sName.c_str()) : 0;
}

// Replaces every sOld by sNew inside [nStart, nEnd), keeping nEnd in step.
int ReplaceAll(std::string& sText, size_t nStart, size_t& nEnd, const std::string& sOld, const std::string& sNew) {
    int nCount = 0;
    for (size_t p = sText.find(sOld, nStart); p != npos && p + sOld.size() <= nEnd; p = sText.find(sOld, p)) {
        sText.replace(p, sOld.size(), sNew);
        nEnd = nEnd + sNew.size() - sOld.size();
        // Goes on behind the new text, so a replacement that contains the old text is not replaced
        // again.
        p += sNew.size();
        ++nCount;
    }
    return nCount;
}

// As the package can hold it: an imported catalogue may carry any bytes.
std::string CatalogueText(const char* sId) {
    const char* s = g_pError2Message ? g_pError2Message->GetText(sId) : nullptr;
    return XmlChars(s ? s : "");
}

std::string ParentFolder(const std::string& sPath) {
    // A bare name lies in the current folder, and an entry directly under the root has the root as
    // its parent.
    size_t nSlash = sPath.find_last_of('/');
    if (nSlash == npos) return ".";
    return nSlash == 0 ? "/" : sPath.substr(0, nSlash);
}

std::string RealFolder(const std::string& sPath) {
    char sReal[PATH_MAX];
    // An unresolvable path gives an empty text; the caller rejects that before comparing, so two
    // failures do not count as equal.
    return realpath(sPath.c_str(), sReal) ? std::string(sReal) : std::string();
}

}  // namespace

// Accepts a report only if its document folder is named after the document with "_unzip" added and
// lies in the report's own folder. Both names in the report may be changed here to their form on
// disk, and the later steps use them in that form.
bool IsReportBesideDocument(const char* sReportFile, CCheckResult& report) {
    std::string sReport = sReportFile ? sReportFile : "";
    // Reports name the document in UTF-8; one named in GBK on disk is found
    // under its GBK names.
    std::string sOnDisk;
    if (GetAnsiFilename(report.m_sPath.c_str(), sOnDisk)) {
        std::string sName;
        UTF8ToANSI(report.m_sFilename.c_str(), sName);
        report.m_sPath = sOnDisk;
        report.m_sFilename = sName;
    }
    const std::string& sFolder = report.m_sPath;
    const std::string& sName = report.m_sFilename;
    size_t nSlash = sFolder.find_last_of('/');
    std::string sLast = nSlash == npos ? sFolder : sFolder.substr(nSlash + 1);
    // The name must be a single path component, since it becomes part of the new file's path. The
    // name a.docx goes with the folder a.docx_unzip.
    bool bBeside = !sName.empty() && sName.find('/') == npos && sName != "." && sName != ".." &&
                   sLast == sName + "_unzip";
    // The checker keeps the document's name as the host gave it, ".." steps
    // included, so the folders are compared where they really lie.
    if (bBeside) {
        std::string sReal = RealFolder(ParentFolder(sFolder));
        bBeside = !sReal.empty() && sReal == RealFolder(ParentFolder(sReport));
    }
    if (!bBeside) Fail("Report " + sReport + " names a document that is not beside it: " + sFolder);
    return bBeside;
}

CDocReviser::~CDocReviser() { ForgetDeletion(); }

// Returns the new file's path, or an empty text on failure with the reason in the last error where
// one was set here. The pointer is into m_sFilename, so the next call invalidates it.
const char* CDocReviser::Revise(const char* sReviseXMLFile) {
    m_sFilename.clear();
    CCheckResult report;
    if (!sReviseXMLFile || report.Import(sReviseXMLFile) != 1) return m_sFilename.c_str();
    if (!IsReportBesideDocument(sReviseXMLFile, report)) return m_sFilename.c_str();
    std::string sPath = report.m_sPath + "/word/document.xml";
    std::string sText;
    if (ReadFile(sPath.c_str(), sText) == 0) {
        Fail("Failed read file " + sPath);
        return m_sFilename.c_str();
    }
    // Paragraph ids are used as positions in the text as it stands after this step, so it must
    // come before the first edit.
    sText.erase(std::remove(sText.begin(), sText.end(), '\0'), sText.end());
    // A damaged report's bytes must not make the new package unreadable.
    for (_tCheckResult& result : report.m_vecResult) {
        result.org_str = XmlChars(result.org_str);
        result.new_str = XmlChars(result.new_str);
    }
    // Points at a local object, so it is cleared again before returning.
    m_pCheckResult = &report;
    // Going from last to first, an edit moves only text behind the paragraphs still to come. This
    // relies on the findings being in document order. The index is a member because
    // AddInfoInEnding lowers it past the findings it has written together.
    for (m_nErrIndex = static_cast<int32_t>(report.m_vecResult.size()) - 1; m_nErrIndex >= 0; --m_nErrIndex)
        ParagraphRevise(sText, report.m_vecResult[static_cast<size_t>(m_nErrIndex)], false);
    GenerateNewDocx(sText);
    m_pCheckResult = nullptr;
    return m_sFilename.c_str();
}

// Writes the package under a temporary name first and gives it its final name only when it is
// complete. m_sFilename is set at the very end, so it stays empty on failure.
const char* CDocReviser::GenerateNewDocx(const std::string& sDocumentXml) {
    static std::atomic<unsigned> s_nTemp{0};
    const CCheckResult& report = *m_pCheckResult;
    std::string sName = report.m_sFilename;
    // Cuts an earlier revision mark, so revising a revised document does not pile up stamps.
    size_t nCut = sName.find("_Revised");
    if (nCut != npos) sName.resize(nCut);
    time_t tNow = time(nullptr);
    struct tm tmNow;
    localtime_r(&tNow, &tmNow);
    char sStamp[100];
    strftime(sStamp, sizeof(sStamp), "_Revised_%Y%m%d%H%M%S", &tmNow);
    std::string sFolder = ParentFolder(report.m_sPath);
    std::string sBase = sFolder + "/" + sName + sStamp;
    char sUnique[48];
    // Process id and counter keep simultaneous revisions apart. The temporary file lies in the
    // target folder because a hard link cannot cross file systems.
    snprintf(sUnique, sizeof(sUnique), ".%d.%u.tmp", static_cast<int>(getpid()), s_nTemp++);
    std::string sTemp = sFolder + "/." + sName + sStamp + sUnique;

    // Only the main document part is replaced; the rest of the package is taken from the unpacked
    // folder.
    std::map<std::string, std::string> replace{{"word/document.xml", sDocumentXml}};
    std::string sReason;
    if (gfn_nZipFolder(report.m_sPath, sTemp, sReason, &replace) != ZIP_OK_WRITTEN) {
        Fail("Failed writing file " + sBase + ".docx: " + sReason);
        return m_sFilename.c_str();
    }
    // A hard link never replaces an existing file, so two revisions in one
    // second get "_2", "_3", ...
    std::string sTarget;
    for (int k = 1; k < 1000; ++k) {
        std::string sTry = k == 1 ? sBase + ".docx" : sBase + "_" + std::to_string(k) + ".docx";
        if (link(sTemp.c_str(), sTry.c_str()) == 0) {
            sTarget = sTry;
            break;
        }
        // Only a name already in use is worth another try; other errors would repeat.
        if (errno != EEXIST) break;
    }
    // Removes the temporary name whether or not a link was made. A linked target keeps the data.
    unlink(sTemp.c_str());
    if (sTarget.empty()) {
        Fail("Failed writing file " + sBase + ".docx");
        return m_sFilename.c_str();
    }
    m_sFilename = sTarget;
    return m_sFilename.c_str();
}

// Gives 2 for a finding on the whole document, -2 when the paragraph cannot be found and 1
// otherwise. A text that TextRevise could not find also gives 1, so its failure shows only in the
// last error.
int CDocReviser::ParagraphRevise(std::string& sText, _tCheckResult result, bool bHtml) {
    // Tested first, because this id is a mark and not a position in the text.
    if (result.para_id == kWholeDocument) {
        AddInfoInEnding(sText, bHtml);
        return 2;
    }
    if (result.org_str.empty() && result.new_str.empty()) return 1;
    size_t nStart = npos, nEnd = npos;
    GetParagraphBoundry(sText, result.para_id, nStart, nEnd, bHtml);
    if (nStart == npos || nEnd == npos) {
        char sMsg[80];
        snprintf(sMsg, sizeof(sMsg), "Cannot locate para ending with offset = %8X", result.para_id);
        Fail(sMsg);
        return -2;
    }
    if (result.field_id < 0 || result.field_id > 5) return 1;
    // Field 2 is the paragraph's text; the others are properties.
    if (result.field_id == 2) {
        TextRevise(sText, nStart, nEnd, result, bHtml);
        return 1;
    }
    // The pages do not get the property itself changed; the finding is shown at the paragraph's
    // end.
    if (bHtml) {
        InsertHtmlText(sText, nEnd, result);
        return 1;
    }
    FieldRevise(sText, nStart, nEnd, result);
    return 1;
}

// Rewrites attributes of the paragraph's XML between nStart and nEnd. nEnd moves with each change,
// because it bounds the searches that follow.
int CDocReviser::FieldRevise(std::string& sText, size_t nStart, size_t& nEnd, const _tCheckResult& result) {
    switch (result.field_id) {
    case 0: {  // font
        if (result.org_str.empty() || result.new_str.empty()) return 1;
        std::string sNew = docx::MarkupEscape(result.new_str, true);
        // The quotes are part of the search, so only whole attribute values match: 宋体 does not
        // touch 华文宋体.
        ReplaceAll(sText, nStart, nEnd, "\"" + docx::MarkupEscape(result.org_str, true) + "\"", "\"" + sNew + "\"");
        const std::string sFonts = "<w:rFonts ";
        // Font elements without an East Asian font get the new one added, as there was no old
        // value to replace. Those that have the attribute are left as the replacement above made
        // them.
        for (size_t p = sText.find(sFonts, nStart); p != npos && p < nEnd; p = sText.find(sFonts, p + 1)) {
            size_t nGt = sText.find('>', p);
            if (nGt == npos || nGt > nEnd) break;
            size_t nAttr = sText.find("w:eastAsia=\"", p);
            if (nAttr != npos && nAttr < nGt) continue;
            std::string sAdd = " w:eastAsia=\"" + sNew + "\" ";
            sText.insert(p + sFonts.size(), sAdd);
            nEnd += sAdd.size();
        }
        return 1;
    }
    case 1: {  // font size: only the size elements
        int nOld = FontSizeNum(result.org_str), nNew = FontSizeNum(result.new_str);
        // Both names must give a number; otherwise the paragraph stays as it is.
        if (nOld <= 0 || nNew <= 0) {
            Fail("Unknown font size " + result.org_str + " or " + result.new_str, false);
            return 1;
        }
        // The closing quote is searched too, so 21 does not match the start of 210. w:sz counts
        // half points, so 24 stands for 12 points.
        for (const char* sTag : {"<w:sz w:val=\"", "<w:szCs w:val=\""}) {
            ReplaceAll(sText, nStart, nEnd, sTag + std::to_string(nOld) + "\"", sTag + std::to_string(nNew) + "\"");
        }
        return 1;
    }
    case 3: {  // level
        if (result.revise_type > 2) return 1;
        std::string sOld = "<w:pStyle w:val=\"" + docx::MarkupEscape(result.org_str, true) + "\"/>";
        std::string sNew = "<w:pStyle w:val=\"" + docx::MarkupEscape(result.new_str, true) + "\"/>";
        size_t p = sText.find(sOld, nStart);
        // The fallback is tried only for numeric levels; an empty new level is allowed, as a
        // deletion has none.
        if ((p == npos || p >= nEnd) && IsDigits(result.org_str) && (IsDigits(result.new_str) || result.new_str.empty())) {
            // Paragraphs without a style carry their level as an outline level.
            sOld = "<w:outlineLvl w:val=\"" + result.org_str + "\"/>";
            sNew = "<w:outlineLvl w:val=\"" + result.new_str + "\"/>";
            p = sText.find(sOld, nStart);
        }
        if (p == npos || p >= nEnd) {
            Fail("Cannot locate " + sOld + " " + sNew, false);
            return 1;
        }
        sText.erase(p, sOld.size());
        nEnd -= sOld.size();
        // Type 2 removes the level, so nothing is put back.
        if (result.revise_type != 2) {
            sText.insert(p, sNew);
            nEnd += sNew.size();
        }
        return 1;
    }
    case 4: {  // line spacing in points; the text holds twentieths
        if (!IsDigits(result.org_str) || !IsDigits(result.new_str)) return 1;
        int nOld = atoi(result.org_str.c_str()), nNew = atoi(result.new_str.c_str());
        const std::string sAttr = "w:line=\"";
        for (size_t p = sText.find(sAttr, nStart); p != npos && p < nEnd; p = sText.find(sAttr, p + 1)) {
            size_t nQuote = sText.find('"', p + sAttr.size());
            if (nQuote == npos || nQuote > nEnd) break;
            std::string sVal = sText.substr(p + sAttr.size(), nQuote - p - sAttr.size());
            // The division drops the remainder, so 369 twentieths match an old spacing of 18. A
            // new spacing of 22 is then written as 440.
            if (!IsDigits(sVal) || atoi(sVal.c_str()) / 20 != nOld) continue;
            std::string sNew = std::to_string(nNew * 20);
            sText.replace(p + sAttr.size(), sVal.size(), sNew);
            nEnd = nEnd + sNew.size() - sVal.size();
            // Only the first matching attribute is changed.
            return 1;
        }
        Fail("Cannot locate w:line=\"" + std::to_string(nOld * 20) + "\" w:line=\"" + std::to_string(nNew * 20) + "\"",
             false);
        return 1;
    }
    default:  // content: nothing in the Word text
        return 1;
    }
}

// For Word text nStart is the id itself; for a page it is the position of the anchor's name
// attribute. The end may be npos even when the result is 1, so the caller tests both.
int CDocReviser::GetParagraphBoundry(const std::string& sText, uint32_t nParaId, size_t& nStart, size_t& nEnd,
                                     bool bHtml) const {
    nStart = nEnd = npos;
    if (!bHtml) {
        // Body ids point at the "p" of "<w:p", cell ids at the "<"; header
        // and footer ids lie past this part and name nothing here.
        size_t nId = nParaId;
        auto IsParaTag = [&](size_t p) {
            // The fifth character tells a paragraph from elements such as w:pPr, and the length
            // test keeps the look at it inside the text.
            return p + 5 <= sText.size() && sText.compare(p, 4, "<w:p") == 0 && (sText[p + 4] == ' ' || sText[p + 4] == '>');
        };
        // An id that points at the "p" lies three bytes behind the opening bracket, so both
        // readings are tried.
        if (IsParaTag(nId) || (nId >= 3 && IsParaTag(nId - 3))) {
            nStart = nId;
            nEnd = sText.find("</w:p>", nStart);
        }
        return nStart == npos ? -1 : 1;
    }
    char sAnchor[32];
    snprintf(sAnchor, sizeof(sAnchor), " name=\"%08X\" ", nParaId);
    nStart = sText.find(sAnchor);
    if (nStart == npos) {
        char sMsg[64];
        snprintf(sMsg, sizeof(sMsg), "Cannot locate para name=\"%08X\"", nParaId);
        Fail(sMsg);
        return -1;
    }
    size_t nP = sText.find("</p>", nStart), nH = sText.find("</h", nStart);
    // npos is the largest value, so the minimum picks the end tag that exists, or the nearer of
    // the two.
    nEnd = std::min(nP, nH);
    return 1;
}

// Lists the paragraph's text pieces in order, each with its position in the edited text. The
// positions hold only until the next edit of sText.
int CDocReviser::GetTextSegments(const std::string& sText, size_t nStart, size_t nEnd, std::vector<_tSegInfo>& vecSeg,
                                 bool bHtml) const {
    vecSeg.clear();
    if (nEnd == npos || nEnd > sText.size()) nEnd = sText.size();
    if (bHtml) {
        // A piece is whatever stands between one tag's end and the next tag's start. Adjacent tags
        // give none.
        for (size_t nGt = sText.find('>', nStart); nGt != npos && nGt < nEnd;) {
            size_t nLt = sText.find('<', nGt + 1);
            // A "<" exactly at nEnd is allowed, because that is where the paragraph's end tag
            // begins and the last piece stops.
            if (nLt == npos || nLt > nEnd) break;
            if (nLt > nGt + 1) {
                _tSegInfo seg;
                seg.text = sText.substr(nGt + 1, nLt - nGt - 1);
                seg.start = nGt + 1;
                vecSeg.push_back(std::move(seg));
            }
            nGt = sText.find('>', nLt);
        }
        return 1;
    }
    // Tells w:r from w:rPr and w:t from w:tab by the character after the name.
    auto IsTag = [&](size_t p, size_t nLen) { return p + nLen < sText.size() && (sText[p + nLen] == ' ' || sText[p + nLen] == '>'); };
    size_t p = nStart;
    for (;;) {
        p = sText.find("<w:r", p);
        while (p != npos && p < nEnd && !IsTag(p, 4)) p = sText.find("<w:r", p + 4);
        if (p == npos || p >= nEnd) break;
        size_t nRunEnd = sText.find("</w:r>", p);
        // A run must close inside the paragraph.
        if (nRunEnd == npos || nRunEnd > nEnd) break;
        std::string sAlign;
        size_t nAlign = sText.find("w:vertAlign w:val=\"", p);
        // An alignment found behind the run's end belongs to a later run.
        if (nAlign != npos && nAlign < nRunEnd) {
            size_t nFrom = nAlign + strlen("w:vertAlign w:val=\"");
            size_t nQuote = sText.find('"', nFrom);
            if (nQuote != npos && nQuote < nRunEnd) sAlign = sText.substr(nFrom, nQuote - nFrom);
        }
        size_t t = sText.find("<w:t", p);
        while (t != npos && t < nRunEnd && !IsTag(t, 4)) t = sText.find("<w:t", t + 4);
        if (t != npos && t < nRunEnd) {
            size_t nGt = sText.find('>', t);
            size_t nLt = nGt == npos ? npos : sText.find('<', nGt);
            // Leaves out self-closed and empty text elements, which hold nothing to match.
            if (nGt != npos && nLt != npos && nLt <= nRunEnd && sText[nGt - 1] != '/' && nLt > nGt + 1) {
                _tSegInfo seg;
                seg.text = sText.substr(nGt + 1, nLt - nGt - 1);
                seg.start = nGt + 1;
                if (!sAlign.empty()) {
                    // A raised or lowered piece is wrapped in the same markers that a finding's
                    // text uses, so the two can be compared. seg.start still points at the bare
                    // text, and length_ignore records the added bytes.
                    seg.text = "<" + sAlign + ">" + seg.text + "</" + sAlign + ">";
                    seg.length_ignore = 2 * sAlign.size() + 5;
                }
                vecSeg.push_back(std::move(seg));
            }
        }
        p = nRunEnd + 6;
    }
    return 1;
}

// Finds the piece in which the offset falls and turns nOffset into the offset within that piece.
// Blanks are not counted. Pieces "AB C" and "DEF" with offset 4: the first holds 3, so the result
// is index 1 with offset 1. An offset past the end gives the last piece, and an empty list gives
// 0.
int CDocReviser::GetTextSegmentStartIndex(const std::vector<_tSegInfo>& vecSeg, int& nOffset) {
    int nTotal = 0, nIndex = 0, nBefore = 0;
    for (size_t i = 0; i < vecSeg.size() && nTotal <= nOffset; ++i) {
        nIndex = static_cast<int>(i);
        nBefore = nTotal;
        int nCount = 0;
        for (char c : vecSeg[i].text)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') ++nCount;
        // Markers are no part of the document's text, so their bytes are taken off again.
        nTotal += nCount - static_cast<int>(vecSeg[i].length_ignore);
    }
    nOffset -= nBefore;
    return nIndex;
}

// Finds sOrg at or after the offset, even when several pieces share it. The result is the first
// and last piece with a position in each, counted in the piece's text including markers; TextPos
// turns these into document positions.
int CDocReviser::GetReviseLocation(const std::string& sText, size_t nStart, size_t nEnd, const std::string& sOrg,
                                   int nOffset, std::vector<_tSegInfo>& vecSeg, int& iFirst, int& nFirstPos,
                                   int& iLast, int& nLastPos, bool bHtml) {
    GetTextSegments(sText, nStart, nEnd, vecSeg, bHtml);
    int nCount = static_cast<int>(vecSeg.size());
    int i = GetTextSegmentStartIndex(vecSeg, nOffset);
    for (; i < nCount; ++i) {
        iFirst = iLast = i;
        // StrLocate gets a copy of the offset, so nOffset stays as it was for the steps below.
        int nMatchStart = 0, nMatchEnd = 0, nOff = nOffset;
        int nRes = StrLocate(vecSeg[static_cast<size_t>(i)].text.c_str(), sOrg.c_str(), nMatchStart, nMatchEnd, nOff);
        if (nRes == 0) {
            nFirstPos = nMatchStart;
            nLastPos = nMatchEnd;
            return 1;
        }
        if (nRes > 0) {
            // Cut by the piece's end: go on from the start of the next pieces.
            size_t j = static_cast<size_t>(nRes);
            for (int k = i + 1; k < nCount; ++k) {
                int nPieceEnd = 0;
                int nCont = MatchFromStart(vecSeg[static_cast<size_t>(k)].text, sOrg, j, nPieceEnd);
                // A difference ends this attempt, and the search starts afresh at the piece after
                // i.
                if (nCont < 0) break;
                if (nCont == 0) {
                    nFirstPos = nMatchStart;
                    iLast = k;
                    nLastPos = nPieceEnd;
                    return 1;
                }
            }
            // The offset lay in the piece just tried, so later pieces are searched from their
            // start.
            nOffset = 0;
            continue;
        }
        // The rest of the offset carries over to the next piece, but never below 0.
        nOffset -= static_cast<int>(vecSeg[static_cast<size_t>(i)].text.size());
        if (nOffset < 0) nOffset = 0;
    }
    Fail(sOrg + " Cannot locate in the document.");
    return -1;
}

// Turns a finding's new text into markup for the place it goes to. Text outside the markers is
// escaped, and a marked part becomes an HTML element or a Word run of its own.
void CDocReviser::TextNormalize(std::string& sNew, bool bHtml, const std::string& sRunProps) {
    // The Word text writes quotes as entities too; the pages need not.
    const bool bQuotes = !bHtml;
    std::string sOut, sPlain;
    for (size_t i = 0; i < sNew.size();) {
        std::string sName;
        size_t nClose;
        if (MarkerAt(sNew, i, sName, nClose)) {
            sOut += docx::MarkupEscape(sPlain, bQuotes);
            sPlain.clear();
            std::string sInner =
                docx::MarkupEscape(sNew.substr(i + sName.size() + 2, nClose - i - sName.size() - 2), bQuotes);
            if (bHtml) {
                // A page's text is on the baseline already.
                std::string sShort = sName.substr(0, 3);
                // The first three letters of the marker's name are the HTML element: sup or sub.
                sOut += sName == "baseline" ? sInner : "<" + sShort + ">" + sInner + "</" + sShort + ">";
            } else {
                // The text behind the marker gets the original run's properties back; without any,
                // the element is left out.
                std::string sRest = sRunProps.empty() ? std::string() : "<w:rPr>" + sRunProps + "</w:rPr>";
                // The new text is inserted inside an open text element. This closes that element
                // and its run, adds a run for the marked part and opens another one, which the
                // original closing tags then end. Without the last step the XML would not balance.
                sOut += "</w:t></w:r><w:r><w:rPr>" + AlignedProps(sRunProps, sName) +
                        "</w:rPr><w:t xml:space=\"preserve\">" + sInner + "</w:t></w:r><w:r>" + sRest +
                        "<w:t xml:space=\"preserve\">";
            }
            i = nClose + sName.size() + 3;
        } else {
            sPlain += sNew[i++];
        }
    }
    sNew = sOut + docx::MarkupEscape(sPlain, bQuotes);
}

// Finds the old text and changes it as the revision type says: 0 and 4 only insert, 1 and 3
// replace, 2 only removes. The pages get marks around the old text instead of losing it. Returns
// -1, with the text unchanged, when the old text is not found.
int CDocReviser::TextRevise(std::string& sText, size_t nStart, size_t& nEnd, const _tCheckResult& result, bool bHtml) {
    // Without an old text there is no place to look for.
    if (result.org_str.empty()) return 1;
    // A check that proposes no text leaves the document's text as it is;
    // the HTML pages still show the finding.
    if (!bHtml && result.revise_type != 2 && result.new_str == kNoProposal) return 1;
    // Old texts are looked for as the edited text writes them.
    std::string sOrg = EscapeOutsideMarkers(result.org_str, !bHtml);
    // Characters past U+FFFF stand in the pages as references, so the search text must have the
    // same form.
    if (bHtml) sOrg = PageForm(sOrg);
    std::vector<_tSegInfo> vecSeg;
    int iFirst = 0, nFirstPos = 0, iLast = 0, nLastPos = 0;
    // An offset past INT_MAX lies past every paragraph, as INT_MAX does (a
    // plain cast made it negative, read as the paragraph's start).
    const int nOffset = static_cast<int>(std::min<uint32_t>(result.offset, INT_MAX));
    int nRes = GetReviseLocation(sText, nStart, nEnd, sOrg, nOffset, vecSeg, iFirst, nFirstPos, iLast, nLastPos,
                                 bHtml);
    if (nRes != 1) return nRes;
    const _tSegInfo& first = vecSeg[static_cast<size_t>(iFirst)];
    const _tSegInfo& last = vecSeg[static_cast<size_t>(iLast)];
    // Both positions are taken before the first edit, while the pieces' positions still fit the
    // text.
    size_t nMatchStart = TextPos(first, nFirstPos);
    size_t nMatchEnd = TextPos(last, nLastPos);
    int nType = result.revise_type;
    // Over several runs the new text takes the last run's formatting, unless
    // only that run is raised or lowered: the new text's own markers say
    // where it is.
    const bool bIntoLast = iFirst != iLast && (last.length_ignore == 0 || first.length_ignore != 0);
    std::string sNew = result.new_str;
    // The run's properties are read from the run that will receive the new text. A deletion has no
    // new text to prepare.
    if (nType != 2) TextNormalize(sNew, bHtml, bHtml ? std::string() : RunProps(sText, (bIntoLast ? last : first).start));

    if (bHtml) {
        // The helpers insert marks of varying length, so nEnd is corrected once by the total
        // growth.
        size_t nBefore = sText.size();
        if (nType == 0 || nType == 4) {
            InsertHtmlText(sText, nMatchStart, result);
        } else if (nType >= 1 && nType <= 3) {
            // Deletion marks piece by piece from the last back to the first;
            // an update's insertion follows the last piece's closing mark.
            for (int k = iLast; k >= iFirst; --k) {
                const _tSegInfo& seg = vecSeg[static_cast<size_t>(k)];
                // The first and last piece are marked only as far as the match reaches; those
                // between are marked whole.
                size_t a = k == iFirst ? nMatchStart : seg.start;
                size_t b = k == iLast ? nMatchEnd : seg.start + ContentLength(seg);
                // An empty stretch gets no marks.
                if (b <= a) continue;
                size_t nAdded = DelHtmlText(sText, a, b, result);
                if (k == iLast && nType != 2) InsertHtmlText(sText, nAdded ? m_nLastDelCloseEnd : b, result);
            }
        }
        nEnd += sText.size() - nBefore;
        return 1;
    }

    // Other types leave the Word text alone.
    if (nType < 0 || nType > 4) return 1;
    // Types 0 and 4 remove nothing, and their new text goes in front of the match.
    size_t nInsertAt = nMatchStart;
    if (nType >= 1 && nType <= 3) {
        if (iFirst == iLast) {
            sText.erase(nMatchStart, nMatchEnd - nMatchStart);
            nEnd -= nMatchEnd - nMatchStart;
        } else {
            size_t nRemovedBefore = 0;
            // Works from the last piece to the first, so the positions of the pieces still to come
            // stay right. Only the text is erased; the runs and their properties remain, which
            // keeps the XML balanced.
            sText.erase(last.start, nMatchEnd - last.start);
            nEnd -= nMatchEnd - last.start;
            for (int k = iLast - 1; k > iFirst; --k) {
                const _tSegInfo& seg = vecSeg[static_cast<size_t>(k)];
                sText.erase(seg.start, ContentLength(seg));
                nRemovedBefore += ContentLength(seg);
            }
            // The first piece keeps what stands before the match and loses the rest of its
            // content.
            size_t nFirstEnd = first.start + ContentLength(first);
            sText.erase(nMatchStart, nFirstEnd - nMatchStart);
            nRemovedBefore += nFirstEnd - nMatchStart;
            nEnd -= nRemovedBefore;
            // The last run has moved forward by what was removed before it: 6 bytes from the first
            // piece and 4 from a middle one put it 10 earlier. The erase inside the last piece
            // began at its start and does not count.
            if (bIntoLast) nInsertAt = last.start - nRemovedBefore;
        }
    }
    if (nType != 2) {
        sText.insert(nInsertAt, sNew);
        nEnd += sNew.size();
    }
    return 1;
}

// Writes neighbouring findings on the whole document as one numbered list at the end of the text.
// It is called at the last of them and collects the earlier ones itself. Without a paragraph in
// the Word text it returns -1 and adds nothing.
int CDocReviser::AddInfoInEnding(std::string& sText, bool bHtml) {
    int nLast = m_nErrIndex, nFirst = m_nErrIndex;
    std::vector<_tCheckResult>& vecResult = m_pCheckResult->m_vecResult;
    // Page numbers are set only when there is a parser with pages; the list then belongs to the
    // last page.
    int nLastPage = m_pDocParser ? static_cast<int>(m_pDocParser->m_vecHtmlText.size()) - 1 : 0;
    if (m_pDocParser && nLast >= 0) vecResult[static_cast<size_t>(nLast)].page_num = nLastPage;
    // Walks back over neighbours only; a finding on a paragraph ends the group.
    while (nFirst > 0 && vecResult[static_cast<size_t>(nFirst - 1)].para_id == kWholeDocument) {
        if (m_pDocParser) vecResult[static_cast<size_t>(nFirst - 1)].page_num = nLastPage;
        --nFirst;
    }
    std::string sHeading = docx::MarkupEscape(CatalogueText("100.1"), !bHtml);
    std::string sList;
    if (!bHtml) {
        size_t nPos = sText.rfind("</w:p>");
        if (nPos == npos) return -1;
        // The colour put in after this part applies to the paragraph mark; the text's own colour
        // is fixed in the run that follows.
        const char* sOpen = "<w:p w:rsidR=\"005527A2\" w:rsidRPr=\"005527A2\" w:rsidRDefault=\"005527A2\" w:rsidP=\"005527A2\"><w:pPr><w:widowControl/><w:rPr><w:color w:val=\"";
        const char* sRun = "\"/><w:kern w:val=\"0\"/><w:szCs w:val=\"21\"/></w:rPr></w:pPr><w:r w:rsidRPr=\"005527A2\"><w:rPr><w:color w:val=\"0070C0\"/><w:kern w:val=\"0\"/><w:szCs w:val=\"21\"/></w:rPr><w:t>";
        sList = std::string(sOpen) + "FF0000" + sRun + sHeading + "</w:t></w:r></w:p>";
        // The list runs in report order and is numbered from 1, although the caller goes through
        // the findings backwards.
        for (int k = nFirst; k <= nLast; ++k) {
            std::string sNew = docx::MarkupEscape(vecResult[static_cast<size_t>(k)].new_str, true);
            sList += std::string(sOpen) + "0000FF" + sRun + std::to_string(k - nFirst + 1) + "." + sNew +
                     "</w:t></w:r></w:p>";
        }
        // Placed behind the six bytes of the last paragraph's end tag, so text before it does not
        // move and earlier paragraph ids stay valid.
        sText.insert(nPos + 6, sList);
    } else {
        // Escaped as an attribute value, since the font name is written inside the style
        // attributes below.
        std::string sFont = docx::MarkupEscape(CatalogueText("100.2"), true);
        sList = "\r\n<p class=MsoNormal><span style='font-family:" + sFont +
                "; mso-ascii-font-family:\"Times New Roman\";color:#0070C0'>" + sHeading +
                "</span><span lang=EN-US style='mso-fareast-font-family:" + sFont +
                "; color:#0070C0'><o:p></o:p></span></p>\r\n";
        for (int k = nFirst; k <= nLast; ++k) {
            sList += "\r\n<p class=MsoNormal><span lang=EN-US style='mso-fareast-font-family:" + sFont +
                     ";color:red'>" + std::to_string(k - nFirst + 1) +
                     ".</span><span lang=EN-US style='mso-fareast-font-family:" + sFont +
                     "; mso-ascii-font-family:\"Times New Roman\";color:red'>" +
                     docx::MarkupEscape(vecResult[static_cast<size_t>(k)].new_str) +
                     "</span><span lang=EN-US style='mso-fareast-font-family:" + sFont +
                     ";color:red'><o:p></o:p></span></p>\r\n";
        }
        sText += sList;
    }
    // Lets the caller's loop go on before the group. With findings 5 to 7 on the whole document,
    // the call at 7 sets 5, and the loop's step leads to 4; otherwise 6 and 5 would be written
    // again.
    m_nErrIndex = nFirst;
    return 1;
}
