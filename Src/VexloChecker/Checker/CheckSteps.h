#ifndef QV_VEXLOCHECKER_CHECKER_CHECKSTEPS_H
#define QV_VEXLOCHECKER_CHECKER_CHECKSTEPS_H

// The steps of a report check that other parts of the checker contribute:
// the audit agent, the format check against templates, the rule set's
// in-memory scan and the term scanner's detail scan. A part installs its
// step in g_checkSteps when the library starts; a step left null is not
// run, and the check goes on without it (its findings are simply absent).

#include <string>
#include <vector>

#include "Docx/DocxModel.h"

class CDocxParser;
class CCheckResult;

// What the audit step leaves for the checker instance.
struct _tAuditOutput {
    std::string sKGResult, sSingleKeyResult, sEntityKeyResult, sTupleResult;
    std::vector<_tKeyVal> vecStandards;  // cited standards, marked as links in the pages
};

struct _tCheckSteps {
    // Runs the audit rules (and the rule agent) of nType over the document,
    // adding findings; fills the knowledge texts and the cited standards.
    void (*audit)(CDocxParser* pParser, CCheckResult* pResult, int nType, int nResultFormat, const char* sOrgnization,
                  bool bDebug, _tAuditOutput& output) = nullptr;
    // The format check of the document against its template (format switch on).
    void (*format)(CDocxParser* pParser, CCheckResult* pResult, int nType) = nullptr;
    // The template check alone with template nTemplateID; false when there is
    // no format checker.
    bool (*recheck_format)(CDocxParser* pParser, CCheckResult* pResult, int nTemplateID) = nullptr;
    // The rule set of nType over a text in memory, limited to rule_id; false
    // when nType has no rule set.
    bool (*scan_mem)(const char* sLine, int nType, int rule_id, std::string& sResult) = nullptr;
    // The term scanner's detail scan (mode 3, scanner instance 0) of a
    // paragraph's text as the model holds it (UTF-8); null for no result.
    const char* (*term_detail)(const char* sText) = nullptr;
};

extern _tCheckSteps g_checkSteps;

#endif
