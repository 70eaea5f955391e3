/*
 * Checks how paths are split and joined, how missing folders are created, and how file names from
 * disk become UTF-8. Splitting and joining work on the text alone, except that a name without a
 * folder can be completed with the working folder. One test creates folders inside a temporary one
 * and confirms that the working folder, which the whole process shares, stays put.
 */
#include "Utility/PathUtility.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

TEST(PathUtility, GetPathFileSplits)
{
    // The folder ends at the last separator, of either kind, and doubled ones are dropped with it.
    // The extension is what follows the last dot of the name. Without a folder the result is ".",
    // and for a file in the root it is "/".
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/a/b/c.txt", "/a/b", "c", "txt"},
        {"c.txt", ".", "c", "txt"},
        {"a\\b\\c.tar.gz", "a\\b", "c.tar", "gz"},
        {"/a/b//c", "/a/b", "c", ""},
        {"/a.d/c", "/a.d", "c", ""},  // a dot in a folder is no extension
        {"/c.txt", "/", "c", "txt"},
        {"", ".", "", ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a part which should be empty is seen to be overwritten, not
        // left alone.
        std::string f = "x", n = "x", e = "x";
        GetPathFile(c.path, f, n, e);
        EXPECT_EQ(f, c.folder) << c.path;
        EXPECT_EQ(n, c.name) << c.path;
        EXPECT_EQ(e, c.ext) << c.path;
    }
}

TEST(PathUtility, NamesAndFolders)
{
    std::string s, f;
    // This cuts at the first dot, whereas GetPathFile above keeps "c.tar" as the name of a similar
    // file.
    EXPECT_STREQ(GetFilename("/x/c.tar.gz", s), "c");
    EXPECT_STREQ(GetFilename("c", s), "c");
    EXPECT_STREQ(GetFullFileName(s, "/d", "n.txt"), "/d/n.txt");
    EXPECT_STREQ(GetFullFileName(s, "", "n.txt"), "n.txt");
    EXPECT_STREQ(GetAbsolutePath(s, "/d", "n"), "/d/n");

    // The second argument receives the folder, cut at whichever separator comes last. A bare name
    // gets the working folder.
    EXPECT_STREQ(GetRelevatePath("/d/e\\n.txt", f, s), "n.txt");
    EXPECT_EQ(f, "/d/e");
    char buf[1000];
    ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
    EXPECT_STREQ(GetRelevatePath("n.txt", f, s), "n.txt");
    EXPECT_EQ(f, buf);

    EXPECT_EQ(getFilePath("/a/b/c"), "/a/b/");
    EXPECT_EQ(getFilePath("/c"), "/");
    EXPECT_EQ(getFilePath("abc"), "a");
    EXPECT_EQ(getFilePath(""), "");

    // Case is ignored and a longer extension matches a listed shorter one, so HTML is accepted
    // through htm, but ht is not.
    EXPECT_TRUE(IsExtIncluded("HTML", {"txt", "htm"}));
    EXPECT_FALSE(IsExtIncluded("ht", {"txt", "htm"}));
}

TEST(PathUtility, GetFilePathCreatesFoldersWithoutMovingWorkingFolder)
{
    qvtest::TempDir dir;
    char before[1000], after[1000];
    ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
    std::string s;
    EXPECT_EQ(std::string(gfn_GetFilePath((dir.Path() + "/").c_str(), "x/y/z.txt", s)), dir.File("x/y/z.txt"));
    ASSERT_NE(getcwd(after, sizeof(after)), nullptr);
    EXPECT_STREQ(before, after);
    struct stat st;
    EXPECT_EQ(stat(dir.File("x/y").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The folders x and x/y are made, but the file itself is left for the caller to create.
    EXPECT_NE(stat(dir.File("x/y/z.txt").c_str(), &st), 0);
}

// Names on disk are UTF-8 already and stay byte for byte; only a name that
// is not UTF-8 is read as GBK.
TEST(PathUtility, FileNameToUtf8KeepsUtf8AndConvertsOnlyGBK)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"/tmp/a b/report.docx", "/tmp/a b/report.docx"},
        {u8"/tmp/中文目录/报告.docx", u8"/tmp/中文目录/报告.docx"},
        {"/tmp/中文目录/报告.docx", u8"/tmp/中文目录/报告.docx"},  // GBK literal
        {u8"emoji \U0001F600.txt", u8"emoji \U0001F600.txt"},
    };
    // The two rows with the Chinese path hold the same text in different encodings and must come
    // out identical.
    for (const Case& c : cases) EXPECT_EQ(FileNameToUtf8(c.in), c.out) << c.in;
    // Not UTF-8 in any reading: overlong, surrogate and cut sequences.
    for (const char* s : {"\xC0\xAF", "\xED\xA0\x80", "\xE4\xB8", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(IsValidUtf8(s, std::strlen(s))) << s;
}

}  // namespace
