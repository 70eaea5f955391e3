#include "MORVALE/Segment/PreProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SegmenterFixture.h"
#include "Utility/Trie.h"

namespace {

using Texts = std::vector<std::string>;

class PreProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables.Build({{"中", 5}, {"中国", 5}, {"中国人", 5}, {"国人", 5}, {"人民", 5}, {"国2", 5}, {"，", 5}});
        pre.reset(new CPreProcess(tables.charset.get(), tables.dict.get(), nullptr));
    }
    void TearDown() override
    {
        g_nGranularity = 0;
        g_bUserDictPrior = false;
        g_pUserDict = nullptr;
        g_pEnglishDict = nullptr;
    }

    // Atoms between the markers as "text/kind": the special id's short name,
    // "c" for a caret block, "d" for another dictionary id, "-" for none.
    std::vector<std::string> Atoms(const char* sText, int nStart = 0)
    {
        pre->AtomSegment(sText, nStart);
        std::vector<std::string> vec;
        for (int i = 1; i + 1 < pre->m_nAtomSize; ++i) {
            const word_t& a = pre->m_pAtom[i];
            std::string kind = a.handle >= 0 ? "d" : "-";
            if (a.type == 'c') kind = "c";
            else if (a.handle == gUnknown_m_ID) kind = "m";
            else if (a.handle == gUnknown_t_ID) kind = "t";
            else if (a.handle == gUnknown_x_ID) kind = "x";
            else if (a.handle == gSent_EndID) kind = "end";
            else if (a.handle == gPunctation_WP_ID) kind = "wp";
            else if (a.handle == gQuatation_LD_ID) kind = "ld";
            else if (a.handle == gQuatation_RD_ID) kind = "rd";
            vec.push_back(segtest::WordText(sText, a) + "/" + kind);
        }
        return vec;
    }

    // Graph rows as "row:cell text" in row and cell order.
    std::vector<std::string> Cells(const char* sText)
    {
        std::vector<std::string> vec;
        for (int r = 0; r < pre->m_nGraphLength; ++r)
            for (int j = 0; j < pre->m_pWordCounter[r]; ++j) {
                const word_t& w = pre->m_pWordGraph[r][j];
                std::string s = w.type == 'x' ? "S" : w.type == 'y' ? "E" : segtest::WordText(sText, w);
                vec.push_back(std::to_string(r) + ":" + s);
            }
        return vec;
    }

    segtest::CoreTables tables;
    std::unique_ptr<CPreProcess> pre;
};


TEST_F(PreProcessTest, AtomsOfNumbersTimesLettersAndPunctuation)
{
    struct Case {
        const char* text;
        Texts atoms;
    } cases[] = {
        {"2005年", {"2005年/t"}},
        {"2005年前", {"2005/m", "年/-", "前/-"}},   // a type-24 character cancels the year unit
        {"12:30", {"12:30/m"}},                      // type 3 inside an ASCII number run
        {"十二:三十", {"十二:三十/t"}},              // type 3 inside a numeral run
        {"十二——", {"十二——/t"}},                    // numeral run followed by type 4
        {"十二月份", {"十二月份/t"}},
        {"5日", {"5日/t"}},
        {"45日", {"45/m", "日/-"}},                  // no day 45
        {"75分", {"75/m", "分/-"}},                  // no minute 75
        {"第3", {"第3/m"}},                           // number merges into its prefix
        {"三百个", {"三/m", "百/-", "个/-"}},        // type 12 takes the type-11 character back out
        {"三点半", {"三点半/m"}},                     // type 18 stays before type 19
        {"三点", {"三点/t"}},                          // else it is a time unit after the number
        {"十余", {"十/m", "余/-"}},                   // type 15 does not end a run
        {"数十", {"数十/m"}},
        {"数数", {"数/-", "数/-"}},                   // a prefix needs a numeral after it
        {"俩", {"俩/m"}},
        {"abc.", {"abc./x"}},
        {"12ab", {"12ab/x"}},                         // letters turn a number run into a string
        {"\"我\"", {"\"/ld", "我/-", "\"/rd"}},
        {"^^ab^^我", {"^^ab^^/c", "我/-"}},
        {"^^ab", {"^/-", "^/-", "ab/x"}},            // no closing pair
        {"——", {"——/wp"}},
        {"—", {"—/-"}},
        {"我 们", {"我/-", " /end", "们/-"}},        // a blank does not end the stretch
        {"a,", {"a/x", ",/d"}},                       // ASCII comma takes its dictionary form
    };
    for (const Case& c : cases) EXPECT_EQ(Atoms(c.text), c.atoms) << c.text;
}

TEST_F(PreProcessTest, GranularityDecidesWhetherLettersTakeDigits)
{
    EXPECT_EQ(Atoms("ab12"), (Texts{"ab12/x"}));
    g_nGranularity = 1;
    EXPECT_EQ(Atoms("ab12"), (Texts{"ab/x", "12/m"}));
}

TEST_F(PreProcessTest, LetterRunDropsDotOnlyForKnownEnglishWord)
{
    CPDAT english;
    english.AddWord("zero", false);   // id 0 does not count as known
    english.AddWord("etc", false);
    english.AddWordComplete();
    g_pEnglishDict = &english;
    EXPECT_EQ(Atoms("etc."), (Texts{"etc/x", "./-"}));
    EXPECT_EQ(Atoms("zero."), (Texts{"zero./x"}));
    EXPECT_EQ(Atoms("abc."), (Texts{"abc./x"}));
}

TEST_F(PreProcessTest, StretchEndsAtSentencePunctuation)
{
    struct Case {
        const char* text;
        int end;   // offset returned
    } cases[] = {
        {"我们你他，它", 12},     // comma after four atoms: the stretch goes on
        {"我们你他她，它", 12},   // comma after five atoms ends it
        {"我。他", 4},
        {"我 他", 5},
        {"中国", 4},
    };
    for (const Case& c : cases) {
        const char* pEnd = pre->AtomSegment(c.text, 0);
        EXPECT_EQ(pEnd - c.text, c.end) << c.text;
    }
}

TEST_F(PreProcessTest, QuotationStateStartsOverInEveryStretch)
{
    const char* sText = "\"我。\"他";
    const char* pNext = pre->AtomSegment(sText, 0);
    EXPECT_EQ(pre->m_pAtom[1].handle, gQuatation_LD_ID);
    pre->AtomSegment(sText, static_cast<int>(pNext - sText));
    EXPECT_EQ(pre->m_pAtom[1].handle, gQuatation_LD_ID);
    EXPECT_EQ(pre->m_pAtom[1].start, 5);
}

TEST_F(PreProcessTest, UserWordsComeFirstWhenPrior)
{
    CTrie user;
    user.AddTrie("人民币 n");
    g_pUserDict = &user;
    g_bUserDictPrior = true;
    pre->AtomSegment("人民币", 0);
    ASSERT_EQ(pre->m_nAtomSize, 3);
    EXPECT_EQ(pre->m_pAtom[1].end, 6);
    EXPECT_EQ(pre->m_pAtom[1].type, 101);
    EXPECT_EQ(pre->m_pAtom[1].handle, -1);
}

TEST_F(PreProcessTest, WordGraphOfSixWordDictionary)
{
    const char* sText = "中国人民";
    pre->FullSegment(sText, 0);
    EXPECT_EQ(pre->m_nGraphLength, 10);
    EXPECT_EQ(Cells(sText), (Texts{"0:S", "1:中", "1:中国", "1:中国人", "3:国", "3:国人", "5:人", "5:人民",
                                   "7:民", "9:E"}));
    const word_t& w = pre->m_pWordGraph[1][2];
    EXPECT_EQ(w.handle, tables.Id("中国人"));
    EXPECT_EQ(w.type, 0);
    EXPECT_EQ(w.POS_id, 255);
}

TEST_F(PreProcessTest, DictionaryWordEndingInsideAnAtomIsLeftOut)
{
    const char* sText = "中国2005";
    pre->FullSegment(sText, 0);
    EXPECT_EQ(Cells(sText), (Texts{"0:S", "1:中", "1:中国", "3:国", "5:2005", "9:E"}));
    EXPECT_FALSE(pre->IsValidPosition(2, 3));   // "国2"
    EXPECT_TRUE(pre->IsValidPosition(2, 6));    // "国2005"
    EXPECT_FALSE(pre->IsValidPosition(2, 8));   // past the stretch
}

TEST_F(PreProcessTest, GraphRowsFollowTheStretchNotItsPlaceInTheText)
{
    std::string sText = std::string(3000, 'a') + "。中国人民";
    const char* pNext = pre->FullSegment(sText.c_str(), 0);
    ASSERT_EQ(pNext - sText.c_str(), 3002);
    pre->FullSegment(sText.c_str(), 3002);
    EXPECT_EQ(pre->m_nGraphLength, 10);
    EXPECT_EQ(Cells(sText.c_str())[2], "1:中国");
    EXPECT_EQ(pre->m_pWordGraph[1][1].start, 3002);
    EXPECT_EQ(pre->m_pWordGraph[1][1].end, 3006);
    EXPECT_EQ(pre->m_pWordGraph[9][0].start, 3010);
}

TEST_F(PreProcessTest, CharVectorLeavesOutMarkersBlanksAndWithSkipLowTypes)
{
    std::vector<std::string> vec;
    EXPECT_EQ(pre->GetCharVector("我 abc，他。后", vec, false), 4);
    EXPECT_EQ(vec, (Texts{"我", "abc", "，", "他"}));
    EXPECT_EQ(pre->GetCharVector("我 abc，他。后", vec, true), 1);
    EXPECT_EQ(vec, (Texts{"abc"}));
}

}  // namespace
