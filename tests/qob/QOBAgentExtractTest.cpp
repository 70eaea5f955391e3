// Extraction by action on pre-tagged paragraphs without a document: unit,
// between, convert, e-mail and country; then keys, tuples, dates and the
// knowledge graph.

#include "QOBAgentFixture.h"
#include "QOB/QOB.h"

namespace {

using qobtest::AgentTest;
using qobtest::Item;

std::vector<std::string> Selected(const _tQOB_Result& h) { return h.vecSelected; }

TEST_F(AgentTest, UnitExtraction)
{
    // The first argument names the word, the other three the values after it, in order.
    Rules(Item("1", u8"{[金额]}s{[a]}{[b]}{[c]}", "unit_extract", "text", "word;v1;v2;v3"));
    // Two values for three further grids: a record of what there is.
    ScanRaw(u8"合同金额：100 200", u8"合同/n 金额/n ：/w 100/m 200/m", 50);
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());
    const _tQOB_Result& h = agent.m_vecQOBResult[0];
    EXPECT_EQ((std::vector<std::string>{u8"金额", "100", "200"}), Selected(h));
    // Offsets count UTF-8 bytes from the base 50. The first word takes 6 bytes, so the amount word
    // lies at 56. It takes 6 more and the wide colon 3, which puts 100 at 65, and 200 follows four
    // bytes later at 69.
    EXPECT_EQ((std::vector<unsigned int>{56, 65, 69}), h.vecSelectedOffset);
    ASSERT_EQ(1u, agent.m_vecTuple.size());
    EXPECT_EQ(set.GetKeyId("v2"), agent.m_vecTuple[0][2].key_name_id);

    // A value must be separated from the word.
    agent.Reset();
    // The number touches the word with nothing between them, so the scan reports -1.
    EXPECT_EQ(-1, ScanRaw(u8"金额x100", u8"金额/n x100/x"));
    EXPECT_TRUE(agent.m_vecQOBResult.empty());
}

TEST_F(AgentTest, BetweenExtractionMarkers)
{
    // Rules 1 and 2 list their end markers in a chosen order to set list order against position.
    // Rule 3 applies to titles, so its word in a text scan must yield nothing.
    Rules(Item("1", u8"{[从]}{[x]}{[到达;到]}s", "between_extract", "text", "from;marker") +
          Item("2", u8"{[自]}{[x]}{[至;到]}s", "between_extract", "text", "from;marker") +
          Item("3", u8"{[起]}{[x]}{[止]}", "between_extract", "title", "from"));
    // An empty list of values stands for no hit at all.
    struct Case {
        const char* sRaw;
        const char* sTag;
        std::vector<std::string> vecValues;
    } cases[] = {
        // At one position the marker listed first wins; an earlier one wins whatever the order.
        {u8"从北京到达上海", u8"从/p 北京/ns 到达/v 上海/ns", {u8"北京", u8"到达"}},
        {u8"自北京到上海至广州", u8"自/p 北京/ns 到/v 上海/ns 至/p 广州/ns", {u8"北京", u8"到"}},
        // No marker in a text scan: nothing.
        {u8"从北京出发", u8"从/p 北京/ns 出发/v", {}},
        {u8"起点在这里", u8"起/v 点/n 在/p 这里/r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sRaw);
        // Hits pile up over scans, so without the reset the first hit looked at below would be
        // that of an earlier case.
        agent.Reset();
        ScanRaw(c.sRaw, c.sTag);
        std::vector<std::string> v;
        if (!agent.m_vecQOBResult.empty()) v = agent.m_vecQOBResult[0].vecSelected;
        EXPECT_EQ(c.vecValues, v);
    }
    // The marker's position counts from the value's start.
    agent.Reset();
    ScanRaw(u8"从北京到达上海", u8"从/p 北京/ns 到达/v 上海/ns", 10);
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());
    // The opening word takes 3 bytes, so the value starts at 10 + 3 = 13. It is 6 bytes long, and
    // the marker follows at 13 + 6 = 19.
    EXPECT_EQ((std::vector<unsigned int>{13, 19}), agent.m_vecQOBResult[0].vecSelectedOffset);
}

// Without a document the scanned text is the whole run or section, and it
// lies at the scan's offset base as every other value does.
TEST_F(AgentTest, ParagraphAndSectionOfATextScanLieAtTheBase)
{
    Rules(Item("1", u8"{[指标]}", "paragraphextract", "text", "indicator") +
          Item("2", u8"{[概述]}", "sectionextract", "title1", "section"));
    // The second case is scanned at level 1 because its rule applies to title1; the first is body
    // text at level 0.
    const struct {
        const char* sTagged;
        int nLevel;
        const char* sValue;
    } cases[] = {{u8"指标/n 偏高/a ，/w", 0, u8"指标偏高，"}, {u8"概述/n", 1, u8"概述"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sTagged);
        agent.Reset();
        Scan(c.sTagged, c.nLevel, 50);
        ASSERT_EQ(1u, agent.m_vecSingleKeyVal.size());
        EXPECT_EQ(c.sValue, agent.m_vecSingleKeyVal[0].key_value);
        EXPECT_EQ(50u, agent.m_vecSingleKeyVal[0].offset);
    }
}

TEST_F(AgentTest, ConvertNeedsItsOtherGrids)
{
    Rules(Item("1", u8"{[单位]}{[万元]}", "convert", "text", u8"unit;万元") +
          Item("2", u8"{[币种]}", "convert", "text", "currency"));
    // Run at each word of the rule, without a duplicate test.
    Scan(u8"单位/n ：/w 万元/q");
    // The rule has two words and runs once at each, so the same value is filed twice.
    ASSERT_EQ(2u, agent.m_vecSingleKeyVal.size());
    for (const _tKeyVal& kv : agent.m_vecSingleKeyVal) {
        // The value is the rule's second argument, filed under the key named by the first.
        EXPECT_EQ(u8"万元", kv.key_value);
        EXPECT_EQ(set.GetKeyId("unit"), kv.key_name_id);
        // Both values carry the offset 0, although the second word stands at byte 9.
        EXPECT_EQ(0u, kv.offset);
    }
    EXPECT_TRUE(agent.m_vecQOBResult.empty());  // a convert rule files no hit

    agent.Reset();
    Scan(u8"单位/n ：/w 元/q");  // u8"万元" missing
    Scan(u8"币种/n");             // one argument only
    EXPECT_TRUE(agent.m_vecSingleKeyVal.empty());
}

TEST_F(AgentTest, EmailExtraction)
{
    // Seven arguments give the slots of a record in order: Chinese name, English name, address,
    // user, domain, direction and organisation.
    Rules(Item("1", u8"{[收件人]}", "email_extract", "text", "cn;en;address;user;domain;direction;org"));
    // The tags of the two names decide their slots: nr puts a name first in the record, nt puts it
    // last.
    mapTagged[u8"张三丰"] = u8"张三丰/nr";
    mapTagged[u8"北京测试有限公司"] = u8"北京测试有限公司/nt";
    const std::string sRaw = u8"收件人：张三丰<zsf@Example.com>;北京测试有限公司<info@test.cn>";
    ScanRaw(sRaw, u8"收件人/n ：/w 张三丰/nr", 5);
    ASSERT_EQ(2u, agent.m_vecQOBResult.size());
    const _tQOB_Result& person = agent.m_vecQOBResult[0];
    // The address and its domain come out in lower case although the text has a capital E. The
    // direction follows from the word that opens the line. A person's record ends after six
    // values, without the organisation slot.
    EXPECT_EQ((std::vector<std::string>{u8"张三丰", "", "zsf@example.com", "zsf", "example.com", "recv"}), Selected(person));
    // Even the name's offset points at the address, not the name: 9 bytes of heading word, 3 of
    // colon, 9 of name and 1 of bracket give 22, plus the base 5 makes 27.
    const unsigned int nFirst = static_cast<unsigned int>(sRaw.find("zsf@")) + 5;
    EXPECT_EQ(nFirst, person.vecSelectedOffset[0]);
    const _tQOB_Result& org = agent.m_vecQOBResult[1];
    ASSERT_EQ(7u, org.vecSelected.size());
    EXPECT_EQ("", org.vecSelected[0]);
    EXPECT_EQ(u8"北京测试有限公司", org.vecSelected[6]);
    // The second address starts at byte 64, hence 69 with the base. The name slot is empty here,
    // yet it carries this offset too.
    EXPECT_EQ(static_cast<unsigned int>(sRaw.find("info@")) + 5, org.vecSelectedOffset[0]);
}

TEST_F(AgentTest, CountryExtractionNeedsTheSwitch)
{
    g_bCountryDetect = true;  // an import skips country rules otherwise
    Rules(Item("1", u8"{[国家]}", "country_extract", "text", "country;province;text"));
    // The imported rule stays in the set when the switch goes off, so the scan meets it and has to
    // refuse with -1.
    g_bCountryDetect = false;
    EXPECT_EQ(-1, Scan(u8"国家/n"));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("must set CountryDetect on"));
    g_bCountryDetect = true;
    EXPECT_EQ(1, Scan(u8"国家/n"));
    // Reset before the checks, since a failing ASSERT leaves the test at once and the global would
    // stay on for the others.
    g_bCountryDetect = false;
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());
    // The agent was not reset between the two scans, so a single hit also shows that the refused
    // one filed nothing. The matched text goes to the third slot.
    EXPECT_EQ((std::vector<std::string>{"", "", u8"国家"}), Selected(agent.m_vecQOBResult[0]));
}

// ---- keys, tuples, dates ----

_tKeyVal KV(int nKey, const std::string& s, uint32_t nPara, uint32_t nOffset)
{
    // Rule text and paragraph text stay empty, as these tests look at key, value and position.
    return _tKeyVal(nKey, s, nPara, nOffset, "", "");
}

std::vector<std::string> ValuesOf(const std::vector<_tKeyVal>& vec)
{
    std::vector<std::string> v;
    for (const _tKeyVal& kv : vec) v.push_back(kv.key_value);
    return v;
}

TEST_F(AgentTest, ConflictRemovalKeepsTheFirstOfOverlaps)
{
    // A value goes when it starts inside the last kept one of its key and paragraph and ends after
    // it. Spans by offset and length: "abcdef" is 0 to 6, "bc" 1 to 3, "defghi" 3 to 9 and
    // "efghij" 4 to 10. Once "bc" is kept, it is what "defghi" is measured against.
    agent.m_vecSingleKeyVal = {KV(1, "abcdef", 100, 0),
                               KV(1, "bc", 100, 1),                               // wholly inside, ends before: stays
                               KV(2, "zz", 100, 2),                               // another key between
                               KV(1, "defghi", 100, 3),                           // after "bc": stays
                               KV(1, "efghij", 100, 4),                           // inside "defghi", ends after: gone
                               KV(1, "abcdef", 200, 3)};                           // another paragraph
    agent.KeyValConflictRemove();
    EXPECT_EQ((std::vector<std::string>{"abcdef", "bc", "zz", "defghi", "abcdef"}), ValuesOf(agent.m_vecSingleKeyVal));

    // Each value meets the last kept one of its key, whatever lies between.
    agent.m_vecSingleKeyVal = {KV(1, "abcdef", 100, 0), KV(2, "x", 100, 2), KV(1, "cdefgh", 100, 2)};
    agent.KeyValConflictRemove();
    // "cdefgh" spans 2 to 8 and meets "abcdef", 0 to 6, although the value of key 2 stands between
    // them in the list.
    EXPECT_EQ((std::vector<std::string>{"abcdef", "x"}), ValuesOf(agent.m_vecSingleKeyVal));
}

TEST_F(AgentTest, KeyIdMapAndPositionalLookups)
{
    Rules(Item("1", u8"{[甲]}s", "extract", "text", "amount"));
    const int k = set.GetKeyId("amount");
    agent.m_vecSingleKeyVal = {KV(k, "10", 1000, 10), KV(k, "20", 1000, 40), KV(k, "30", 5000, 10)};
    agent.m_vecTuple = {{KV(k, "10x", 1000, 10)}};  // same place, longer: left out of the map
    // The lists were filled by hand, so the map has to be built before the look-ups by key can see
    // them.
    agent.BuildKeyIdMap();
    std::vector<_tKeyVal> out;
    // The largest unsigned number for both paragraph and offset means no position: all values come
    // back in order.
    EXPECT_EQ(3, agent.GetKeyValue(k, out, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, false));
    EXPECT_EQ((std::vector<std::string>{"10", "20", "30"}), ValuesOf(out));
    // Within 2048 bytes, at or after the offset (direction 0).
    EXPECT_EQ(1, agent.GetKeyValue(k, out, 1000, 20, 0, false));
    EXPECT_EQ((std::vector<std::string>{"20"}), ValuesOf(out));
    // At or before (direction 1).
    EXPECT_EQ(1, agent.GetKeyValue(k, out, 1000, 20, 1, false));
    EXPECT_EQ((std::vector<std::string>{"10"}), ValuesOf(out));
    // Nearest of both sides at equal distance: the first in position order.
    EXPECT_EQ(1, agent.GetKeyValue(k, out, 1000, 25, 2, true));
    EXPECT_EQ((std::vector<std::string>{"10"}), ValuesOf(out));
    // An unknown id finds 0 values, whereas the look-ups by name below answer -1.
    EXPECT_EQ(0, agent.GetKeyValue(k + 99, out, 0, 0, 2, false));

    _tKeyVal one;
    EXPECT_EQ(1, agent.GetKeyValue("amount", one));
    EXPECT_EQ("10", one.key_value);
    // Filled beforehand to show that a failed look-up empties the output instead of leaving the
    // old text.
    std::string s = "old";
    EXPECT_EQ(-1, agent.GetKeyValue("no_such_key", s));
    EXPECT_EQ("", s);
    EXPECT_EQ(1, agent.GetKeyValue("amount", s));
    EXPECT_EQ("10", s);
    EXPECT_EQ(-1, agent.GetKeyValue("no_such_key", out, 0));
    EXPECT_EQ(3, agent.GetKeyValue("amount", out, 12345));
}

TEST_F(AgentTest, TupleHelpers)
{
    // Key 1 occurs twice, at index 0 and 2, so that occurrence and index can be told apart.
    TUPLE t = {KV(1, "a", 0, 0), KV(2, "b", 0, 0), KV(1, "c", 0, 0)};
    std::string s = "x";
    // The last argument counts occurrences from 0: 1 asks for the second one, which sits at index
    // 2.
    EXPECT_EQ(2, GetKeyIndex(t, 1, 1));
    EXPECT_EQ(-1, GetKeyIndex(t, 1, 3));
    EXPECT_EQ(-1, GetKeyIndex(t, 1, -1));
    EXPECT_EQ(-1, GetValueFromTupleByKeyId(t, 9, s, 0));
    EXPECT_EQ("", s);
    EXPECT_EQ(1, GetValueFromTupleByKeyId(t, 2, s, 0));
    EXPECT_EQ("b", s);
    const TUPLE prefix = {KV(1, "a", 5, 5)};
    EXPECT_TRUE(CTupleLess()(prefix, t));  // a prefix sorts first
    EXPECT_FALSE(CTupleLess()(t, prefix));
    // The first elements are equal, so the second decides: key 2 sorts before key 3, whatever
    // their values.
    EXPECT_TRUE(CTupleLess()(t, TUPLE{KV(1, "a", 0, 0), KV(3, "", 0, 0)}));
    // Key and value make tuples the same; the paragraph and offset, 5 against 9, play no part.
    EXPECT_TRUE(IsSameTuple(prefix, TUPLE{KV(1, "a", 9, 9)}));
    EXPECT_FALSE(IsSameTuple(prefix, t));
}

TEST_F(AgentTest, GenerateSingleKeyOperations)
{
    // The names in the grids are keys already extracted, not words of a text. The arguments give
    // the operation and the key that takes its result.
    Rules(Item("1", "{[amount]}", "generate_singlekey", "text", "count;n_count") +
          Item("2", "{[price]}", "generate_singlekey", "text", "sum;n_sum") +
          Item("3", "{[title_no]}", "generate_singlekey", "text", "max;n_max"));
    const int k = set.GetKeyId("amount"), p = set.GetKeyId("price");
    agent.m_vecSingleKeyVal = {KV(k, "A", 1, 0), KV(k, "B", 2, 0), KV(k, "A", 3, 0), KV(p, "3", 1, 5),
                               KV(p, u8"4元", 2, 5), KV(p, "x", 3, 5), KV(set.GetKeyId("title_no"), u8"概述", 5, 0)};
    // Runs on the key lists alone; no text is scanned in this test.
    agent.ScanRules();
    std::string s;
    // Built after the rules have run, so that the look-ups find the keys they generated.
    agent.BuildKeyIdMap();
    agent.GetKeyValue("n_count", s);
    // Equal values count once.
    EXPECT_EQ("2", s);  // A, B, A
    agent.GetKeyValue("n_sum", s);
    // 3 and the leading 4 of the second value add up to 7; the text without a number adds nothing.
    EXPECT_EQ("7", s);  // 3, 4元, x
    agent.GetKeyValue("n_max", s);
    EXPECT_EQ("1", s);
}

TEST_F(AgentTest, GenerateTupleAndDates)
{
    // The blocks name keys, and the values of nearby ones are put together. Rule 3 is malformed on
    // purpose: it packs two blocks into one grid.
    Rules(Item("1", "{[company]}s{[amount]}s", "generate_tuple", "text", "Tuple_budget") +
          Item("2", "{[year_from]}s{[year_sep]}s{[year_to]}s", "generate_date", "text", "report_date") +
          Item("3", "{[year_from][company]}s", "generate_tuple", "text", "pair"));
    const int c = set.GetKeyId("company"), a = set.GetKeyId("amount");
    // Offsets in paragraph 300 follow the bytes: the first year takes 4 digits and a 3-byte
    // character, so the separator is at 7 and the second year at 10.
    agent.m_vecSingleKeyVal = {KV(c, "ACME", 100, 0), KV(a, "500", 100, 10), KV(set.GetKeyId("year_from"), u8"2018年", 300, 0),
                               KV(set.GetKeyId("year_sep"), u8"至", 300, 7), KV(set.GetKeyId("year_to"), u8"2020年", 300, 10)};
    agent.BuildKeyIdMap();
    agent.GenerateTuple();
    // One tuple for both anchors, led by its table name.
    ASSERT_EQ(1u, agent.m_vecTuple.size());
    const TUPLE& t = agent.m_vecTuple[0];
    ASSERT_EQ(3u, t.size());
    EXPECT_EQ(set.m_nTableNameKeyID, t[0].key_name_id);
    // The leading element carries the table name together with the number of the rule that made
    // the tuple.
    EXPECT_EQ("Tuple_budget||rule_no:1", t[0].key_value);
    EXPECT_EQ("ACME", t[1].key_value);
    EXPECT_EQ("500", t[2].key_value);
    // The range is filled in: 2019 stands nowhere in the values but is listed between its two
    // ends.
    EXPECT_EQ((std::vector<std::string>{u8"2018年", u8"2019年", u8"2020年"}), ValuesOf(agent.m_vecKeyPrefix));
    // A grid of two blocks makes no tuple.
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("Block count must be 1 in "));

    // The first year is now written in Chinese numerals, which the range cannot count from.
    agent.m_vecSingleKeyVal = {KV(set.GetKeyId("year_from"), u8"二〇一八年", 300, 0), KV(set.GetKeyId("year_sep"), u8"至", 300, 7),
                               KV(set.GetKeyId("year_to"), u8"2020年", 300, 20)};
    agent.m_vecTuple.clear();
    agent.BuildKeyIdMap();
    agent.GenerateTuple();
    // This list held three years after the first run and is not cleared by the test, so finding it
    // empty also shows that old dates do not linger.
    EXPECT_TRUE(agent.m_vecKeyPrefix.empty());
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find(" is invalid this year number"));
}

TEST_F(AgentTest, DatesFromTags)
{
    std::vector<std::string> vecDate;
    // The text "d" serves merely as the key to these tags. A year joins the number and month unit
    // after it, and the next word ends that date. The year and month that follow are two time
    // tokens and stay two dates.
    mapTagged["d"] = u8"2019年/t 3/m 月/q 至/p 2020年/t 12月/t 报告/n";
    agent.ExtractDate("d", vecDate);
    EXPECT_EQ((std::vector<std::string>{u8"2019年3月", u8"2020年", u8"12月"}), vecDate);
}

TEST_F(AgentTest, KnowledgeGraphOfATuple)
{
    // In the last argument K marks the value that names the entity, A one that becomes its
    // attribute.
    Rules(Item("1", u8"{[公司]}s{[注册资本]}{[/m]}s", "extract", "text", u8"company|公司;capital|资本",
               u8"company|公司:K;capital|资本:A"));
    Scan(u8"公司/n 注册资本/n 5000/m");
    ASSERT_EQ(1u, agent.m_vecTuple.size());
    std::vector<std::string> v;
    for (const _tEntityAttrVal& e : agent.m_vecEntityVal) v.push_back(e.entity + "|" + e.attribute + "=" + e.val);
    // The records of an entity come in a fixed order: its name key, the source paragraph, one
    // record for each value of the tuple, then the display name. Look-ups by index, such as out[3]
    // below, depend on it.
    EXPECT_EQ((std::vector<std::string>{u8"公司|entity_name=company", u8"公司|datasrc=" + std::string(u8"公司注册资本5000"),
                                        u8"公司|company|公司=公司", u8"公司|capital|资本=5000", u8"公司|show_name="}),
              v);
    Json::Value out;
    GetEntityJson(agent.m_vecEntityVal, out);
    ASSERT_TRUE(out.isArray());
    EXPECT_EQ("5000", out[3]["val"].asString());
    std::vector<std::string> found;
    EXPECT_EQ(0u, FindInstance(agent.m_vecEntityVal, "*", "", found));
    // The attribute is matched without regard to case, and what comes back is the entity's name,
    // not the value.
    EXPECT_EQ(1u, FindInstance(agent.m_vecEntityVal, u8"CAPITAL|资本", "5000", found));
    EXPECT_EQ(u8"公司", found[0]);
}

// Relation ends are the entities that hold the value under the entry's
// attribute, as their attribute records name it; two such entities leave
// the end open.
TEST_F(AgentTest, KnowledgeGraphRelationEndsFromEarlierEntities)
{
    // Rule 1 creates companies with a capital. Rule 2 makes no entity of its own: H and T mark the
    // two ends, and R the entry that names the relation.
    Rules(Item("1", u8"{[/nt]}s{[资本]}{[/m]}s", "extract", "text", u8"company|公司;capital|资本",
               u8"company|公司:K;capital|资本:A") +
          Item("2", u8"{[转账]}{[/m]}s{[至]}{[/m]}s", "extract", "text", u8"capital|资本;capital|资本",
               u8"capital|资本:H;capital|资本:T,R"));
    // There is no reset between the scans: the transfer can find its ends only among entities that
    // earlier scans have left.
    Scan(u8"甲公司/nt 资本/n 5000/m");
    Scan(u8"乙公司/nt 资本/n 300/m");
    Scan(u8"转账/v 5000/m 至/p 300/m");
    ASSERT_EQ(1u, agent.m_vecHeadRelTail.size());
    // The amounts are resolved to their holders: 5000 is the capital of the first company, 300
    // that of the second.
    EXPECT_EQ(u8"甲公司", agent.m_vecHeadRelTail[0].head);
    EXPECT_EQ(u8"capital|资本", agent.m_vecHeadRelTail[0].relation);
    EXPECT_EQ(u8"乙公司", agent.m_vecHeadRelTail[0].tail);

    Scan(u8"丙公司/nt 资本/n 5000/m", 0, 0, 8);
    // Counted before the repeated transfer, to show that it still files its tuple while the
    // relation is left out.
    const size_t nTuples = agent.m_vecTuple.size();
    Scan(u8"转账/v 5000/m 至/p 300/m", 0, 0, 9);
    EXPECT_EQ(nTuples + 1, agent.m_vecTuple.size());
    EXPECT_EQ(1u, agent.m_vecHeadRelTail.size());  // two heads hold 5000
}

TEST_F(AgentTest, KnowledgeGraphWithoutKeysAddsNothing)
{
    // The rule has no graph argument, so its two values make a tuple and nothing else.
    Rules(Item("1", u8"{[甲]}s{[乙]}s", "extract", "text", "a;b"));
    Scan(u8"甲/n 乙/n");
    ASSERT_EQ(1u, agent.m_vecTuple.size());
    EXPECT_TRUE(agent.m_vecEntityVal.empty());
    EXPECT_TRUE(agent.m_vecHeadRelTail.empty());
}

}  // namespace
