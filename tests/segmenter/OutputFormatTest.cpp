// The renderer on hand-made word lists: which words it joins into one item,
// how items are written (brackets, tags, boundaries) and what the records
// hold, with and without dictionaries.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "Utility/PDAT.h"
#include "Utility/Trie.h"
#include "Utility/WordList.h"

namespace {

using segtest::EngineTables;

// One word of a list: its text, type, handle and tag id.
struct W {
    std::string s;
    int type;
    // -1 for a word without a dictionary entry.
    int handle;
    // Ids without a name in the tag map print as t and the number, such as t78.
    int pos;
};

class OutputFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t = std::make_unique<EngineTables>(std::vector<std::tuple<std::string, int, int>>{
            {"中国", 50, 10}, {"人民", 40, 11}, {"看", 5, 12}, {"好", 5, 13}});
    }

    // Renders the words with tags on and the user dictionary switch on.
    std::string Render(const std::vector<W>& vecWords, int bTags = 1)
    {
        // The text and the list are members and start empty each time, so that they outlive the
        // call but hold nothing of the previous one.
        m_sText.clear();
        m_vecWords.clear();
        for (const W& w : vecWords) {
            word_t x;
            // Ranges are half open and follow each other without gaps: 中国 and 人民 give 0 to 4 and 4
            // to 8.
            x.start = static_cast<int>(m_sText.size());
            m_sText += w.s;
            x.end = static_cast<int>(m_sText.size());
            x.type = static_cast<unsigned char>(w.type);
            x.handle = w.handle;
            x.POS_id = static_cast<unsigned char>(w.pos);
            m_vecWords.push_back(x);
        }
        CMainSystem& e = *t->engine;
        // Output is called directly here, without the run that would normally surround it, so the
        // lengths are put back to zero by hand; otherwise items would follow those of the last
        // call.
        e.m_nResultLen = 0;
        e.m_nVecResultLen = 0;
        // Makes the result an empty string even when Output returns without writing anything.
        e.m_sResult[0] = 0;
        m_nCount = e.Output(m_sText.c_str(), m_vecWords.data(), static_cast<int>(m_vecWords.size()), 0, bTags, true);
        return e.m_sResult;
    }
    // Valid for indexes below m_nCount, and only until the next Render.
    const result_t& Record(int i) const { return t->engine->m_pVecResult[i]; }

    std::unique_ptr<EngineTables> t;
    std::string m_sText;
    std::vector<word_t> m_vecWords;
    int m_nCount = 0;
};

TEST_F(OutputFormatTest, ItemsJoinedFromSeveralWords)
{
    const int x = gUnknown_x_ID, m = gUnknown_m_ID, kan = t->core.Id("看");
    // An item with a blank inside is put in brackets and its tag follows without a slash, as in
    // [12 34]m. Three blanks in a row are the boundary of the item before, the blank itself and
    // its own boundary. In ///dslash the first two slashes are the item and the third is the
    // delimiter.
    struct Case {
        const char* sWhat;
        std::vector<W> words;
        const char* sExpected;
    } cases[] = {
        {"sentence end and blank run carry no tag", {{"好", 0, t->core.Id("好"), 13}, {"。", 28, gSent_EndID, 1}, {" ", 'y', -1, 1}},
         "好/a 。   "},
        {"one and a doubled syllable", {{"一", 9, gOneID, 18}, {"看", 0, kan, 12}, {"看", 0, kan, 12}}, "一看看/m "},
        {"handle after an at sign", {{"@", 1, -1, 78}, {"abc", 8, x, 21}, {"_", 1, -1, 78}, {"def", 8, x, 21}, {"，", 2, -1, 78}},
         "@abc_def/nr ，/t78 "},
        {"a handle never takes the last word", {{"@", 1, -1, 78}, {"ab", 8, x, 21}, {"cd", 8, x, 21}}, "@ab/nr cd/x "},
        {"web address", {{"www", 8, x, 21}, {".", 3, -1, 78}, {"abc", 8, x, 21}, {".", 3, -1, 78}, {"com", 8, x, 21}},
         "www.abc.com/url "},
        {"e-mail address", {{"me", 8, x, 21}, {"@", 1, -1, 78}, {"abc", 8, x, 21}, {".", 3, -1, 78}, {"cn", 8, x, 21}},
         "me@abc.cn/email "},
        {"number with an inner blank; trailing blank left out",
         {{"12", 5, m, 18}, {" ", 28, gSent_EndID, 1}, {"34", 5, m, 18}, {" ", 28, gSent_EndID, 1}, {"好", 0, t->core.Id("好"), 13}},
         "[12 34]m   好/a "},
        {"number whose only blank trails it is written bare",
         {{"12", 5, m, 18}, {"(", 1, -1, 78}, {"3", 5, m, 18}, {")", 1, -1, 78}, {" ", 28, gSent_EndID, 1},
          {"好", 0, t->core.Id("好"), 13}},
         "12(3)/m   好/a "},
        {"a closing bracket the number did not open stays apart",
         {{"12", 5, m, 18}, {")", 1, -1, 78}, {"好", 0, t->core.Id("好"), 13}}, "12/m )/t78 好/a "},
        {"so does a closing bracket by its tag", {{"3", 5, m, 18}, {"）", 1, -1, 83}}, "3/m ）/t83 "},
        {"an opening bracket at the end is given back",
         {{"12", 5, m, 18}, {" ", 28, gSent_EndID, 1}, {"(", 1, -1, 78}, {"好", 0, t->core.Id("好"), 13}},
         "12/m   (/t78 好/a "},
        {"signed number", {{"-", 5, m, 18}, {"5", 5, m, 18}}, "-/m 5/m "},
        {"double slash", {{"/", 1, -1, 78}, {"/", 1, -1, 78}, {"x", 8, x, 21}}, "///dslash x/x "},
    };
    // A number reads ahead over blanks and brackets, then gives back what does not belong to it:
    // in "12 (" both the blank and the bracket come out again as items of their own.
    for (const Case& c : cases) EXPECT_EQ(Render(c.words), c.sExpected) << c.sWhat;
}

TEST_F(OutputFormatTest, RecordsOfJoinedItems)
{
    Render({{"一", 9, gOneID, 18}, {"看", 0, t->core.Id("看"), 12}, {"看", 0, t->core.Id("看"), 12}, {"。", 28, gSent_EndID, 1}});
    ASSERT_EQ(m_nCount, 2);
    // The joined item covers its three words, 6 bytes. It has no dictionary id although its parts
    // have one, and its tag id 18 is that of 一.
    EXPECT_EQ(Record(0).start, 0);
    EXPECT_EQ(Record(0).length, 6);
    EXPECT_EQ(Record(0).word_ID, -1);
    EXPECT_EQ(Record(0).iPOS, 18);
    EXPECT_EQ(Record(1).word_ID, -1);

    Render({{"12", 5, gUnknown_m_ID, 18}, {" ", 28, gSent_EndID, 1}, {"34", 5, gUnknown_m_ID, 18}});
    ASSERT_EQ(m_nCount, 1);
    // Two digits, the blank and two digits: the brackets of the written form are not part of the
    // record.
    EXPECT_EQ(Record(0).length, 5);
}

TEST_F(OutputFormatTest, SurnameAndGivenNameAreLearnedAsAUserWord)
{
    // Tag id 24 marks the surname, and neither part has a dictionary entry. Rendering them side by
    // side is what teaches the engine the name.
    const std::vector<W> words = {{"欧阳", 0, -1, 24}, {"锋", 0, -1, 12}, {"好", 0, t->core.Id("好"), 13}};
    EXPECT_EQ(Render(words), "欧阳锋/nr 好/a ");
    // The learned name must have created the dictionary; asserted because the next line uses the
    // pointer.
    ASSERT_NE(g_pUserDict, nullptr);
    EXPECT_GE(g_pUserDict->Find("欧阳锋"), 0);
    // The next text finds the name in the user dictionary.
    EXPECT_EQ(Render(words), "欧阳锋/nr 好/a ");
    // The text is the same both times, so the record is what tells a looked-up name, type 1, from
    // one joined on the spot.
    EXPECT_EQ(Record(0).word_type, 1);
    EXPECT_EQ(Record(0).word_ID, -1);
    EXPECT_EQ(Record(0).iPOS, 24);
}

TEST_F(OutputFormatTest, FieldEntryWithABlankIsBracketedAndOnlyWholeWordsMerge)
{
    // One entry spans three list words, since the blank is a word of its own; the other would have
    // to split one.
    segtest::TaggedDict field({{"New York", "ns"}, {"中国人", "nz"}});
    g_pFieldDict = &field.dict;
    g_pFieldPOS = &field.tags;

    const int x = gUnknown_x_ID;
    EXPECT_EQ(Render({{"New", 8, x, 21}, {" ", 28, gSent_EndID, 1}, {"York", 8, x, 21}, {"好", 0, t->core.Id("好"), 13}}),
              "[New York]ns 好/a ");
    EXPECT_EQ(Record(0).word_type, 1);
    // New, the blank and York: 3 + 1 + 4 bytes, again without the brackets.
    EXPECT_EQ(Record(0).length, 8);
    EXPECT_STREQ(Record(0).sPOS, "ns");
    // 中国人 ends inside 人民.
    EXPECT_EQ(Render({{"中国", 0, t->core.Id("中国"), 10}, {"人民", 0, t->core.Id("人民"), 11}}), "中国/ns 人民/n ");
    // Without tags the merged entry is written bare.
    EXPECT_EQ(Render({{"New", 8, x, 21}, {" ", 28, gSent_EndID, 1}, {"York", 8, x, 21}}, 0), "[New York] ");
}

TEST_F(OutputFormatTest, LongItemsAreFollowedByTheirFinerPieces)
{
    // The flag is a global, so it is switched off again at the end of the test.
    g_bFinerSegCombined = true;
    EXPECT_EQ(Render({{"中国人民", 0, -1, 11}, {"好", 0, t->core.Id("好"), 13}}), "中国人民/n 中国/seg 人民/seg 好/a ");
    // The pieces are records in their own right, between the long item and the next word, and
    // their offsets go back into its range.
    ASSERT_EQ(m_nCount, 4);
    EXPECT_EQ(Record(1).start, 0);
    EXPECT_EQ(Record(2).start, 4);
    EXPECT_EQ(Record(2).length, 4);
    EXPECT_EQ(Record(2).word_ID, t->core.Id("人民"));
    // A piece keeps its dictionary id but has no tag id; seg is only a text label.
    EXPECT_EQ(Record(2).iPOS, -1);
    EXPECT_STREQ(Record(2).sPOS, "seg");
    EXPECT_EQ(Render({{"中国人", 0, -1, 11}}, 0), "中国人 ");  // six bytes: no pieces
    g_bFinerSegCombined = false;
}

TEST_F(OutputFormatTest, RecordWeightsFollowTheUnigramTable)
{
    // 看 and 好 share a frequency; the engine remembers weights per
    // frequency, so a change of the table's totals must reach them all.
    CMainSystem& e = *t->engine;
    const int zhong = t->core.Id("中国"), kan = t->core.Id("看"), hao = t->core.Id("好");
    const std::vector<W> words = {{"中国", 0, zhong, 10}, {"看", 0, kan, 12}, {"好", 0, hao, 13}, {"x", 8, -1, 21}};
    // Works the weight out anew from the current probability, so it cannot share a value the
    // engine has remembered. The test for p > 0 keeps log away from zero.
    auto expected = [&](int handle) {
        const double p = e.GetUniProb(handle);
        return p > 0 ? static_cast<int>(-1000.0 * std::log(p)) : 0;
    };
    for (int nRound = 0; nRound < 3; ++nRound) {
        Render(words);
        ASSERT_EQ(m_nCount, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Record(i).weight, expected(words[i].handle)) << nRound << " " << i;
        // Round 0 lifts 看 from 5 to 1005 and with it the total. Round 1 raises 中国 only, so 看 and 好
        // keep their frequencies and yet must change weight, because the total beneath them has
        // grown.
        t->core.unigram->AddFreq(nRound == 0 ? kan : zhong, 1000);
    }
    // Equal at first with 5 each, the two now stand at 1005 and 5.
    EXPECT_NE(Record(1).weight, Record(2).weight);
}

TEST_F(OutputFormatTest, AnEngineWithoutAValidTagMapProducesNothing)
{
    // Written to the member directly, because SetPOSmap refuses numbers outside its range.
    t->engine->m_nPOSmap = 5;
    EXPECT_EQ(Render({{"好", 0, t->core.Id("好"), 13}}), "");
    EXPECT_EQ(m_nCount, 0);
}

}  // namespace
