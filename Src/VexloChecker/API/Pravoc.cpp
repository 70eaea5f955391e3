/*
 * Brings the checker library up and down and hands out checkers by integer handle. PravocInit
 * first tears down any earlier state, then builds the shared objects step by step; some failures
 * end the start-up, others are only reported. CPravocCall counts the calls at work under
 * g_callLock, and PravocExit clears the started flag, waits for that count to reach zero and then
 * frees everything through Release. The handle table has its own mutex.
 */
#include "VexloChecker/API/Pravoc.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <condition_variable>
#include <mutex>

#include "CodeTrans/CodeDetect.h"
#include "MORVALE/API/KALPE_API.h"
#include "TermSweepAPI.h"
#include "QOB/QOBManager.h"
#include "QOB/QOB_API.h"
#include "Utility/Country.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/ID2Message.h"
#include "Utility/Log.h"
#include "Utility/Num2FontSize.h"
#include "Utility/QueryExpand.h"
#include "Utility/Settings.h"
#include "VexloChecker/Checker/CheckSteps.h"
#include "VexloChecker/Checker/CheckerObjects.h"
#include "VexloChecker/Checker/DocFormatCheck.h"
#include "VexloChecker/Checker/ReportChecker.h"
#include "VexloChecker/Checker/StandardCheck.h"
#include "VexloChecker/Global/QOBConfigure.h"
#include "Utility/PathUtility.h"

std::atomic<int> g_bPRAVOCInit{0};
std::vector<CReportChecker*> g_vecReportChecker;
pthread_mutex_t g_mutexPRAVOC = PTHREAD_MUTEX_INITIALIZER;
std::string g_sPravocDir;

namespace {

// Calls inside the library, and the shut-down waiting for them.
std::mutex g_callLock;
std::condition_variable g_callDone;
// Guarded by g_callLock, as is g_bStartedPart.
int g_nCalls = 0;
// A start-up stopped midway; its objects are there until the stop.
bool g_bStartedPart = false;
// What the start-up made, so a second start or the stop releases exactly it.
bool g_bRulesStarted = false;
bool g_bCountryStarted = false;
bool g_bCodeModelLoaded = false;
bool g_bTermStarted = false;

void FormatStep(CDocxParser* pParser, CCheckResult* pResult, int nType) {
    // The checker exists only when format checking is switched on, so a missing one makes this
    // step do nothing.
    if (g_pDocFormatChecker) g_pDocFormatChecker->Check(pParser, pResult, nType);
}

bool RecheckFormatStep(CDocxParser* pParser, CCheckResult* pResult, int nTemplateID) {
    return g_pDocFormatChecker && g_pDocFormatChecker->ReCheck(pParser, pResult, nTemplateID) == 1;
}

const char* TermDetailStep(const char* sText) { return QS_ScanDetail(sText, 3, 0); }

// The misspellings of the spelling-error list become in-memory user words
// tagged "srclist" (the list's own lines, GBK "word srclist"), so that the
// rule agent's spelling check meets each one whole. Nothing is written.
void AddSpellingWords(const std::string& sList) {
    FILE* fp = OpenToRead(sList.c_str());
    if (!fp) return;
    char sLine[1024];
    while (fgets(sLine, sizeof(sLine), fp)) {
        size_t n = strlen(sLine);
        while (n > 0 && (sLine[n - 1] == '\n' || sLine[n - 1] == '\r')) sLine[--n] = '\0';
        if (n > 0) AddUserWordGBK(sLine);
    }
    fclose(fp);
}

std::string HandleMessage(const char* sFunction, int handle) {
    return std::string(sFunction) + "  argument(handle " + std::to_string(handle) + ") is invalid!";
}

// Everything the start-up made, in the shut-down's order.
void Release() {
    if (g_bRulesStarted) QOB_Exit();
    g_bRulesStarted = false;
    if (g_bTermStarted) QS_Exit();
    g_bTermStarted = false;
    // Takes out the hooks before the format checker they call is deleted.
    g_checkSteps = _tCheckSteps();
    InstallStandardChecks(false);
    delete g_pQOBManager;
    g_pQOBManager = nullptr;
    pthread_mutex_lock(&g_mutexPRAVOC);
    std::vector<CReportChecker*> vecCheckers;
    // The table is emptied under the mutex and the checkers are deleted outside it, so the lock is
    // not held while destructors run.
    vecCheckers.swap(g_vecReportChecker);
    pthread_mutex_unlock(&g_mutexPRAVOC);
    for (CReportChecker* p : vecCheckers) delete p;
    delete g_pDocFormatChecker;
    g_pDocFormatChecker = nullptr;
    delete g_pError2Message;
    g_pError2Message = nullptr;
    delete g_pNum2FontSize;
    g_pNum2FontSize = nullptr;
    delete g_pSimDict;
    g_pSimDict = nullptr;
    delete g_pSpellCheckDict;
    g_pSpellCheckDict = nullptr;
    CloseKG();
    if (g_bCodeModelLoaded) CodeTrans_Destroy();
    g_bCodeModelLoaded = false;
    if (g_bCountryStarted) CountryDetect_Exit();
    g_bCountryStarted = false;
}

}  // namespace

int PravocFail(const std::string& sMessage, int nResult) {
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
    return nResult;
}

bool PravocResultFormat(int nResultFormat) {
    if (nResultFormat == 0 || nResultFormat == 1) return true;
    PravocFail("Result format " + std::to_string(nResultFormat) + " is neither 0 (XML) nor 1 (JSON)");
    return false;
}

CPravocCall::CPravocCall() {
    std::lock_guard<std::mutex> lock(g_callLock);
    // The flag is read and the call counted under one lock, so PravocExit either sees this call in
    // the count or has already made it inactive.
    m_bActive = g_bPRAVOCInit.load() == 1;
    m_bObjects = m_bActive || g_bStartedPart;
    if (m_bObjects) ++g_nCalls;
}

CPravocCall::~CPravocCall() {
    // Must mirror the constructor: a call that was not counted may not lower the count.
    if (!m_bObjects) return;
    std::lock_guard<std::mutex> lock(g_callLock);
    if (--g_nCalls == 0) g_callDone.notify_all();
}

namespace {

int InitSteps(const char* sInitDirPath) {
    g_nEncodeType = 1;
    std::string sWorking = WorkingFolder();
    g_sDefaultDir = sWorking;
    std::string sArg = sInitDirPath ? sInitDirPath : "";
    // An empty or null path means the working folder. With working folder /srv, "./pkg" becomes
    // "/srv/./pkg", while a path without a leading dot is used as given.
    std::string sDir = sArg.empty() ? sWorking : sArg[0] == '.' ? sWorking + "/" + sArg : sArg;
    g_sPravocDir = sDir;
    const std::string sData = sDir + "/Data";

    LoadQOBConfigre((sData + "/QOB-Configure.json").c_str());

    if (QOB_Init(sDir.c_str()) != 1) return PravocFail("Error Init QOB from " + sDir, -1);
    g_bRulesStarted = true;
    g_sDataPath = sData;
    g_pQOBManager = new CQOBManager(sDir.c_str());
    // Reported without a return, so the start-up goes on; the same holds below for the term
    // sweeper, the knowledge graph, the code model and country detection.
    if (g_pQOBManager->Load() == -1) PravocFail("Failed while g_pQOBManager->Load " + sDir);
    InstallStandardChecks(true);

    if (g_bFilteringCheck) {
        if (QS_Init(sDir.c_str(), 1) == 1) {
            g_bTermStarted = true;
            g_checkSteps.term_detail = TermDetailStep;
        } else {
            PravocFail("Error Init TermSweeper from " + sDir + QS_GetLastErrorMsg());
        }
    }

    if (g_bFormatCheck) {
        try {
            // If the constructor throws, the pointer stays null and the hooks below are not
            // installed.
            g_pDocFormatChecker = new CDocFormatCheck(sDir.c_str());
        } catch (const std::exception&) {
            return -5;
        }
        g_checkSteps.format = FormatStep;
        g_checkSteps.recheck_format = RecheckFormatStep;
        g_pNum2FontSize = new CNum2FontSize;
        if (g_pNum2FontSize->Import((sDir + "/" + "/Data/Font/FontSize.dat").c_str()) < 1) return -7;
    }
    g_pError2Message = new CID2Message;
    if (g_pError2Message->Load((sDir + "/" + "/Data/Error/ErrorMessage.dat").c_str()) != 1) return -6;

    g_pSimDict = new CQueryExpand(sData.c_str());
    g_pSpellCheckDict = new CQueryExpand(sData.c_str(), "SpellError");
    AddSpellingWords(sData + "/SpellError_userdict.txt");

    std::string sKG = sData + "/KnowGraph.txt";
    if (!OpenKG(sKG.c_str())) PravocFail("Fail writing file " + sKG);
    std::string sModel = sData + "/CodeTrans.model";
    if (CodeTrans_Initialize(sModel.c_str()) < 0) PravocFail("Fail read encoding recognition file " + sModel);
    else g_bCodeModelLoaded = true;
    if (g_bCountryDetect) {
        if (CountryDetect_Init(sDir.c_str())) g_bCountryStarted = true;
        else PravocFail("Fail CountryDetect_Init ");
    }

    // Set before the first instance is made, because PravocNewInstance refuses to work until the
    // flag is 1.
    g_bPRAVOCInit = 1;
    PravocNewInstance();
    return 1;
}

}  // namespace

int PravocInit(const char* sInitDirPath) {
    // A second start releases the first one's objects.
    PravocExit();
    // PravocExit may return early without releasing, so this clears whatever is left before the
    // new objects overwrite the pointers.
    Release();
    int nResult = InitSteps(sInitDirPath);
    if (nResult != 1) {
        std::lock_guard<std::mutex> lock(g_callLock);
        // Lets calls reach the objects made before the failing step. PravocExit clears it again.
        g_bStartedPart = true;
    }
    return nResult;
}

void PravocExit() {
    {
        std::unique_lock<std::mutex> lock(g_callLock);
        g_bStartedPart = false;
        // Returns only when there is nothing to stop. After a start-up that failed past the rule
        // engine, g_bRulesStarted is still true and the release goes ahead.
        if (g_bPRAVOCInit.exchange(0) != 1 && g_nCalls == 0 && !g_bRulesStarted) return;
        // Waiting gives up the lock, so calls inside can leave and lower the count. A thread
        // holding a counted CPravocCall must not come here, as it would wait for itself.
        g_callDone.wait(lock, [] { return g_nCalls == 0; });
    }
    Release();
}

int PravocNewInstance() {
    if (g_bPRAVOCInit.load() != 1) return PravocFail("Not Init, no operation!", -1);
    CReportChecker* pChecker = new CReportChecker;
    pthread_mutex_lock(&g_mutexPRAVOC);
    g_vecReportChecker.push_back(pChecker);
    // The handle is the slot index, taken under the same lock as the push so that two threads
    // cannot get the same one.
    int handle = static_cast<int>(g_vecReportChecker.size()) - 1;
    pthread_mutex_unlock(&g_mutexPRAVOC);
    return handle;
}

int PravocDeleteInstance(int handle) {
    pthread_mutex_lock(&g_mutexPRAVOC);
    if (handle < 0 || static_cast<size_t>(handle) >= g_vecReportChecker.size()) {
        pthread_mutex_unlock(&g_mutexPRAVOC);
        return PravocFail(HandleMessage("PRAVOC_DeleteInstance", handle), 0);
    }
    CReportChecker* pChecker = g_vecReportChecker[static_cast<size_t>(handle)];
    // The slot is set to null rather than erased, which keeps the other handles pointing at their
    // own checkers. Deleting a handle twice therefore also returns 1.
    g_vecReportChecker[static_cast<size_t>(handle)] = nullptr;
    pthread_mutex_unlock(&g_mutexPRAVOC);
    delete pChecker;
    return 1;
}

// The table keeps ownership of the result, so the handle must not be deleted while a caller still
// uses the pointer.
CReportChecker* FindReportChecker(int handle) {
    pthread_mutex_lock(&g_mutexPRAVOC);
    bool bValid = g_bPRAVOCInit.load() == 1 && handle >= 0 && static_cast<size_t>(handle) < g_vecReportChecker.size();
    CReportChecker* pChecker = bValid ? g_vecReportChecker[static_cast<size_t>(handle)] : nullptr;
    pthread_mutex_unlock(&g_mutexPRAVOC);
    if (!bValid) PravocFail(HandleMessage("GetReportCheckerWorker", handle));
    return pChecker;
}
