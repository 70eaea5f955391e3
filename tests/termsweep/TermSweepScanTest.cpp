// Scans of texts on a fixture set, with a stub segmenter whose cuts follow
// from the fixture: direct hits, classes and scores, the two sides, detail
// texts at their length limits, complex rules, every mode, the shape-variant
// and pinyin rescans, and hit counts across a renumbering import.

#include <gtest/gtest.h>

#include <json/json.h>

#include <memory>
#include <string>

#include "StubSegmenter.h"
#include "TermSweep/TermSweep.h"
#include "TermSweepFixture.h"
#include "Utility/Global.h"

namespace {

const char* const kTerms =
    "中国 政治 60 1\n"
    "色情 低俗 60 1\n"
    "人民 政治 0\n"
    "好人 文明 -6\n"
    "大麻 毒品 30\n"
    "双类 甲 6\n"
    "双类 乙 12\n"
    "北京+上海 地区 30\n"
    "上海+天津 地区 50\n";

class TermSweepScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetStubWholeWords({});
        ASSERT_GT(set->ImportUserDict(folder.TermFile("terms.txt", kTerms).c_str(), true, false), 0);
    }
    // The scan's JSON read back; a null value when the scan found nothing.
    Json::Value Scan(const std::string& sText, int nMode = 0)
    {
        _tScanResult result;
        const std::string sJson = sweep.ScanDetail(sText.c_str(), result, nMode);
        Json::Value value;
        if (sJson.empty()) return value;
        _tScanResult back;
        EXPECT_TRUE(back.ReadJson(sJson.c_str())) << sJson;
        Json::CharReaderBuilder builder;
        std::string sErrors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        EXPECT_TRUE(reader->parse(sJson.data(), sJson.data() + sJson.size(), &value, &sErrors));
        return value;
    }
    static std::vector<std::string> Strings(const Json::Value& v)
    {
        std::vector<std::string> vec;
        for (const Json::Value& s : v) vec.push_back(s.asString());
        return vec;
    }

    tstest::Folder folder;
    tstest::Tables tables{folder.Data()};
    std::unique_ptr<CTermSweepData> set{new CTermSweepData(folder.Data().c_str(), 0)};
    CTermSweep sweep{set.get()};
};

TEST_F(TermSweepScanTest, ScoresOneKeywordThreeTimes)
{
    const Json::Value v = Scan("中国和中国和中国");
    EXPECT_DOUBLE_EQ(v["illegal"]["scan_val"].asDouble(), 48);   // 40 + 4 + 4
    EXPECT_EQ(v["illegal"]["hit_count"].asInt(), 3);
    EXPECT_EQ(Strings(v["Rules"]), std::vector<std::string>{"中国"});
    EXPECT_EQ(Strings(v["illegal"]["keys"]), std::vector<std::string>{"中国"});
    EXPECT_EQ(v["illegal"]["classes"][0]["word"].asString(), "政治");
    EXPECT_EQ(v["illegal"]["classes"][0]["freq"].asInt(), 3);
    EXPECT_DOUBLE_EQ(v["score"].asDouble(), 48);
    EXPECT_EQ(Strings(v["Details"]), std::vector<std::string>{"中国和中国和中国"});
    EXPECT_EQ(sweep.GetKeyFreq("中国"), 3);

    // Two class entries count twice per hit.
    const Json::Value two = Scan("一个双类词");
    EXPECT_EQ(two["illegal"]["hit_count"].asInt(), 2);
    EXPECT_DOUBLE_EQ(two["illegal"]["scan_val"].asDouble(), 4 + 8);
}

TEST_F(TermSweepScanTest, NegativeWeightsCountOnTheLegalSideAndZeroNowhere)
{
    const Json::Value v = Scan("他是好人");
    EXPECT_EQ(v["legal"]["hit_count"].asInt(), 1);
    EXPECT_DOUBLE_EQ(v["legal"]["scan_val"].asDouble(), -4);
    EXPECT_EQ(v["illegal"]["hit_count"].asInt(), 0);
    EXPECT_DOUBLE_EQ(v["score"].asDouble(), -8);
    EXPECT_EQ(Strings(v["legal"]["keys"]), std::vector<std::string>{"好人"});
    EXPECT_EQ(Strings(v["Rules"]), std::vector<std::string>{"好人"});
    // Weight 0 is no plain hit, and no rule mentions it.
    EXPECT_TRUE(Scan("人民很好").isNull());
}

TEST_F(TermSweepScanTest, ComplexRulesFireWhenNoClassedKeywordIsHit)
{
    const Json::Value v = Scan("北京上海天津");
    EXPECT_EQ(v["illegal"]["hit_count"].asInt(), 2);
    EXPECT_DOUBLE_EQ(v["illegal"]["scan_val"].asDouble(), 50);
    EXPECT_FALSE(v["illegal"].isMember("classes"));
    EXPECT_FALSE(v["illegal"].isMember("keys"));
    EXPECT_EQ(Strings(v["Rules"]), (std::vector<std::string>{"北京+上海", "上海+天津"}));
    _tScanResult result;
    EXPECT_STREQ(sweep.Scan("北京上海天津", result), "");
    EXPECT_TRUE(Scan("北京天津").isNull());
    // A classed keyword wins over the rules.
    const Json::Value plain = Scan("北京上海的中国");
    EXPECT_EQ(Strings(plain["Rules"]), std::vector<std::string>{"中国"});
}

TEST_F(TermSweepScanTest, ScanListsIllegalClasses)
{
    _tScanResult result;
    EXPECT_STREQ(sweep.Scan("中国的色情和中国", result), "政治/2#低俗/1#");
    _tScanResult none;
    EXPECT_STREQ(sweep.Scan("没有关键词", none), "");
}

TEST_F(TermSweepScanTest, SegmentationDropsAKeywordInsideALongerWord)
{
    SetStubWholeWords({"大麻烦"});
    EXPECT_TRUE(Scan("这是一个大麻烦").isNull());
    EXPECT_FALSE(Scan("他吸大麻").isNull());
    // Each hit is checked at its own place.
    const Json::Value v = Scan("大麻烦的大麻");
    EXPECT_EQ(v["illegal"]["hit_count"].asInt(), 1);
}

// A text of nBytes bytes (before normalisation): "的" around 中国 at nHit,
// "x" first when nBytes is odd.
std::string Padded(size_t nBytes, size_t nHit)
{
    std::string s = nBytes % 2 ? "x" : "";
    while (s.size() < nHit) s += "的";
    s += "中国";
    while (s.size() < nBytes) s += "的";
    return s;
}

TEST_F(TermSweepScanTest, DetailTextsFollowTheTextLength)
{
    const std::string s260 = Padded(260, 100);
    EXPECT_EQ(Strings(Scan(s260)["Details"]), std::vector<std::string>{s260});
    // 261 to 1024 bytes: the window's part before the hit only.
    const std::string s261 = Padded(261, 101);
    EXPECT_EQ(Strings(Scan(s261)["Details"]), std::vector<std::string>{s261.substr(0, 101)});
    // From 1025 bytes the window with the class tags round the hit; sentence
    // ends within 15 bytes bound it.
    std::string s1025 = Padded(1025, 601);
    s1025.replace(591, 2, "。");
    s1025.replace(613, 2, "。");
    EXPECT_EQ(Strings(Scan(s1025)["Details"]),
              std::vector<std::string>{s1025.substr(593, 8) + "<class name=\"政治\" weight=60>中国</class>" +
                                       s1025.substr(605, 10)});
}

TEST_F(TermSweepScanTest, EveryMode)
{
    // 0: direct; 2 (any other): direct, no rescan; 3: rescans only.
    EXPECT_FALSE(Scan("中国很好", 0).isNull());
    EXPECT_FALSE(Scan("中国很好", 2).isNull());
    EXPECT_TRUE(Scan("中国很好", 3).isNull());
    EXPECT_TRUE(Scan("钟果很好", 2).isNull());
    EXPECT_FALSE(Scan("钟果很好", 0).isNull());
    EXPECT_FALSE(Scan("钟果很好", 3).isNull());
    // 1 from outside: no pairs, so the rule text is the keyword.
    EXPECT_EQ(Strings(Scan("中国很好", 1)["Rules"]), std::vector<std::string>{"中国"});
    EXPECT_TRUE(Scan("", 0).isNull());
    _tScanResult result;
    EXPECT_STREQ(sweep.ScanDetail(nullptr, result, 0), "");
    EXPECT_STREQ(sweep.ScanDetail("This is an English sentence about China", result, 0), "");
    EXPECT_STREQ(sweep.ScanDetail("中国\x81", result, 0)[0] ? "hit" : "", "hit");
}

TEST_F(TermSweepScanTest, ShapeVariantHitScoresDouble)
{
    for (int nMode : {0, 3}) {
        const Json::Value v = Scan("中國很好", nMode);
        EXPECT_EQ(Strings(v["Rules"]), std::vector<std::string>{"[形变]中国-->中國"}) << nMode;
        EXPECT_DOUBLE_EQ(v["illegal"]["scan_val"].asDouble(), 80) << nMode;
        EXPECT_EQ(Strings(v["Details"]), (std::vector<std::string>{"中国很好", "中國很好"})) << nMode;
    }
    // A pinyin hit of the variant text is the shape-variant result: doubled,
    // with the caller's text as its detail.
    const Json::Value py = Scan("钟國很好");
    EXPECT_EQ(Strings(py["Rules"]), std::vector<std::string>{"[音变]中国-->钟国"});
    EXPECT_DOUBLE_EQ(py["illegal"]["scan_val"].asDouble(), 2 * (60 * 4 / 6.0 * 8 / 9.0 * 0.1 * 1.5));
    EXPECT_EQ(Strings(py["Details"]), std::vector<std::string>{"钟國很好"});
    // Above 260 bytes the normalised text is no detail.
    const std::string sLong = Padded(300, 100).replace(100, 4, "中國");
    EXPECT_EQ(Scan(sLong)["Details"].size(), 1u);
}

TEST_F(TermSweepScanTest, PinyinHitsAndShortForms)
{
    const Json::Value v = Scan("我爱涩晴");
    EXPECT_EQ(Strings(v["Rules"]), std::vector<std::string>{"[音变]色情-->涩晴"});
    EXPECT_DOUBLE_EQ(v["illegal"]["scan_val"].asDouble(), 4);   // 60 x 4/6 x 6/9 x 0.1 x 1.5
    EXPECT_EQ(v["illegal"]["hit_count"].asInt(), 1);
    EXPECT_FALSE(v.isMember("Details"));
    // A repeated rule text counts fully: 4 + 40.
    EXPECT_DOUBLE_EQ(Scan("涩晴的涩晴")["illegal"]["scan_val"].asDouble(), 44);
    // Initials count only standing apart in the text.
    EXPECT_EQ(Strings(Scan("内容 sq 很好")["Rules"]), std::vector<std::string>{"[音变]色情-->sq"});
    EXPECT_TRUE(Scan("内容xsqy很好").isNull());
    // The text holding the keyword itself is the direct scan's business.
    EXPECT_TRUE(Scan("中国很好", 3).isNull());
}

TEST_F(TermSweepScanTest, DeletedKeywordStaysARuleWordAcrossAReload)
{
    ASSERT_GT(set->ImportUserDict(folder.TermFile("r.txt", "中国+人民 组合 30\n").c_str(), true, false), 0);
    EXPECT_EQ(Strings(Scan("中国人民")["Rules"]), std::vector<std::string>{"中国"});
    ASSERT_EQ(set->DeleteUserDict(folder.TermFile("d.txt", "中国\n").c_str()), 1);
    EXPECT_EQ(Strings(Scan("中国人民")["Rules"]), std::vector<std::string>{"中国+人民"});
    CTermSweepData reloaded(folder.Data().c_str(), 0);
    CTermSweep other(&reloaded);
    _tScanResult result;
    const std::string sJson = other.ScanDetail("中国人民", result, 0);
    EXPECT_NE(sJson.find("\"Rules\":[\"中国+人民\"]"), std::string::npos) << sJson;
}

TEST_F(TermSweepScanTest, HitCountsFollowTheKeywordThroughARenumberingImport)
{
    Scan("中国很好");
    Scan("色情");
    ASSERT_EQ(sweep.GetKeyFreq("中国"), 1);
    ASSERT_GT(set->ImportUserDict(folder.TermFile("first.txt", "新词 新 5\n另一 新 5\n色情 低俗 60\n中国 政治 60\n").c_str(),
                                  false, true),
              0);
    EXPECT_EQ(sweep.GetKeyFreq("中国"), 1);
    EXPECT_EQ(sweep.GetKeyFreq("色情"), 1);
    EXPECT_EQ(sweep.GetKeyFreq("新词"), 0);
    CTermSweep other(set.get());
    _tScanResult result;
    other.ScanDetail("中国", result, 0);
    sweep.AddFreqStatfromInstance(&other);
    EXPECT_EQ(sweep.GetKeyFreq("中国"), 2);
}

// Long lines without a clause end: 1 MB of hits (segmented as one piece)
// and 4 MB for the rescans with a short pinyin form on every 12 bytes.
TEST_F(TermSweepScanTest, LongLinesScanInLinearTime)
{
    std::string sHits, sShortForms;
    while (sHits.size() < (1u << 20)) sHits += "钟果很好的中国";
    while (sShortForms.size() < (4u << 20)) sShortForms += "内容 sq 很好";
    _tScanResult result;
    sweep.ScanDetail(sHits.c_str(), result, 0);
    EXPECT_EQ(result.illegal.hit_count, static_cast<int>(sHits.size() / 14));
    _tScanResult rescan;
    sweep.ScanDetail(sShortForms.c_str(), rescan, 0);
    EXPECT_EQ(rescan.vecRule, std::vector<std::string>{"[音变]色情-->sq"});
    EXPECT_EQ(rescan.illegal.hit_count, static_cast<int>(sShortForms.size() / 12));
}

TEST(DirectHits, SingleCharactersAreNoHits)
{
    CPDAT dict(CPDAT::MODE_GBK);
    dict.AddWordInit();
    for (const char* w : {"坏", "ab", "中国"}) dict.AddWord(w);
    dict.AddWordComplete();
    std::vector<_stTermPosition> vecHits;
    FindDirectHits(dict, dict.EveryStartFirsts(), "坏中国ab", vecHits);
    ASSERT_EQ(vecHits.size(), 2u);
    EXPECT_EQ(vecHits[0].iStartPos, 2);
    EXPECT_EQ(vecHits[1].iStartPos, 6);
}

TEST(MappedText, HitsMapOnlyOnPieceBoundaries)
{
    // "AB" -> "a" + "bb": pieces (0,1)->(0,2) and (1,2)->(2,2).
    std::vector<_TermPositionPair> vecPairs(2);
    vecPairs[0].first.iStartPos = 0;
    vecPairs[0].first.nWordLen = 1;
    vecPairs[0].second.iStartPos = 0;
    vecPairs[0].second.nWordLen = 2;
    vecPairs[1].first.iStartPos = 1;
    vecPairs[1].first.nWordLen = 2;
    vecPairs[1].second.iStartPos = 2;
    vecPairs[1].second.nWordLen = 2;
    std::string sOut;
    _stTermPosition hit;
    hit.iStartPos = 0;
    hit.nWordLen = 3;
    EXPECT_STREQ(GetMappedStr(vecPairs, hit, "XXYY", sOut), "XXYY");
    hit.nWordLen = 2;
    EXPECT_EQ(GetMappedStr(vecPairs, hit, "XXYY", sOut), nullptr);
    hit.iStartPos = 2;
    hit.nWordLen = 1;
    EXPECT_EQ(GetMappedStr(vecPairs, hit, "XXYY", sOut), nullptr);
    hit.iStartPos = 1;
    hit.nWordLen = 2;
    EXPECT_STREQ(GetMappedStr(vecPairs, hit, "XXYY", sOut), "YY");
    EXPECT_EQ(GetMappedStr(vecPairs, hit, "XX", sOut), nullptr);
}

}  // namespace
