#include "Utility/Trie.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LexFixture.h"
#include "TestSupport.h"

namespace {

std::string Tag(CTrie& trie, const char* sWord)
{
    int nHandle = 0;
    if (trie.GetFreq(sWord, nHandle) < 0) return "?";
    char sPos[CTrie::kPosSize];
    trie.GetPos(sPos, sizeof sPos);
    return sPos;
}

}  // namespace

TEST(Trie, AddKeepsHandlesAndReplacesTags)
{
    qvtest::TempDir dir;
    CTrie trie;
    EXPECT_EQ(trie.AddTrie("ab n"), CTrie::ADD_NEW);
    ASSERT_TRUE(trie.Save(dir.File("one.pdat").c_str()));
    EXPECT_EQ(qvtest::ReadAll(dir.File("one.pdat")).size(), 20u + 3 * 64);  // root and two nodes

    EXPECT_EQ(trie.AddTrie("ab v"), CTrie::ADD_EXISTING);
    EXPECT_EQ(trie.Find("ab"), 0);
    EXPECT_EQ(Tag(trie, "ab"), "v");
    int nHandle = -1;
    EXPECT_EQ(trie.GetFreq("ab", nHandle), 2);
    EXPECT_EQ(nHandle, 0);

    // A prefix of a word becomes a word of its own.
    EXPECT_EQ(trie.AddTrie("a"), CTrie::ADD_NEW);
    EXPECT_EQ(trie.Find("a"), 1);
    EXPECT_EQ(Tag(trie, "a"), "n");
    EXPECT_EQ(trie.AddTrie("中国 ns", false), CTrie::ADD_NEW);
    EXPECT_EQ(trie.AddTrie("中国人民 whole text", true), CTrie::ADD_NEW);
    EXPECT_EQ(trie.Find("中国人民 whole text", static_cast<int>(std::strlen("中国人民 whole text"))), 3);
    EXPECT_EQ(trie.Find("中国人民 whole text"), -1);  // first token only, which is no word
    EXPECT_EQ(trie.Find("中国 and more"), 2);
    EXPECT_EQ(trie.Find("中", 2), -1);                // only a prefix
    EXPECT_EQ(trie.GetLowerBound(), 4);
    EXPECT_EQ(trie.GetWordNum(), 5);
}

TEST(Trie, RefusedEntriesAreToldApart)
{
    CTrie trie;
    EXPECT_EQ(trie.AddTrie(""), CTrie::ADD_REFUSED);
    EXPECT_EQ(trie.AddTrie("   "), CTrie::ADD_REFUSED);
    EXPECT_EQ(trie.AddTrie(nullptr), CTrie::ADD_REFUSED);
    EXPECT_EQ(trie.AddTrie(("w " + std::string(40, 't')).c_str()), CTrie::ADD_REFUSED);
    EXPECT_EQ(trie.AddTrie(std::string(1024, 'x').c_str(), true), CTrie::ADD_REFUSED);
    EXPECT_EQ(trie.AddTrie(("w " + std::string(39, 't')).c_str()), CTrie::ADD_NEW);
    EXPECT_EQ(trie.Find("w"), 0);  // refusals gave no handle
}

TEST(Trie, LongestWordIgnoresAsciiCase)
{
    CTrie trie;
    int nHandle = 0;
    EXPECT_EQ(trie.GetMaxWord("abc", &nHandle), -1);  // empty trie
    trie.AddTrie("abc x");
    trie.AddTrie("ab y");
    trie.AddTrie("中国人 n");
    EXPECT_EQ(trie.GetMaxWord("ABCd", nullptr), -1);
    EXPECT_EQ(trie.GetMaxWord("ABCd", &nHandle), 3);
    EXPECT_EQ(nHandle, 0);
    char sPos[CTrie::kPosSize];
    trie.GetPos(sPos, sizeof sPos);
    EXPECT_STREQ(sPos, "x");
    EXPECT_EQ(trie.GetMaxWord("abd", &nHandle), 2);
    EXPECT_EQ(nHandle, 1);
    EXPECT_EQ(trie.GetMaxWord("中国人民", &nHandle), 6);
    EXPECT_EQ(trie.GetMaxWord("中国", &nHandle), 0);
    EXPECT_EQ(nHandle, -1);
    EXPECT_EQ(trie.Find("AB"), 1);
}

TEST(Trie, DeletedWordsDisappearAndComeBackWithNewHandles)
{
    qvtest::TempDir dir;
    CTrie trie;
    trie.AddTrie("a n");
    trie.AddTrie("ab v");
    trie.AddTrie("b q");
    EXPECT_EQ(trie.DelTrie("ab"), 1);
    EXPECT_EQ(trie.DelTrie("ab"), -1);
    EXPECT_EQ(trie.DelTrie("zz"), -1);
    EXPECT_EQ(trie.Find("ab"), -1);
    int nHandle = 0;
    EXPECT_EQ(trie.GetFreq("ab", nHandle), -1);
    EXPECT_EQ(trie.GetMaxWord("abc", &nHandle), 1);  // stops at "a" now
    EXPECT_EQ(nHandle, 0);

    ASSERT_EQ(trie.Export(dir.File("words.txt").c_str()), 1);
    EXPECT_EQ(qvtest::ReadAll(dir.File("words.txt")), "a\tn\nb\tq\n");

    EXPECT_EQ(trie.AddTrie("ab v"), CTrie::ADD_EXISTING);  // its count goes on
    EXPECT_EQ(trie.Find("ab"), 3);
    ASSERT_EQ(trie.Export(dir.File("words.txt").c_str()), 1);
    EXPECT_EQ(qvtest::ReadAll(dir.File("words.txt")), "a\tn\nab\tv\nb\tq\n");
}

TEST(Trie, SaveAndLoadRestoreTheTrie)
{
    qvtest::TempDir dir;
    std::string sPath = dir.File("UserDict.pdat");
    CTrie never;
    EXPECT_FALSE(never.Save(sPath.c_str()));
    EXPECT_EQ(never.Export(dir.File("x.txt").c_str()), 0);

    CTrie trie;
    trie.AddTrie("中国 ns");
    trie.AddTrie("中 n");
    trie.AddTrie("中 v");
    trie.AddTrie("Word nx");
    ASSERT_TRUE(trie.Save(sPath.c_str()));
    CTrie back;
    ASSERT_TRUE(back.Load(sPath.c_str()));
    EXPECT_EQ(back.Find("中国"), 0);
    EXPECT_EQ(back.Find("中"), 1);
    EXPECT_EQ(back.Find("word"), 2);
    EXPECT_EQ(Tag(back, "中"), "v");
    int nHandle = 0;
    EXPECT_EQ(back.GetFreq("中", nHandle), 2);
    EXPECT_EQ(back.AddTrie("new"), CTrie::ADD_NEW);
    EXPECT_EQ(back.Find("new"), 3);

    // Every word deleted: the item count stays, so the trie is still saved.
    CTrie gone;
    gone.AddTrie("x");
    gone.DelTrie("x");
    EXPECT_TRUE(gone.Save(dir.File("gone.pdat").c_str()));
    EXPECT_EQ(gone.Export(dir.File("gone.txt").c_str()), 0);
}

TEST(Trie, ImportedWordsGetHandlesAfterThePresentOnes)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("words.txt"), "y 12\nx\n\n  z tail\n");
    CTrie trie;
    trie.AddTrie("x v");
    EXPECT_EQ(trie.Import(dir.File("words.txt").c_str()), 3);
    EXPECT_EQ(trie.Find("x"), 0);
    EXPECT_EQ(trie.Find("y"), 1);
    EXPECT_EQ(trie.Find("z"), 2);
    EXPECT_EQ(Tag(trie, "y"), "n");
    EXPECT_EQ(Tag(trie, "x"), "v");  // present words are left alone
    EXPECT_EQ(trie.Import(dir.File("missing.txt").c_str()), 0);
}

TEST(Trie, DamagedFilesAreRefused)
{
    qvtest::TempDir dir;
    std::string sPath = dir.File("UserDict.pdat");
    CTrie trie;
    trie.AddTrie("ab n");
    trie.AddTrie("c n");
    ASSERT_TRUE(trie.Save(sPath.c_str()));
    const std::string sGood = qvtest::ReadAll(sPath);
    // Nodes: 0 root, 1 'a', 2 'b', 3 'c'.
    auto withInt = [&](size_t nOffset, int32_t v) { return lexfixture::WithInt(sGood, nOffset, v); };
    auto node = [](int n, size_t nField) { return 20 + 64 * static_cast<size_t>(n) + nField; };
    const std::string bad[] = {
        sGood.substr(0, sGood.size() - 1),
        sGood.substr(0, 10),
        sGood + "extra",
        withInt(12, 1000000),        // more nodes than the file holds
        withInt(16, 2),              // capacity below the node count
        withInt(8, 9),               // root out of range
        withInt(node(1, 8), 17),     // child out of range
        withInt(node(2, 8), 0),      // child pointing back at the root: a cycle
        withInt(node(3, 56), 1),     // sibling list running into another node twice
        withInt(node(2, 12), -5),    // impossible handle
        withInt(node(3, 12), INT32_MAX),  // no handle left for a new word
        withInt(4, -1),              // negative deletion count
    };
    CTrie loaded;
    for (const std::string& s : bad) {
        qvtest::WriteAll(sPath, s);
        EXPECT_FALSE(loaded.Load(sPath.c_str()));
    }
    qvtest::WriteAll(sPath, withInt(0, 0));
    EXPECT_FALSE(loaded.Load(sPath.c_str()));  // a file of a never-used trie
    EXPECT_EQ(loaded.GetLowerBound(), 0);

    // A handle at or beyond the item count: loaded, and new words go after it.
    qvtest::WriteAll(sPath, withInt(node(3, 12), 7));
    ASSERT_TRUE(loaded.Load(sPath.c_str()));
    EXPECT_EQ(loaded.Find("c"), 7);
    EXPECT_EQ(loaded.AddTrie("d"), CTrie::ADD_NEW);
    EXPECT_EQ(loaded.Find("d"), 8);

    // A child count at the int limit: a new child is still added.
    qvtest::WriteAll(sPath, withInt(node(1, 4), INT32_MAX));
    ASSERT_TRUE(loaded.Load(sPath.c_str()));
    EXPECT_EQ(loaded.AddTrie("ax"), CTrie::ADD_NEW);
    EXPECT_EQ(loaded.Find("ab"), 0);
    EXPECT_GT(loaded.Find("ax"), 1);

    // Every handle given: a new word is refused.
    qvtest::WriteAll(sPath, withInt(0, INT32_MAX));
    ASSERT_TRUE(loaded.Load(sPath.c_str()));
    EXPECT_EQ(loaded.AddTrie("d"), CTrie::ADD_REFUSED);
    EXPECT_EQ(loaded.Find("d"), -1);
}
