#include "Utility/JsonWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

Json::Value Parse(const std::string& sText)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string sErrors;
    EXPECT_TRUE(reader->parse(sText.data(), sText.data() + sText.size(), &value, &sErrors)) << sErrors;
    return value;
}

TEST(JsonWriter, GbkBytesSurviveRoundTripUnchanged)
{
    // 0x81 0x5C is a GBK character whose trail byte is a backslash.
    const std::string sGbk = "中国\"引号\"\t制表" + std::string("\x81\x5C");
    Json::Value value;
    value["text"] = sGbk;
    for (const std::string& sText : {WriteJson2Str(value), WriteJson2StrCompact(value)}) {
        EXPECT_EQ(sText.find("\\u"), std::string::npos) << sText;
        EXPECT_NE(sText.find("中国"), std::string::npos);
        EXPECT_EQ(Parse(sText)["text"].asString(), sGbk);
    }
}

TEST(JsonWriter, StyledAndCompactLayouts)
{
    Json::Value value;
    value["b"] = 2;
    value["a"] = "x";
    value["n"] = Json::Value();
    EXPECT_EQ(WriteJson2Str(value), "{\n\t\"a\" : \"x\",\n\t\"b\" : 2,\n\t\"n\" : null\n}");
    EXPECT_EQ(WriteJson2StrCompact(value), "{\"a\":\"x\",\"b\":2,\"n\":null}\n");
}

}  // namespace
