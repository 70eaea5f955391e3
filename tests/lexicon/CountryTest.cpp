/*
 * Checks how place names joined by '#' are resolved to countries and provinces. Each name is
 * looked up for its id, and the search then climbs from parent to parent, sorting the places it
 * meets by level. The tables sit in process-wide globals that CountryDetect_Init fills from the
 * Data folder under the given root, so a test that starts the service also ends it with
 * CountryDetect_Exit. Most tests use a tiny hand-made set of places, the last one the generated
 * tables.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "Utility/Country.h"
#include "Utility/Global.h"
#include "Utility/IDMaps.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

using Names = std::vector<std::string>;

// The position in the list is the place's id, and vecTargets holds the ids it maps to. Level 1 is
// a country, level 2 a province, and level 3 appears in neither result.
struct FixturePlace {
    const char* sName;
    int nLevel;
    std::vector<int> vecTargets;
};

// Writes the four tables of the places (ids in list order) into sRoot/Data.
void WritePlaces(const std::string& sRoot, const std::vector<FixturePlace>& vecPlaces)
{
    const std::string sData = sRoot + "/Data";
    std::filesystem::create_directories(sData);
    CPDAT dict(CPDAT::MODE_GBK);
    dict.AddWordInit();
    for (const FixturePlace& p : vecPlaces) dict.AddWord(p.sName, false);
    dict.AddWordComplete();
    // The list is built on the dictionary and takes its address, so the dictionary is completed
    // first.
    CWordList list(false, &dict);
    CIDMaps map;
    CUnigram levels(static_cast<int>(vecPlaces.size()));
    map.MapInit();
    for (size_t i = 0; i < vecPlaces.size(); ++i) {
        list.AddWord(vecPlaces[i].sName, static_cast<int>(i));
        // The unigram table serves as the level table: a place's level is stored as the frequency
        // of its id.
        levels.AddFreq(static_cast<int>(i), vecPlaces[i].nLevel);
        // A place without targets adds no pair, which later reads as having no parent.
        for (int t : vecPlaces[i].vecTargets) map.MapAdd(static_cast<int>(i), t);
    }
    list.AddWordComplete();
    map.MapComplete();
    ASSERT_TRUE(dict.Save((sData + "/location.pdat").c_str()));
    ASSERT_TRUE(list.Save((sData + "/location.wordlist").c_str()));
    ASSERT_TRUE(map.Save((sData + "/location.map").c_str()));
    ASSERT_TRUE(levels.Save((sData + "/location.ung").c_str()));
}

// Each test gets a new folder and a newly started service. The folder is a member, so it still
// exists while TearDown runs.
class CountryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 0 甲省 and 1 乙省 lie in 2 丙国; 3 丁市 has the targets 0 and 1 (its
        // parent is the larger); 4 and 5 point at each other.
        WritePlaces(m_tmp.Path(), {{"甲省", 2, {2}},
                                   {"乙省", 2, {2}},
                                   {"丙国", 1, {}},
                                   {"丁市", 3, {0, 1}},
                                   {"戊", 2, {5}},
                                   {"己", 1, {4}}});
        ASSERT_TRUE(CountryDetect_Init(m_tmp.Path().c_str()));
    }
    void TearDown() override { CountryDetect_Exit(); }

    void Compute(const char* sText, Names& vecCountries, Names& vecProvinces)
    {
        // The stale entries show that Compute replaces what the caller's lists held.
        vecCountries = vecProvinces = Names{"stale"};
        EXPECT_TRUE(CountryDetect_Compute(sText, vecCountries, vecProvinces));
    }

    qvtest::TempDir m_tmp;
};

}  // namespace

// For 丁市 the climb takes the larger target, 1, and notes 乙省 as a province, then reaches 丙国 as the
// country. A repeated place or a shared country is listed once, and a line end after a name does
// no harm. For 己 it goes on past the country to 戊, whose parent has already been visited.
TEST_F(CountryFixture, ClimbsToCountriesAndProvincesOnce)
{
    struct Case {
        const char* sText;
        Names vecCountries, vecProvinces;
    } kCases[] = {
        {"甲省#乙省", {"丙国"}, {"甲省", "乙省"}},
        {"甲省#甲省\r\n", {"丙国"}, {"甲省"}},
        {"丁市", {"丙国"}, {"乙省"}},
        {"##未知#", {}, {}},
        {"", {}, {}},
        {"己", {"己"}, {"戊"}},  // a cycle in the data ends the climb
    };
    ::testing::internal::CaptureStderr();
    for (const Case& c : kCases) {
        Names vecCountries, vecProvinces;
        Compute(c.sText, vecCountries, vecProvinces);
        EXPECT_EQ(vecCountries, c.vecCountries) << c.sText;
        EXPECT_EQ(vecProvinces, c.vecProvinces) << c.sText;
    }
    // Unknown names, empty input and the cycle must all pass without a message.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(CountryFixture, ParentsAndVotes)
{
    EXPECT_EQ(GetMapID(3), 1);
    EXPECT_EQ(GetMapID(2), -1);
    EXPECT_EQ(GetMapID(99), -1);
    std::map<int, int> mapFreq;
    // This form adds one vote for each target and returns the number of targets; votes stay in the
    // map from call to call.
    EXPECT_EQ(GetMapID(3, mapFreq), 2);
    EXPECT_EQ(GetMapID(0, mapFreq), 1);
    EXPECT_EQ(mapFreq, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));

    std::map<int, int> mapVotes{{4, 2}, {7, 2}, {9, 1}};
    // Ids 4 and 7 tie with 2 votes, and the smaller id wins.
    EXPECT_EQ(GetBestMappedID(mapVotes), 4);
    std::map<int, int> mapNone{{3, 0}}, mapEmpty;
    // An id with 0 votes is no candidate, so the answer is the same as for an empty map.
    EXPECT_EQ(GetBestMappedID(mapNone), -1);
    EXPECT_EQ(GetBestMappedID(mapEmpty), -1);
}

// A missing dictionary leaves the dictionary's own last error ("Fail read
// file"); the other tables set "Cannot open file".
TEST(Country, MissingTableLeavesTheServiceStopped)
{
    struct Case {
        const char* sFile;
        const char* sLastError;
    } cases[] = {
        {"location.pdat", "Fail read file "},
        {"location.map", "Cannot open file "},
        {"location.ung", "Cannot open file "},
    };
    for (const Case& c : cases) {
        qvtest::TempDir tmp;
        WritePlaces(tmp.Path(), {{"甲省", 2, {}}});
        const std::string sPath = tmp.Path() + "/Data/" + c.sFile;
        std::filesystem::remove(sPath);
        // The last error is process-wide, so text left by an earlier case has to go first.
        g_sLastErrorMessage = "";
        EXPECT_FALSE(CountryDetect_Init(tmp.Path().c_str())) << c.sFile;
        EXPECT_EQ(g_sLastErrorMessage.str(), c.sLastError + sPath);
        // One missing table leaves all four pointers null, even those whose files are present.
        EXPECT_EQ(g_pLocationDict, nullptr);
        EXPECT_EQ(g_pLocationWordList, nullptr);
        EXPECT_EQ(g_pLocationMap, nullptr);
        EXPECT_EQ(g_pLocationUnigram, nullptr);
        Names vecCountries{"stale"}, vecProvinces;
        // With the service stopped, Compute still returns true and empties the list.
        EXPECT_TRUE(CountryDetect_Compute("甲省", vecCountries, vecProvinces));
        EXPECT_TRUE(vecCountries.empty());
    }
}

TEST(Country, GeneratedPlaces)
{
    ASSERT_TRUE(CountryDetect_Init(qvtest::BinaryDir().c_str()));
    // A city such as 巴黎 yields the province above it, while a country given directly yields no
    // province.
    struct Case {
        const char* sText;
        Names vecCountries, vecProvinces;
    } kCases[] = {
        {"北京", {"中国"}, {"北京"}},
        {"北京市#广东", {"中国"}, {"北京市", "广东"}},
        {"巴黎", {"法国"}, {"法兰西岛"}},
        {"法国", {"法国"}, {}},
        {"东京都#加利福尼亚", {"日本", "美国"}, {"东京都", "加利福尼亚"}},
    };
    for (const Case& c : kCases) {
        Names vecCountries, vecProvinces;
        EXPECT_TRUE(CountryDetect_Compute(c.sText, vecCountries, vecProvinces));
        EXPECT_EQ(vecCountries, c.vecCountries) << c.sText;
        EXPECT_EQ(vecProvinces, c.vecProvinces) << c.sText;
    }
    // There is no fixture here to stop the service, so the test does it itself.
    CountryDetect_Exit();
}
