// The C interface under threads (run under ThreadSanitizer in CI): one
// handle shared by eight threads, instances made and deleted while others
// scan, eight folder-scan workers, and a stop with calls in flight.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "QSFixture.h"

namespace {

using tstest::QSStart;
using tstest::Text;

const std::vector<std::string>& Sentences()
{
    static const std::vector<std::string> vec = {
        "警方在边境查获一批走私枪支。", "有人在网上公开兜售大,麻和冰.毒。", "他们在酒吧里进行毒品交易。",
        "他们参加公益活动。",    "警方破獲一宗非法販賣槍支的案件。",   "今天的天气很好，没有下雨。",
        "有人翻墙上网。",              "zou si qiang zhi",
    };
    return vec;
}

std::vector<std::string> Expected(int handle, int nMode)
{
    std::vector<std::string> vec;
    for (const std::string& s : Sentences()) vec.push_back(Text(QS_ScanDetail(s.c_str(), nMode, handle)));
    return vec;
}

TEST(QSConcurrent, EightThreadsOnHandleZeroEachGetTheirOwnText)
{
    QSStart qs;
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    // Mode 3 as the report checker's batch threads call it, and mode 0.
    for (int nMode : {3, 0}) {
        const std::vector<std::string> vecExpected = Expected(0, nMode);
        std::atomic<int> nWrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 20; ++round) {
                    const size_t i = static_cast<size_t>(t + round) % Sentences().size();
                    const char* sResult = QS_ScanDetail(Sentences()[i].c_str(), nMode, 0);
                    std::this_thread::yield();
                    if (Text(sResult) != vecExpected[i]) ++nWrong;
                }
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(nWrong, 0) << nMode;
    }
}

TEST(QSConcurrent, InstancesMadeAndDeletedWhileOthersScan)
{
    QSStart qs;
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    const std::vector<std::string> vecExpected = Expected(0, 0);
    std::atomic<bool> bStop{false};
    std::atomic<int> nWrong{0}, nLast{0};
    std::thread maker([&] {
        while (!bStop) {
            const int handle = QS_NewInstance(0);
            nLast = handle;
            QS_ScanDetail(Sentences()[0].c_str(), 0, handle);
            QS_DeleteInstance(handle);
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            const int own = QS_NewInstance(0);
            for (int round = 0; round < 15; ++round) {
                const size_t i = static_cast<size_t>(t + round) % Sentences().size();
                if (Text(QS_ScanDetail(Sentences()[i].c_str(), 0, t % 2 ? own : 0)) != vecExpected[i]) ++nWrong;
                // A handle the maker is deleting: a correct text or null, never a wrong one.
                const char* sOther = QS_ScanDetail(Sentences()[i].c_str(), 0, nLast);
                if (sOther && sOther != vecExpected[i]) ++nWrong;
            }
            QS_DeleteInstance(own);
        });
    for (std::thread& t : threads) t.join();
    bStop = true;
    maker.join();
    EXPECT_EQ(nWrong, 0);
}

TEST(QSConcurrent, EightFolderScanWorkers)
{
    QSStart qs;
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    const std::string sSource = qs.Folder("src"), sDest = qs.folder.dir.File("dest");
    for (int i = 0; i < 24; ++i)
        qs.File("src/f" + std::to_string(i) + ".txt", Sentences()[static_cast<size_t>(i) % 3] + "\n今天天气很好。\n");
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 8, 0, 0), 24);
    const std::string sTable = qvtest::ReadAll(sDest + "/Result.xls");
    size_t nRows = 0;
    for (size_t n = sTable.find("\r\n") + 1; (n = sTable.find('\n', n + 1)) != std::string::npos;) ++nRows;
    EXPECT_EQ(nRows, 24u);
    // Instance 0 took every worker's counts: 8 of each of the three sentences.
    const std::string sStat = qs.folder.dir.File("stat.xls");
    ASSERT_EQ(QS_ScanStat(sStat.c_str(), 0), 1);
    EXPECT_NE(qvtest::ReadAll(sStat).find("\t走私\t违法\t40\t8\n"), std::string::npos);
}

TEST(QSConcurrent, StopWithCallsInFlight)
{
    QSStart qs;
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    const std::vector<std::string> vecExpected = Expected(0, 0);
    std::atomic<int> nWrong{0}, nCalls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const size_t i = static_cast<size_t>(t + round) % Sentences().size();
                const char* sResult = QS_ScanDetail(Sentences()[i].c_str(), 0, 0);
                ++nCalls;
                if (sResult && sResult != vecExpected[i]) ++nWrong;
            }
        });
    while (nCalls < 8) std::this_thread::yield();
    QS_Exit();
    EXPECT_EQ(QS_ScanDetail(Sentences()[0].c_str(), 0, 0), nullptr);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(nWrong, 0);
}

// The error text may be asked while the scanner stops and starts again:
// the store a stop frees is never touched from outside a call.
TEST(QSConcurrent, ErrorTextAskedAcrossStops)
{
    std::atomic<bool> bStop{false};
    std::atomic<size_t> nAsked{0};
    std::thread reader([&] {
        // Only the call: a text it returns may die with a stop at any time.
        while (!bStop) nAsked += QS_GetLastErrorMsg() != nullptr;
    });
    for (int round = 0; round < 6; ++round) {
        QSStart qs;
        EXPECT_TRUE(qs.Ok());
    }
    bStop = true;
    reader.join();
    EXPECT_GT(nAsked, 0u);
}

}  // namespace
