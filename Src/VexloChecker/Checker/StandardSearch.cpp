/*
 * Builds the queries of the cited-standard checks and sends them to the search service. Host and
 * port come from the settings file through ReadSearchAgentSettings, and the caller keeps them and
 * passes them to AskSearchService. Failures leave their message both as last error and in the
 * error file.
 */
#include "VexloChecker/Checker/StandardSearch.h"

#include <cstdlib>

#include "PXSearch/QVSearchAgentAPI/QVSearchAgentAPI.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/ItemValue.h"
#include "Utility/Log.h"

namespace {

// Returns false so that a caller can report and leave in one statement.
bool Fail(const std::string& sMessage) {
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
    return false;
}

}  // namespace

bool ReadSearchAgentSettings(const std::string& sDataPath, const char* sHostElement, const char* sPortElement,
                             std::string& sHost, int& nPort) {
    std::string sPath = sDataPath + "/SearchAgent.xml";
    std::string sText;
    if (ReadFile(sPath.c_str(), sText) == 0) return Fail("Failed reading file " + sPath);
    // Cleared first, so an element that is missing cannot leave an earlier host in place.
    sHost.clear();
    GetXMLItemValue(sText.c_str(), sHostElement, sHost);
    std::string sPort;
    GetXMLItemValue(sText.c_str(), sPortElement, sPort);
    // A missing or non-numeric port becomes 0, which AskSearchService refuses.
    nPort = atoi(sPort.c_str());
    return true;
}

std::string SearchOperand(const std::string& sText) {
    std::string s = sText;
    for (char& c : s)
        if (c == '[' || c == ']') c = ' ';
    return s;
}

std::string StandardNumberQuery(const std::string& sTitle) {
    return "[field] Safety_Tiaowen [whole] " + SearchOperand(sTitle);
}

std::string StandardArgumentQuery(const std::string& sTitle, const std::string& sClause) {
    return "[field] file_name [and] " + SearchOperand(sTitle) + " [field] section_no [whole] " + SearchOperand(sClause);
}

bool AskSearchService(const std::string& sQuery, int nStart, int nPageCount, const std::string& sHost, int nPort,
                      std::string& sReply) {
    // An empty host or a port of 0 or less counts as no answer, without calling the client.
    const char* pAnswer = sHost.empty() || nPort <= 0
                              ? nullptr
                              : pxsearch_query_client(sQuery.c_str(), nStart, nPageCount, sHost.c_str(), nPort);
    if (!pAnswer) return Fail("Cannot connect server @" + sHost);
    // Assigned only on success; after a failure sReply still holds its earlier text.
    sReply = pAnswer;
    return true;
}
