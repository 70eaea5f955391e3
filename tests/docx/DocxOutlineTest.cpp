// Outline, section numbering, line joining and the model's look-ups, on
// models filled by hand.

#include <gtest/gtest.h>

#include "Docx/DocxParser.h"
#include "Utility/Global.h"

namespace {

// The defaults double as "not given" in the format comparison: an empty font or a size of 0
// matches whatever the other record holds.
_tParagraph P(uint32_t id, const std::string& text, int level = 0, const std::string& font = "", int size = 0) {
    _tParagraph p;
    p.id = id;
    p.text = text;
    p.level = level;
    p.font = font;
    p.font_size = size;
    return p;
}

std::vector<int> Levels(const CDocxParser& parser) {
    std::vector<int> v;
    for (const auto& p : parser.m_vecParagraph) v.push_back(p.level);
    return v;
}

std::vector<std::string> Texts(const CDocxParser& parser) {
    std::vector<std::string> v;
    for (const auto& p : parser.m_vecParagraph) v.push_back(p.text);
    return v;
}

}  // namespace

TEST(DocxModel, RecordRules) {
    struct Case {
        _tParagraph a, b;
        bool same;
    };
    // A missing font or size acts as a wildcard, while two given values must be equal. Rows two
    // and three differ in one field only and still match, because one side leaves that field out.
    const Case cases[] = {
        {P(1, "", 0, "A", 24), P(2, "", 0, "A", 24), true},
        {P(1, "", 0, "", 24), P(2, "", 0, "B", 24), true},   // font not given on one side
        {P(1, "", 0, "A", 0), P(2, "", 0, "A", 30), true},   // size not given
        {P(1, "", 0, "A", 24), P(2, "", 0, "B", 24), false},
        {P(1, "", 0, "A", 24), P(2, "", 0, "A", 28), false},
        {P(1, "", 1), P(2, "", 2), false},                  // levels differ
    };
    for (const Case& c : cases) EXPECT_EQ(c.same, c.a.IsSameFormat(c.b)) << c.a.font << c.b.font;

    // reset() clears the formatting and numbering but leaves the text, so a caller that reuses a
    // record must replace the text itself. The "not set" value of numPtr is -1, not 0.
    _tParagraph p = P(7, "keep", 3, "F", 20);
    p.reset();
    EXPECT_EQ("keep", p.text);
    EXPECT_EQ(-1, p.numPtr);
    EXPECT_EQ(0, p.level);
    EXPECT_TRUE(p.font.empty());

    // Equality looks past the paragraph id, offset, text and rule: 10/0/a/r1 equals 99/5/b/r2. The
    // next line changes only the first argument, and that is enough to make the records differ.
    EXPECT_EQ(KEY_VAL(3, "v", 10, 0, "a", "r1"), KEY_VAL(3, "v", 99, 5, "b", "r2"));
    EXPECT_NE(KEY_VAL(3, "v", 10, 0, "a", "r1"), KEY_VAL(4, "v", 10, 0, "a", "r1"));
    KEY_VAL kv(3, "v", 10, 2, "text", "rule");
    EXPECT_EQ(10u, kv.para_id);
    EXPECT_EQ(2u, kv.offset);
    EXPECT_EQ("rule", kv.rule_used);
}

TEST(DocxModel, WholeTextAndLookups) {
    CDocxParser parser;
    _tTable table;
    // A table of two rows and two columns with one paragraph in each cell. The ids 200 to 230 lie
    // between those of the body paragraphs around it.
    table.rows = {{{P(200, "a")}, {P(210, "b")}}, {{P(220, "c")}, {P(230, "d")}}};
    for (auto& row : table.rows)
        for (auto& cell : row) cell[0].level = PARA_LEVEL_TABLE_COL;
    // This ties the table to the placeholder at position 1 of the paragraph list, which is where
    // its cells appear in the whole text.
    table.para_index = 1;
    parser.m_vecTable.push_back(table);
    parser.m_vecParagraph = {P(100, "first"), P(0, "", PARA_LEVEL_TABLE), P(300, "last")};
    parser.BuildContent();
    // In the whole text each cell is followed by a space and a tab, and each table row and body
    // paragraph ends with CR LF. The placeholder adds no line of its own.
    EXPECT_STREQ("first\r\na \tb \t\r\nc \td \t\r\nlast\r\n", parser.GetText());
    EXPECT_EQ(PARA_LEVEL_TABLE_COL, parser.GetLevel(220));
    EXPECT_STREQ("c", parser.GetText(220));
    PARA_INDEX* loc = nullptr;
    // For a paragraph in a cell the result is its position in that cell, here 0, and loc supplies
    // table, row and column, counted from 0. For a body paragraph such as 300 the result is its
    // position in the main list.
    EXPECT_EQ(0, parser.GetParaIndex(230, &loc));
    ASSERT_NE(nullptr, loc);
    EXPECT_EQ(0, loc->table_index);
    EXPECT_EQ(1, loc->row_index);
    EXPECT_EQ(1, loc->col_index);
    EXPECT_EQ(2, parser.GetParaIndex(300));
    EXPECT_EQ(300u, parser.GetLastParaID());

    // Taken before the failing look-ups, to show that asking for an unknown id adds no paragraph
    // to the model.
    size_t nBefore = parser.m_vecParagraph.size();
    // An unknown id yields the error message itself, not null, with the id as eight upper-case hex
    // digits. A caller that tests only for null would take the message for document text.
    EXPECT_STREQ("Cannot locate para index 0000ABCD", parser.GetText(0xABCD));
    EXPECT_EQ("Cannot locate para index 0000ABCD", g_sLastErrorMessage.str());
    EXPECT_EQ(1000, parser.GetLevel(0xABCD));
    EXPECT_EQ(-1, parser.GetParaIndex(0xABCD, &loc));
    EXPECT_EQ(nBefore, parser.m_vecParagraph.size());

    parser.m_vecParagraph.pop_back();
    EXPECT_EQ(100u, parser.GetLastParaID());  // a table at the end is passed over
    // Both records have the id 0, so there is no id to report, even though the figure record has a
    // text.
    parser.m_vecParagraph = {P(0, "", PARA_LEVEL_TABLE), P(0, "x", PARA_LEVEL_FIGURE)};
    EXPECT_EQ(DOCX_NO_INDEX, parser.GetLastParaID());
}

TEST(DocxOutline, FrontPagesByFormatThenHeadings) {
    CDocxParser parser;
    // A/40 is the first format and gets -1, both B/30 lines share -2, and C/20 gets -3. D/20 would
    // be a fourth format and gets 0, and so does the later A/40 line, although its format is
    // already known.
    parser.m_vecParagraph = {P(10, "cover", 0, "A", 40), P(20, "org", 0, "B", 30), P(30, "date", 0, "B", 30),
                             P(40, "c", 0, "C", 20),      P(50, "d", 0, "D", 20),  P(60, "again", 0, "A", 40),
                             P(70, "H", 2),               P(80, "body"),           P(90, "S", 3),
                             P(100, "E = mc2 (1)", PARA_LEVEL_FORMULA_INDEX)};
    parser.BuildContent();
    // Once three formats are known, later front paragraphs stay 0; depths 2 and 3 become 1 and 2.
    EXPECT_EQ((std::vector<int>{-1, -2, -2, -3, 0, 0, 1, 0, 2, PARA_LEVEL_FORMULA_INDEX}), Levels(parser));
    // The outline holds positions in the paragraph list, not ids: "H" is at 6 and "S" at 8. The
    // front-page lines with negative levels are not part of it, and the formula goes to a list of
    // its own.
    EXPECT_EQ((std::vector<int32_t>{6, 8}), parser.m_vecDocStruct);
    EXPECT_EQ((std::vector<int32_t>{9}), parser.m_vecFormulaIndex);
}

TEST(DocxOutline, OnlyTheFirstRunOfDeepLinesIsTheTableOfContents) {
    CDocxParser parser;
    // Twelve lines at depth 13, from "entry . 1" to "entry . 12", form one unbroken run before the
    // first real heading.
    for (uint32_t i = 0; i < 12; ++i) parser.m_vecParagraph.push_back(P(10 + i, "entry . " + std::to_string(i + 1), 13));
    parser.m_vecParagraph.push_back(P(100, "Intro", 1));
    parser.m_vecParagraph.push_back(P(110, "deep a", 5));
    parser.m_vecParagraph.push_back(P(120, "deep b", 5));
    parser.BuildContent();
    ASSERT_EQ(12u, parser.m_vecContentStruct.size());
    EXPECT_EQ(11, parser.m_vecContentStruct.back());
    EXPECT_EQ(PARA_LEVEL_CONTENT1, parser.m_vecParagraph[0].level);
    // The two deep lines after "Intro" come too late for the contents. They fall back to body
    // level and stay out of the outline, which keeps only position 12.
    EXPECT_EQ(0, parser.m_vecParagraph[13].level);
    EXPECT_EQ(0, parser.m_vecParagraph[14].level);
    EXPECT_EQ((std::vector<int32_t>{12}), parser.m_vecDocStruct);
}

TEST(DocxOutline, FiguresAndTablesAmongContentsLines) {
    // Lines, a figure with its caption, a line, a table, a line; then a
    // figure after the last line, which stays outside.
    CDocxParser parser;
    parser.m_vecParagraph = {P(10, "a . 1", 13), P(0, "", PARA_LEVEL_FIGURE), P(20, "pic", PARA_LEVEL_FIGURE_CAPTION),
                             P(30, "b . 2", 13), P(0, "", PARA_LEVEL_TABLE),  P(40, "c . 3", 13),
                             P(1, "", PARA_LEVEL_FIGURE), P(50, "Intro", 1)};
    parser.BuildContent();
    // Only the text lines at 0, 3 and 5 are collected. The figure, its caption and the table
    // between them are stepped over without ending the run, because another contents line follows.
    EXPECT_EQ((std::vector<int32_t>{0, 3, 5}), parser.m_vecContentStruct);
    EXPECT_EQ((std::vector<int32_t>{7}), parser.m_vecDocStruct);
    EXPECT_EQ(PARA_LEVEL_FIGURE, parser.m_vecParagraph[1].level);

    // One line, then a figure and no further line: no contents.
    CDocxParser lone;
    lone.m_vecParagraph = {P(10, "a . 1", 13), P(0, "", PARA_LEVEL_FIGURE), P(50, "Intro", 1)};
    lone.BuildContent();
    EXPECT_TRUE(lone.m_vecContentStruct.empty());
    // A single line is not accepted as a table of contents, so its depth of 13 is dropped and it
    // becomes body text.
    EXPECT_EQ(0, lone.m_vecParagraph[0].level);
}

TEST(DocxOutline, ChapterLookups) {
    CDocxParser parser;
    parser.m_vecChapterParaIndex = {100, 900};
    // Each case pairs an id with the chapter number, counted from 1, and the chapter's first id.
    // Id 899 is still in chapter 1 because chapter 2 begins at 900, 5000 stays in the last
    // chapter, and 50 precedes them all and gives 0 for both.
    const std::pair<uint32_t, std::pair<int, uint32_t>> cases[] = {
        {50, {0, 0}}, {100, {1, 100}}, {899, {1, 100}}, {5000, {2, 900}}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.second.first, parser.LocateChapter(c.first)) << c.first;
        EXPECT_EQ(c.second.second, parser.LocateChapterID(c.first)) << c.first;
    }
}

TEST(DocxOutline, ThesisHeadingsFromNumbers) {
    CDocxParser parser;
    parser.m_nReportType = 4;
    parser.m_vecParagraph = {P(1, u8"一种新型分析方法研究"),  // 30 bytes: the title
                             P(2, u8"张三"),                   // 6 bytes: passed over
                             P(3, u8"第1章 绪论"), P(4, u8"1.1 研究背景"), P(5, u8"正文内容。"),
                             P(6, u8"第2章 方法")};
    // The result is the number of outline entries: the title, two chapters and one section. With
    // the title at level 1, chapters take level 2 and "1.1" takes level 3.
    EXPECT_EQ(4, parser.ParseSection());
    EXPECT_EQ((std::vector<int32_t>{0, 2, 3, 5}), parser.m_vecDocStruct);
    std::vector<int> levels = Levels(parser);
    EXPECT_EQ(1, levels[0]);
    EXPECT_EQ(2, levels[2]);
    EXPECT_EQ(3, levels[3]);
    EXPECT_EQ(0, levels[4]);
    EXPECT_EQ(2, levels[5]);

    CDocxParser report;
    report.m_nReportType = 3;
    // With this report type a line with a single number is itself a level 1 heading. The third
    // line ends in a full-width full stop and still counts, unlike the second with its ASCII one.
    // After the appendix line, "1 ..." takes the appendix level instead of 1.
    report.m_vecParagraph = {P(1, u8"1 总体要求"), P(2, u8"2 这是一个编号的句子."), P(3, u8"3 工作安排。"),
                             P(4, u8"附录1 补充"), P(5, u8"1 附加说明")};
    report.ParseSection();
    EXPECT_EQ((std::vector<int32_t>{0, 2, 3, 4}), report.m_vecDocStruct);
    EXPECT_EQ(1, report.m_vecParagraph[0].level);
    EXPECT_EQ(0, report.m_vecParagraph[1].level);  // ends in an ASCII full stop
    EXPECT_EQ(1, report.m_vecParagraph[2].level);
    EXPECT_EQ(PARA_LEVEL_APPENDIX, report.m_vecParagraph[3].level);
    EXPECT_EQ(PARA_LEVEL_APPENDIX, report.m_vecParagraph[4].level);

    CDocxParser other;
    other.m_nReportType = 1;
    // The same text gives a level 1 heading under report type 3, so here it is the type alone that
    // leaves the outline empty.
    other.m_vecParagraph = {P(1, u8"1 总体要求")};
    EXPECT_EQ(0, other.ParseSection());
}

TEST(DocxRebuild, BrokenLinesAreJoined) {
    CDocxParser parser;
    // Lines are joined until one ends in a full stop: 10, 20 and 30 become one. The numbered "1.2"
    // line stays alone, neither joined to the text before it nor continued by the line after it.
    // In body text a closing bracket does not end a paragraph, so 60, 70 and 80 merge. Text boxes
    // are not merged with each other.
    parser.m_vecParagraph = {P(10, u8"报告正文开始"), P(20, u8"接着写下去"), P(30, u8"到此结束。"),
                             P(40, u8"下一段。"),       P(50, u8"1.2 小节"),     P(60, u8"标题后的行"),
                             P(70, u8"括号结尾（注）"), P(80, u8"接上。"),
                             P(90, "", PARA_LEVEL_TXTBOX), P(95, "box", PARA_LEVEL_TXTBOX),
                             P(0, "", PARA_LEVEL_FIGURE),  P(100, u8"图1 结构", PARA_LEVEL_FIGURE_CAPTION),
                             P(110, u8"表1 数据", PARA_LEVEL_TABLE_CAPTION), P(0, "", PARA_LEVEL_TABLE)};
    _tFigure fig;
    fig.para_index = 10;
    fig.caption_index = 11;
    parser.m_vecFigure.push_back(fig);
    _tTable table;
    // Inside a cell a closing bracket does end the paragraph, so the first three pieces merge and
    // the fourth remains separate.
    table.rows = {{{P(200, u8"单元格一", PARA_LEVEL_TABLE_COL), P(210, u8"续", PARA_LEVEL_TABLE_COL),
                    P(220, u8"括号（注）", PARA_LEVEL_TABLE_COL), P(230, u8"下", PARA_LEVEL_TABLE_COL)}}};
    table.caption_index = 12;
    table.para_index = 13;
    parser.m_vecTable.push_back(table);
    parser.RebuildParagraph();
    EXPECT_EQ((std::vector<std::string>{u8"报告正文开始接着写下去到此结束。", u8"下一段。", u8"1.2 小节",
                                        u8"标题后的行括号结尾（注）接上。", "", "box", "", u8"图1 结构", u8"表1 数据", ""}),
              Texts(parser));
    // A joined paragraph keeps the id of its first line.
    EXPECT_EQ(10u, parser.m_vecParagraph[0].id);
    // Joining removes four body paragraphs, so stored positions must move with the list: 10
    // becomes 6, 11 becomes 7, 12 becomes 8 and 13 becomes 9. Without that, figures and tables
    // would point at the wrong paragraphs.
    EXPECT_EQ(6u, parser.m_vecFigure[0].para_index);
    EXPECT_EQ(7u, parser.m_vecFigure[0].caption_index);
    EXPECT_EQ(8u, parser.m_vecTable[0].caption_index);
    EXPECT_EQ(9u, parser.m_vecTable[0].para_index);
    const auto& cell = parser.m_vecTable[0].rows[0][0];
    ASSERT_EQ(2u, cell.size());
    EXPECT_EQ(u8"单元格一续括号（注）", cell[0].text);
    EXPECT_EQ(u8"下", cell[1].text);
}
