/*
 * Turns a sample document into a template text, reads such a text back, and holds report
 * paragraphs against it. GenerateDocFormat counts formats per level and hands them to Export and
 * ExportKeys; Import rebuilds the same maps and adds a dictionary of required texts.
 * CheckFormatOnParagraph then compares each paragraph with its level's counts, while MarkRequired
 * sets flags in m_pExists. CheckRequired reports the flags still unset, so it belongs after the
 * last paragraph. Heading numbers are remembered between paragraphs, which makes their order
 * matter.
 */
#include "Docx/DocFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/Num2FontSize.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"
#include "Utility/XmlEscape.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/CheckerObjects.h"

namespace {

// Bounded search: the position of sPat in [p, pEnd), or null.
const char* FindIn(const char* p, const char* pEnd, std::string_view sPat)
{
    // Tested before the subtraction, because a negative distance cast to size_t would become a
    // huge length.
    if (!p || p >= pEnd) return nullptr;
    std::string_view s(p, static_cast<size_t>(pEnd - p));
    size_t n = s.find(sPat);
    return n == std::string_view::npos ? nullptr : p + n;
}

// The value of <sName>...</sName> inside [p, pEnd); false when the element or
// its closing tag is not within the range.
bool ElementIn(const char* p, const char* pEnd, const std::string& sName, std::string& sValue)
{
    // The opening tag is matched literally, so a tag with attributes is not found. The first match
    // in the range wins, which is why callers narrow the range to one block.
    const std::string sOpen = "<" + sName + ">", sClose = "</" + sName + ">";
    const char* pOpen = FindIn(p, pEnd, sOpen);
    if (!pOpen) return false;
    const char* pValue = pOpen + sOpen.size();
    const char* pClose = FindIn(pValue, pEnd, sClose);
    if (!pClose) return false;
    sValue.assign(pValue, pClose);
    return true;
}

// Levels whose paragraphs are never held against a template.
bool IsUncheckedLevel(int nLevel)
{
    switch (nLevel) {
    case PARA_LEVEL_TABLE: case PARA_LEVEL_FIGURE: case PARA_LEVEL_TXTBOX: case PARA_LEVEL_TEXT:
    case PARA_LEVEL_TABLE_COL: case -1: case -2: case -3:
        return true;
    default:
        return false;
    }
}

// Levels whose first numbered paragraph gives the level's number format.
bool IsNumberedLevel(int nLevel)
{
    return (nLevel >= 1 && nLevel <= 4) || nLevel == PARA_LEVEL_TABLE_CAPTION ||
           nLevel == PARA_LEVEL_FIGURE_CAPTION || nLevel == -510 || nLevel == PARA_LEVEL_FORMULA_INDEX ||
           nLevel == -513 || nLevel == -515;
}

// The walk of the format rules: whether a key equals the paragraph's, else
// the key with the highest count (the first among equals) that pAllowed lets
// through.
template <typename K, typename Allowed>
bool Matches(const std::map<K, int>& mapFreq, const K& key, K& best, Allowed pAllowed)
{
    // With counts {21:5, 24:9, 28:9} and key 30, best ends as 24: the strict ">" keeps the earlier
    // of two equal counts. bFound lets the first allowed key in whatever its count. When the key
    // itself is found, best may already hold some other key, so it means something only after a
    // false return.
    int nBest = 0;
    bool bFound = false;
    for (const auto& item : mapFreq) {
        if (item.first == key) return true;
        if (pAllowed(item.first) && (!bFound || item.second > nBest)) {
            best = item.first;
            nBest = item.second;
            bFound = true;
        }
    }
    // An empty key tells the font rule that no allowed candidate exists.
    if (!bFound) best = K();
    return false;
}

const char* FontSizeName(int nSize, std::string& sScratch)
{
    // Without the table the plain number is returned, and the pointer then refers to sScratch. The
    // caller must keep that string alive and unchanged while it uses the name.
    if (g_pNum2FontSize) return g_pNum2FontSize->GetFontSizeName(nSize);
    sScratch = std::to_string(nSize);
    return sScratch.c_str();
}

std::string ToUTF8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

}  // namespace

// Constructor and destructor are defined here, not in the header, because unique_ptr needs the
// complete CPDAT and CWordList to delete them, and the header only declares these classes.
CDocFormat::CDocFormat() = default;

CDocFormat::~CDocFormat() { Destroy(); }

void CDocFormat::Destroy()
{
    // Drops the lookup side only. m_leve2Format and m_vecRequired stay, so Import can call this
    // after it has already filled the formats.
    m_pDict.reset();
    m_pWordList.reset();
    m_pExists.clear();
}

int CDocFormat::GenerateDocFormat(int nReportType, const char* sOrg, const char* sArea, const char* sArgu,
                                  const char* sDocxFile, const std::map<int, std::string>& mapLevel2Name,
                                  std::string& sResult)
{
    // Cleared before the sample is read, so a failed read leaves neither an old template text nor
    // old counts behind.
    sResult.clear();
    m_leve2Format.clear();
    m_vecRequired.clear();
    std::vector<_tParagraph> vecParagraph;
    {
        // The parser lives only in this block; vecParagraph is what the statistics below work on.
        CDocxParser parser;
        if (!sDocxFile || parser.ReadDocx(sDocxFile) < 0 || parser.ParseStruct(nReportType, "", true) < 0) {
            FailWithHostText("Fail read template doc file ", sDocxFile ? sDocxFile : "");
            return -1;
        }
        parser.GetAllParagraph(vecParagraph);
    }
    for (const _tParagraph& para : vecParagraph) {
        // Skipped before the marker search as well, so a required text marked in such a paragraph
        // is not collected.
        if (para.level == PARA_LEVEL_TABLE || para.level == PARA_LEVEL_FIGURE) continue;
        FormatStatistic(para, m_leve2Format[para.level], 1);
        // Required texts stand between "KKK" and "GGG" in the sample. In "aKKKTitleGGGb" nStart is
        // 1 and nEnd is 9, so five characters from position 4 give "Title". Only the first pair of
        // a paragraph is taken, and an opening marker without a closing one is ignored.
        size_t nStart = para.text.find("KKK");
        if (nStart == std::string::npos) continue;
        size_t nEnd = para.text.find("GGG", nStart + 3);
        if (nEnd != std::string::npos) AddRequired(para.text.substr(nStart + 3, nEnd - nStart - 3));
    }
    // Export must come first: it assigns sResult, while ExportKeys appends to it and closes the
    // DocTemplate element.
    Export(sResult, mapLevel2Name);
    ExportKeys(nReportType, sOrg, sArea, sArgu, sResult);
    return 1;
}

void CDocFormat::AddRequired(const std::string& sRaw)
{
    std::string sText;
    TextStandard(sRaw.c_str(), sText);
    if (!sText.empty()) m_vecRequired.push_back(sText);
}

void CDocFormat::FormatStatistic(const _tParagraph& para, _tFormat& format, int nWeight)
{
    // An empty font, or a size or spacing of zero or less, counts as not given and stays out of
    // the maps, so it can never be proposed as a correction.
    if (!para.font.empty()) format.mapFont2Freq[para.font] += nWeight;
    if (para.font_size > 0) format.mapFontSize2Freq[para.font_size] += nWeight;
    if (para.line_space > 0) format.mapLineSpace2Freq[para.line_space] += nWeight;
    // A num_format other than -1 means an earlier paragraph already set the level's number style,
    // and later ones do not change it. A paragraph without a positive order returns below and
    // leaves the place open for the next.
    if (format.section_format.num_format != -1 || para.text.empty() || !IsNumberedLevel(para.level)) return;
    CNumUtility util(true);
    _tSection_Info info;
    util.ExtractOrder(para.text.c_str(), info, para.level == PARA_LEVEL_FORMULA_INDEX ? 3 : -1);
    if (info.order <= 0) return;
    _tSection_Format& f = format.section_format;
    f.prefix = info.prefix;
    f.chapter_format = info.chapter_format;
    f.section_sep = info.section_sep;
    f.num_format = info.num_format;
    f.post = info.post;
    f.level = info.level;
    f.sample = info.sample;
    // Taken from the paragraph's level, unlike the other fields, which come from the extracted
    // number.
    f.section_type = para.level;
}

const char* CDocFormat::Level2Str(int nLevel, std::string& sResult, const std::map<int, std::string>& mapLevel2Name)
{
    auto it = mapLevel2Name.find(nLevel);
    // A level without a name, or with an empty one, is written as its number, which Str2Level
    // turns back with atoi.
    sResult = it != mapLevel2Name.end() && !it->second.empty() ? it->second : std::to_string(nLevel);
    return sResult.c_str();
}

void CDocFormat::FormatOutput(const _tFormat& format, std::string& sResult)
{
    // Holds only numbers and separators; font names of any length are escaped straight into
    // sResult. Sizes 24 and 28 met nine times and twice give "24:9;28:2;".
    char sItem[64];
    sResult += "\r\n<font>";
    for (const auto& item : format.mapFont2Freq) {
        XmlEscapeAppend(sResult, item.first);
        snprintf(sItem, sizeof sItem, ":%d;", item.second);
        sResult += sItem;
    }
    sResult += "</font>\r\n<fontSize>";
    for (const auto& item : format.mapFontSize2Freq) {
        snprintf(sItem, sizeof sItem, "%d:%d;", item.first, item.second);
        sResult += sItem;
    }
    sResult += "</fontSize>\r\n<line_space>";
    for (const auto& item : format.mapLineSpace2Freq) {
        snprintf(sItem, sizeof sItem, "%d:%d;", item.first, item.second);
        sResult += sItem;
    }
    sResult += "</line_space>";
    // Left out for a level without a number style, so that FormatRead finds no section block and
    // num_format keeps the -1 set by the constructor.
    if (format.section_format.num_format != -1) format.section_format.Write(sResult);
}

const char* CDocFormat::Export(std::string& sResult, const std::map<int, std::string>& mapLevel2Name) const
{
    sResult = "<DocTemplate><DocFormat>";
    std::string sName;
    for (const auto& level : m_leve2Format) {
        sResult += "<format>\r\n<type>";
        XmlEscapeAppend(sResult, Level2Str(level.first, sName, mapLevel2Name));
        sResult += "</type>";
        FormatOutput(level.second, sResult);
        sResult += "</format>\n";
    }
    sResult += "</DocFormat><Required>\r\n";
    for (const std::string& sText : m_vecRequired) {
        sResult += "<item>";
        XmlEscapeAppend(sResult, sText);
        sResult += "</item>\r\n";
    }
    sResult += "</Required>\r\n";
    return sResult.c_str();
}

void CDocFormat::ExportKeys(int nReportType, const char* sOrg, const char* sArea, const char* sArgu,
                            std::string& sResult)
{
    sResult += "\r\n<DocType>" + std::to_string(nReportType) + "</DocType>\r\n<Organization>";
    XmlEscapeAppend(sResult, sOrg ? sOrg : "");
    sResult += "</Organization>\r\n<Area>";
    XmlEscapeAppend(sResult, sArea ? sArea : "");
    sResult += "</Area>\r\n<Argument>";
    XmlEscapeAppend(sResult, sArgu ? sArgu : "");
    sResult += "</Argument>\r\n</DocTemplate>\r\n";
}

int CDocFormat::Str2Level(const char* pStart, const char* pEnd, const std::map<std::string, int>& mapName2Level)
{
    std::string sValue;
    // Level 0 is the result for a block without a type, and also for a name that is neither in the
    // map nor starts with a number, since atoi gives 0.
    if (!ElementIn(pStart, pEnd, "type", sValue)) return 0;
    sValue = XmlUnescape(sValue);
    auto it = mapName2Level.find(sValue);
    return it != mapName2Level.end() ? it->second : atoi(sValue.c_str());
}

void CDocFormat::FormatRead(const char* pStart, const char* pEnd, _tFormat& format)
{
    std::string sValue;
    // Pieces "KEY:COUNT;". A piece ends at the first ";" after a ":" and
    // digits, so a key may hold ":" or ";" (an escaped "&" reads "&amp;").
    auto forEachPiece = [&](const char* sName, auto add) {
        if (!ElementIn(pStart, pEnd, sName, sValue)) return;
        size_t nStart = 0, nFrom = 0, nColon;
        // nStart marks where the key begins and nFrom where the next colon is sought. For "A:B:3;"
        // the first colon has no digits after it, so only nFrom moves on; the second is followed
        // by "3;" and yields key "A:B" with count 3. The last piece may lack its ";".
        while ((nColon = sValue.find(':', nFrom)) != std::string::npos) {
            size_t j = nColon + 1;
            if (j < sValue.size() && sValue[j] == '-') ++j;
            const size_t nDigits = j;
            while (j < sValue.size() && sValue[j] >= '0' && sValue[j] <= '9') ++j;
            if (j == nDigits || (j < sValue.size() && sValue[j] != ';')) {
                nFrom = nColon + 1;
                continue;
            }
            add(sValue.substr(nStart, nColon - nStart), atoi(sValue.c_str() + nColon + 1));
            nStart = nFrom = j + 1;
        }
    };
    // Keys are unescaped after the split, one by one, so characters that unescaping brings back
    // cannot shift the piece borders.
    forEachPiece("font", [&](const std::string& sKey, int n) { format.mapFont2Freq[XmlUnescape(sKey)] = n; });
    forEachPiece("fontSize", [&](const std::string& sKey, int n) { format.mapFontSize2Freq[atoi(sKey.c_str())] = n; });
    forEachPiece("line_space",
                 [&](const std::string& sKey, int n) { format.mapLineSpace2Freq[atoi(sKey.c_str())] = n; });
    const char* pSection = FindIn(pStart, pEnd, "<section_format>");
    if (pSection) {
        // The fragment reader needs a terminated text of the block alone.
        std::string sBlock(pSection, pEnd);
        format.section_format.Read(sBlock.c_str());
    }
}

int CDocFormat::Import(const char* pStart, const char* pEnd, const std::map<std::string, int>& mapName2Level)
{
    m_leve2Format.clear();
    const char* p = pStart;
    while ((p = FindIn(p, pEnd, "<format>")) != nullptr) {
        const char* pBlockEnd = FindIn(p, pEnd, "</format>");
        // A block without its closing tag runs to the end of the range, and the loop then stops
        // because nothing is left to search.
        if (!pBlockEnd) pBlockEnd = pEnd;
        _tFormat format;
        FormatRead(p, pBlockEnd, format);
        // When two blocks name the same level, the later one replaces the earlier; their counts
        // are not added up.
        m_leve2Format[Str2Level(p, pBlockEnd, mapName2Level)] = format;
        p = pBlockEnd;
    }

    m_vecRequired.clear();
    // Clears the old dictionary, word list and flags together, as flags are indexed by the
    // dictionary's handles and would be meaningless against a new one.
    Destroy();
    m_pDict.reset(new CPDAT(CPDAT::MODE_BYTE));
    m_pWordList.reset(new CWordList(false));
    // Words are added between AddWordInit and AddWordComplete on both objects, and the flags are
    // sized only after completion.
    m_pDict->AddWordInit();
    m_pWordList->AddWordInit();
    p = pStart;
    while ((p = FindIn(p, pEnd, "<item>")) != nullptr) {
        const char* pValue = p + 6;
        const char* pClose = FindIn(pValue, pEnd, "</item>");
        if (!pClose) break;
        std::string sText;
        // Unescaped first, then put through the same TextStandard as AddRequired, so the
        // dictionary holds the form the template was generated with.
        TextStandard(XmlUnescape(pValue, static_cast<size_t>(pClose - pValue)).c_str(), sText);
        if (!sText.empty()) {
            m_vecRequired.push_back(sText);
            // The dictionary's handle goes along with the word, because CheckRequired later asks
            // the word list for the text by that handle.
            m_pWordList->AddWord(sText.c_str(), m_pDict->AddWord(sText.c_str()));
        }
        p = pClose;
    }
    m_pDict->AddWordComplete();
    m_pWordList->AddWordComplete();
    m_pExists.assign(m_pDict->GetItemCount(), false);
    return 1;
}

void CDocFormat::MarkRequired(const std::string& sText)
{
    // m_pExists is empty when the template requires nothing, and the scan is then skipped. Flags
    // are only ever set here, so marks add up over all paragraphs.
    if (!m_pDict || m_pExists.empty() || sText.empty()) return;
    std::vector<_stTermPosition> vecPos;
    m_pDict->MMScanPosition(sText.c_str(), vecPos, 0);
    for (const _stTermPosition& pos : vecPos)
        if (pos.nHandle >= 0 && static_cast<size_t>(pos.nHandle) < m_pExists.size()) m_pExists[pos.nHandle] = true;
}

int CDocFormat::CheckFormatOnParagraph(const _tParagraph& para, CCheckResult* pCheckResult)
{
    if (para.text.empty()) return 1;
    // Done before the level test, so a required text found in a table or text box also counts.
    // Without a result object this marking is all the call does.
    MarkRequired(para.text);
    if (IsUncheckedLevel(para.level) || !pCheckResult) return 1;

    auto it = m_leve2Format.find(para.level);
    if (it == m_leve2Format.end()) {
        char sLine[128];
        snprintf(sLine, sizeof sLine, "LevelType %d not exists in template. Document format check using text template",
                 para.level);
        g_sLastErrorMessage = sLine;
        WriteLog(sLine);
        // The body-text format stands in for a level the template lacks. The last error is set
        // even so, though the call still returns 1.
        it = m_leve2Format.find(PARA_LEVEL_TEXT);
        // No format is defined for the paragraph: its rules do not apply.
        if (it == m_leve2Format.end()) return 1;
    }
    const _tFormat& format = it->second;

    auto add = [&](const char* sErrorId, int nField, const std::string& sOrg, const std::string& sNew) {
        _tCheckResult result;
        result.para_id = para.id;
        result.page_num = para.page_num;
        result.text = para.text;
        result.offset = 0;
        result.revise_type = 1;
        result.error_id = sErrorId;
        result.field_id = nField;
        result.org_str = sOrg;
        result.new_str = sNew;
        pCheckResult->AddResult(result);
    };
    auto any = [](const auto&) { return true; };

    int nBest = 0;
    // Spacing is compared in twentieths of a point and reported in whole points: 360 is shown as
    // "18". A value of 0 means the paragraph states none, and only levels 0 to 4 are held to this
    // rule.
    if (para.line_space != 0 && para.level >= 0 && para.level <= 4 && !format.mapLineSpace2Freq.empty() &&
        !Matches(format.mapLineSpace2Freq, para.line_space, nBest, any))
        add("1.1.3", 4, std::to_string(para.line_space / 20), std::to_string(nBest / 20));

    if (para.font_size != 0 && !format.mapFontSize2Freq.empty() &&
        !Matches(format.mapFontSize2Freq, para.font_size, nBest, any)) {
        std::string sA, sB;
        std::string sOrg = FontSizeName(para.font_size, sA);
        // Each name has its own scratch string, so the proposed size cannot overwrite the
        // paragraph's.
        add("1.1.2", 1, sOrg, FontSizeName(nBest, sB));
    }

    if (!para.font.empty() && !format.mapFont2Freq.empty()) {
        // Latin and Chinese fonts are separate choices: only a font of the
        // same script class can stand in.
        const bool bAscii = static_cast<unsigned char>(para.font[0]) < 128;
        std::string sBest;
        auto sameClass = [bAscii](const std::string& sFont) {
            return !sFont.empty() && (static_cast<unsigned char>(sFont[0]) < 128) == bAscii;
        };
        // If the template knows no font of this script class, sBest comes back empty and nothing
        // is reported.
        if (!Matches(format.mapFont2Freq, para.font, sBest, sameClass) && !sBest.empty())
            add("1.1.1", 0, para.font, sBest);
    }

    const _tSection_Format& target = format.section_format;
    // Every heading's number is noted, numbered level or not: the levels
    // below take their chapter parts from it.
    const bool bHeading = para.level >= 1 && para.level <= kHeadingLevels;
    if (target.num_format == -1 && !bHeading) return 1;
    std::string sText = para.text;
    const bool bFormula = para.level == PARA_LEVEL_FORMULA_INDEX;
    if (bFormula) {
        // The number is sought from the last "(" on, so "f(x)=2 (3-1)" is cut to "(3-1)" and the
        // bracket within the formula does not mislead the extraction.
        size_t n = sText.rfind('(');
        if (n != std::string::npos) sText.erase(0, n);
    }
    CNumUtility util(true);
    _tSection_Info info;
    util.ExtractOrder(sText.c_str(), info, bFormula ? 3 : -1);
    if (bHeading) {
        // An unnumbered heading stores 0, which ChapterAbove treats as unknown. Deeper levels are
        // cleared because they belonged to the previous chapter: after headings 1 and 1.3, a new
        // heading 2 must not leave the 3 in place.
        m_nHeadingOrder[para.level] = std::max(info.order, 0);
        for (int k = para.level + 1; k <= kHeadingLevels; ++k) m_nHeadingOrder[k] = 0;
    }
    // Tested again here, since a heading without a number style in the template was let through
    // above just to have its number noted.
    if (target.num_format == -1) return 1;
    if (info.order > 0 && !info.IsSameFormat(target)) {
        // The number as written with its postfix, so that a revision
        // replaces the whole number ("第一章", "（一）") and keeps the words.
        const std::string sOld = ToUTF8(info.prefix + info.chapter_id + info.section_sep + info.text + info.post);
        // A copy, because the separator may be cleared for this one paragraph while the template's
        // own format must stay as it is.
        _tSection_Format wanted = target;
        if (target.section_sep.empty()) {
            // "表1" has no chapter part: "表2-1" becomes "表1", not "表21".
            info.chapter_id.clear();
        } else if (info.chapter_id.empty()) {
            // "（一）" against "1.1" takes the chapter part of the headings
            // above, or goes without the separator.
            info.chapter_id = ChapterAbove(para.level, target);
            if (info.chapter_id.empty()) wanted.section_sep.clear();
        }
        util.SetNewSectionNo(info, wanted);
        // The format's own postfix closes the new number, as the old one's
        // went with it: "（一）", not "（一".
        const std::string sPost = ToUTF8(target.post);
        // The length is compared first; otherwise the subtraction in the second test would wrap
        // for a number shorter than the postfix.
        if (!sPost.empty() && (info.textNew.size() < sPost.size() ||
                               info.textNew.compare(info.textNew.size() - sPost.size(), sPost.size(), sPost) != 0))
            info.textNew += sPost;
        add("1.1.4", 2, sOld, info.textNew);
    }
    return 1;
}

std::string CDocFormat::ChapterAbove(int nLevel, const _tSection_Format& format) const
{
    // "1.2.3" is of level 3: two numbers above it. A caption's ("图2-1")
    // are those of the top levels.
    const int nParts = format.level - 1;
    const int nBelow = nLevel >= 1 && nLevel <= kHeadingLevels ? nLevel : nParts + 1;
    // Rejects a style without a chapter part, a heading with too few levels above it (level 1 in a
    // two-part style would start at level 0), and a range beyond the end of m_nHeadingOrder.
    if (nParts < 1 || nBelow - nParts < 1 || nBelow > kHeadingLevels) return std::string();
    CNumUtility util(false);
    std::string sChapter;
    for (int k = nBelow - nParts; k < nBelow; ++k) {
        // One missing number voids the whole chapter part, as a partial one would point to the
        // wrong place.
        if (m_nHeadingOrder[k] <= 0) return std::string();
        if (!sChapter.empty()) sChapter += format.section_sep;
        sChapter += util.GenerateNum(m_nHeadingOrder[k], format.chapter_format >= 0 ? format.chapter_format : 0);
    }
    return sChapter;
}

int CDocFormat::CheckRequired(CCheckResult* pCheckResult, uint32_t nParaId)
{
    // Returns 0 when no template was imported, the same value as when every required text was
    // found.
    if (!m_pDict || !m_pWordList || !pCheckResult) return 0;
    int nAdded = 0;
    for (size_t i = 0; i < m_pExists.size(); ++i) {
        if (m_pExists[i]) continue;
        _tCheckResult result;
        result.error_id = "12.1";
        result.para_id = nParaId;
        // Carries the handle of the missing text, not a position in the report; nParaId is
        // likewise the same for all these results.
        result.offset = static_cast<uint32_t>(i);
        result.revise_type = 4;
        result.field_id = 2;
        result.page_num = 0;
        result.new_str = m_pWordList->GetWord(static_cast<int>(i));
        pCheckResult->AddResult(result);
        ++nAdded;
    }
    return nAdded;
}
