// The document files in XML and JSON: well formed, complete, and the XML pair
// reads back into the same model.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DocxTestUtil.h"
#include "Docx/DocxParser.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/Process.h"

using docxtest::Para;
using docxtest::ParseBody;

namespace {

// libxml2's parser decides whether a file is well formed.
bool WellFormedXml(const std::string& sPath) { return system_run({"xmllint", "--noout", sPath}) == 1; }

// A parse error is recorded as a test failure with the reader's message, but the function still
// returns, so the caller goes on with whatever root holds.
Json::Value ParseJson(const std::string& sText) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string sErrors;
    // newCharReader() hands over ownership of the reader, and the unique_ptr frees it on return.
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(sText.data(), sText.data() + sText.size(), &root, &sErrors)) << sErrors;
    return root;
}

// The test works on a copy in its own temporary folder and leaves the fixture folder alone. A
// false result means the fixture cannot be read, and sFile is then left unchanged.
bool CopyFixture(const char* sName, const qvtest::TempDir& dir, std::string& sFile) {
    std::string sSource = qvtest::BinaryDir() + "/Data/docx/" + sName;
    if (access(sSource.c_str(), R_OK) != 0) return false;
    sFile = dir.File(sName);
    qvtest::WriteAll(sFile, qvtest::ReadAll(sSource));
    return true;
}

void ExpectSameParagraphs(const std::vector<_tParagraph>& a, const std::vector<_tParagraph>& b) {
    // The size check guards the indexing of b below. A failed ASSERT leaves only this helper, so
    // the calling test carries on with its next comparison.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].id, b[i].id) << i;
        EXPECT_EQ(a[i].level, b[i].level) << i;
        // Placeholders are written with their caption's text (see below).
        if (a[i].level != PARA_LEVEL_TABLE && a[i].level != PARA_LEVEL_FIGURE) {
            EXPECT_EQ(a[i].text, b[i].text) << i;
        }
        EXPECT_EQ(a[i].font, b[i].font) << i;
        EXPECT_EQ(a[i].font_size, b[i].font_size) << i;
        EXPECT_EQ(a[i].numPtr, b[i].numPtr) << i;
    }
}

}  // namespace

// Both fixtures of the parser tests: the XML pair is well formed, every body
// paragraph is written, and reloading gives back the model.
TEST(DocxOutput, FixturesWriteWellFormedXmlThatReloads) {
    for (const char* sName : {"report.docx", "layout.docx"}) {
        qvtest::TempDir dir;
        std::string sFile;
        // GTEST_SKIP returns from the whole test, so if the first fixture is missing the second is
        // not tried either.
        if (!CopyFixture(sName, dir, sFile)) GTEST_SKIP() << "fixtures were not made";
        CDocxParser parser;
        // Reading and structuring must both succeed, each with result 1, before the output is
        // written. The comparisons below need a filled model.
        ASSERT_EQ(1, parser.ReadDocx(sFile.c_str()));
        ASSERT_EQ(1, parser.ParseStruct(1, nullptr, true));
        const char* pPath = parser.GetXMLFile(0);
        ASSERT_NE(nullptr, pPath) << sName;
        // The path is copied at once, so the names derived from it do not depend on what the later
        // GetXMLFile(1) call does with the returned pointer.
        std::string sXml = pPath;
        // Removing the four characters of ".xml" leaves the common stem from which the names of
        // the two outline files, "_Content.xml" and "_Content.json", are built.
        std::string sStem = sXml.substr(0, sXml.size() - 4);
        EXPECT_TRUE(WellFormedXml(sXml)) << sName;
        EXPECT_TRUE(WellFormedXml(sStem + "_Content.xml")) << sName;

        CDocxParser loaded;
        // The loader reports success with a result above 0. It is given only the main file and
        // finds the matching "_Content.xml" by itself.
        EXPECT_GT(loaded.LoadDocResult(sXml.c_str()), 0u) << sName;
        ExpectSameParagraphs(parser.m_vecParagraph, loaded.m_vecParagraph);
        ExpectSameParagraphs(parser.m_vecHeadFooter[0], loaded.m_vecHeadFooter[0]);
        ExpectSameParagraphs(parser.m_vecHeadFooter[1], loaded.m_vecHeadFooter[1]);
        // The outline is stored in the second file by paragraph id and turned back into positions
        // on loading, so equal lists also show that those ids were found again.
        EXPECT_EQ(parser.m_vecDocStruct, loaded.m_vecDocStruct) << sName;
        EXPECT_EQ(parser.m_sPath, loaded.m_sPath);
        EXPECT_EQ(parser.m_sFilename, loaded.m_sFilename);
        ASSERT_EQ(parser.m_vecTable.size(), loaded.m_vecTable.size());
        for (size_t t = 0; t < parser.m_vecTable.size(); ++t) {
            EXPECT_EQ(parser.m_vecTable[t].caption_index, loaded.m_vecTable[t].caption_index);
            EXPECT_EQ(parser.m_vecTable[t].para_index, loaded.m_vecTable[t].para_index);
            ASSERT_EQ(parser.m_vecTable[t].rows.size(), loaded.m_vecTable[t].rows.size());
            for (size_t r = 0; r < parser.m_vecTable[t].rows.size(); ++r)
                for (size_t c = 0; c < parser.m_vecTable[t].rows[r].size(); ++c) {
                    const _table_cell& cell = parser.m_vecTable[t].rows[r][c];
                    ExpectSameParagraphs(cell, loaded.m_vecTable[t].rows[r][c]);
                    // Cell locations come back counted from 0.
                    for (const _tParagraph& p : cell) EXPECT_EQ(p.text, loaded.GetText(p.id));
                }
        }
        ASSERT_EQ(parser.m_vecFigure.size(), loaded.m_vecFigure.size());
        for (size_t f = 0; f < parser.m_vecFigure.size(); ++f) {
            EXPECT_EQ(parser.m_vecFigure[f].figure_file, loaded.m_vecFigure[f].figure_file);
            EXPECT_EQ(parser.m_vecFigure[f].caption_index, loaded.m_vecFigure[f].caption_index);
            // A figure's para_id is not restored by a reload and reads 0, so code working on a
            // loaded model cannot rely on it.
            EXPECT_EQ(0u, loaded.m_vecFigure[f].para_id);
        }
        // Reloading twice gives the same lists as once.
        loaded.LoadDocResult(sXml.c_str());
        ExpectSameParagraphs(parser.m_vecParagraph, loaded.m_vecParagraph);
        EXPECT_EQ(parser.m_vecDocStruct, loaded.m_vecDocStruct);

        const char* pJson = parser.GetXMLFile(1);
        ASSERT_NE(nullptr, pJson);
        Json::Value doc = ParseJson(qvtest::ReadAll(pJson));
        ASSERT_TRUE(doc["Paras"].isArray());
        // Placeholders for tables and figures are entries of "Paras" too, so its length equals
        // that of the whole paragraph list.
        EXPECT_EQ(parser.m_vecParagraph.size(), doc["Paras"].size());
        EXPECT_EQ(parser.m_vecTable.size(), doc["Tables"]["TableCount"].asUInt());
        Json::Value content = ParseJson(qvtest::ReadAll(sStem + "_Content.json"));
        EXPECT_EQ(parser.m_vecDocStruct.size(), content["DocStruCount"].asUInt());
    }
}

TEST(DocxOutput, MarkupInTextsIsEscapedAndEntitiesStay) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // The package holds "&lt;" and "&amp;" as XML; the model keeps them.
    ASSERT_EQ(1, ParseBody(parser, dir, Para("a &lt; b &amp; c") + Para("plain")));
    // A text from elsewhere may hold raw markup characters.
    parser.m_vecParagraph[1].text = "x<y>z & w";
    parser.m_vecParagraph[1].font = "A&B";
    // A URL with a query string carries markup characters as well. The check that the whole file
    // is well formed covers it.
    parser.m_sURLPrefix = "http://h/?a=1&b=<2>";
    // Only the predefined entities and references to XML characters are
    // markup; control characters have no XML form at all.
    parser.m_vecParagraph[0].segment_txt = "AT&T; &nbsp; &#1; &#x4E2D; &#20013;\x07\x0c|";
    const char* pPath = parser.GetXMLFile(0);
    ASSERT_NE(nullptr, pPath);
    std::string sXml = qvtest::ReadAll(pPath);
    EXPECT_TRUE(WellFormedXml(pPath));
    // Text that already holds entities must not be escaped again, or it would read "&amp;lt;" in
    // the file.
    EXPECT_NE(std::string::npos, sXml.find("<text>a &lt; b &amp; c</text>"));
    EXPECT_NE(std::string::npos, sXml.find("<text>x&lt;y&gt;z &amp; w</text>"));
    EXPECT_NE(std::string::npos, sXml.find("<font>A&amp;B</font>"));
    EXPECT_NE(std::string::npos,
              sXml.find("<segment_text>AT&amp;T; &amp;nbsp; &amp;#1; &#x4E2D; &#20013;  |</segment_text>"));

    CDocxParser loaded;
    loaded.LoadDocResult(pPath);
    ASSERT_EQ(2u, loaded.m_vecParagraph.size());
    // Texts read back as written: entities are not decoded.
    EXPECT_EQ("x&lt;y&gt;z &amp; w", loaded.m_vecParagraph[1].text);
    EXPECT_EQ("a &lt; b &amp; c", loaded.m_vecParagraph[0].text);
}

TEST(DocxOutput, LayoutOfSectionsAndEmptyLists) {
    qvtest::TempDir dir;
    CDocxParser parser;
    ASSERT_EQ(1, ParseBody(parser, dir, Para("only")));
    // Index 1 of m_vecHeadFooter holds the footers and index 0 the headers. Only the footers are
    // filled here, to see an empty and a filled list side by side.
    parser.m_vecHeadFooter[1].push_back(parser.m_vecParagraph[0]);
    std::string sXml = parser.GetXMLData();
    // An empty list still writes its element with a count of 0, so a reader finds the section in
    // every case.
    EXPECT_NE(std::string::npos, sXml.find("<Tables>\r\n<TableCount>0</TableCount>\r\n</Tables>\r\n"));
    EXPECT_NE(std::string::npos, sXml.find("<Figures>\r\n<FigureCount>0</FigureCount>\r\n</Figures>\r\n"));
    EXPECT_NE(std::string::npos, sXml.find("</Headers>\r\n<Footers><para>\r\n"));
    // "only" in the body and in the footer.
    EXPECT_NE(std::string::npos, sXml.find("<CharCount>8</CharCount>"));
    // Page starts and formula indexes of 0 are not taken back.
    parser.m_vecPageParaID = {0, 5};
    parser.m_vecFormulaIndex = {0, 3};
    ASSERT_NE(nullptr, parser.GetXMLFile(0));
    CDocxParser loaded;
    loaded.LoadDocResult(dir.File("doc.xml").c_str());
    EXPECT_EQ(std::vector<uint32_t>{5}, loaded.m_vecPageParaID);
    EXPECT_EQ(std::vector<int32_t>{3}, loaded.m_vecFormulaIndex);
    EXPECT_EQ(8u, loaded.m_nCharCount);
    std::string sContent = parser.GetContentXML();
    // The one paragraph is no heading, so the outline file consists of its frame and a count of 0.
    EXPECT_EQ("<DocStructs>\r\n<DocStruCount>0</DocStruCount>\r\n</DocStructs>\r\n", sContent);
}

TEST(DocxOutput, TablePlaceholdersCarryTheirCaption) {
    qvtest::TempDir dir;
    CDocxParser parser;
    std::string cell = "<w:tc>" + Para("v") + "</w:tc>";
    std::string row = "<w:tr>" + cell + cell + "</w:tr>";
    std::string table = "<w:tbl>" + row + row + "</w:tbl>";
    // The same table appears twice. The first follows a numbered caption line, the second an
    // ordinary paragraph, so just the first gets a caption index.
    ASSERT_EQ(1, ParseBody(parser, dir, Para(u8"表1 数据") + table + Para("between") + table));
    ASSERT_EQ(2u, parser.m_vecTable.size());
    ASSERT_NE(DOCX_NO_INDEX, parser.m_vecTable[0].caption_index);
    ASSERT_EQ(DOCX_NO_INDEX, parser.m_vecTable[1].caption_index);
    const char* pPath = parser.GetXMLFile(0);
    ASSERT_NE(nullptr, pPath);
    std::string sXml = qvtest::ReadAll(pPath);
    // Placeholders have the id 0. The word after the eight digits tells a table's placeholder
    // apart in the file.
    EXPECT_NE(std::string::npos, sXml.find(std::string("<paraId>00000000 Table</paraId>")));
    // A table without a caption still gets the element, holding nothing but a line break. The
    // loader must read that as no caption, not as a caption of one line.
    EXPECT_NE(std::string::npos, sXml.find("<tableCaption>\r\n</tableCaption>"));

    CDocxParser loaded;
    loaded.LoadDocResult(pPath);
    ASSERT_EQ(2u, loaded.m_vecTable.size());
    EXPECT_EQ(parser.m_vecTable[0].caption_index, loaded.m_vecTable[0].caption_index);
    // No caption, also after a table that had one.
    EXPECT_EQ(DOCX_NO_INDEX, loaded.m_vecTable[1].caption_index);

    Json::Value doc = ParseJson(parser.GetJsonData(true));
    Json::Value placeholders(Json::arrayValue);
    // Placeholders are picked out by level, since their id of 0 does not tell them apart.
    for (const Json::Value& p : doc["Paras"])
        if (p["level"].asInt() == PARA_LEVEL_TABLE) placeholders.append(p);
    ASSERT_EQ(2u, placeholders.size());
    EXPECT_EQ(u8"表1 数据", placeholders[0]["text"].asString());
    // Without a caption the text members are left out, not written as empty strings, while the
    // table's own "tableCaption" is present as null.
    EXPECT_FALSE(placeholders[1].isMember("text"));
    EXPECT_FALSE(placeholders[1].isMember("segment_txt"));
    EXPECT_TRUE(doc["Tables"]["Tables"][1]["tableCaption"].isNull());
}

TEST(DocxOutput, JsonListsNullOrEmptyByGroupAndMembersByName) {
    qvtest::TempDir dir;
    CDocxParser parser;
    ASSERT_EQ(1, ParseBody(parser, dir, Para(u8"中文段落")));
    std::string sJson = parser.GetJsonData(true);
    Json::Value doc = ParseJson(sJson);
    // A list is null here because its whole group is empty: page starts with formula indexes, and
    // headers with footers. The second half of the test fills one list of each group.
    EXPECT_TRUE(doc["pages_paraID"].isNull());
    EXPECT_TRUE(doc["formular_index"].isNull());
    EXPECT_TRUE(doc["Headers"].isNull());
    EXPECT_TRUE(doc["Footers"].isNull());
    EXPECT_TRUE(doc["Contents"].isNull());
    EXPECT_EQ(1u, doc["Paras"].size());
    EXPECT_TRUE(doc["Tables"]["Tables"].isNull());
    EXPECT_EQ(0, doc["Tables"]["TableCount"].asInt());
    EXPECT_FALSE(doc["Paras"][0].isMember("font"));
    // UTF-8 bytes, not escapes; members in byte order of their names.
    EXPECT_NE(std::string::npos, sJson.find(u8"中文段落"));
    EXPECT_EQ(std::string::npos, sJson.find("\\u"));
    // The order is by byte value: "Ch" comes before "Co", and the upper-case "T" before the
    // lower-case "u".
    EXPECT_LT(sJson.find("\"CharCount\""), sJson.find("\"Contents\""));
    EXPECT_LT(sJson.find("\"Tables\""), sJson.find("\"url_prefix\""));

    // One page start is enough to turn the empty formula list from null into an empty array, and
    // one header does the same for the footers. A reader of the JSON must accept both forms of "no
    // entries".
    parser.m_vecPageParaID.push_back(3);
    parser.m_vecHeadFooter[0].push_back(parser.m_vecParagraph[0]);
    doc = ParseJson(parser.GetJsonData(false));
    EXPECT_TRUE(doc["formular_index"].isArray());
    EXPECT_EQ(0u, doc["formular_index"].size());
    EXPECT_TRUE(doc["Footers"].isArray());
    EXPECT_EQ(0u, doc["Footers"].size());
    // Passing false leaves the "Tables" member out altogether, which differs from the null list
    // with a count of 0 seen above.
    EXPECT_FALSE(doc.isMember("Tables"));
}

TEST(DocxOutput, LoadedFileCannotRedirectLaterWrites) {
    qvtest::TempDir dir;
    CDocxParser parser;
    ASSERT_EQ(1, ParseBody(parser, dir, Para("text")));
    ASSERT_NE(nullptr, parser.GetXMLFile(0));
    std::string sXml = qvtest::ReadAll(dir.File("doc.xml"));
    size_t a = sXml.find("<docxPath>"), b = sXml.find("</docxPath>");
    ASSERT_NE(std::string::npos, b);
    // The replaced range runs from the opening tag up to the closing one, so the new text has to
    // bring its own opening tag and the file stays well formed.
    sXml.replace(a, b - a, "<docxPath>/proc/self_unzip");
    qvtest::WriteAll(dir.File("doc.xml"), sXml);

    CDocxParser loaded;
    EXPECT_GT(loaded.LoadDocResult(dir.File("doc.xml").c_str()), 0u);
    // The working folder is derived from the name of the file being loaded, doc.xml giving
    // doc_unzip, and not from the path written inside it. The next write therefore lands beside
    // the loaded file.
    EXPECT_EQ(dir.File("doc_unzip"), loaded.m_sPath);
    const char* pPath = loaded.GetXMLFile(0);
    ASSERT_NE(nullptr, pPath);
    EXPECT_EQ(dir.File("doc.xml"), pPath);
}

TEST(DocxOutput, ReloadingTwiceGivesTheSameLists) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // The body has a heading at outline level 0, a plain paragraph and a table of one cell, and
    // the package adds a header part. That puts at least one entry in each list compared below.
    ASSERT_EQ(1, ParseBody(parser, dir,
                           Para("Head", "<w:outlineLvl w:val=\"0\"/>") + Para("body") + "<w:tbl><w:tr><w:tc>" +
                               Para("cell") + "</w:tc></w:tr></w:tbl>",
                           {{"word/header1.xml", "<w:hdr>" + Para("top") + "</w:hdr>"}}));
    parser.m_vecPageParaID = {0, parser.m_vecParagraph[0].id};
    parser.m_vecFormulaIndex = {0, 1};
    ASSERT_NE(nullptr, parser.GetXMLFile(0));
    const std::string sXml = dir.File("doc.xml");

    CDocxParser once, twice;
    ASSERT_GT(once.LoadDocResult(sXml.c_str()), 0u);
    // The same object loads the file twice. If a load added to the lists without emptying them
    // first, the counts for this object would be double those for the one loaded once.
    ASSERT_GT(twice.LoadDocResult(sXml.c_str()), 0u);
    ASSERT_GT(twice.LoadDocResult(sXml.c_str()), 0u);
    for (const CDocxParser* p : {&once, &twice}) {
        // Page starts and formula indices of 0 are not read back.
        EXPECT_EQ((std::vector<uint32_t>{parser.m_vecParagraph[0].id}), p->m_vecPageParaID);
        EXPECT_EQ((std::vector<int32_t>{1}), p->m_vecFormulaIndex);
        EXPECT_EQ(parser.m_vecParagraph.size(), p->m_vecParagraph.size());
        EXPECT_EQ(1u, p->m_vecHeadFooter[0].size());
        EXPECT_EQ(1u, p->m_vecTable.size());
        EXPECT_EQ(parser.m_vecDocStruct, p->m_vecDocStruct);
    }
    // The id map must be rebuilt as well, since entries left from the first load would show up as
    // a larger map.
    EXPECT_EQ(once.m_mapParaId2Index.size(), twice.m_mapParaId2Index.size());

    // An outline entry naming no paragraph is passed over; the last error
    // text is not the place for it.
    std::string sContent = qvtest::ReadAll(dir.File("doc_Content.xml"));
    // The tag "<paraId>" is 8 characters long, so nId points at the id itself. The id is eight hex
    // digits and is overwritten by eight others that no paragraph uses.
    size_t nId = sContent.find("<paraId>") + 8;
    sContent.replace(nId, 8, "0ABCDEF0");
    qvtest::WriteAll(dir.File("doc_Content.xml"), sContent);
    qvtest::WriteAll(dir.File("doc.htm"), "<html></html>");
    // A marker text, so that an error message set by the loader during the look-up of the unknown
    // id would show.
    g_sLastErrorMessage = "before";
    CDocxParser unknown;
    EXPECT_GT(unknown.LoadDocResult(sXml.c_str()), 0u);
    EXPECT_TRUE(unknown.m_vecDocStruct.empty());
    EXPECT_EQ("before", g_sLastErrorMessage.str());
}

TEST(DocxOutput, ReloadFailures) {
    qvtest::TempDir dir;
    CDocxParser parser;
    // A missing main file gives 0, and the error text names the path that could not be read.
    EXPECT_EQ(0u, parser.LoadDocResult(dir.File("missing.xml").c_str()));
    EXPECT_EQ("Fail read file " + dir.File("missing.xml"), g_sLastErrorMessage.str());

    ASSERT_EQ(1, ParseBody(parser, dir, Para("kept")));
    ASSERT_NE(nullptr, parser.GetXMLFile(0));
    // The main file stays and only its outline file goes, so the load fails halfway through.
    unlink(dir.File("doc_Content.xml").c_str());
    CDocxParser loaded;
    EXPECT_EQ(0u, loaded.LoadDocResult(dir.File("doc.xml").c_str()));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("doc_Content.xml"));
    // A result of 0 does not mean an empty model: the paragraphs read before the failure are still
    // there, and a caller that goes on after it will see them.
    ASSERT_EQ(1u, loaded.m_vecParagraph.size());
    EXPECT_EQ("kept", loaded.m_vecParagraph[0].text);

    // A folder where the file should be: the write fails cleanly.
    CDocxParser blocked;
    ASSERT_EQ(1, ParseBody(blocked, dir, Para("x")));
    // A folder that already has the output file's name makes opening it for writing fail, whatever
    // rights the user running the test has.
    ASSERT_EQ(0, mkdir(dir.File("doc.json").c_str(), 0700));
    // A failed write is reported by a null path, with the reason in the global error text, so
    // callers must test the pointer before using it as a string.
    EXPECT_EQ(nullptr, blocked.GetXMLFile(1));
    EXPECT_EQ("Fail write file " + dir.File("doc.json"), g_sLastErrorMessage.str());
}
