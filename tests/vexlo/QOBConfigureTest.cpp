// The switch file and the knowledge-graph log.

#include <gtest/gtest.h>

#include <regex>

#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/Settings.h"
#include "VexloChecker/Global/QOBConfigure.h"

namespace {

// Checks how a JSON switch file sets the global check flags and the spelling host, and how the
// knowledge-graph log opens, stamps its lines and closes. The fixture copies the globals into this
// struct before a test and writes them back afterwards, so one test's settings don't reach the
// next. Tests write a small file through Load and compare the globals with an expected struct,
// which also catches a switch that changed when it should not have. The log test needs no fixture
// and works on its own temporary file.
struct Switches {
    bool bPunction, bFormat, bOCR, bFilter, bSpell, bCountry;
    std::string sHost;
    bool operator==(const Switches& o) const {
        return bPunction == o.bPunction && bFormat == o.bFormat && bOCR == o.bOCR && bFilter == o.bFilter &&
               bSpell == o.bSpell && bCountry == o.bCountry && sHost == o.sHost;
    }
};

Switches Now() {
    return {g_bPunctionCheck, g_bFormatCheck, g_bOCR, g_bFilteringCheck, g_bSpellingCheck, g_bCountryDetect,
            g_sSpellingHostIP};
}

void Set(const Switches& s) {
    g_bPunctionCheck = s.bPunction;
    g_bFormatCheck = s.bFormat;
    g_bOCR = s.bOCR;
    g_bFilteringCheck = s.bFilter;
    g_bSpellingCheck = s.bSpell;
    g_bCountryDetect = s.bCountry;
    g_sSpellingHostIP = s.sHost;
}

class Configure : public ::testing::Test {
protected:
    void SetUp() override { m_saved = Now(); }
    void TearDown() override { Set(m_saved); }
    bool Load(const std::string& sText) {
        qvtest::WriteAll(m_dir.File("QOB-Configure.json"), sText);
        return LoadQOBConfigre(m_dir.File("QOB-Configure.json").c_str());
    }
    Switches m_saved;
    qvtest::TempDir m_dir;
};

TEST_F(Configure, ValuesAsText) {
    const Switches kOff{false, false, false, false, false, false, ""};
    struct Case {
        const char* sJson;
        Switches expect;
    } cases[] = {
        {"{}", {true, true, false, false, false, false, ""}},
        {"{\"FormatCheck\": \"OFF\", \"PunctionCheck\": \"Off\"}", {false, false, false, false, false, false, ""}},
        {"{\"FormatCheck\": false, \"PunctionCheck\": 0}", {true, true, false, false, false, false, ""}},
        {"{\"OCR\": \"On\", \"FilterCheck\": \"on\", \"CountryDetect\": \"ON\"}", {true, true, true, true, false, true, ""}},
        {"{\"OCR\": true, \"FilterCheck\": [\"on\"], \"CountryDetect\": {\"a\": \"on\"}}", {true, true, false, false, false, false, ""}},
        {"{\"SpellCheck\": \"on\"}", {true, true, false, false, true, false, ""}},
        {"{\"SpellCheck\": \"on\", \"SpellCheckIP\": \"127.0.0.1:9\"}", {true, true, false, false, true, false, "127.0.0.1:9"}},
        {"{\"SpellCheck\": \"off\", \"SpellCheckIP\": \"127.0.0.1:9\"}", {true, true, false, false, false, false, ""}},
        {"// comments are allowed\n{\"FormatCheck\": \"off\"}", {true, false, false, false, false, false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sJson);
        // Starting with the switches off shows what a read turns on by itself: "{}" brings back
        // punctuation and format and nothing else. Without this reset, OCR set by the fourth case
        // would still be on in the fifth, which expects a JSON true to count for nothing, because
        // a read doesn't clear it.
        Set(kOff);
        EXPECT_TRUE(Load(c.sJson));
        EXPECT_TRUE(Now() == c.expect);
    }
}

TEST_F(Configure, LaterReadsNeverSwitchOff) {
    ASSERT_TRUE(Load("{\"OCR\": \"on\", \"SpellCheck\": \"on\", \"SpellCheckIP\": \"h:1\", \"FormatCheck\": \"off\"}"));
    ASSERT_TRUE(Load("{\"OCR\": \"off\", \"SpellCheck\": \"off\"}"));
    EXPECT_TRUE(g_bOCR);
    EXPECT_TRUE(g_bSpellingCheck);
    EXPECT_EQ("h:1", g_sSpellingHostIP);
    EXPECT_TRUE(g_bFormatCheck);  // on at every read unless "off"
}

TEST_F(Configure, MissingOrBrokenFileChangesNothing) {
    // Format and punctuation start off because a read that got as far as its defaults would turn
    // them on and so be noticed.
    Set({false, false, true, true, true, true, "x"});
    Switches before = Now();
    EXPECT_FALSE(LoadQOBConfigre(m_dir.File("none.json").c_str()));
    EXPECT_EQ("Failed reading file " + m_dir.File("none.json"), std::string(g_sLastErrorMessage));
    EXPECT_FALSE(Load("{\"FormatCheck\": "));
    // Well-formed JSON with an array at the top instead of an object is refused like the truncated
    // text before it.
    EXPECT_FALSE(Load("[\"FormatCheck\"]"));
    EXPECT_TRUE(Now() == before);
}

TEST(KnowledgeGraphLog, LinesAreTimeStampedAndDroppedWhenClosed) {
    qvtest::TempDir dir;
    std::string sLog = dir.File("KnowGraph.txt");
    WriteKG("dropped");
    ASSERT_TRUE(OpenKG(sLog.c_str()));
    WriteKG(u8"《建筑设计防火规范》 not exists in our big data.");
    std::string sText = qvtest::ReadAll(sLog);  // flushed as the call returns
    CloseKG();
    WriteKG("dropped");
    EXPECT_TRUE(std::regex_match(sText, std::regex(u8"\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]\t《建筑设计防火规范》 not exists in our big data.\n")))
        << sText;
    EXPECT_EQ(sText, qvtest::ReadAll(sLog));
    ASSERT_TRUE(OpenKG(sLog.c_str()));  // appends
    WriteKG("b");
    CloseKG();
    // The added line is 24 bytes: 21 for the bracketed time, then a tab, the "b" and a newline.
    EXPECT_EQ(sText.size() + 24, qvtest::ReadAll(sLog).size());
}

}  // namespace
