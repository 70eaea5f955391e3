// Scoring from many threads at once, and a stop while calls are in flight.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "MoodLens.h"
#include "MoodLensFixture.h"

namespace {

std::vector<std::string> Sentences()
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/data/sentiment/dev.txt");
    std::vector<std::string> vec;
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::string sGbk;
        UTF8ToANSI(sLine.substr(sLine.rfind('\t') + 1).c_str(), sGbk);
        vec.push_back(sGbk);
    }
    return vec;
}

TEST(MoodLensConcurrent, EightThreadsMatchOne)
{
    moodtest::MoodFolder folder(true);
    ASSERT_EQ(ST_Init(folder.Root().c_str(), 0), 1) << ST_GetLastErrorMsg();
    const std::vector<std::string> vec = Sentences();
    std::vector<double> vecPoint;
    std::vector<std::string> vecXml;
    for (const std::string& s : vec) {
        vecPoint.push_back(ST_GetSentimentPoint(s.c_str()));
        vecXml.push_back(ST_GetSentencePoint(s.c_str()));
    }
    std::atomic<int> nMismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (size_t k = 0; k < vec.size(); ++k) {
                const size_t i = (k + static_cast<size_t>(t) * 25) % vec.size();
                if (ST_GetSentimentPoint(vec[i].c_str()) != vecPoint[i]) ++nMismatches;
                if (vecXml[i] != ST_GetSentencePoint(vec[i].c_str())) ++nMismatches;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(nMismatches.load(), 0);
    ST_Exit();
}

TEST(MoodLensConcurrent, ExitWaitsForCallsInFlight)
{
    moodtest::MoodFolder folder(true);
    ASSERT_EQ(ST_Init(folder.Root().c_str(), 0), 1) << ST_GetLastErrorMsg();
    const std::vector<std::string> vec = Sentences();
    std::vector<double> vecPoint;
    for (const std::string& s : vec) vecPoint.push_back(ST_GetSentimentPoint(s.c_str()));
    // Numbers, not returned strings: those die with the stop.
    std::atomic<bool> bStop{false};
    std::atomic<int> nCalls{0}, nBad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (size_t i = 0; !bStop; i = (i + 1) % vec.size()) {
                // The score on live tables, or 0 once stopped.
                const double d = ST_GetSentimentPoint(vec[i].c_str());
                if (d != vecPoint[i] && d != 0) ++nBad;
                ++nCalls;
            }
        });
    while (nCalls < 40) std::this_thread::yield();
    EXPECT_EQ(ST_Exit(), 1);
    EXPECT_STREQ(ST_GetSentencePoint(vec[0].c_str()), "");
    bStop = true;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(nBad.load(), 0);
}

// The error text may be asked while the library stops and starts again:
// the segmenter's store, which a stop frees, is used inside live calls only.
TEST(MoodLensConcurrent, ErrorTextAskedAcrossStops)
{
    moodtest::MoodFolder folder(true);
    std::atomic<bool> bStop{false};
    std::atomic<size_t> nAsked{0};
    std::thread reader([&] {
        // Only the call: a text it returns may die with a stop at any time.
        while (!bStop) nAsked += ST_GetLastErrorMsg() != nullptr;
    });
    for (int round = 0; round < 6; ++round) {
        EXPECT_EQ(ST_Init(folder.Root().c_str(), 0), 1);
        ST_Exit();
    }
    bStop = true;
    reader.join();
    EXPECT_GT(nAsked, 0u);
}

}  // namespace
