#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MORVALE/Segment/PreProcess.h"
#include "MORVALE/Segment/Segment.h"
#include "MORVALE/Tagger/HMMTagger.h"
#include "SegmenterFixture.h"
#include "Utility/ContextStat.h"
#include "Utility/FSA.h"
#include "Utility/POS.h"

namespace {

// Roles: 0 boundary, 1 surname, 2 given name, 3 other.
const int kNameTag = 20;   // tag the accepting state gives the merged name
const int kNrTag = 4;      // the core tag of 未##人

// The path of a text and the person pass over it, on small tables.
class PersonPassTest : public ::testing::Test {
protected:
    void Init(const std::vector<std::pair<std::string, int>>& vecWords)
    {
        tables.Build(vecWords);
        pre.reset(new CPreProcess(tables.charset.get(), tables.dict.get(), nullptr));
        seg.reset(new CSegment(tables.dict.get(), tables.unigram.get(), tables.bigram.get()));
    }
    // sRecogniserText: the text the recogniser is given, or none.
    void PersonPass(const char* sText, const char* sRecogniserText)
    {
        pre->FullSegment(sText, 0);
        seg->BiSegment(pre->m_pWordGraph, pre->m_nGraphLength, pre->m_pWordCounter, pre->m_nAtomSize);
        CHMMTagger roleTagger(&roles, &roleContext, tables.unigram->GetItemCount(), 22);
        RecognizePersonNames(roleTagger, fsa, seg->m_pWords, seg->m_nWordCount, sRecogniserText);
    }
    // The words between the sentence markers.
    std::vector<std::string> Words(const char* sText) const
    {
        std::vector<std::string> vec;
        for (int i = 1; i + 1 < seg->m_nWordCount; ++i) vec.push_back(segtest::WordText(sText, seg->m_pWords[i]));
        return vec;
    }

    segtest::CoreTables tables;
    std::unique_ptr<CPreProcess> pre;
    std::unique_ptr<CSegment> seg;
    CPOS roles;
    CContextStat roleContext;
    CFSA fsa;
};

class PersonNameTest : public PersonPassTest {
protected:
    void SetUp() override
    {
        Init({{"张", 5}, {"伟", 5}, {"说", 5}});

        const int s = tables.Id("始##始"), e = tables.Id("末##末");
        // 伟 is a given name or another word; the context after a surname decides.
        roles.Import({segtest::PosEntry(s, 0, 10), segtest::PosEntry(e, 0, 10), segtest::PosEntry(tables.Id("张"), 1, 10), segtest::PosEntry(tables.Id("伟"), 2, 5),
                      segtest::PosEntry(tables.Id("伟"), 3, 5), segtest::PosEntry(tables.Id("说"), 3, 10)},
                     static_cast<int>(tables.dict->GetItemCount()));
        roleContext.SetSymbol(static_cast<unsigned char>(4));
        roleContext.Add(0, 1, 10);
        roleContext.Add(1, 2, 10);
        roleContext.Add(2, 3, 10);
        roleContext.Add(3, 3, 10);
        roleContext.Add(3, 0, 10);

        corePOS.Import({segtest::PosEntry(s, 0, 10), segtest::PosEntry(e, 0, 10), segtest::PosEntry(gUnknown_nr_ID, kNrTag, 10), segtest::PosEntry(tables.Id("说"), 2, 10)},
                       static_cast<int>(tables.dict->GetItemCount()));
        posContext.SetSymbol(static_cast<unsigned char>(5));
        posContext.Add(0, kNrTag, 10);
        posContext.Add(kNrTag, 2, 10);
        posContext.Add(2, 0, 10);
    }

    // Acceptor text form: nine head lines, then "state input next".
    bool LoadFSA(const std::string& sAccepting, const std::string& sTransitions)
    {
        std::string sFile = tables.dir.File("nr.fsa.txt");
        qvtest::WriteAll(sFile, "states\n3\ninputs\n4\naccepting\n" + sAccepting + "\ntags\n" +
                                    std::to_string(kNameTag) + "\ntransitions\n" + sTransitions);
        return fsa.Import(sFile.c_str());
    }

    // Words of "张伟说" after the path, the person pass and the tag pass.
    std::vector<std::string> Run(const char* sText)
    {
        PersonPass(sText, nullptr);
        CHMMTagger tagger(&corePOS, &posContext, tables.unigram->GetItemCount(), 21);
        tagger.Tagging(seg->m_pWords, seg->m_nWordCount);
        return Words(sText);
    }

    CPOS corePOS;
    CContextStat posContext;
};

TEST_F(PersonNameTest, SurnameAndGivenNameMergeIntoOnePersonWord)
{
    ASSERT_TRUE(LoadFSA("2", "0\t1\t1\n1\t2\t2\n"));
    EXPECT_EQ(Run("张伟说"), (std::vector<std::string>{"张伟", "说"}));
    ASSERT_EQ(seg->m_nWordCount, 4);
    const word_t& name = seg->m_pWords[1];
    EXPECT_EQ(name.handle, gUnknown_nr_ID);
    EXPECT_EQ(name.start, 0);
    EXPECT_EQ(name.end, 4);
    EXPECT_EQ(name.type, 102);
    EXPECT_EQ(name.POS_id, kNameTag);
    EXPECT_EQ(seg->m_pWords[2].POS_id, 2);
}

TEST_F(PersonNameTest, RunAcceptedOnlyAtItsFirstWordStays)
{
    ASSERT_TRUE(LoadFSA("1", "0\t1\t1\n1\t2\t2\n"));
    EXPECT_EQ(Run("张伟说"), (std::vector<std::string>{"张", "伟", "说"}));
    for (int i = 0; i < seg->m_nWordCount; ++i) EXPECT_NE(seg->m_pWords[i].handle, gUnknown_nr_ID);
}

// A middle dot between words of Chinese characters: roles 8, 9, 10 are the
// first, middle and last piece of a transliterated name, 22 other.
class DottedNameTest : public PersonPassTest {
protected:
    void SetUp() override
    {
        Init({{"马克", 5}, {"吐温", 5}, {"·", 5}, {"中国", 5}, {"北京", 5}, {"说", 5}});
        std::vector<POS_elem> vecRoles;
        for (const char* w : {"吐温", "·", "中国", "北京", "说", "始##始", "末##末"})
            vecRoles.push_back(segtest::PosEntry(tables.Id(w), 22, 10));
        vecRoles.push_back(segtest::PosEntry(tables.Id("马克"), 8, 5));   // 马克 may begin a name
        vecRoles.push_back(segtest::PosEntry(tables.Id("马克"), 22, 5));
        roles.Import(vecRoles, static_cast<int>(tables.dict->GetItemCount()));
        roleContext.SetSymbol(static_cast<unsigned char>(23));
        roleContext.Add(22, 22, 100);
        roleContext.Add(22, 8, 1);
        roleContext.Add(8, 9, 1);
        roleContext.Add(9, 10, 1);
        roleContext.Add(10, 22, 1);
        const std::string sFile = tables.dir.File("nr.fsa.txt");
        qvtest::WriteAll(sFile, "states\n3\ninputs\n23\naccepting\n2\ntags\n20\ntransitions\n0\t8\t1\n1\t9\t1\n1\t10\t2\n");
        ASSERT_TRUE(fsa.Import(sFile.c_str()));
    }

    std::vector<std::string> Run(const char* sText, bool bWithText)
    {
        PersonPass(sText, bWithText ? sText : nullptr);
        return Words(sText);
    }
};

TEST_F(DottedNameTest, DotJoinsWordsWhenOneSideCanBeAName)
{
    // The dot itself has no name role: the role path alone leaves the pieces.
    EXPECT_EQ(Run("马克·吐温说", false), (std::vector<std::string>{"马克", "·", "吐温", "说"}));
    EXPECT_EQ(Run("马克·吐温说", true), (std::vector<std::string>{"马克·吐温", "说"}));
    EXPECT_EQ(seg->m_pWords[1].handle, gUnknown_nr_ID);
    // Neither place can be part of a name.
    EXPECT_EQ(Run("中国·北京说", true), (std::vector<std::string>{"中国", "·", "北京", "说"}));
}

}  // namespace
