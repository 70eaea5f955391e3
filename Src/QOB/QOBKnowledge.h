#ifndef QV_QOB_QOBKNOWLEDGE_H
#define QV_QOB_QOBKNOWLEDGE_H

// The rule language. A rule text (a rule's "knowledge") is a run of grids
// "{...}", each a run of blocks "[...]", each a ";"-separated list of
// elements:
//
//   {[a;b]3+2+[-(c)]}s+2{[d]}
//
// After a block: digits are its repeat count, "+N" its step to the next
// block; after a grid's "}": "s" selects it and a number (usually "+N") is
// its step to the next grid. A leading "-" negates a block, optional
// parentheses may wrap its list, and "^" escapes the byte after it. The
// parser works byte by byte on UTF-8 rule texts (no UTF-8 byte equals a
// delimiter); only the structure is checked here, what elements stand for
// is the compiler's business.

#include <string>
#include <vector>

namespace Json {
class Value;
}

struct _tBlockOrg {
    std::vector<std::string> vecElems;  // escape marks removed
    int is_not = 0;

    void WriteJson(Json::Value& root) const;
};

struct _tGridOrg {
    std::vector<_tBlockOrg> vecBlocks;
    std::vector<int> vecRepeats;  // per block; 1 when none is written
    std::vector<int> vecSteps;    // per block: the step to the next one
    int is_selected = 0;

    void WriteJson(Json::Value& root) const;
};

struct _tKnowledgeOrg {
    std::string text;  // the rule text after blank normalisation
    std::vector<_tGridOrg> vecGrids;
    std::vector<int> vecSteps;  // per grid: the step to the next one

    void WriteJson(Json::Value& root) const;
};

// 1, or -1 on a structural error (no "{" first, or a "{" without "}"): the
// last error then holds the text read so far and the message, in GBK, and
// the record the grids before the failing one.
int ParseKnowledge(const char* sKnowledge, _tKnowledgeOrg& knowledge);
// The content of one grid / one block; terminators are written into it.
int ParseGrid(char* sGrid, _tGridOrg& grid);
int ParseBlock(char* sBlock, _tBlockOrg& block);
// Removes the escape marks of one element in place.
void UnitStandard(char* sUnit);
// The parsed record as indented JSON text, also after a failed parse.
const char* QOBStr2Json(const char* sKnowledge, std::string& sResult);

// A block written so that ParseBlock reads back the same elements and
// negation: delimiters inside elements are escaped, and the list is put in
// parentheses where its first byte would read as a mark or be dropped.
std::string RenderBlock(const std::vector<std::string>& vecElems, bool bNot);

#endif
