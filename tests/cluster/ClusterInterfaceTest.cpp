/*
 * Drives the clustering interface through its C functions: start-up and its failure codes, limits,
 * adding text and files, result text and folders, and shutdown under load. The interface keeps its
 * state in globals, so the fixture starts it before a test and ends it afterwards, and some tests
 * look straight into theParserCore, nClusParameter and sOutputResult. Content goes in through
 * CLUS_AddContent or CLUS_AddFile and comes back as XML, which the parse helpers take apart. The
 * last tests handle the shared library as a product: its exported symbols, its header under a C
 * compiler and a run through dlopen.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Cluster/API/Cluster.h"
#include "ClusterFixture.h"
#include "ClusterResultParse.h"
#include "QVCluster.h"
#include "Utility/Process.h"

namespace {

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct ClusterInterfaceTest : ::testing::Test {
    clustertest::DataFolder folder;
    void SetUp() override
    {
        // -2 is the good outcome here: the folder has no CodeTrans.model, so the encoding model
        // fails to load, but the engines are up and work in GBK.
        ASSERT_EQ(CLUS_Init(folder.Root().c_str(), 0), -2);
        // The limits live in globals, so they are set again before each test; otherwise the values
        // of the SetParameter test would carry over into later ones.
        ASSERT_TRUE(CLUS_SetParameter(2000, 2000));
    }
    void TearDown() override { CLUS_Exit(); }
    static std::string Result(const char* sFolder = nullptr)
    {
        ::testing::internal::CaptureStdout();
        // Clustering prints to stdout, hence the capture around it. The returned pointer is copied
        // into a string at once, so the checks do not depend on the library's own buffer.
        std::string s = CLUS_GetLatestResultE(sFolder);
        ::testing::internal::GetCapturedStdout();
        return s;
    }
};

TEST_F(ClusterInterfaceTest, InitFailures)
{
    // SetUp has already started the library, so it is shut down first and the failing starts below
    // begin from nothing.
    CLUS_Exit();
    struct Case {
        const char* sRemoved;
        std::string sMessage;
    };
    // Each round takes one required file away from a complete folder. The start must then return
    // 0, not -2, and name the file: by full path, except that for stop.ung the bare name is
    // enough.
    for (const char* sFile : {"userfilterword.txt", "Dict.pdat", "Dict.wordlist", "stop.ung"}) {
        clustertest::DataFolder broken;
        unlink(broken.Data(sFile).c_str());
        EXPECT_EQ(CLUS_Init(broken.Root().c_str(), 0), 0) << sFile;
        EXPECT_NE(std::string(CLUS_GetLastErrorMsg()).find(sFile == std::string("stop.ung") ? "stop.ung" : broken.Data(sFile)),
                  std::string::npos)
            << CLUS_GetLastErrorMsg();
        EXPECT_FALSE(CLUS_AddContent("银行利率", "a")) << "nothing stays loaded";
        CLUS_Exit();
    }
    {
        // An empty filter list counts as a failed load, just like a missing one.
        clustertest::DataFolder empty(clustertest::Words(), "");
        EXPECT_EQ(CLUS_Init(empty.Root().c_str(), 0), 0) << "an empty filter list";
        EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), empty.Data("userfilterword.txt") + " init failed!");
    }
    // Codes 1 to 5 need their translator; other codes work in GBK.
    EXPECT_EQ(CLUS_Init(folder.Root().c_str(), 1), 0);
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "Error load encoding data in  " + folder.Data());
    // Zero and codes outside 1 to 5 do not fail the start. The result then declares gbk as its
    // encoding.
    for (int nCode : {0, -1, 6, 99}) {
        EXPECT_EQ(CLUS_Init(folder.Root().c_str(), nCode), -2) << nCode;
        EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), folder.Data("CodeTrans.model") + " load failure!");
        EXPECT_TRUE(CLUS_AddContent("银行利率", "a")) << "-2 keeps the engines";
        EXPECT_NE(std::string(Result()).find("encoding=\"gbk\""), std::string::npos);
    }
    // A second Init starts afresh.
    EXPECT_EQ(CLUS_Init(folder.Root().c_str(), 0), -2);
    // The loop above left a document in the engine; no cluster may come from it after the new
    // start.
    EXPECT_EQ(clustertest::ClusNum(Result()), 0);
    CLUS_Exit();
    // A second exit in a row must do no harm, since TearDown calls it as well whatever the test
    // has done.
    CLUS_Exit();
    EXPECT_FALSE(CLUS_AddContent("银行利率", "a"));
    ASSERT_EQ(CLUS_Init(folder.Root().c_str(), 0), -2);
}

TEST_F(ClusterInterfaceTest, InitFromTheWorkingFolder)
{
    CLUS_Exit();
    int n = 0;
    {
        qvtest::InFolder in(folder.Root());
        // An empty root means the current directory, so with the fixture's root as working folder
        // the return value is the same -2 as with the full path.
        n = CLUS_Init("", 0);
    }
    EXPECT_EQ(n, -2);
}

TEST_F(ClusterInterfaceTest, SetParameter)
{
    EXPECT_TRUE(CLUS_SetParameter(3000, 10));
    EXPECT_EQ(nClusParameter, 3000);
    EXPECT_EQ(nDocParameter, 10);
    // The interface globals take the new values as given, but the core's limits only grow in these
    // calls: 10 leaves m_nMaxDoc at 2000, and later 100 leaves m_nMaxClus at 3000 while 2500
    // raises m_nMaxDoc.
    EXPECT_EQ(theParserCore.m_nMaxClus, 3000);
    EXPECT_EQ(theParserCore.m_nMaxDoc, 2000);
    EXPECT_FALSE(CLUS_SetParameter(0, 10));
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "parameter nMaxClus is not big than zero!");
    // One bad value refuses the whole call: the valid 5 is not stored either, and nClusParameter
    // stays 3000.
    EXPECT_FALSE(CLUS_SetParameter(5, -1));
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "parameter nMaxDoc is not big than zero!");
    EXPECT_EQ(nClusParameter, 3000);
    EXPECT_EQ(nDocParameter, 10);
    EXPECT_TRUE(CLUS_SetParameter(100, 2500));
    EXPECT_EQ(theParserCore.m_nMaxClus, 3000);
    EXPECT_EQ(theParserCore.m_nMaxDoc, 2500);
}

TEST_F(ClusterInterfaceTest, AddContentRefusalsAndTheCut)
{
    EXPECT_FALSE(CLUS_AddContent(nullptr, "a"));
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "sText is null  ");
    EXPECT_FALSE(CLUS_AddContent("银行", nullptr));
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "signature is null!");
    // Empty text is accepted, unlike a null pointer.
    EXPECT_TRUE(CLUS_AddContent("", "empty"));

    // 10,001 bytes: 4,999 characters, then "a", then a character that the
    // 10,000th byte would cut: only whole characters are taken.
    const std::string sText = Repeat("银行", 2500).substr(0, 9998) + "a" + "银";
    ASSERT_EQ(sText.size(), 10001u);
    // The reset makes the token count below belong to the next call alone.
    theParserCore.fn_vResetResult();
    ASSERT_TRUE(CLUS_AddContent(sText.c_str(), "long"));
    EXPECT_EQ(theParserCore.m_nTokenCount, 2499 + 1 + 1);  // 银行 x2499, 银, a
    // A 50 MB text costs no more than its first 10,000 bytes.
    std::string sHuge(50u << 20, 'x');
    // Fills the text with one two-byte character. The first 10,000 bytes hold 5,000 of them, and
    // each counts as one token because no word is formed.
    for (size_t i = 0; i < sHuge.size(); i += 2) sHuge[i] = static_cast<char>(0xD2), sHuge[i + 1] = static_cast<char>(0xF8);
    theParserCore.fn_vResetResult();
    ASSERT_TRUE(CLUS_AddContent(sHuge.c_str(), "huge"));
    EXPECT_EQ(theParserCore.m_nTokenCount, 5000);
}

TEST_F(ClusterInterfaceTest, AddFile)
{
    qvtest::TempDir dir;
    EXPECT_FALSE(CLUS_AddFile(nullptr));
    EXPECT_FALSE(CLUS_AddFile(dir.File("missing.txt").c_str()));
    qvtest::WriteAll(dir.File("empty.txt"), "");
    EXPECT_FALSE(CLUS_AddFile(dir.File("empty.txt").c_str()));
    EXPECT_TRUE(theParserCore.m_vecDocOffset.empty()) << "nothing added";
    qvtest::WriteAll(dir.File("a.txt"), "银行利率，银行利率，");
    // The explicit length keeps the NUL inside the file: 10 bytes of GBK text, the NUL, and 10
    // bytes again make 21. Without it the string would end at the NUL.
    qvtest::WriteAll(dir.File("b.txt"), std::string("银行利率，\0银行利率，", 21));
    ASSERT_TRUE(CLUS_AddFile(dir.File("a.txt").c_str()));
    ASSERT_TRUE(CLUS_AddFile(dir.File("b.txt").c_str()));
    ASSERT_EQ(theParserCore.m_vecDocOffset.size(), 2u);
    // The path as passed in becomes the document's signature, and so its name in the result.
    EXPECT_EQ(theParserCore.m_vecDocOffset[0].sSignature, dir.File("a.txt"));
    qvtest::TempDir out;
    const std::vector<clustertest::Cluster> vec = clustertest::ParseClusters(Result(out.Path().c_str()));
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_EQ(vec[0].vecDocs, (std::vector<std::string>{dir.File("a.txt"), dir.File("b.txt")}));
    std::string sLabel = vec[0].sFeature;
    // The feature text has one character more at its end than the folder name, so it is dropped
    // before the path is built.
    sLabel.pop_back();
    // The cluster's folder is named by document count and label, and holds a copy of the file
    // under its base name.
    EXPECT_EQ(qvtest::ReadAll(out.File("DocCount-2-" + sLabel + "/a.txt")), "银行利率，银行利率，");
}

TEST_F(ClusterInterfaceTest, ResultFileAndCleanData)
{
    ASSERT_TRUE(CLUS_AddContent("银行利率，银行利率，", "a"));
    ASSERT_TRUE(CLUS_AddContent("银行利率，", "b"));
    qvtest::TempDir dir, out;
    ::testing::internal::CaptureStdout();
    // A missing file name makes the call return false only after the clustering is done:
    // sOutputResult is filled and the document folders are written.
    EXPECT_FALSE(CLUS_GetLatestResult(nullptr, out.Path().c_str()));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "result filename if empty!");
    EXPECT_FALSE(clustertest::ParseClusters(sOutputResult).empty()) << "built all the same";
    struct stat st;
    EXPECT_EQ(stat(out.File("DocCount-2-银行利率").c_str(), &st), 0);

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(CLUS_GetLatestResult(dir.File("r.xml").c_str(), nullptr));
    // The folder "no" does not exist, so the file cannot be opened, and the message carries the
    // full path.
    EXPECT_FALSE(CLUS_GetLatestResult(dir.File("no/r.xml").c_str(), nullptr));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(CLUS_GetLastErrorMsg()), "failed open result file" + dir.File("no/r.xml"));
    EXPECT_EQ(qvtest::ReadAll(dir.File("r.xml")), sOutputResult);
    EXPECT_EQ(clustertest::ClusNum(qvtest::ReadAll(dir.File("r.xml"))), 1);

    // Kept results are clustered again until the data is cleaned; an empty
    // folder name makes no folders (least of all under the root).
    EXPECT_EQ(clustertest::ClusNum(Result("")), 1);
    EXPECT_NE(stat("/DocCount-2-银行利率", &st), 0);
    CLUS_CleanData();
    EXPECT_EQ(clustertest::ClusNum(Result()), 0);
    EXPECT_TRUE(CLUS_SetParameter(2000, 2000));
}

TEST_F(ClusterInterfaceTest, StreamThatSpillsItsIndex)
{
    // More than 800,000 postings: the index spills blocks and merges them.
    const char* kWords[] = {"中国", "人民", "银行", "利率", "调整", "系统", "配置", "文件", "网络", "服务"};
    // Each word has 4 bytes, so a text stops growing at 9,992 bytes or 2,498 words, just under the
    // 10,000 byte cut. 330 such texts give 824,340 words, which is past the 800,000 mark.
    int nDocs = 0;
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 330; ++i) {
        std::string s;
        // Since 7 and 10 share no factor, ten steps of k visit all ten words once; k / 10 and i
        // shift the start, so the order varies within a text and between texts.
        for (int k = 0; s.size() < 9990; ++k) s += kWords[(k * 7 + i + k / 10) % 10];
        nDocs += CLUS_AddContent(s.c_str(), std::to_string(i).c_str());
    }
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(nDocs, 330);
    // The message on stdout is the sign that a block was really spilled; without it the test would
    // prove nothing about merging.
    EXPECT_NE(sOut.find("Save block "), std::string::npos);
    const std::string s = Result();
    EXPECT_TRUE(clustertest::WellFormed(s));
    EXPECT_GT(clustertest::ClusNum(s), 0);
}

TEST_F(ClusterInterfaceTest, UnwritableWorkingFolder)
{
    qvtest::TempDir dir;
    // Read and search rights only: no file can be created in the folder.
    chmod(dir.Path().c_str(), 0500);
    bool bAdded = false;
    std::string s;
    {
        qvtest::InFolder in(dir.Path());
        // A block size of 2 makes these few words enough to trigger a spill. The core is a global,
        // so the normal size is put back afterwards.
        theParserCore.m_nBlockSize = 2;
        bAdded = CLUS_AddContent("银行利率，银行利率，", "a") && CLUS_AddContent("银行利率，", "b");
        s = Result();
        theParserCore.m_nBlockSize = CParserCore::kBlockSize;
    }
    // Write access returns before the temporary folder is removed.
    chmod(dir.Path().c_str(), 0700);
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(clustertest::ClusNum(s), 1);
}

TEST(ClusterConcurrent, ExitWaitsForCallsInFlight)
{
    clustertest::DataFolder folder;
    ASSERT_EQ(CLUS_Init(folder.Root().c_str(), 0), -2);
    std::atomic<bool> bStop{false};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 3; ++t)
        vecThreads.emplace_back([&, t] {
            // The threads keep calling after CLUS_Exit until bStop is set, so the test covers
            // calls running during the exit and calls arriving after it. Clustering joins in at i
            // = 0, 50, 100 and so on.
            for (int i = 0; !bStop; ++i) {
                CLUS_AddContent("银行利率，人民银行利率，", (std::to_string(t) + "-" + std::to_string(i)).c_str());
                if (i % 50 == 0) CLUS_GetLatestResultE(nullptr);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CLUS_Exit();
    EXPECT_FALSE(CLUS_AddContent("银行利率", "late"));
    bStop = true;
    for (std::thread& t : vecThreads) t.join();
    // Even after the exit a result text comes back that can be parsed and reports zero clusters.
    EXPECT_EQ(clustertest::ClusNum(CLUS_GetLatestResultE(nullptr)), 0);
}

TEST(ClusterDeliverable, ExportsExactlyTheInterface)
{
    const std::set<std::string> want = {"CLUS_Init", "CLUS_SetParameter", "CLUS_AddContent", "CLUS_AddFile",
                                        "CLUS_GetLatestResultE", "CLUS_GetLatestResult", "CLUS_CleanData",
                                        "CLUS_Exit", "CLUS_GetLastErrorMsg", "theParserCore",
                                        "theSecondParserCore", "nClusParameter", "nDocParameter", "sOutputResult"};
    // Comparing whole sets catches a missing export as well as a surplus one.
    EXPECT_EQ(qvtest::ExportedSymbols(QV_CLUSTER_LIBRARY), want);
}

TEST(ClusterDeliverable, HeaderCompilesAsC)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("host.c"),
                     "#include \"" QV_CLUSTER_HEADER "\"\nint main(void) { return CLUS_AddContent(0, 0) ? 1 : 0; }\n");
    // Compiles without linking. The source includes nothing else, so the header must bring what
    // its declarations need in C99; system_run gives 1 on success.
    EXPECT_EQ(system_run({"cc", "-std=c99", "-pedantic", "-Wall", "-Werror", "-c", dir.File("host.c"), "-o",
                          dir.File("host.o")}),
              1);
}

TEST(ClusterDeliverable, LoadedLibraryClusters)
{
    clustertest::DataFolder folder;
    // The library's own error lines go to its working folder: the test's.
    qvtest::InFolder in(folder.Root());
    void* h = dlopen(QV_CLUSTER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto init = reinterpret_cast<int (*)(const char*, int)>(dlsym(h, "CLUS_Init"));
    auto add = reinterpret_cast<bool (*)(const char*, const char*)>(dlsym(h, "CLUS_AddContent"));
    auto result = reinterpret_cast<const char* (*)(const char*)>(dlsym(h, "CLUS_GetLatestResultE"));
    auto exit = reinterpret_cast<void (*)()>(dlsym(h, "CLUS_Exit"));
    ASSERT_TRUE(init && add && result && exit);
    EXPECT_EQ(init(folder.Root().c_str(), 0), -2);
    EXPECT_TRUE(add("银行利率，银行利率，", "a"));
    EXPECT_TRUE(add("银行利率，", "b"));
    ::testing::internal::CaptureStdout();
    // The text belongs to the library, so it is copied before exit and dlclose take its memory
    // away.
    const std::string s = result(nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(clustertest::ClusNum(s), 1) << s;
    exit();
    dlclose(h);
}

}  // namespace
