#include "Utility/BufferManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

TEST(BufferManager, FreesOldestTenThousandOnceMoreThanTwentyThousandHeld)
{
    CBufferManager store;
    char* pFirst = store.AddBuffer("first");
    for (int i = 1; i < 19999; ++i) store.AddBuffer("x");
    ASSERT_EQ(store.Count(), 19999u);
    store.AddBuffer("x");
    char* pLast = store.AddBuffer("last before pass");
    EXPECT_EQ(store.Count(), 20001u);
    EXPECT_STREQ(pFirst, "first");  // nothing freed yet

    char* pNew = store.AddBuffer("after pass");
    EXPECT_EQ(store.Count(), 10002u);
    EXPECT_STREQ(pLast, "last before pass");
    EXPECT_STREQ(pNew, "after pass");
}

TEST(BufferManager, ConstTextIsCopiedAndWritableBlockIsTaken)
{
    CBufferManager store;
    char text[] = "mine";
    char* pCopy = store.AddBuffer(static_cast<const char*>(text));
    EXPECT_NE(pCopy, text);
    EXPECT_STREQ(pCopy, "mine");

    char* pOwned = new char[4]{'a', 'b', 'c', 0};
    EXPECT_EQ(store.AddBuffer(pOwned), pOwned);
    EXPECT_EQ(store.AddBuffer(static_cast<char*>(nullptr)), nullptr);
    EXPECT_STREQ(store.AddBuffer(static_cast<const char*>(nullptr)), "");

    const int records[3] = {7, 8, 9};
    int* pRecords = reinterpret_cast<int*>(store.AddBuffer(records, sizeof(records)));
    EXPECT_EQ(pRecords[2], 9);
    EXPECT_EQ(store.Count(), 5u);
}

TEST(BufferManager, DestructorAndAllClearFreeEveryBlock)
{
    // Leak detection under ASan shows any block left behind.
    {
        CBufferManager store;
        for (int i = 0; i < 5; ++i) store.AddBuffer("block");
    }
    CBufferManager store;
    for (int i = 0; i < 5; ++i) store.AddBuffer("block");
    store.ReleaseBuf(true);
    EXPECT_EQ(store.Count(), 5u);  // emptied entries stay listed
    EXPECT_STREQ(store.AddBuffer("again"), "again");
}

TEST(BufferManager, ConcurrentAdditionsKeepRecentBlocksValid)
{
    CBufferManager store;
    auto worker = [&store](char c) {
        for (int i = 0; i < 30000; ++i) {
            char text[2] = {c, 0};
            char* p = store.AddBuffer(static_cast<const char*>(text));
            ASSERT_EQ(p[0], c);
        }
    };
    std::thread a(worker, 'a'), b(worker, 'b'), c(worker, 'c');
    a.join();
    b.join();
    c.join();
    EXPECT_LE(store.Count(), 20000u + 3u);
}

}  // namespace
