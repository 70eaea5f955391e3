#ifndef QV_VEXLOCHECKER_CHECKER_CHECKEROBJECTS_H
#define QV_VEXLOCHECKER_CHECKER_CHECKEROBJECTS_H

// Process-wide tables of the report checker, made by its start-up and
// deleted by its shut-down; null otherwise. Checks only read them.

class CID2Message;
class CNum2FontSize;
class CQOBManager;

extern CID2Message* g_pError2Message;  // error-message catalogue
extern CNum2FontSize* g_pNum2FontSize; // font-size names; only with the format check on
extern CQOBManager* g_pQOBManager;    // audit rules and extraction rules per report type

#endif
