// Reading sentiment configuration files.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "MoodLens/class/Sentiment.h"
#include "Utility/PrivateDir.h"

namespace {

// googletest builds a new fixture object for each test, so the folder and the engine are not
// shared between tests.
class ConfigFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test writes to a folder that was not
    // created.
    void SetUp() override { ASSERT_TRUE(dir.Create()); }
    Config Read(const std::string& sBytes)
    {
        const std::string sPath = dir.File("config.xml");
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before ReadConfig opens the file. Truncation lets one test call Read repeatedly on the
        // same path.
        std::ofstream(sPath, std::ios::binary | std::ios::trunc) << sBytes;
        return engine.ReadConfig(sPath);
    }
    static bool IsEmpty(const Config& c)
    {
        return c.categories.empty() && c.wordset.tag.empty() && c.wordset.words.empty() &&
               c.remove.sentenceDescription.empty() && c.remove.removeSentence.empty() &&
               c.remove.wordDescription.empty() && c.remove.removeWord.empty();
    }
    CPrivateDir dir;
    Sentiment engine{"", 0};
};

TEST_F(ConfigFile, FullFileAndItsRules)
{
    // The input mixes repeated ids, a foreign element, a missing and a non-numeric id, a second
    // eventcategory and two set elements, so one parse shows which of them wins.
    const Config c = Read(
        "<?xml version=\"1.0\"?>\n<QVSentiment-Config>\n"
        "<eventcategory>\n"
        " <category id=\"3\"><description>old</description><brandword>A</brandword></category>\n"
        " <note>skipped</note>\n"
        " <category id=\"3\"><description>phones</description><brandword>B|C</brandword>"
        "<featureword>screen</featureword><sentimentword><advantage>good</advantage>"
        "<disadvantage>bad</disadvantage><negative>not</negative></sentimentword></category>\n"
        " <category><brandword>D</brandword></category>\n"
        " <category id=\"x\"><brandword>E</brandword></category>\n"
        "</eventcategory>\n"
        "<eventcategory><category id=\"9\"><brandword>F</brandword></category></eventcategory>\n"
        "<wordset><set tag=\"Neg\">no|never</set><set tag=\"Other\">x</set></wordset>\n"
        "<remove><remove tag=\"word\"><description>w</description><removeWord>um|uh</removeWord></remove>"
        "<remove tag=\"sentence\"><description>s</description><removeSentence>ad<b>x</b>tail</removeSentence>"
        "</remove></remove>\n"
        "</QVSentiment-Config>\n");
    // Id 9 is absent because the second eventcategory element is not read.
    ASSERT_EQ(c.categories.size(), 2u);  // ids 3 and 0 ("x" reads as 0, after D)
    const ConfigCategory& phones = c.categories.at(3);
    // The later category with id 3 wins over the earlier one, giving phones and B|C instead of old
    // and A.
    EXPECT_EQ(phones.description, "phones");
    // Alternatives stay in one string with their bars; reading does not split them.
    EXPECT_EQ(phones.brandword, "B|C");
    EXPECT_EQ(phones.featureword, "screen");
    EXPECT_EQ(phones.sentimentword.advantage, "good");
    EXPECT_EQ(phones.sentimentword.disadvantage, "bad");
    EXPECT_EQ(phones.sentimentword.negative, "not");
    EXPECT_EQ(c.categories.at(0).brandword, "E");
    // Here the first set element wins, the opposite of the rule for repeated category ids.
    EXPECT_EQ(c.wordset.tag, "Neg");
    EXPECT_EQ(c.wordset.words, "no|never");
    EXPECT_EQ(c.remove.wordDescription, "w");
    EXPECT_EQ(c.remove.removeWord, "um|uh");
    EXPECT_EQ(c.remove.sentenceDescription, "s");
    EXPECT_EQ(c.remove.removeSentence, "ad");  // only the first text child counts
}

TEST_F(ConfigFile, MisplacedOrMissingParts)
{
    // The inner lists directly under the root are not found.
    Config c = Read("<QVSentiment-Config><remove tag=\"sentence\"><removeSentence>a</removeSentence></remove>"
                    "<remove tag=\"word\"><removeWord>b</removeWord></remove></QVSentiment-Config>");
    EXPECT_TRUE(IsEmpty(c));
    // The same inner element is found once an outer remove element wraps it, and the absent
    // sentence part stays empty.
    c = Read("<QVSentiment-Config><remove><remove tag=\"word\"><removeWord>b</removeWord></remove></remove>"
             "</QVSentiment-Config>");
    EXPECT_EQ(c.remove.removeWord, "b");
    EXPECT_EQ(c.remove.removeSentence, "");
    c = Read("<QVSentiment-Config><wordset><set>only text</set></wordset></QVSentiment-Config>");
    // A set without a tag attribute still delivers its words.
    EXPECT_EQ(c.wordset.words, "only text");
    EXPECT_EQ(c.wordset.tag, "");
}

TEST_F(ConfigFile, DamagedFilesGiveAnEmptyConfiguration)
{
    // The cut file must not leave a partial result such as the tag Neg. The binary case needs its
    // explicit length, since its first byte is NUL and would otherwise end the string.
    const std::string cases[] = {
        "<QVSentiment-Config><wordset><set tag=\"Neg\">no",  // cut
        "<Other-Config><wordset><set tag=\"Neg\">no</set></wordset></Other-Config>",
        std::string("\x00\x01\xFF\xFE garbage \x89PNG", 16),
        "",
    };
    for (const std::string& s : cases) EXPECT_TRUE(IsEmpty(Read(s)));
    EXPECT_TRUE(IsEmpty(engine.ReadConfig(dir.File("missing.xml"))));
    EXPECT_TRUE(IsEmpty(engine.ReadConfig(dir.Path())));  // a folder reads as no file
}

}  // namespace
