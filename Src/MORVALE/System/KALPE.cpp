#include "MORVALE/System/KALPE.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/System/SegmenterCall.h"
#include "MORVALE/System/UserDictLock.h"

namespace {

const unsigned int kSlotStep = 5;

// Puts the engine into the lowest null slot from 1, growing the table by
// kSlotStep slots when none is free. Caller holds g_mutex.
unsigned int TakeSlot(CMainSystem* pEngine)
{
    for (unsigned int i = 1; i < g_nCopyMemSize; ++i) {
        if (!g_vecKALPE[i]) {
            g_vecKALPE[i] = pEngine;
            return i;
        }
    }
    const unsigned int nOld = g_nCopyMemSize;
    CMainSystem** pTable = new CMainSystem*[nOld + kSlotStep]();
    for (unsigned int i = 0; i < nOld; ++i) pTable[i] = g_vecKALPE[i];
    delete[] g_vecKALPE;
    g_vecKALPE = pTable;
    g_nCopyMemSize = nOld + kSlotStep;
    // Slot 0 belongs to the main engine even in a table that started empty.
    const unsigned int nSlot = nOld == 0 ? 1 : nOld;
    g_vecKALPE[nSlot] = pEngine;
    return nSlot;
}

}  // namespace

CKALPE::CKALPE()
{
    if (!SegmenterTablesLive()) return;
    // Engines take the current user dictionary when built; a writer that
    // binds a new one walks the table, so the build and the slot are one
    // step towards writers.
    std::shared_lock<std::shared_mutex> reader(g_hUserDictLock);
    CMainSystem* pEngine = new CMainSystem();
    // The tag set is read where the slot is taken: KALPE_SetPOSmap stores
    // it and walks the table under g_mutex, so no engine misses a change.
    std::lock_guard<std::mutex> lock(g_mutex);
    pEngine->SetPOSmap(g_nPosMap);
    m_nHandle = TakeSlot(pEngine);
    m_pEngine = pEngine;
}

CKALPE::~CKALPE()
{
    if (!g_bActive) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_vecKALPE && m_nHandle < g_nCopyMemSize && m_nHandle > 0 && g_vecKALPE[m_nHandle] == m_pEngine) {
        delete m_pEngine;
        g_vecKALPE[m_nHandle] = nullptr;
    }
}

CMainSystem* CKALPE::Engine() const
{
    return SegmenterTablesLive() ? m_pEngine : nullptr;
}

bool CKALPE::SetAvailable(bool bAvailable)
{
    std::unique_lock<std::mutex> lock(g_hWoker);
    if (m_bWriting) return false;
    m_bWriting = true;
    if (bAvailable) {
        --m_nThreadCount;
        m_bAvailable = true;
        m_bWriting = false;
        return true;
    }
    if (!m_bAvailable) {
        m_bWriting = false;
        return false;
    }
    m_bAvailable = false;
    while (m_nThreadCount >= 1) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        lock.lock();
    }
    ++m_nThreadCount;
    m_bWriting = false;
    if (m_nThreadCount < 2 && !m_bAvailable) return true;
    --m_nThreadCount;
    m_bAvailable = true;
    return false;
}

bool CKALPE::IsAvailable() const
{
    std::lock_guard<std::mutex> lock(g_hWoker);
    return m_bAvailable && m_nThreadCount == 0;
}

const char* CKALPE::ParagraphProcess(const char* sParagraph, int bPOStagged)
{
    CMainSystem* pEngine = Engine();
    if (!pEngine) return "";
    const char* sResult = pEngine->Process(sParagraph, bPOStagged, true);
    return sResult ? sResult : "";
}

result_t* CKALPE::ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict)
{
    if (pResultCount) *pResultCount = 0;
    CMainSystem* pEngine = Engine();
    if (!pEngine) return nullptr;
    std::string sScratch;
    int nCount = pEngine->ProcessA(sParagraph, sScratch, true, bUserDict, false);
    if (pResultCount) *pResultCount = nCount;
    return pEngine->GetResult(&nCount);
}

double CKALPE::FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged)
{
    CMainSystem* pEngine = Engine();
    if (!pEngine || !sSourceFilename || !sResultFilename) return 0;
    std::string sSource, sResult;
    // A source found under its GBK form means the caller writes UTF-8 names:
    // the result name is taken in GBK too, although it does not exist yet.
    const bool bConverted = GetAnsiFilename(sSourceFilename, sSource, false);
    GetAnsiFilename(sResultFilename, sResult, bConverted);
    return pEngine->FileProcess(sSource.c_str(), sResult.c_str(), bPOStagged);
}

int CKALPE::GetParagraphProcessAWordCount(const char* sParagraph) { return EngineWordCount(Engine(), sParagraph); }

void CKALPE::ParagraphProcessAW(int nCount, result_t* result) { EngineCopyResult(Engine(), nCount, result); }

int EngineWordCount(CMainSystem* pEngine, const char* sParagraph)
{
    if (!pEngine) return 0;
    std::string sScratch;
    return pEngine->ProcessA(sParagraph, sScratch, true, true, false);
}

void EngineCopyResult(CMainSystem* pEngine, int nCount, result_t* result)
{
    if (!pEngine || !result) return;
    int nHeld = 0;
    result_t* pRecords = pEngine->GetResult(&nHeld);
    if (!pRecords || nHeld != nCount || nCount <= 0) return;
    std::memcpy(result, pRecords, sizeof(result_t) * static_cast<size_t>(nCount));
}

bool CKALPE::TryClaimLocked()
{
    if (m_bWriting || !m_bAvailable || m_nThreadCount != 0) return false;
    m_bAvailable = false;
    ++m_nThreadCount;
    return true;
}

CKALPE* GetActiveInstance()
{
    if (!SegmenterTablesLive()) return nullptr;
    // One lock for the whole scan: with a lock per look at each worker, a
    // pool as busy as its threads made every claim queue many times.
    {
        std::lock_guard<std::mutex> lock(g_hWoker);
        for (CKALPE* pWorker : g_vecWorker)
            if (pWorker && pWorker->TryClaimLocked()) return pWorker;
    }
    CKALPE* pWorker = new CKALPE();
    pWorker->SetAvailable(false);
    std::lock_guard<std::mutex> lock(g_hWoker);
    g_vecWorker.push_back(pWorker);
    return pWorker;
}
