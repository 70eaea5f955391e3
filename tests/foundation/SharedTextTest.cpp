// A text that the records of one paragraph hold once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utility/SharedText.h"

// Copies are expected to hold one buffer between them until one is assigned or cleared. The first
// check compares the addresses of the strings, since equal characters alone would not show
// sharing.
TEST(SharedText, CopiesShareOneTextAndReassignAlone)
{
    CSharedText a(std::string(4096, 'x'));
    std::vector<CSharedText> copies(100, a);
    for (const CSharedText& c : copies) EXPECT_EQ(&a.str(), &c.str());

    // After this assignment copies[1] and a must still hold 4096 characters, and the later clear
    // of a must leave copies[1] as it was.
    copies[0] = "other";
    EXPECT_EQ("other", copies[0]);
    EXPECT_EQ(std::string(4096, 'x'), copies[1]);
    EXPECT_EQ(4096u, a.size());

    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ("", a.str());
    EXPECT_EQ(4096u, copies[1].size());
}

TEST(SharedText, ReadsAsAString)
{
    const CSharedText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ("", empty.c_str());
    EXPECT_EQ(CSharedText(""), empty);

    const CSharedText t(u8"段落 &lt;x&gt;");
    const std::string& s = t;
    EXPECT_EQ(u8"段落 &lt;x&gt;", s);
    EXPECT_TRUE(t == std::string(u8"段落 &lt;x&gt;"));
    EXPECT_TRUE(t != "x");
    EXPECT_EQ(CSharedText(std::string(u8"段落 &lt;x&gt;")), t);  // equal texts, two buffers
    // The length 3 carries the NUL, so a text cut at the first NUL would fail.
    EXPECT_EQ(std::string("a\0b", 3), CSharedText(std::string("a\0b", 3)).str());
}
