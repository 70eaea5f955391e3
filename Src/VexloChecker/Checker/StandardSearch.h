#ifndef QV_VEXLOCHECKER_CHECKER_STANDARDSEARCH_H
#define QV_VEXLOCHECKER_CHECKER_STANDARDSEARCH_H

// The cited-standard checks' use of the full-text search service: its
// address from "SearchAgent.xml" in the data folder, the two query forms
// (document text never adds operators: "[" and "]" in it become blanks),
// and one query through the search client. Texts are UTF-8.

#include <string>

// Reads the host and port elements (e.g. "TiaowenServerIP", "TiaowenPort")
// of "<sDataPath>/SearchAgent.xml"; a missing element gives "" or 0. False,
// with "Failed reading file <path>" as last error and error line, when the
// file cannot be read.
bool ReadSearchAgentSettings(const std::string& sDataPath, const char* sHostElement, const char* sPortElement,
                             std::string& sHost, int& nPort);

// A document text as a query operand: brackets become blanks.
std::string SearchOperand(const std::string& sText);
// "[field] Safety_Tiaowen [whole] <title>"
std::string StandardNumberQuery(const std::string& sTitle);
// "[field] file_name [and] <title> [field] section_no [whole] <clause>"
std::string StandardArgumentQuery(const std::string& sTitle, const std::string& sClause);

// One query; the answer copied into sReply. False, with "Cannot connect
// server @<host>" as last error and error line, when no answer comes.
bool AskSearchService(const std::string& sQuery, int nStart, int nPageCount, const std::string& sHost, int nPort,
                      std::string& sReply);

#endif
