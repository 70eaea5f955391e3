/*
 * Checks the dictionary that expands a word into its linked words, from building it out of text
 * lists to looking words up. Generating or adding writes files named after the dictionary into its
 * folder, and lookups see the new words only after a Reload or in a new object. The tests
 * therefore go through write, load and look up in that order. The failure tests check that an
 * unreadable list or an unwritable folder gives 0, and that an unreadable list leaves the saved
 * files as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/QueryExpand.h"

namespace {

// The vector starts with a marker so that two empty-handed results can be told apart. A word
// without an entry leaves the marker in place (孤词), while a word that is known but has no links of
// its own clears the vector (首都).
std::vector<std::string> Expand(CQueryExpand& dict, const char* sWord)
{
    std::vector<std::string> vec{"untouched"};
    dict.GetExpandString(sWord, vec);
    return vec;
}

using Words = std::vector<std::string>;

}  // namespace

TEST(QueryExpand, SimilarWordsLinkBothWaysAssociatedWordsOneWay)
{
    qvtest::TempDir tmp;
    // The list opens with a UTF-8 byte order mark, which must not become part of 电脑, or the
    // lookups of that word below would fail.
    qvtest::WriteAll(tmp.File("sim.txt"), "\xEF\xBB\xBF电脑 计算机 微机\n孤词\n");
    qvtest::WriteAll(tmp.File("assoc.txt"), "北京 首都\t京城\n");
    {
        CQueryExpand dict(tmp.Path().c_str(), "sim");
        EXPECT_FALSE(dict.IsValidStatus());
        // Both lists count towards the 6; the line with the single word 孤词 adds nothing.
        EXPECT_EQ(dict.SimDictGenerate(tmp.File("sim.txt").c_str(), tmp.File("assoc.txt").c_str()), 6);
        // The generated files are read only when the dictionary loads again.
        EXPECT_EQ(Expand(dict, "电脑"), Words{"untouched"});
    }
    // The user dictionary takes the first word of a line that links something, so 孤词 is not in it.
    EXPECT_EQ(qvtest::ReadAll(tmp.File("sim_userdict.txt")), "电脑 srclist\n北京 srclist\n");

    CQueryExpand dict(tmp.Path().c_str(), "sim");
    ASSERT_TRUE(dict.IsValidStatus());
    EXPECT_EQ(Expand(dict, "电脑"), (Words{"计算机", "微机"}));
    // Links run between the first word of a line and the others, not among the others: 计算机 leads
    // back to 电脑 but not to 微机, which is why IsSimWords is false for that pair.
    EXPECT_EQ(Expand(dict, "计算机"), Words{"电脑"});
    EXPECT_EQ(Expand(dict, "北京"), (Words{"首都", "京城"}));
    EXPECT_EQ(Expand(dict, "首都"), Words{});
    EXPECT_EQ(Expand(dict, "孤词"), Words{"untouched"});
    EXPECT_TRUE(dict.IsSimWords("电脑", "微机"));
    EXPECT_TRUE(dict.IsSimWords("微机", "电脑"));
    EXPECT_FALSE(dict.IsSimWords("计算机", "微机"));
    EXPECT_TRUE(dict.IsSimWords("北京", "京城"));
    EXPECT_FALSE(dict.IsSimWords("京城", "北京"));
    EXPECT_FALSE(dict.IsSimWords("电脑", "未知"));
}

TEST(QueryExpand, AdditionsMergeWithWhatIsOnDisk)
{
    qvtest::TempDir tmp;
    // Without a name the files are called "expand", as GetFilename shows below.
    CQueryExpand dict(tmp.Path().c_str(), nullptr);
    // "##" separates groups, and a blank, comma or tab separates the words in a group. A and B are
    // linked here, and so are C and D, but A and C are not.
    EXPECT_EQ(dict.SimDictAdd("A B##C,D"), 4);
    EXPECT_EQ(dict.SimDictAdd("E\tF"), 2);
    for (const char* sFile : {"expand.pdat", "expand.wordlist", "expand.map"})
        EXPECT_TRUE(std::filesystem::exists(tmp.File(sFile))) << sFile;
    std::string sBase;
    EXPECT_EQ(std::string(dict.GetFilename(sBase)), tmp.Path() + "/expand");

    ASSERT_TRUE(dict.Reload());
    EXPECT_EQ(Expand(dict, "A"), Words{"B"});
    EXPECT_EQ(Expand(dict, "D"), Words{"C"});
    EXPECT_EQ(Expand(dict, "E"), Words{"F"});
    // Words are folded to small letters like every mode 0 dictionary.
    EXPECT_TRUE(dict.IsSimWords("f", "e"));

    dict.SimDictClean();
    EXPECT_EQ(Expand(dict, "A"), Words{"untouched"});
    EXPECT_FALSE(dict.IsSimWords("A", "B"));
}

TEST(QueryExpand, FailuresAreReported)
{
    qvtest::TempDir tmp;
    CQueryExpand dict(tmp.File("no/such/folder").c_str(), nullptr);
    EXPECT_FALSE(dict.IsValidStatus());
    EXPECT_EQ(Expand(dict, "A"), Words{"untouched"});
    EXPECT_EQ(dict.SimDictAdd("A B"), 0);
    qvtest::WriteAll(tmp.File("sim.txt"), "A B\n");
    EXPECT_EQ(dict.SimDictGenerate(tmp.File("missing.txt").c_str(), nullptr), 0);
    EXPECT_EQ(dict.SimDictGenerate(nullptr, tmp.File("missing.txt").c_str()), 0);
    // The list itself is readable and null just means no associated words, so this 0 comes from
    // the folder that does not exist.
    EXPECT_EQ(dict.SimDictGenerate(tmp.File("sim.txt").c_str(), nullptr), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Failed in writing file " + tmp.File("no/such/folder/expand_userdict.txt"));
}

TEST(QueryExpand, AListThatCannotBeReadLeavesTheSavedDictionary)
{
    qvtest::TempDir tmp;
    qvtest::WriteAll(tmp.File("sim.txt"), "A B\n");
    {
        CQueryExpand dict(tmp.Path().c_str(), "sim");
        ASSERT_EQ(dict.SimDictGenerate(tmp.File("sim.txt").c_str(), nullptr), 2);
    }
    // Takes the contents of the four files of the dictionary, so that a change to any of them
    // shows in the comparison.
    auto Saved = [&] {
        std::vector<std::string> v;
        for (const char* sFile : {"sim.pdat", "sim.wordlist", "sim.map", "sim_userdict.txt"})
            v.push_back(qvtest::ReadAll(tmp.File(sFile)));
        return v;
    };
    const std::vector<std::string> before = Saved();
    {
        CQueryExpand dict(tmp.Path().c_str(), "sim");
        // A folder opens on Linux; it must read as no list.
        EXPECT_EQ(dict.SimDictGenerate(tmp.Path().c_str(), nullptr), 0);
        // The first list is good and the second is not: both must be read before anything is
        // written, or the saved files would already have changed.
        EXPECT_EQ(dict.SimDictGenerate(tmp.File("sim.txt").c_str(), tmp.Path().c_str()), 0);
    }
    EXPECT_EQ(before, Saved());
    CQueryExpand dict(tmp.Path().c_str(), "sim");
    EXPECT_EQ(Expand(dict, "A"), Words{"B"});
}

TEST(QueryExpand, GeneratedDictionariesLoad)
{
    for (const char* sName : {"expand", "SpellError"}) {
        CQueryExpand dict((qvtest::BinaryDir() + "/Data").c_str(), sName);
        EXPECT_TRUE(dict.IsValidStatus()) << sName;
        // Neither dictionary has an entry for 中国, so this lookup in real data must leave the
        // vector alone.
        EXPECT_EQ(Expand(dict, "中国"), Words{"untouched"});
    }
}
