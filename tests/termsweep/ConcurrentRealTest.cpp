// Eight threads scan on instances of two keyword sets while another thread
// imports into a third set again and again; every result equals the one of
// a single-threaded run (run under ThreadSanitizer in CI).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "RealFixture.h"
#include "TermSweep/TermSweep.h"

namespace {

const std::vector<std::string>& Sentences()
{
    static const std::vector<std::string> vec = {
        "警方在边境查获一批走私枪支。",
        "警方破獲一宗非法販賣槍支和彈藥的案件。",
        "有人在网上公开兜售大,麻和冰.毒。",
        "这些人宣传法论功的歪理邪说。",
        "他们在酒吧里进行毒品交易。",
        "今天的天气很好，没有下雨。",
        "早上坐地铁上班，晚上坐公交车回家。",
        "这条高速公路明年通车。",
        "这下我们可遇到大麻烦了。",
        "社区表彰了一批好人好事。",
    };
    return vec;
}

TEST(TermSweepConcurrent, ScansOnTwoSetsWhileAThirdIsImported)
{
    tstest::RealFolder folder;
    tstest::RealStart start(folder);
    ASSERT_TRUE(start.Ok());
    CTermSweepData first(folder.Data().c_str(), 0), second(folder.Data().c_str(), 1), third(folder.Data().c_str(), 2);
    ASSERT_GT(first.ImportUserDict(folder.TermFile("evasion-terms.txt").c_str(), true, false), 0);
    ASSERT_GT(second.ImportUserDict(folder.TermFile("other-terms.txt").c_str(), true, false), 0);
    const std::string sThirdFile = folder.TermFile("other-terms.txt");

    auto scanAll = [](CTermSweep& sweep) {
        std::vector<std::string> vec;
        for (const std::string& s : Sentences()) {
            _tScanResult result;
            vec.push_back(sweep.ScanDetail(s.c_str(), result, 0));
        }
        return vec;
    };
    CTermSweep oneFirst(&first), oneSecond(&second);
    const std::vector<std::string> expectFirst = scanAll(oneFirst), expectSecond = scanAll(oneSecond);
    ASSERT_FALSE(expectFirst[0].empty());
    ASSERT_FALSE(expectSecond[5].empty());

    std::atomic<bool> bStop{false};
    std::atomic<int> nImports{0};
    std::thread importer([&] {
        while (!bStop) {
            third.ImportUserDict(sThirdFile.c_str(), true, true);
            ++nImports;
        }
    });
    std::vector<std::thread> threads;
    std::atomic<int> nMismatches{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            CTermSweepData& data = t % 2 ? second : first;
            CTermSweep sweep(&data);
            // Until an import has ended too, so the scans overlap one.
            for (int round = 0; round < 3 || nImports == 0; ++round)
                if (scanAll(sweep) != (t % 2 ? expectSecond : expectFirst)) ++nMismatches;
        });
    for (std::thread& t : threads) t.join();
    bStop = true;
    importer.join();
    EXPECT_EQ(nMismatches, 0);
    EXPECT_GT(nImports, 0);
    // One instance shared by threads: each thread reads its own result text.
    CTermSweep shared(&first);
    std::vector<std::thread> sharing;
    for (int t = 0; t < 4; ++t)
        sharing.emplace_back([&] {
            for (int round = 0; round < 3; ++round)
                if (scanAll(shared) != expectFirst) ++nMismatches;
        });
    for (std::thread& t : sharing) t.join();
    EXPECT_EQ(nMismatches, 0);
}

}  // namespace
