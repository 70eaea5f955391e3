// A stop while other threads are inside calls: calls that got in finish on
// live tables, calls that come after the stop began answer as before
// start-up, and the stop returns after the last call in flight.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KALPEDataFolder.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "MORVALE/System/SegmenterCall.h"

namespace {

using kalpetest::DataFolder;

const char* const kText = "我们爱北京，中国人民很好。中国人民爱北京";

struct Answers {
    std::string sTagged, sTokens, sKeyWords, sFrequencies, sFiner;
    int nRecords = 0;
    std::vector<result_t> vecGBK;
};

Answers Ask()
{
    Answers a;
    a.sTagged = KALPE_ParagraphProcess(kText, 1);
    result_t* pRecords = KALPE_ParagraphProcessA(kText, &a.nRecords, true);
    if (!pRecords) a.nRecords = -1;
    a.sTokens = KALPE_Tokenizer4IR(kText, true);
    a.sKeyWords = KALPE_GetKeyWords(kText, 5, 1);
    a.sFrequencies = KALPE_WordFreqStat(kText, false);
    const char* sFiner = KALPE_FinerSegment("中国人民");
    a.sFiner = sFiner ? sFiner : "(null)";
    SegmentGBK(kText, a.vecGBK);
    return a;
}

bool Same(const Answers& a, const Answers& b)
{
    bool bSameRecords = a.vecGBK.size() == b.vecGBK.size();
    for (size_t i = 0; bSameRecords && i < a.vecGBK.size(); ++i)
        bSameRecords = a.vecGBK[i].start == b.vecGBK[i].start && a.vecGBK[i].length == b.vecGBK[i].length;
    return bSameRecords && a.sTagged == b.sTagged && a.sTokens == b.sTokens && a.sKeyWords == b.sKeyWords &&
           a.sFrequencies == b.sFrequencies && a.sFiner == b.sFiner && a.nRecords == b.nRecords;
}

TEST(KALPEExit, StopAndStartWhileConcurrentCallsRun)
{
    DataFolder data;
    const Answers notStarted = Ask();
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage;
    const Answers live = Ask();
    ASSERT_FALSE(live.sTagged.empty());
    ASSERT_GT(live.nRecords, 0);
    ASSERT_FALSE(live.sKeyWords.empty());
    ASSERT_FALSE(live.vecGBK.empty());

    std::mutex startLock;
    std::atomic<bool> bDone{false};
    std::atomic<int> nWrong{0}, nLive{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !bDone; ++i) {
                if ((i + t) % 2 == 0) {
                    // Held as one call, so that the answers in the store can
                    // be read before a stop frees it: a stop that begins in
                    // here waits, and one that began before turns it away.
                    CSegmenterCall hold;
                    if (hold) {
                        if (!Same(Ask(), live)) ++nWrong;
                        ++nLive;
                        continue;
                    }
                    // Stopped: with no start-up meanwhile, every call
                    // answers as before start-up.
                    std::unique_lock<std::mutex> noStart(startLock, std::try_to_lock);
                    if (noStart && !g_bActive) {
                        if (!Same(Ask(), notStarted)) ++nWrong;
                    }
                } else {
                    // Alone, each call finds its own way in or out; only
                    // what needs no store is read.
                    int nCount = -1;
                    KALPE_ParagraphProcessA(kText, &nCount, true);
                    if (nCount != 0 && nCount != live.nRecords) ++nWrong;
                    KALPE_ParagraphProcess(kText, 1);
                    KALPE_Tokenizer4IR(kText, true);
                    KALPE_GetKeyWords(kText, 5, 0);
                    KALPE_WordFreqStat(kText, true);
                    KALPE_FinerSegment("中国人民");
                    KALPE_GetLastErrorMsg();
                    std::vector<result_t> vecRecords;
                    if (SegmentGBK(kText, vecRecords) && vecRecords.size() != live.vecGBK.size()) ++nWrong;
                }
            }
        });
    }
    for (int n = 0; n < 20; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        EXPECT_EQ(KALPE_Exit(), 1);
        EXPECT_EQ(g_pCoreDict, nullptr);
        EXPECT_EQ(g_pBufManager, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> lock(startLock);
        ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage;
    }
    bDone = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(nWrong.load(), 0);
    EXPECT_GT(nLive.load(), 0);
    EXPECT_EQ(KALPE_Exit(), 1);
}

}  // namespace
