/*
 * Tests how CParserCore finds phrases, mostly on a core of its own for each test and with words
 * whose ids the fixture fixes. Some tests call single steps (weight, neighbour variety, ordering,
 * merging) on hand-made candidates; others add texts and let fn_bDoParser do the whole run. A run
 * uses up the batch added so far and leaves its phrases in m_vecRemainItem, each with a weight and
 * the documents it occurs in. Several tests switch m_bPrimaryCore off, because a primary core
 * limits how often a document may be claimed, which would hide plain counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClusterFixture.h"
#include "ParserCore/ParserCore.h"

namespace {

using clustertest::Id;

struct DiscoveryTest : ::testing::Test {
    clustertest::DataFolder folder;
    CParserCore core;
    void SetUp() override { ASSERT_TRUE(core.fn_bInit(folder.Data().c_str())) << core.m_sErrorMsg; }

    // The pointer leads into m_vecRemainItem, so it must be fetched again after another run.
    const _st_remain_item* Result(const std::string& sItem) const
    {
        for (const _st_remain_item& r : core.m_vecRemainItem)
            if (r.sItem == sItem) return &r;
        return nullptr;
    }
    // Tells the two kinds of absence apart: -1 when the phrase itself is missing, 0 when the
    // phrase exists but not in that document.
    static int Freq(const _st_remain_item* r, const std::string& sDoc)
    {
        if (!r) return -1;
        auto it = r->mapDoc.find(sDoc);
        return it == r->mapDoc.end() ? 0 : it->second.nFreq;
    }
};

TEST_F(DiscoveryTest, WeightTable)
{
    struct Case {
        const char* sName;
        std::vector<std::string> terms;
        int L, R;
        bool bLarge;
        float fWeight;
    };
    // The smaller of the two varieties sets the weight: 3 and 7 give 3 for a single 4-byte word. A
    // longer word or two words give 1.5 times it (4 and 6 give 6), a class-3 ending cuts that 6 to
    // 0.6, and each class-5 word multiplies by 30, so two give 6 * 900.
    const Case cases[] = {
        {"small: one 2-byte word", {"天"}, 5, 5, false, 0},
        {"small: one 4-byte word, the smaller variety", {"银行"}, 3, 7, false, 3},
        {"small: one 6-byte word", {"北京市"}, 7, 4, false, 4},
        {"small: one longer word, 1.5 times it", {"内蒙古自治区"}, 4, 6, false, 6},
        {"small: two words", {"人民", "利率"}, 4, 6, false, 6},
        {"small: two words, little variety", {"人民", "利率"}, 1, 1, false, 0.8f},
        {"small: ends in class 3", {"银行", "上"}, 4, 6, false, 0.6f},
        {"small: one class-3 word", {"上"}, 4, 6, false, 0},
        {"small: two class-5 words", {"重要", "新闻", "发布"}, 4, 6, false, 6 * 900},
        {"small: a word three times", {"银行", "银行", "银行"}, 4, 6, false, 0},
        {"small: a word twice, then another", {"银行", "银行", "利率"}, 4, 6, false, 6},
        {"small: filtered phrase", {"人民", "银行"}, 4, 6, false, 6},
        {"large: two words", {"人民", "利率"}, 4, 6, true, 202},
        {"large: one word", {"内蒙古自治区"}, 9, 9, true, 0},
        {"large: right variety below 2", {"人民", "利率"}, 9, 1, true, 0},
        {"large: ends in class 4", {"人民", "我们"}, 9, 9, true, 0},
        {"large: class 5", {"重要", "利率", "调整"}, 3, 9, true, 153 * 30},
    };
    for (const Case& c : cases) {
        _st_candicate_item cand;
        for (const std::string& t : c.terms) cand.nTermID[cand.nTermCount++] = Id(t);
        cand.nLeftAV = c.L;
        cand.nRightAV = c.R;
        // The token capacity decides which set of rules applies: the first capacity means a small
        // collection, 60000 a large one.
        core.m_nTokenCapacity = c.bLarge ? 60000 : CParserCore::kFirstTokenCapacity;
        core.ComputWeight(cand);
        // 人民银行 is the fixture's filtered phrase.
        const float fWant = std::string(c.sName).find("filtered") != std::string::npos ? 0 : c.fWeight;
        EXPECT_FLOAT_EQ(cand.fWeight, fWant) << c.sName;
    }
}

TEST_F(DiscoveryTest, NeighbourVariety)
{
    // 银行 follows 中国, 人民 and the batch start; 利率 follows it twice.
    ASSERT_TRUE(core.fn_bAddContent("银行利率，中国银行利率，人民银行调整", "a", true));
    // No fn_bDoParser runs here, so the index is made static by hand before frequencies and
    // posting lists are read.
    core.m_pIndexer->Indexer().Dynamic2Static();
    _st_candicate_item c;
    c.nTermID[0] = Id("银行");
    c.nTermCount = 1;
    c.nDF = core.m_pIndexer->GetDF(Id("银行"));
    c.pPostList = core.m_pIndexer->GetPostList(Id("银行"));
    ASSERT_EQ(c.nDF, 3);
    ASSERT_TRUE(core.ComputAV(c, 2));
    // Left: -1 (counted once more, then the square root rule: 1 + 3 - 1 = 3
    // gives 2), 中国, 人民. Right: 利率, 利率, 调整: 2 distinct.
    EXPECT_EQ(c.nLeftAV, 2);
    EXPECT_EQ(c.nRightAV, 2);
    // 利率 follows twice and is kept as a neighbour to extend the phrase with; 调整 follows once and
    // is left out.
    ASSERT_EQ(c.vecNeibor.size(), 1u);
    EXPECT_EQ(c.vecNeibor[0].nTermID, Id("利率"));
    EXPECT_EQ(c.vecNeibor[0].nFreq, 2);
}

TEST_F(DiscoveryTest, Orderings)
{
    CClasLess less;
    // A true result means "comes first". Weights this close count as equal, and then the larger id
    // goes first; a clear difference such as 3.5 to 3.0 outweighs the id.
    EXPECT_TRUE(less(_st_sort_item{5, 3.0f}, _st_sort_item{4, 3.000001f}));
    EXPECT_FALSE(less(_st_sort_item{4, 3.000001f}, _st_sort_item{5, 3.0f}));
    EXPECT_TRUE(less(_st_sort_item{1, 3.5f}, _st_sort_item{9, 3.0f}));
    // With equal counts, signatures compare as numbers, larger first: 12 goes before 7, where a
    // text comparison would rank "7" higher.
    EXPECT_TRUE(less(_st_DocDf{"12", 2}, _st_DocDf{"7", 2}));
    EXPECT_FALSE(less(_st_DocDf{"7", 2}, _st_DocDf{"12", 2}));
    EXPECT_TRUE(less(_st_DocDf{"7", 3}, _st_DocDf{"12", 2}));
    // Signatures that are no numbers tie: neither goes before the other.
    EXPECT_FALSE(less(_st_DocDf{"a", 2}, _st_DocDf{"b", 2}));
    EXPECT_FALSE(less(_st_DocDf{"b", 2}, _st_DocDf{"a", 2}));
}

TEST_F(DiscoveryTest, RunWithoutBatchOrWithoutIndexedTerms)
{
    EXPECT_FALSE(core.fn_bDoParser());
    EXPECT_EQ(core.m_sErrorMsg, "no content being added!");
    // Stop words, punctuation and characters outside the dictionary give no phrase. The run still
    // succeeds and uses up the batch, so the next one fails again for lack of content.
    ASSERT_TRUE(core.fn_bAddContent("的，。甲乙", "a", true));
    EXPECT_TRUE(core.fn_bDoParser());
    EXPECT_TRUE(core.m_vecRemainItem.empty());
    EXPECT_FALSE(core.HasBatch());
    EXPECT_FALSE(core.fn_bDoParser());
}

TEST_F(DiscoveryTest, ResultsWithoutSignedDocumentsAreNotPruned)
{
    // With an empty signature the phrase still gains weight from its three occurrences but records
    // no document. The two-document rule of the next test must not remove it.
    ASSERT_TRUE(core.fn_bAddContent("中国银行利率，人民银行利率，市场银行利率", "", true));
    ASSERT_TRUE(core.fn_bDoParser());
    const _st_remain_item* r = Result("银行利率");
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->fWeight, 0);
    EXPECT_TRUE(r->mapDoc.empty());
}

TEST_F(DiscoveryTest, PruningKeepsPhrasesOfTwoDocumentsHeaviestFirst)
{
    core.m_bPrimaryCore = false;
    ASSERT_TRUE(core.fn_bAddContent("中国银行利率调整，", "a", true));
    ASSERT_TRUE(core.fn_bAddContent("人民银行利率，市场价格。", "b", true));
    ASSERT_TRUE(core.fn_bAddContent("经济银行利率，市场价格调整", "c", true));
    ASSERT_TRUE(core.fn_bAddContent("技术研究", "d", true));
    ASSERT_TRUE(core.fn_bDoParser());
    ASSERT_FALSE(core.m_vecRemainItem.empty());
    for (size_t i = 0; i < core.m_vecRemainItem.size(); ++i) {
        // A phrase found in a single document is dropped, which is why 技术研究, present in d alone,
        // is missing below.
        EXPECT_GE(core.m_vecRemainItem[i].mapDoc.size(), 2u) << core.m_vecRemainItem[i].sItem;
        if (i > 0) {
            EXPECT_GE(core.m_vecRemainItem[i - 1].fWeight, core.m_vecRemainItem[i].fWeight);
        }
    }
    EXPECT_EQ(Freq(Result("银行利率"), "a") + Freq(Result("银行利率"), "b") + Freq(Result("银行利率"), "c"), 3);
    EXPECT_EQ(Result("技术研究"), nullptr);
    EXPECT_EQ(Freq(Result("市场价格"), "b"), 1);
}

TEST_F(DiscoveryTest, MainCoreClaimsEachDocumentTwice)
{
    // Document a holds 银行利率 three times, b and c twice: the heaviest
    // phrase takes two of each and leaves them to no other phrase, so
    // 研究报告 finds every document claimed twice.
    const char* texts[][2] = {{"中国银行利率，人民银行利率。市场银行利率的研究报告", "a"},
                              {"经济银行利率，技术银行利率。研究报告", "b"},
                              {"数据银行利率的价格银行利率，研究报告", "c"}};
    for (bool bPrimary : {true, false}) {
        CParserCore other;
        ASSERT_TRUE(other.fn_bInit(folder.Data().c_str()));
        other.m_bPrimaryCore = bPrimary;
        for (auto& t : texts) ASSERT_TRUE(other.fn_bAddContent(t[0], t[1], true));
        ASSERT_TRUE(other.fn_bDoParser());
        // Result() reads the fixture's core, so the phrases of the other core are moved there
        // before the lookups.
        std::swap(core.m_vecRemainItem, other.m_vecRemainItem);
        ASSERT_FALSE(core.m_vecRemainItem.empty()) << bPrimary;
        EXPECT_EQ(core.m_vecRemainItem[0].sItem, "银行利率") << bPrimary;
        const _st_remain_item* r = Result("银行利率");
        // The primary core stops at two claims for a; the other core reports the true count of
        // three.
        EXPECT_EQ(Freq(r, "a"), bPrimary ? 2 : 3) << bPrimary;
        if (bPrimary) {
            EXPECT_FALSE(r->mapDoc.at("a").vecTermID.empty());
            // The primary core also records neighbouring terms; the first for a is 中国, the word
            // before the first occurrence.
            EXPECT_EQ(r->mapDoc.at("a").vecTermID[0], Id("中国"));
            EXPECT_EQ(Result("研究报告"), nullptr);
        } else {
            ASSERT_NE(Result("研究报告"), nullptr);
            EXPECT_EQ(Result("研究报告")->mapDoc.size(), 3u);
            EXPECT_TRUE(r->mapDoc.at("a").vecTermID.empty());
        }
    }
}

TEST_F(DiscoveryTest, LaterBatchAddsWeightsAndReplacesCounts)
{
    core.m_bPrimaryCore = false;
    ASSERT_TRUE(core.fn_bAddContent("中国银行利率，人民银行利率", "a", true));
    ASSERT_TRUE(core.fn_bAddContent("市场银行利率", "b", true));
    ASSERT_TRUE(core.fn_bDoParser());
    const _st_remain_item* r = Result("银行利率");
    ASSERT_NE(r, nullptr);
    // The weight is copied because the next run may move or reorder the results behind r.
    const float fFirst = r->fWeight;
    EXPECT_EQ(Freq(r, "a"), 2);

    ASSERT_TRUE(core.fn_bAddContent("经济银行利率", "a", true));
    ASSERT_TRUE(core.fn_bAddContent("技术银行利率", "c", true));
    ASSERT_TRUE(core.fn_bDoParser());
    r = Result("银行利率");
    ASSERT_NE(r, nullptr);
    EXPECT_GT(r->fWeight, fFirst);
    EXPECT_EQ(Freq(r, "a"), 1) << "the later count replaces the earlier";
    // Document b is not in the second batch and keeps its count from the first.
    EXPECT_EQ(Freq(r, "b"), 1);
    EXPECT_EQ(Freq(r, "c"), 1);
}

TEST_F(DiscoveryTest, SameTextTwiceInOneRunIsOneResult)
{
    core.m_bPrimaryCore = false;
    ASSERT_TRUE(core.fn_bAddContent("银行利率", "a", true));
    ASSERT_TRUE(core.fn_bAddContent("银行利率", "b", true));
    core.m_pIndexer->Indexer().Dynamic2Static();
    _st_candicate_item c;
    c.nTermID[0] = Id("银行");
    c.nTermID[1] = Id("利率");
    c.nTermCount = 2;
    c.fWeight = 2;
    const std::vector<tINDEX_STRUCTURE> posts = {{1, -1}, {3, -1}};
    // The candidate only points at the postings, so the vector has to outlive both calls.
    c.pPostList = posts.data();
    c.nDF = 2;
    std::unordered_map<std::string, size_t> mapIndex;
    core.CombineMiddleResult(c, mapIndex);
    // Both calls share mapIndex, so the second finds the entry of the first: the weights add up, 2
    // + 2 = 4, and the two documents are not doubled.
    core.CombineMiddleResult(c, mapIndex);
    ASSERT_EQ(core.m_vecRemainItem.size(), 1u);
    EXPECT_FLOAT_EQ(core.m_vecRemainItem[0].fWeight, 4);
    EXPECT_EQ(core.m_vecRemainItem[0].mapDoc.size(), 2u);
}

TEST_F(DiscoveryTest, NoPhraseRunsAcrossTwoTextsOrPastFortyNineTerms)
{
    core.m_bPrimaryCore = false;
    // 利率 ends every first text and 调整 starts every second one.
    for (const char* sig : {"a", "b", "c"}) {
        ASSERT_TRUE(core.fn_bAddContent("银行利率", sig, true));
        ASSERT_TRUE(core.fn_bAddContent("调整市场", (std::string(sig) + "2").c_str(), true));
    }
    // Inside one text 调整 does follow 利率, so it becomes a neighbour.
    ASSERT_TRUE(core.fn_bAddContent("价格利率调整", "z", true));
    // Fifty words in a row, twice.
    const char* kWords[] = {"中国", "人民", "银行", "利率", "调整", "系统", "配置", "文件", "网络", "服务"};
    std::string sLong;
    // Fifty words of 4 bytes make 200 bytes. The stretch stands in x and y, so its phrases meet
    // the two-document rule.
    for (int i = 0; i < 50; ++i) sLong += kWords[i % 10];
    ASSERT_TRUE(core.fn_bAddContent(("，" + sLong + "，").c_str(), "x", true));
    ASSERT_TRUE(core.fn_bAddContent(("。" + sLong + "。").c_str(), "y", true));
    ASSERT_TRUE(core.fn_bDoParser());
    bool bLong = false;
    for (const _st_remain_item& r : core.m_vecRemainItem) {
        // The three words meet in this order only where one text ends and the next begins, so
        // finding them would mean a phrase had crossed that border.
        EXPECT_EQ(r.sItem.find("利率调整市场"), std::string::npos) << r.sItem;
        // 200 / 50 * 49 = 196 bytes, the length of 49 terms. At least one phrase must reach it,
        // and none may reach 200.
        bLong = bLong || r.sItem.size() >= sLong.size() / 50 * 49;
        EXPECT_LT(r.sItem.size(), sLong.size()) << "a phrase of 50 terms";
    }
    EXPECT_TRUE(bLong) << "49 terms are reported";
}

}  // namespace
