#include "CodeTrans/HtmlText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string HtmlToText(const std::string& sHtml, int nCapacity = 0)
{
    std::vector<char> out(sHtml.size() + 8, 'x');
    int nLen = nCapacity;
    vHtmlToText(sHtml.data(), static_cast<int>(sHtml.size()), out.data(), nLen);
    EXPECT_EQ(nLen, static_cast<int>(std::strlen(out.data())));
    return std::string(out.data());
}

TEST(HtmlText, PlainTextOfHtml)
{
    const std::string sFar = "<a" + std::string(497, 'x');
    struct Case {
        std::string sHtml, sText;
    } cases[] = {
        {"<p>Hello</p>", "Hello "},
        {"a   b", "a b"},
        {"&lt;b&gt;", "<b>"},
        {"&#65;", "A"},
        {"x&#200;y", "x y"},
        {"&#20013;", "\xE4\xB8\xAD"},
        {"a&amp;b&nbsp;c", "a b c"},
        {"a&#0;b", "ab"},  // a reference to 0 gives nothing, nor does "%00"
        {"a%00b%0Ac", "ab\nc"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        {"a&#1114112;b&#55296;c&#99999999;", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD"},  // no characters
        {"a<script>x=1;</script>b", "a b"},
        {"<script type=x>y</script>", "y "},
        {"<!-- note -->x", "x"},
        {"<!-- open", "<!-- open"},
        {sFar + ">z", "z"},          // the '>' 499 bytes on
        {sFar + "x>z", sFar + "x>z"},  // 500 bytes on: not a tag
        {"a < b", "a < b"},
        {"%41%4a%4", "A%4a%4"},
        {"nbsp;x", "x"},
        {"\xEF\xBB\xBF" "a\r\n b", "a\r\n b"},
        {std::string("ab\0cd", 5), "ab"},
        {std::string("a\0\0b", 4), "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.sHtml), c.sText) << c.sHtml;
}

TEST(HtmlText, CapacityIsTheBufferSize)
{
    std::vector<char> out(32, 'x');
    int nLen = 4;
    vHtmlToText("abcdef", 6, out.data(), nLen);
    EXPECT_STREQ(out.data(), "abc");
    EXPECT_EQ(nLen, 3);
    EXPECT_EQ(out[4], 'x');

    // A multi-byte reference that would not fit is left out whole.
    nLen = 4;
    vHtmlToText("ab&#20013;", 10, out.data(), nLen);
    EXPECT_STREQ(out.data(), "ab");
}

TEST(HtmlText, UriDecoding)
{
    char out[16];
    int nLen = 0;
    EXPECT_EQ(iURIDecode("a%41b%4", 7, out, nLen), 0);
    EXPECT_EQ(std::string(out, nLen), "aAb%4");
    EXPECT_EQ(x2c("4a"), 'J');
    EXPECT_EQ(x2c("e4"), '\xE4');
}

TEST(HtmlText, SearchStringNormalisation)
{
    struct Case {
        std::string sIn;
        bool bQuery;
        std::string sOut;
    } cases[] = {
        {"ＡＢ，c", false, "ab\tc"},
        {"a,b", false, "a\tb"},
        {"a,b", true, "a,b"},
        {"A_B/c", false, "a\tb\tc"},
        {"（中）【国】", true, "(中)(国)"},
        {"“引”‘号’", true, "\"引\"\"号’"},
        {"１２ａ\xAA\xA4—　", true, "12a\t\t\t"},
    };
    for (const Case& c : cases) {
        std::string s = c.sIn;
        EXPECT_EQ(str_normalization(&s[0], s.size(), c.bQuery), c.sOut.size()) << c.sIn;
        EXPECT_EQ(std::string(s.c_str()), c.sOut) << c.sIn;
    }
    char sEmpty[] = "x";
    EXPECT_EQ(zipname_normalization(sEmpty, 0, false), 0u);
    EXPECT_STREQ(sEmpty, "x");
}

}  // namespace
