// The XML and JSON check reports: their bytes, and reading them back.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>

#include "../docx/DocxTestUtil.h"
#include "CheckerFixture.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace {

// Paragraph ids stand in the reports as eight upper-case hex digits with leading zeros: 10 is
// "0000000A".
std::string Hex8(uint32_t n)
{
    char s[16];
    snprintf(s, sizeof(s), "%08X", n);
    return s;
}

// The report file as the checker instance writes it around the block.
std::string XmlFile(const std::string& sBlock)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<PRAVOC>\n" + sBlock + "</PRAVOC>\n";
}

// True when xmllint exits with 0, that is, when the file is well-formed. It is false too if
// xmllint cannot be run. The path goes between single quotes, so it must not contain one.
bool XmlLintAccepts(const std::string& sFile)
{
    return std::system(("xmllint --noout '" + sFile + "' 2>/dev/null").c_str()) == 0;
}

// Reads one value with an XML parser that is independent of the report code. The XPath is put
// between single quotes for the shell, so it must not hold any itself. An element that does not
// exist gives the same empty string as an empty element, and so does a command that fails.
std::string XmlLintValue(const std::string& sFile, const std::string& sXPath)
{
    std::string sCommand = "xmllint --xpath 'string(" + sXPath + ")' '" + sFile + "' 2>/dev/null";
    FILE* fp = popen(sCommand.c_str(), "r");
    std::string sOut;
    char buf[512];
    size_t n;
    while (fp && (n = fread(buf, 1, sizeof(buf), fp)) > 0) sOut.append(buf, n);
    if (fp) pclose(fp);
    // One line end only, so a value that ends in a line break of its own keeps it.
    if (!sOut.empty() && sOut.back() == '\n') sOut.pop_back();  // xmllint ends its answer so
    return sOut;
}

// Holds a parsed document of two paragraphs, a chapter heading and a body text, with one chapter
// that begins at the heading. The tests build findings on these two ids and hand the parser to the
// report calls, which take the chapter text and the template values from it.
class Reports : public checkertest::CatalogueTest {
protected:
    void SetUp() override
    {
        // Called by hand because this override replaces the base version.
        CatalogueTest::SetUp();
        using docxtest::Para;
        // Parsing comes first, since the paragraph ids used below and in the tests are made by it.
        ASSERT_GT(docxtest::ParseBody(m_parser, m_dir, Para(u8"第一章 总则") + Para(u8"正文")), 0);
        ASSERT_EQ(2u, m_parser.m_vecParagraph.size());
        m_nChapter = m_parser.m_vecParagraph[0].id;
        m_nBody = m_parser.m_vecParagraph[1].id;
        // Chapter 1 starts at the heading. Findings on the body are counted for this chapter as
        // well.
        m_parser.m_vecChapterId = {1};
        m_parser.m_vecChapterParaIndex = {m_nChapter};
        // These three values come out as template_organization, template_area and template_argu.
        m_parser.m_keyValOrganization.key_value = "org";
        m_parser.m_keyValArea.key_value = "area";
        m_parser.m_keyValArgu.key_value = "argu";
    }

    // Fills the members that the tests vary and leaves the rest at their defaults; the untouched
    // field is reported as "text". The revise types 1, 2, 3 and 4 stand in the reports as the
    // letters U, D, C and M.
    _tCheckResult Finding(uint32_t nPara, uint32_t nOffset, const char* sId, int nRevise, const std::string& sOrg,
                          const std::string& sNew)
    {
        _tCheckResult r;
        r.para_id = nPara;
        r.offset = nOffset;
        r.error_id = sId;
        r.revise_type = nRevise;
        r.org_str = sOrg;
        r.new_str = sNew;
        return r;
    }

    qvtest::TempDir m_dir;
    CDocxParser m_parser;
    uint32_t m_nChapter = 0, m_nBody = 0;
};

// Compares the findings that were written (a) with those read back (b), position by position, so
// both must be in the same order. The size check returns from this function at once, which keeps
// the loop inside b.
void ExpectSameFindings(const std::vector<_tCheckResult>& a, const std::vector<_tCheckResult>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].para_id, b[i].para_id) << i;
        EXPECT_EQ(a[i].page_num, b[i].page_num) << i;
        EXPECT_EQ(a[i].offset, b[i].offset) << i;
        EXPECT_EQ(a[i].error_id, b[i].error_id) << i;
        EXPECT_EQ(a[i].error_msg, b[i].error_msg) << i;
        EXPECT_EQ(a[i].field_id, b[i].field_id) << i;
        EXPECT_EQ(a[i].revise_type, b[i].revise_type) << i;
        EXPECT_EQ(a[i].org_str, b[i].org_str) << i;
        EXPECT_EQ(a[i].new_str, b[i].new_str) << i;
        // The target paragraph is kept for type 3 alone; for the other types it reads back as 0.
        EXPECT_EQ(a[i].revise_type == 3 ? a[i].new_para_id : 0u, b[i].new_para_id) << i;
        // The reports carry the paragraph text, but reading one does not bring it back.
        EXPECT_TRUE(b[i].text.empty()) << i;
    }
}

}  // namespace

TEST_F(Reports, XmlBlockByteForByte)
{
    CCheckResult list;
    // The three findings are added out of report order. In the block f2 precedes f1, as both are
    // on the body and offset 0 comes before 3. The whole-document finding f3 comes last, under the
    // id FFFFFFFF.
    _tCheckResult f1 = Finding(m_nBody, 3, "1.5.1", 1, "a&b", "<c>");
    f1.text = u8"正文";
    f1.page_num = 1;
    _tCheckResult f2 = Finding(m_nBody, 0, "1.3.5", 3, "x", "y");
    f2.new_para_id = m_nChapter;
    f2.page_num = 1;
    // Type 3 without a target paragraph: its entry has no new_paraId element at all, unlike that
    // of f2.
    _tCheckResult f3 = Finding(kWholeDocument, 0, "1.3.5", 3, "", "z");
    f3.field_id = 5;
    for (_tCheckResult* p : {&f1, &f2, &f3}) list.AddResult(*p);

    const std::string sBlock = list.GetResult("/d/x_unzip", "x&y", 3, "http://h/?a=1&b=2", &m_parser);
    // Each record's score is its count times each_score: 2 * 2.50 = 5.00 for 1.3.5 and 1 * 1.00 =
    // 1.00 for 1.5.1, so the total is 100 - 6 = 94.00. Records are sorted by error number. The
    // findings set no error_msg, so the messages are looked up by number. The chapter's
    // error_count of 3 includes the whole-document finding. Lines end in CR LF.
    const std::string sExpected = std::string(u8"<CheckResults>\r\n"
                                              "<docxPath>/d/x_unzip</docxPath>\r\n"
                                              "<docxFile>x&amp;y</docxFile>\r\n"
                                              "<reportType>3</reportType>\r\n"
                                              "<url_prefix>http://h/?a=1&amp;b=2</url_prefix>\r\n"
                                              "<template_organization>org</template_organization>\r\n"
                                              "<template_area>area</template_area>\r\n"
                                              "<template_argu>argu</template_argu>\r\n"
                                              "<Statistics>\r\n"
                                              "<TotalCount>3</TotalCount>\r\n"
                                              "<ErrorTypeCount>2</ErrorTypeCount>\r\n"
                                              "<record>\r\n<errorno>1.3.5</errorno>\r\n<errormsg>章节编号不连续</errormsg>\r\n"
                                              "<count>2</count>\r\n<each_score>2.50</each_score>\r\n"
                                              "<max_score>10.00</max_score>\r\n<score>5.00</score>\r\n</record>\r\n"
                                              "<record>\r\n<errorno>1.5.1</errorno>\r\n<errormsg>文字需要修改</errormsg>\r\n"
                                              "<count>1</count>\r\n<each_score>1.00</each_score>\r\n"
                                              "<max_score>10.00</max_score>\r\n<score>1.00</score>\r\n</record>\r\n"
                                              "<TotalScore>94.00</TotalScore>\r\n"
                                              "</Statistics>\r\n"
                                              "<ChapterStat>\r\n"
                                              "<ChapterCount>1</ChapterCount>\r\n"
                                              "<chapter>\r\n<paraId>") +
                                  Hex8(m_nChapter) +
                                  u8"</paraId>\r\n<text>第一章 总则</text>\r\n<error_count>3</error_count>\r\n"
                                  "</chapter>\r\n"
                                  "</ChapterStat>\r\n"
                                  "<Errors>\r\n"
                                  "<check>\r\n<paraId>" +
                                  Hex8(m_nBody) + "</paraId>\r\n<page_num>1</page_num>\r\n<new_paraId>" +
                                  Hex8(m_nChapter) +
                                  u8"</new_paraId>\r\n<errorno>1.3.5</errorno>\r\n<errormsg>章节编号不连续</errormsg>\r\n"
                                  "<field>text</field>\r\n<text></text>\r\n<revisetype>C</revisetype>\r\n"
                                  "<offset>0</offset>\r\n<OrgStr>x</OrgStr>\r\n<NewStr>y</NewStr>\r\n</check>\r\n"
                                  "<check>\r\n<paraId>" +
                                  Hex8(m_nBody) +
                                  u8"</paraId>\r\n<page_num>1</page_num>\r\n<errorno>1.5.1</errorno>\r\n"
                                  "<errormsg>文字需要修改</errormsg>\r\n<field>text</field>\r\n<text>正文</text>\r\n"
                                  "<revisetype>U</revisetype>\r\n<offset>3</offset>\r\n<OrgStr>a&amp;b</OrgStr>\r\n"
                                  "<NewStr>&lt;c&gt;</NewStr>\r\n</check>\r\n"
                                  u8"<check>\r\n<paraId>FFFFFFFF</paraId>\r\n<page_num>0</page_num>\r\n"
                                  "<errorno>1.3.5</errorno>\r\n<errormsg>章节编号不连续</errormsg>\r\n"
                                  "<field>content</field>\r\n<text></text>\r\n<revisetype>C</revisetype>\r\n"
                                  "<offset>0</offset>\r\n<OrgStr></OrgStr>\r\n<NewStr>z</NewStr>\r\n</check>\r\n"
                                  "</Errors>\r\n"
                                  "</CheckResults>\r\n";
    EXPECT_EQ(sExpected, sBlock);
    // The list also keeps the block it last returned.
    EXPECT_EQ(sBlock, list.m_sResult);
    // The block has neither declaration nor outer element, so it is wrapped as in a report file
    // before xmllint sees it.
    qvtest::WriteAll(m_dir.File("x_Check.xml"), XmlFile(sBlock));
    EXPECT_TRUE(XmlLintAccepts(m_dir.File("x_Check.xml")));
}

TEST_F(Reports, EmptyReportInBothForms)
{
    CCheckResult list;
    const std::string sBlock = list.GetResult("p", "n", 1, "", &m_parser);
    EXPECT_NE(std::string::npos, sBlock.find("<TotalCount>0</TotalCount>\r\n<ErrorTypeCount>0</ErrorTypeCount>\r\n"
                                             "<TotalScore>100.00</TotalScore>\r\n"));
    // The document does have a chapter, but a chapter without findings is not listed.
    EXPECT_NE(std::string::npos, sBlock.find("<ChapterCount>0</ChapterCount>\r\n</ChapterStat>\r\n"
                                             "<Errors>\r\n</Errors>\r\n"));

    Json::Value root;
    const std::string sJson = list.GetResultJson("p", "n", 1, "", &m_parser);
    ASSERT_TRUE(ParseJsonStr(sJson.data(), sJson.data() + sJson.size(), root));
    // In the JSON form an empty list is null, not an empty array. Import has to accept this, as
    // the null.json case further down shows.
    EXPECT_TRUE(root["Errors"].isNull());
    EXPECT_TRUE(root["Statistics"]["records"].isNull());
    EXPECT_TRUE(root["ChapterStat"]["chapter"].isNull());
    EXPECT_EQ(100.0, root["Statistics"]["TotalScore"].asDouble());
    EXPECT_EQ(0u, root["Statistics"]["TotalCount"].asUInt());
    EXPECT_EQ(0u, root["ChapterStat"]["ChapterCount"].asUInt());
    // The JSON text ends without a line break.
    EXPECT_NE('\n', sJson.back());
}

TEST_F(Reports, JsonMembers)
{
    CCheckResult list;
    // Three findings on the body at offsets 0, 1 and 2, added before those on the heading.
    for (int i = 0; i < 3; ++i) {
        _tCheckResult r = Finding(m_nBody, i, "1.5.1", 1, "o" + std::to_string(i), "n");
        list.AddResult(r);
    }
    // Two findings of type 3, one with a target paragraph and one without. Both are on the
    // heading, so they come first in Errors although they are added last.
    _tCheckResult c = Finding(m_nChapter, 0, "1.3.5", 3, "x", "y");
    c.new_para_id = m_nBody;
    list.AddResult(c);
    _tCheckResult c0 = Finding(m_nChapter, 1, "1.3.5", 3, "x", "y");
    list.AddResult(c0);
    const std::string sJson = list.GetResultJson("/d/x_unzip", "x", 2, "u", &m_parser);
    Json::Value root;
    ASSERT_TRUE(ParseJsonStr(sJson.data(), sJson.data() + sJson.size(), root));
    // getMemberNames returns the names sorted, whatever their order in the text, so the expected
    // lists are alphabetical.
    std::vector<std::string> members = root.getMemberNames();
    EXPECT_EQ((std::vector<std::string>{"ChapterStat", "Errors", "Statistics", "docxFile", "docxPath", "reportType",
                                        "template_area", "template_argu", "template_organization", "url_prefix"}),
              members);
    EXPECT_EQ(2, root["reportType"].asInt());
    EXPECT_EQ("org", root["template_organization"].asString());
    EXPECT_EQ(5u, root["Statistics"]["TotalCount"].asUInt());
    EXPECT_EQ(2u, root["Statistics"]["ErrorTypeCount"].asUInt());
    // Two findings of 1.3.5 at 2.5 take off 5, three of 1.5.1 at 1 take off 3, which leaves 92.
    EXPECT_DOUBLE_EQ(100 - 5 - 3, root["Statistics"]["TotalScore"].asDouble());
    // Record 0 is 1.3.5, since the records are sorted by number and not by when a finding was
    // added.
    const Json::Value& record = root["Statistics"]["records"][0];
    EXPECT_EQ("1.3.5", record["errorno"].asString());
    EXPECT_EQ(2, record["count"].asInt());
    EXPECT_DOUBLE_EQ(2.5, record["each_score"].asDouble());
    EXPECT_DOUBLE_EQ(5.0, record["score"].asDouble());
    const Json::Value& chapter = root["ChapterStat"]["chapter"][0];
    EXPECT_EQ(Hex8(m_nChapter), chapter["paraId"].asString());
    EXPECT_EQ(u8"第一章 总则", chapter["text"].asString());
    // Two findings on the heading itself and three on the body below it.
    EXPECT_EQ(5, chapter["error_count"].asInt());

    const Json::Value& first = root["Errors"][0];
    // The set of members is the same for each kind of finding. Where the XML form leaves
    // new_paraId out, the JSON form has it with an empty string.
    EXPECT_EQ((std::vector<std::string>{"NewStr", "OrgStr", "errormsg", "errorno", "field", "new_paraId", "offset",
                                        "page_num", "paraId", "revisetype", "text"}),
              first.getMemberNames());
    EXPECT_EQ(Hex8(m_nChapter), first["paraId"].asString());
    EXPECT_EQ(Hex8(m_nBody), first["new_paraId"].asString());
    EXPECT_EQ("C", first["revisetype"].asString());
    EXPECT_EQ("", root["Errors"][1]["new_paraId"].asString());  // "C" without a paragraph
    // The first finding on the body; it is of type 1, which has no target paragraph.
    EXPECT_EQ("", root["Errors"][2]["new_paraId"].asString());
    EXPECT_EQ("text", root["Errors"][2]["field"].asString());
    // The offset is a JSON number, while the paragraph ids are strings.
    EXPECT_TRUE(root["Errors"][2]["offset"].isUInt());
}

TEST_F(Reports, BothFormsReadBackUnchanged)
{
    // Texts that would end an element, a string or an object early if they were written unescaped.
    // The one with "&lt;" is escaped already and must come back as it is, not as "<".
    const std::string kTexts[] = {"a<b", "x & y", "</check>", "<NewStr>", "\"quoted\" 'single'", "line\r\nbreak\nend",
                                  u8"中文&lt;已转义", "]]> }{"};
    CCheckResult list;
    uint32_t nOffset = 0;
    for (const std::string& s : kTexts) {
        // Rising offsets keep the findings in the order of kTexts.
        _tCheckResult r = Finding(m_nBody, nOffset++, "1.5.1", 1, s, s + "!");
        r.error_msg = "msg " + s;
        r.text = s;
        r.page_num = 4;
        // nOffset has been increased by now, so the values run 1, 2, 3, 4, 5, 0, 1, 2 and each of
        // the six fields occurs.
        r.field_id = nOffset % 6;
        list.AddResult(r);
    }
    // The remaining cases: a whole-document finding with a target paragraph, then a finding of
    // type 4 with an empty original text.
    _tCheckResult c = Finding(kWholeDocument, 0, "1.3.5", 3, "", "<z>");
    c.new_para_id = m_nChapter;
    list.AddResult(c);
    _tCheckResult d = Finding(m_nChapter, 0, "12.1", 4, "", "note");
    list.AddResult(d);

    const std::string sXmlFile = m_dir.File("x_Check.xml");
    qvtest::WriteAll(sXmlFile, XmlFile(list.GetResult("/d/a&b_unzip", "a&b", 6, "http://h/?q=<1>", &m_parser)));
    const std::string sJsonFile = m_dir.File("x_Check.JSON");
    qvtest::WriteAll(sJsonFile, list.GetResultJson("/d/a&b_unzip", "a&b", 6, "http://h/?q=<1>", &m_parser));
    EXPECT_TRUE(XmlLintAccepts(sXmlFile));

    // One Import call reads both forms, each into an empty list, so nothing from the first file
    // can hide a loss in the second.
    for (const std::string& sFile : {sXmlFile, sJsonFile}) {
        CCheckResult back;
        ASSERT_EQ(1, back.Import(sFile.c_str())) << sFile;
        EXPECT_EQ("/d/a&b_unzip", back.m_sPath);
        EXPECT_EQ("a&b", back.m_sFilename);
        EXPECT_EQ("http://h/?q=<1>", back.m_sURLPrefix);
        EXPECT_EQ(6, back.m_nReportType);
        // By now both reports have been made, so list.m_vecResult is in the order in which they
        // were written.
        ExpectSameFindings(list.m_vecResult, back.m_vecResult);
        EXPECT_EQ(list.m_nErrCount, back.m_nErrCount);
        // The counts per chapter are not rebuilt by reading; reports hold them only as output.
        EXPECT_TRUE(back.m_mapChapID2freq.m_mapTFreq.empty());
    }

    // An XML parser reads the texts the JSON form holds.
    Json::Value root;
    const std::string sJson = qvtest::ReadAll(sJsonFile);
    ASSERT_TRUE(ParseJsonStr(sJson.data(), sJson.data() + sJson.size(), root));
    for (Json::ArrayIndex i = 0; i < root["Errors"].size(); ++i) {
        // XPath counts from 1, JSON arrays from 0.
        const std::string sCheck = "/PRAVOC/CheckResults/Errors/check[" + std::to_string(i + 1) + "]/";
        if (root["Errors"][i]["OrgStr"].asString().find('\'') != std::string::npos) continue;  // shell quoting
        // An XML parser turns a bare CR LF into LF. The text with "\r\n" can therefore only match
        // if its CR is written as a character reference.
        EXPECT_EQ(root["Errors"][i]["OrgStr"].asString(), XmlLintValue(sXmlFile, sCheck + "OrgStr")) << i;
        EXPECT_EQ(root["Errors"][i]["text"].asString(), XmlLintValue(sXmlFile, sCheck + "text")) << i;
    }
}

// Texts no XML file can hold (read back from a damaged report, or cut
// inside a character) are replaced, so the report stays readable.
TEST_F(Reports, TextsXmlCannotHoldAreReplaced)
{
    // U+FFFD, the replacement character, in UTF-8.
    const std::string kFFFD = "\xEF\xBF\xBD";
    // Each byte that is not part of an allowed character becomes one U+FFFD: the cut text has two
    // such bytes and gets two. U+FFFE is well-formed UTF-8 but not allowed in XML, so its three
    // bytes give three. Control characters become blanks instead, while a tab is allowed and
    // stays.
    const struct {
        std::string sIn, sOut;
    } kCases[] = {
        {"a\xE7\xE3", "a" + kFFFD + kFFFD},                   // a character cut short
        {"\xBC\xEC\xB2\xE2", kFFFD + kFFFD + kFFFD + kFFFD},  // GBK
        {"x\x01y\x1F", "x y "},                              // control characters
        // U+FFFE and a surrogate, each byte
        {"\xEF\xBF\xBE|\xED\xA0\x80", kFFFD + kFFFD + kFFFD + "|" + kFFFD + kFFFD + kFFFD},
        {u8"中文\t&", u8"中文\t&"},
    };
    CCheckResult list;
    uint32_t nOffset = 0;
    for (const auto& c : kCases) {
        // The offset keeps the findings in the order of kCases, so case i is found at check[i +
        // 1].
        _tCheckResult r = Finding(m_nBody, nOffset++, "1.5.1", 1, c.sIn, c.sIn + "!");
        // The paragraph text and the original text both get the bad bytes, since both are written
        // to the report.
        r.text = c.sIn;
        list.AddResult(r);
    }
    const std::string sFile = m_dir.File("x_Check.xml");
    qvtest::WriteAll(sFile, XmlFile(list.GetResult(m_dir.Path().c_str(), "x", 1, "", &m_parser)));
    // Stops here if the file is not well-formed, because the values could not be read from it.
    ASSERT_TRUE(XmlLintAccepts(sFile));
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
        const std::string sCheck = "/PRAVOC/CheckResults/Errors/check[" + std::to_string(i + 1) + "]/";
        EXPECT_EQ(kCases[i].sOut, XmlLintValue(sFile, sCheck + "OrgStr")) << i;
        EXPECT_EQ(kCases[i].sOut, XmlLintValue(sFile, sCheck + "text")) << i;
    }
}

TEST_F(Reports, ReadingFailuresAndPartialReports)
{
    // One finding is put in first, to show which failures leave the list alone and which empty it.
    CCheckResult list;
    _tCheckResult r = Finding(1, 0, "1.5.1", 1, "keep", "");
    list.AddResult(r);
    EXPECT_EQ(-1, list.Import(m_dir.File("none.xml").c_str()));
    EXPECT_EQ("Failed Read file " + m_dir.File("none.xml"), g_sLastErrorMessage.str());
    EXPECT_EQ(1u, list.m_vecResult.size());
    // A file that exists but is empty counts as a failure too, and the list is kept.
    qvtest::WriteAll(m_dir.File("empty.xml"), "");
    EXPECT_EQ(-1, list.Import(m_dir.File("empty.xml").c_str()));
    EXPECT_EQ(1u, list.m_vecResult.size());

    // JSON that does not parse also keeps the list, and the message names the file.
    qvtest::WriteAll(m_dir.File("bad.json"), "{\"Errors\": [");
    EXPECT_EQ(-1, list.Import(m_dir.File("bad.json").c_str()));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find(m_dir.File("bad.json")));
    EXPECT_EQ(1u, list.m_vecResult.size());
    // This one parses but has no Errors member. The answer is still -1, but by then the old
    // findings are gone.
    qvtest::WriteAll(m_dir.File("no.json"), "{\"docxPath\": \"p\"}");
    EXPECT_EQ(-1, list.ImportJsonFile(m_dir.File("no.json").c_str()));
    EXPECT_TRUE(list.m_vecResult.empty());
    // Errors given as null is how an empty report is written, so it is read as a success with no
    // findings.
    qvtest::WriteAll(m_dir.File("null.json"), "{\"Errors\": null, \"reportType\": 4}");
    EXPECT_EQ(1, list.Import(m_dir.File("null.json").c_str()));
    EXPECT_EQ(4, list.m_nReportType);
    EXPECT_TRUE(list.m_vecResult.empty());

    // Without "<check>" there are no findings; a last one without its end
    // is read as far as it goes.
    qvtest::WriteAll(m_dir.File("plain.xml"), "<CheckResults><reportType>2</reportType></CheckResults>");
    EXPECT_EQ(1, list.Import(m_dir.File("plain.xml").c_str()));
    EXPECT_TRUE(list.m_vecResult.empty());
    // Two findings, the second broken off inside OrgStr, with neither that element nor its check
    // closed.
    qvtest::WriteAll(m_dir.File("cut.xml"),
                     "<check><paraId>0000000A</paraId><errorno>1.5.1</errorno><field>fontSize</field>"
                     "<revisetype>D</revisetype></check>\r\n<check><paraId>0000000B</paraId><errorno>2.2</errorno>"
                     "<field>level</field><OrgStr>cut");
    EXPECT_EQ(1, list.Import(m_dir.File("cut.xml").c_str()));
    ASSERT_EQ(2u, list.m_vecResult.size());
    // The field name fontSize is number 1, and the letter D below is revise type 2.
    EXPECT_EQ(1, list.m_vecResult[0].field_id);
    EXPECT_EQ(2, list.m_vecResult[0].revise_type);
    // Ids are read as hex: 0000000B is 11. The elements that close before the break are kept.
    EXPECT_EQ(0xBu, list.m_vecResult[1].para_id);
    EXPECT_EQ(3, list.m_vecResult[1].field_id);
    EXPECT_EQ("", list.m_vecResult[1].org_str);  // its element never closes
}

TEST(CheckReportFields, FieldAndReviseNamesReadBack)
{
    struct Case {
        const char* sField;
        int nField;
    };
    // An unknown or empty name is read as 2, the same as "text".
    const Case cases[] = {{"font", 0}, {"fontSize", 1}, {"text", 2}, {"level", 3}, {"line_space", 4},
                          {"content", 5}, {"other", 2}, {"", 2}};
    for (const Case& c : cases) {
        _tCheckResult r;
        std::string s = std::string("<check><field>") + c.sField + "</field><revisetype>M</revisetype></check>";
        // input returns null when it reads no finding; otherwise the return value is where it
        // stopped.
        ASSERT_NE(nullptr, r.input(s.c_str(), false));
        EXPECT_EQ(c.nField, r.field_id) << c.sField;
        EXPECT_EQ(4, r.revise_type);
    }
    _tCheckResult r;
    // Set beforehand to a value the letter "?" does not stand for, so that a change would be seen.
    r.revise_type = 2;
    // The value of OrgStr is itself a brace. The end of the object must be found outside quoted
    // strings, or the finding would stop there.
    const char* sJson = "{\"field\": \"font\", \"revisetype\": \"?\", \"OrgStr\": \"}\"} tail";
    const char* pEnd = r.input(sJson, true);
    ASSERT_NE(nullptr, pEnd);
    // The pointer returned is at the closing brace, not behind it, so a caller has to step over
    // it.
    EXPECT_EQ(std::string("} tail"), pEnd);
    EXPECT_EQ(0, r.field_id);
    EXPECT_EQ(2, r.revise_type);  // an unknown letter leaves it
    EXPECT_EQ("}", r.org_str);
}
