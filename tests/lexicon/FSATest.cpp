#include "Utility/FSA.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LexFixture.h"
#include "TestSupport.h"

namespace {

// Inputs 0..2. 0 -0-> 1 -1-> 2 (accepts, tag 7) -1-> 3 -2-> 4 (accepts, tag 9).
// The transition "1 3 2" has input m and is ignored.
const char* kAcceptor =
    "state count\n5\ninput size\n3\nAccepted State\n2 4\nAccepted POS\n7\t9\nTransitions\n"
    "0 0 1\n1 1 2\n2 1 3\n3 2 4\n1 3 2\n9 0 1\n";

std::vector<word_t> Words(const std::vector<int>& roles)
{
    std::vector<word_t> words(roles.size());
    for (size_t i = 0; i < roles.size(); ++i) {
        words[i].handle = 100 + static_cast<int>(i);
        words[i].start = static_cast<int>(2 * i);
        words[i].end = static_cast<int>(2 * i + 2);
        words[i].POS_id = static_cast<unsigned char>(roles[i]);
    }
    return words;
}

struct Merge {
    std::vector<int> roles;
    std::vector<int> handles;  // after the merge; -1 is the merged word
    std::vector<int> merged;
};

void ExpectMerges(const CFSA& fsa, const Merge& c)
{
    std::vector<word_t> words = Words(c.roles);
    int nCount = static_cast<int>(words.size());
    std::vector<int> merged{42};
    EXPECT_EQ(fsa.MaxPR(words.data(), nCount, -1, merged), 0);
    ASSERT_EQ(nCount, static_cast<int>(c.handles.size()));
    for (int i = 0; i < nCount; ++i) EXPECT_EQ(words[i].handle, c.handles[i]) << i;
    EXPECT_EQ(merged, c.merged);
}

}  // namespace

TEST(FSA, MergesLongestAcceptedPrefixOfEachRun)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("nr.txt"), kAcceptor);
    CFSA fsa;
    ASSERT_TRUE(fsa.Import(dir.File("nr.txt").c_str()));
    EXPECT_EQ(fsa.GetStateCount(), 5);
    EXPECT_EQ(fsa.GetInputSetSize(), 3);

    // Accepted at the second and fourth words, fails at the fifth: words 0-3
    // merge, scanning resumes at the fifth from state 0 (0 0 fails at word 5).
    std::vector<word_t> words = Words({0, 1, 1, 2, 0, 0, 1});
    int nCount = 7;
    std::vector<int> merged;
    fsa.MaxPR(words.data(), nCount, 55, merged);
    ASSERT_EQ(nCount, 4);
    EXPECT_EQ(merged, std::vector<int>{0});
    EXPECT_EQ(words[0].handle, 55);
    EXPECT_EQ(words[0].type, 9);
    EXPECT_EQ(words[0].start, 0);
    EXPECT_EQ(words[0].end, 8);
    EXPECT_EQ(words[0].POS_id, 0);
    EXPECT_EQ(words[1].handle, 104);
    EXPECT_EQ(words[1].start, 8);
    EXPECT_EQ(words[3].handle, 106);

    const Merge cases[] = {
        // Fails at the second word without acceptance; that word is not a new
        // run start, although "0 1" from it would be accepted.
        {{0, 0, 1}, {100, 101, 102}, {}},
        // Accepted only at two words, then a failure.
        {{0, 1, 0, 2}, {-1, 102, 103}, {0}},
        // Two merged runs; the second word positions shift down.
        {{0, 1, 2, 0, 1, 2}, {-1, 102, -1, 105}, {0, 2}},
        // The array ends inside an accepted run: the words stay.
        {{0, 1}, {100, 101}, {}},
        // Roles beyond the input set never move the acceptor.
        {{200, 0, 1, 9}, {100, -1, 103}, {1}},
    };
    for (const Merge& c : cases) ExpectMerges(fsa, c);
}

TEST(FSA, BinaryAndTextFormsRoundTrip)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("nr.txt"), kAcceptor);
    CFSA fsa;
    ASSERT_TRUE(fsa.Import(dir.File("nr.txt").c_str()));
    ASSERT_TRUE(fsa.Save(dir.File("a.fsa").c_str()));
    std::string sBinary = qvtest::ReadAll(dir.File("a.fsa"));
    EXPECT_EQ(sBinary.size(), 8u + 8 * 5 + 4 * 5 * 3);

    ASSERT_TRUE(fsa.Export(dir.File("dump.txt").c_str()));
    std::string sDump = qvtest::ReadAll(dir.File("dump.txt"));
    EXPECT_EQ(sDump.find("1\t3\t2"), std::string::npos);  // input m was ignored
    CFSA fromText;
    ASSERT_TRUE(fromText.Import(dir.File("dump.txt").c_str()));
    ASSERT_TRUE(fromText.Save(dir.File("b.fsa").c_str()));
    EXPECT_EQ(qvtest::ReadAll(dir.File("b.fsa")), sBinary);

    CFSA loaded;
    ASSERT_TRUE(loaded.Load(dir.File("a.fsa").c_str()));
    ExpectMerges(loaded, {{0, 1, 0}, {-1, 102}, {0}});
}

TEST(FSA, DamagedFilesAreRefused)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("nr.txt"), kAcceptor);
    CFSA fsa;
    ASSERT_TRUE(fsa.Import(dir.File("nr.txt").c_str()));
    std::string sPath = dir.File("a.fsa");
    ASSERT_TRUE(fsa.Save(sPath.c_str()));
    const std::string sGood = qvtest::ReadAll(sPath);

    auto withInt = [&](size_t nOffset, int32_t v) { return lexfixture::WithInt(sGood, nOffset, v); };
    const std::string bad[] = {
        sGood.substr(0, sGood.size() - 4),  // truncated
        sGood.substr(0, 6),
        withInt(0, 0x7fffffff),             // input count far beyond the file
        withInt(4, -3),                     // negative state count
        withInt(8 + 8 * 5, 5),              // next state 5 of 5 states
    };
    CFSA loaded;
    ASSERT_TRUE(loaded.Load(sPath.c_str()));
    for (const std::string& s : bad) {
        qvtest::WriteAll(sPath, s);
        EXPECT_FALSE(loaded.Load(sPath.c_str()));
    }
    EXPECT_EQ(loaded.GetStateCount(), 5);  // kept

    qvtest::WriteAll(dir.File("huge.txt"), "s\n2000000000\ni\n3\na\n\nt\n\nx\n");
    EXPECT_FALSE(loaded.Import(dir.File("huge.txt").c_str()));
    qvtest::WriteAll(dir.File("short.txt"), "s\n2\n");
    EXPECT_FALSE(loaded.Import(dir.File("short.txt").c_str()));
}
