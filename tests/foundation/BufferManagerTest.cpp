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

// Under the sanitizers this shows the release pass and concurrent additions
// neither race nor lose a block. (A block is promised only for the next
// 10,000 additions, so a worker cannot safely re-read its own blocks while the
// others go on adding.)
TEST(BufferManager, ConcurrentAdditionsAndReleasePasses)
{
    CBufferManager store;
    auto worker = [&store](char c) {
        const char text[2] = {c, 0};
        for (int i = 0; i < 30000; ++i) store.AddBuffer(text);
    };
    std::thread a(worker, 'a'), b(worker, 'b'), c(worker, 'c');
    a.join();
    b.join();
    c.join();
    EXPECT_GT(store.Count(), 0u);
    EXPECT_LT(store.Count(), 90000u);  // passes ran
    char* pLast = store.AddBuffer("last");
    for (int i = 0; i < 9999; ++i) store.AddBuffer("x");
    EXPECT_STREQ(pLast, "last");
}

}  // namespace
