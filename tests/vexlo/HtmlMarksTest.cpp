// The reviser's HTML form: revision marks, tips, the end list and links on
// cited standards, on small pages made by the test.

#include <gtest/gtest.h>

#include "Utility/Settings.h"
#include "VexloChecker/Reviser/DocReviser.h"
#include "VexloTestUtil.h"

namespace {

using vexlotest::Finding;

// Drives CDocReviser::ShowCheckInHtml on hand-written pages and compares the resulting HTML.
// Paragraph builds a page body, Mark loads pages and findings into the parser and the result list
// and runs the reviser, which rewrites the page texts in place, and Page reads them back. Findings
// reach their paragraph by its id, and their offsets count UTF-8 bytes of the paragraph's text,
// without tags. Most expectations are exact fragments, so spacing and line breaks in the expected
// strings matter.
const char* const kTipStart = u8"<span lang=EN-US\r\nstyle='font-size:9.0pt;line-height:150%;font-family:宋体;"
                              u8"mso-bidi-font-family:\r\n宋体;color:#00B050'>[提示信息:";

std::string Paragraph(uint32_t id, const std::string& sInner) {
    char sHead[96];
    // The id is written as eight upper-case hex digits, 0x10 as 00000010, the form used by mark
    // names and link targets. The result is 61 characters long, so it fits the buffer.
    snprintf(sHead, sizeof(sHead), "<p class=MsoNormal   name=\"%08X\" ><a name=\"%08X\"></a>", id, id);
    return sHead + sInner + "</p>\r\n";
}

class HtmlMarks : public checkertest::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // This text becomes the heading of the end list in WholeDocumentFindingsEndTheLastPage.
        Add("100.1", u8"审查意见汇总", 0, 0);
        Add("100.2", u8"宋体", 0, 0);
        // The message itself contains markup, so DocumentTextsStayText can see that tips are
        // escaped as well.
        Add("1.5.2", u8"<script>敏感</script>", 1, 10);
        m_parser.m_sFilename = "doc";
    }
    void TearDown() override {
        // The author is a global that one test sets; left in place, it would add a cite attribute
        // to the marks of later tests.
        g_sRevisionAuthor.clear();
        CatalogueTest::TearDown();
    }
    // Pages of (first id, body); marks every finding.
    void Mark(std::vector<std::pair<uint32_t, std::string>> pages, std::vector<_tCheckResult> findings,
              std::vector<_tKeyVal> standards = {}) {
        // Some tests call Mark twice, so the pages and findings of the previous call have to go
        // first.
        m_parser.m_vecHtmlText.clear();
        m_parser.m_vecPageParaID.clear();
        for (auto& p : pages) {
            // Both vectors run in parallel: entry k holds the id that starts page k and the body
            // of page k.
            m_parser.m_vecPageParaID.push_back(p.first);
            m_parser.m_vecHtmlText.push_back(p.second);
        }
        m_list.m_vecResult.clear();
        for (auto& f : findings) m_list.AddResult(f);
        // A failed ASSERT leaves Mark only; the calling test still goes on to its own checks.
        ASSERT_EQ(1, m_reviser.ShowCheckInHtml(&m_parser, &m_list, standards));
    }
    const std::string& Page(size_t k = 0) const { return m_parser.m_vecHtmlText[k]; }

    CDocxParser m_parser;
    CCheckResult m_list;
    CDocReviser m_reviser;
};

TEST_F(HtmlMarks, UpdateInsideOneRun) {
    Mark({{0x10, Paragraph(0x10, u8"<span>甲方签字</span>")}}, {Finding(0x10, 0, u8"甲方", u8"乙方")});
    const std::string& s = Page();
    // The time inside the mark is not predictable, so the fragments before and after it are
    // searched separately and their order is compared.
    size_t nDel = s.find("<span class=msoDel><del name=\"00000010-0-1.5.1\" datetime=\"");
    size_t nOld = s.find(u8"\">甲方</del></span><span class=msoIns><ins name=\"00000010-0-1.5.1\" datetime=\"");
    size_t nNew = s.find(u8"\">乙方</ins></span>" + std::string(kTipStart) + u8"文字需要修改(甲方->乙方)]</span>签字");
    ASSERT_NE(std::string::npos, nDel) << s;
    EXPECT_LT(nDel, nOld) << s;
    EXPECT_LT(nOld, nNew) << s;
    EXPECT_EQ(std::string::npos, s.find("cite=")) << "no author, no cite";
    EXPECT_NE(std::string::npos, vexlotest::HtmlText(s).find(u8"甲方乙方"));
}

TEST_F(HtmlMarks, DeletionOverThreePiecesAndAuthor) {
    g_sRevisionAuthor = "a\"b@example.org";
    // The old text starts one character into the span and ends inside the italic run, crossing two
    // tag borders. Each of the three pieces gets its own deletion and tip, which keeps the marks
    // nested within the page's elements.
    Mark({{0x10, Paragraph(0x10, u8"<span>建筑</span><b>设计</b><i>防火</i>规范")}},
         {Finding(0x10, 0, u8"筑设计防", "", 2, 2)});
    const std::string& s = Page();
    EXPECT_EQ(3, vexlotest::HtmlCount(s, "del")) << s;
    size_t nTips = 0;
    for (size_t p = s.find("</del></span>" + std::string(kTipStart)); p != std::string::npos;
         p = s.find("</del></span>" + std::string(kTipStart), p + 1))
        ++nTips;
    EXPECT_EQ(3u, nTips) << s;
    EXPECT_NE(std::string::npos, s.find(u8"<span>建<span class=msoDel>")) << s;
    // The quote in the author has to be escaped, or it would end the attribute early.
    EXPECT_NE(std::string::npos, s.find("cite=\"mailto:a&quot;b@example.org\"")) << s;
    EXPECT_EQ(0, vexlotest::HtmlCount(s, "ins"));
}

TEST_F(HtmlMarks, FieldFindingsAndEmptyOldValues) {
    // The font finding has no place in the text, so its mark and tip go to the end of the
    // paragraph. The second finding is about text but names no old value to look for.
    Mark({{0x10, Paragraph(0x10, u8"<span>甲方签字</span>") + Paragraph(0x20, u8"<span>乙方</span>")}},
         {Finding(0x10, 0, "Arial", u8"黑体", 0, 1, "1.1.1"), Finding(0x20, 0, "", u8"丙方", 2, 0)});
    const std::string& s = Page();
    EXPECT_NE(std::string::npos,
              s.find(u8"</ins></span>" + std::string(kTipStart) + u8"字体与模板不一致(Arial->黑体)]</span></p>"))
        << s;
    EXPECT_EQ(1, vexlotest::HtmlCount(s, "ins")) << "the text finding without an old value gets no mark";
}

TEST_F(HtmlMarks, ReferenceLinksToThePageOfItsParagraph) {
    _tCheckResult c = Finding(0x10, 0, u8"见图1", u8"见图2", 2, 3);
    c.new_para_id = 0x2B;
    // Page 1 starts at 0x2A and the target is 0x2B, so the page must be found by range, not by an
    // equal first id. Index 1 gives doc_1.htm, and the paragraph id becomes the anchor.
    Mark({{0x10, Paragraph(0x10, u8"<span>见图1</span>")}, {0x2A, Paragraph(0x2B, "x")}}, {c});
    EXPECT_NE(std::string::npos, Page().find(u8"<a href=\"doc_1.htm#0000002B\">见图2</a></ins>")) << Page();
}

TEST_F(HtmlMarks, DocumentTextsStayText) {
    // The page holds the old value in escaped form while the finding holds it raw, so the search
    // has to bridge the two.
    Mark({{0x10, Paragraph(0x10, "<span>x &lt;script&gt; y</span>")}},
         {Finding(0x10, 0, "<script>", "<script>alert(1)</script><sup>2</sup>", 2, 1, "1.5.2")});
    const std::string& s = Page();
    EXPECT_EQ(0, vexlotest::HtmlCount(s, "script")) << s;
    EXPECT_EQ(0, vexlotest::HtmlCount(s, "scr")) << s;  // not an alignment marker
    EXPECT_EQ(1, vexlotest::HtmlCount(s, "del")) << s;
    std::string sText = vexlotest::HtmlText(s);
    EXPECT_NE(std::string::npos, sText.find("<script>alert(1)")) << sText;
    EXPECT_NE(std::string::npos, sText.find(u8"[提示信息:<script>敏感</script>")) << sText;
}

TEST_F(HtmlMarks, SuperscriptBecomesSup) {
    // Offset 3 skips "100". The superscript tag is translated into HTML, unlike the script tags of
    // the test above, which stay visible text.
    Mark({{0x10, Paragraph(0x10, "<span>100m2</span>")}}, {Finding(0x10, 3, "m2", "m<superscript>2</superscript>")});
    EXPECT_NE(std::string::npos, Page().find("\">m<sup>2</sup></ins>")) << Page();
}

TEST_F(HtmlMarks, CharactersPastTheBmpAreFoundAsThePageWritesThem) {
    // 131072 is 0x20000 in decimal: the page writes the character as a numeric reference, the
    // finding as UTF-8 bytes.
    Mark({{0x10, Paragraph(0x10, u8"<span>&#131072;错误</span>")}}, {Finding(0x10, 0, u8"\U00020000错误", u8"正确")});
    EXPECT_EQ(1, vexlotest::HtmlCount(Page(), "del")) << Page();
    EXPECT_NE(std::string::npos, Page().find(u8"\">正确</ins>")) << Page();
}

TEST_F(HtmlMarks, TwoFindingsInOneParagraphAndDeletionSpanPerPage) {
    Mark({{0x10, Paragraph(0x10, u8"<span>一二三四</span>")}, {0x20, Paragraph(0x20, u8"<span>一二三四</span>")}},
         {Finding(0x10, 0, u8"一", u8"甲", 2, 2), Finding(0x10, 6, u8"三", u8"丙", 2, 2),
          Finding(0x20, 0, u8"一", u8"甲", 2, 2)});
    EXPECT_NE(std::string::npos, vexlotest::HtmlText(Page(0)).find(u8"一[提示信息:文字需要修改]二三[提示信息:文字需要修改]四"))
        << Page(0);
    // The same positions on another page are marked too.
    EXPECT_EQ(1, vexlotest::HtmlCount(Page(1), "del")) << Page(1);
}

TEST_F(HtmlMarks, WholeDocumentFindingsEndTheLastPage) {
    Mark({{0x10, Paragraph(0x10, "a")}, {0x20, Paragraph(0x20, "b")}},
         {Finding(kWholeDocument, 0, "", u8"缺少<结论>", 2, 0, "12.1"), Finding(0x10, 0, "", "", 2, 0)});
    EXPECT_EQ(std::string::npos, Page(0).find(u8"审查意见汇总"));
    const std::string& s = Page(1);
    size_t nHead = s.find(u8"color:#0070C0'>审查意见汇总</span>");
    ASSERT_NE(std::string::npos, nHead) << s;
    EXPECT_NE(std::string::npos, s.find(u8"color:red'>1.</span>", nHead)) << s;
    EXPECT_NE(std::string::npos, s.find(u8"缺少&lt;结论&gt;", nHead)) << s;
    for (const auto& r : m_list.m_vecResult)
        if (r.para_id == kWholeDocument) {
            // Page numbers count from 0, so the last of two pages is 1.
            EXPECT_EQ(1, r.page_num);
        }
}

TEST_F(HtmlMarks, CitedStandardSplitByATagIsOneLink) {
    // Offset 6 skips the two characters before "GB". The link opens inside the span and closes
    // inside the bold run, so both parts form one link that passes the whole number to searchRule.
    _tKeyVal standard(1, "GB 50016-2014", 0x10, 6, "", "");
    Mark({{0x10, Paragraph(0x10, u8"<span>依据GB 500</span><b>16-2014</b>执行")}}, {}, {standard});
    EXPECT_NE(std::string::npos,
              Page().find(u8"依据<a href=\"javascript:void(0)\" onclick=\"searchRule('GB 50016-2014')\">GB 500</span>"
                          u8"<b>16-2014</a></b>"))
        << Page();
    // The name sits in a script string inside an HTML attribute: the apostrophe takes a backslash
    // for the first, the double quote an entity for the second. The visible link text stays
    // unchanged.
    _tKeyVal quoted(1, "a'b\"c", 0x10, 0, "", "");
    Mark({{0x10, Paragraph(0x10, "<span>a'b\"c</span>")}}, {}, {quoted});
    EXPECT_NE(std::string::npos, Page().find("searchRule('a\\'b&quot;c')\">a'b\"c</a>")) << Page();
}

TEST_F(HtmlMarks, NoPagesNoMarks) {
    CDocxParser empty;
    _tCheckResult f = Finding(0x10, 0, "a", "b");
    m_list.AddResult(f);
    // Mark expects a result of 1, so this case calls the reviser directly; the finding keeps page
    // number 0.
    EXPECT_EQ(-1, m_reviser.ShowCheckInHtml(&empty, &m_list, {}));
    EXPECT_EQ(0, m_list.m_vecResult[0].page_num);
}

}  // namespace
