// User and field words of every shape (symbols only, leading or trailing
// symbols, digits, letters, mixed) segment and render within their text, on
// every call that merges dictionary words.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KALPEDataFolder.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "MORVALE/API/KALPE_Shared.h"

namespace {

using kalpetest::DataFolder;

// None of the shapes holds a space, because the tests append " uw" and the space parts the word
// from its tag.
const char* const kShapes[] = {"@@",    "@@@@@@@@@@", "@a",   "a@",     "@中国", "中国@", "@1",   "##",  "//",
                               "--",    "..",         "123",  "12ab",   "ab12",  "a.b",   "1.5",  "a@b", "中国1",
                               "1中国", "@@中国@@",   "x//y", "1:/", "人民很好"};

// Records in order, inside the text, never overlapping.
void ExpectWithinText(const std::string& sText, const result_t* pRecords, int nCount, const std::string& sWhat)
{
    // nEnd is the byte just past the previous record, so the start check covers order and overlap
    // together. Records 0+2 and 2+2 pass, while a second one starting at 1 fails; gaps between
    // records are allowed, and a count of zero passes unchecked.
    int nEnd = 0;
    for (int i = 0; i < nCount; ++i) {
        const result_t& r = pRecords[i];
        EXPECT_GE(r.start, nEnd) << sWhat << " record " << i;
        EXPECT_GT(r.length, 0) << sWhat << " record " << i;
        EXPECT_LE(r.start + r.length, static_cast<int>(sText.size())) << sWhat << " record " << i;
        nEnd = r.start + r.length;
    }
}

class UserWordShapeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage; }
    void TearDown() override { KALPE_Exit(); }

    // Puts the loaded word alone, doubled, inside Chinese text, and beside a space and a full
    // stop. The caller must have loaded it with the tag "uw". A failed ASSERT leaves only this
    // helper, so the caller's loop goes on to the next shape.
    void ExpectEveryCallWithin(const std::string& sWord)
    {
        for (const std::string& sText : {sWord, sWord + sWord, "中国" + sWord + "很好", sWord + " " + sWord + "。"}) {
            const std::string sWhat = "word " + sWord + " in " + sText;
            int nCount = 0;
            const result_t* pRecords = KALPE_ParagraphProcessA(sText.c_str(), &nCount, true);
            ExpectWithinText(sText, pRecords, nCount, sWhat);
            std::vector<result_t> vecRecords;
            ASSERT_TRUE(SegmentGBK(sText.c_str(), vecRecords));
            ExpectWithinText(sText, vecRecords.data(), static_cast<int>(vecRecords.size()), sWhat);
            EXPECT_NE(KALPE_ParagraphProcess(sText.c_str(), 1), nullptr);
            EXPECT_NE(KALPE_Tokenizer4IR(sText.c_str(), true), nullptr);
            EXPECT_NE(KALPE_WordFreqStat(sText.c_str(), false), nullptr);
            qvtest::WriteAll(data.dir.File("text.txt"), sText);
            EXPECT_NE(KALPE_FileWordFreqStat(data.dir.File("text.txt").c_str(), true), nullptr);
        }
        // Alone, the word is one item with its own tag.
        int nCount = 0;
        const result_t* pRecords = KALPE_ParagraphProcessA(sWord.c_str(), &nCount, true);
        ASSERT_EQ(nCount, 1) << sWord;
        EXPECT_EQ(pRecords[0].length, static_cast<int>(sWord.size())) << sWord;
        // The tag is the one given when the word was added, which ties the single record to that
        // entry.
        EXPECT_STREQ(pRecords[0].sPOS, "uw") << sWord;
    }

    DataFolder data;
};

TEST_F(UserWordShapeTest, UserWordsOfEveryShapeStayWithinTheirText)
{
    // Added without a tag, the word is expected to come out as "n". It is cleaned away at once
    // because "@@" is also the first shape, added again below with its own tag.
    EXPECT_EQ(KALPE_AddUserWord("@@"), 1);
    EXPECT_STREQ(KALPE_ParagraphProcess("@@", 1), "@@/n ");
    KALPE_CleanUserWord();
    for (const char* sWord : kShapes) {
        ASSERT_EQ(KALPE_AddUserWord((std::string(sWord) + " uw").c_str()), 1) << sWord;
        ExpectEveryCallWithin(sWord);
        // Each shape is tried without the earlier ones: "@@" left loaded could compete with
        // "@@@@@@@@@@".
        KALPE_CleanUserWord();
    }
}

TEST_F(UserWordShapeTest, FieldWordsOfEveryShapeStayWithinTheirText)
{
    for (const char* sWord : kShapes) {
        // The file is rewritten with a single line each round, hence the expected import count of
        // 1.
        qvtest::WriteAll(data.dir.File("field.txt"), std::string(sWord) + " uw\n");
        ASSERT_EQ(KALPE_ImportUserDict(data.dir.File("field.txt").c_str(), true), 1u) << sWord;
        ExpectEveryCallWithin(sWord);
    }
}

}  // namespace
