// Rule matching on pre-tagged paragraphs, worked out by hand: offsets, tag
// elements, negation, repeats, selected grids, inline tags, refused
// duplicates, tableextract filing and the level filters.

#include "QOBAgentFixture.h"
#include "QOB/QOBAgentUtil.h"

namespace {

using qobtest::AgentTest;
using qobtest::Item;

// The tokens of tagged text, the scan's own reader: a group "[...]" runs
// until the last "]" of the pieces joined so far is not followed by "/",
// and that "]" becomes the tag's "/".
TEST(TaggedTokens, GroupsAndLastSlash)
{
    typedef qobagent::Tokens T;
    const struct {
        const char* sTagged;
        T tokens;
    } cases[] = {
        {u8"该/rz \t 公司/n\r\n", {{u8"该", "/rz"}, {u8"公司", "/n"}}},
        {"a/b/c abc", {{"a/b", "/c"}, {"abc", ""}}},
        {u8"[北京/ns 大学/n]nt 成立/v", {{u8"北京/ns 大学/n", "/nt"}, {u8"成立", "/v"}}},
        // A "]" followed by "/" does not close: the pieces run out first.
        {u8"[北京/ns 大学/n]/nt 成立/v", {{u8"北京/ns 大学/n", u8"]/nt 成立/v"}}},
        {"[a/x b/x", {{"a/x b/x", ""}}},
        {"[/w x/n", {{"[", "/w"}, {"x", "/n"}}},
        // The first piece's own "]" counts once the next piece is joined.
        {"[a]x b/n", {{"a", "/x b/n"}}},
        {"[a]x", {{"a", "]x"}}},
        // Pieces longer than the reader's eight-byte step, with bytes below
        // "0" that are no blank or "/" inside them.
        {"abcdefghij/nz\tklmnopq/x", {{"abcdefghij", "/nz"}, {"klmnopq", "/x"}}},
        {"3.1415-9265/m 2024-02-26,(x)/t", {{"3.1415-9265", "/m"}, {"2024-02-26,(x)", "/t"}}},
        {"a/b/c/d/e/f/g/h/i/j", {{"a/b/c/d/e/f/g/h/i", "/j"}}},
        {u8"中华人民共和国/ns 一百二十万元", {{u8"中华人民共和国", "/ns"}, {u8"一百二十万元", ""}}},
        // Control bytes other than blanks stay inside a piece.
        {"ab\x01" "cdefghijk/n\x1fz/x a\x02/w", {{"ab\x01" "cdefghijk/n\x1fz", "/x"}, {"a\x02", "/w"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sTagged);
        T tokens;
        qobagent::SplitTagged(c.sTagged, tokens);
        EXPECT_EQ(c.tokens, tokens);
    }
}

TEST_F(AgentTest, HitOffsetIsWordBytesBeforeTheTriggerPlusBase)
{
    Rules(Item("1", u8"{[公司]}", "extract", "text", "company"));
    Scan(u8"该/rz  公司/n  成立/v", 0, 100);
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());
    const _tQOB_Result& h = agent.m_vecQOBResult[0];
    EXPECT_EQ(0, h.rule_index);
    EXPECT_EQ("1", h.rule_no);
    EXPECT_EQ(7u, h.para_id);
    EXPECT_EQ(103u, h.offset);  // 3 bytes of u8"该" + the base
    EXPECT_EQ(u8"该公司成立", h.org_para_text);
}

TEST_F(AgentTest, EmptyParagraphTriesNothing)
{
    Rules(Item("1", u8"{[公司]}", "extract", "text", "company"));
    EXPECT_EQ(-1, Scan(""));
    EXPECT_TRUE(agent.m_vecQOBResult.empty());
}

TEST_F(AgentTest, MatchCasesByHand)
{
    struct Case {
        const char* sRule;
        const char* sTagged;
        std::vector<std::string> vecValues;  // first selected value of each hit
    };
    const Case cases[] = {
        // A tag element proposes the rule only at an unknown word tagged exactly "/n".
        {"{[/n]}s", u8"桌子/n", {u8"桌子"}},
        {"{[/n]}s", u8"北京/ns", {}},
        // Inside a match it accepts every tag it begins.
        {u8"{[位于]}{[/n]}s", u8"位于/v 北京/ns", {u8"北京"}},
        // A negated block accepts every token but its own.
        {u8"{[从]}{[-(a)]}s", u8"从/p b/x", {"b"}},
        {u8"{[从]}{[-(a)]}s", u8"从/p a/x", {}},
        // Repeats count over the whole grid: a b b c does not match.
        {"{[a][b]2+1[c]}s", "a/x b/x c/x", {"a b c"}},
        {"{[a][b]2+1[c]}s", "a/x b/x b/x c/x", {}},
        // Latin words of a value are joined by a blank, Chinese ones are not.
        {u8"{[位于]}{[New][York]}s", u8"位于/v New/nx York/nx", {"New York"}},
        {u8"{[位于]}{[北京][海淀]}s", u8"位于/v 北京/ns 海淀/ns", {u8"北京海淀"}},
        // Grids must follow each other unless a step allows a gap.
        {u8"{[甲方]}{[公司]}s", u8"甲方/n 某/r 公司/n", {}},
        {u8"{[甲方]}2{[公司]}s", u8"甲方/n 某/r 公司/n", {u8"公司"}},
        // Counts as large as an int holds, or larger (read as the largest),
        // leave the limits open instead of running them over.
        {u8"{[甲方]}99999999999{[公司]}s", u8"甲方/n 某/r 公司/n", {u8"公司"}},
        {"{[a]}{[b]2147483647[c]}s", "a/x b/x b/x c/x", {"b b c"}},
        {"{[a]2147483647+2147483647[b]}s", "a/x c/x b/x", {}},  // a's gaps run to the end, as with "3+3"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sRule) + " over " + c.sTagged);
        Rules(Item("1", c.sRule, "extract", "text", "value"));
        agent.Reset();
        Scan(c.sTagged);
        EXPECT_EQ(c.vecValues, Values());
    }
}

TEST_F(AgentTest, SelectedValueOffsetAndInlineTagsCountNothing)
{
    Rules(Item("1", u8"{[位于]}{[/ns]}s", "extract", "text", "place"));
    Scan(u8"该/rz < b/x > 位于/v 北京/ns < / b/x >", 0, 10);
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());
    EXPECT_EQ(13u, agent.m_vecQOBResult[0].offset);  // u8"该"
    ASSERT_EQ(1u, agent.m_vecQOBResult[0].vecSelectedOffset.size());
    EXPECT_EQ(19u, agent.m_vecQOBResult[0].vecSelectedOffset[0]);  // u8"该位于"
    ASSERT_EQ(1u, agent.m_vecSingleKeyVal.size());
    EXPECT_EQ(u8"北京", agent.m_vecSingleKeyVal[0].key_value);
    EXPECT_EQ(19u, agent.m_vecSingleKeyVal[0].offset);
    EXPECT_EQ(set.GetKeyId("place"), agent.m_vecSingleKeyVal[0].key_name_id);
}

TEST_F(AgentTest, SameHitFromAnotherTokenIsRefused)
{
    // Indexed at both words: the second finding repeats the first.
    Rules(Item("1", u8"{[甲方]}{[公司]}s", "extract", "text", "party"));
    Scan(u8"甲方/n 公司/n");
    EXPECT_EQ(1u, agent.m_vecQOBResult.size());
    EXPECT_EQ(1u, agent.m_vecSingleKeyVal.size());
}

TEST_F(AgentTest, TagIdsFollowTheSetsBuilds)
{
    // The ids of a set's words, tags among them, follow its rules: the same
    // agent must look a tag up again after each build.
    const struct {
        std::string sItems, sTagged;
        std::vector<std::string> vecValues;
    } steps[] = {
        {Item("1", u8"{[金额]}s", "extract", "text", "a"), u8"金额/n 5/m", {u8"金额"}},
        {Item("1", u8"{[甲]}{[乙]}{[丙]}s", "extract", "text", "a") +
             Item("2", u8"{[金额]}{[/m]}s", "extract", "text", "b") + Item("3", u8"{[/n]}s", "extract", "text", "c"),
         u8"金额/n 5/m 桌子/n", {"5", u8"桌子"}},
        {Item("1", u8"{[/n]}s", "extract", "text", "c") + Item("2", u8"{[/m]}s", "extract", "text", "b"),
         u8"金额/n 5/m", {u8"金额", "5"}},
        {Item("1", u8"{[金额]}s", "extract", "text", "a"), u8"金额/n 5/m 桌子/n", {u8"金额"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sTagged);
        Rules(step.sItems);
        agent.Reset();
        Scan(step.sTagged);
        EXPECT_EQ(step.vecValues, Values());
    }
}

TEST_F(AgentTest, AddResultRefusals)
{
    Rules(Item("1", u8"{[旧词]}s", "update", "text", u8"旧词"));
    Scan(u8"旧词/n");
    EXPECT_TRUE(agent.m_vecQOBResult.empty());  // replacing by the same text is refused
    Rules(Item("2", u8"{[旧词]}s", "update", "text", u8"新词"));
    Scan(u8"旧词/n");
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());

    _tQOB_Result h = agent.m_vecQOBResult[0];
    EXPECT_EQ(-1, agent.AddResult(h));  // the last hit again
    // Built-in findings carry no rule and file no value.
    _tQOB_Result finding;
    finding.rule_no = "punct";
    finding.action = "delete";
    finding.vecSelected = {","};
    const size_t nValues = agent.m_vecSingleKeyVal.size();
    EXPECT_EQ(2, agent.AddResult(finding));
    EXPECT_EQ(nValues, agent.m_vecSingleKeyVal.size());
}

TEST_F(AgentTest, TableExtractFilesRowsOrOneTuple)
{
    Rules(Item("1", u8"{[表]}{[/m]}s{[/m]}s{[/m]}s{[/m]}s{[/m]}s{[/m]}s", "tableextract", "text", "k1;k2;k3") +
          Item("2", u8"{[单]}{[/m]}s{[/m]}s{[/m]}s", "tableextract", "text", "k1;k2;k3") +
          Item("3", u8"{[无]}{[/m]}s", "tableextract", "text", ""));
    Scan(u8"表/n 1/m 2/m 3/m 4/m 5/m 6/m");
    ASSERT_EQ(1u, agent.m_vecTable.size());
    ASSERT_EQ(2u, agent.m_vecTable[0].size());
    EXPECT_EQ("4", agent.m_vecTable[0][1][0].key_value);
    EXPECT_EQ(set.GetKeyId("k1"), agent.m_vecTable[0][1][0].key_name_id);
    EXPECT_EQ("4", agent.m_vecTable[0][1][0].org_para_text);
    EXPECT_TRUE(agent.m_vecTuple.empty());

    Scan(u8"单/n 7/m 8/m 9/m");
    ASSERT_EQ(1u, agent.m_vecTuple.size());
    EXPECT_EQ(3u, agent.m_vecTuple[0].size());
    EXPECT_EQ(set.GetKeyId("k3"), agent.m_vecTuple[0][2].key_name_id);

    // Without arguments: a single value, key -1.
    Scan(u8"无/n 5/m");
    ASSERT_EQ(1u, agent.m_vecSingleKeyVal.size());
    EXPECT_EQ(-1, agent.m_vecSingleKeyVal[0].key_name_id);
}

TEST_F(AgentTest, LevelFilters)
{
    Rules(Item("f", u8"{[页脚]}", "extract", "footer", "x") + Item("h", u8"{[页眉]}", "extract", "header", "x") +
          Item("t", u8"{[概述]}", "sectionextract", "title1", "section"));
    struct Case {
        const char* sTagged;
        int nLevel;
        size_t nHits;
    } cases[] = {
        {u8"页脚/n", 0, 0}, {u8"页脚/n", -400, 1}, {u8"页脚/n", -300, 0}, {u8"页眉/n", -300, 1},
        {u8"页眉/n", 0, 0}, {u8"概述/n", 1, 1},    {u8"概述/n", 2, 0},    {u8"概述/n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sTagged) + " at level " + std::to_string(c.nLevel));
        agent.Reset();
        Scan(c.sTagged, c.nLevel);
        EXPECT_EQ(c.nHits, agent.m_vecQOBResult.size());
    }
}

TEST_F(AgentTest, RuleFilterAndTrace)
{
    Rules(Item("1", u8"{[公司]}", "extract", "text", "a") + Item("2", u8"{[公司]}s", "extract", "text", "b"));
    sTagged = u8"公司/n";
    const std::string sTrace = agent.ScanTextMem(u8"公司", 1);
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());
    EXPECT_EQ(1, agent.m_vecQOBResult[0].rule_index);
    EXPECT_NE(std::string::npos, sTrace.find("\"segment\""));
    EXPECT_NE(std::string::npos, sTrace.find("Match Grid Success!"));
    EXPECT_EQ(sTrace + "\r\n", qvtest::ReadAll(dir.Path() + "/Match_Debug.txt"));
}

}  // namespace

namespace {

// A colon and a number propose every rule below, most of them gated by a
// word of their own. A traced scan tries every posting; the plain scan only
// those whose word stands within reach before the token: both give the
// same hits in the same order, and the same result.
TEST_F(AgentTest, CrowdedSlotsGiveTheHitsOfTryingEveryPosting)
{
    std::string sItems;
    int nNo = 0;
    const auto add = [&](const std::string& sRule, const char* sAction, const char* sField) {
        ++nNo;
        sItems += Item(std::to_string(nNo), sRule, sAction, sField, "k" + std::to_string(nNo % 7));
    };
    for (int w = 0; w < 24; ++w) {
        const std::string sWord = u8"词" + std::to_string(w);
        add("{[" + sWord + u8"]}{[：]}{[/m]}s", "extract", w % 5 == 4 ? "header" : "text");
        if (w % 6 == 0) add("{[" + sWord + u8";另词]}{[：]0}{[/m;/t]}", "extract", "text");  // nothing selected
        if (w % 8 == 0) add(u8"{[/LB]}{[-(/w)]2}{[：]}{[/m]}s", "extract", "text");         // a tag first
        if (w % 8 == 1) add(u8"{[-(的)]}{[：]}s{[/m]}", "extract", "text");                // negation first
    }
    const char* const kParas[] = {
        u8"词3/n ：/w 100/m",
        u8"词0/n ：/w 5/m 词6/n ：/w 7/m 另词/n 8/m",
        u8"甲/n 乙/n ：/w 9/m ，/w 词23/n ：/w 12/m 词4/n ：/w 1/m",
        u8"的/u ：/w 3/m 2024年/t",
        u8"无关/n ：/w 3/m ：/w 4/m",
        // A word out of its rule's reach before the colon, one within it,
        // one only after it.
        u8"词5/n 甲/n 乙/n 丙/n 丁/n 戊/n 己/n 庚/n 辛/n 壬/n ：/w 3/m",
        u8"词5/n 甲/n ：/w 3/m 词7/n",
        u8"：/w 3/m 词9/n ：/w 4/m",
        u8"词23/n ：/w 3/m",
    };
    // Without and with a gated rule reaching too far back for the look-back
    // over the tokens, so that reach is tested posting by posting.
    for (const char* sFar : {"", u8"{[远词]}{[-(/w)]40}{[：]}{[/m]}s"}) {
        Rules(sItems + (*sFar ? Item("99", sFar, "extract", "text", "k9") : std::string()));
        for (const char* sTag : kParas) {
            const std::string sPlain = Para(sTag);
            agent.Reset();
            sTagged = sTag;
            const int r = agent.ScanText(sPlain.c_str(), 0, 0, -1, -1, 0);
            const std::vector<_tQOB_Result> vecPlain = agent.m_vecQOBResult;
            agent.ScanTextMem(sPlain.c_str(), -1);
            const std::vector<_tQOB_Result> vecAll = agent.m_vecQOBResult;
            agent.Reset();
            const int rAll = agent.ScanText(sPlain.c_str(), 0, 0, -1, -1, 0);  // still traced
            EXPECT_EQ(rAll, r) << sTag;
            ASSERT_EQ(vecAll.size(), vecPlain.size()) << sTag;
            for (size_t i = 0; i < vecAll.size(); ++i) {
                EXPECT_EQ(vecAll[i].rule_no, vecPlain[i].rule_no) << sTag;
                EXPECT_EQ(vecAll[i].offset, vecPlain[i].offset) << sTag;
                EXPECT_EQ(vecAll[i].vecSelected, vecPlain[i].vecSelected) << sTag;
                EXPECT_EQ(vecAll[i].vecSelectedOffset, vecPlain[i].vecSelectedOffset) << sTag;
            }
            // The last posting of the last token is 词23's rule, which fails
            // (its word is missing, or its match ends before that token): the
            // scan's result is that failure, whatever was found before.
            if (sPlain.find(u8"词23：") == std::string::npos) {
                EXPECT_EQ(-1, r) << sTag;
            }
        }
    }
    // Left-out postings between two tried ones count too: after the hit of
    // 词甲's rule at the colon, the rules of missing words fail, and the
    // table rule tried last does nothing on a body paragraph.
    std::string sGap = Item("1", u8"{[词甲]}{[：]}s", "extract", "text", "a");
    for (int w = 0; w < 20; ++w)
        sGap += Item(std::to_string(w + 2), u8"{[缺" + std::to_string(w) + u8"]}{[：]}s", "extract", "text", "b");
    sGap += Item("30", u8"{[：]}{[金额]}", "tableextract", "RowHead", "c;d");
    Rules(sGap);
    agent.Reset();
    EXPECT_EQ(-1, Scan(u8"词甲/n ：/w"));
    EXPECT_EQ(std::vector<std::string>{u8"："}, Values());
    Rules(sItems);

    // By hand for the first paragraph: 词3's rule at its word, then at the
    // colon the rule led by "/LB" and the one led by a negation (a rule
    // text given again under another number is refused at import).
    agent.Reset();
    Scan(kParas[0]);
    EXPECT_EQ((std::vector<std::string>{"100", "100", u8"："}), Values());
}

}  // namespace
