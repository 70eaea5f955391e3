/*
 * Runs a reader-writer lock on real threads and watches it through atomic flags and counters.
 * Readers are parked inside until bRelease, so the test can see them all inside at once and then
 * see a writer held back. A second part turns the roles round, with the writer inside and a reader
 * waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "Utility/SpreadSharedMutex.h"

namespace {

// Readers on more threads than the lock has slots share it at once; a writer
// waits for every one of them and keeps new readers out until it is done.
TEST(SpreadSharedMutex, ThreadSharedLocksAndWriterExcludesAll)
{
    CSpreadSharedMutex lock;
    const int kReaders = 20;
    std::atomic<int> nInside{0}, nMost{0};
    std::atomic<bool> bRelease{false}, bWriting{false};
    std::atomic<int> nSawWriter{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&] {
            std::shared_lock<CSpreadSharedMutex> shared(lock);
            const int n = ++nInside;
            // Raises nMost to n unless a larger value is there; a failed exchange reloads m, so
            // the loop ends in either case.
            for (int m = nMost; n > m && !nMost.compare_exchange_weak(m, n);) {}
            while (!bRelease) std::this_thread::yield();
            --nInside;
        });
    while (nMost < kReaders) std::this_thread::yield();
    std::thread writer([&] {
        std::unique_lock<CSpreadSharedMutex> unique(lock);
        nSawWriter = nInside.load();
        bWriting = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bWriting = false;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(bWriting) << "the writer went in beside readers";
    bRelease = true;
    for (std::thread& t : readers) t.join();
    writer.join();
    EXPECT_EQ(nMost, kReaders);
    // The writer read nInside while holding the lock, so 0 means that the last reader had left.
    EXPECT_EQ(nSawWriter, 0);

    std::atomic<bool> bReaderInDuringWrite{false};
    {
        std::unique_lock<CSpreadSharedMutex> unique(lock);
        bWriting = true;
        std::thread reader([&] {
            std::shared_lock<CSpreadSharedMutex> shared(lock);
            bReaderInDuringWrite = bWriting.load();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Cleared before the unlock, so a reader that waited properly reads false.
        bWriting = false;
        unique.unlock();
        reader.join();
    }
    EXPECT_FALSE(bReaderInDuringWrite);
}

}  // namespace
