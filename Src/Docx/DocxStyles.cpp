// Relations, paragraph styles, page headers and footers of a package.

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>

#include "Docx/DocxParser.h"
#include "Docx/DocxScan.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

using docx::AttrIn;
using docx::FindIn;
using docx::SetError;
using docx::FindTag;

namespace {

// Length of "http://schemas.openxmlformats.org/officeDocument/2006/relationships/".
const size_t kRelationTypePrefix = 68;

}  // namespace

// The id is the position in m_vecTypes, so reordering that list changes the ids. A type that is
// not listed gives -1, and ReadResInfo then drops the relation.
int CDocxParser::GetTypeId(const std::string& sType) const {
    for (size_t i = 0; i < m_vecTypes.size(); ++i)
        if (m_vecTypes[i] == sType) return static_cast<int>(i);
    return -1;
}

// Leaves info untouched when the id is unknown, so the result must be checked before info is used.
int CDocxParser::GetResInfo(const std::string& sId, _tRelationInfo& info) const {
    auto it = m_mapId2Res.find(sId);
    if (it == m_mapId2Res.end()) return 0;
    info = it->second;
    return 1;
}

// 0 stands for a style without a level. ExtractStyles enters only heading levels 1 to 3 and
// PARA_LEVEL_CONTENT1.
int CDocxParser::StyleID2Level(const std::string& styleID) const {
    auto it = m_mapStyleId2Level.find(styleID);
    return it == m_mapStyleId2Level.end() ? 0 : it->second;
}

int CDocxParser::ReadResInfo() {
    std::string sPath = m_sPath + "/word/_rels/document.xml.rels";
    if (!LoadPart(sPath)) {
        SetError("Failed Read File " + sPath);
        return -1;
    }
    const char* textEnd = m_pTextStart + m_nTextLen;
    const char* p = m_pTextStart;
    std::string sId, sType, sTarget;
    // Writers order the attributes differently, so "Id" is looked up inside
    // each element rather than expected first.
    while ((p = FindIn(p, textEnd, "<Relationship ")) != nullptr) {
        // The end of the element bounds the attribute lookups, so a missing attribute is not taken
        // from the next relation.
        const char* elemEnd = FindIn(p, textEnd, "/>");
        if (!elemEnd) break;
        // The leading blank makes this match a whole attribute name and not the tail of a longer
        // one.
        if (AttrIn(p, elemEnd, textEnd, " Id", sId, true)) {
            AttrIn(p, elemEnd, textEnd, "Type", sType, true);
            AttrIn(p, elemEnd, textEnd, "Target", sTarget, true);
            // Only the last part of the type address is looked up, for example "image". An address
            // no longer than the prefix has no such part and counts as unknown.
            int nType = sType.size() > kRelationTypePrefix ? GetTypeId(sType.substr(kRelationTypePrefix)) : -1;
            if (nType >= 0) {
                _tRelationInfo& info = m_mapId2Res[sId];
                info.file = sTarget;
                info.type = nType;
            }
        }
        p = elemEnd;
    }
    ReleasePart();
    return 1;
}

// Fills only what the paragraph leaves unset. ExtractStyles also calls it for a style and its
// base, and stores the merged result, so one lookup here covers the whole chain of bases.
void CDocxParser::InheritStyle(_tParagraph& para, const std::string& sStyleId) const {
    if (sStyleId.empty()) return;
    auto it = m_mapStyleId2Style.find(sStyleId);
    if (it == m_mapStyleId2Style.end()) return;
    const _tParagraph& style = it->second;
    // The style's line spacing holds wherever the paragraph sets none.
    if (para.line_space == 0) para.line_space = style.line_space;
    // A font size of its own keeps the paragraph from taking font, level and numbering as well;
    // only the line spacing above is independent of it.
    if (para.font_size != 0) return;
    para.font_size = style.font_size;
    if (para.font.empty()) para.font = style.font;
    if (para.level == 0 && style.level >= 1) para.level = style.level;
    if (para.numPtr <= 0 && style.numPtr >= 1) para.numPtr = style.numPtr;
}

// Works in a single pass in file order: a base style is found only if it was stored before the
// style that names it.
void CDocxParser::ExtractStyles() {
    m_mapStyleId2Level.clear();
    std::string sPath = m_sPath + "/word/styles.xml";
    if (!LoadPart(sPath)) {
        SetError("Failed while reading file " + sPath);
        return;
    }
    m_mapStyleId2Style.clear();
    const char* textEnd = m_pTextStart + m_nTextLen;
    const char* p = m_pTextStart;
    const std::string sAlias = std::string("w:aliases w:val=\"") + u8"标题";
    std::string sId, sName, sBase, sValue;
    // Only paragraph styles; writers place "w:type" anywhere in the tag.
    while ((p = FindIn(p, textEnd, "<w:style ")) != nullptr) {
        const char* end = FindIn(p, textEnd, "</w:style>");
        if (!end) break;
        // The type is looked up in the opening tag only. Without a tag end AttrIn returns null and
        // the style is passed over.
        const char* tagEnd = FindIn(p, end, ">");
        if (!AttrIn(p, tagEnd, textEnd, "w:type", sValue, true) || sValue != "paragraph") {
            p = end;
            continue;
        }
        _tParagraph style;
        // AttrIn empties its value on a miss, so nothing carries over from the previous style in
        // these reused strings.
        AttrIn(p, end, textEnd, "w:styleId", sId, true);
        AttrIn(p, end, textEnd, "w:name w:val", sName, true);
        AttrIn(p, end, textEnd, "w:basedOn w:val", sBase, true);
        if (AttrIn(p, end, textEnd, "w:numId w:val", sValue, true)) style.numPtr = atoi(sValue.c_str());
        ExtractFont(p, end, style, std::string(), true);
        if (AttrIn(p, end, textEnd, "w:line", sValue, true)) style.line_space = atoi(sValue.c_str());

        int nDepth = 0;
        if (strncasecmp(sName.c_str(), "heading ", 8) == 0) {
            // "heading 2" gives 2; a name without a number after the blank gives 0 and falls
            // through to the outline level.
            nDepth = atoi(sName.c_str() + 8);
        } else if (strncasecmp(sName.c_str(), "Title", 5) == 0) {
            const char* alias = FindIn(p, end, sAlias.c_str(), sAlias.size());
            if (alias) nDepth = atoi(alias + sAlias.size());
        }
        // Outline levels count from 0, so "0" becomes depth 1 and "3" becomes depth 4. They are
        // consulted only when the name gave no depth.
        if (nDepth == 0 && AttrIn(p, end, textEnd, "w:outlineLvl w:val", sValue, true) && sValue[0] >= '0' &&
            sValue[0] <= '3')
            nDepth = sValue[0] - '0' + 1;
        style.level = nDepth;

        // Must follow the assignment of the style's own level, since only a level of 0 is filled
        // from the base.
        InheritStyle(style, sBase);
        if (style.level >= 1 && style.level <= 3 && !sId.empty()) m_mapStyleId2Level[sId] = style.level;
        // Contents lines by their style: LibreOffice writes them without a
        // PAGEREF field.
        if (strncasecmp(sName.c_str(), "toc ", 4) == 0 && !sId.empty()) m_mapStyleId2Level[sId] = PARA_LEVEL_CONTENT1;
        // The test comes after the inheritance, so a size taken from the base counts too. A style
        // still without a size is not stored and passes nothing on.
        if (style.font_size >= 1) m_mapStyleId2Style[sId] = style;
        p = end;
    }
    ReleasePart();
}

int CDocxParser::ReadHeaderFooter() {
    static const char* const kParts[2] = {"/word/header", "/word/footer"};
    // Ids must not collide with body ids nor with each other (parts share
    // their prologue), so they count as offsets into the parts laid end to
    // end after "word/document.xml": headers 1, 2, ..., then footers.
    struct stat st;
    // With a body of 5000 bytes and a first header part of 800, a paragraph at offset 300 of that
    // header gets id 5300, and the second header part starts at 5800.
    uint64_t nBase = stat((m_sPath + "/word/document.xml").c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    for (int nKind = 0; nKind < 2; ++nKind) {
        std::vector<_tParagraph>& list = m_vecHeadFooter[nKind];
        list.clear();
        // Parts are tried as 1, 2, 3 and so on until one fails to load. That failure is the normal
        // end of the loop, so an error text is set even when every existing part was read.
        for (int n = 1;; ++n) {
            std::string sPath = m_sPath + kParts[nKind] + std::to_string(n) + ".xml";
            if (!LoadPart(sPath)) {
                ReleasePart();
                SetError("Failed Read File " + sPath);
                break;
            }
            const char* textEnd = m_pTextStart + m_nTextLen;
            const char* first = FindTag(m_pTextStart, textEnd, "<w:p");
            // Only the first paragraph of a part is taken.
            if (first) {
                _tParagraph para;
                ExtractParagrah(first, textEnd, para, static_cast<int64_t>(nBase + Offset(first)), false);
                para.level = nKind == 0 ? PARA_LEVEL_HEADER : PARA_LEVEL_FOOTER;
                // For these entries page_num holds the number of the part, not a page.
                para.page_num = n;
                // Compares with the last kept text only: A, A, B, A is kept as A, B, A.
                if (!para.text.empty() && (list.empty() || list.back().text != para.text)) list.push_back(para);
            }
            nBase += m_nTextLen;
            ReleasePart();
        }
    }
    return 1;
}
