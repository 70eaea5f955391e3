#include "MORVALE/System/SegmenterCall.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "MORVALE/System/SegGlobal.h"

namespace {

// Calls that have entered (or are checking the flag). Entering raises the
// count before reading g_bActive and the stop clears g_bActive before
// reading the count (both sequentially consistent), so either the call sees
// the stop or the stop sees the call.
std::atomic<int> s_nInFlight{0};
std::mutex s_hDrained;
std::condition_variable s_cvDrained;
thread_local int t_nDepth = 0;

void Leave()
{
    if (s_nInFlight.fetch_sub(1) == 1) {
        // Under the lock, so that a stop between its test and its wait
        // cannot miss the news.
        std::lock_guard<std::mutex> lock(s_hDrained);
        s_cvDrained.notify_all();
    }
}

}  // namespace

CSegmenterCall::CSegmenterCall()
{
    if (t_nDepth > 0) {
        ++t_nDepth;
        m_bIn = true;
        return;
    }
    s_nInFlight.fetch_add(1);
    if (!g_bActive.load()) {
        Leave();
        return;
    }
    t_nDepth = 1;
    m_bIn = true;
}

CSegmenterCall::~CSegmenterCall()
{
    if (m_bIn && --t_nDepth == 0) Leave();
}

bool SegmenterTablesLive() { return t_nDepth > 0 || g_bActive.load(); }

void WaitForCallsInFlight()
{
    const int nOwn = t_nDepth > 0 ? 1 : 0;
    std::unique_lock<std::mutex> lock(s_hDrained);
    s_cvDrained.wait(lock, [nOwn] { return s_nInFlight.load() <= nOwn; });
}
