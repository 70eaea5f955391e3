// Different handles classify from different threads at once, while another
// thread adds instances.

#include "../../include/LayerSort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "LayerSortData.h"

namespace fs = std::filesystem;

namespace {

TEST(LayerSortThreads, ConcurrentClassifyWhileAddingInstances)
{
    const auto vecTrain = layersorttest::ManPages(corpus::Split::Train, 20);
    auto vecHeldOut = layersorttest::ManPages(corpus::Split::HeldOut, 0);
    // Both page sets are empty where the manual pages are not installed, so the test skips before
    // any handle is set up.
    if (vecTrain.empty() || vecHeldOut.empty()) GTEST_SKIP() << "manpages-zh is not installed";
    if (vecHeldOut.size() > 24) vecHeldOut.resize(24);
    layersorttest::DataRoot root;
    ASSERT_EQ(LayerSort_Init(root.Path().c_str(), 1), 1);
    for (const corpus::Document& doc : vecTrain) ASSERT_EQ(LayerSort_AddTrain(doc.sGroup.c_str(), doc.sText.c_str(), 0), 1);
    ASSERT_EQ(LayerSort_Train(0), 1) << LayerSort_GetLastErrorMsg();
    // Handles 1 to 4 load copies of channel 0's files.
    const int kThreads = 4;
    for (int h = 1; h <= kThreads; ++h) {
        // The returned handle must equal h, because the file names below and the classify calls
        // both build on h. Another instance made before this loop would shift the numbers.
        ASSERT_EQ(LayerSort_NewInstance(1000), h);
        for (const fs::directory_entry& e : fs::directory_iterator(root.Folder())) {
            const std::string sName = e.path().filename().string();
            // "Channel0_" has nine characters, so substr(9) keeps what follows it and Channel0_x
            // becomes Channel1_x for handle 1. The copies land in the folder being walked, and
            // this prefix test passes over them if the iterator meets them.
            if (sName.rfind("Channel0_", 0) == 0)
                fs::copy_file(e.path(), root.Folder() + "Channel" + std::to_string(h) + "_" + sName.substr(9));
        }
        ASSERT_EQ(LayerSort_LoadTrainResult(h), 1) << LayerSort_GetLastErrorMsg();
    }
    ASSERT_EQ(LayerSort_LoadTrainResult(0), 1);
    std::vector<std::string> vecExpected;
    // The reference comes from handle 0 on this thread before the others start, and is kept as
    // string copies.
    for (const corpus::Document& doc : vecHeldOut) vecExpected.push_back(LayerSort_ClassifyEx(doc.sText.c_str(), 0));

    // Sized before the threads start and never resized after that. Each thread appends only to its
    // own element, so no lock is needed.
    std::vector<std::vector<std::string>> vecResults(kThreads);
    std::atomic<int> nRunning{kThreads};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t)
        vecThreads.emplace_back([&, t] {
            for (const corpus::Document& doc : vecHeldOut) {
                const char* sRanked = LayerSort_ClassifyEx(doc.sText.c_str(), t + 1);
                // Building a std::string from a null pointer is undefined, so a null result is
                // stored as text and shows up as a mismatch.
                vecResults[t].push_back(sRanked ? sRanked : "(null)");
            }
            --nRunning;
        });
    int nAdded = 0;
    std::thread adder([&] {
        // Ends once the last classifying thread has counted itself out, or after 500 added
        // instances.
        while (nRunning > 0 && nAdded < 500) {
            if (LayerSort_NewInstance(10) > 0) ++nAdded;
            GetWorker(nAdded);
            std::this_thread::yield();
        }
    });
    for (std::thread& t : vecThreads) t.join();
    // nAdded is a plain int written by the adder, so it may be read only after this join.
    // LayerSort_Exit must also wait until no thread is using a handle.
    adder.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(vecResults[t], vecExpected) << "thread " << t;
    EXPECT_GT(nAdded, 0);
    LayerSort_Exit();
}

}  // namespace
