// The tagging conventions: the rule pass on a small data folder (a rule
// needs its word, context and candidate; a damaged rules file stops
// start-up), and cases worked out by hand on the generated folder
// (<build>/Data): words of two roles tagged by their context both ways.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "KALPEDataFolder.h"
#include "MORVALE/API/KALPE_API.h"
#include "TestSupport.h"

namespace {

using kalpetest::DataFolder;

std::vector<std::string> Items(const char* sTagged)
{
    std::vector<std::string> items;
    std::istringstream in(sTagged ? sTagged : "");
    for (std::string s; in >> s;) items.push_back(s);
    return items;
}

std::string Utf8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

class TagRulesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        KALPE_Exit();
        g_bLog = false;
    }
};

TEST_F(TagRulesTest, ARuleNeedsItsWordItsContextAndItsCandidate)
{
    DataFolder data;
    // 中国 has the tags ns (40) and n (5) and takes ns; 爱 is d.
    qvtest::WriteAll(data.Data("TagRules.txt"),
                     "# after 爱 a noun; a rule of words the dictionary lacks never fires\n"
                     "a prev=火星 next=火星\n"
                     "a word=火星\n"
                     "n word=中国 prev=爱 cand\n"
                     "d word=中国 prevtag=d cand\n");
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage;
    EXPECT_EQ(Items(KALPE_ParagraphProcess("我们爱中国", 1)),
              (std::vector<std::string>{"我们/n", "爱/d", "中国/n"}));
    // Not after 爱; the second rule's tag is no candidate of 中国.
    EXPECT_EQ(Items(KALPE_ParagraphProcess("中国人民很好", 1)),
              (std::vector<std::string>{"中国/ns", "人民/n", "很/d", "好/a"}));
}

TEST_F(TagRulesTest, ARuleMayAskForTheWordsLength)
{
    DataFolder data;
    qvtest::WriteAll(data.Data("TagRules.txt"), "a tag=n chars=1,3\na tag=ns chars=2\n");
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage;
    EXPECT_EQ(Items(KALPE_ParagraphProcess("我们爱中国", 1)),
              (std::vector<std::string>{"我们/n", "爱/d", "中国/a"}));
}

TEST_F(TagRulesTest, ADamagedRulesFileStopsStartUp)
{
    for (const char* sRules : {"zz word=中国\n", "n color=中国\n", "n word=\n", "n tag=zz\n", "n prev\n",
                               "n chars=0\n", "n chars=x\n", "n chars=16\n"}) {
        DataFolder data;
        qvtest::WriteAll(data.Data("TagRules.txt"), sRules);
        EXPECT_EQ(KALPE_Init(data.Root().c_str(), 0), 0) << sRules;
        const std::string sError = KALPE_GetLastErrorMsg();
        EXPECT_NE(sError.find("Damaged tag rules file"), std::string::npos) << sRules;
        // A tag the map lacks is named: the map may be what is damaged.
        const bool bUnknownTag = sRules[0] == 'z' || std::string(sRules).find("tag=zz") != std::string::npos;
        EXPECT_EQ(bUnknownTag, sError.find("the tag map has no tag zz") != std::string::npos) << sError;
        KALPE_Exit();
    }
    // A folder without rules tags as the model does.
    DataFolder data;
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1);
    EXPECT_EQ(Items(KALPE_ParagraphProcess("我们爱中国", 1)),
              (std::vector<std::string>{"我们/n", "爱/d", "中国/ns"}));
}

class GeneratedTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KALPE_Init(qvtest::BinaryDir().c_str(), 0), 1) << g_sLastErrorMessage.str();
        g_bLog = false;
    }
    void TearDown() override { KALPE_Exit(); }

    // The tagged text holds every wanted "word/tag" item.
    static void ExpectItems(const char* sText, const std::vector<std::string>& wanted)
    {
        const std::vector<std::string> items = Items(KALPE_ParagraphProcess(sText, 1));
        std::string sAll;
        for (const std::string& s : items) sAll += s + " ";
        for (const std::string& sWanted : wanted)
            EXPECT_NE(std::find(items.begin(), items.end(), sWanted), items.end())
                << Utf8(sWanted) << " in " << Utf8(sAll);
    }
};

TEST_F(GeneratedTags, WordsOfTwoRolesTakeTheTagTheirContextGives)
{
    const struct {
        const char* sText;
        std::vector<std::string> items;  // "word/tag" items the line must hold
    } cases[] = {
        // a verb and a noun
        {"他们规划新城。", {"规划/v", "新城/n"}},
        {"这个规划很好。", {"规划/n"}},
        {"这项规划不错。", {"规划/n"}},
        {"他每天工作八个小时。", {"工作/v"}},
        {"这项工作很重要。", {"工作/vn"}},
        // a verbal noun before 了 is the verb
        {"他们调查了三天。", {"调查/v"}},
        // a verb as the object of 给予 is a verbal noun
        {"政府给予支持。", {"给予/v", "支持/vn"}},
        // a measure word after a numeral
        {"发现3处问题。", {"处/q", "问题/n"}},
        // a preposition that is also a verb
        {"我在北京学习。", {"在/p", "北京/ns", "学习/v"}},
        {"老师在吗？", {"在/v"}},
        {"他给我打了电话。", {"给/p"}},
        {"他给了我一本书。", {"给/v"}},
        // after a word of purpose the verb
        {"银行下调利率，以支持企业发展。", {"支持/v"}},
        // the structural particles
        {"他慢慢地走了。", {"地/ude2"}},
        {"他跑得很快。", {"得/ude3"}},
        // measure words the numeral's context makes q, an adjective before
        // a verb ad (each came out v, n or v before the second hand-tagged text)
        {"这本书我看了三遍。", {"遍/q"}},
        {"他在比赛中进了一球。", {"球/q"}},
        {"双方将深入交换意见。", {"深入/ad"}},
        // learned: the verb after 据, 可以 and 负责; 别 before a verb
        {"据报道，今年雨水很多。", {"报道/v"}},
        {"你可以申请补助。", {"申请/v"}},
        {"他负责管理仓库。", {"管理/v"}},
        {"别出去。", {"别/d"}},
    };
    for (const auto& c : cases) ExpectItems(c.sText, c.items);
}

TEST_F(GeneratedTags, DictionaryTagsTheGlossesOverrule)
{
    // jieba's dictionary tags these l (fixed phrase) or n; their English
    // glosses show nouns (微生物 "microorganism"), an idiom (出人意料) and
    // verbs (办理 "to handle", 心想 "to think to oneself"); 可比价 has the
    // noun head 比价.
    const struct {
        const char* sText;
        const char* sWanted;
    } cases[] = {
        {"系统会自动安装软件包。", "软件包/n"},
        {"我们要注意微生物。", "微生物/n"},
        {"他打开正则表达式编辑器。", "正则表达式/n"},
        {"她的表现出人意料。", "出人意料/i"},
        {"请到窗口办理手续。", "办理/v"},
        {"他心想不妙。", "心想/v"},
        {"按可比价计算。", "可比价/n"},
    };
    KALPE_SetPOSmap(2);
    for (const auto& c : cases) ExpectItems(c.sText, {c.sWanted});
}

TEST_F(GeneratedTags, LatinWordsAreNxUnderThePkuMapsOnly)
{
    // The PKU map follows the standard (every Latin-script word nx); the
    // others keep the English tagger's part of speech.
    KALPE_SetPOSmap(2);
    const std::vector<std::string> pku = Items(KALPE_ParagraphProcess("我用Excel写表格。", 1));
    EXPECT_NE(std::find(pku.begin(), pku.end(), "Excel/nx"), pku.end());
    KALPE_SetPOSmap(1);
    const std::vector<std::string> items = Items(KALPE_ParagraphProcess("我用Excel写表格。", 1));
    EXPECT_EQ(std::find(items.begin(), items.end(), "Excel/nx"), items.end());
    EXPECT_EQ(std::find(items.begin(), items.end(), "Excel/x"), items.end());
}

}  // namespace
