/*
 * Lets other subsystems share one segmenter by counting their uses, and runs GBK texts on pooled
 * workers. The first successful use starts the segmenter and the release that brings the count to
 * zero stops it. Between the two, each call claims a worker, runs its engine and copies the result
 * into the caller's own storage before the worker is released.
 */
#include "MORVALE/API/KALPE_Shared.h"

#include <memory>
#include <mutex>

#include "MORVALE/System/KALPE.h"
#include "MORVALE/System/KALPEStartup.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/System/UserDictLock.h"
#include "Utility/Trie.h"

namespace {

// Uses are counted under their own lock, so that a use and a release never
// interleave with each other's start or stop.
std::mutex s_hUseLock;
int s_nUses = 0;

// The call's own words as this thread's call trie for one scope.
class CCallWordsScope {
public:
    explicit CCallWordsScope(const std::vector<std::string>* pWords)
    {
        // Without words the thread's current call trie stays as it is, so an enclosing scope's
        // words still apply.
        if (!pWords || pWords->empty()) return;
        m_pTrie.reset(new CTrie());
        for (const std::string& sEntry : *pWords)
            if (!sEntry.empty()) m_pTrie->AddTrie(sEntry.c_str());
        m_pPrevious = t_pCallWords;
        t_pCallWords = m_pTrie.get();
    }
    ~CCallWordsScope()
    {
        // Runs before m_pTrie is freed, so the thread's pointer never outlives the trie it names.
        if (m_pTrie) t_pCallWords = m_pPrevious;
    }
    CCallWordsScope(const CCallWordsScope&) = delete;
    CCallWordsScope& operator=(const CCallWordsScope&) = delete;

private:
    std::unique_ptr<CTrie> m_pTrie;
    const CTrie* m_pPrevious = nullptr;
};

}  // namespace

int SegmenterUse(const char* sInitDirPath)
{
    std::lock_guard<std::mutex> lock(s_hUseLock);
    if (SegmenterStart(sInitDirPath, 0, true) != 1) return 0;
    // Counted only after a successful start: a caller that got 0 holds no use.
    ++s_nUses;
    return 1;
}

void SegmenterRelease()
{
    std::lock_guard<std::mutex> lock(s_hUseLock);
    // Otherwise the count would fall to -1 and the next use would bring it to 0, not 1.
    if (s_nUses == 0) return;
    if (--s_nUses == 0) SegmenterStop();
}

bool SegmentGBK(const char* sText, std::vector<result_t>& vecResult, bool bPOStagged,
                const std::vector<std::string>* pCallWords)
{
    vecResult.clear();
    if (!g_bActive) return false;
    CCallWordsScope callWords(pCallWords);
    CClaimedWorker worker;
    CMainSystem* pEngine = worker ? worker->Engine() : nullptr;
    if (!pEngine) return false;
    int nCount = pEngine->ProcessAGBK(sText, bPOStagged, true);
    const result_t* pRecords = pEngine->GetResult(&nCount);
    if (pRecords && nCount > 0) vecResult.assign(pRecords, pRecords + nCount);
    // Also true with an empty vecResult, when the text gave no records.
    return true;
}

std::string SegmentTextGBK(const char* sText, int bPOStagged)
{
    if (!g_bActive) return std::string();
    CClaimedWorker worker;
    CMainSystem* pEngine = worker ? worker->Engine() : nullptr;
    if (!pEngine) return std::string();
    size_t nLen = 0;
    const char* sResult = pEngine->ProcessGBK(sText, bPOStagged, true, nLen);
    return sResult ? std::string(sResult, nLen) : std::string();
}
