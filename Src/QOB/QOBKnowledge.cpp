/*
 * Reads the pattern text of a rule into a tree and writes that tree as JSON. Grids in braces hold
 * blocks in brackets, and blocks hold elements separated by ";". ParseKnowledge works on a private
 * buffer that ParseGrid and ParseBlock cut up in place by writing terminators, so each level sees
 * only its own piece. Escapes with "^" must survive until UnitStandard removes them from a
 * finished element. RenderBlock goes the opposite way for one block.
 */
#include "QOB/QOBKnowledge.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <json/json.h>

#include "CodeTrans/CodeTrans.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"

namespace {

// Longest text of the error messages' rule-text prefix.
const size_t kMaxErrorPrefix = 1023;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A count in digits; one too long for an int stands for the largest.
int Count(const char* s)
{
    long long n = 0;
    for (; IsDigit(*s); ++s) n = std::min<long long>(n * 10 + (*s - '0'), INT_MAX);
    return static_cast<int>(n);
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A delimiter is escaped when an odd run of "^" stands right before it, so
// that "^^" is a literal "^" and the delimiter after it acts.
bool IsEscaped(const char* pStart, const char* p)
{
    int nCarets = 0;
    while (p > pStart && p[-1] == '^') {
        --p;
        ++nCarets;
    }
    return nCarets % 2 == 1;
}

// Finds the first unescaped c from pFrom on, or null. pStart bounds the count of carets, so none
// before the piece is looked at.
char* FindDelimiter(char* pStart, char* pFrom, char c)
{
    char* p = std::strchr(pFrom, c);
    while (p && IsEscaped(pStart, p)) p = std::strchr(p + 1, c);
    return p;
}

// The last error: the first nPrefix bytes of the working text (UTF-8, cut at
// the first terminator a grid parse wrote) in GBK, then the GBK message.
int ParseError(const char* sText, size_t nPrefix, const char* sMessage)
{
    const size_t nLen = std::strlen(sText);
    size_t n = nPrefix < nLen ? nPrefix : nLen;
    while (n < nLen && IsContinuation(sText[n])) ++n;  // whole characters only
    // The step above rounds up to a whole character; at the limit the cut rounds down instead, so
    // the limit holds.
    if (n > kMaxErrorPrefix) {
        n = kMaxErrorPrefix;
        while (n > 0 && IsContinuation(sText[n])) --n;
    }
    std::string sGBK;
    UTF8ToANSI(std::string(sText, n).c_str(), sGBK);
    sGBK += sMessage;
    g_sLastErrorMessage = sGBK;
    WriteError(sGBK);
    return -1;
}

std::string NormaliseBlanks(const char* sText)
{
    std::string s;
    for (const char* p = sText; *p; ++p) {
        if (!IsBlank(*p)) {
            // A run of blanks becomes one space, and none is kept at the start or after "+", a
            // brace, a bracket or "^": "{ [a  b] }" becomes "{[a b]}".
            s += *p;
        } else if (!s.empty() && !std::strchr(" +{}[]^", s.back())) {
            s += ' ';
        }
    }
    return s;
}

Json::Value IntList(const std::vector<int>& vec)
{
    // Starts as null and turns into an array on the first append, so an empty list is written as
    // null, not as [].
    Json::Value list(Json::nullValue);
    for (int n : vec) list.append(n);
    return list;
}

}  // namespace

// Returns 1, or -1 with the last error set; grids read before the error stay in knowledge. Empty
// text is an error, as the first character must be "{".
int ParseKnowledge(const char* sKnowledge, _tKnowledgeOrg& knowledge)
{
    knowledge.text = NormaliseBlanks(sKnowledge ? sKnowledge : "");
    std::vector<char> buffer(knowledge.text.begin(), knowledge.text.end());
    buffer.push_back(0);
    char* const s = buffer.data();

    for (char* p = s; p;) {
        if (*p != '{') return ParseError(s, *p ? 1 : 0, "处应该为区格的起始符合'{'");
        char* const pContent = p + 1;
        char* pEnd = FindDelimiter(pContent, pContent, '}');
        if (!pEnd) return ParseError(s, static_cast<size_t>(pContent - s) + 1, "后面缺乏区格的结束符合'}'");

        _tGridOrg grid;
        // With "}s" the end moves on to the "s", so the step is looked for after that mark.
        if (pEnd[1] == 's') {
            grid.is_selected = 1;
            *pEnd++ = 0;
        }
        *pEnd = 0;
        // The step is the number right after the grid or after the one mark
        // before it ("+2", "}2").
        int nStep = 1;
        // Both "}2" and "}+2" give 2, "}s+3" gives 3, and without a number the step is 1.
        if (IsDigit(pEnd[1])) {
            nStep = Count(pEnd + 1);
        } else if (pEnd[1] && IsDigit(pEnd[2])) {
            nStep = Count(pEnd + 2);
        }
        knowledge.vecSteps.push_back(nStep);
        ParseGrid(pContent, grid);
        knowledge.vecGrids.push_back(std::move(grid));
        p = std::strchr(pEnd + 1, '{');
    }
    return 1;
}

int ParseGrid(char* sGrid, _tGridOrg& grid)
{
    // Stays -1 if the very first block is unclosed, as in a grid written without brackets, which
    // is read as one block.
    int nStep = -1;
    char* pStart = std::strchr(sGrid, '[');
    if (!pStart) pStart = sGrid;
    while (pStart) {
        char* pBody = *pStart == '[' ? pStart + 1 : pStart;
        char* pClose = FindDelimiter(pBody, pBody, ']');
        if (pClose) *pClose = 0;

        int nRepeat = 1;
        char* pAfter = pClose ? pClose + 1 : nullptr;  // where the marks after the block begin
        char* pPlus = nullptr;
        // "[a]2+3[b]" gives repeats 2 and 1 and steps 3 and 1: the digits after "]" are the
        // repeat, those after "+" the step.
        if (pClose && IsDigit(pClose[1])) {
            nRepeat = Count(pClose + 1);
            while (IsDigit(*pAfter)) ++pAfter;
            // A step after a repeat count is the first "+" before the next block.
            char* pNext = std::strchr(pAfter, '[');
            char* p = std::strchr(pAfter, '+');
            if (p && (!pNext || p < pNext)) pPlus = p;
        } else if (pClose && pClose[1] == '+') {
            pPlus = pClose + 1;
        }

        _tBlockOrg block;
        grid.vecRepeats.push_back(nRepeat);
        ParseBlock(pBody, block);
        grid.vecBlocks.push_back(std::move(block));
        if (!pClose) {
            // An unclosed block ends the grid; it keeps the step of the one before.
            grid.vecSteps.push_back(nStep);
            break;
        }
        nStep = 1;
        if (pPlus && IsDigit(pPlus[1])) nStep = Count(pPlus + 1);
        grid.vecSteps.push_back(nStep);
        pStart = std::strchr(pPlus ? pPlus : pAfter, '[');
    }
    return 1;
}

int ParseBlock(char* sBlock, _tBlockOrg& block)
{
    block.is_not = 0;
    char* p = sBlock;
    if (*p == '-') {
        block.is_not = 1;
        ++p;
    }
    if (*p == '(') ++p;
    char* pClose = FindDelimiter(p, p, ')');
    if (pClose) *pClose = 0;

    char* pPiece = p;
    for (;;) {
        char* pSemi = FindDelimiter(p, pPiece, ';');
        if (!pSemi) {
            // Only the last piece is dropped when empty: "a;" gives one element, "a;;" gives "a"
            // and an empty one.
            if (*pPiece) {
                // Unescaping waits until the piece is cut off; done earlier, an escaped ";" would
                // split it.
                UnitStandard(pPiece);
                block.vecElems.emplace_back(pPiece);
            }
            break;
        }
        *pSemi = 0;
        UnitStandard(pPiece);
        block.vecElems.emplace_back(pPiece);
        pPiece = pSemi + 1;
    }
    return 1;
}

// Works in place, as the text can only shrink: "a^;b" becomes "a;b" and "^^" becomes "^". A caret
// before any other character is kept.
void UnitStandard(char* sUnit)
{
    char* pOut = sUnit;
    for (const char* p = sUnit; *p; ++p) {
        if (*p == '^' && p[1] && std::strchr("{}[]()^;", p[1])) ++p;
        *pOut++ = *p;
    }
    *pOut = 0;
}

// Writes elements so that ParseBlock reads them back: "a;b" followed by an empty element gives
// "[a^;b;;]".
std::string RenderBlock(const std::vector<std::string>& vecElems, bool bNot)
{
    std::string sList;
    for (size_t i = 0; i < vecElems.size(); ++i) {
        if (i) sList += ';';
        for (char c : vecElems[i]) {
            if (std::strchr("}]);^", c)) sList += '^';
            sList += c;
        }
    }
    // A last empty element needs its own ";" to be read.
    if (!vecElems.empty() && vecElems.back().empty()) sList += ';';
    // Without parentheses a leading "-" would be read as negation, a leading "(" would be
    // swallowed, and a leading blank would be lost in NormaliseBlanks.
    const bool bParens = bNot || (!sList.empty() && std::strchr("-( ", sList[0]));
    return std::string(bNot ? "[-" : "[") + (bParens ? "(" + sList + ")" : sList) + "]";
}

// The returned pointer belongs to sResult and holds only until that string changes. Text that
// fails part way yields the grids read up to there.
const char* QOBStr2Json(const char* sKnowledge, std::string& sResult)
{
    _tKnowledgeOrg knowledge;
    ParseKnowledge(sKnowledge, knowledge);
    Json::Value root(Json::objectValue);
    knowledge.WriteJson(root);
    sResult = WriteJson2Str(root);
    return sResult.c_str();
}

void _tBlockOrg::WriteJson(Json::Value& root) const
{
    root["is_not"] = is_not;
    Json::Value elems(Json::nullValue);
    for (const std::string& s : vecElems) elems.append(s);
    root["elems"] = elems;
}

void _tGridOrg::WriteJson(Json::Value& root) const
{
    root["is_selected"] = is_selected;
    root["steps"] = IntList(vecSteps);
    root["repeats"] = IntList(vecRepeats);
    Json::Value blocks(Json::nullValue);
    for (const _tBlockOrg& b : vecBlocks) {
        Json::Value block(Json::objectValue);
        b.WriteJson(block);
        blocks.append(block);
    }
    root["blocks"] = blocks;
}

void _tKnowledgeOrg::WriteJson(Json::Value& root) const
{
    root["text"] = text;
    root["steps"] = IntList(vecSteps);
    Json::Value grids(Json::nullValue);
    for (const _tGridOrg& g : vecGrids) {
        Json::Value grid(Json::objectValue);
        g.WriteJson(grid);
        grids.append(grid);
    }
    root["grids"] = grids;
}
