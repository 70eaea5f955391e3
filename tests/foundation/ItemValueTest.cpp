#include "Utility/ItemValue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ItemValue, XmlItemFirstOccurrenceAndMissingTags)
{
    const char* sXml = "<r><a>1</a><a>2</a><n> 42x</n></r>";
    std::string v = "old";
    const char* p = GetXMLItemValue(sXml, "a", v);
    EXPECT_EQ(v, "1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::strncmp(p, "</a>", 4), 0);
    EXPECT_EQ(GetXMLItemInt(sXml, "n"), 42);
    EXPECT_EQ(GetXMLItemInt(sXml, "none"), 0);

    EXPECT_EQ(GetXMLItemValue("<a>rest of text", "a", v), nullptr);
    EXPECT_EQ(v, "rest of text");
    EXPECT_EQ(GetXMLItemValue("no tags", "a", v), nullptr);
    EXPECT_EQ(v, "");
    GetXMLItemValue("<a><![CDATA[x]]></a>", "a", v);
    EXPECT_EQ(v, "<![CDATA[x]]>");  // no markup is interpreted
}

TEST(ItemValue, XmlItemIntoBufferRespectsCapacity)
{
    char buf[4] = {'z', 'z', 'z', 'z'};
    EXPECT_EQ(GetXMLItemValue("<a>123456</a>", "a", buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(GetXMLItemValue("<b>1</b>", "a", buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "");
}

TEST(ItemValue, XmlPropertyWithBlankNameAndLimit)
{
    const char* sXml = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"7\"/></w:numPr>";
    std::string v;
    const char* p = GetXMLPropertyValue(sXml, "w:numId w:val", v);
    EXPECT_EQ(v, "7");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, '"');
    EXPECT_EQ(GetXMLPropertyValue(sXml, "w:numId w:val", v, sXml + 5), nullptr);
    EXPECT_EQ(v, "");
    EXPECT_EQ(GetXMLPropertyValue("k=\"open", "k", v), nullptr);
    EXPECT_EQ(v, "open");
}

TEST(ItemValue, JsonItem)
{
    std::string v = "keep";
    EXPECT_EQ(GetJsonItemValue(nullptr, "k", v), nullptr);
    EXPECT_EQ(v, "keep");
    const char* sJson = "{\"k\":\"v\",\"n\": \"12\"}";
    EXPECT_NE(GetJsonItemValue(sJson, "k", v), nullptr);
    EXPECT_EQ(v, "v");
    EXPECT_EQ(GetJsonItemInt(sJson, "n"), 12);
    EXPECT_EQ(GetJsonItemValue(sJson, "missing", v), nullptr);
    EXPECT_EQ(v, "");
}

}  // namespace
