#ifndef QV_VEXLOCHECKER_CHECKER_STANDARDCHECK_H
#define QV_VEXLOCHECKER_CHECKER_STANDARDCHECK_H

// The two cited-standard commands of the audit agent, run on the agent's
// current tuple and answered by the full-text search service:
// "audit_standard_id" (is the cited standard known, current, cited with
// its number and date?) and "audit_standard_argument" (does the quoted
// required value match the standard's table, and does the conclusion agree
// with the measured value?). Texts are UTF-8; the service is reached only
// through the search client. The checker's start-up installs them as the
// agent's hooks (AuditHooks()).

#include "Docx/DocxModel.h"

class CAuditAgent;

// 1 checked; 26 the standard is not held by the service; -2 no cited number
// or no settings file; -3 a number that is not checked or a service that
// does not answer; -4 the second query without answer.
int CheckStandardID(CAuditAgent& agent, const _tKeyVal& keyVal);
// 1 checked; 26 the clause is not held by the service; -1 fewer than two
// values in the tuple; -2 no rule set of report type 8 or no settings
// file; -3 a service that does not answer; 0 no quoted clause.
int CheckStandardArgument(CAuditAgent& agent, const _tKeyVal& keyVal);

// Installs both as the audit agent's hooks, or removes them.
void InstallStandardChecks(bool bOn);

#endif
