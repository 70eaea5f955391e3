#include "Utility/JsonWriter.h"

#include <gtest/gtest.h>

#include <memory>

#include "CodeTrans/Iconv.h"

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

// A translator reads GBK pair by pair: a character whose second byte is "\"
// (淺, 籠) must not leave the writer's doubled "\" behind, and a first
// byte without its pair must not swallow a quote or an escape.
TEST(JsonWriter, PreparedGbkJsonReadsBackAfterTranslation)
{
    const struct {
        std::string sGbk, sUtf8;
    } kCases[] = {
        {"淺水", u8"淺水"},
        {"籠\\", u8"籠\\"},
        {"\\淺\"\\", u8"\\淺\"\\"},
        {"a\xBF", "a?"},
        {"\xBF\"b", "?\"b"},
        {"\xBF\n", "?\n"},
        {"中\xFF国", u8"中?国"},
        {"x\"y\tz", "x\"y\tz"},
    };
    for (const auto& c : kCases) {
        Json::Value value;
        value["word"] = c.sGbk;
        value["list"].append(c.sGbk);
        for (std::string sJson : {WriteJson2Str(value), WriteJson2StrCompact(value)}) {
            JsonPrepareForTranslator(sJson);
            std::string sUtf8;
            IconvConvert("UTF-8", "GBK", sJson.data(), sJson.size(), sUtf8);
            const Json::Value back = Parse(sUtf8);
            EXPECT_EQ(back["word"].asString(), c.sUtf8) << sUtf8;
            EXPECT_EQ(back["list"][0].asString(), c.sUtf8) << sUtf8;
        }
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
