// The reviser's Word form: edits of "word/document.xml" by field, the new
// package beside the document, and the reports it refuses.

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include "Utility/Global.h"
#include "Utility/Num2FontSize.h"
#include "Utility/PathUtility.h"
#include "VexloChecker/Checker/CheckerObjects.h"
#include "VexloChecker/Reviser/DocReviser.h"
#include "VexloTestUtil.h"

namespace {

using docxtest::Para;
using vexlotest::Finding;

// Drives the reviser from findings to a new Word package and checks the XML inside. A test parses
// a small body, builds findings whose ids are byte positions in that XML, and hands them to
// Revise, which writes a report, runs the reviser on it and unpacks the document part. Parse has
// to come before Id and Revise, which use the XML and parser state it leaves. Tests that need a
// special file name read the document through the parser themselves and take ids from its
// paragraphs. The reviser answers with the new path, or with an empty string when it refuses or
// fails.
class Reviser : public checkertest::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // This text heads the list of whole-document findings that is added after the last
        // paragraph; another test replaces it with damaged bytes.
        Add("100.1", u8"审查意见汇总", 0, 0);
        Add("100.2", u8"宋体", 0, 0);
    }

    // Parses the body and remembers the package's parts.
    void Parse(const std::string& sBody) {
        m_sXml = docxtest::DocumentXml(sBody);
        ASSERT_GT(docxtest::ParseBody(m_parser, m_dir, sBody), 0);
    }
    uint32_t Id(const std::string& sPattern, int n = 0) const {
        return docxtest::OffsetOf(m_sXml, sPattern, n) + 3;  // body ids: the "p" of "<w:p"
    }
    // Revises with the findings; the new document's "word/document.xml".
    std::string Revise(std::vector<_tCheckResult> findings, std::string* pPath = nullptr) {
        CCheckResult list;
        for (auto& f : findings) list.AddResult(f);
        std::string sReport = vexlotest::WriteReport(m_parser, list);
        std::string sNew = m_reviser.Revise(sReport.c_str());
        // The path goes out before the empty check, so a caller sees a failed revision as an empty
        // path too.
        if (pPath) *pPath = sNew;
        if (sNew.empty()) return "";
        return vexlotest::ZipEntries(sNew)["word/document.xml"];
    }

    qvtest::TempDir m_dir;
    CDocxParser m_parser;
    CDocReviser m_reviser;
    std::string m_sXml;
};

TEST_F(Reviser, TextEditsByReviseType) {
    struct Case {
        int nType;
        const char* sOld;
        const char* sNew;
        const char* sExpect;
    } cases[] = {
        {1, u8"甲方", u8"乙方", u8"<w:t>乙方签字</w:t>"},
        {0, u8"签字", u8"盖章", u8"<w:t>甲方盖章签字</w:t>"},
        {2, u8"签字", "", u8"<w:t>甲方</w:t>"},
        {1, "", u8"乙方", u8"<w:t>甲方签字</w:t>"},  // no anchor: not applied
        {1, u8"A&B", u8"<x>", u8"<w:t>甲方签字</w:t>"},
        {1, u8"签字", "??", u8"<w:t>甲方签字</w:t>"},  // no text proposed: left as it is
        {0, u8"签字", "??", u8"<w:t>甲方签字</w:t>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sOld);
        // The parser belongs to the fixture and lives through the whole loop, so the previous
        // case's document is cleared first.
        m_parser.Reset();
        Parse(Para(u8"甲方签字"));
        // Offsets count UTF-8 bytes, not characters: "甲方" takes two times three bytes, so "签字"
        // starts at 6.
        uint32_t nOffset = std::string(c.sOld) == u8"签字" ? 6 : 0;
        std::string sXml = Revise({Finding(Id("<w:p>"), nOffset, c.sOld, c.sNew, 2, c.nType)});
        EXPECT_NE(std::string::npos, sXml.find(c.sExpect)) << sXml;
    }
}

// Findings carry plain text while the document part holds entities, so "A&B" has to match
// "A&amp;B" in the XML, and the new text has to be escaped on its way in. The escaped "<b>" behind
// the edit must come through untouched.
TEST_F(Reviser, EscapesNewTextsAndFindsEscapedOldTexts) {
    struct Case {
        const char* sNew;
        const char* sExpect;
    } cases[] = {
        {"<script>\"x\"", "<w:t>&lt;script&gt;&quot;x&quot; &lt;b&gt; c</w:t>"},
        // Only alignment markers become runs; another tag pair stays text.
        {"<script>y</script>", "<w:t>&lt;script&gt;y&lt;/script&gt; &lt;b&gt; c</w:t>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sNew);
        m_parser.Reset();
        Parse(Para("A&amp;B &lt;b&gt; c"));
        std::string sXml = Revise({Finding(Id("<w:p>"), 0, "A&B", c.sNew, 2, 1)});
        EXPECT_NE(std::string::npos, sXml.find(c.sExpect)) << sXml;
        EXPECT_EQ(std::string::npos, sXml.find("vertAlign")) << sXml;
    }
}

// The paragraph is 12 bytes long, so 20 is just past its end; the other values sit on both sides
// of the signed 32-bit limit and at the unsigned maximum, where adding to an offset could wrap.
// "甲方" does stand at 0, so a search that wrapped or fell back to the start would show up as an
// edit.
TEST_F(Reviser, OffsetsPastTheParagraphFindNothing) {
    for (uint32_t nOffset : {20u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(nOffset);
        m_parser.Reset();
        Parse(Para(u8"甲方签字"));
        std::string sXml = Revise({Finding(Id("<w:p>"), nOffset, u8"甲方", u8"乙方")});
        EXPECT_NE(std::string::npos, sXml.find(u8"<w:t>甲方签字</w:t>")) << sXml;
    }
}

// Replacing "一二" first would grow the text from 6 to 9 bytes there and move "四五" from 9 to 12.
// Working from the higher offset down keeps the lower offset right.
TEST_F(Reviser, TwoFindingsInOneParagraphFromTheHigherOffset) {
    Parse(Para(u8"一二三四五六"));
    uint32_t id = Id("<w:p>");
    std::string sXml = Revise({Finding(id, 0, u8"一二", u8"甲乙丙"), Finding(id, 9, u8"四五", u8"丁")});
    EXPECT_NE(std::string::npos, sXml.find(u8"<w:t>甲乙丙三丁六</w:t>")) << sXml;
}

// The old text "设计" is split between the runs, one character in each. The first run just loses its
// part, and the whole new text goes into the second, where it takes on that run's bold. The offset
// is 0 although the old text starts at byte 6, so it need not point exactly at the match.
TEST_F(Reviser, OldTextOverTwoRunsLandsInTheSecond) {
    Parse(u8"<w:p><w:r><w:t>建筑设</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>计规范</w:t></w:r></w:p>");
    std::string sXml = Revise({Finding(Id("<w:p>"), 0, u8"设计", u8"防火")});
    EXPECT_NE(std::string::npos, sXml.find(u8"<w:t>建筑</w:t>")) << sXml;
    EXPECT_NE(std::string::npos, sXml.find(u8"<w:b/></w:rPr><w:t>防火规范</w:t>")) << sXml;
}

// A superscript marker cuts the run into three: the text before it, the raised text, and the rest.
// The third run is written even when nothing follows, which is why the first case ends in an empty
// text element. In the last case the old raised "2" is emptied but its run stays, since the new
// raised run already carries the "2".
TEST_F(Reviser, SuperscriptBecomesARunOfItsOwn) {
    // XML readers may drop blanks at the edge of a text element without this attribute, so the
    // pieces made by a cut carry it; the piece before the cut keeps its original tag.
    const char* sPreserve = "<w:t xml:space=\"preserve\">";
    struct Case {
        const char* sBody;
        const char* sOld;
        const char* sNew;
        std::string sExpect;
    } cases[] = {
        {u8"<w:p><w:r><w:t>面积100m2</w:t></w:r></w:p>", "m2", "m<superscript>2</superscript>",
         u8"<w:t>面积100m</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>" +
             std::string(sPreserve) + "2</w:t></w:r><w:r>" + sPreserve + "</w:t>"},
        // The runs the marker makes keep the run's own formatting, the
        // alignment in its place among the properties.
        {u8"<w:p><w:r><w:rPr><w:b/><w:sz w:val=\"28\"/><w:lang w:val=\"en-US\"/></w:rPr>"
         u8"<w:t>面积10m2的房间</w:t></w:r></w:p>",
         "m2", "m<superscript>2</superscript>",
         u8"<w:t>面积10m</w:t></w:r><w:r><w:rPr><w:b/><w:sz w:val=\"28\"/><w:vertAlign w:val=\"superscript\"/>"
         u8"<w:lang w:val=\"en-US\"/></w:rPr>" +
             std::string(sPreserve) + u8"2</w:t></w:r><w:r><w:rPr><w:b/><w:sz w:val=\"28\"/>" +
             u8"<w:lang w:val=\"en-US\"/></w:rPr>" + sPreserve + u8"的房间</w:t>"},
        // Over a plain run and a raised one, the new text's plain part stays
        // in the plain run.
        {u8"<w:p><w:r><w:t>面积10m</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
         u8"<w:t>2</w:t></w:r></w:p>",
         "10m<superscript>2</superscript>", "20m<superscript>2</superscript>",
         u8"<w:t>面积20m</w:t></w:r><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>" +
             std::string(sPreserve) + "2</w:t></w:r><w:r>" + sPreserve + "</w:t></w:r><w:r><w:rPr>" +
             "<w:vertAlign w:val=\"superscript\"/></w:rPr><w:t></w:t>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sBody);
        m_parser.Reset();
        Parse(c.sBody);
        // Byte 6 is just behind "面积". In the first case "m2" starts at 9 and in the second at 8,
        // so the match is looked for beyond the given offset.
        std::string sXml = Revise({Finding(Id("<w:p>"), 6, c.sOld, c.sNew)});
        EXPECT_NE(std::string::npos, sXml.find(c.sExpect)) << sXml;
    }
}

// Field 0 edits the font, 1 the size, 3 the paragraph style and 4 the line spacing. Sizes in the
// XML are half-points and may be given by name or number: "小四" is 24, while an unknown old name
// changes nothing. Line spacing is multiplied by 20, so "20" becomes 400, and an old "15" still
// fits 310, which is 15.5. Neighbouring values such as the kerning of 24 or the spacing before
// must stay.
TEST_F(Reviser, FieldEdits) {
    CNum2FontSize sizes;
    sizes.m_mapName2FontSize[u8"小四"] = 24;
    sizes.m_mapName2FontSize[u8"四号"] = 28;
    // The global points at a local object, so it is valid only until this test returns.
    g_pNum2FontSize = &sizes;
    struct Case {
        const char* sBody;
        int nField, nType;
        const char* sOld;
        const char* sNew;
        const char* sExpect;
        const char* sAbsent;
    } cases[] = {
        {"<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr><w:t>x</w:t></w:r></w:p>", 0, 1, "Arial", u8"黑体",
         u8"<w:rFonts  w:eastAsia=\"黑体\" w:ascii=\"黑体\"/>", "Arial"},
        {"<w:p><w:r><w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:kern w:val=\"24\"/></w:rPr><w:t>x</w:t></w:r></w:p>",
         1, 1, u8"小四", u8"四号", "<w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/><w:kern w:val=\"24\"/>", nullptr},
        {"<w:p><w:r><w:rPr><w:sz w:val=\"21\"/></w:rPr><w:t>x</w:t></w:r></w:p>", 1, 1, "21", u8"小四",
         "<w:sz w:val=\"24\"/>", nullptr},
        {"<w:p><w:r><w:rPr><w:sz w:val=\"21\"/></w:rPr><w:t>x</w:t></w:r></w:p>", 1, 1, u8"无名", u8"小四",
         "<w:sz w:val=\"21\"/>", nullptr},
        {"<w:p><w:pPr><w:pStyle w:val=\"2\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>", 3, 1, "2", "3",
         "<w:pStyle w:val=\"3\"/>", "w:val=\"2\""},
        {"<w:p><w:pPr><w:pStyle w:val=\"2\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>", 3, 2, "2", "3", "<w:pPr></w:pPr>",
         "pStyle"},
        {"<w:p><w:pPr><w:spacing w:before=\"120\" w:line=\"300\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>", 4, 1, "15",
         "20", "w:before=\"120\" w:line=\"400\"", nullptr},
        {"<w:p><w:pPr><w:spacing w:line=\"310\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>", 4, 1, "15", "20",
         "w:line=\"400\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sBody);
        m_parser.Reset();
        Parse(c.sBody);
        std::string sXml = Revise({Finding(Id("<w:p>"), 0, c.sOld, c.sNew, c.nField, c.nType, "1.1.1")});
        EXPECT_NE(std::string::npos, sXml.find(c.sExpect)) << sXml;
        // Null marks cases without a string that must vanish; the size case, for one, keeps a 24
        // in its kerning.
        if (c.sAbsent) {
            EXPECT_EQ(std::string::npos, sXml.find(c.sAbsent)) << sXml;
        }
    }
    // Cleared before the local table is destroyed, or later tests would reach a dead object. The
    // loop's own checks are non-fatal, so a failed case still gets here.
    g_pNum2FontSize = nullptr;
}

TEST_F(Reviser, ParagraphIdsMustNameAParagraphTag) {
    Parse(Para(u8"正文甲方") + u8"<w:tbl><w:tr><w:tc><w:p><w:r><w:t>表中甲方</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    ASSERT_EQ(1u, m_parser.m_vecTable.size());
    // Indexes go table, row, cell, paragraph. Text in cells is not reached through the body
    // paragraphs but its ids work the same way.
    uint32_t nCell = m_parser.m_vecTable[0].rows.at(0).at(0).at(0).id;
    // This is the position of a run tag, so the finding built on it must be ignored even though
    // its old text "正文" does stand in that paragraph. The third finding's id lies 40 bytes past
    // the end of the XML and must not be followed.
    uint32_t nRun = docxtest::OffsetOf(m_sXml, "<w:r>");
    std::string sXml = Revise({Finding(nCell, 6, u8"甲方", u8"乙方"), Finding(nRun, 0, u8"正文", u8"附录"),
                               Finding(static_cast<uint32_t>(m_sXml.size() + 40), 0, u8"页眉", u8"页脚")});
    EXPECT_NE(std::string::npos, sXml.find(u8"<w:t>表中乙方</w:t>")) << sXml;
    EXPECT_NE(std::string::npos, sXml.find(u8"<w:t>正文甲方</w:t>")) << sXml;
}

// Findings with the whole-document id have no place in the text, so they become a heading and
// numbered paragraphs at the end of the body. They must still come before the section properties,
// which Word expects as the last element of the body.
TEST_F(Reviser, WholeDocumentFindingsListedAfterTheLastParagraph) {
    Parse(Para(u8"正文") + "<w:sectPr/>");
    _tCheckResult a = Finding(kWholeDocument, 0, "", u8"缺少结论", 2, 0, "12.1");
    _tCheckResult b = Finding(kWholeDocument, 0, "", u8"缺少签字", 2, 0, "12.1");
    std::string sXml = Revise({a, b});
    size_t nHead = sXml.find(u8"<w:t>审查意见汇总</w:t>");
    size_t nOne = sXml.find(u8"<w:t>1.缺少");
    size_t nTwo = sXml.find(u8"<w:t>2.缺少");
    ASSERT_NE(std::string::npos, nHead) << sXml;
    EXPECT_LT(sXml.find(u8"正文"), nHead);
    EXPECT_LT(nHead, nOne);
    EXPECT_LT(nOne, nTwo);
    EXPECT_LT(nTwo, sXml.find("<w:sectPr/>"));
    EXPECT_EQ(std::string::npos, sXml.find("3."));
}

// A report damaged outside the checker (bytes that are no UTF-8, control
// characters) and a catalogue imported with such bytes still give a package
// an XML reader takes.
TEST_F(Reviser, DamagedTextsLeaveAReadablePackage) {
    Add("100.1", "\xBC\xEC\xB2\xE2", 0, 0);  // GBK
    Parse(Para(u8"甲方签字") + "<w:sectPr/>");
    CCheckResult list;
    _tCheckResult text = Finding(Id("<w:p>"), 0, u8"甲方", "NEW1");
    _tCheckResult note = Finding(kWholeDocument, 0, "", "NEW2", 2, 0, "12.1");
    list.AddResult(text);
    list.AddResult(note);
    const std::string sReport = vexlotest::WriteReport(m_parser, list);
    std::string sXml = qvtest::ReadAll(sReport);
    // The marks are swapped for raw bytes in the finished report file, so the damage doesn't pass
    // through the code that writes reports. Both marks are four bytes long, which is the length
    // replaced below.
    for (const auto& damage : {std::make_pair("NEW1", "\xE7\xE3\x01"), std::make_pair("NEW2", "\xFF|")}) {
        const size_t nAt = sXml.find(damage.first);
        ASSERT_NE(std::string::npos, nAt);
        sXml.replace(nAt, 4, damage.second);
    }
    qvtest::WriteAll(sReport, sXml);
    const std::string sNew = m_reviser.Revise(sReport.c_str());
    ASSERT_FALSE(sNew.empty()) << g_sLastErrorMessage.str();
    const std::string sBody = vexlotest::ZipEntries(sNew)["word/document.xml"];
    // Without the recover option, libxml2 returns null for text that is not well-formed, so a
    // non-null document proves the part can be read.
    xmlDocPtr doc = xmlReadMemory(sBody.data(), static_cast<int>(sBody.size()), "document.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(nullptr, doc) << sBody;
    xmlFreeDoc(doc);
    const std::string kFFFD = "\xEF\xBF\xBD";
    // A byte that is no UTF-8 turns into one U+FFFD and a control character into a blank: E7, E3,
    // 01 give two marks and a space. The four GBK bytes of the heading give four marks in the same
    // way.
    EXPECT_NE(std::string::npos, sBody.find("<w:t>" + kFFFD + kFFFD + u8" 签字</w:t>")) << sBody;
    EXPECT_NE(std::string::npos, sBody.find("<w:t>" + kFFFD + kFFFD + kFFFD + kFFFD + "</w:t>")) << sBody;
    EXPECT_NE(std::string::npos, sBody.find("<w:t>1." + kFFFD + "|</w:t>")) << sBody;
}

TEST_F(Reviser, NewPackageBesideTheDocumentLeavesEverythingElse) {
    Parse(Para(u8"甲方签字"));
    std::string sInput = qvtest::ReadAll(m_dir.File("doc.docx"));
    // Taken before the first revision, so the comparisons below cover the three runs together:
    // neither the unpacked parts nor the input document may change.
    auto before = vexlotest::Snapshot(m_parser.m_sPath);
    std::string sFirst, sSecond, sThird;
    std::string sXml = Revise({}, &sFirst);
    EXPECT_EQ(m_sXml, sXml);  // no findings: the text as it was
    Revise({Finding(Id("<w:p>"), 0, u8"甲方", u8"乙方")}, &sSecond);
    Revise({}, &sThird);
    ASSERT_FALSE(sFirst.empty());
    // The 13 characters after the directory are "/doc_Revised_"; what follows differs from run to
    // run and is not compared.
    EXPECT_EQ(m_dir.Path() + "/doc_Revised_", sFirst.substr(0, m_dir.Path().size() + 13));
    EXPECT_NE(sFirst, sSecond);  // never the same name, even within one second
    EXPECT_NE(sSecond, sThird);
    EXPECT_EQ(before, vexlotest::Snapshot(m_parser.m_sPath));
    EXPECT_EQ(sInput, qvtest::ReadAll(m_dir.File("doc.docx")));
    // Every part under its relative name.
    auto entries = vexlotest::ZipEntries(sSecond);
    for (const auto& part : before) EXPECT_EQ(1u, entries.count(part.first)) << part.first;
    EXPECT_NE(std::string::npos, entries["word/document.xml"].find(u8"乙方签字"));
}

// Revising a file that is itself a revision replaces the old suffix and its time instead of adding
// a second one. The 11 characters compared after the directory are "/r_Revised_", and the search
// for another suffix starts right behind them.
TEST_F(Reviser, RevisedNameCarriesOneSuffix) {
    qvtest::TempDir dir;
    std::string sDoc = dir.File("r_Revised_20200101010101.docx");
    ASSERT_TRUE(docxtest::WriteZip(sDoc, {{"word/document.xml", docxtest::DocumentXml(Para("x"))}}));
    ASSERT_EQ(1, m_parser.ReadDocx(sDoc.c_str()));
    ASSERT_GT(m_parser.ParseStruct(0, nullptr, false), 0);
    CCheckResult list;
    std::string sNew = m_reviser.Revise(vexlotest::WriteReport(m_parser, list).c_str());
    ASSERT_EQ(dir.Path() + "/r_Revised_", sNew.substr(0, dir.Path().size() + 11));
    EXPECT_EQ(std::string::npos, sNew.find("_Revised_", dir.Path().size() + 11));
}

// Reports name the document in UTF-8; one named in GBK on disk is revised
// all the same, beside it under its own name.
TEST_F(Reviser, DocumentNamedInGbk) {
    const std::string sName = "\xB1\xA8\xB8\xE6";  // GBK
    ASSERT_TRUE(docxtest::WriteZip(m_dir.File(sName + ".docx"),
                                   {{"word/document.xml", docxtest::DocumentXml(Para(u8"甲方签字"))}}));
    ASSERT_EQ(1, m_parser.ReadDocx(m_dir.File(sName + ".docx").c_str()));
    ASSERT_GT(m_parser.ParseStruct(0, nullptr, false), 0);
    CCheckResult list;
    _tCheckResult f = Finding(m_parser.m_vecParagraph.at(0).id, 0, u8"甲方", u8"乙方");
    list.AddResult(f);
    const std::string sReport = m_dir.File(sName + "_Check.xml");
    // The report is put together by hand here because the path and name must be converted to UTF-8
    // before they go into it.
    qvtest::WriteAll(sReport, std::string("<PRAVOC>\n") +
                                  list.GetResult(FileNameToUtf8(m_parser.m_sPath).c_str(),
                                                 FileNameToUtf8(m_parser.m_sFilename).c_str(), 0, "", &m_parser) +
                                  "</PRAVOC>\n");
    ASSERT_NE(std::string::npos, qvtest::ReadAll(sReport).find(u8"<docxFile>报告</docxFile>"));
    const std::string sNew = m_reviser.Revise(sReport.c_str());
    // The expected path uses the GBK bytes found on disk, so the reviser has to get from the UTF-8
    // name in the report back to the real file name.
    const std::string sExpect = m_dir.File(sName + "_Revised_");
    ASSERT_EQ(sExpect, sNew.substr(0, sExpect.size())) << g_sLastErrorMessage.str();
    EXPECT_NE(std::string::npos, vexlotest::ZipEntries(sNew)["word/document.xml"].find(u8"<w:t>乙方签字</w:t>"));
}

// A report may only lead to the document next to it. The cases name another directory outright,
// reach it with ".." from the right one, put a ".." step into the file name, and give a file name
// that doesn't fit the unpacked path. Each must fail with an empty result and leave the directory
// unchanged.
TEST_F(Reviser, RefusesReportsNamingAnotherPlace) {
    Parse(Para(u8"甲方签字"));
    CCheckResult list;
    _tCheckResult f = Finding(Id("<w:p>"), 0, u8"甲方", u8"乙方");
    list.AddResult(f);
    std::string sReport = vexlotest::WriteReport(m_parser, list);
    std::string sText = qvtest::ReadAll(sReport);
    qvtest::TempDir other;
    const std::string sPathTag = "<docxPath>" + m_parser.m_sPath + "</docxPath>";
    ASSERT_NE(std::string::npos, sText.find(sPathTag)) << sText;
    struct Case {
        std::string sFrom, sTo;
    } cases[] = {
        {sPathTag, "<docxPath>" + other.Path() + "/doc_unzip</docxPath>"},
        {sPathTag, "<docxPath>" + m_dir.Path() + "/../" + other.Path().substr(other.Path().rfind('/') + 1) +
                       "/doc_unzip</docxPath>"},
        {"<docxFile>doc</docxFile>", "<docxFile>../doc</docxFile>"},
        {"<docxFile>doc</docxFile>", "<docxFile>other</docxFile>"},
    };
    auto before = vexlotest::Snapshot(m_dir.Path());
    for (const Case& c : cases) {
        std::string sChanged = sText;
        size_t n = sChanged.find(c.sFrom);
        // If the text to swap were not found, the report would stay valid and the refusal would
        // not be tested.
        ASSERT_NE(std::string::npos, n) << c.sFrom;
        sChanged.replace(n, c.sFrom.size(), c.sTo);
        std::string sBad = m_dir.File("bad_Check.xml");
        qvtest::WriteAll(sBad, sChanged);
        // The bad report is itself a new file in the directory, so it is added to the expected
        // snapshot; anything else that appears is a failure.
        before[sBad.substr(m_dir.Path().size() + 1)] = sChanged;
        EXPECT_STREQ("", m_reviser.Revise(sBad.c_str())) << c.sTo;
        EXPECT_NE(std::string::npos, std::string(g_sLastErrorMessage).find("not beside")) << c.sTo;
        EXPECT_EQ(before, vexlotest::Snapshot(m_dir.Path()));
    }
    EXPECT_STREQ("", m_reviser.Revise(m_dir.File("missing_Check.xml").c_str()));
}

// A document checked under a name with ".." steps is named so in its report.
TEST_F(Reviser, DocumentNamedWithParentSteps) {
    // The directory has to exist, because the system resolves "sub/.." by going through it.
    ASSERT_EQ(0, mkdir(m_dir.File("sub").c_str(), 0755));
    const std::string sDoc = m_dir.Path() + "/sub/../doc.docx";
    ASSERT_TRUE(docxtest::WriteZip(sDoc, {{"word/document.xml", docxtest::DocumentXml(Para(u8"甲方签字"))}}));
    ASSERT_EQ(1, m_parser.ReadDocx(sDoc.c_str()));
    ASSERT_GT(m_parser.ParseStruct(0, nullptr, false), 0);
    CCheckResult list;
    _tCheckResult f = Finding(m_parser.m_vecParagraph.at(0).id, 0, u8"甲方", u8"乙方");
    list.AddResult(f);
    const std::string sReport = vexlotest::WriteReport(m_parser, list);
    ASSERT_NE(std::string::npos, qvtest::ReadAll(sReport).find("/sub/../doc_unzip</docxPath>"));
    const std::string sNew = m_reviser.Revise(sReport.c_str());
    // The steps lead back to the same directory, so unlike the ".." cases above this report is
    // accepted, and the new path keeps the steps as they were written.
    const std::string sExpect = m_dir.Path() + "/sub/../doc_Revised_";
    ASSERT_EQ(sExpect, sNew.substr(0, sExpect.size())) << g_sLastErrorMessage.str();
    EXPECT_NE(std::string::npos, vexlotest::ZipEntries(sNew)["word/document.xml"].find(u8"<w:t>乙方签字</w:t>"));
}

TEST_F(Reviser, FailedWriteGivesNothing) {
    Parse(Para(u8"甲方签字"));
    CCheckResult list;
    std::string sReport = vexlotest::WriteReport(m_parser, list);
    auto before = vexlotest::Snapshot(m_dir.Path());
    {
        // The report is written before the limit starts, and the block ends the limit before the
        // checks, so only the reviser's own writing runs into it.
        qvtest::FileSizeLimit limit(64);
        EXPECT_STREQ("", m_reviser.Revise(sReport.c_str()));
    }
    EXPECT_NE(std::string::npos, std::string(g_sLastErrorMessage).find("Failed writing file"));
    EXPECT_EQ(before, vexlotest::Snapshot(m_dir.Path()));  // no partial package left
}

}  // namespace

namespace {

// Text of a Word document as LibreOffice reads it; empty without LibreOffice.
std::string OfficeText(const std::string& sDocx, const qvtest::TempDir& dir) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) return "";
    // A profile of its own keeps this run apart from a LibreOffice the user may have open, which
    // would otherwise hold the shared profile.
    std::string sCommand = "soffice -env:UserInstallation=file://" + dir.Path() +
                           "/lo-profile --headless --convert-to txt:Text --outdir " + dir.Path() + " '" + sDocx +
                           "' >/dev/null 2>&1";
    if (std::system(sCommand.c_str()) != 0) return "";
    std::string sName = sDocx.substr(sDocx.rfind('/') + 1);
    // The converter names its output after the input, so the five characters of ".docx" are cut
    // off and ".txt" is put in their place.
    return qvtest::ReadAll(dir.File(sName.substr(0, sName.size() - 5) + ".txt"));
}

TEST_F(Reviser, OfficeReadsTheCorrections) {
    // Checked here as well because OfficeText also returns an empty string when a conversion
    // fails, and that must count as a failure, not a skip.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    std::string sDoc = vexlotest::CopyReport("inspection_faults.docx", m_dir.Path(), "doc.docx");
    ASSERT_EQ(1, m_parser.ReadDocx(sDoc.c_str()));
    ASSERT_GT(m_parser.ParseStruct(0, nullptr, false), 0);
    const _tParagraph* pCited = nullptr;
    // With several matches the last one wins. The pointer leads into the parser's own vector, so
    // the parser must not be reset while it is in use.
    for (const _tParagraph& para : m_parser.m_vecParagraph)
        if (para.text.find(u8"GB 50016-2006") != std::string::npos) pCited = &para;
    ASSERT_NE(nullptr, pCited);
    uint32_t nOffset = static_cast<uint32_t>(pCited->text.find(u8"GB 50016-2006"));
    std::vector<_tCheckResult> findings = {Finding(pCited->id, nOffset, u8"GB 50016-2006", u8"GB 50016-2014", 2, 1, "2.8"),
                                           Finding(kWholeDocument, 0, "", u8"缺少检测人员签字", 2, 0, "12.1")};
    std::string sPath;
    // The returned XML isn't needed; the test goes by the text that LibreOffice extracts from the
    // package at this path.
    Revise(findings, &sPath);
    ASSERT_FALSE(sPath.empty()) << std::string(g_sLastErrorMessage);
    std::string sText = OfficeText(sPath, m_dir);
    EXPECT_NE(std::string::npos, sText.find(u8"《建筑设计防火规范》GB 50016-2014")) << sText.substr(0, 2000);
    EXPECT_EQ(std::string::npos, sText.find(u8"GB 50016-2006"));
    EXPECT_NE(std::string::npos, sText.find(u8"1.缺少检测人员签字"));
}

}  // namespace
