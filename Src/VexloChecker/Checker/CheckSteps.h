#ifndef QV_VEXLOCHECKER_CHECKER_CHECKSTEPS_H
#define QV_VEXLOCHECKER_CHECKER_CHECKSTEPS_H

// The steps of a report check that the start-up installs when their
// switches are on: the format check against templates and the term
// scanner's detail scan. A step left null is not run, and the check goes on
// without it (its findings are simply absent). The audit step needs no
// hook: it runs whenever the audit-rule manager (g_pQOBManager) exists.

class CDocxParser;
class CCheckResult;

struct _tCheckSteps {
    // The format check of the document against its template (format switch on).
    void (*format)(CDocxParser* pParser, CCheckResult* pResult, int nType) = nullptr;
    // The template check alone with template nTemplateID; false when there is
    // no format checker.
    bool (*recheck_format)(CDocxParser* pParser, CCheckResult* pResult, int nTemplateID) = nullptr;
    // The term scanner's detail scan (mode 3, scanner instance 0) of a
    // paragraph's text as the model holds it (UTF-8); null for no result.
    const char* (*term_detail)(const char* sText) = nullptr;
};

extern _tCheckSteps g_checkSteps;

#endif
