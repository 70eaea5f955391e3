// The rule engine's instance table: start and stop, handles that only grow,
// bad and deleted handles, sets kept alive by their holders, and handles
// created, deleted and looked up from many threads (run under
// ThreadSanitizer in CI: "*Concurrent*").

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "QOB/QOB_API.h"
#include "QOBFixture.h"
#include "MORVALE/API/KALPE_Shared.h"

namespace {

TEST(RuleEngine, StartInstancesAndStop)
{
    // Before the start.
    EXPECT_EQ(nullptr, GetQOBWorker(0));
    EXPECT_EQ("GetQOBWorker  argument(handle 0) is invalid!", g_sLastErrorMessage.str());
    EXPECT_STREQ("GetQOBWorker  argument(handle 0) is invalid!", QOB_GetLastErrorMsg());
    QOB_Exit();
    EXPECT_EQ(-1, QOB_NewInstance(0));
    EXPECT_EQ("Not Init, no operation!", g_sLastErrorMessage.str());
    EXPECT_EQ(-1, QOB_ImportRule(qobtest::RuleFile("small.xml").c_str(), true, 0));
    // A folder the segmenter cannot start from is named as the host gave it.
    EXPECT_EQ(-1, QOB_Init(u8"/no/such/文件夹"));
    EXPECT_STREQ(u8"Error Init MORVALE from /no/such/文件夹", QOB_GetLastErrorMsg());

    qobtest::RealDataRoot root;
    {
        CQOB seven(root.Data().c_str(), 7);
        ASSERT_EQ(1, seven.ImportRule(qobtest::RuleFile("small.xml").c_str(), true));
    }
    ASSERT_EQ(1, QOB_Init(root.Path().c_str())) << g_sLastErrorMessage;
    EXPECT_EQ(root.Data(), g_sDataPath);
    std::shared_ptr<CQOB> pFirst = GetQOBWorker(0);
    ASSERT_TRUE(pFirst);
    EXPECT_EQ(0, pFirst->m_nQOB_ID);
    EXPECT_EQ(root.Data(), pFirst->m_sPath);
    EXPECT_EQ(1, QOB_NewInstance(7));
    ASSERT_TRUE(GetQOBWorker(1));
    EXPECT_EQ(4u, GetQOBWorker(1)->m_nRuleCount);
    EXPECT_EQ(2, QOB_NewInstance(98));  // no file: an empty set
    EXPECT_EQ(0u, GetQOBWorker(2)->m_nRuleCount);

    EXPECT_EQ(1, QOB_DeleteInstance(1));
    EXPECT_EQ(1, QOB_DeleteInstance(1));
    g_sLastErrorMessage = "before";
    EXPECT_EQ(nullptr, GetQOBWorker(1));
    EXPECT_EQ("before", g_sLastErrorMessage.str());
    EXPECT_EQ(0, QOB_DeleteInstance(99));
    EXPECT_EQ("QOB_DeleteInstance  argument(handle 99) is invalid!", g_sLastErrorMessage.str());
    EXPECT_EQ(-1, QOB_ImportRule(qobtest::RuleFile("small.xml").c_str(), true, 1));
    EXPECT_EQ("GetQOBWorker  argument(handle 1) is invalid!", g_sLastErrorMessage.str());
    EXPECT_EQ(3, QOB_NewInstance(0));  // handles are never reused

    EXPECT_EQ(1, QOB_ImportRule(qobtest::RuleFile("small.xml").c_str(), true, 0));
    EXPECT_EQ(4u, pFirst->m_nRuleCount);
    // The holder keeps its set after the handle is deleted.
    EXPECT_EQ(1, QOB_DeleteInstance(0));
    EXPECT_NE(std::string::npos, std::string(pFirst->GetItem(0)).find("\"no\""));

    g_sLastErrorMessage = qobtest::Gbk(u8"规则错误");
    EXPECT_STREQ(u8"规则错误", QOB_GetLastErrorMsg());

    QOB_Exit();
    EXPECT_EQ(nullptr, GetQOBWorker(2));
    EXPECT_EQ(-1, QOB_NewInstance(0));
    // After a restart the table starts again at 0, on the saved set 0.
    ASSERT_EQ(1, QOB_Init(root.Path().c_str()));
    ASSERT_TRUE(GetQOBWorker(0));
    EXPECT_EQ(4u, GetQOBWorker(0)->m_nRuleCount);
    EXPECT_EQ(nullptr, GetQOBWorker(1));
    // A second start keeps the folders and opens the next handle on set 0.
    EXPECT_EQ(1, QOB_Init("/no/such/folder"));
    EXPECT_EQ(root.Data(), g_sDataPath);
    ASSERT_TRUE(GetQOBWorker(1));
    EXPECT_EQ(0, GetQOBWorker(1)->m_nQOB_ID);
    EXPECT_EQ(4u, GetQOBWorker(1)->m_nRuleCount);
    EXPECT_EQ(2, QOB_NewInstance(7));
    QOB_Exit();
    EXPECT_EQ(nullptr, GetQOBWorker(0));
}

TEST(RuleEngine, StartsFromTheWorkingFolderWithoutAFolder)
{
    qobtest::RealDataRoot root;
    for (const char* sFolder : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(sFolder ? "empty" : "null");
        qvtest::InFolder here(root.Path());
        ASSERT_EQ(1, QOB_Init(sFolder)) << g_sLastErrorMessage;
        EXPECT_EQ(root.Data(), g_sDataPath);
        ASSERT_TRUE(GetQOBWorker(0));
        EXPECT_EQ(0, GetQOBWorker(0)->m_nQOB_ID);
        // A type without a rule file still gets its handle, with the loader's message.
        EXPECT_EQ(1, QOB_NewInstance(98));
        EXPECT_EQ("Cannot read file " + root.Data() + "/QOB_98.rule", g_sLastErrorMessage.str());
        ASSERT_TRUE(GetQOBWorker(1));
        EXPECT_EQ(0u, GetQOBWorker(1)->m_nRuleCount);
        QOB_Exit();
    }
}

TEST(RuleEngine, SharesTheSegmenterWithOtherComponents)
{
    qobtest::RealDataRoot root, other;
    ASSERT_EQ(1, SegmenterUse(root.Path().c_str()));
    const std::string sDefault = g_sDefaultDir, sData = g_sDataPath;
    const int nCode = g_nEncodeType;
    ASSERT_EQ(1, QOB_Init(other.Path().c_str()));
    EXPECT_EQ(sDefault, g_sDefaultDir);
    EXPECT_EQ(sData, g_sDataPath);
    EXPECT_EQ(nCode, g_nEncodeType);
    QOB_Exit();
    // The other user still has it.
    EXPECT_FALSE(SegmentTextGBK("中国人民", 1).empty());
    SegmenterRelease();
    EXPECT_TRUE(SegmentTextGBK("中国人民", 1).empty());
}

TEST(RuleEngine, ConcurrentHandles)
{
    qobtest::RealDataRoot root;
    ASSERT_EQ(1, QOB_Init(root.Path().c_str()));
    std::atomic<int> nMaxHandle{0}, nFailures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &nMaxHandle, &nFailures] {
            for (int i = 0; i < 200; ++i) {
                const int nDocType = 1000 + t * 1000 + i;
                const int h = QOB_NewInstance(nDocType);
                if (h < 0) {
                    ++nFailures;
                    continue;
                }
                int nSeen = nMaxHandle.load();
                while (h > nSeen && !nMaxHandle.compare_exchange_weak(nSeen, h)) {
                }
                std::shared_ptr<CQOB> pMine = GetQOBWorker(h);
                if (pMine && pMine->m_nQOB_ID != nDocType) ++nFailures;  // null: deleted by another thread
                // Another thread's handle may be deleted under us; its set stays alive.
                std::shared_ptr<CQOB> pOther = GetQOBWorker((h * 7 + i) % (nMaxHandle.load() + 1));
                if (pOther && pOther->m_nQOB_ID < 0) ++nFailures;
                if (i % 3 == 0) QOB_DeleteInstance((h * 13) % (nMaxHandle.load() + 1));
                if (QOB_DeleteInstance(h) != 1) ++nFailures;
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(0, nFailures.load());
    EXPECT_EQ(8 * 200, nMaxHandle.load());  // every handle distinct, none reused
    QOB_Exit();
}

}  // namespace
