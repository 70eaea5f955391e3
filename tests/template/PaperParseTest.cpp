// The paper parse: thesis parts found through the rule agent's key values.

#include <gtest/gtest.h>

#include "Docx/DocxParser.h"
#include "Docx/PaperParse.h"
#include "ModelBuilder.h"
#include "PaperRules.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace {

// Thesis() writes a document through doc, records key values for chosen paragraphs in paper, and
// runs PaperParse. The tests then read the levels and outline written back into parser and the
// findings in results. Paragraph indexes are kept in members, so a test can name a paragraph after
// the parse; they start at 0, so one that was never assigned names the first paragraph.
class PaperTest : public ::testing::Test {
protected:
    void Value(const char* sKey, int nIndex) { paper.Value(parser, sKey, nIndex); }
    int Thesis(bool bEnglish)
    {
        nTitle = doc.Add(u8"封面题目", 1);
        nAuthor = doc.Add(u8"作者：王明", 0);
        nCn = doc.Add(u8"摘要", 1);
        nCnText = doc.Add(u8"本文研究格式检查。", 0);
        nCnKey = doc.Add(u8"关键词：格式；模板", 0);
        if (bEnglish) {
            nEn = doc.Add("Abstract", 1);
            doc.Add("This thesis studies format checks.", 0);
            nEnKey = doc.Add("Keywords: format", 0);
        }
        nChapter = doc.Add(u8"1 绪论", 1);
        doc.Add(u8"正文。", 0);
        nRef = doc.Add(u8"参考文献", 1);
        nRef1 = doc.Add(u8"[1] 王明. 检测方法研究[J]. 测试学报, 2019, 40(3): 1-10.", 0);
        nRef2 = doc.Add(u8"[2] 张三. 检测技术[M]. 北京: 科学出版社, 2015.", 0);
        nAck = doc.Add(u8"致谢", 1);
        Value("paper_abstract_cn", nCn);
        Value("paper_keyword_cn", nCnKey);
        if (bEnglish) {
            Value("paper_abstract_en", nEn);
            Value("paper_keyword_en", nEnKey);
        } else {
            Value("paper_keyword_en", nCnKey);  // only the abstract is missing
        }
        Value("paper_reference_caption", nRef);
        Value("paper_acknowledge_caption", nAck);
        // One paragraph carries all three keys. Without English parts, eight of the nine keys then
        // have a value, which leaves exactly one finding.
        for (const char* sKey : {"paper_zzxm_val", "paper_zy_val", "paper_daoshi_val"}) Value(sKey, nAuthor);
        return PaperParse(&parser, &agent, &results);
    }
    int Level(int nIndex) const { return parser.m_vecParagraph[nIndex].level; }

    // Members are initialised in the order they are declared: rules and agent bind to parts of
    // paper, and doc keeps a reference to parser, so each owner must stay above its users.
    tmpltest::PaperRules paper;
    CQOB& rules = paper.rules;
    CQOBAgent& agent = paper.agent;
    CDocxParser parser;
    tmpltest::ModelBuilder doc{parser};
    CCheckResult results;
    int nTitle = 0, nAuthor = 0, nCn = 0, nCnText = 0, nCnKey = 0, nEn = 0, nEnKey = 0, nChapter = 0, nRef = 0, nRef1 = 0,
        nRef2 = 0, nAck = 0;
};

TEST_F(PaperTest, ThesisWithoutEnglishAbstract)
{
    EXPECT_EQ(Thesis(false), 1);
    ASSERT_EQ(results.m_vecResult.size(), 1u);
    EXPECT_EQ(results.m_vecResult[0].error_id, "12.1");
    EXPECT_EQ(results.m_vecResult[0].para_id, kWholeDocument);
    EXPECT_EQ(results.m_vecResult[0].new_str, u8"英文摘要");
    EXPECT_EQ(Level(nCn), PAPER_ABSTRACT_CN);
    EXPECT_EQ(Level(nCnText), PAPER_ABSTRACT_TEXT_CN);
    EXPECT_EQ(Level(nCnKey), PAPER_KEYWORD_EN);  // the last element set on it
    EXPECT_EQ(Level(nRef1), PAPER_REFERENCE_TEXT);
    EXPECT_EQ(Level(nRef2), PAPER_REFERENCE_TEXT);
    // Start and end are paragraph indexes, both inclusive: the first entry after the caption and
    // the last before the acknowledgement heading.
    EXPECT_EQ(parser.m_nReferenceStartIndex, nRef1);
    EXPECT_EQ(parser.m_nReferenceEndIndex, nRef2);
    EXPECT_EQ(Level(nAck), PAPER_ACKNOWLEDGE_CAPTION);
}

TEST_F(PaperTest, HeadingsBeforeTheAbstractBecomeBodyText)
{
    EXPECT_EQ(Thesis(true), 1);
    EXPECT_TRUE(results.m_vecResult.empty());
    EXPECT_EQ(Level(nEnKey), PAPER_KEYWORD_EN);
    EXPECT_EQ(Level(nCnText), PAPER_ABSTRACT_TEXT_CN);  // ends at the keyword paragraph
    EXPECT_EQ(Level(nCnKey), PAPER_KEYWORD_CN);
    // The cover title before the abstract leaves the outline; the chapter stays.
    EXPECT_EQ(Level(nTitle), 0);
    for (int32_t i : parser.m_vecDocStruct) EXPECT_NE(i, nTitle);
    EXPECT_NE(std::find(parser.m_vecDocStruct.begin(), parser.m_vecDocStruct.end(), nChapter),
              parser.m_vecDocStruct.end());
    EXPECT_EQ(Level(nChapter), 1);
}

TEST_F(PaperTest, NoAbstractDemotesNothing)
{
    nTitle = doc.Add(u8"封面题目", 1);
    doc.Add(u8"1 绪论", 1);
    // A copy, because the parse edits the outline in place.
    const std::vector<int32_t> outline = parser.m_vecDocStruct;
    EXPECT_EQ(PaperParse(&parser, &agent, &results), 1);
    EXPECT_EQ(parser.m_vecDocStruct, outline);
    EXPECT_EQ(Level(nTitle), 1);
    // No key value was recorded, so each of the nine keys in PaperRules gives a finding.
    EXPECT_EQ(results.m_vecResult.size(), 9u);  // every element missing
    EXPECT_EQ(parser.m_nReferenceStartIndex, -1);
}

TEST_F(PaperTest, ElementInATableCellCountsAsFound)
{
    _tTable table;
    _tParagraph cell;
    cell.id = 5000;
    cell.text = u8"作者：王明";
    cell.level = PARA_LEVEL_TABLE_COL;
    table.rows = {{{cell}}};
    // The table goes in without a placeholder paragraph, so the cell can be reached only through
    // the id map below.
    parser.m_vecTable.push_back(table);
    _tParaIndex loc;
    loc.table_index = 0;
    parser.m_mapParaId2Index[cell.id] = loc;
    int nBody = doc.Add(u8"正文", 0);
    _tKeyVal kv;
    // Filled by hand, because Value() takes the id from m_vecParagraph, where the cell is not.
    kv.key_name_id = rules.GetKeyId("paper_zzxm_val");
    kv.para_id = cell.id;
    agent.m_vecSingleKeyVal.push_back(kv);
    _tPaperStruct paper;
    // -2 with no finding: the element exists, but not as a body paragraph.
    EXPECT_EQ(SetPaperElement(&parser, &agent, &results, paper, PAPER_AUTHOR), -2);
    EXPECT_TRUE(results.m_vecResult.empty());
    // nBody is index 0, so a level written to a default index would show here.
    EXPECT_EQ(Level(nBody), 0);
}

}  // namespace
