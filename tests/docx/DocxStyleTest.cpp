// Relations, styles, headers and footers, and the formatting of one paragraph.

#include <gtest/gtest.h>

#include "DocxTestUtil.h"
#include "Utility/Global.h"

using namespace docxtest;

namespace {

// The w prefix is not declared here, so these tests rely on tags being matched as they are
// spelled.
std::string Styles(const std::string& sItems) { return "<w:styles>" + sItems + "</w:styles>"; }

// The type is written before the id; tests that need the other order spell the tag out themselves.
// sInner is inserted unescaped after the name, so it can hold whole elements.
std::string Style(const std::string& sId, const std::string& sName, const std::string& sInner,
                  const std::string& sType = "paragraph") {
    return "<w:style w:type=\"" + sType + "\" w:styleId=\"" + sId + "\"><w:name w:val=\"" + sName + "\"/>" + sInner +
           "</w:style>";
}

// Footers are built with this root as well; the part name, not the root tag, makes a part a header
// or a footer.
std::string HeaderPart(const std::string& sBody) { return "<w:hdr>" + sBody + "</w:hdr>"; }

}  // namespace

TEST(DocxStyle, OnlyKnownRelationTypesEnterTheMap) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // Of the four relations, the hyperlink and the theme are dropped; the image and the styles
    // stay, which gives the map size of 2.
    std::string rels = Relations(Relation("rId1", "hyperlink", "http://example.com") + Relation("rId2", "theme", "theme/theme1.xml") +
                                 Relation("rId3", "image", "media/a.png") +
                                 // Attributes in another order, as some writers put them.
                                 "<Relationship Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                 "styles\" Id=\"rId4\" Target=\"styles.xml\"/>");
    ASSERT_EQ(1, ParseBody(parser, dir, Para("x"), {{"word/_rels/document.xml.rels", rels}}));
    ASSERT_EQ(2u, parser.m_mapId2Res.size());
    _tRelationInfo info;
    ASSERT_EQ(1, parser.GetResInfo("rId3", info));
    EXPECT_EQ("media/a.png", info.file);
    EXPECT_EQ(parser.GetTypeId("image"), info.type);
    ASSERT_EQ(1, parser.GetResInfo("rId4", info));
    EXPECT_EQ(10, info.type);
    // A dropped relation looks like an unknown id: GetResInfo gives 0 instead of 1.
    EXPECT_EQ(0, parser.GetResInfo("rId1", info));
    // Type names are compared with their case, so "Image" is unknown and yields -1.
    EXPECT_EQ(-1, parser.GetTypeId("Image"));
}

TEST(DocxStyle, HeadingDepthsFontsAndBaseStyles) {
    qvtest::TempDir dir;
    CDocxParser parser;
    std::string styles = Styles(
        Style("Base", "Normal", "<w:rPr><w:rFonts w:ascii=\"Arial\" w:eastAsia=\"" + std::string(u8"宋体") +
                                    "\"/><w:sz w:val=\"24\"/></w:rPr>") +
        Style("H3", "heading 3", "<w:rPr><w:sz w:val=\"28\"/></w:rPr>") +
        Style("H2", "Heading 2", "") +
        Style("Outline3", "Section", "<w:pPr><w:outlineLvl w:val=\"3\"/></w:pPr><w:rPr><w:sz w:val=\"20\"/></w:rPr>") +
        Style("Child", "Child", "<w:basedOn w:val=\"Base\"/><w:pPr><w:spacing w:line=\"360\"/></w:pPr>") +
        Style("T1", "Title", "<w:aliases w:val=\"" + std::string(u8"标题") + "1,Head\"/><w:rPr><w:sz w:val=\"36\"/></w:rPr>") +
        Style("CharStyle", "heading 1", "", "character") +
        // Attribute order of other writers.
        "<w:style w:styleId=\"P1\" w:type=\"paragraph\"><w:name w:val=\"heading 1\"/></w:style>");
    ASSERT_EQ(1, ParseBody(parser, dir, Para("x"), {{"word/styles.xml", styles}}));
    // The depth comes from the number in the style name, and the case of "heading" does not
    // matter: "heading 3" gives 3 and "Heading 2" gives 2.
    EXPECT_EQ(3, parser.StyleID2Level("H3"));
    EXPECT_EQ(2, parser.StyleID2Level("H2"));
    EXPECT_EQ(1, parser.StyleID2Level("T1"));
    EXPECT_EQ(1, parser.StyleID2Level("P1"));
    EXPECT_EQ(0, parser.StyleID2Level("Outline3"));  // depth 4 is not recorded
    // Its name is "heading 1", but as a character style it gives a paragraph no depth.
    EXPECT_EQ(0, parser.StyleID2Level("CharStyle"));
    EXPECT_EQ(1u, parser.m_mapStyleId2Style.count("H3"));
    EXPECT_EQ(0u, parser.m_mapStyleId2Style.count("H2"));  // no font size
    // w:outlineLvl counts from 0, so a value of 3 is stored as level 4. The style keeps that level
    // even though StyleID2Level reports 0 for it.
    EXPECT_EQ(4, parser.m_mapStyleId2Style.at("Outline3").level);
    // Child states no font or size of its own. It takes 24 and the font from Base through
    // w:basedOn and adds its own line spacing. The reference points into the parser's map, so the
    // parser must not read another package while it is in use.
    const _tParagraph& child = parser.m_mapStyleId2Style.at("Child");
    EXPECT_EQ(24, child.font_size);
    EXPECT_EQ(u8"宋体", child.font);
    EXPECT_EQ(360, child.line_space);
}

TEST(DocxStyle, ParagraphLevelsFromStylesAndOutline) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // H2 gives depth 2. Big has outline value 6, and no paragraph below uses it.
    std::string styles = Styles(Style("H2", "heading 2", "") + Style("Big", "Deep", "<w:pPr><w:outlineLvl w:val=\"6\"/></w:pPr>"));
    // Before the lift, A and D have depth 2 from their style, B has 3 + 1 = 4, and C has 5 + 1 =
    // 6, which is too deep for a heading and ends as 0.
    std::string body = Para("A", "<w:pStyle w:val=\"H2\"/>") + Para("B", "<w:outlineLvl w:val=\"3\"/>") +
                       Para("C", "<w:outlineLvl w:val=\"5\"/>") + Para("D", "<w:pStyle w:val=\"H2\"/>");
    ASSERT_EQ(1, ParseBody(parser, dir, body, {{"word/styles.xml", styles}}));
    // Depths 2 and 4 become 1 and 3 once the outline lifts the top depth to 1.
    std::vector<int> levels;
    for (const auto& p : parser.m_vecParagraph) levels.push_back(p.level);
    EXPECT_EQ((std::vector<int>{1, 3, 0, 1}), levels);
    // The structure holds indexes into m_vecParagraph, not levels. C, at index 2, is no heading
    // and is left out.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 3}), parser.m_vecDocStruct);
}

TEST(DocxStyle, RunFormattingAndText) {
    struct Case {
        const char* name;
        std::string runs;
        std::string text;
        std::string font;
        // Kept in the half-points of w:sz, so 21 stands for 10.5 pt. It is 0 when no run states a
        // size.
        int size;
    };
    const std::string cn = u8"宋体";
    // In the case with three runs, x has a size but no East Asian font, so it does not decide. y
    // has both and sets 24 with its font, and z comes too late to change it. An empty font or a
    // size of 0 means that the runs stated none.
    const Case cases[] = {
        {"east-asian name wins whatever the order",
         "<w:r><w:rPr><w:rFonts w:eastAsia=\"" + cn + "\" w:ascii=\"Arial\"/><w:sz w:val=\"21\"/></w:rPr><w:t>a</w:t></w:r>",
         "a", cn, 21},
        {"ascii first then east-asian",
         "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"" + cn + "\"/></w:rPr><w:t>a</w:t></w:r>",
         "a", cn, 0},
        {"language tag is no font",
         "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr><w:t>a</w:t></w:r>",
         "a", "Arial", 0},
        {"first run with east-asian font and size decides",
         "<w:r><w:rPr><w:sz w:val=\"30\"/></w:rPr><w:t>x</w:t></w:r><w:r><w:rPr><w:rFonts w:eastAsia=\"" + cn +
             "\"/><w:sz w:val=\"24\"/></w:rPr><w:t>y</w:t></w:r><w:r><w:rPr><w:rFonts w:eastAsia=\"" + std::string(u8"黑体") +
             "\"/><w:sz w:val=\"40\"/></w:rPr><w:t>z</w:t></w:r>",
         "xyz", cn, 24},
        {"complex-script size stands in",
         "<w:r><w:rPr><w:szCs w:val=\"18\"/></w:rPr><w:t>a</w:t></w:r>", "a", "", 18},
        {"subscript and tab",
         "<w:r><w:t>H</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"subscript\"/></w:rPr><w:t>2</w:t></w:r>"
         "<w:r><w:tab/><w:t>O</w:t></w:r>",
         "H<subscript>2</subscript>\tO", "", 0},
        {"entities stay undecoded", "<w:r><w:t>a &amp; b</w:t></w:r>", "a &amp; b", "", 0},
        {"math run", "<m:r><m:t>x+1</m:t></m:r><w:r><w:t>=y</w:t></w:r>", "x+1=y", "", 0},
    };
    for (const Case& c : cases) {
        qvtest::TempDir dir;
        CDocxParser parser;
        // The heading takes index 0, so the paragraph under test is at index 1 and is not the
        // first of the document.
        ASSERT_EQ(1, ParseBody(parser, dir, Para("head", "<w:outlineLvl w:val=\"0\"/>") + "<w:p>" + c.runs + "</w:p>"))
            << c.name;
        ASSERT_EQ(2u, parser.m_vecParagraph.size()) << c.name;
        const _tParagraph& p = parser.m_vecParagraph[1];
        EXPECT_EQ(c.text, p.text) << c.name;
        EXPECT_EQ(c.font, p.font) << c.name;
        EXPECT_EQ(c.size, p.font_size) << c.name;
    }
}

TEST(DocxStyle, TableOfContentsAndFormulaLines) {
    CDocxParser parser;
    struct Case {
        const char* text;
        int level;
    };
    // A formula line ends in a number in parentheses with a blank before it, and blanks after it
    // are allowed. "f(1)" has no blank before it, "(a)" is no number, and nine digits are too
    // many. Standing alone, "(12)" counts but "(1)" does not.
    const Case cases[] = {
        {"E = mc2 (1)", PARA_LEVEL_FORMULA_INDEX}, {"(1)", 0},         {"x (a)", 0},
        {"(12)", PARA_LEVEL_FORMULA_INDEX},        {"f(1)", 0},        {"see table (3) \t", PARA_LEVEL_FORMULA_INDEX},
        {"long text (123456789)", 0},
    };
    for (const Case& c : cases) {
        // A new paragraph for each case keeps the level of one line from carrying over to the
        // next.
        _tParagraph para;
        para.text = c.text;
        parser.ParagraphPostProcess(para);
        EXPECT_EQ(c.level, para.level) << c.text;
    }

    qvtest::TempDir dir;
    // The PAGEREF field marks the line as contents. Its instruction is not part of the text: a " .
    // " takes its place between title and page, giving "Intro . 3".
    std::string toc = "<w:p><w:r><w:t>Intro</w:t></w:r><w:r><w:instrText>PAGEREF _Toc1 \\h</w:instrText></w:r>"
                      "<w:r><w:t>3</w:t></w:r></w:p>";
    // The contents lines become paragraphs 0 and 1 and the real heading becomes 2. The two index
    // lists below must therefore have nothing in common.
    ASSERT_EQ(1, ParseBody(parser, dir, toc + toc + Para("Intro", "<w:outlineLvl w:val=\"0\"/>")));
    EXPECT_EQ("Intro . 3", parser.m_vecParagraph[0].text);
    EXPECT_EQ(PARA_LEVEL_CONTENT1, parser.m_vecParagraph[0].level);
    EXPECT_EQ((std::vector<int32_t>{0, 1}), parser.m_vecContentStruct);
    EXPECT_EQ((std::vector<int32_t>{2}), parser.m_vecDocStruct);

    // Lines of a "toc N" style are contents without a page-reference field.
    CDocxParser styled;
    qvtest::TempDir dir2;
    const std::string sStyles =
        "<?xml version=\"1.0\"?><w:styles><w:style w:type=\"paragraph\" w:styleId=\"Contents1\">"
        "<w:name w:val=\"TOC 1\"/></w:style></w:styles>";
    // These lines have no PAGEREF field, so the paragraph style alone can mark them as contents.
    const std::string sLine = Para("Intro\t3", "<w:pStyle w:val=\"Contents1\"/>");
    ASSERT_EQ(1, ParseBody(styled, dir2, sLine + sLine + Para("Intro", "<w:outlineLvl w:val=\"0\"/>"),
                           {{"word/styles.xml", sStyles}}));
    EXPECT_EQ((std::vector<int32_t>{0, 1}), styled.m_vecContentStruct);
    EXPECT_EQ((std::vector<int32_t>{2}), styled.m_vecDocStruct);
}

TEST(DocxStyle, HeadersAndFootersByPartNumber) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // Parts are read by counting up from 1 until a number is missing. A part that exists but has
    // no paragraph, such as footer2, does not end the count.
    Entries parts = {
        {"word/header1.xml", HeaderPart(Para(u8"公司页眉"))},
        {"word/header2.xml", HeaderPart(Para(u8"公司页眉"))},   // same text: once
        {"word/header4.xml", HeaderPart(Para("never read"))},   // after the gap at 3
        {"word/footer1.xml", HeaderPart("<w:p><w:r><w:t>Page </w:t></w:r><w:r><w:t>1</w:t></w:r></w:p>")},
        {"word/footer2.xml", HeaderPart("<w:sectPr/>")},          // no paragraph
        {"word/footer3.xml", HeaderPart(Para("Last"))},
    };
    // ParseBody takes the entries by value and puts the document part in front of its own copy, so
    // the indexes into parts used below stay as written here.
    ASSERT_EQ(1, ParseBody(parser, dir, Para("body"), parts));
    ASSERT_EQ(1u, parser.m_vecHeadFooter[0].size());
    const _tParagraph& header = parser.m_vecHeadFooter[0][0];
    EXPECT_EQ(u8"公司页眉", header.text);
    EXPECT_EQ(PARA_LEVEL_HEADER, header.level);
    EXPECT_EQ(1, header.page_num);
    // Header and footer ids continue after "word/document.xml", part after part.
    uint32_t nDocSize = static_cast<uint32_t>(DocumentXml(Para("body")).size());
    // Ids are byte offsets, counted as if the parts were joined end to end. The first paragraph
    // follows "<w:hdr>", so its offset in the part is 7 and the id is nDocSize + 7.
    EXPECT_EQ(nDocSize + OffsetOf(HeaderPart(Para("")), "<w:p>"), header.id);
    // header2 counts with its full size although its repeated text was dropped. header4 was not
    // read and adds nothing.
    uint32_t nHeaders = static_cast<uint32_t>(parts[0].second.size() + parts[1].second.size());
    EXPECT_EQ(nDocSize + nHeaders + OffsetOf(parts[3].second, "<w:p>"), parser.m_vecHeadFooter[1][0].id);
    ASSERT_EQ(2u, parser.m_vecHeadFooter[1].size());
    EXPECT_EQ("Page 1", parser.m_vecHeadFooter[1][0].text);
    // page_num is the number in the part name, not the position in the vector: footer3 is the
    // second element and has 3.
    EXPECT_EQ(3, parser.m_vecHeadFooter[1][1].page_num);
    EXPECT_EQ(PARA_LEVEL_FOOTER, parser.m_vecHeadFooter[1][1].level);
    EXPECT_EQ(u8"公司页眉", std::string(parser.GetText(header.id)));
    EXPECT_EQ(PARA_LEVEL_HEADER, parser.GetLevel(header.id));

    std::vector<_tParagraph> all;
    parser.GetAllParagraph(all);
    // The body paragraph, one header and two footers, in that order.
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ("body", all[0].text);
    EXPECT_EQ("Last", all[3].text);
}

TEST(DocxStyle, LogoInHeaderComesFirstInTheBody) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // The picture is used in the header, but its id is resolved through the relations of the main
    // document.
    Entries parts = {
        {"word/_rels/document.xml.rels", Relations(Relation("rId9", "image", "media/logo.png"))},
        {"word/header1.xml", HeaderPart("<w:p><w:r><w:pict><v:imagedata r:id=\"rId9\" o:title=\"\"/></w:pict></w:r></w:p>")},
    };
    ASSERT_EQ(1, ParseBody(parser, dir, Para("body"), parts));
    ASSERT_EQ(1u, parser.m_vecFigure.size());
    EXPECT_EQ("media/logo.png", parser.m_vecFigure[0].figure_file);
    // The logo becomes a paragraph of its own with id 0, placed before the body text.
    ASSERT_EQ(2u, parser.m_vecParagraph.size());
    EXPECT_EQ(PARA_LEVEL_FIGURE, parser.m_vecParagraph[0].level);
    EXPECT_EQ(0u, parser.m_vecParagraph[0].id);
    // The header had nothing but the picture, so no header paragraph remains.
    EXPECT_TRUE(parser.m_vecHeadFooter[0].empty());
}
