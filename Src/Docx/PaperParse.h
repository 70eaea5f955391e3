#ifndef QV_DOCX_PAPERPARSE_H
#define QV_DOCX_PAPERPARSE_H

// The thesis parts of a paper (report types 6 and 7): the rule agent's values
// of fixed keys locate the abstracts, keywords, reference list,
// acknowledgements, author, major and supervisor; their paragraphs get the
// element levels -503 to -515, and the reference range is recorded. Then the
// entry rules "14.1" to "14.9" for one reference entry.

#include <array>
#include <cstdint>

#include "Docx/DocxModel.h"

class CDocxParser;
class CQOBAgent;
class CCheckResult;

// Element levels, also template levels and group types of the structure check.
enum : int32_t {
    PAPER_HEAD_TITLE = -501,
    PAPER_ABSTRACT_CN = -503,
    PAPER_ABSTRACT_TEXT_CN = -504,
    PAPER_KEYWORD_CN = -505,
    PAPER_ABSTRACT_EN = -506,
    PAPER_ABSTRACT_TEXT_EN = -507,
    PAPER_KEYWORD_EN = -508,
    PAPER_REFERENCE_CAPTION = -509,
    PAPER_REFERENCE_TEXT = -510,
    PAPER_ACKNOWLEDGE_CAPTION = -511,
    PAPER_FORMULA_INDEX = -512,
    PAPER_AUTHOR = -513,
    PAPER_MAJOR = -514,
    PAPER_SUPERVISOR = -515,
};

// The values found for the elements; slot k for element -501 - k.
struct _tPaperStruct {
    std::array<_tKeyVal, 15> keys;
};

// Marks the thesis parts of a document; missing parts become "12.1". Returns 1.
int PaperParse(CDocxParser* pDoc, CQOBAgent* pQOBAgent, CCheckResult* pCheckResult);
// Finds one element and gives its body paragraph the element level: its
// index, or -1 (a "12.1" finding) when it is not found. A value standing in a
// table cell counts as found and changes no level (-2 is returned).
int SetPaperElement(CDocxParser* pDoc, CQOBAgent* pQOBAgent, CCheckResult* pCheckResult, _tPaperStruct& paper,
                    int nElemLevel);
// Gives the body paragraphs after nStartIndex the level nElemLevel while they
// are body text; for reference entries sets the reference range. The count.
int SetTextLevel(CDocxParser* pDoc, int nElemLevel, int nStartIndex);
// The entry rules for one reference entry: 1 passes, -1 one finding added.
int CheckReferenceFormat(const _tParagraph& para, CDocxParser* pDoc, CCheckResult* pCheckResult);

#endif
