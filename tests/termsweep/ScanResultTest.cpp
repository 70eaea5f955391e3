// Result records: their small editing operations, the ranking order and the
// one-line JSON both ways.

#include <gtest/gtest.h>

#include <algorithm>

#include "TermSweep/ScanResult.h"
#include "Utility/JsonWriter.h"

namespace {

TEST(ScanResult, EditingOperations)
{
    _tScanResultBasic side;
    EXPECT_TRUE(side.AddClass("A", 1));
    // Adding a class the list already holds returns false and sums the counts: 1 + 2 gives A a
    // freq of 3, and no second entry appears.
    EXPECT_FALSE(side.AddClass("A", 2));
    EXPECT_TRUE(side.AddClass("B", 1));
    EXPECT_EQ(side.vecClass[0].freq, 3);
    std::string sText;
    EXPECT_STREQ(side.GetClassStr(sText), "A/3#B/1");
    // The same sText goes in again, so GetClassStr has to replace its contents; appending would
    // give "A/3#B/1A/3".
    side.vecClass.pop_back();
    EXPECT_STREQ(side.GetClassStr(sText), "A/3");
    EXPECT_EQ(side.AddKey("k"), 1);
    EXPECT_EQ(side.AddKey("k"), 0);

    _tScanResult result;
    // An empty rule is refused and a repeated one is not stored twice; both return 0.
    EXPECT_EQ(result.AddRule(""), 0);
    EXPECT_EQ(result.AddRule("r"), 1);
    EXPECT_EQ(result.AddRule("r"), 0);
    std::string sDetail = "a\tb\r\n";
    result.AddDetail(sDetail);
    // AddDetail edits the caller's string as well as storing it, so it needs a named string rather
    // than a literal. Tab, CR and LF each become one space, which keeps the length at five bytes.
    EXPECT_EQ(sDetail, "a b  ");
    ASSERT_EQ(result.vecDetail.size(), 1u);
    EXPECT_EQ(result.vecDetail[0], "a b  ");
}

TEST(ScanResult, EmptyRecordWritesNullRulesAndNoDetails)
{
    _tScanResult result;
    result.filename = "f";
    std::string sJson;
    result.WriteJson(sJson);
    // With nothing added, Rules is still written, as null, while Details, classes and keys are
    // left out. ReadJson must accept both forms and give empty lists.
    EXPECT_EQ(sJson,
              "{\"Rules\":null,\"filename\":\"f\",\"illegal\":{\"hit_count\":0,\"scan_val\":0.0},"
              "\"legal\":{\"hit_count\":0,\"scan_val\":0.0},\"line_id\":0,\"org_file\":\"\",\"score\":0.0}\n");
    _tScanResult back;
    ASSERT_TRUE(back.ReadJson(sJson.c_str()));
    EXPECT_TRUE(back.vecRule.empty());
    EXPECT_TRUE(back.vecDetail.empty());
    EXPECT_EQ(back.filename, "f");
}

TEST(ScanResult, RoundTripKeepsEveryMemberInKeyOrder)
{
    _tScanResult result;
    result.org_file = "原文件.txt";
    result.filename = "a\"b\\c";
    // This member is not written to the JSON: it comes back empty from the round trip below, and
    // only copying the record carries it over.
    result.relevant_path = "kept by copies only";
    result.line_id = 7;
    result.illegal.scan_val = 5.5;
    result.illegal.hit_count = 2;
    result.illegal.AddClass("政治", 2);
    result.illegal.AddKey("中国");
    result.legal.scan_val = -1.25;
    result.legal.hit_count = 1;
    result.AddRule("[形变]中国-->中國");
    std::string sDetail = "一行\t文字";
    result.AddDetail(sDetail);
    std::string sJson;
    result.WriteJson(sJson);
    // The test never assigns score, yet 3.0 is expected in the record once it is written, and the
    // same value comes back from the text.
    EXPECT_DOUBLE_EQ(result.score, 3.0);
    // Members in byte order of their names; GBK bytes unescaped.
    const char* kOrder[] = {"\"Details\"", "\"Rules\"", "\"filename\"", "\"illegal\"", "\"classes\"", "\"freq\"",
                            "\"word\"", "\"hit_count\"", "\"keys\"", "\"scan_val\"", "\"legal\"", "\"line_id\"",
                            "\"org_file\"", "\"score\""};
    size_t nPos = 0;
    // Each search starts where the last name was found, so a name out of order is missed and the
    // test stops. Upper case sorts before lower case, and the members of illegal come before
    // legal. The quotes in each name matter: without them, legal would match inside illegal.
    for (const char* sKey : kOrder) {
        const size_t nFound = sJson.find(sKey, nPos);
        ASSERT_NE(nFound, std::string::npos) << sKey << " in " << sJson;
        nPos = nFound;
    }
    EXPECT_NE(sJson.find("\"a\\\"b\\\\c\""), std::string::npos);
    EXPECT_NE(sJson.find("原文件"), std::string::npos);
    EXPECT_EQ(sJson.back(), '\n');
    // The only newline is the one that ends the record, so a record takes exactly one line.
    EXPECT_EQ(std::count(sJson.begin(), sJson.end(), '\n'), 1);

    _tScanResult back;
    ASSERT_TRUE(back.ReadJson(sJson.c_str()));
    EXPECT_DOUBLE_EQ(back.illegal.scan_val, 5.5);
    EXPECT_DOUBLE_EQ(back.legal.scan_val, -1.25);
    EXPECT_DOUBLE_EQ(back.score, 3.0);
    EXPECT_EQ(back.line_id, 7);
    EXPECT_EQ(back.org_file, result.org_file);
    EXPECT_EQ(back.filename, result.filename);
    EXPECT_EQ(back.vecRule, result.vecRule);
    EXPECT_EQ(back.vecDetail, result.vecDetail);
    ASSERT_EQ(back.illegal.vecClass.size(), 1u);
    EXPECT_EQ(back.illegal.vecClass[0].word, "政治");
    EXPECT_EQ(back.illegal.vecClass[0].freq, 2);
    EXPECT_EQ(back.illegal.vecKey, result.illegal.vecKey);
    EXPECT_TRUE(back.relevant_path.empty());
    _tScanResult copy = result;
    EXPECT_EQ(copy.relevant_path, result.relevant_path);
}

// The text is written directly; it must be the bytes jsoncpp gives for the
// record's value form.
TEST(ScanResult, TextFormEqualsTheJsoncppWriting)
{
    // The explicit length 6 keeps the bytes after the NUL; built from the bare literal, the string
    // would stop at "nul".
    const std::string kOdd[] = {"", "plain", std::string("nul\0in", 6), "\x01\x1f\x7f", "\b\f\n\r\t\"\\/",
                                "\xD6\xD0\xB9\xFA", "\xA3\xA1\x5C\xB5", "\xFF\x80"};
    // These include a signed zero, a fraction with no exact binary form, sizes that call for an
    // exponent, and a subnormal, since the two writers must agree on number formatting too.
    const double kReals[] = {0.0, -0.0, 48.0, 1.0 / 3, 13.333333333333334, -4.4, 1e21, 1e-7, 123456789012345678.0,
                             2.5e-320};
    for (size_t k = 0; k < sizeof kReals / sizeof kReals[0]; ++k) {
        _tScanResult result;
        result.org_file = kOdd[k % 8];
        result.filename = kOdd[(k + 3) % 8];
        result.line_id = static_cast<int>(k) * -7919;
        result.illegal.scan_val = kReals[k];
        // The index wraps, so the last record takes kReals[0]; dividing by 3 brings in further
        // long fractions.
        result.legal.scan_val = -kReals[(k + 1) % 10] / 3;
        result.illegal.hit_count = static_cast<int>(k);
        // Records 0, 4 and 8 get no entries and the others one to three, so empty and filled lists
        // are both compared. The class counts run -1, 0, 1.
        for (size_t j = 0; j < k % 4; ++j) {
            result.illegal.AddClass(kOdd[(k + j) % 8].c_str(), static_cast<int>(j) - 1);
            result.legal.AddKey(kOdd[(k + 2 * j) % 8].c_str());
            // The suffix keeps the rule from being empty, which AddRule would drop: k = 7, j = 0
            // picks the empty text and adds "r".
            result.AddRule(kOdd[(k + j + 1) % 8] + "r");
            std::string sDetail = kOdd[(k + j + 5) % 8] + "d";
            result.AddDetail(sDetail);
        }
        std::string sText;
        result.WriteJson(sText);
        Json::Value value(Json::objectValue);
        result.WriteJson(value);
        EXPECT_EQ(sText, WriteJson2StrCompact(value)) << "record " << k;
    }
}

TEST(ScanResult, GbkSecondBytesThatReadAsBackslash)
{
    // "\x9C\x5C" is one GBK character. Text made ready for a translator
    // keeps it whole and escapes a lone "\\"; text that stays GBK escapes
    // every "\\".
    _tScanResult result;
    result.illegal.hit_count = 1;
    std::string sDetail = "\x9C\x5C\x5C";
    result.AddDetail(sDetail);
    result.AddRule("\x9C\x5C");
    std::string sText;
    result.WriteJson(sText);
    JsonPrepareForTranslator(sText);
    // A result of 0 from find means the text begins with this. The detail 9C 5C 5C becomes 9C 5C
    // 5C 5C: the pair stays whole and only the lone backslash is doubled.
    EXPECT_EQ(0u, sText.find("{\"Details\":[\"\x9C\x5C\\\\\"],\"Rules\":[\"\x9C\x5C\"],")) << sText;
    result.WriteJson(sText);
    // Without the translator step both backslashes are doubled, so the detail is 9C followed by
    // four 5C bytes, and the rule is 9C followed by two.
    EXPECT_EQ(0u, sText.find("{\"Details\":[\"\x9C\\\\\\\\\"],\"Rules\":[\"\x9C\\\\\"],")) << sText;
}

TEST(ScanResult, BadTextsLeaveTheRecordUnchanged)
{
    const char* kBad[] = {"", "not json", "[1,2]", "{\"filename\":3}", "{\"illegal\":{\"scan_val\":\"x\"}}",
                          "{\"Rules\":{\"a\":1}}", "{\"legal\":{\"classes\":[{\"word\":1}]}}", "{\"line_id\":1.5}",
                          "{\"filename\":\"f\",\"Details\":[1]}"};
    // The texts fail in different ways: no JSON, JSON that is not an object, and wrong types at
    // the top or deeper. In the last one a valid filename comes with a bad Details element, so
    // values must not reach the record before the whole text has been accepted.
    for (const char* sBad : kBad) {
        _tScanResult record;
        record.filename = "kept";
        record.line_id = 3;
        EXPECT_FALSE(record.ReadJson(sBad)) << sBad;
        EXPECT_EQ(record.filename, "kept") << sBad;
        EXPECT_EQ(record.line_id, 3) << sBad;
    }
    _tScanResult record;
    EXPECT_FALSE(record.ReadJson(static_cast<const char*>(nullptr)));
}

TEST(ScanResult, RankingOrder)
{
    std::vector<_tScanResult> vec(3);
    vec[0].score = 1;
    vec[1].score = 5;
    vec[1].illegal.scan_val = 1;
    vec[2].score = 5;
    vec[2].illegal.scan_val = 9;
    // Sorting puts the higher score first and breaks ties by the higher illegal scan_val, so (5,
    // 9) comes before (5, 1), and (1, 0) is last.
    std::sort(vec.begin(), vec.end());
    EXPECT_DOUBLE_EQ(vec[0].illegal.scan_val, 9);
    EXPECT_DOUBLE_EQ(vec[1].illegal.scan_val, 1);
    EXPECT_DOUBLE_EQ(vec[2].score, 1);
}

}  // namespace
