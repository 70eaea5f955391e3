/*
 * Checks how CIndexerControl splits a run of postings into blocks, spills them to temporary files
 * and merges them back. The cases feed in the same seven postings and steer the outcome through
 * the block size, the fourth constructor argument: 2 or 3 forces spills, 100 keeps everything in
 * memory. Lists are then read back by id, so a lost or reordered posting shows up as a different
 * list. The control prints a line when it writes a block, hence the stdout capture around calls
 * that spill.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ClusterFixture.h"
#include "Indexer/IndexerControl.h"

namespace {

bool Exists(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0;
}

// A null list becomes an empty vector, so ids with and without postings can be compared the same
// way.
std::vector<tINDEX_STRUCTURE> Posts(CIndexerControl& control, int id)
{
    const tINDEX_STRUCTURE* p = control.GetPostList(id);
    return p ? std::vector<tINDEX_STRUCTURE>(p, p + control.GetDF(id)) : std::vector<tINDEX_STRUCTURE>();
}

struct IndexerControlTest : ::testing::Test {
    clustertest::DataFolder folder;
    CPDAT dict{0};
    void SetUp() override { ASSERT_TRUE(dict.Load(folder.Data("Dict.pdat").c_str())); }
    // Seven postings over three ids, added in this order.
    void AddSeven(CIndexerControl& control)
    {
        // Document numbers fall from 10 to 4 while the second value rises from 0 to 6, so a list
        // in insertion order cannot pass for one sorted by document.
        const int ids[] = {4, 1, 4, 2, 1, 4, 1};
        for (int i = 0; i < 7; ++i) ASSERT_TRUE(control.indexing(ids[i], 10 - i, i));
    }
};

TEST_F(IndexerControlTest, SpillsFullBlocksAndMergesThemInInsertionOrder)
{
    CIndexerControl control(&dict, false, true, 3, nullptr);
    ::testing::internal::CaptureStdout();
    AddSeven(control);
    std::string sOut = ::testing::internal::GetCapturedStdout();
    const std::string sFolder = control.SpillFolder();
    ASSERT_FALSE(sFolder.empty());
    // Ids 4, 1, 4 fill block 0 and 2, 1, 4 fill block 1. The seventh posting is still in memory,
    // so there is no third line yet.
    EXPECT_EQ(sOut, "Save block " + sFolder + "/block.idx0\nSave block " + sFolder + "/block.idx1\n");
    EXPECT_TRUE(Exists(sFolder + "/block.idx0") && Exists(sFolder + "/block.idx1"));
    EXPECT_EQ(control.GetBlockCount(), 2);

    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(control.MergeIndex());
    sOut = ::testing::internal::GetCapturedStdout();
    // The merge first writes the leftover seventh posting as a block of its own.
    EXPECT_EQ(sOut, "Save block " + sFolder + "/block.idx2\n");
    EXPECT_FALSE(Exists(sFolder)) << "spill files and folder removed";
    EXPECT_EQ(control.GetBlockCount(), 0);
    EXPECT_TRUE(control.Indexer().IsStatic());
    EXPECT_EQ(control.Indexer().GetPostCount(), 7);
    // Id 4 was added at steps 0, 2 and 5, giving documents 10, 8 and 5. The first two come from
    // block 0 and the last from block 1.
    EXPECT_EQ(Posts(control, 4), (std::vector<tINDEX_STRUCTURE>{{10, 0}, {8, 2}, {5, 5}}));
    EXPECT_EQ(Posts(control, 1), (std::vector<tINDEX_STRUCTURE>{{9, 1}, {6, 4}, {4, 6}}));
    EXPECT_EQ(Posts(control, 2), (std::vector<tINDEX_STRUCTURE>{{7, 3}}));

    // A second merge does nothing; the merged index takes no more postings.
    EXPECT_TRUE(control.MergeIndex());
    EXPECT_EQ(control.Indexer().GetPostCount(), 7);
    EXPECT_FALSE(control.indexing(4, 0, 0));
    EXPECT_EQ(control.Indexer().GetPostCount(), 7);
}

TEST_F(IndexerControlTest, MergeWithoutSpillLeavesTheBlockDynamic)
{
    CIndexerControl control(&dict, false, true, 100, nullptr);
    AddSeven(control);
    EXPECT_TRUE(control.MergeIndex());
    EXPECT_FALSE(control.Indexer().IsStatic());
    EXPECT_TRUE(control.SpillFolder().empty());
    // Nothing was spilled, so the merge did not convert the index; that has to happen before its
    // lists are read.
    EXPECT_TRUE(control.Indexer().Dynamic2Static());
    EXPECT_EQ(Posts(control, 4), (std::vector<tINDEX_STRUCTURE>{{10, 0}, {8, 2}, {5, 5}}));
}

TEST_F(IndexerControlTest, UnmergedSpillFilesGoWithTheControl)
{
    std::string sFolder;
    {
        CIndexerControl control(&dict, false, true, 2, nullptr);
        ::testing::internal::CaptureStdout();
        AddSeven(control);
        ::testing::internal::GetCapturedStdout();
        sFolder = control.SpillFolder();
        // With two postings to a block, six of the seven fill blocks 0 to 2. The control's
        // destructor, run at the closing brace, must remove them.
        ASSERT_TRUE(Exists(sFolder + "/block.idx2"));
    }
    EXPECT_FALSE(Exists(sFolder));
}

TEST_F(IndexerControlTest, BlocksThatCannotBeWrittenStayInMemory)
{
    const char* sOld = getenv("TMPDIR");
    // Copied because a later setenv may invalidate the string getenv returned; sOld itself then
    // only tells whether the variable was set.
    const std::string sSaved = sOld ? sOld : "";
    setenv("TMPDIR", (folder.Root() + "/no/such/folder").c_str(), 1);
    CIndexerControl control(&dict, false, true, 3, nullptr);
    AddSeven(control);
    control.MergeIndex();
    // Restored before the checks, since the environment is shared by the whole process and later
    // tests need a usable temporary folder.
    if (sOld)
        setenv("TMPDIR", sSaved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(control.Indexer().GetPostCount(), 7);
    EXPECT_EQ(Posts(control, 1), (std::vector<tINDEX_STRUCTURE>{{9, 1}, {6, 4}, {4, 6}}));
    EXPECT_NE(clustertest::LogFolder::ErrorLines().find("stays in memory"), std::string::npos);
}

TEST_F(IndexerControlTest, SaveMergesFirstAndLoadReadsTheFile)
{
    qvtest::TempDir dir;
    CIndexerControl control(&dict, false, true, 3, nullptr);
    ::testing::internal::CaptureStdout();
    AddSeven(control);
    EXPECT_TRUE(control.Save(dir.File("all.idx").c_str()));
    ::testing::internal::GetCapturedStdout();
    CIndexerControl other(&dict, false, true, 3, nullptr);
    ASSERT_TRUE(other.Load(dir.File("all.idx").c_str()));
    // Save has already merged the source control, so both sides are read from a static index.
    for (int id : {1, 2, 4}) EXPECT_EQ(Posts(other, id), Posts(control, id)) << id;
}

}  // namespace
