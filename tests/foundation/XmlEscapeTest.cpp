// The reversible escape of texts inside XML elements.

#include <gtest/gtest.h>

#include "Utility/XmlEscape.h"

TEST(XmlEscape, RoundTripsEveryText)
{
    struct Case {
        std::string sText, sEscaped;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a&b<c>d", "a&amp;b&lt;c&gt;d"},
        {"</check>", "&lt;/check&gt;"},
        {"&amp;", "&amp;amp;"},  // an entity in the text stays a text
        {"line\r\nbreak", "line&#13;\nbreak"},
        {"\"'", "\"'"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sEscaped, XmlEscape(c.sText));
        EXPECT_EQ(c.sText, XmlUnescape(XmlEscape(c.sText)));
    }
    // Texts written before escaping still read as they were; the common
    // entities are read too.
    EXPECT_EQ("a & b &x; &", XmlUnescape("a & b &x; &"));
    EXPECT_EQ("\"'", XmlUnescape("&quot;&apos;"));
}
