/*
 * Checks a cited standard's number and date, and a quoted clause's required value, against the
 * full-text search service. CheckStandardID and CheckStandardArgument read their input from the
 * agent's current tuple, fetch the service's address through Address, send one or two queries and
 * choose one of the returned documents to compare with. Differences become findings through
 * Report, which fills the agent's shared m_curCheck record and then calls AddFinding. Weaker
 * observations go only to the knowledge-graph log. InstallStandardChecks connects both checks to
 * the agent's hooks.
 */
#include "VexloChecker/Checker/StandardCheck.h"

#include <strings.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "QOB/AuditAgent.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBManager.h"
#include "QOB/QOBSearchResult.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/NumUtility.h"
#include "Utility/StrUtility.h"
#include "Utility/TimeUtility.h"
#include "VexloChecker/Checker/CheckerObjects.h"
#include "VexloChecker/Checker/StandardSearch.h"
#include "VexloChecker/Checker/TiaowenHao.h"
#include "VexloChecker/Global/QOBConfigure.h"

namespace {

// A text shorter than the prefix compares unequal, so it needs no length test of its own.
bool StartsWith(const std::string& s, const char* sPrefix) { return s.compare(0, strlen(sPrefix), sPrefix) == 0; }

// The first value of a key in the agent's current tuple, or null.
const _tKeyVal* TupleValue(const CAuditAgent& agent, const char* sKey) {
    // Without a rule agent the id becomes -1, so that case and a key with a negative id both end
    // in null.
    const int nKey = agent.m_pQOBAgent ? agent.m_pQOBAgent->m_pQOB->GetKeyId(sKey) : -1;
    if (nKey < 0) return nullptr;
    // The result points into m_curTuple and is valid only while that tuple is left unchanged.
    for (const _tKeyVal& kv : agent.m_curTuple)
        if (kv.key_name_id == nKey) return &kv;
    return nullptr;
}

// Takes an id already known, so CheckStandardArgument can look up the key its command was run on
// without naming it.
const _tKeyVal* TupleValue(const CAuditAgent& agent, int nKey) {
    for (const _tKeyVal& kv : agent.m_curTuple)
        if (kv.key_name_id == nKey) return &kv;
    return nullptr;
}

// One finding on a value: its paragraph and offset, the paragraph text as
// the document gives it unless sText is given.
void Report(CAuditAgent& agent, const char* sId, const _tKeyVal& at, const std::string& sOld, const std::string& sNew,
            int nReviseType, const std::string* pText = nullptr) {
    // The record is shared by successive findings, so it is reset before the fields of this one
    // are set.
    agent.m_curCheck.Reset();
    agent.m_curCheck.error_id = sId;
    agent.m_curCheck.para_id = at.para_id;
    agent.m_curCheck.offset = at.offset;
    agent.m_curCheck.org_str = sOld;
    agent.m_curCheck.new_str = sNew;
    agent.m_curCheck.revise_type = nReviseType;
    agent.m_curCheck.text = pText ? *pText : agent.ParaText(at.para_id);
    agent.AddFinding();
}

// The service's address for one kind of check, read from "SearchAgent.xml"
// the first time the agent needs it.
bool Address(std::string& sHost, int& nPort, const char* sHostElement, const char* sPortElement) {
    // A filled host marks the address as read. If the settings file gives an empty host, this
    // still returns true, the file is read again on the next call, and AskSearchService refuses
    // the query.
    if (!sHost.empty()) return true;
    return ReadSearchAgentSettings(g_sDataPath, sHostElement, sPortElement, sHost, nPort);
}

std::string Field(const SEARCH_TUPLE& doc, const char* sTag) {
    // Starts empty, so a tag that yields nothing reads as an empty text.
    std::string s;
    GetValueFromTupleByKey(doc, sTag, s);
    return s;
}

// "2014年6月1日" of a time (the clock part only when not midnight).
std::string ChineseDate(time_t t) {
    char sDate[128];
    return time2str(t, sDate, true);
}

}  // namespace

// keyVal holds the cited title; the number and date come from the same tuple. The title finds
// candidate documents, and their numbers are then compared with the cited one. The result 1 means
// that the comparison ran, whether or not it produced a finding.
int CheckStandardID(CAuditAgent& agent, const _tKeyVal& keyVal) {
    const _tKeyVal* pNumber = TupleValue(agent, "Safety_Tiaowenhao");
    const _tKeyVal* pDate = TupleValue(agent, "Safety_Date");
    // The empty test must come before the look at sNumber[0] below.
    if (!pNumber || pNumber->key_value.empty()) return -2;
    const std::string& sNumber = pNumber->key_value;
    // Codes written with digits only, trial editions and short names.
    if ((sNumber[0] >= '0' && sNumber[0] <= '9') || sNumber.find(u8"试行") != std::string::npos ||
        sNumber.find(u8"简称") != std::string::npos)
        return -3;
    if (!Address(agent.m_sServerIP_Tiaowen, agent.m_nPort_Tianwen, "TiaowenServerIP", "TiaowenPort")) return -2;

    // The query uses a copy without the title marks; keyVal keeps the text as written for the
    // second query and for the findings.
    std::string sTitle = keyVal.key_value;
    TiaowenStandard(sTitle);
    std::string sReply;
    if (!AskSearchService(StandardNumberQuery(sTitle), 0, 10, agent.m_sServerIP_Tiaowen, agent.m_nPort_Tianwen, sReply))
        return -3;
    std::vector<SEARCH_TUPLE> vecDocs;
    int nTotal = 0;
    GetSearchResult(sReply, vecDocs, nTotal, true);
    if (vecDocs.empty()) {
        // The title as written, brackets and all.
        if (!AskSearchService(StandardNumberQuery(keyVal.key_value), 0, 10, agent.m_sServerIP_Tiaowen,
                              agent.m_nPort_Tianwen, sReply))
            return -4;
        GetSearchResult(sReply, vecDocs, nTotal, true);
    }
    // Neither form of the title found a document, so the title itself is reported, without a
    // replacement.
    if (vecDocs.empty()) {
        Report(agent, "2.6", keyVal, keyVal.key_value, "", 0);
        WriteKG((keyVal.key_value + " not exists in our big data.").c_str());
        return 26;
    }

    _tTiaowenHao cited;
    TiaowenHaoStandard(sNumber, cited);
    const SEARCH_TUPLE* pMatch = nullptr;
    // The latest year among the numbers parsed so far, with its number. Both are used only when no
    // document matches, so leaving the loop early does no harm.
    int nNewestYear = 0;
    std::string sNewest;
    for (const SEARCH_TUPLE& doc : vecDocs) {
        const std::string sFound = Field(doc, "Safety_Tiaowenhao");
        // An equal number, letter case aside, settles the match without parsing.
        if (strcasecmp(sFound.c_str(), sNumber.c_str()) == 0) {
            pMatch = &doc;
            break;
        }
        _tTiaowenHao found;
        TiaowenHaoStandard(sFound, found);
        const bool bSame = IsSameTiaowenHao(cited, found);
        // With ">=" a later document of the same year replaces the earlier one, and a number
        // without a year (0) can still fill sNewest. Years 2006, 2014, 2014 leave the third
        // document's number.
        if (found.year >= nNewestYear) {
            nNewestYear = found.year;
            sNewest = found.org;
        }
        if (bSame) {
            pMatch = &doc;
            break;
        }
    }
    if (pMatch) {
        // An empty or non-numeric Memo reads as 0 and goes on to the date check. The value 3 gives
        // finding 2.2 and skips the date.
        if (std::atoi(Field(*pMatch, "Memo").c_str()) == 3) {
            Report(agent, "2.2", *pNumber, sNumber, "", 2);
        } else if (pDate) {
            const time_t tCited = str2time(pDate->key_value.c_str());
            const time_t tService = str2time(Field(*pMatch, "safety_date").c_str());
            // A result of 0 or less counts as unreadable, which also covers times up to the start
            // of 1970.
            if (tCited <= 0 || tService <= 0) {
                // A date either side cannot read is no ground for a correction.
            } else if (tCited < tService)
                Report(agent, "2.1", *pDate, pDate->key_value, ChineseDate(tService), 1);
            else if (tCited > tService)
                WriteKG((keyVal.key_value + " maybe have new time is " + pDate->key_value).c_str());
        }
    } else if (nNewestYear < cited.year) {
        // Each number found is older than the cited one, so nothing newer can be proposed and only
        // the log gets a line: cited 2018, newest found 2014.
        WriteKG((keyVal.key_value + " should have a new id " + sNewest).c_str());
    } else {
        // A found number is as recent as the cited one or newer, so it is proposed: cited 2006,
        // newest 2014. A citation without a year has year 0 and always ends here when nothing
        // matches.
        Report(agent, "2.8", *pNumber, sNumber, sNewest, 1);
    }
    return 1;
}

// Works in two steps. The quoted clause is parsed by its own rule set and its value compared with
// the service's table; then the report's stated value is compared with the quoted one, or the
// conclusion with the measured value. An early return in the first step leaves out the second.
int CheckStandardArgument(CAuditAgent& agent, const _tKeyVal& keyVal) {
    // Empty values do not count: a comparison needs at least two filled ones.
    size_t nValues = 0;
    for (const _tKeyVal& kv : agent.m_curTuple)
        if (!kv.key_value.empty()) ++nValues;
    if (nValues < 2) return -1;
    // Found by the id of the command's key, so this is the tuple's first value of that key, which
    // need not be keyVal itself.
    const _tKeyVal* pStated = TupleValue(agent, keyVal.key_name_id);
    const _tKeyVal* pClause = TupleValue(agent, "safety_standard");
    const _tKeyVal* pMeasured = TupleValue(agent, "safety_realval");
    const _tKeyVal* pVerdict = TupleValue(agent, "safety_IsValid");
    if (!pClause) return 0;

    CAudit* pArgumentRules = g_pQOBManager ? g_pQOBManager->GetProcesser(8) : nullptr;
    if (!pArgumentRules || !pArgumentRules->m_pQOB) {
        g_sLastErrorMessage = "Argument QOB Manager services is not exists.";
        WriteError(g_sLastErrorMessage.str());
        return -2;
    }
    // The quoted clause read by the rule set of cited clauses.
    std::string sTitle, sSection, sDevice, sBuilding, sUnit;
    _tKeyVal distance;
    bool bDistance = false;
    {
        // A separate agent scans the clause, and it is destroyed at the end of this block. What is
        // needed later is therefore read into the variables declared before it.
        std::unique_ptr<CQOBAgent> pClauseAgent(new CQOBAgent(pArgumentRules->m_pQOB.get()));
        pClauseAgent->ScanText(pClause->key_value.c_str(), pClause->para_id, 0, -1, -1, 0);
        pClauseAgent->GetKeyValue("safety_tiaowen", sTitle);
        pClauseAgent->GetKeyValue("safety_section", sSection);
        pClauseAgent->GetKeyValue("safety_device", sDevice);
        pClauseAgent->GetKeyValue("safety_building", sBuilding);
        bDistance = pClauseAgent->GetKeyValue("safety_distance", distance) == 1;
        pClauseAgent->GetKeyValue("safety_unit", sUnit);
        pClauseAgent->Reset();
    }
    std::string sLevel, sRecycle;
    // Level and recycle class come from the report's own agent, not from the quoted clause.
    if (agent.m_pQOBAgent) agent.m_pQOBAgent->GetKeyValue("safety_level", sLevel);
    if (agent.m_pQOBAgent) agent.m_pQOBAgent->GetKeyValue("safety_recycle", sRecycle);
    // Drops only a leading 第, so 第3.4.1条 is queried as 3.4.1条.
    if (StartsWith(sSection, u8"第")) sSection.erase(0, strlen(u8"第"));
    // Stays empty when the clause gave no distance, which turns off both comparisons with it
    // below.
    const std::string sDistance = bDistance ? distance.key_value : "";

    // The table lookup needs a building to choose the row and a value to compare.
    if (!sBuilding.empty() && !sDistance.empty()) {
        if (!Address(agent.m_sServerIP_Argument, agent.m_nPort_Argument, "ArgumentServerIP", "ArgumentPort"))
            return -2;
        std::string sReply;
        if (!AskSearchService(StandardArgumentQuery(sTitle, sSection), 0, -1, agent.m_sServerIP_Argument,
                              agent.m_nPort_Argument, sReply))
            return -3;
        std::vector<SEARCH_TUPLE> vecDocs;
        int nTotal = 0;
        GetSearchResult(sReply, vecDocs, nTotal, true);
        if (vecDocs.empty()) {
            Report(agent, "2.9", *pClause, pClause->key_value, "", 1);
            return 26;
        }
        std::vector<float> vecScore;
        // The four calls pass the same vecScore, so building, device, level and recycle class all
        // bear on the one choice GetMaxIndex makes.
        ComputeSearchResultScore(vecDocs, vecScore, "row_name", sBuilding, true);
        ComputeSearchResultScore(vecDocs, vecScore, "col_name", sDevice, true);
        ComputeSearchResultScore(vecDocs, vecScore, "col_name", sLevel, false);
        ComputeSearchResultScore(vecDocs, vecScore, "col_name", sRecycle, false);
        if (!vecDocs.empty()) {
            const int nBest = GetMaxIndex(vecScore);
            const std::string sValue = nBest >= 0 ? Field(vecDocs[static_cast<size_t>(nBest)], "value") : "";
            // The values are compared as text, so 13 and 13.0 count as different. A negative index
            // means no row was chosen and nothing is compared.
            if (nBest >= 0 && sValue != sDistance)
                Report(agent, "2.10", distance, sDistance + sUnit, sValue, 1, &distance.org_para_text.str());
        }
    }

    if (pStated && !pStated->key_value.empty()) {
        const std::string& sStated = pStated->key_value;
        // A stated value that differs from the quoted one is reported first. The conclusion is
        // judged only when the two agree or the clause gave no value.
        if (!sDistance.empty() && sStated != sDistance) {
            Report(agent, "2.11", *pStated, sStated, sDistance, 1, &pStated->org_para_text.str());
        } else if (pMeasured && pVerdict) {
            // A conclusion must agree with the measured value.
            const float fStated = Str2Float(sStated.c_str()), fMeasured = Str2Float(pMeasured->key_value.c_str());
            const std::string& sVerdict = pVerdict->key_value;
            // 不符合 contains 符合, so the negative word is searched for and the positive one compared
            // whole. With 13 stated, a measured 10 and the conclusion 符合 give a finding proposing
            // 不符合; a measured 15 and 不符合 give the reverse. Equal values give no finding.
            if (fMeasured < fStated && sVerdict.find(u8"不符合") == std::string::npos)
                Report(agent, "2.12", *pVerdict, sVerdict, u8"不符合", 1, &pVerdict->org_para_text.str());
            else if (fMeasured > fStated && sVerdict != u8"符合")
                Report(agent, "2.12", *pVerdict, sVerdict, u8"符合", 1, &pVerdict->org_para_text.str());
        }
    }
    return 1;
}

void InstallStandardChecks(bool bOn) {
    CAuditHooks& hooks = AuditHooks();
    if (bOn) {
        // The hooks pass a third argument that neither check uses.
        hooks.standardId = [](CAuditAgent& agent, const KEY_VAL& kv, int) { return CheckStandardID(agent, kv); };
        hooks.standardArgument = [](CAuditAgent& agent, const KEY_VAL& kv, int) {
            return CheckStandardArgument(agent, kv);
        };
    } else {
        hooks.standardId = nullptr;
        hooks.standardArgument = nullptr;
    }
}
