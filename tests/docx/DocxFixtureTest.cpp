// Real Word packages made by pandoc and LibreOffice from the sources in
// tests/docx/fixtures: the model must say what the source says.

#include <gtest/gtest.h>
#include <unistd.h>

#include "Docx/DocxParser.h"
#include "TestSupport.h"

namespace {

// Copies a generated package into a fresh folder, so that its unpack folder
// is made there, and parses it.
bool Load(const char* sName, const qvtest::TempDir& dir, CDocxParser& parser) {
    std::string sSource = qvtest::BinaryDir() + "/Data/docx/" + sName;
    // A missing source package is the one case that returns false, which callers turn into a
    // skipped test. A package that fails to parse is recorded as a failure and still returns true.
    if (access(sSource.c_str(), R_OK) != 0) return false;
    std::string sFile = dir.File(sName);
    qvtest::WriteAll(sFile, qvtest::ReadAll(sSource));
    EXPECT_EQ(1, parser.ReadDocx(sFile.c_str()));
    EXPECT_EQ(1, parser.ParseStruct(1, nullptr, true));
    return true;
}

std::vector<std::string> CellTexts(const _table_cell& cell) {
    std::vector<std::string> v;
    for (const auto& p : cell) v.push_back(p.text);
    return v;
}

struct Expected {
    std::string text;
    int level;
};

void ExpectBody(const CDocxParser& parser, const std::vector<Expected>& expected) {
    // Stops this helper when the counts differ, since the loop indexes both lists with the same i.
    ASSERT_EQ(expected.size(), parser.m_vecParagraph.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].text, parser.m_vecParagraph[i].text) << i;
        EXPECT_EQ(expected[i].level, parser.m_vecParagraph[i].level) << i;
    }
}

}  // namespace

TEST(DocxFixture, PandocReportHeadingsTableFigureAndLists) {
    qvtest::TempDir dir;
    CDocxParser parser;
    if (!Load("report.docx", dir, parser)) GTEST_SKIP() << "pandoc was not found when the tests were built";
    ExpectBody(parser, {{u8"总则", 1},
                        {u8"本报告说明项目的进展。This report describes the progress.", 0},
                        {u8"背景", 2},
                        {u8"背景段落，含英文 text。", 0},
                        {u8"表1 项目预算", PARA_LEVEL_TABLE_CAPTION},
                        {"", PARA_LEVEL_TABLE},
                        {"", PARA_LEVEL_FIGURE},
                        {u8"图1 系统结构", PARA_LEVEL_FIGURE_CAPTION},
                        {u8"细节", 3},
                        {u8"第一项", 0},
                        {u8"第二项", 0},
                        {u8"结论", 1},
                        {u8"结论段落。", 0}});
    // The structure lists the body indexes of the headings: 0, 2, 8 and 11 are the entries above
    // with levels 1, 2, 3 and 1.
    EXPECT_EQ((std::vector<int32_t>{0, 2, 8, 11}), parser.m_vecDocStruct);
    EXPECT_GE(parser.m_vecParagraph[9].numPtr, 1);
    // Both items belong to one list, so they share its number; plain equality would also hold for
    // two unnumbered paragraphs, hence the check for at least 1 before it.
    EXPECT_EQ(parser.m_vecParagraph[9].numPtr, parser.m_vecParagraph[10].numPtr);
    EXPECT_EQ(32, parser.m_vecParagraph[0].font_size);  // from the heading style

    ASSERT_EQ(1u, parser.m_vecTable.size());
    const _tTable& table = parser.m_vecTable[0];
    // Both indexes count entries of m_vecParagraph: the caption is entry 4 and the table's own
    // empty entry is 5.
    EXPECT_EQ(4u, table.caption_index);
    EXPECT_EQ(5u, table.para_index);
    ASSERT_EQ(3u, table.rows.size());
    EXPECT_EQ((std::vector<std::string>{u8"人工"}), CellTexts(table.rows[2][0]));
    EXPECT_EQ((std::vector<std::string>{"200"}), CellTexts(table.rows[2][1]));

    ASSERT_EQ(1u, parser.m_vecFigure.size());
    EXPECT_EQ(7u, parser.m_vecFigure[0].caption_index);
    EXPECT_EQ("media/rId21.png", parser.m_vecFigure[0].figure_file);

    // Footnote text lives in its own part and stays out of the body.
    EXPECT_EQ(std::string::npos, std::string(parser.GetText()).find(u8"脚注内容"));
    // Every body and cell id points at its tag in the unpacked part.
    std::string xml = qvtest::ReadAll(parser.m_sPath + "/word/document.xml");
    for (const auto& p : parser.m_vecParagraph) {
        // These entries are left out of the tag check below, which expects the id of an ordinary
        // paragraph.
        if (p.level == PARA_LEVEL_TABLE || p.level == PARA_LEVEL_FIGURE || p.level == PARA_LEVEL_TABLE_CAPTION) continue;
        // A body id is the offset of the letter p in "<w:p", three bytes past the bracket, so the
        // tag starts at id - 3.
        EXPECT_EQ("<w:p", xml.substr(p.id - 3, 4)) << p.text;
        EXPECT_STREQ(p.text.c_str(), parser.GetText(p.id));
    }
    // A cell paragraph's id is the offset of the bracket itself, so here nothing is subtracted.
    EXPECT_EQ("<w:p", xml.substr(table.rows[0][0][0].id, 4));
}

TEST(DocxFixture, LibreOfficeHeadersMergedNestedCellsAndTextBox) {
    qvtest::TempDir dir;
    CDocxParser parser;
    if (!Load("layout.docx", dir, parser)) GTEST_SKIP() << "LibreOffice was not found when the tests were built";
    // Slot 0 holds the header paragraphs and slot 1 the footer paragraphs, apart from the body
    // list.
    ASSERT_EQ(1u, parser.m_vecHeadFooter[0].size());
    EXPECT_EQ(u8"季度报告页眉 Header", parser.m_vecHeadFooter[0][0].text);
    ASSERT_EQ(1u, parser.m_vecHeadFooter[1].size());
    EXPECT_EQ(u8"页脚 Footer", parser.m_vecHeadFooter[1][0].text);
    EXPECT_EQ(u8"页脚 Footer", std::string(parser.GetText(parser.m_vecHeadFooter[1][0].id)));

    // The paragraph that anchors the text box keeps the words before and after it as one text. The
    // box's own words follow twice, as a figure entry and as a text box entry.
    ExpectBody(parser, {{u8"项目概况", 1},
                        {u8"这是正文第一段。First body paragraph.", 0},
                        {u8"合并单元格", 2},
                        {u8"表2 合并与嵌套", PARA_LEVEL_TABLE_CAPTION},
                        {"", PARA_LEVEL_TABLE},
                        {u8"框前文字框后文字", 0},
                        {u8"文本框内容", PARA_LEVEL_FIGURE},
                        {u8"文本框内容", PARA_LEVEL_TXTBOX},
                        {u8"最后一段 Last paragraph.", 0}});

    ASSERT_EQ(1u, parser.m_vecTable.size());
    const auto& rows = parser.m_vecTable[0].rows;
    ASSERT_EQ(3u, rows.size());
    ASSERT_EQ(2u, rows[0].size());  // two grid columns spanned by one cell
    EXPECT_EQ((std::vector<std::string>{u8"横向合并"}), CellTexts(rows[0][0]));
    EXPECT_EQ((std::vector<std::string>{u8"纵向合并"}), CellTexts(rows[0][1]));
    ASSERT_EQ(3u, rows[1].size());
    // A nested table gets no entry in m_vecTable; its cells are flattened into the outer cell,
    // after that cell's own paragraph.
    EXPECT_EQ((std::vector<std::string>{u8"外层", u8"内一", u8"内二"}), CellTexts(rows[1][1]));
    // The covered cell stays in the row with one empty paragraph, so the row still counts three
    // cells.
    EXPECT_EQ((std::vector<std::string>{""}), CellTexts(rows[1][2]));  // continues the vertical merge
    ASSERT_EQ(3u, rows[2].size());
    EXPECT_EQ((std::vector<std::string>{u8"丁"}), CellTexts(rows[2][2]));
    ASSERT_EQ(1u, parser.m_vecFigure.size());
    // The one figure here comes from the text box, which has no picture file to name.
    EXPECT_TRUE(parser.m_vecFigure[0].figure_file.empty());
}
