// The exported C interface of libVexloChecker. Each function converts its
// arguments, finds the object and calls one method; the work lies in the
// checker instance and the process-wide objects of Pravoc.cpp.

#include "VexloChecker.h"

#include <algorithm>
#include <mutex>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "PXSearch/QVSearchAgentAPI/QVSearchAgentAPI.h"
#include "QOB/QOBManager.h"
#include "TermSweepAPI.h"
#include "Utility/BufferManager.h"
#include "Utility/Global.h"
#include "Utility/ID2Message.h"
#include "Utility/JsonWriter.h"
#include "Utility/PathUtility.h"
#include "Utility/QueryExpand.h"
#include "Utility/Settings.h"
#include "VexloChecker/API/Pravoc.h"
#include "VexloChecker/Checker/CheckSteps.h"
#include "VexloChecker/Checker/CheckerObjects.h"
#include "VexloChecker/Checker/DocFormatCheck.h"
#include "VexloChecker/Checker/ReportChecker.h"

namespace {

std::string Converted(const char* sName) {
    std::string sFile;
    GetAnsiFilename(sName ? sName : "", sFile);
    return sFile;
}

// The checker of a live handle, or null with "PRAVOC not init!".
CReportChecker* Worker(const CPravocCall& call, int handle) {
    CReportChecker* pChecker = call.Active() ? FindReportChecker(handle) : nullptr;
    if (!pChecker) PravocFail("PRAVOC not init!");
    return pChecker;
}

// The format checker with its template store, or null with "g_pDocFormatChecker not init!".
CDocFormatCheck* FormatChecker(const CPravocCall& call) {
    CDocFormatCheck* pChecker = call.Objects() ? g_pDocFormatChecker : nullptr;
    if (!pChecker) PravocFail("g_pDocFormatChecker not init!");
    return pChecker;
}

// The audit-rule manager, or null (the caller answers 0 or null).
CQOBManager* RuleManager(const CPravocCall& call) { return call.Objects() ? g_pQOBManager : nullptr; }

// Audit texts are GBK inside; the interface takes UTF-8 (or GBK, which is
// kept) and answers in UTF-8.
std::string AuditText(const char* sText) {
    std::string s = sText ? sText : "";
    bool bAscii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (bAscii || !IsValidUtf8(s.data(), s.size())) return s;
    std::string sGBK;
    UTF8ToANSI(s.c_str(), sGBK);
    return sGBK;
}

// A copy in the process-wide store: the rule set's own text is replaced by
// its next call, which another thread may make.
const char* Kept(const char* sText) {
    if (!sText) return nullptr;
    return g_pBufManager ? g_pBufManager->AddBuffer(sText) : sText;
}

// The rule and message readers fill a text their object holds until its
// next read: one read at a time, until the store has its copy.
std::mutex g_readLock;

template <class F>
const char* KeptRead(F&& fnRead) {
    std::lock_guard<std::mutex> lock(g_readLock);
    return Kept(fnRead());
}

// The same for the audit texts, GBK JSON inside, UTF-8 to the host. Without
// the store the host reads the thread's own copy.
template <class F>
const char* AuditResult(F&& fnRead) {
    thread_local std::string sUtf8;
    return KeptRead([&]() -> const char* {
        const char* sRead = fnRead();
        if (!sRead) return nullptr;
        // A GBK name may end in a stray first byte, which the translator would
        // pair with the "\" of the next escape.
        std::string sGBK = sRead;
        JsonPrepareForTranslator(sGBK);
        ANSIToUTF8(sGBK.c_str(), sUtf8);
        return sUtf8.c_str();
    });
}

}  // namespace

VEXLO_API int PRAVOC_Init(const char* sInitDirPath) { return PravocInit(sInitDirPath); }

VEXLO_API void PRAVOC_Exit(void) { PravocExit(); }

VEXLO_API int PRAVOC_NewInstance(void) {
    CPravocCall call;
    return PravocNewInstance();
}

VEXLO_API int PRAVOC_DeleteInstance(int handle) {
    CPravocCall call;
    return PravocDeleteInstance(handle);
}

VEXLO_API const char* PRAVOC_GetLastErrorMsg(void) { return g_sLastErrorMessage.c_str(); }

VEXLO_API struct CReportChecker* GetReportCheckerWorker(int handle) { return FindReportChecker(handle); }

VEXLO_API const char* PRAVOC_CheckReportF(const char* sReportFile, const char* sURLPrefix, const char* sOrgnization,
                                          int nType, int nResultFormat, bool bDebug, int handle) {
    CPravocCall call;
    std::string sFile = Converted(sReportFile);
    CReportChecker* pChecker = Worker(call, handle);
    if (!pChecker) return nullptr;
    if (!PravocResultFormat(nResultFormat)) return nullptr;
    // No name would import as an empty text and put "_Check.xml" in the working folder.
    if (sFile.empty() || pChecker->ImportFile(sFile.c_str(), sURLPrefix, nType, nResultFormat) <= 0) {
        PravocFail(std::string("Cannot open file ") + (sReportFile ? sReportFile : ""));
        return nullptr;
    }
    pChecker->Check(nType, nResultFormat, sOrgnization, bDebug);
    return pChecker->GetResultFile(nResultFormat);
}

VEXLO_API const char* PRAVOC_GetResult(int result_type, int handle) {
    CPravocCall call;
    CReportChecker* pChecker = Worker(call, handle);
    return pChecker ? pChecker->GetResult(result_type) : nullptr;
}

VEXLO_API const char* PRAVOC_ImportDoc(const char* sReportFile, const char* sURLPrefix, int handle) {
    CPravocCall call;
    CReportChecker* pChecker = Worker(call, handle);
    return pChecker ? pChecker->ImportDocx(Converted(sReportFile).c_str(), sURLPrefix, 0, 0) : nullptr;
}

VEXLO_API size_t PRAVOC_LoadDocResult(const char* sResultXMLFile, int handle) {
    CPravocCall call;
    CReportChecker* pChecker = Worker(call, handle);
    return pChecker ? pChecker->LoadDocResult(Converted(sResultXMLFile).c_str()) : 0;
}

VEXLO_API const char* PRAVOC_ReviseReportF(const char* sReviseXMLFile, int handle) {
    CPravocCall call;
    CReportChecker* pChecker = Worker(call, handle);
    return pChecker ? pChecker->ReviseF(Converted(sReviseXMLFile).c_str()) : nullptr;
}

VEXLO_API const char* PRAVOC_ShowHtmlError(const char* sReviseXMLFile, int handle) {
    CPravocCall call;
    CReportChecker* pChecker = Worker(call, handle);
    // The error texts are kept as any other: the last error's own text is
    // replaced by its next read.
    return pChecker ? pChecker->ShowHtmlError(Converted(sReviseXMLFile).c_str()) : Kept(g_sLastErrorMessage.c_str());
}

VEXLO_API const char* PRAVOC_ReCheckFormat(const char* sCheckXML, int nTemplateID, int nResultFormat, int handle) {
    CPravocCall call;
    CReportChecker* pChecker = Worker(call, handle);
    if (!pChecker || pChecker->ReCheckFormat(Converted(sCheckXML).c_str(), nTemplateID) != 1) return nullptr;
    return pChecker->GetResultFile(nResultFormat);
}

VEXLO_API const char* PRAVOC_GetCurTemplateInfo(int handle) {
    CPravocCall call;
    CReportChecker* pChecker = Worker(call, handle);
    return pChecker ? pChecker->GetCurTemplateInfo() : nullptr;
}

VEXLO_API int PRAVOC_ImportTemplate(const char* sTemplateFile, int nType, const char* sOrg, const char* sArea,
                                    const char* sArgumemt) {
    CPravocCall call;
    CDocFormatCheck* p = FormatChecker(call);
    return p ? p->ImportTemplate(Converted(sTemplateFile).c_str(), nType, sOrg, sArea, sArgumemt) : 0;
}

VEXLO_API int PRAVOC_EditTemplate(int nTemplateID, const char* sTemplateFile, int nType, const char* sOrg,
                                  const char* sArea, const char* sArgumemt) {
    CPravocCall call;
    CDocFormatCheck* p = FormatChecker(call);
    return p ? p->EditTemplate(nTemplateID, Converted(sTemplateFile).c_str(), nType, sOrg, sArea, sArgumemt) : 0;
}

VEXLO_API int PRAVOC_FindTemplate(int nType, const char* sOrg, const char* sArea, const char* sArgumemt) {
    CPravocCall call;
    CDocFormatCheck* p = FormatChecker(call);
    return p ? p->FindTemplate(nType, sOrg, sArea, sArgumemt) : 0;
}

VEXLO_API int PRAVOC_DeleteTemplate(int nTemplateID) {
    CPravocCall call;
    CDocFormatCheck* p = FormatChecker(call);
    return p ? p->DeleteTemplate(nTemplateID) : 0;
}

VEXLO_API const char* PRAVOC_GetTemplate(int nTemplateID) {
    CPravocCall call;
    CDocFormatCheck* p = FormatChecker(call);
    return p ? p->GetTemplate(nTemplateID) : nullptr;
}

VEXLO_API size_t PRAVOC_GetTemplateCount(void) {
    CPravocCall call;
    CDocFormatCheck* p = FormatChecker(call);
    return p ? static_cast<size_t>(p->GetTemplateCount()) : 0;
}

VEXLO_API const char* PRAVOC_GetTemplateList(int docType, const char* sOrgnization) {
    CPravocCall call;
    CDocFormatCheck* p = FormatChecker(call);
    return p ? p->GetTemplateList(docType, sOrgnization) : nullptr;
}

VEXLO_API int PRAVOC_AddAuditRule(const char* sAuditRule, int nType) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? p->AddRule(AuditText(sAuditRule).c_str(), nType) : 0;
}

VEXLO_API int PRAVOC_ImportQOBRules(const char* sRuleFile, bool bOverwrite, int nType) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    if (!p) return PravocFail("g_pQOBManager not init!", 0);
    return p->ImportQOBRules(Converted(sRuleFile).c_str(), bOverwrite, nType);
}

VEXLO_API const char* QOB_GetSysInfo(void) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? KeptRead([&] { return p->GetQOBSysInfo(); }) : nullptr;
}

// The extraction rules are UTF-8 inside too: their texts pass unchanged.
VEXLO_API const char* QOB_GetRuleListId(int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? KeptRead([&] { return p->GetQOBRuleListId(type); }) : nullptr;
}

VEXLO_API const char* QOB_GetRuleInfo(int rule_id, int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? KeptRead([&] { return p->GetQOBRuleInfo(rule_id, type); }) : nullptr;
}

VEXLO_API int QOB_DelRule(int rule_id, int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? p->DelQOBRule(rule_id, type) : 0;
}

VEXLO_API int QOB_AddRule(const char* sJsonStr, int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? p->AddQOBRule(sJsonStr ? sJsonStr : "", type) : 0;
}

VEXLO_API int QOB_EditRule(int rule_id, const char* sJsonStr, int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? p->EditQOBRule(rule_id, sJsonStr ? sJsonStr : "", type) : 0;
}

VEXLO_API const char* Audit_GetSysInfo(int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? AuditResult([&] { return p->GetAuditSysInfo(type); }) : nullptr;
}

VEXLO_API const char* Audit_GetRuleListId(int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? AuditResult([&] { return p->GetAuditRuleListId(type); }) : nullptr;
}

VEXLO_API const char* Audit_GetRuleInfo(int rule_id, int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? AuditResult([&] { return p->GetAuditRuleInfo(rule_id, type); }) : nullptr;
}

VEXLO_API int Audit_DelRule(int rule_id, int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? p->DelAuditRule(rule_id, type) : 0;
}

VEXLO_API int Audit_AddRule(const char* sJsonStr, int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? p->AddAuditRule(AuditText(sJsonStr).c_str(), type) : 0;
}

VEXLO_API int Audit_EditRule(int rule_id, const char* sJsonStr, int type) {
    CPravocCall call;
    CQOBManager* p = RuleManager(call);
    return p ? p->EditAuditRule(rule_id, AuditText(sJsonStr).c_str(), type) : 0;
}

VEXLO_API const char* QOB_ScanTextMem(const char* sLine, int rule_id, int type, int handle) {
    CPravocCall call;
    CReportChecker* pChecker = Worker(call, handle);
    return pChecker ? pChecker->CheckMem(sLine, type, rule_id) : nullptr;
}

VEXLO_API const char* Audit_GetErrorInfo(void) {
    CPravocCall call;
    if (!call.Objects() || !g_pError2Message) return nullptr;
    return KeptRead([] { return g_pError2Message->Export2Json(); });
}

VEXLO_API int PRAVOC_ImportErrorMsg(const char* sErrorListFile) {
    CPravocCall call;
    if (!call.Objects() || !g_pError2Message) return 0;
    // A table that cannot be read leaves the catalogue as it was: nothing to save.
    if (g_pError2Message->Import(Converted(sErrorListFile).c_str()) < 0) return -1;
    // Saved where the start-up loads it.
    return g_pError2Message->Save((g_sPravocDir + "/Data/Error/ErrorMessage.dat").c_str());
}

VEXLO_API int PRAVOC_ImportSimDict(const char* sSimDictFile) {
    CPravocCall call;
    if (!call.Objects() || !g_pSimDict) return 0;
    int nResult = g_pSimDict->SimDictGenerate(Converted(sSimDictFile).c_str(), nullptr);
    g_pSimDict->Reload();
    return nResult;
}

VEXLO_API int PRAVOC_ImportSpellErrorDict(const char* sSpellErrorDict) {
    CPravocCall call;
    if (!call.Objects() || !g_pSpellCheckDict) return 0;
    // A list that gave nothing must not re-import the previous companion words as if it had.
    if (g_pSpellCheckDict->SimDictGenerate(Converted(sSpellErrorDict).c_str(), nullptr) == 0) return 0;
    g_pSpellCheckDict->Reload();
    std::string sUserDict;
    g_pSpellCheckDict->GetFilename(sUserDict);
    sUserDict += "_userdict.txt";
    return static_cast<int>(KALPE_ImportUserDict(sUserDict.c_str(), false));
}

VEXLO_API int PRAVOC_ImportUserDict(const char* sUserDict) {
    CPravocCall call;
    if (!call.Objects()) return 0;
    return static_cast<int>(KALPE_ImportUserDict(sUserDict, false));
}

VEXLO_API int PRAVOC_ImportFieldDict(const char* sFiledDictFile, bool bPinyinAbbrevNeeded, bool bOverwrite) {
    CPravocCall call;
    if (!call.Objects()) return 0;
    return QS_ImportUserDict(Converted(sFiledDictFile).c_str(), bOverwrite, bPinyinAbbrevNeeded, 0);
}
