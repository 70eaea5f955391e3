#include "QOB/QOB_API.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "Docx/DocxParser.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "Utility/BufferManager.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"

// The instance table only grows; a deleted handle leaves an empty slot.
// The lock guards the table and the started flag; a caller that holds a set
// keeps it alive after its slot is emptied.
std::vector<std::shared_ptr<CQOB>> g_vecQOB;
std::mutex g_mutexQOB;
std::atomic<int> g_bQOBInit{0};

namespace {

// Start and stop run one at a time.
std::mutex g_startLock;

int SetError(const std::string& sMessage, int nResult)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
    return nResult;
}

std::string InvalidHandle(const char* sFunction, int handle)
{
    return std::string(sFunction) + "  argument(handle " + std::to_string(handle) + ") is invalid!";
}

// Whether the handle names a slot of the table, set or deleted; the caller
// holds g_mutexQOB.
bool InTable(int handle) { return handle >= 0 && static_cast<size_t>(handle) < g_vecQOB.size(); }

}  // namespace

std::shared_ptr<CQOB> GetQOBWorker(int handle)
{
    {
        std::lock_guard<std::mutex> lock(g_mutexQOB);
        if (g_bQOBInit && InTable(handle))
            return g_vecQOB[static_cast<size_t>(handle)];
    }
    SetError(InvalidHandle("GetQOBWorker", handle), 0);
    return nullptr;
}

int QOB_Init(const char* sInitDirPath)
{
    std::lock_guard<std::mutex> start(g_startLock);
    // Started already: the segmenter and its folders stay, and the start
    // opens one more handle on set 0, as a first start does.
    if (g_bQOBInit) {
        QOB_NewInstance(0);
        return 1;
    }
    const std::string sFolder = sInitDirPath && *sInitDirPath ? std::string(sInitDirPath) : WorkingFolder();
    if (!SegmenterUse(sFolder.c_str())) {
        FailWithHostText("Error Init MORVALE from ", sFolder);
        return -1;
    }
    g_bQOBInit = 1;
    QOB_NewInstance(0);
    return 1;
}

void QOB_Exit()
{
    std::lock_guard<std::mutex> start(g_startLock);
    std::vector<std::shared_ptr<CQOB>> vecSets;
    {
        std::lock_guard<std::mutex> lock(g_mutexQOB);
        if (!g_bQOBInit) return;
        g_bQOBInit = 0;
        vecSets.swap(g_vecQOB);
    }
    vecSets.clear();  // each set dies with its last holder
    SegmenterRelease();
}

int QOB_NewInstance(int nDocType)
{
    if (!g_bQOBInit) return SetError("Not Init, no operation!", -1);
    // Created and loaded outside the lock; a missing file leaves an empty set.
    auto pSet = std::make_shared<CQOB>(g_sDataPath.c_str(), nDocType);
    pSet->Load((g_sDataPath + "/QOB_" + std::to_string(nDocType) + ".rule").c_str());
    std::lock_guard<std::mutex> lock(g_mutexQOB);
    if (!g_bQOBInit) return -1;
    g_vecQOB.push_back(std::move(pSet));
    return static_cast<int>(g_vecQOB.size()) - 1;
}

int QOB_DeleteInstance(int handle)
{
    std::shared_ptr<CQOB> pSet;  // released after the lock
    bool bValid = false;
    {
        std::lock_guard<std::mutex> lock(g_mutexQOB);
        bValid = InTable(handle);
        if (bValid) pSet.swap(g_vecQOB[static_cast<size_t>(handle)]);
    }
    return bValid ? 1 : SetError(InvalidHandle("QOB_DeleteInstance", handle), 0);
}

int QOB_ImportRule(const char* sXMLFile, bool bOverwrite, int handle)
{
    std::shared_ptr<CQOB> pSet = GetQOBWorker(handle);
    if (!pSet) return SetError(InvalidHandle("GetQOBWorker", handle), -1);
    return pSet->ImportRule(sXMLFile, bOverwrite);
}

namespace {

// The returned copy of a scan's text; "" and a message without a set.
const char* ReturnText(const std::string& sText)
{
    if (g_pBufManager) return g_pBufManager->AddBuffer(sText.c_str());
    return "";
}

// The handle's set when it can scan; null with the last error set.
std::shared_ptr<CQOB> ScanSet(const char* sFunction, int handle)
{
    if (!g_bQOBInit) {
        SetError(std::string(sFunction) + ": Not Init, no operation!", 0);
        return nullptr;
    }
    std::shared_ptr<CQOB> pSet = GetQOBWorker(handle);
    if (!pSet) {
        // A handle outside the table keeps the getter's message; a deleted
        // one, on which the getter says nothing, is named by the call.
        bool bDeleted = false;
        {
            std::lock_guard<std::mutex> lock(g_mutexQOB);
            bDeleted = InTable(handle);
        }
        if (bDeleted) SetError(InvalidHandle(sFunction, handle), 0);
        return nullptr;
    }
    if (pSet->m_nRuleCount == 0 || !pSet->m_pDict) return nullptr;
    return pSet;
}

}  // namespace

const char* QOB_ScanText(const char* sText, unsigned int nParaId, int handle)
{
    std::shared_ptr<CQOB> pSet = ScanSet("QOB_ScanText", handle);
    if (!pSet) return "";
    CQOBAgent agent(pSet.get());
    agent.ScanText(sText ? sText : "", nParaId, 0, -1, -1, 0);
    return ReturnText(agent.GetResult(nullptr));
}

const char* QOB_ScanDocXML(const char* sDocXML, bool bDebug, int handle)
{
    std::shared_ptr<CQOB> pSet = ScanSet("QOB_ScanDocXML", handle);
    if (!pSet) return "";
    CDocxParser doc;
    doc.LoadDocResult(sDocXML ? sDocXML : "");
    CQOBAgent agent(pSet.get());
    agent.ScanDoc(&doc, bDebug ? 1 : 0, false);
    return ReturnText(agent.GetResult(""));
}

const char* QOB_ScanDoc(const char* sDocFile, int nDocType, bool bDebug, int handle)
{
    std::shared_ptr<CQOB> pSet = ScanSet("QOB_ScanDoc", handle);
    if (!pSet) return "";
    CDocxParser doc;
    if (doc.ReadDocx(sDocFile ? sDocFile : "") < 0) return "";
    doc.ParseStruct(nDocType, nullptr, true);
    doc.GetXMLFile(0);
    CQOBAgent agent(pSet.get());
    agent.ScanDoc(&doc, bDebug ? 1 : 0, false);
    return ReturnText(agent.GetResult(sDocFile));
}

const char* QOB_ScanTextFile(const char* sTextFile, bool bDebug, int handle)
{
    std::shared_ptr<CQOB> pSet = ScanSet("QOB_ScanTextFile", handle);
    if (!pSet) return "";
    CQOBAgent agent(pSet.get());
    agent.ScanTextFile(sTextFile, bDebug ? 1 : 0, false);
    return ReturnText(agent.GetResult(sTextFile));
}

const char* QOB_GetLastErrorMsg()
{
    const std::string sUTF8 = GetLastErrorText(true);
    if (g_pBufManager) return g_pBufManager->AddBuffer(sUTF8.c_str());
    // Before a start there is no store to own a copy.
    static thread_local std::string s_sLastError;
    s_sLastError = sUTF8;
    return s_sLastError.c_str();
}
