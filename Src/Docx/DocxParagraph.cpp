// One paragraph of a package part: id, level, formatting, text and pictures.

#include <cstdio>
#include <cstdlib>

#include "Docx/DocxParser.h"
#include "Docx/DocxScan.h"

using docx::AttrIn;
using docx::FindIn;
using docx::FindTag;

namespace {

// The cast in IsWide matters because plain char may be signed. A font name such as "宋体" starts
// with byte 0xE5, which is 229 as unsigned but negative as signed, and would fail the test.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWide(const std::string& s) { return !s.empty() && static_cast<unsigned char>(s[0]) >= 128; }

}  // namespace

// Walks the runs between pTextStart and pTextEnd and appends their text, so para has to come in
// with empty text. Figure placeholders go into m_vecParagraph during the walk, but para itself is
// not added here. The part must still be loaded, since the id and the bounds are taken from
// m_pTextStart.
int CDocxParser::ExtractParagrah(const char* pTextStart, const char* pTextEnd, _tParagraph& para, int64_t paraId,
                                 bool is_txtbox) {
    const char* textEnd = m_pTextStart + m_nTextLen;
    para.id = paraId == -1 ? Offset(pTextStart) : static_cast<uint32_t>(paraId);
    std::string sValue;
    if (AttrIn(pTextStart, pTextEnd, textEnd, "w:line", sValue, false)) para.line_space = atoi(sValue.c_str());
    if (AttrIn(pTextStart, pTextEnd, textEnd, "w:numId w:val", sValue, false)) para.numPtr = atoi(sValue.c_str());
    para.level = 0;
    std::string styleID;
    // The style decides the level first. The paragraph's own outline level counts only when the
    // style gave 0, and it is zero-based in the XML: "2" becomes level 3, while "4" and above stay
    // body text.
    if (AttrIn(pTextStart, pTextEnd, textEnd, "w:pStyle w:val", styleID, true)) para.level = StyleID2Level(styleID);
    if (para.level == 0 && AttrIn(pTextStart, pTextEnd, textEnd, "w:outlineLvl w:val", sValue, true) &&
        sValue[0] >= '0' && sValue[0] <= '3')
        para.level = sValue[0] - '0' + 1;
    // Comes last so that a heading style inside a text box cannot override the text-box level.
    if (is_txtbox) para.level = PARA_LEVEL_TXTBOX;

    std::string sLastPicture, sRunText, sAlign;
    const char* cur = pTextStart;
    for (;;) {
        const char* runEnd = pTextEnd;
        bool bMath = false;
        // The next call moves cur to the run it finds, so the old position is kept for the
        // fallback search below.
        const char* from = cur;
        const char* run = GetParaSectionStart(cur, runEnd, bMath);
        if (!run || run >= pTextEnd || !runEnd || runEnd > pTextEnd) break;
        // Runs of a text box's fallback copy repeat the box's own runs.
        const char* fallback = FindIn(from, run, "<mc:Fallback>");
        const char* fallbackEnd = fallback ? FindIn(fallback, pTextEnd, "</mc:Fallback>") : nullptr;
        // A fallback that opens before the run and closes after it encloses the run. The jump goes
        // to its closing tag, which skips its remaining runs in one step.
        if (fallbackEnd && fallbackEnd > run) {
            cur = fallbackEnd;
            continue;
        }
        const char* inRun = run + 4;
        if (FindIn(inRun, runEnd, "PAGEREF")) {
            para.text += " . ";
            if (para.level == 0) para.level = PARA_LEVEL_CONTENT1;
        }
        if (FindIn(run, runEnd, "<w:tab/>")) para.text += '\t';
        AttrIn(inRun, runEnd, textEnd, "w:vertAlign w:val", sAlign, false);

        sRunText.clear();
        const char* t = FindTag(inRun, runEnd, bMath ? "<m:t" : "<w:t");
        const char* gt = t ? FindIn(t, runEnd, ">") : nullptr;
        const char* close = gt ? FindIn(gt, runEnd, bMath ? "</m:t>" : "</w:t>") : nullptr;
        if (close) {
            sRunText.assign(gt + 1, close);
            ExtractFont(run, runEnd, para, styleID, false);
        }
        if (!sRunText.empty()) {
            // A vertical alignment is kept as a tag around the text: "2" aligned as "superscript"
            // is stored as "<superscript>2</superscript>".
            if (sAlign.empty()) para.text += sRunText;
            else para.text += "<" + sAlign + ">" + sRunText + "</" + sAlign + ">";
        }

        // A picture is named either by the older VML element, through r:id, or by a DrawingML
        // blip, through r:embed.
        const char* attrName = "r:id";
        const char* pic = FindIn(inRun, runEnd, "<v:imagedata r:id");
        if (!pic) {
            attrName = "r:embed";
            pic = FindIn(inRun, runEnd, "<a:blip r:embed");
        }
        std::string sRelId;
        const char* quote = pic ? AttrIn(pic, runEnd, textEnd, attrName, sRelId, true) : nullptr;
        if (!quote) {
            cur = runEnd + 5;
            continue;
        }
        // The number is the index the figure is about to get, so the mark must be written before
        // AddFigurePlaceholder grows m_vecFigure. A picture at the start of a paragraph whose
        // level is not negative gets no mark.
        if (!para.text.empty() || para.level < 0) {
            char sMark[48];
            snprintf(sMark, sizeof(sMark), "(Figure %lld)", static_cast<long long>(m_vecFigure.size()));
            para.text += sMark;
        }
        _tRelationInfo info;
        AddFigurePlaceholder(para, sRelId, GetResInfo(sRelId, info) ? info.file : std::string());
        sLastPicture = sRelId;
        cur = quote + 5;
    }

    ParagraphPostProcess(para);
    // A text box is one figure, placed before its first paragraph.
    if (para.level == PARA_LEVEL_TXTBOX && !m_vecParagraph.empty() &&
        m_vecParagraph.back().level != PARA_LEVEL_TXTBOX)
        AddFigurePlaceholder(para, sLastPicture, std::string());
    return 1;
}

// Must run before the paragraph itself is added, as the placeholder takes the next body position.
// Both indexes are list sizes read before the pushes: with 7 body entries and 2 figures stored,
// the figure gets para_index 7 and the placeholder id 2. The placeholder is a copy of para, so it
// also carries the text and format gathered so far.
void CDocxParser::AddFigurePlaceholder(const _tParagraph& para, const std::string& sFigureId,
                                       const std::string& sFile) {
    _tFigure fig;
    fig.figure_id = sFigureId;
    fig.figure_file = sFile;
    fig.para_index = static_cast<uint32_t>(m_vecParagraph.size());
    fig.para_id = para.id;
    _tParagraph placeholder = para;
    placeholder.level = PARA_LEVEL_FIGURE;
    placeholder.id = static_cast<uint32_t>(m_vecFigure.size());
    m_vecFigure.push_back(fig);
    m_vecParagraph.push_back(placeholder);
    m_nFigureCaptionFilled = 0;
}

// Finds the nearer of the next Word run and the next math run. The math search stops at the Word
// run, so a math hit is the earlier one. Without a run both pointers come back null, and an
// unclosed run gives a null pEnd; the caller has to stop in either case.
const char* CDocxParser::GetParaSectionStart(const char*& pCurStart, const char*& pEnd, bool& bMath) {
    // pEnd bounds the search on entry (the stretch end) and is the run's end on return.
    const char* limit = pEnd;
    const char* word = FindTag(pCurStart, limit, "<w:r", 4);
    const char* math = FindTag(pCurStart, word ? word : limit, "<m:r", 4);
    bMath = math != nullptr;
    const char* run = math ? math : word;
    pEnd = run ? FindIn(run, limit, bMath ? "</m:r>" : "</w:r>") : nullptr;
    pCurStart = run;
    return run;
}

// Called for one text run after another until para has a wide font name and a size, after which it
// returns 1 and changes nothing. Until then a later run replaces the size found by an earlier one.
int CDocxParser::ExtractFont(const char* pRowStart, const char* pRowEnd, _tParagraph& para,
                             const std::string& styleID, bool bInStyle) {
    if (IsWide(para.font) && para.font_size >= 1) return 1;
    const char* textEnd = m_pTextStart + m_nTextLen;
    std::string sValue;
    if (AttrIn(pRowStart, pRowEnd, textEnd, "w:sz w:val", sValue, true) ||
        (!bInStyle && AttrIn(pRowStart, pRowEnd, textEnd, "w:szCs w:val", sValue, true)))
        para.font_size = atoi(sValue.c_str());
    else
        para.font_size = 0;

    // Font names only from the run's font element: "w:eastAsia" also names
    // the East-Asian language of "<w:lang>".
    const char* fonts = FindIn(pRowStart, pRowEnd, "<w:rFonts");
    const char* fontsEnd = fonts ? FindIn(fonts, pRowEnd, ">") : nullptr;
    if (fontsEnd) {
        // The first non-empty name is kept, and a later one replaces it only if it is wide. With
        // w:ascii "Arial" and w:hAnsi "宋体" the result is "宋体".
        for (const char* name : {"w:eastAsia", "w:ascii", "w:hAnsi"}) {
            if (IsWide(para.font)) break;
            if (!AttrIn(fonts, fontsEnd, textEnd, name, sValue, true) || sValue.empty()) continue;
            if (para.font.empty() || IsWide(sValue)) para.font = sValue;
        }
    }

    InheritStyle(para, styleID);
    return 0;
}

// Trims trailing blanks, then looks for a formula number at the end of body text. In "a=b (3-1)"
// the bracket holds digits at both ends, spans 5 bytes and follows a space, so the level becomes
// PARA_LEVEL_FORMULA_INDEX. "(Figure 3)" fails because no digit follows the bracket.
void CDocxParser::ParagraphPostProcess(_tParagraph& para) {
    std::string& s = para.text;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
    size_t n = s.size();
    // Needs at least four bytes, so a paragraph that is just "(1)" stays body text while "(12)"
    // qualifies.
    if (para.level != 0 || n < 4 || s[n - 1] != ')' || !IsDigit(s[n - 2])) return;
    size_t nOpen = s.rfind('(');
    if (nOpen == std::string::npos || n - nOpen >= 10 || !IsDigit(s[nOpen + 1])) return;
    if (nOpen == 0 || s[nOpen - 1] == ' ' || s[nOpen - 1] == '\t') para.level = PARA_LEVEL_FORMULA_INDEX;
}
