#include "TermSweep/API/TermSweepState.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

#include "BrowseDir/BrowseDir.h"
#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "TermSweep/TermSweepTables.h"
#include "Utility/BufferManager.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"

namespace termsweep {

namespace {

// Start and stop run one at a time.
std::mutex s_startLock;

// Guarded by s_callLock: the started flag and the calls in flight.
std::mutex s_callLock;
std::condition_variable s_callsDone;
bool s_bStarted = false;
int s_nCalls = 0;

// Fixed between a start and the next stop.
std::string s_sDataDir;
std::atomic<int> s_nEncodeType{0};   // read by the last-error call at any time
bool s_bOwnModel = false;   // the encoding model was loaded by this start
std::unique_ptr<CBrowseDir> s_pBrowser;

// Guarded by g_mutexQS.
std::mutex g_mutexQS;
std::vector<std::shared_ptr<CTermSweepWorker>> g_vecTermSweep;

// Starts so far: a thread's kept results of an earlier start are dropped.
std::atomic<unsigned> s_nStarts{0};

// The calling thread's copy of its last result on each handle.
constexpr size_t kPruneFloor = 16;
struct KeptResults {
    std::unordered_map<int, std::string> mapResults;
    unsigned nStart = 0;
    size_t nPruneAt = kPruneFloor;
};
thread_local KeptResults t_kept;
// Keyword sets by filter index: any int a host names, so not a vector.
std::map<int, std::unique_ptr<CTermSweepData>> g_mapKeyData;

bool Started()
{
    std::lock_guard<std::mutex> lock(s_callLock);
    return s_bStarted;
}

// Everything a start made, in reverse order; the segmenter use is dropped
// when bSegmenter.
void Release(bool bSegmenter)
{
    std::vector<std::shared_ptr<CTermSweepWorker>> vecWorkers;
    std::map<int, std::unique_ptr<CTermSweepData>> mapSets;
    {
        std::lock_guard<std::mutex> lock(g_mutexQS);
        vecWorkers.swap(g_vecTermSweep);
        mapSets.swap(g_mapKeyData);
    }
    vecWorkers.clear();
    mapSets.clear();
    s_pBrowser.reset();
    if (s_bOwnModel) CodeTrans_Destroy();
    s_bOwnModel = false;
    TermSweepTablesStop();
    if (bSegmenter) SegmenterRelease();
}

}  // namespace

void Fail(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

int Start(const char* sInitDirPath, int nEncodeType)
{
    std::lock_guard<std::mutex> start(s_startLock);
    if (Started()) return 1;
    std::string sFolder;
    if (sInitDirPath && *sInitDirPath)
        GetAnsiFilename(sInitDirPath, sFolder);
    else
        sFolder = WorkingFolder();
    g_sLastErrorMessage.SetWithHostText("default path is ", sFolder);
    WriteLog(g_sLastErrorMessage.str());
    if (!SegmenterUse(sFolder.c_str())) {
        FailWithHostText("Error Init MORVALE from ", sFolder);
        return 0;
    }
    s_nEncodeType = nEncodeType;
    s_sDataDir = sFolder + "/Data";
    // The translator logs the file it could not load.
    if (!TermSweepTablesStart(s_sDataDir.c_str(), nEncodeType)) {
        Release(true);
        return 0;
    }
    // No walker threads: the walker waits for each at once, so they only
    // add a thread start per folder, milliseconds each on a busy machine.
    s_pBrowser.reset(new CBrowseDir(0));
    // Another part of the library may have loaded the model already; it
    // keeps it then.
    if (!g_pstTrieTable) {
        const std::string sModel = s_sDataDir + "/CodeTrans.model";
        if (CodeTrans_Initialize(sModel.c_str()) != 0) {
            Release(true);
            g_sLastErrorMessage.SetWithHostText("Failed read ", sModel);
            return 0;
        }
        s_bOwnModel = true;
    }
    {
        std::lock_guard<std::mutex> lock(s_callLock);
        s_bStarted = true;
        ++s_nStarts;
    }
    NewInstance(0);
    return 1;
}

void Stop()
{
    std::lock_guard<std::mutex> start(s_startLock);
    {
        std::unique_lock<std::mutex> lock(s_callLock);
        if (!s_bStarted) return;
        s_bStarted = false;
        // Calls that got in before the flag went down finish on live tables.
        s_callsDone.wait(lock, [] { return s_nCalls == 0; });
    }
    Release(true);
}

CCall::CCall()
{
    std::lock_guard<std::mutex> lock(s_callLock);
    m_bIn = s_bStarted;
    if (m_bIn) ++s_nCalls;
}

CCall::~CCall()
{
    if (!m_bIn) return;
    std::lock_guard<std::mutex> lock(s_callLock);
    if (--s_nCalls == 0) s_callsDone.notify_all();
}

int NewInstance(int nFilterIndex)
{
    if (!Started()) {
        Fail("Not Init, no operation!");
        return -1;
    }
    if (nFilterIndex < 0) {
        Fail("nFilterIndex is negative!");
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_mutexQS);
    // A set that fails to load stays, empty; it is not loaded again.
    std::unique_ptr<CTermSweepData>& pSet = g_mapKeyData[nFilterIndex];
    if (!pSet) pSet.reset(new CTermSweepData(s_sDataDir.c_str(), nFilterIndex));
    g_vecTermSweep.push_back(std::make_shared<CTermSweepWorker>(pSet.get(), s_sDataDir));
    return static_cast<int>(g_vecTermSweep.size()) - 1;
}

int DeleteInstance(int handle)
{
    std::shared_ptr<CTermSweepWorker> pWorker;   // freed after the lock, or by the last call holding it
    std::lock_guard<std::mutex> lock(g_mutexQS);
    if (handle < 0 || static_cast<size_t>(handle) >= g_vecTermSweep.size()) {
        Fail("QS_DeleteInstance  argument(handle " + std::to_string(handle) + ") is invalid!");
        return 0;
    }
    pWorker.swap(g_vecTermSweep[static_cast<size_t>(handle)]);
    return 1;
}

std::shared_ptr<CTermSweepWorker> Worker(int handle)
{
    std::shared_ptr<CTermSweepWorker> pWorker;
    bool bValid = false;
    if (Started()) {
        std::lock_guard<std::mutex> lock(g_mutexQS);
        bValid = handle >= 0 && static_cast<size_t>(handle) < g_vecTermSweep.size();
        if (bValid) pWorker = g_vecTermSweep[static_cast<size_t>(handle)];
    }
    if (!bValid) Fail("GetTermSweepWorker  argument(handle " + std::to_string(handle) + ") is invalid!");
    if (!pWorker) Fail("TermSweeper not init!");
    return pWorker;
}

std::shared_ptr<CTermSweepWorker> FirstWorker()
{
    std::lock_guard<std::mutex> lock(g_mutexQS);
    return g_vecTermSweep.empty() ? nullptr : g_vecTermSweep[0];
}

const char* KeepResult(int handle, const char* sText)
{
    if (!sText) return nullptr;
    KeptResults& kept = t_kept;
    const unsigned nStart = s_nStarts.load();
    if (kept.nStart != nStart) {
        kept.mapResults.clear();
        kept.nStart = nStart;
        kept.nPruneAt = kPruneFloor;
    }
    if (kept.mapResults.size() >= kept.nPruneAt) {
        // The results of deleted instances go, as the list doubles: a host
        // that makes, uses and deletes instances does not grow it.
        std::lock_guard<std::mutex> lock(g_mutexQS);
        for (auto it = kept.mapResults.begin(); it != kept.mapResults.end();) {
            const bool bLive = it->first >= 0 && static_cast<size_t>(it->first) < g_vecTermSweep.size() &&
                               g_vecTermSweep[static_cast<size_t>(it->first)];
            it = bLive ? std::next(it) : kept.mapResults.erase(it);
        }
        kept.nPruneAt = std::max(kPruneFloor, 2 * kept.mapResults.size());
    }
    std::string& sSlot = kept.mapResults[handle];
    sSlot = sText;
    return sSlot.c_str();
}

size_t KeptResultCount() { return t_kept.mapResults.size(); }

const std::string& DataDir() { return s_sDataDir; }
int EncodeType() { return s_nEncodeType; }
std::mutex& QSMutex() { return g_mutexQS; }
CBrowseDir& Browser() { return *s_pBrowser; }

const char* LastErrorText()
{
    const std::string sText = GetLastErrorText(s_nEncodeType == 1);
    // The store only inside a call: a stop waits for it before freeing the store.
    CCall call;
    if (call && g_pBufManager) return g_pBufManager->AddBuffer(sText.c_str());
    thread_local std::string sCopy;
    sCopy = sText;
    return sCopy.c_str();
}

std::string AnsiName(const char* sFilename)
{
    std::string sAnsi;
    GetAnsiFilename(sFilename ? sFilename : "", sAnsi);
    return sAnsi;
}

}  // namespace termsweep
