/*
 * Checks Profile, an ini-style reader and writer, against real files in a private directory, and
 * its static text helpers against plain buffers. The fixture writes the starting text to app.ini
 * and hands its path to a Profile; after a write the raw bytes are read back and compared whole,
 * line ends included. The writer checks are cumulative: each expected text holds the results of
 * the writes before it, so their order matters.
 */
#include "Utility/Profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Utility/PrivateDir.h"

namespace {

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Create()); }
    std::string Write(const std::string& sText)
    {
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the path is returned. Binary mode keeps LF and CR LF exactly as given.
        std::ofstream(Path(), std::ios::binary) << sText;
        return Path();
    }
    std::string Path() const { return dir.File("app.ini"); }
    std::string Read() const
    {
        std::ifstream in(Path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    CPrivateDir dir;
};

TEST_F(ProfileFile, ReadersFollowSectionsCommentsAndSeparators)
{
    // The path string is a temporary gone after this declaration, while the reads below come later
    // and must still find the file.
    const Profile p(Write("top = 7\n[ main ]\n  size = 12 \r\nname: demo text\n;hidden = 1\n#gone = 2\nempty =\n"
                          "ratio = 0.5\n[other]\nlate = 3\nsize = 99\n[a b]\nspaced = 1\n").c_str());
    EXPECT_EQ(p.fn_iReadInt("main", "size", -1), 12);
    EXPECT_EQ(p.fn_iReadInt("other", "size", -1), 99);
    EXPECT_EQ(p.fn_iReadInt(nullptr, "size", -1), 12);      // first in any section
    EXPECT_EQ(p.fn_iReadInt(nullptr, "top", -1), 7);
    EXPECT_EQ(p.fn_iReadInt("main", "late", -1), -1);       // stands only in a later section
    EXPECT_EQ(p.fn_iReadInt("main", "hidden", -1), -1);     // commented out
    EXPECT_EQ(p.fn_iReadInt("main", "gone", -1), -1);
    EXPECT_EQ(p.fn_iReadInt("main", "empty", 5), 5);        // empty value: default
    EXPECT_EQ(p.fn_iReadInt("main", "name", 5), 0);         // no number at its start
    EXPECT_EQ(p.fn_iReadInt("Main", "size", -1), -1);       // case counts
    EXPECT_EQ(p.fn_iReadInt("ab", "spaced", -1), 1);        // blanks inside brackets do not count
    EXPECT_EQ(p.fn_iReadInt("a b", "spaced", -1), -1);      // a name holding a blank never matches
    EXPECT_FLOAT_EQ(p.fn_fReadFloat("main", "ratio", 0), 0.5f);
    EXPECT_FLOAT_EQ(p.fn_fReadFloat("main", "missing", 1.25f), 1.25f);
    EXPECT_EQ(p.fn_iReadInt("main", nullptr, 4), 4);

    char s[8];
    // "demo text" has 9 characters; a buffer of 8 holds 7 and the terminator. The return value
    // counts what was stored, not the full length.
    EXPECT_EQ(p.fn_iReadString("main", "name", "x", s, sizeof s), 7);
    EXPECT_STREQ(s, "demo te");  // cut to the buffer
    EXPECT_EQ(p.fn_iReadString("main", "nothing", "dflt", s, sizeof s), 4);
    EXPECT_STREQ(s, "dflt");
    // The key exists here, yet a null default, a size of 0 or a null buffer each give 0.
    EXPECT_EQ(p.fn_iReadString("main", "name", nullptr, s, sizeof s), 0);
    EXPECT_EQ(p.fn_iReadString("main", "name", "x", s, 0), 0);
    EXPECT_EQ(p.fn_iReadString("main", "name", "x", nullptr, 8), 0);

    // A file that does not exist, like a null path, reads as one without keys: the default comes
    // back.
    const Profile missing(dir.File("none.ini").c_str());
    EXPECT_EQ(missing.fn_iReadInt("main", "size", 3), 3);
    EXPECT_EQ(Profile(nullptr).fn_iReadInt("main", "size", 3), 3);
}

TEST_F(ProfileFile, WritersPlaceReplaceAndAppend)
{
    const Profile p(Write("[one]\na = 1\n;b = 0\n[two]\nc = 3\n").c_str());
    // The new key goes to the end of its own section, before [two], and ends in CR LF while
    // untouched lines keep their LF.
    ASSERT_EQ(p.fn_iWriteInt("one", "b", 2), 1);  // a commented line never matches
    EXPECT_EQ(Read(), "[one]\na = 1\n;b = 0\nb = 2\r\n[two]\nc = 3\n");
    ASSERT_EQ(p.fn_iWriteString("one", "a", "new"), 1);  // the whole line replaced, CR LF
    EXPECT_EQ(Read(), "[one]\na = new\r\n;b = 0\nb = 2\r\n[two]\nc = 3\n");
    ASSERT_EQ(p.fn_iWriteFloat("two", "d", 1.5f), 1);  // last section: at the end
    EXPECT_EQ(Read(), "[one]\na = new\r\n;b = 0\nb = 2\r\n[two]\nc = 3\nd = 1.500000\r\n");
    ASSERT_EQ(p.fn_iWriteInt("three", "e", -4), 1);  // missing section: appended
    EXPECT_EQ(Read(), "[one]\na = new\r\n;b = 0\nb = 2\r\n[two]\nc = 3\nd = 1.500000\r\n[three]\r\ne = -4\r\n");
    // Only the length is checked: "-4" is 2 characters. The temporary buffer lives until the end
    // of the statement.
    EXPECT_EQ(p.fn_iReadString("three", "e", "", std::string(8, 0).data(), 8), 2);
    ASSERT_EQ(p.fn_iWriteInt(nullptr, "c", 30), 1);  // no section: the first key anywhere
    EXPECT_EQ(p.fn_iReadInt("two", "c", 0), 30);
    EXPECT_EQ(p.fn_iWriteInt("one", nullptr, 1), 0);
}

TEST_F(ProfileFile, LastLineWithoutEndAndNewFiles)
{
    const Profile p(Write("[s]\nk = 1").c_str());
    // The open last line gets its line end first, or the new key would run on as "k = 1n = 2".
    ASSERT_EQ(p.fn_iWriteInt("s", "n", 2), 1);
    EXPECT_EQ(Read(), "[s]\nk = 1\r\nn = 2\r\n");
    EXPECT_EQ(p.fn_iReadInt("s", "k", 0), 1);

    const Profile fresh(dir.File("fresh.ini").c_str());
    // The first write creates both the file and the section.
    ASSERT_EQ(fresh.fn_iWriteString("s", "v", "x"), 1);
    EXPECT_EQ(fresh.fn_iReadString("s", "v", "", std::string(4, 0).data(), 4), 1);

    // A long value is kept whole.
    const std::string sLong(5000, 'z');
    ASSERT_EQ(p.fn_iWriteString("s", "long", sLong.c_str()), 1);
    std::string sBack(6000, 0);
    EXPECT_EQ(p.fn_iReadString("s", "long", "", sBack.data(), static_cast<int>(sBack.size())), 5000);

    // Missing parent directories are not created, so the write reports 0.
    const Profile nowhere(dir.File("no/such/dir/x.ini").c_str());
    EXPECT_EQ(nowhere.fn_iWriteInt("s", "k", 1), 0);
}

TEST(Profile, TextAndNumberHelpers)
{
    char s[64];
    // Digits above 9 are capital letters, so 35 in base 36 is "Z". The smallest int is spelled as
    // a difference because 2147483648 does not fit an int; for the same reason it cannot simply be
    // negated during conversion.
    const struct {
        int value, base;
        const char* text;
    } ints[] = {{-255, 16, "-FF"}, {0, 2, "0"}, {35, 36, "Z"}, {10, 10, "10"},
                {-2147483647 - 1, 10, "-2147483648"}, {5, 2, "101"}};
    for (const auto& c : ints) {
        ASSERT_EQ(Profile::fn_pIntToString(c.value, s, c.base), 1);
        EXPECT_STREQ(s, c.text);
    }
    strcpy(s, "keep");
    // Bases run from 2 to 36; outside them the call returns 0 and leaves the buffer alone.
    EXPECT_EQ(Profile::fn_pIntToString(5, s, 1), 0);
    EXPECT_EQ(Profile::fn_pIntToString(5, s, 37), 0);
    EXPECT_STREQ(s, "keep");
    EXPECT_EQ(Profile::fn_pIntToString(5, nullptr, 10), 0);
    ASSERT_EQ(Profile::fn_pFloatToString(2.5f, s), 1);
    EXPECT_STREQ(s, "2.500000");
    EXPECT_EQ(Profile::fn_pFloatToString(1, nullptr), 0);

    // These helpers edit in place, hence arrays and not literals. This one trims the ends only and
    // keeps the inner blank; fn_vFilterSpace below drops inner blanks and tabs too.
    char t[] = " \t a b \r\n";
    Profile::fn_vFilterLRSpace(t);
    EXPECT_STREQ(t, "a b");
    char u[] = " a \tb\n";
    Profile::fn_vFilterSpace(u);
    EXPECT_STREQ(u, "ab");
    char v[] = "abc";
    Profile::fn_vReverse(v);
    EXPECT_STREQ(v, "cba");
    // Null has only to be survived; there is no result to compare.
    Profile::fn_vReverse(nullptr);
    Profile::fn_vFilterSpace(nullptr);
    Profile::fn_vFilterLRSpace(nullptr);
}

}  // namespace
