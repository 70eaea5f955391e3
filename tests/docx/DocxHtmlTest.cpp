// Marking the converter's web page with paragraph ids, cutting it into pages
// and writing the pages, on small hand-written pages.

#include <gtest/gtest.h>

#include "CodeTrans/CodeTrans.h"
#include "DocxTestUtil.h"
#include "Docx/DocxParser.h"
#include "TestSupport.h"

using docxtest::Para;
using docxtest::ParseBody;

namespace {

// Formats an id as the marks in the page do, as eight upper-case hex digits with leading zeros:
// 0x100 gives 00000100.
std::string Id(uint32_t id) {
    char s[16];
    snprintf(s, sizeof(s), "%08X", id);
    return s;
}

// Writes the page the converter would write (GBK, Word's layout) and marks it.
int Mark(CDocxParser& parser, const qvtest::TempDir& dir, const std::string& sBody, const char* sPrefix = nullptr) {
    // The page goes into the folder that ParseBody was given, as doc.htm, so ParseBody has to run
    // first. The bytes are converted to GBK to agree with the charset that the page declares.
    std::string sPage = "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">"
                        "<style>p.MsoNormal{margin:0} span.x{}</style></head><body lang=ZH-CN>"
                        "<div class=WordSection1>" + sBody + "</div></body></html>";
    std::string sGbk;
    UTF8ToANSI(sPage.c_str(), sGbk);
    qvtest::WriteAll(dir.File("doc.htm"), sGbk);
    return parser.GenerateDocHtm(sPrefix);
}

bool Marked(const CDocxParser& parser, const _tParagraph& para) {
    // Two marks are needed: the name attribute on the element and an empty anchor inside it. The
    // space after the closing quote in the first search keeps the anchor, where a bracket follows
    // the quote, from counting as the attribute.
    return parser.m_sHtmlText.find(" name=\"" + Id(para.id) + "\" ") != std::string::npos &&
           parser.m_sHtmlText.find("<a name=\"" + Id(para.id) + "\"></a>") != std::string::npos;
}

// Page numbers of the navigation bar of a page file.
std::vector<int> NavNumbers(const std::string& sPage) {
    std::vector<int> v;
    size_t nNav = sPage.find("<div class=\"page_normal\">");
    // A page without a navigation bar gives an empty list.
    if (nNav == std::string::npos) return v;
    // Each number is the text of a link: ">12</a>".
    for (size_t p = sPage.find("</a>", nNav); p != std::string::npos; p = sPage.find("</a>", p + 4)) {
        // Steps back from the closing tag to the bracket that ends the opening tag. For ">12</a>"
        // the text between them is "12".
        size_t nStart = sPage.rfind('>', p - 1) + 1;
        std::string sText = sPage.substr(nStart, p - nStart);
        // Links whose text is not made of digits alone are passed over, so other links after the
        // bar's start do not disturb the list.
        if (!sText.empty() && sText.find_first_not_of("0123456789") == std::string::npos) v.push_back(std::stoi(sText));
    }
    return v;
}

}  // namespace

TEST(DocxHtml, ElementKinds) {
    CDocxParser parser;
    std::string s = "<head><hr><h2 class=x>T</h2><p class=a>p</p><table><tr></tr></table>";
    // Starts at a value that no expected kind has, so the checks below prove that the call set it.
    int nType = -1;
    size_t nPos = parser.GetParaStart(s, 0, nType);
    EXPECT_EQ(s.find("<h2"), nPos);
    // The kind is 0 for a paragraph, 1 for a table and the level plus one for a heading, so h2
    // gives 3. The head and hr tags in front also begin with "<h" but are not taken for headings.
    EXPECT_EQ(3, nType);
    EXPECT_EQ(s.find("</h2"), parser.GetParaEnd(s, nPos, nType));
    // The search goes on from the closing tag of the element before; from its start it would find
    // the same element again.
    nPos = parser.GetParaStart(s, s.find("</h2"), nType);
    EXPECT_EQ(s.find("<p "), nPos);
    EXPECT_EQ(0, nType);
    nPos = parser.GetParaStart(s, s.find("</p>"), nType);
    EXPECT_EQ(s.find("<table"), nPos);
    EXPECT_EQ(1, nType);
    EXPECT_EQ(s.find("</table>"), parser.GetParaEnd(s, nPos, nType));
    // With no element left the position is npos, which is how a caller knows that the page is
    // finished.
    EXPECT_EQ(std::string::npos, parser.GetParaStart(s, s.find("</table>"), nType));
}

TEST(DocxHtml, HeadingLevelsOutsideOneToNineAreNoHeadings) {
    CDocxParser parser;
    // Levels 1 to 9 give kinds 2 to 10. For 2147483647, the largest 32-bit int, level plus one
    // would not even fit, so the range must be checked before adding. The last case has a tag cut
    // off by the end of the text and is still read as a heading.
    struct Case {
        const char* sPage;
        int nType;  // 0: the paragraph after wins
    } cases[] = {{"<h2147483647>x</h2147483647><p a>y</p>", 0},
                 {"<h10>x</h10><p a>y</p>", 0},
                 {"<h0>x</h0><p a>y</p>", 0},
                 {"<h9>x</h9><p a>y</p>", 10},
                 {"<h1", 2}};
    for (const Case& c : cases) {
        const std::string s = c.sPage;
        int nType = -1;
        const size_t nPos = parser.GetParaStart(s, 0, nType);
        EXPECT_EQ(c.nType, nType) << s;
        // A rejected heading is skipped and the paragraph behind it is found; an accepted one
        // starts the page, at position 0.
        EXPECT_EQ(c.nType == 0 ? s.find("<p ") : 0u, nPos) << s;
    }
}

TEST(DocxHtml, ParagraphsAreMarkedInOrder) {
    qvtest::TempDir dir;
    CDocxParser parser;
    ASSERT_EQ(1, ParseBody(parser, dir,
                           Para("Alpha one") + Para("Boxed words") + Para(u8"第二段文字") + Para("Gamma three") +
                               Para("item", "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr>")));
    ASSERT_EQ(5u, parser.m_vecParagraph.size());
    // The level is set by hand after parsing. The page does contain the same words, so only the
    // level can keep this paragraph from being marked.
    parser.m_vecParagraph[1].level = PARA_LEVEL_TXTBOX;
    ASSERT_GE(parser.m_vecParagraph[4].numPtr, 1);
    // The third element is blank and the fourth matches no paragraph. Neither may use up a
    // paragraph of the model, or the ones after them would go unmarked.
    ASSERT_EQ(1, Mark(parser, dir,
                      "<p class=MsoNormal>Alpha one</p>"
                      "<p class=MsoNormal>Boxed words</p>"
                      "<p class=MsoNormal>   </p>"
                      "<p class=MsoNormal>Nothing like any of them</p>"
                      u8"<h2><span style='font-size:10.5pt;font-family:宋体'>第二段文字</span></h2>"
                      "<p class=MsoNormal>Gamma three</p>"
                      "<p class=MsoListParagraph>1. item</p>"));
    const auto& body = parser.m_vecParagraph;
    EXPECT_TRUE(Marked(parser, body[0]));
    EXPECT_FALSE(Marked(parser, body[1]));  // text boxes are not in the flow
    EXPECT_TRUE(Marked(parser, body[2]));
    EXPECT_TRUE(Marked(parser, body[3]));   // after an element that matched nothing
    EXPECT_TRUE(Marked(parser, body[4]));
    // The numbered paragraph shows its number; the heading's span its font.
    EXPECT_EQ("1. item", body[4].text);
    EXPECT_EQ(u8"宋体", body[2].font);
    // Sizes are kept in half-points, so 10.5pt becomes 21.
    EXPECT_EQ(21, body[2].font_size);
    // The name goes in directly behind the tag's own name, in front of the attributes already
    // there, and the anchor becomes the first thing inside the element.
    std::string sMark = "<p    name=\"" + Id(body[0].id) + "\" class=MsoNormal><a name=\"" + Id(body[0].id) + "\"></a>Alpha";
    EXPECT_NE(std::string::npos, parser.m_sHtmlText.find(sMark));
    EXPECT_NE(std::string::npos, parser.m_sHtmlText.find("<h2   name=\"" + Id(body[2].id) + "\" >"));
    // The page was read as GBK; the stored text is UTF-8, and its declared charset has to change
    // with it.
    EXPECT_NE(std::string::npos, parser.m_sHtmlText.find("charset=utf-8"));
    // The body is one short section: one page, starting at the first mark.
    ASSERT_EQ(1u, parser.m_vecPageParaID.size());
    EXPECT_EQ(body[0].id, parser.m_vecPageParaID[0]);
    EXPECT_NE(std::string::npos, parser.m_sHtmlPrefix.find("css/left_nav4.css"));
    // The added style rules stand before the page's own. Both selectors have the same specificity,
    // so in CSS the later rule, the page's, wins.
    EXPECT_LT(parser.m_sHtmlPrefix.find("span.msoIns"), parser.m_sHtmlPrefix.find("span.x"));
}

TEST(DocxHtml, TextsWithEntitiesAreMarked) {
    // The model keeps entities; the page shows them decoded.
    qvtest::TempDir dir;
    CDocxParser parser;
    auto cell = [](const std::string& s) { return "<w:tbl><w:tr><w:tc>" + Para(s) + "</w:tc></w:tr></w:tbl>"; };
    ASSERT_EQ(1, ParseBody(parser, dir,
                           Para(u8"一A&amp;B错误") + Para(u8"二P&lt;0.05错误") + Para(u8"五&quot;双引号&quot;") +
                               cell(u8"表&amp;格")));
    // Makes sure that the model really holds the undecoded entity; otherwise the match below would
    // prove nothing about decoding.
    ASSERT_EQ(u8"一A&amp;B错误", parser.m_vecParagraph[0].text);
    ASSERT_EQ(1, Mark(parser, dir,
                      u8"<p class=MsoNormal>一A&amp;B错误</p><p class=MsoNormal>二P&lt;0.05错误</p>"
                      u8"<p class=MsoNormal>五&quot;双引号&quot;</p>"
                      u8"<table><tr><td width=10><p class=MsoNormal>表&amp;格</p></td></tr></table>"));
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Marked(parser, parser.m_vecParagraph[i])) << i;
    // Cell text is matched with its entities as well, not just body text.
    EXPECT_TRUE(Marked(parser, parser.m_vecTable[0].rows[0][0][0]));
}

TEST(DocxHtml, ElementIsMatchedOnlyWithinTheNextFiftyParagraphs) {
    // The element names body paragraph n; an element for paragraph 0 follows.
    const std::pair<int, bool> cases[] = {{49, true}, {50, false}};
    for (const auto& c : cases) {
        qvtest::TempDir dir;
        CDocxParser parser;
        std::string sBody;
        // Sixty paragraphs reach beyond the window. Starting at 1000 gives them numbers of equal
        // length, so no text is the beginning of another.
        for (int i = 0; i < 60; ++i) sBody += Para(std::to_string(1000 + i) + " line");
        ASSERT_EQ(1, ParseBody(parser, dir, sBody));
        ASSERT_EQ(1, Mark(parser, dir,
                          "<p class=MsoNormal>" + std::to_string(1000 + c.first) +
                              " line</p><p class=MsoNormal>1000 line</p>"));
        EXPECT_EQ(c.second, Marked(parser, parser.m_vecParagraph[c.first])) << c.first;
        // Past paragraph n the cursor no longer reaches paragraph 0.
        EXPECT_EQ(!c.second, Marked(parser, parser.m_vecParagraph[0])) << c.first;
    }
}

TEST(DocxHtml, TableCellsAreMarkedWithTheirIds) {
    qvtest::TempDir dir;
    CDocxParser parser;
    auto cell = [](const std::string& s) { return "<w:tc>" + Para(s) + "</w:tc>"; };
    std::string table = "<w:tbl><w:tr>" + cell("a1") + cell("b1") + "</w:tr><w:tr>" + cell("a2") + cell("b2") +
                        "</w:tr></w:tbl>";
    ASSERT_EQ(1, ParseBody(parser, dir, Para("before") + table + Para("after")));
    ASSERT_EQ(1u, parser.m_vecTable.size());
    // The page has the same two by two cells in the same order as the package, each with one
    // paragraph.
    auto td = [](const std::string& s) { return "<td width=10><p class=MsoNormal>" + s + "</p></td>"; };
    ASSERT_EQ(1, Mark(parser, dir,
                      "<p class=MsoNormal>before</p><table><tr>" + td("a1") + td("b1") + "</tr><tr>" + td("a2") +
                          td("b2") + "</tr></table><p class=MsoNormal>after</p>"));
    for (const auto& row : parser.m_vecTable[0].rows)
        for (const auto& c : row) EXPECT_TRUE(Marked(parser, c[0])) << c[0].text;
    // The body goes on behind the table: passing its cells must not lose the place of the next
    // body paragraph.
    EXPECT_TRUE(Marked(parser, parser.m_vecParagraph.back()));
    // The table counter has moved past the single table.
    EXPECT_EQ(1u, parser.m_nTableIndex);
}

TEST(DocxHtml, ImageSourcesTakeTheLinkPrefix) {
    // A web prefix gets one slash before the file name, whether or not it ends with one. The bare
    // prefix "x" is joined directly, and a quote in a prefix is escaped so that it cannot end the
    // attribute. The data-src attribute must stay as it is.
    struct Case {
        const char* prefix;
        const char* expected;
    } cases[] = {{"http://h/img", "<img src=\"http://h/img/a.png\"><img data-src=\"b.png\">"},
                 {"http://h/img/", "<img src=\"http://h/img/a.png\"><img data-src=\"b.png\">"},
                 {"x", "<img src=\"xa.png\"><img data-src=\"b.png\">"},
                 {"http://h/\"q", "<img src=\"http://h/&quot;q/a.png\"><img data-src=\"b.png\">"}};
    for (const Case& c : cases) {
        qvtest::TempDir dir;
        CDocxParser parser;
        ASSERT_EQ(1, ParseBody(parser, dir, Para("text")));
        Mark(parser, dir, "<p class=MsoNormal>text<img src=\"a.png\"><img data-src=\"b.png\"></p>", c.prefix);
        EXPECT_NE(std::string::npos, parser.m_sHtmlText.find(c.expected)) << c.prefix;
    }
}

TEST(DocxHtml, NavigationBarOfTwentyPages) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // No package is parsed here; the fields that writing the pages needs are filled by hand. The
    // files come out beside the unpack folder, as doc_0.htm, doc_1.htm and so on.
    parser.m_sPath = dir.File("doc_unzip");
    parser.m_sFilename = "doc";
    parser.m_sHtmlPrefix = "<html><body>";
    for (uint32_t k = 0; k < 20; ++k) {
        parser.m_vecHtmlText.push_back("<p>page " + std::to_string(k) + "</p>");
        // Page k begins with id 0x100 * (k + 1), so page 0 starts at 0x100 and page 19 at 0x1400.
        // Both lists must have one entry per page.
        parser.m_vecPageParaID.push_back(0x100 * (k + 1));
    }
    ASSERT_STREQ(dir.File("doc_0.htm").c_str(), parser.OutputHtmlPages());
    // The page here counts from 0 and the numbers in the bar from 1. Page 8 is shown as 9, with
    // five numbers before it and four after, 4 to 13. Page 12 is shown as 13 within 11 to 17, and
    // from page 15 on the bar ends at 20.
    struct Case {
        int page, first, last;
    } cases[] = {{0, 1, 10}, {8, 4, 13}, {12, 11, 17}, {15, 11, 20}, {19, 11, 20}};
    for (const Case& c : cases) {
        std::string sPage = qvtest::ReadAll(dir.File("doc_" + std::to_string(c.page) + ".htm"));
        std::vector<int> expected;
        for (int i = c.first; i <= c.last; ++i) expected.push_back(i);
        EXPECT_EQ(expected, NavNumbers(sPage)) << c.page;
        // The first page has no link back and the last one no link forward.
        EXPECT_EQ(c.page > 0, sPage.find("page_prev") != std::string::npos) << c.page;
        EXPECT_EQ(c.page < 19, sPage.find("page_next") != std::string::npos) << c.page;
        EXPECT_NE(std::string::npos, sPage.find("<a href=\"#\" class=\"page_current\">" + std::to_string(c.page + 1)));
    }
    // An id belongs to the last page whose first id is not above it. 0x800 opens page 7 and 0x8FF
    // is still below 0x900, the start of page 8. An id before the first page gives 0, and one
    // beyond them all gives the last page, 19.
    EXPECT_EQ(0, parser.GetPageNum(0x50));
    EXPECT_EQ(0, parser.GetPageNum(0x100));
    EXPECT_EQ(7, parser.GetPageNum(0x800));
    EXPECT_EQ(7, parser.GetPageNum(0x8FF));
    EXPECT_EQ(19, parser.GetPageNum(0xFFFFFFFF));

    // One page has no bar; no page texts give the single file.
    parser.m_vecHtmlText.resize(1);
    parser.m_vecPageParaID.resize(1);
    parser.OutputHtmlPages();
    EXPECT_EQ(std::string::npos, qvtest::ReadAll(dir.File("doc_0.htm")).find("page_normal"));
    parser.m_vecHtmlText.clear();
    parser.m_vecPageParaID.clear();
    parser.m_sHtmlText = "<html>whole</html>";
    EXPECT_STREQ(dir.File("doc.htm").c_str(), parser.OutputHtmlPages());
    // The single file has no page number in its name, and the UTF-8 byte-order mark is put in
    // front of the text.
    EXPECT_EQ("\xEF\xBB\xBF<html>whole</html>", qvtest::ReadAll(dir.File("doc.htm")));
    // Without a page list the lookup falls back to page 0.
    EXPECT_EQ(0, parser.GetPageNum(5));
}

TEST(DocxHtml, LongSectionsAreCutOutsideTables) {
    CDocxParser parser;
    // Marked paragraphs of about 1,000 bytes, with a table of marked cells
    // that spans the first cut point.
    auto para = [](uint32_t id) {
        // One such paragraph is 1,008 bytes: 22 for the opening tag, 980 of text and 6 for the
        // end.
        return "<p   name=\"" + Id(id) + "\" >" + std::string(980, 'x') + "</p>\r\n";
    };
    std::string sBody;
    uint32_t id = 0x100;
    // These 95 paragraphs end at 95,760 bytes and the 20 rows behind them reach past 116,000, so a
    // cut at about 100 KB would fall inside the table.
    for (int i = 0; i < 95; ++i) sBody += para(id++);
    sBody += "<table>";
    for (int i = 0; i < 20; ++i) sBody += "<tr><td >" + para(id++) + "</td></tr>";
    sBody += "</table>";
    for (int i = 0; i < 150; ++i) sBody += para(id++);
    parser.m_sHtmlText = "<html><head></head><body><div class=WordSection1>" + sBody + "</div></body></html>";
    ASSERT_EQ(1, parser.PageSegment());
    ASSERT_GE(parser.m_vecHtmlText.size(), 2u);
    std::string sJoined;
    for (size_t k = 0; k < parser.m_vecHtmlText.size(); ++k) {
        const std::string& sPage = parser.m_vecHtmlText[k];
        sJoined += sPage;
        // Equal counts of opening and closing tags on a page mean that no cut went through a
        // table.
        size_t nOpen = 0, nClose = 0;
        for (size_t p = sPage.find("<table"); p != std::string::npos; p = sPage.find("<table", p + 1)) ++nOpen;
        for (size_t p = sPage.find("</table>"); p != std::string::npos; p = sPage.find("</table>", p + 1)) ++nClose;
        EXPECT_EQ(nOpen, nClose) << "page " << k;
        if (k > 0) {
            // The first ids have to rise from page to page, because GetPageNum finds a page by
            // comparing ids.
            EXPECT_GT(parser.m_vecPageParaID[k], parser.m_vecPageParaID[k - 1]);
        }
    }
    // Nothing lost or repeated between the pages.
    EXPECT_EQ(sBody + "</div>", sJoined);
    EXPECT_EQ(0x100u, parser.m_vecPageParaID[0]);
    // The first cut comes before the paragraph ahead of the table, which
    // starts past the first 100 KB.
    EXPECT_GE(parser.m_vecHtmlText[0].size(), 90000u);
    EXPECT_EQ(std::string::npos, parser.m_vecHtmlText[0].find("<table"));
}

TEST(DocxHtml, PagesOfTheDocumentBeforeNeverPassForTheNext) {
    qvtest::TempDir first, second;
    CDocxParser parser;
    ASSERT_EQ(1, ParseBody(parser, first, Para("first document")));
    ASSERT_EQ(1, Mark(parser, first, "<p class=MsoNormal>first document</p>"));
    ASSERT_EQ(1u, parser.m_vecHtmlText.size());
    // Saves the model as doc.xml beside the document; the loads below read this file.
    ASSERT_NE(nullptr, parser.GetXMLFile(0));
    // Its own saved model keeps them.
    EXPECT_GT(parser.LoadDocResult(first.File("doc.xml").c_str()), 0u);
    EXPECT_EQ(1u, parser.m_vecHtmlText.size());

    // The next package has no web page (its converter failed): no pages.
    ASSERT_EQ(1, ParseBody(parser, second, Para("second document")));
    // Parsing another package with the same parser has to clear the page texts, the page ids and
    // the marked text alike.
    EXPECT_TRUE(parser.m_vecHtmlText.empty());
    EXPECT_TRUE(parser.m_vecPageParaID.empty());
    EXPECT_EQ(std::string::npos, parser.m_sHtmlText.find("first document"));
    ASSERT_NE(nullptr, parser.GetXMLFile(0));
    EXPECT_NE(std::string::npos, qvtest::ReadAll(second.File("doc.xml")).find("<pages_paraID></pages_paraID>"));

    // A saved document loaded into a parser that paged another one.
    CDocxParser used;
    ASSERT_EQ(1, ParseBody(used, second, Para("other document")));
    ASSERT_EQ(1, Mark(used, second, "<p class=MsoNormal>other document</p>"));
    ASSERT_EQ(1u, used.m_vecHtmlText.size());
    EXPECT_GT(used.LoadDocResult(first.File("doc.xml").c_str()), 0u);
    // A saved model stores the pages' first ids but not their texts. The texts of the other
    // document must therefore go, while one page id comes in from the file.
    EXPECT_TRUE(used.m_vecHtmlText.empty());
    ASSERT_EQ(1u, used.m_vecPageParaID.size());
    // Page lookup works from the loaded ids alone, without any page text.
    EXPECT_EQ(parser.GetPageNum(0), used.GetPageNum(used.m_vecPageParaID[0]));
}

TEST(DocxHtml, PictureParagraphKeepsItsIdAnchorRightBehindItsTag) {
    qvtest::TempDir dir;
    CDocxParser parser;
    std::string body = "<w:p><w:r><w:t>before</w:t></w:r>"
                       "<w:r><w:drawing><a:blip r:embed=\"rId5\"/></w:drawing></w:r></w:p>";
    // The relations part is needed to resolve rId5 to a picture file.
    ASSERT_EQ(1, ParseBody(parser, dir, body,
                           {{"word/_rels/document.xml.rels",
                             docxtest::Relations(docxtest::Relation("rId5", "image", "media/image1.png"))}}));
    // One source paragraph gives two entries: the figure comes first, and the paragraph with the
    // text follows, although the text stands before the picture.
    ASSERT_EQ(2u, parser.m_vecParagraph.size());
    ASSERT_EQ(PARA_LEVEL_FIGURE, parser.m_vecParagraph[0].level);
    ASSERT_EQ(1, Mark(parser, dir, "<p class=MsoNormal>before<img src=\"a.png\"></p>"));
    // Marked one after the other: the paragraph's marks go in front of the figure's.
    std::string sId = Id(parser.m_vecParagraph[1].id);
    // Each mark is inserted right behind the tag name, so the one added last stands first. The
    // same holds for the anchors inside the element.
    EXPECT_NE(std::string::npos,
              parser.m_sHtmlText.find("<p    name=\"" + sId + "\"  name=\"Figure0\" class=MsoNormal><a name=\"" + sId +
                                      "\"></a><a name=\"Figure0\"></a>before<img"))
        << parser.m_sHtmlText;
}
