/*
 * Checks that what CBinWriter saves can be read back by CBinReader, and that bad paths, impossible
 * counts and abandoned saves are turned down. A save runs Open, then the writes, then Commit; a
 * load runs Open or Attach, then the reads, with AtEnd showing that no bytes are left over. The
 * tests work on a temporary folder or on an array attached to the reader, so none depends on
 * another.
 */
#include "Utility/BinaryFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "TestSupport.h"

TEST(BinaryFile, RoundTripCountThenArray)
{
    qvtest::TempDir dir;
    std::string sPath = dir.File("t.bin");
    std::vector<int32_t> values{3, -1, 70000};
    CBinWriter writer;
    ASSERT_TRUE(writer.Open(sPath.c_str()));
    ASSERT_TRUE(writer.Write<int32_t>(static_cast<int32_t>(values.size())));
    ASSERT_TRUE(writer.WriteArray(values.data(), values.size()));
    ASSERT_TRUE(writer.Commit());

    CBinReader reader;
    ASSERT_TRUE(reader.Open(sPath.c_str()));
    int32_t n = 0;
    // ReadCount gets the element size so it can weigh the count against the bytes left: 3 elements
    // of 4 bytes need 12, exactly what follows the 4-byte count.
    ASSERT_TRUE(reader.ReadCount(n, sizeof(int32_t)));
    std::vector<int32_t> back;
    ASSERT_TRUE(reader.ReadArray(back, n));
    EXPECT_EQ(back, values);
    EXPECT_TRUE(reader.AtEnd());
}

// Arrays of several large pages go into storage advised before it is
// written; a vector that already has the room is read into as it is.
TEST(BinaryFile, LargeArraysReadIntoFreshAndReusedStorage)
{
    std::vector<uint64_t> values(1500000);
    // The odd multiplier gives every index a different 64-bit value, wrapping on overflow, so a
    // block read from the wrong offset shows up in the comparison.
    for (size_t i = 0; i < values.size(); ++i) values[i] = i * 0x9E3779B97F4A7C15ull;
    CBinReader reader;
    reader.Attach(values.data(), values.size() * sizeof(uint64_t));
    std::vector<uint64_t> fresh{1, 2, 3};
    ASSERT_TRUE(reader.ReadArray(fresh, values.size() / 2));
    std::vector<uint64_t> reused(values.size());
    // Shrinking the size keeps the capacity of 1,500,000, so the 750,000 elements read next fit
    // without a new allocation.
    reused.resize(1);
    ASSERT_TRUE(reader.ReadArray(reused, values.size() / 2));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), values.begin()));
    EXPECT_TRUE(std::equal(reused.begin(), reused.end(), values.begin() + values.size() / 2));
    EXPECT_EQ(fresh.size() + reused.size(), values.size());
}

// A folder opens and seeks like a file of LONG_MAX bytes.
TEST(BinaryFile, FolderOrMissingFileIsNoFile)
{
    qvtest::TempDir dir;
    CBinReader reader;
    const std::string sFolder = dir.File("folder.bin");
    ASSERT_EQ(0, mkdir(sFolder.c_str(), 0700));
    for (const std::string& sPath : {sFolder, dir.File("missing.bin")}) {
        EXPECT_FALSE(reader.Open(sPath.c_str())) << sPath;
        // A failed open must leave the reader at its end, so a caller's read loop stops at once.
        EXPECT_TRUE(reader.AtEnd());
    }
    EXPECT_FALSE(reader.Open(nullptr));
}

TEST(BinaryFile, RefusesCountsBeyondTheFile)
{
    const int32_t header[] = {1000000, 7};
    CBinReader reader;
    reader.Attach(header, sizeof header);
    int32_t n = 0;
    // One million 4-byte elements would need 4,000,000 bytes, but just 4 follow the count.
    EXPECT_FALSE(reader.ReadCount(n, sizeof(int32_t)));
    EXPECT_EQ(reader.Position(), 0u);  // a refused count consumes nothing

    const int32_t negative[] = {-5};
    reader.Attach(negative, sizeof negative);
    EXPECT_FALSE(reader.ReadCount(n, 1));

    std::vector<int32_t> out;
    reader.Attach(header, sizeof header);
    // ReadArray makes its own check: 3 elements need 12 bytes and the header holds 8.
    EXPECT_FALSE(reader.ReadArray(out, 3));
}

TEST(BinaryFile, FailedSaveKeepsThePreviousFile)
{
    qvtest::TempDir dir;
    std::string sPath = dir.File("keep.bin");
    qvtest::WriteAll(sPath, "old");
    {
        // The inner scope destroys the writer before the file is read back, so its cleanup is
        // tested too.
        CBinWriter writer;
        ASSERT_TRUE(writer.Open(sPath.c_str()));
        writer.WriteBytes("new", 3);
        // No commit: the writer is dropped as after a failure.
    }
    EXPECT_EQ(qvtest::ReadAll(sPath), "old");

    CBinWriter missing;
    EXPECT_FALSE(missing.Open((dir.Path() + "/no/such/dir/x.bin").c_str()));
    // Commit on a writer that never opened has to report failure, not an empty success.
    EXPECT_FALSE(missing.Commit());
}
