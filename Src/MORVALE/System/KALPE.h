#ifndef QV_MORVALE_KALPE_H
#define QV_MORVALE_KALPE_H

// CKALPE: one worker of the segmenter's pool. Each worker owns one engine in
// its own slot of the engine table g_vecKALPE (never slot 0, the main
// engine), so concurrent callers never share an engine's working state.
// A caller claims a worker (GetActiveInstance), uses it and releases it.

#include <string>

#include "MORVALE/System/SegGlobal.h"

class CKALPE {
public:
    // While the segmenter is active: a new engine in the lowest free slot from
    // 1 (the table grows by 5 slots when full). The worker starts free.
    CKALPE();
    // While the segmenter is active: deletes the engine and frees its slot.
    // During shutdown (no longer active) it does nothing.
    ~CKALPE();
    CKALPE(const CKALPE&) = delete;
    CKALPE& operator=(const CKALPE&) = delete;

    // false claims the worker, true releases it; false when the worker is
    // taken or another thread is claiming or releasing it.
    bool SetAvailable(bool bAvailable);
    bool IsAvailable() const;
    // SetAvailable(false) of a free worker, with g_hWoker already held.
    bool TryClaimLocked();
    unsigned int GetHandle() const { return m_nHandle; }
    // The worker's engine; null when its slot is empty or the segmenter is
    // not active.
    CMainSystem* Engine() const;

    // Results live in the engine until its next call; the interface copies
    // them before releasing the worker. "" when there is no engine.
    const char* ParagraphProcess(const char* sParagraph, int bPOStagged);
    result_t* ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict);
    // Kilobytes per second; 0 when a file cannot be opened or there is no
    // engine.
    double FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged);
    int GetParagraphProcessAWordCount(const char* sParagraph);
    void ParagraphProcessAW(int nCount, result_t* result);

private:
    unsigned int m_nHandle = 0;
    bool m_bAvailable = true;
    int m_nThreadCount = 0;
    bool m_bWriting = false;
    // The engine of slot m_nHandle, kept here because the table moves when
    // another worker grows it.
    CMainSystem* m_pEngine = nullptr;
};

// A worker claimed for the calling thread: the first free worker of the pool,
// else a new one appended to it. Never null while the segmenter is active.
CKALPE* GetActiveInstance();

// Claims a worker for one scope and releases it on leaving.
class CClaimedWorker {
public:
    CClaimedWorker() : m_pWorker(GetActiveInstance()) {}
    ~CClaimedWorker()
    {
        if (m_pWorker) m_pWorker->SetAvailable(true);
    }
    CClaimedWorker(const CClaimedWorker&) = delete;
    CClaimedWorker& operator=(const CClaimedWorker&) = delete;
    CKALPE* operator->() const { return m_pWorker; }
    explicit operator bool() const { return m_pWorker != nullptr; }

private:
    CKALPE* m_pWorker;
};

// Engine operations shared by the worker and the main-engine calls.
int EngineWordCount(CMainSystem* pEngine, const char* sParagraph);
void EngineCopyResult(CMainSystem* pEngine, int nCount, result_t* result);

#endif
