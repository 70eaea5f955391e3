/*
 * Runs the checks over a parsed document and hands out the findings as a report file, marked pages
 * or returned strings. Check fills m_pCheckResult from the document in m_pDocxParser, and the
 * result functions read that pair, so a document is imported first, then checked, then asked for
 * its results. ShowHtmlError and ReCheckFormat start from a saved report instead: the first works
 * on local findings and a local parser, the second replaces those of the instance. Returned
 * strings point into m_sResult, which later calls overwrite, or are copies made by Keep.
 */
#include "VexloChecker/Checker/ReportChecker.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Docx/DocxParser.h"
#include "Docx/DocxText.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBManager.h"
#include "Utility/BufferManager.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"
#include "Utility/Settings.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/CheckSteps.h"
#include "VexloChecker/Checker/CheckerObjects.h"
#include "VexloChecker/Reviser/DocReviser.h"

// Steps plugged in as function pointers. Each is tested before its call: an empty slot skips that
// step in Check, but makes ReCheckFormat fail with -1.
_tCheckSteps g_checkSteps;

namespace {

void Fail(const std::string& sMessage) {
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

// Writes under a temporary name and renames, so a reader never sees half a
// report and a failed write keeps the older one.
bool WriteReplacing(const std::string& sPath, const std::string& sText) {
    std::string sTemp = sPath + ".tmp";
    FILE* fp = fopen(sTemp.c_str(), "wb");
    if (!fp) return false;
    bool bOk = fwrite(sText.data(), 1, sText.size(), fp) == sText.size();
    // fclose stands first so the file is closed even after a short write. Its result counts too,
    // because buffered bytes may only reach the disk here.
    bOk = fclose(fp) == 0 && bOk;
    if (bOk && rename(sTemp.c_str(), sPath.c_str()) == 0) return true;
    remove(sTemp.c_str());
    return false;
}

}  // namespace

CReportChecker::CReportChecker()
    : m_pBufManager(new CBufferManager), m_pDocxParser(new CDocxParser), m_pCheckResult(new CCheckResult),
      m_pDocReviser(new CDocReviser) {}

// Copies handed out through Keep belong to m_pBufManager, so callers must be done with them before
// the instance is deleted.
CReportChecker::~CReportChecker() {
    delete m_pBufManager;
    delete m_pDocxParser;
    delete m_pCheckResult;
    delete m_pDocReviser;
}

const char* CReportChecker::Keep(const std::string& sText) { return m_pBufManager->AddBuffer(sText.c_str()); }

int CReportChecker::ImportFile(const char* sFilename, const char* sURLPrefix, int nType, int nResultFormat) {
    return m_pDocxParser->ImportFile(sFilename, sURLPrefix, nType, nResultFormat);
}

const char* CReportChecker::ImportDocx(const char* sDocxFilename, const char* sURLPrefix, int nType,
                                       int nResultFormat) {
    return m_pDocxParser->ImportDocx(sDocxFilename, sURLPrefix, nType, nResultFormat);
}

size_t CReportChecker::LoadDocResult(const char* sResultXMLFilename) {
    return m_pDocxParser->LoadDocResult(sResultXMLFilename);
}

const char* CReportChecker::GetCurTemplateInfo() { return m_pDocxParser->GetCurTemplateInfo(m_nReportType); }

int CReportChecker::Check(int nType, int nResultFormat, const char* sOrgnization, bool bDebug) {
    // Stored for later calls: GetCurTemplateInfo and GetResult read the type from here.
    m_nReportType = nType;
    m_pCheckResult->Reset();
    // Without a rule set for the type the agent does nothing.
    CAuditAgent agent(g_pQOBManager ? g_pQOBManager->GetProcesser(nType) : nullptr);
    agent.Check(m_pDocxParser, m_pCheckResult, nResultFormat, sOrgnization, bDebug);
    // Cleared before the agent is asked, so a type without a rule set answers with empty strings
    // and not with those of the previous document.
    m_sKGResult.clear();
    m_sSingleKeyResult.clear();
    m_sEntityKeyResult.clear();
    m_sTupleResult.clear();
    if (const CQOBAgent* pRules = agent.m_pQOBAgent.get()) {
        m_sKGResult = pRules->GetKGResult();
        m_sSingleKeyResult = pRules->GetSingleKeyResult();
        m_sEntityKeyResult = pRules->GetEntityResult();
        m_sTupleResult = pRules->GetTupleResult();
    }
    if (g_bFormatCheck && g_checkSteps.format) g_checkSteps.format(m_pDocxParser, m_pCheckResult, nType);
    // The format and word steps add to the same findings as the audit, so both must run before
    // ShowCheckInHtml puts the findings into the pages.
    if (g_bFilteringCheck && g_checkSteps.term_detail) WordCheck();
    std::vector<_tKeyVal> vecStandards;
    agent.GetStandards(vecStandards);
    m_pDocReviser->ShowCheckInHtml(m_pDocxParser, m_pCheckResult, vecStandards);
    if (!m_pDocxParser->m_vecHtmlText.empty()) m_pDocxParser->OutputHtmlPages();
    return 1;
}

void CReportChecker::WordCheck() {
    CDocxParser& parser = *m_pDocxParser;
    for (const auto& part : parser.m_vecHeadFooter)
        for (const _tParagraph& para : part) WordCheckParagraph(para.id, para.text);
    // Paragraphs at PARA_LEVEL_TABLE are passed over here; table text is scanned cell by cell in
    // the loop below.
    for (const _tParagraph& para : parser.m_vecParagraph)
        if (para.level != PARA_LEVEL_TABLE) WordCheckParagraph(para.id, para.text);
    for (const _tTable& table : parser.m_vecTable)
        for (const _table_cols& row : table.rows)
            for (const _table_cell& cell : row)
                for (const _tParagraph& para : cell) WordCheckParagraph(para.id, para.text);
}

// Turns the scanner's reply for one paragraph into findings. A null reply, or one without the
// "(Check ", ")" and "$" marks in that order, adds nothing.
void CReportChecker::WordCheckParagraph(uint32_t nParaId, const std::string& sText) {
    if (sText.empty()) return;
    const char* pDetail = g_checkSteps.term_detail(sText.c_str());
    if (!pDetail) return;
    // "(Check <...>)repl-->found##repl-->found$"
    const char* pCheck = strstr(pDetail, "(Check ");
    const char* pList = pCheck ? strchr(pCheck, ')') : nullptr;
    const char* pEnd = pList ? strchr(pList, '$') : nullptr;
    if (!pEnd) return;
    std::string sList(pList + 1, pEnd);
    size_t nOffset = 0;
    // For the text "teh big dgo" and the list "the-->teh##dog-->dgo", the first item ends at 9 and
    // gives "the" for "teh" at offset 0; the next starts at 11 and gives "dog" for "dgo" at offset
    // 8. An item without an arrow, such as the empty one after a closing "##", ends the loop.
    for (size_t nItem = 0; nItem <= sList.size();) {
        size_t nNext = sList.find("##", nItem);
        std::string sItem = sList.substr(nItem, nNext == std::string::npos ? std::string::npos : nNext - nItem);
        size_t nArrow = sItem.find("-->");
        if (nArrow == std::string::npos) break;
        std::string sNew = sItem.substr(0, nArrow), sFound = sItem.substr(nArrow + 3);
        // The search starts at the previous hit, so items are expected in text order. A word not
        // found from there is still reported, with the offset of the last hit.
        size_t nAt = sText.find(sFound, nOffset);
        if (nAt != std::string::npos) nOffset = nAt;
        _tCheckResult result;
        result.para_id = nParaId;
        result.offset = static_cast<uint32_t>(nOffset);
        result.error_id = "1.5.2";
        result.text = m_pDocxParser->GetText(nParaId);
        result.org_str = sFound;
        result.new_str = sNew;
        m_pCheckResult->AddResult(result);
        if (nNext == std::string::npos) break;
        nItem = nNext + 2;
    }
}

const char* CReportChecker::GetResultFile(int nResultFormat) {
    if (nResultFormat != 0 && nResultFormat != 1) {
        Fail("Result format " + std::to_string(nResultFormat) + " is neither 0 (XML) nor 1 (JSON)");
        return nullptr;
    }
    // Must be set before GetResult below, which picks XML or JSON by this field and not by an
    // argument.
    m_nResultFormat = nResultFormat;
    std::string sPath = docx::DocFile(m_pDocxParser->m_sPath, m_pDocxParser->m_sFilename,
                                      nResultFormat == 1 ? "_Check.json" : "_Check.xml");
    std::string sText;
    // The XML declaration goes into the file only; the text GetResult leaves in m_sResult starts
    // at the root element.
    if (nResultFormat == 0) sText = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    sText += GetResult();
    if (!WriteReplacing(sPath, sText)) {
        Fail("Fail write file " + sPath);
        return nullptr;
    }
    // GetResult has left the report text in m_sResult. For XML the path takes its place, for JSON
    // the text stays and is what the caller gets.
    if (nResultFormat == 0) m_sResult = sPath;
    return Keep(m_sResult);
}

// Builds the report anew from the current findings on each call, in the format last set by
// GetResultFile, or XML if none was set. The XML root element is added here around what
// CCheckResult returns, while JSON is passed on as it comes.
const char* CReportChecker::GetResult() {
    m_sResult.clear();
    if (m_nResultFormat == 0) m_sResult = "<PRAVOC>\n";
    std::string sPath = FileNameToUtf8(m_pDocxParser->m_sPath);
    std::string sName = FileNameToUtf8(m_pDocxParser->m_sFilename);
    const char* sURL = m_pDocxParser->m_sURLPrefix.c_str();
    if (m_nResultFormat != 0)
        m_sResult += m_pCheckResult->GetResultJson(sPath.c_str(), sName.c_str(), m_nReportType, sURL, m_pDocxParser);
    else
        m_sResult += m_pCheckResult->GetResult(sPath.c_str(), sName.c_str(), m_nReportType, sURL, m_pDocxParser);
    if (m_nResultFormat == 0) m_sResult += "</PRAVOC>\n";
    return m_sResult.c_str();
}

// Type 0 rebuilds the report and so overwrites m_sResult; the other types return what the last
// Check saved. An unknown type gives an empty string, not null.
const char* CReportChecker::GetResult(int result_type) {
    switch (result_type) {
    case 0: return Keep(GetResult());
    case 1: return Keep(m_sKGResult);
    case 6: return Keep(m_sSingleKeyResult);
    case 7: return Keep(m_sTupleResult);
    case 8: return Keep(m_sEntityKeyResult);
    default: return Keep("");
    }
}

const char* CReportChecker::ReviseF(const char* sReviseXMLResult) {
    return Keep(m_pDocReviser->Revise(sReviseXMLResult));
}

const char* CReportChecker::ShowHtmlError(const char* sReviseXMLResult) {
    std::string sReport = sReviseXMLResult ? sReviseXMLResult : "";
    // Findings and parser are local, so the document and findings held by the instance stay as
    // they are.
    CCheckResult findings;
    if (findings.Import(sReport.c_str()) != 1) {
        Fail("Failed reading file " + sReport);
        return Keep(g_sLastErrorMessage.str());
    }
    if (!IsReportBesideDocument(sReport.c_str(), findings)) return Keep(g_sLastErrorMessage.str());
    std::string sDoc = docx::DocFile(findings.m_sPath, findings.m_sFilename, ".docx");
    CDocxParser parser;
    bool bRead = false;
    // The .docx decides the route: if it exists it is parsed again with the report's own type,
    // otherwise the saved .xml model is loaded and the pages are rebuilt from it.
    if (access(sDoc.c_str(), F_OK) == 0) {
        bRead = parser.ReadDocx(sDoc.c_str()) == 1 && parser.ParseStruct(findings.m_nReportType, nullptr, true) > 0;
    } else {
        // A document of another format keeps no converted package beside
        // it: its saved model and its own file give the pages, as in a
        // re-check.
        const std::string sModel = docx::DocFile(findings.m_sPath, findings.m_sFilename, ".xml");
        bRead = parser.LoadDocResult(sModel.c_str()) != 0 && parser.ReuildHtml("") == 1;
    }
    if (!bRead) {
        Fail("Cannot open file " + sDoc);
        return Keep(g_sLastErrorMessage.str());
    }
    m_pDocReviser->ShowCheckInHtml(&parser, &findings, {});
    if (!parser.m_vecHtmlText.empty() && !parser.OutputHtmlPages()) return Keep(g_sLastErrorMessage.str());
    return nullptr;
}

int CReportChecker::ReCheckFormat(const char* sReviseXMLFile, int nTemplateID) {
    if (!g_bFormatCheck || !g_checkSteps.recheck_format) {
        Fail("g_pDocFormatChecker not init!");
        return -1;
    }
    std::string sReport = sReviseXMLFile ? sReviseXMLFile : "";
    // Loaded into a separate object, so a report that cannot be read or is refused leaves the
    // instance's findings and parser in place. Until it is handed to m_pCheckResult, each early
    // return has to delete it.
    CCheckResult* pFindings = new CCheckResult;
    if (pFindings->Import(sReport.c_str()) != 1) {
        delete pFindings;
        Fail("Failed reading file " + sReport);
        return -1;
    }
    if (!IsReportBesideDocument(sReport.c_str(), *pFindings)) {
        delete pFindings;
        return -1;
    }
    delete m_pCheckResult;
    // From here the instance owns the findings and pFindings is only a second name for them, so
    // the failure return below must not delete them. After that failure the instance holds the new
    // findings and a fresh parser, not the former ones.
    m_pCheckResult = pFindings;
    delete m_pDocxParser;
    m_pDocxParser = new CDocxParser;
    std::string sModel = docx::DocFile(pFindings->m_sPath, pFindings->m_sFilename, ".xml");
    if (m_pDocxParser->LoadDocResult(sModel.c_str()) == 0) {
        Fail("Failed reading file " + sModel);
        return -1;
    }
    m_pDocxParser->ReuildHtml(pFindings->m_sURLPrefix.c_str());
    // The old findings under these ids are dropped before the step runs again, so they do not
    // stand beside its new ones. Findings with other ids are kept from the saved report.
    for (const char* sId : {"1.1.1", "1.1.2", "1.1.3"}) pFindings->Remove(sId);
    // The report is written with the report's own type.
    m_nReportType = pFindings->m_nReportType;
    g_checkSteps.recheck_format(m_pDocxParser, pFindings, nTemplateID);
    m_pDocReviser->ShowCheckInHtml(m_pDocxParser, pFindings, {});
    if (!m_pDocxParser->m_vecHtmlText.empty()) m_pDocxParser->OutputHtmlPages();
    return 1;
}

// Checks a bare text without the parser. Earlier findings are reset and the report type changes,
// so a later GetResult no longer describes the last checked document. With no rule set for the
// type the result is an empty string.
const char* CReportChecker::CheckMem(const char* sLine, int nType, int rule_id) {
    m_nReportType = nType;
    m_pCheckResult->Reset();
    m_sResult.clear();
    CAudit* pAudit = g_pQOBManager ? g_pQOBManager->GetProcesser(nType) : nullptr;
    if (!pAudit) return m_sResult.c_str();
    CAuditAgent agent(pAudit);
    const char* sResult = agent.m_pQOBAgent->ScanTextMem(sLine ? sLine : "", rule_id);
    // Copied into the member, because the agent is local and the returned pointer has to outlast
    // it.
    if (sResult) m_sResult = sResult;
    return m_sResult.c_str();
}
