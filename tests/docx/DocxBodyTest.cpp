// Body reading: paragraph ids, text boxes, tables and captions, figures.

#include <gtest/gtest.h>

#include "DocxTestUtil.h"
#include "Utility/Global.h"

using namespace docxtest;

namespace {

// A run holding one picture. Its rId5 means something only together with kImageRels, which maps
// that id to the image file.
const std::string kBlip = "<w:r><w:drawing><a:blip r:embed=\"rId5\"/></w:drawing></w:r>";
const Entries kImageRels = {
    {"word/_rels/document.xml.rels", Relations(Relation("rId5", "image", "media/image1.png"))}};

// Comparing whole vectors checks number, order and content of the paragraphs in one step; Levels
// does the same for their levels.
std::vector<std::string> Texts(const std::vector<_tParagraph>& paras) {
    std::vector<std::string> v;
    for (const auto& p : paras) v.push_back(p.text);
    return v;
}

std::vector<int> Levels(const std::vector<_tParagraph>& paras) {
    std::vector<int> v;
    for (const auto& p : paras) v.push_back(p.level);
    return v;
}

}  // namespace

TEST(DocxBody, IdsAreOffsetsOfTheParagraphTags) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // The two self-closing paragraphs must produce no entry. They do not contain the text "<w:p>"
    // either, so the occurrence numbers passed to OffsetOf skip them too.
    std::string body = Para("One") + "<w:p w:rsidR=\"00A1\"/>" + "<w:p/>" +
                       "<w:p><w:r><w:t>Tw</w:t></w:r><w:r><w:t xml:space=\"preserve\">o </w:t></w:r></w:p>" +
                       "<w:tbl><w:tr><w:tc>" + Para("Cell") + "</w:tc></w:tr></w:tbl>";
    ASSERT_EQ(1, ParseBody(parser, dir, body));
    std::string xml = DocumentXml(body);
    ASSERT_EQ(3u, parser.m_vecParagraph.size());
    // A body id points at the 'p' of "<w:p>", 3 past its '<'. Offsets count from the start of the
    // whole document.xml, not from the body.
    EXPECT_EQ(OffsetOf(xml, "<w:p>") + 3, parser.m_vecParagraph[0].id);
    EXPECT_EQ("One", parser.m_vecParagraph[0].text);
    EXPECT_EQ(OffsetOf(xml, "<w:p>", 1) + 3, parser.m_vecParagraph[1].id);
    EXPECT_EQ("Two", parser.m_vecParagraph[1].text);  // runs joined, trailing blank trimmed
    // A table leaves one placeholder paragraph in the body, here at index 2; its text is kept in
    // m_vecTable.
    EXPECT_EQ(PARA_LEVEL_TABLE, parser.m_vecParagraph[2].level);
    const _tParagraph& cell = parser.m_vecTable.at(0).rows.at(0).at(0).at(0);
    // Cell ids follow another rule than body ids: they point at the '<' itself, so there is no +
    // 3.
    EXPECT_EQ(OffsetOf(xml, "<w:p>", 2), cell.id);
    EXPECT_EQ(PARA_LEVEL_TABLE_COL, cell.level);
    // The reviser's rule: from a body id to the next "</w:p>" is that paragraph.
    uint32_t id = parser.m_vecParagraph[1].id;
    // The two characters at a body id are "p>", which pins the offset rule from the reader's side.
    EXPECT_EQ(0u, xml.compare(id, 2, "p>"));
}

TEST(DocxBody, TextBoxParagraphsFollowTheirFigureAndTextAfterTheBoxIsKept) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // The same box is placed in both mc:Choice and mc:Fallback below, as two renderings of one
    // shape. Its paragraphs must be read once.
    std::string box = "<w:txbxContent>" + Para(u8"框内一") + Para(u8"框内二") + "</w:txbxContent>";
    std::string body = "<w:p><w:r><w:t>" + std::string(u8"框前") + "</w:t></w:r>" +
                       "<w:r><mc:AlternateContent><mc:Choice><w:drawing><wps:txbx>" + box +
                       "</wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox>" + box +
                       "</v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
                       "<w:r><w:t>" + std::string(u8"框后") + "</w:t></w:r></w:p>" + Para(u8"下一段");
    ASSERT_EQ(1, ParseBody(parser, dir, body));
    // The outer paragraph is split at the box: text before, a figure entry that carries the box's
    // first line, the box paragraphs, then the text after.
    EXPECT_EQ((std::vector<std::string>{u8"框前", u8"框内一", u8"框内一", u8"框内二", u8"框后", u8"下一段"}),
              Texts(parser.m_vecParagraph));
    // No heading in the document: body text counts as front pages (-1).
    EXPECT_EQ((std::vector<int>{-1, PARA_LEVEL_FIGURE, PARA_LEVEL_TXTBOX, PARA_LEVEL_TXTBOX, -1, -1}),
              Levels(parser.m_vecParagraph));
    ASSERT_EQ(1u, parser.m_vecFigure.size());
    EXPECT_EQ(1u, parser.m_vecFigure[0].para_index);
    // A drawn box has no embedded picture, so the figure exists without a file.
    EXPECT_TRUE(parser.m_vecFigure[0].figure_file.empty());
    for (size_t i = 1; i < parser.m_vecParagraph.size(); ++i) {
        // The figure entry itself is exempt, but the paragraph after it is still compared with it.
        // 框后 must also have a higher id than the box paragraphs, although its w:p was opened
        // before them.
        if (parser.m_vecParagraph[i].level != PARA_LEVEL_FIGURE) {
            EXPECT_GT(parser.m_vecParagraph[i].id, parser.m_vecParagraph[i - 1].id) << i;
        }
    }
}

TEST(DocxBody, NestedTableStaysInsideItsCell) {
    qvtest::TempDir dir;
    CDocxParser parser;
    std::string inner = "<w:tbl><w:tblPr/><w:tr><w:tc>" + Para("i1") + "</w:tc><w:tc>" + Para("i2") +
                        "</w:tc></w:tr></w:tbl>";
    std::string body = Para("before") + "<w:tbl><w:tblPr/><w:tr><w:trPr/><w:tc><w:tcPr/>" + Para("a") + inner +
                       Para("a2") + "</w:tc><w:tc>" + Para("b") + "</w:tc></w:tr><w:tr><w:tc>" + Para("c") +
                       "</w:tc><w:tc>" + Para("d") + "</w:tc></w:tr></w:tbl>" + Para("after");
    ASSERT_EQ(1, ParseBody(parser, dir, body));
    // The inner table is not counted as a table of its own; its paragraphs join the outer cell in
    // reading order, between "a" and "a2".
    ASSERT_EQ(1u, parser.m_vecTable.size());
    const auto& rows = parser.m_vecTable[0].rows;
    ASSERT_EQ(2u, rows.size());
    ASSERT_EQ(2u, rows[0].size());
    EXPECT_EQ((std::vector<std::string>{"a", "i1", "i2", "a2"}), Texts(rows[0][0]));
    EXPECT_EQ((std::vector<std::string>{"b"}), Texts(rows[0][1]));
    EXPECT_EQ((std::vector<std::string>{"d"}), Texts(rows[1][1]));
    EXPECT_EQ((std::vector<std::string>{"before", "", "after"}), Texts(parser.m_vecParagraph));
    // Index of the table's placeholder, the empty text between "before" and "after".
    EXPECT_EQ(1u, parser.m_vecTable[0].para_index);

    // Deep nesting, then a second nested table after the first has closed.
    std::string deepOpen, deepClose;
    // Each level opens a table, row and cell with one "n" in it. The closing part is the same at
    // every level, so it can be built in the same loop.
    for (int i = 0; i < 300; ++i) {
        deepOpen += "<w:tbl><w:tr><w:tc>" + Para("n");
        deepClose += "</w:tc></w:tr></w:tbl>";
    }
    // After 300 levels have closed, "mid" and a second nested table must still land in the first
    // outer cell, and "b" in the second. One closing tag matched to the wrong level would end the
    // outer table early.
    std::string body2 = "<w:tbl><w:tr><w:tc>" + deepOpen + deepClose + Para("mid") + inner + "</w:tc><w:tc>" +
                        Para("b") + "</w:tc></w:tr></w:tbl>" + Para("after");
    qvtest::TempDir dir2;
    CDocxParser deep;
    ASSERT_EQ(1, ParseBody(deep, dir2, body2));
    ASSERT_EQ(1u, deep.m_vecTable.size());
    ASSERT_EQ(1u, deep.m_vecTable[0].rows.size());
    const auto& cells = deep.m_vecTable[0].rows[0];
    ASSERT_EQ(2u, cells.size());
    std::vector<std::string> expected(300, "n");
    expected.insert(expected.end(), {"mid", "i1", "i2"});
    EXPECT_EQ(expected, Texts(cells[0]));
    EXPECT_EQ((std::vector<std::string>{"b"}), Texts(cells[1]));
    EXPECT_EQ((std::vector<std::string>{"", "after"}), Texts(deep.m_vecParagraph));
}

TEST(DocxBody, TableCaptions) {
    struct Case {
        const char* name;
        std::string before;   // body before the table
        std::string firstRow; // cells of the first row
        bool bCaption;
        // Also the expected caption_index; -1 where no caption is expected, and then not used.
        int nCaptionLevelAt;  // body index of the caption
    };
    const std::string row2 = "<w:tr><w:tc>" + Para("x") + "</w:tc></w:tr>";
    const Case cases[] = {
        {"first row names the table", Para("intro"), "<w:tc>" + Para(u8"表1 预算") + "</w:tc>", true, 1},
        {"paragraph before begins with Table", Para("Table 3 Costs"), "<w:tc>" + Para("a") + "</w:tc><w:tc>" +
             Para("b") + "</w:tc>", true, 0},
        {"word far from both ends", Para(u8"如下所示的表格中列出了全部数据"), "<w:tc>" + Para("a") +
             "</w:tc><w:tc>" + Para("b") + "</w:tc>", false, -1},
    };
    for (const Case& c : cases) {
        qvtest::TempDir dir;
        CDocxParser parser;
        ASSERT_EQ(1, ParseBody(parser, dir, c.before + "<w:tbl><w:tr>" + c.firstRow + "</w:tr>" + row2 + "</w:tbl>"))
            << c.name;
        const _tTable& table = parser.m_vecTable.at(0);
        if (!c.bCaption) {
            EXPECT_EQ(DOCX_NO_INDEX, table.caption_index) << c.name;
            // The paragraph keeps its ordinary body level although it contains the word for table.
            EXPECT_EQ(PARA_LEVEL_FRONT1, parser.m_vecParagraph[0].level) << c.name;
            continue;
        }
        // A caption in the first row is copied into the body, so "intro" is 0, the copy 1 and the
        // table 2. A caption paragraph already in the body is only relabelled: it is 0 and the
        // table 1.
        ASSERT_EQ(static_cast<uint32_t>(c.nCaptionLevelAt), table.caption_index) << c.name;
        EXPECT_EQ(PARA_LEVEL_TABLE_CAPTION, parser.m_vecParagraph[c.nCaptionLevelAt].level) << c.name;
        EXPECT_EQ(table.caption_index + 1, table.para_index) << c.name;
        // Copying the caption leaves the original in its cell, at cell level.
        EXPECT_EQ(PARA_LEVEL_TABLE_COL, table.rows[0][0][0].level) << c.name;
    }
    // A caption copied from the first row is found in its cell by id.
    qvtest::TempDir dir;
    CDocxParser parser;
    ASSERT_EQ(1, ParseBody(parser, dir, "<w:tbl><w:tr><w:tc>" + Para(u8"表1 预算") + "</w:tc></w:tr>" + row2 + "</w:tbl>"));
    PARA_INDEX* loc = nullptr;
    // The copy shares its id with the cell paragraph, and a lookup by id lands on the cell. That
    // is why GetLevel reports the cell level and not PARA_LEVEL_TABLE_CAPTION.
    EXPECT_EQ(0, parser.GetParaIndex(parser.m_vecParagraph[0].id, &loc));
    ASSERT_NE(nullptr, loc);
    EXPECT_EQ(0, loc->table_index);
    EXPECT_EQ(PARA_LEVEL_TABLE_COL, parser.GetLevel(parser.m_vecParagraph[0].id));
}

TEST(DocxBody, UnclosedRowOrCellDropsOnlyThatTable) {
    struct Case {
        const char* name;
        std::string table;
        const char* from;  // the message starts where the unclosed element does
    };
    const Case cases[] = {
        {"cell", "<w:tbl><w:tr><w:tc>" + Para("broken") + "</w:tr></w:tbl>", "<w:tc>"},
        {"row", "<w:tbl><w:tr><w:tc>" + Para("broken") + "</w:tc></w:tbl>", "<w:tr>"},
    };
    for (const Case& c : cases) {
        qvtest::TempDir dir;
        CDocxParser parser;
        // The parse as a whole still succeeds; the damage is reported only through the message.
        ASSERT_EQ(1, ParseBody(parser, dir, Para("one") + c.table + Para("two"))) << c.name;
        EXPECT_TRUE(parser.m_vecTable.empty()) << c.name;
        // No placeholder is left for the dropped table, so the neighbours become adjacent.
        EXPECT_EQ((std::vector<std::string>{"one", "two"}), Texts(parser.m_vecParagraph)) << c.name;
        // Position 0: the message begins with the XML from the unclosed element on, which is the
        // cell in one case and the row in the other.
        EXPECT_EQ(0u, g_sLastErrorMessage.str().find(c.from)) << c.name;
    }
}

TEST(DocxBody, PicturesBecomeFiguresWithPlaceholders) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // Two paragraphs with only a picture, a caption, then a paragraph with text and a picture.
    std::string body = "<w:p>" + kBlip + "</w:p>" + "<w:p>" + kBlip + "</w:p>" + Para(u8"图1 两幅图") +
                       "<w:p><w:r><w:t>See</w:t></w:r>" + kBlip + "</w:p>";
    ASSERT_EQ(1, ParseBody(parser, dir, body, kImageRels));
    ASSERT_EQ(3u, parser.m_vecFigure.size());
    // A picture beside text yields two entries with the same text, the figure entry first and the
    // paragraph after it. The number in "(Figure 2)" counts from 0, so it is the third picture.
    EXPECT_EQ((std::vector<std::string>{"", "", u8"图1 两幅图", "See(Figure 2)", "See(Figure 2)"}),
              Texts(parser.m_vecParagraph));
    EXPECT_EQ((std::vector<int>{PARA_LEVEL_FIGURE, PARA_LEVEL_FIGURE, PARA_LEVEL_FIGURE_CAPTION, PARA_LEVEL_FIGURE, -1}),
              Levels(parser.m_vecParagraph));
    EXPECT_EQ("media/image1.png", parser.m_vecFigure[0].figure_file);
    EXPECT_EQ("rId5", parser.m_vecFigure[2].figure_id);
    // para_id and para_index point at different entries: the id is that of the text paragraph at
    // 4, the index that of the figure entry at 3.
    EXPECT_EQ(parser.m_vecParagraph[4].id, parser.m_vecFigure[2].para_id);
    EXPECT_EQ(3u, parser.m_vecFigure[2].para_index);
    // One caption after two pictures in a row names both.
    EXPECT_EQ(2u, parser.m_vecFigure[0].caption_index);
    EXPECT_EQ(2u, parser.m_vecFigure[1].caption_index);
    EXPECT_EQ(DOCX_NO_INDEX, parser.m_vecFigure[2].caption_index);
}

TEST(DocxBody, SentenceMentioningFigureSpendsTheCaptionTest) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // The first paragraph after the picture has 图 in the middle of a sentence, which does not make
    // it a caption. The second would fit, but the first mention has already used up the search, so
    // both stay body text.
    std::string body = "<w:p>" + kBlip + "</w:p>" + Para(u8"正如上面的这张图所示结果很好") + Para(u8"图2 结果");
    ASSERT_EQ(1, ParseBody(parser, dir, body, kImageRels));
    EXPECT_EQ((std::vector<int>{PARA_LEVEL_FIGURE, -1, -1}), Levels(parser.m_vecParagraph));
    EXPECT_EQ(DOCX_NO_INDEX, parser.m_vecFigure.at(0).caption_index);
}

TEST(DocxBody, MissingBodyOrDocumentFails) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // The file can be read but has no w:body, which is a format error; the second half of the test
    // has no document.xml at all and gets the read error instead.
    ASSERT_EQ(-1, ParsePackage(parser, dir, {{"word/document.xml", "<w:document><w:p>no body</w:p></w:document>"}}));
    EXPECT_EQ("Format error in " + parser.m_sPath + "/word/document.xml", g_sLastErrorMessage.str());
    // After a failed parse no pointer to a body text remains.
    EXPECT_EQ(nullptr, parser.m_pTextStart);

    qvtest::TempDir dir2;
    CDocxParser parser2;
    ASSERT_EQ(-1, ParsePackage(parser2, dir2, {{"word/styles.xml", "<w:styles/>"}}));
    EXPECT_EQ("Failed Read File " + parser2.m_sPath + "/word/document.xml", g_sLastErrorMessage.str());
}

TEST(DocxBody, TruncatedXmlKeepsWhatWasRead) {
    qvtest::TempDir dir;
    CDocxParser parser;
    std::string xml = DocumentXml(Para("kept") + Para("lost"));
    // Ends the file after "lo", inside a text run. The paragraph still open there is dropped,
    // those closed before it stay, and the parse reports success.
    xml.resize(xml.find("lost") + 2);
    ASSERT_EQ(1, ParsePackage(parser, dir, {{"word/document.xml", xml}}));
    EXPECT_EQ((std::vector<std::string>{"kept"}), Texts(parser.m_vecParagraph));

    // A table cut before its end: an empty table and its placeholder.
    qvtest::TempDir dir2;
    CDocxParser parser2;
    std::string xml2 = DocumentXml(Para("p") + "<w:tbl><w:tr><w:tc>" + Para("c"));
    // Cuts before the end of the body, so cell, row and table are all still open.
    xml2.resize(xml2.find("</w:body>"));
    ASSERT_EQ(1, ParsePackage(parser2, dir2, {{"word/document.xml", xml2}}));
    // Unlike an unclosed row followed by "</w:tbl>", which drops the table, input that simply ends
    // keeps the table entry, without its rows.
    ASSERT_EQ(1u, parser2.m_vecTable.size());
    EXPECT_TRUE(parser2.m_vecTable[0].rows.empty());
}
