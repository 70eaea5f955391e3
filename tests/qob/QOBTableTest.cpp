// Table extraction on document models built by hand: heads found, merged
// and mapped, rows and columns to tables and tuples, single rows by step,
// table arguments with their captions, and the walk going on after a
// routine took a table.

#include <algorithm>
#include <filesystem>

#include "Docx/DocxParser.h"
#include "QOBAgentFixture.h"

namespace {

using qobtest::AgentTest;
using qobtest::Item;

// Drives table extraction over small hand-built documents and compares the values, paragraph ids
// and rule results it leaves in the agent. P and Table make the cells, Caption adds a body
// paragraph that a table refers to by index, and Rules loads the rule set that decides how a table
// is read. Most cases then run ScanDoc over the whole document; a few call one routine directly on
// a fresh agent, after setting its m_pDocxParser by hand. Paragraph ids are chosen so that each
// expected id points back to one cell.
_tParagraph P(uint32_t id, const std::string& sText, int nLevel = PARA_LEVEL_TABLE_COL)
{
    _tParagraph p;
    p.id = id;
    p.text = sText;
    p.level = nLevel;
    return p;
}

// A table of one-paragraph cells ("" makes a cell without paragraphs); ids
// count up from nFirstId.
_tTable Table(const std::vector<std::vector<std::string>>& rows, uint32_t nFirstId)
{
    _tTable t;
    for (const auto& row : rows) {
        _table_cols cols;
        for (const std::string& s : row) {
            _table_cell cell;
            if (!s.empty()) cell.push_back(P(nFirstId, s));
            // Counts empty cells too, so an id follows from the cell's position: in a table of
            // three columns starting at 100, the second cell of the second row is 104. Expected
            // ids below are worked out this way.
            ++nFirstId;
            cols.push_back(cell);
        }
        t.rows.push_back(cols);
    }
    return t;
}

// Keeps only the values; key ids and paragraph ids are dropped, so tests that care about them
// check the cells one by one.
std::vector<std::vector<std::string>> Rows(const TABLE& table)
{
    std::vector<std::vector<std::string>> out;
    for (const TUPLE& row : table) {
        std::vector<std::string> v;
        for (const _tKeyVal& kv : row) v.push_back(kv.key_value);
        out.push_back(v);
    }
    return out;
}

// Holds the document next to the agent that AgentTest supplies. Tests fill doc first and scan
// afterwards.
class TableTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        // Cells read as one token each unless registered.
        agent.SetTagger([this](const std::string& s) {
            // Looked up at call time, so a test may add entries to mapTagged after SetUp. Without
            // an entry the whole text becomes a single token, which lets a cell match a rule word
            // only if the tagger's input equals that word.
            auto it = mapTagged.find(s);
            return it != mapTagged.end() ? it->second : s + "/x";
        });
        doc.m_sPath = dir.Path() + "/unpack";
        doc.m_sFilename = "report";
        std::filesystem::create_directories(doc.m_sPath);
    }
    // The body paragraph of a caption; its index.
    uint32_t Caption(const std::string& sText)
    {
        // The id is 900 plus the number of paragraphs already there, while the function returns
        // the position. The first caption has id 900 and index 0; caption_index takes the index,
        // and findings report the id.
        doc.AddOnePara(P(900 + static_cast<uint32_t>(doc.m_vecParagraph.size()), sText, PARA_LEVEL_TABLE_CAPTION));
        return static_cast<uint32_t>(doc.m_vecParagraph.size() - 1);
    }

    CDocxParser doc;
};

TEST(TableModel, GetValueJoinsTheCellsParagraphs)
{
    _tTable t = Table({{"a", ""}}, 1);
    // A second paragraph in the same cell; the texts are joined with nothing between them. An
    // empty cell, a column past the row's end and a row past the table's end all read as "".
    t.rows[0][0].push_back(P(9, "b"));
    std::string s = "old";
    EXPECT_STREQ("ab", t.GetValue(0, 0, s));
    EXPECT_STREQ("", t.GetValue(0, 1, s));
    EXPECT_STREQ("", t.GetValue(0, 2, s));
    EXPECT_STREQ("", t.GetValue(1, 0, s));
}

TEST_F(TableTest, MergeTableHead)
{
    // Read the second row from the left: an empty cell keeps the head cell above, and a run of
    // filled cells stands in for one head cell. So "", B1, B2, "" under A, B, C gives A, B1, B2,
    // C. Cells left over once the head is used up are dropped, as C1 and C2 are.
    struct Case {
        std::vector<std::string> head, next, merged;
    } cases[] = {
        {{"A", "B", "C"}, {"", "B1", "B2", ""}, {"A", "B1", "B2", "C"}},
        {{"A", "B"}, {"A", "B"}, {"A", "B"}},
        {{"A", "B"}, {"", "", "C1", "C2"}, {"A", "B"}},
        {{"A", "B"}, {"A1", "A2", "", "B1"}, {"A1", "A2", "B"}},
    };
    for (Case& c : cases) {
        std::vector<std::string> head = c.head;
        agent.MergeTableHead(head, c.next);
        EXPECT_EQ(c.merged, head);
    }
}

TEST_F(TableTest, RowHeadTableBecomesKeyValueRows)
{
    Rules(Item("1", u8"{[项目]}{[金额]}{[备注]}", "tableextract", "RowHead", "item;amount;note"));
    // A head cell that is no rule word maps by the word it holds; a data
    // row shorter than the head leaves its last values empty.
    doc.m_vecTable.push_back(Table({{u8"项目", u8"金额（万元）", u8"备注"},
                                    {u8"设备费", "100", u8"采购"},
                                    {u8"差旅费", "20"},
                                    {u8"合计", "", u8"无"}},
                                   100));
    agent.ScanDoc(&doc, 0, false);
    // Several data rows give one TABLE; a single data row would land in m_vecTuple instead.
    ASSERT_EQ(1u, agent.m_vecTable.size());
    EXPECT_EQ((std::vector<std::vector<std::string>>{
                  {u8"设备费", "100", u8"采购"}, {u8"差旅费", "20", ""}, {u8"合计", "", u8"无"}}),
              Rows(agent.m_vecTable[0]));
    const TABLE& t = agent.m_vecTable[0];
    EXPECT_EQ(set.GetKeyId("amount"), t[0][1].key_name_id);
    // Ids start at 100 and the head takes 100 to 102, so 设备费 is 103 and its amount 104.
    EXPECT_EQ(104u, t[0][1].para_id);
    EXPECT_EQ(0u, t[1][2].para_id);  // no such cell
    EXPECT_EQ(0u, t[2][1].para_id);  // a cell without paragraphs
    // Three head cells match the rule's words, yet the table is reported once, not once per head
    // cell.
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());
    EXPECT_EQ("1", agent.m_vecQOBResult[0].rule_no);
}

TEST_F(TableTest, TracedScanWithATextRuleOnTheHeadWord)
{
    // The cell scans replace the token list while the head cell's other
    // rules are still being tried.
    Rules(Item("1", u8"{[项目]}{[金额]}", "tableextract", "RowHead", "item;amount") +
          Item("2", u8"{[项目]}s", "extract", "text", "word"));
    doc.m_vecTable.push_back(Table({{u8"项目", u8"金额"}, {u8"设备费", "100"}, {u8"项目", "2"}}, 100));
    agent.ScanDoc(&doc, 0, true);
    // The last data row repeats the head word 项目. It must stay a plain value and not start a
    // second extraction.
    ASSERT_EQ(1u, agent.m_vecTable.size());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{u8"设备费", "100"}, {u8"项目", "2"}}), Rows(agent.m_vecTable[0]));
}

TEST_F(TableTest, HeadWordsMapOnlyToTheirOwnGrid)
{
    // 备注 is a rule word of grid 3 only; 金额说明 holds grid 2's word.
    Rules(Item("1", u8"{[项目]}{[金额]}{[备注]}", "tableextract", "RowHead", "item;amount;note"));
    doc.m_vecTable.push_back(Table({{u8"项目", u8"备注", u8"金额说明"}, {"a", "b", "c"}}, 100));
    std::vector<std::string> head = {u8"项目", u8"备注", u8"金额说明", u8"其他"};
    std::vector<_tTableItem> items;
    // A direct call is not handed the document as ScanDoc is, so the pointer is set first.
    agent.m_pDocxParser = &doc;
    // The return value counts the mapped cells; 其他 matches no grid, keeps index -1 and is not
    // counted. Indexes start at 0, so grid 3 appears as 2.
    EXPECT_EQ(3, agent.MapTableItemName(0, head, items));
    ASSERT_EQ(4u, items.size());
    EXPECT_EQ((std::vector<int>{0, 2, 1, -1}),
              (std::vector<int>{items[0].index, items[1].index, items[2].index, items[3].index}));
    agent.ScanDoc(&doc, 0, false);
    ASSERT_EQ(1u, agent.m_vecTuple.size());
    // One data row is a tuple, in argument order.
    std::vector<std::string> v;
    for (const _tKeyVal& kv : agent.m_vecTuple[0]) v.push_back(kv.key_value);
    // The columns map to arguments 0, 2 and 1, so the row a, b, c comes out as a, c, b.
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), v);
}

TEST_F(TableTest, MergedTwoRowHead)
{
    Rules(Item("1", u8"{[项目]}{[直接费]}{[间接费]}{[备注]}", "tableextract", "RowHead", "item;direct;indirect;note"));
    doc.m_vecTable.push_back(Table({{u8"项目", u8"费用", u8"备注"},
                                    {"", u8"直接费", u8"间接费", ""},
                                    {u8"设备", "10", "5", u8"无"}},
                                   100));
    // 费用 spans the two cells below it, so the merged head is 项目, 直接费, 间接费, 备注. Only the third row
    // is data, hence one tuple; were the second row taken as data, there would be two rows and a
    // TABLE.
    agent.ScanDoc(&doc, 0, false);
    ASSERT_EQ(1u, agent.m_vecTuple.size());
    std::vector<std::string> v;
    for (const _tKeyVal& kv : agent.m_vecTuple[0]) v.push_back(kv.key_value);
    EXPECT_EQ((std::vector<std::string>{u8"设备", "10", "5", u8"无"}), v);
}

TEST_F(TableTest, ColumnHeadTableByColumns)
{
    Rules(Item("1", u8"{[参数]}{[电压]}{[功率]}", "tableextract", "ColHead", "name;voltage;power"));
    doc.m_vecTable.push_back(Table({{u8"参数", u8"甲型", u8"乙型"}, {u8"电压", "220", "110"}, {u8"功率", "1", "2"}}, 100));
    agent.ScanDoc(&doc, 0, false);
    ASSERT_EQ(1u, agent.m_vecTable.size());
    // The head words run down the first column, and each further column is one record: 甲型 collects
    // 220 from the second row and 1 from the third.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{u8"甲型", "220", "1"}, {u8"乙型", "110", "2"}}),
              Rows(agent.m_vecTable[0]));
}

TEST_F(TableTest, TooFewHeadCellsMapped)
{
    Rules(Item("1", u8"{[项目]}{[金额]}{[数量]}{[单价]}{[备注]}", "tableextract", "RowHead", "a;b;c;d;e"));
    doc.m_vecTable.push_back(Table({{u8"项目", u8"金额", u8"说明"}, {"x", "1", "y"}}, 100));
    // Only 项目 and 金额 map, two of the five grids, which is too few. The table is then left alone
    // completely, without even a rule result.
    agent.ScanDoc(&doc, 0, false);
    EXPECT_TRUE(agent.m_vecTable.empty());
    EXPECT_TRUE(agent.m_vecTuple.empty());
    EXPECT_TRUE(agent.m_vecQOBResult.empty());
    // Directly: the column cursor moves by one.
    qobtest::TestAgent fresh(&set);
    // A new agent starts with its cursor at the first column, so the two calls return 1 and 2. The
    // cursor moves even when nothing is extracted, which keeps a caller's walk from standing
    // still.
    fresh.m_pDocxParser = &doc;
    _tQOB_Result h;
    h.rule_index = 0;
    EXPECT_EQ(1, fresh.ExtractTableData(0, h));
    EXPECT_EQ(2, fresh.ExtractTableData(0, h));
    // A negative rule_index names no rule, so there is nothing to extract by and the call returns
    // -1.
    h.rule_index = -1;
    EXPECT_EQ(-1, fresh.ExtractTableData(0, h));
}

TEST_F(TableTest, SingleRowBySteps)
{
    Rules(Item("1", u8"{[型号]}s+2{[甲]}s{[乙]}s", "tableextract", "SingleRow", "a;b;c") +
          Item("2", u8"{[规格]}s{[甲]}s{[乙]}s", "tableextract", "SingleRow", "a;b;c"));
    doc.m_vecTable.push_back(Table({{u8"型号", "x1", "v1", "x2", "v2"}}, 100));
    // Four cells for three grids: v3 is left out. The next table has the opposite case, two cells
    // for three grids, and yields a shorter tuple without padding.
    doc.m_vecTable.push_back(Table({{u8"规格", "v1", "v2", "v3"}}, 200));
    doc.m_vecTable.push_back(Table({{u8"规格", "v1"}}, 300));
    agent.ScanDoc(&doc, 0, false);
    ASSERT_EQ(3u, agent.m_vecTuple.size());
    std::vector<std::vector<std::string>> got;
    for (const TUPLE& t : agent.m_vecTuple) {
        std::vector<std::string> v;
        for (const _tKeyVal& kv : t) v.push_back(kv.key_value);
        got.push_back(v);
    }
    // Columns 0, 2, 4 by the step of 2, else by 1; never past the row's end.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{u8"型号", "v1", "v2"}, {u8"规格", "v1", "v2"}, {u8"规格", "v1"}}),
              got);
    // Column 4 of a row starting at id 100, which confirms the step was applied to the ids as well
    // as to the values.
    EXPECT_EQ(104u, agent.m_vecTuple[0].back().para_id);
}

TEST_F(TableTest, TableArgumentsAndCaptions)
{
    Rules(Item("1", u8"{[主要参数]}", "tableextract", "RowColHead", "params"));
    struct Case {
        std::string sCaption;  // "" for a table without caption
        std::string sNo, sName;
    } cases[] = {
        {u8"表3.2 主要参数", "3.2", u8"主要参数"},
        {u8"Table 3.2  \t主要参数", "3.2", u8"主要参数"},
        {u8"续表3.2 主要参数", "3.2", u8"主要参数"},
        {u8"表3.2主要参数", "", u8"表3.2主要参数"},
        {u8"表 主要参数", "", u8"主要参数"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sCaption);
        // Emptied so that the next caption gets index 0 again and no caption of an earlier case
        // stays behind.
        doc.m_vecParagraph.clear();
        doc.m_vecTable.clear();
        // The 电流 row has no cells beyond its name and gives no arguments, so two are expected,
        // both from 电压. The second is its 最大 column, 240.
        _tTable t = Table({{u8"参数", u8"最小", u8"最大"}, {u8"电压", "200", "240"}, {u8"电流"}}, 100);
        if (!c.sCaption.empty()) t.caption_index = Caption(c.sCaption);
        doc.m_vecTable.push_back(t);
        // The agent remembers which table comes next, and a used one would already be past the
        // only table here.
        qobtest::TestAgent fresh(&set);
        fresh.m_pDocxParser = &doc;
        EXPECT_EQ(1, fresh.ExtractTableArguments(0));
        ASSERT_EQ(2u, fresh.m_vecTableArguments.size());
        const _tTableArgument& a = fresh.m_vecTableArguments[1];
        // A number counts as section_no only when blanks separate it from the name; 表3.2主要参数
        // therefore stays whole as the name. The file name comes from the rule's argument and is
        // there even without a caption.
        EXPECT_EQ((std::vector<std::string>{"params", c.sNo, c.sName, u8"电压", u8"最大", "240"}),
                  (std::vector<std::string>{a.file_name, a.section_no, a.section_name, a.row_name, a.col_name, a.value}));
    }
    // One row or one column: nothing.
    for (const auto& rows : std::vector<std::vector<std::vector<std::string>>>{{{"a", "b", "c"}}, {{"a"}, {"b"}}}) {
        doc.m_vecTable = {Table(rows, 1)};
        qobtest::TestAgent fresh(&set);
        fresh.m_pDocxParser = &doc;
        // Returns 1 although nothing was stored, and still moves past the table, as the second
        // call shows. A result of 1 does not promise new arguments.
        EXPECT_EQ(1, fresh.ExtractTableArguments(0));
        EXPECT_TRUE(fresh.m_vecTableArguments.empty());
        EXPECT_EQ(-1, fresh.ExtractTableArguments(0));  // past the last table
    }
}

TEST_F(TableTest, WalkGoesOnAfterARoutineTookATable)
{
    // Switched on so that the doubled comma in sComma yields a finding beside the rule matches.
    g_bPunctionCheck = true;
    Rules(Item("1", u8"{[项目]}{[金额]}", "tableextract", "RowHead", "item;amount") +
          Item("2", u8"{[主要参数]}", "tableextract", "RowColHead", "params") +
          Item("3", u8"{[采购]}s", "extract", "text", "purchase"));
    const uint32_t nCaption1 = Caption(u8"表1 主要参数");
    // The keys have no blank although the captions do, because the tagger receives the caption
    // without it. With a blank in the key the lookup would fail, the caption would be one token,
    // and neither caption rule would match.
    mapTagged[u8"表1主要参数"] = u8"表1/n 主要参数/n";
    mapTagged[u8"表3采购"] = u8"表3/n 采购/v";
    const std::string sComma = Para(u8"采购/v ，/wd ，/wd 完/v");
    // Table 1: arguments from its caption; table 2: the head routine in its
    // first cell; table 3 is still walked, caption first.
    _tTable t1 = Table({{u8"参数", u8"值"}, {u8"电压", u8"采购"}}, 100);
    t1.caption_index = nCaption1;
    _tTable t2 = Table({{u8"项目", u8"金额"}, {u8"采购", sComma}, {u8"其他", "2"}}, 200);
    _tTable t3 = Table({{u8"采购", "x"}}, 300);
    t3.caption_index = Caption(u8"表3 采购");
    doc.m_vecTable = {t1, t2, t3};
    agent.ScanDoc(&doc, 0, false);

    // Table 1's cells are not walked (its caption's routine took it).
    EXPECT_EQ(1u, agent.m_vecTableArguments.size());
    ASSERT_EQ(1u, agent.m_vecTable.size());
    // Taking table 2 as a whole does not end the walk over its cells: 采购 is still found there in
    // paragraphs 202 and 203, as the next check shows.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{u8"采购", sComma}, {u8"其他", "2"}}), Rows(agent.m_vecTable[0]));
    std::vector<std::pair<std::string, unsigned int>> found;
    for (const _tKeyVal& kv : agent.m_vecSingleKeyVal) found.emplace_back(kv.key_value, kv.para_id);
    // Sorted so that the check does not depend on the order in which caption and cells are
    // visited.
    std::sort(found.begin(), found.end());
    // Cell 103 of table 1 also reads 采购 and is missing on purpose. Ids 202 and 203 are the second
    // row of table 2, 300 is the first cell of table 3, and 901 is its caption.
    EXPECT_EQ((std::vector<std::pair<std::string, unsigned int>>{
                  {u8"采购", 202}, {u8"采购", 203}, {u8"采购", 300}, {u8"采购", 901}}),
              found);
    // The finding names the cell's paragraph.
    std::vector<std::pair<std::string, unsigned int>> findings;
    for (const _tQOB_Result& r : agent.m_vecQOBResult)
        if (r.rule_index < 0) findings.emplace_back(r.rule_no, r.para_id);
    // Results with a negative rule_index come from the punctuation check, not from the rule set.
    // Id 203 is 200 plus three cells, the one holding sComma.
    EXPECT_EQ((std::vector<std::pair<std::string, unsigned int>>{{"punctuation rule 99.3", 203}}), findings);
}

}  // namespace
