// Document, text-file and in-memory scans: the walk order, placeholders and
// captions, actions that read on through the paragraph's own list, the
// clean start of every scan, and the result files and records.

#include <filesystem>
#include <fstream>

#include "Docx/DocxParser.h"
#include "QOB/QOB_API.h"
#include "QOBAgentFixture.h"

namespace {

using qobtest::AgentTest;
using qobtest::Item;
namespace fs = std::filesystem;

// Shorthand for a paragraph with just the fields these scans are tested on. The level is either a
// heading rank, 0 for body text, or one of the PARA_LEVEL constants that mark headers, table cells
// and placeholders.
_tParagraph P(uint32_t id, const std::string& sText, int nLevel)
{
    _tParagraph p;
    p.id = id;
    p.text = sText;
    p.level = nLevel;
    return p;
}

// Replaces the agent's tagger by a look-up in mapTagged, so a test decides the tags itself. A text
// without an entry comes back as one token tagged x, which lets unrelated paragraphs pass through
// a scan without matching a rule word.
class DocScan : public AgentTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that nothing it does to the agent can undo the tagger
        // installed next.
        AgentTest::SetUp();
        // Records every text the agent tags.
        agent.SetTagger([this](const std::string& s) {
            // Noted before the look-up, so texts without an entry are recorded too and the list
            // shows the order of the walk.
            vecTagged.push_back(s);
            auto it = mapTagged.find(s);
            return it != mapTagged.end() ? it->second : s + "/x";
        });
        // Result files are addressed through unpack/.., and on POSIX systems such a path opens
        // only if the unpack folder exists.
        fs::create_directories(dir.Path() + "/unpack");
    }
    // A document of the given paragraphs; its files go to dir/<name>.
    void Build(CDocxParser& doc, const std::string& sName)
    {
        doc.m_sPath = dir.Path() + "/unpack";
        doc.m_sFilename = sName;
    }
    // Start of a result file's path, spelled with the same unpack/.. detour that leads from
    // m_sPath to the folder above it; a test appends a suffix such as _kg.json.
    std::string Prefix(const std::string& sName) { return dir.Path() + "/unpack/../" + sName; }
    std::vector<std::string> vecTagged;
};

TEST_F(DocScan, WalkOrderPlaceholdersAndCaptions)
{
    // The word of rule 1 occurs nowhere in this document, so just the section and the paragraph
    // rule leave hits.
    Rules(Item("1", u8"{[金额]}s", "extract", "text", "amount") +
          Item("2", u8"{[概述]}", "sectionextract", "title1", "section") +
          Item("3", u8"{[指标]}", "paragraphextract", "text", "indicator"));
    CDocxParser doc;
    Build(doc, "report");
    doc.m_vecHeadFooter[0].push_back(P(1, u8"页眉", PARA_LEVEL_HEADER));
    doc.m_vecHeadFooter[1].push_back(P(2, u8"页脚", PARA_LEVEL_FOOTER));
    // The indicator paragraph ends in a comma on purpose: its sentence is unfinished, so the
    // paragraph action has to read on into the following ones.
    const std::string sHeading = Para(u8"概述/n"), sIndicator = Para(u8"指标/n ，/w");
    doc.AddOnePara(P(10, sHeading, 1));
    doc.AddOnePara(P(20, sIndicator, 0));
    doc.AddOnePara(P(30, u8"续写", 0));
    doc.AddOnePara(P(40, u8"完。", 0));
    doc.AddOnePara(P(50, u8"表格占位", PARA_LEVEL_TABLE));
    doc.AddOnePara(P(60, u8"表1 预算", PARA_LEVEL_TABLE_CAPTION));
    doc.AddOnePara(P(70, u8"图片占位", PARA_LEVEL_FIGURE));
    doc.AddOnePara(P(80, u8"下一节", 1));
    _tTable table;
    // Counts from zero through the paragraphs added above: 0 is id 10, and 5 is id 60, the
    // caption.
    table.caption_index = 5;
    // The first row has two cells of one paragraph each, the second a single cell of two
    // paragraphs, so the walk must go through rows, cells and the paragraphs within a cell.
    table.rows = {{{P(100, u8"甲", PARA_LEVEL_TABLE_COL)}, {P(101, u8"乙", PARA_LEVEL_TABLE_COL)}},
                  {{P(102, u8"丙", PARA_LEVEL_TABLE_COL), P(103, u8"丁", PARA_LEVEL_TABLE_COL)}}};
    doc.m_vecTable.push_back(table);
    // A table without a caption: its one cell must be tagged with no caption text before it.
    _tTable bare;
    bare.rows = {{{P(110, u8"戊", PARA_LEVEL_TABLE_COL)}}};
    doc.m_vecTable.push_back(bare);

    EXPECT_EQ(0, agent.ScanDoc(&doc, 0, false));
    // Header and footer come first, then the body, then each table with its caption ahead of its
    // cells. The table, caption and figure paragraphs are passed over in the body, and the caption
    // is tagged with its blank removed. Clipping to 13 keeps the range inside a shorter list, so a
    // failure prints instead of reading past the end.
    EXPECT_EQ((std::vector<std::string>{u8"页眉", u8"页脚", sHeading, sIndicator, u8"续写", u8"完。", u8"下一节",
                                        u8"表1预算", u8"甲", u8"乙", u8"丙", u8"丁", u8"戊"}),
              std::vector<std::string>(vecTagged.begin(), vecTagged.begin() + std::min<size_t>(vecTagged.size(), 13)));
    EXPECT_EQ(13u, vecTagged.size());

    // The section runs to the next heading of its rank, the paragraph run to a sentence end.
    std::vector<std::string> v;
    for (const _tQOB_Result& h : agent.m_vecQOBResult) v.push_back(h.vecSelected.at(0));
    // The section joins its heading and the body paragraphs with line breaks and leaves out the
    // table, caption and figure paragraphs before the next heading. The paragraph value starts at
    // the indicator and ends with the full stop two paragraphs on.
    EXPECT_EQ((std::vector<std::string>{std::string(u8"概述\r\n") + sIndicator + u8"\r\n续写\r\n完。",
                                        sIndicator + u8"\r\n续写\r\n完。"}),
              v);
}

TEST_F(DocScan, TwoDocumentsInTurnShareNothing)
{
    // Rule 1 has one argument and files a single key; rule 2 has two and files a tuple. Its last
    // argument also makes a knowledge graph entry, so the first document fills every list that the
    // second must find empty.
    Rules(Item("1", u8"{[金额]}{[/m]}s", "extract", "text", "amount") +
          Item("2", u8"{[甲方]}s{[乙方]}s", "extract", "text", "a;b", "a:K;b:A"));
    CDocxParser first, second;
    Build(first, "first");
    Build(second, "second");
    first.AddOnePara(P(1, Para(u8"金额/n 100/m"), 0));
    first.AddOnePara(P(2, Para(u8"甲方/n 乙方/n"), 0));
    second.AddOnePara(P(1, Para(u8"无关/n"), 0));
    // With 1 as second argument the single keys go to a .json file; with 0 the scans below write
    // .xml.
    agent.ScanDoc(&first, 1, false);
    EXPECT_EQ(1u, agent.m_vecSingleKeyVal.size());
    EXPECT_EQ(1u, agent.m_vecTuple.size());
    EXPECT_FALSE(agent.m_vecEntityVal.empty());
    EXPECT_NE(std::string(""), agent.GetSingleKeyResult());
    EXPECT_TRUE(fs::exists(Prefix("first") + "_keyVal.json"));
    EXPECT_TRUE(fs::exists(Prefix("first") + "_kg.json"));

    agent.ScanDoc(&second, 1, false);
    EXPECT_TRUE(agent.m_vecQOBResult.empty());
    EXPECT_TRUE(agent.m_vecSingleKeyVal.empty());
    EXPECT_TRUE(agent.m_vecTuple.empty());
    EXPECT_TRUE(agent.m_vecEntityVal.empty());
    // The map may be empty or keep a key with an emptied list. The order of the two tests matters,
    // as begin() of an empty map must not be read.
    EXPECT_TRUE(agent.m_mapKeyId2Keys.empty() || agent.m_mapKeyId2Keys.begin()->second.empty());
    EXPECT_EQ(std::string(""), agent.GetSingleKeyResult());
    EXPECT_EQ(std::string(""), agent.GetKGResult());
    EXPECT_EQ(std::string(""), agent.GetResult(nullptr));
}

TEST_F(DocScan, ReScanWithoutTuplesLeavesNoOldTupleFiles)
{
    Rules(Item("1", u8"{[甲方]}s{[乙方]}s", "extract", "text", "a;b"));
    CDocxParser doc;
    Build(doc, "again");
    doc.AddOnePara(P(1, Para(u8"甲方/n 乙方/n"), 0));
    agent.ScanDoc(&doc, 0, false);
    ASSERT_TRUE(fs::exists(Prefix("again") + "_tuple.xml"));
    ASSERT_TRUE(fs::exists(Prefix("again") + "_tuple.txt"));
    // The text changes in place while the name stays, so the second scan aims at the same files.
    // It finds no tuple and has to remove the old ones, or they would pass for its own result.
    doc.m_vecParagraph[0].text = u8"无关";
    agent.ScanDoc(&doc, 0, false);
    EXPECT_FALSE(fs::exists(Prefix("again") + "_tuple.xml"));
    EXPECT_FALSE(fs::exists(Prefix("again") + "_tuple.txt"));
}

// A document built in memory has no folder: its results stay texts, the
// knowledge graph's among them.
TEST_F(DocScan, DocumentWithoutFolderWritesNoFiles)
{
    Rules(Item("1", u8"{[金额]}{[/m]}s", "extract", "text", "amount") +
          Item("2", u8"{[甲方]}s{[乙方]}s", "extract", "text", "a;b", "a:K;b:A"));
    // Path and file name are left unset, which is how the scan knows a document that has no place
    // for its files.
    CDocxParser doc;
    doc.AddOnePara(P(1, Para(u8"金额/n 100/m"), 0));
    doc.AddOnePara(P(2, Para(u8"甲方/n 乙方/n"), 0));
    const fs::path before = fs::current_path();
    // The working folder moves to the test folder for the scan, so a file written to a relative
    // path would land where the loop below looks. It is put back at once, as the whole process
    // shares it.
    fs::current_path(dir.Path());
    agent.ScanDoc(&doc, 0, false);
    fs::current_path(before);
    ASSERT_EQ(1u, agent.m_vecSingleKeyVal.size());
    EXPECT_NE(std::string::npos, std::string(agent.GetSingleKeyResult()).find("100"));
    EXPECT_NE(std::string::npos, std::string(agent.GetKGResult()).find(u8"\"甲方\""));
    // Names that result from putting a suffix, or /.. and a suffix, behind an empty folder: such
    // files would end up in the root.
    for (const char* sFile : {"/_keyVal.xml", "/.._keyVal.xml", "/.._kg.json"})
        EXPECT_FALSE(fs::exists(sFile)) << sFile;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.Path())) {
        const std::string sName = e.path().filename().string();
        EXPECT_TRUE(sName.find("_keyVal") == std::string::npos && sName.find("_kg") == std::string::npos) << e.path();
    }
}

// A folder that cannot take the result files: each writer names its file
// and no result text claims what was not written.
TEST_F(DocScan, UnwritableFolderIsNamed)
{
    Rules(Item("1", u8"{[金额]}{[/m]}s", "extract", "text", "amount") +
          Item("2", u8"{[甲方]}s{[乙方]}s", "extract", "text", "a;b", "a:K;b:A"));
    CDocxParser doc;
    // The folder "missing" is not created, so no writer can open its file there.
    doc.m_sPath = dir.Path() + "/missing/unpack";
    doc.m_sFilename = "report";
    doc.AddOnePara(P(1, Para(u8"金额/n 100/m"), 0));
    doc.AddOnePara(P(2, Para(u8"甲方/n 乙方/n"), 0));
    agent.ScanDoc(&doc, 1, false);
    EXPECT_EQ(1u, agent.m_vecSingleKeyVal.size());
    // The extracted value is kept although the files fail. The message left at the end is that of
    // the graph file, while the three getters return empty texts.
    EXPECT_EQ("Failed writing file " + doc.m_sPath + "/../report_kg.json", g_sLastErrorMessage.str());
    EXPECT_STREQ("", agent.GetSingleKeyResult());
    EXPECT_STREQ("", agent.GetTupleResult());
    EXPECT_STREQ("", agent.GetKGResult());
}

TEST_F(DocScan, TextFileScansWholeLines)
{
    Rules(Item("1", u8"{[金额]}s", "extract", "text", "amount"));
    const std::string sFile = dir.Path() + "/lines.txt";
    std::string sLong(3000, 'a');
    qvtest::WriteAll(sFile, sLong + "\n" + u8"金额\n");
    mapTagged[u8"金额"] = u8"金额/n";
    EXPECT_EQ(1, agent.ScanTextFile(sFile.c_str(), 0, false));
    ASSERT_EQ(1u, agent.m_vecQOBResult.size());
    EXPECT_EQ(1u, agent.m_vecQOBResult[0].para_id);  // line number
    EXPECT_TRUE(fs::exists(sFile + "_keyVal.xml"));

    EXPECT_EQ(-1, agent.ScanTextFile((dir.Path() + "/missing.txt").c_str(), 0, false));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("Failed open file "));
    // A file that fails to open still clears the hits of the scan before it.
    EXPECT_TRUE(agent.m_vecQOBResult.empty());
    // The host reads its own (UTF-8) file name back.
    const std::string sMissing = dir.Path() + u8"/缺少的报告.txt";
    EXPECT_EQ(-1, agent.ScanTextFile(sMissing.c_str(), 0, false));
    EXPECT_EQ("Failed open file " + sMissing, QOB_GetLastErrorMsg());
}

// ---- records ----

TEST_F(AgentTest, KeyValRecordByteForByteAndReadBack)
{
    // The argument holds attribute and display name around a bar; the key is looked up by the
    // attribute alone, and the record writes both parts.
    Rules(Item("1", u8"{[甲]}s", "extract", "text", u8"amount|金额"));
    // The value contains a closing tag of its own. Unless it is escaped, reading back would end
    // the value too early. The paragraph id is written as eight hex digits, the offset in decimal.
    _tKeyVal kv(set.GetKeyId("amount"), "a<b & </key_value>", 0x1A2B, 12, u8"段落 <x>", "r1");
    std::string s;
    agent.KeyVal_WriteXML(kv, s);
    const std::string sId = std::to_string(set.GetKeyId("amount"));
    EXPECT_EQ("<KeyVal>\n\t<para_id>00001A2B</para_id>\n<key_name><id>" + sId +
                  u8"</id><attribute>amount</attribute><name>金额</name></key_name>\n"
                  "<key_value>a&lt;b &amp; &lt;/key_value&gt;</key_value>\n<offset>12</offset>"
                  u8"<org_para_text>段落 &lt;x&gt;</org_para_text>\n<rule_used>r1</rule_used>\n</KeyVal>\n",
              s);
    _tKeyVal back;
    const char* pEnd = agent.KeyVal_ReadXML(back, s.c_str());
    ASSERT_NE(nullptr, pEnd);
    // Reading stops at the closing tag and returns that place, so the caller can go on from there.
    EXPECT_EQ(0, std::strncmp(pEnd, "</KeyVal>", 9));
    EXPECT_EQ(kv.para_id, back.para_id);
    EXPECT_EQ(kv.key_name_id, back.key_name_id);
    EXPECT_EQ(kv.key_value, back.key_value);
    EXPECT_EQ(kv.org_para_text, back.org_para_text);
    EXPECT_EQ(kv.rule_used, back.rule_used);
    // The offset is written but not read back: 12 goes out, 0 comes in.
    EXPECT_EQ(0u, back.offset);
    EXPECT_EQ(nullptr, agent.KeyVal_ReadXML(back, "<KeyVal>"));

    // Id -1 belongs to no key: the record is still written, with empty attribute and name.
    _tKeyVal unknown(-1, "v", 0, 0, "", "");
    agent.KeyVal_WriteXML(unknown, s);
    EXPECT_NE(std::string::npos, s.find("<id>-1</id><attribute></attribute><name></name>"));
}

TEST_F(AgentTest, HitRecordByteForByte)
{
    _tQOB_Result h;
    h.rule_index = 3;
    h.rule_no = "r3";
    h.action = "extract";
    h.credit = 5;
    h.frequency = 1;
    h.para_id = 0xAB;
    h.offset = 9;
    h.vecSelected = {"v1", "v2"};
    // Two values but one id and one offset. The second value falls back to the record's own
    // paragraph AB and to offset 0, not to the record's offset 9.
    h.vecSelectedParaId = {0xAC};
    h.vecSelectedOffset = {4};
    h.arguments = {"k"};
    h.org_para_text = "t&t";
    std::string s;
    h.WriteXML(s);
    EXPECT_EQ("<QOB_Result>\n\t<rule_index>3</rule_index>\n<rule_no>r3</rule_no>\n\t<action>extract</action>\n"
              "\t<credit>5</credit>\n\t<frequency>1</frequency>\n\t<para_id>000000AB</para_id>\n\t<offset>9</offset>\n"
              "\t<selected>\n\t\t<item><para_id>000000AC</para_id><offset>4</offset><value>v1</value></item>\n"
              "\t\t<item><para_id>000000AB</para_id><offset>0</offset><value>v2</value></item>\n\t</selected>\n"
              "\t<arguments>\n\t\t<item>k</item>\n\t</arguments>\n\t<org_para_text>t&amp;t\t</org_para_text>\n"
              "</QOB_Result>\n",
              s);
}

TEST_F(AgentTest, GetResultWritesOnlyWithHits)
{
    Rules(Item("1", u8"{[金额]}s", "extract", "text", "amount"));
    const std::string sPrefix = dir.Path() + "/hits";
    // Without hits the result is empty and no file appears, even though a prefix is given.
    EXPECT_EQ(std::string(""), agent.GetResult(sPrefix.c_str()));
    EXPECT_FALSE(fs::exists(sPrefix + "_QOB_result.xml"));
    Scan(u8"金额/n");
    const std::string sXML = agent.GetResult(sPrefix.c_str());
    EXPECT_NE(std::string::npos, sXML.find("<value>" + std::string(u8"金额") + "</value>"));
    EXPECT_EQ(sXML + "\n", qvtest::ReadAll(sPrefix + "_QOB_result.xml"));
}

// Without a name and without a start the hit list goes to the working
// folder, not the root; a hit list or trace that cannot be written is named.
TEST_F(AgentTest, HitListAndTraceFilesOutsideAStart)
{
    Rules(Item("1", u8"{[金额]}s", "extract", "text", "amount"));
    Scan(u8"金额/n");
    // The default folder is a global, so it is saved here and restored right after the call for
    // the tests that follow.
    const std::string sDefaultBefore = g_sDefaultDir;
    g_sDefaultDir.clear();
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const std::string sXML = agent.GetResult(nullptr);
    fs::current_path(before);
    g_sDefaultDir = sDefaultBefore;
    ASSERT_FALSE(sXML.empty());
    EXPECT_EQ(sXML + "\n", qvtest::ReadAll(dir.Path() + "/_QOB_result.xml"));
    // The hit list is returned all the same.
    const std::string sMissing = dir.Path() + "/missing/report";
    EXPECT_EQ(sXML, agent.GetResult(sMissing.c_str()));
    EXPECT_EQ("Failed writing file " + sMissing + "_QOB_result.xml", g_sLastErrorMessage.str());

    // The trace file lies under g_sDataPath, so a missing folder there makes its writer fail. The
    // -1 below is what turns the trace on.
    g_sDataPath = dir.Path() + "/missing";
    sTagged = u8"金额/n";
    agent.ScanTextMem(u8"金额", -1);
    EXPECT_EQ("Failed writing file " + g_sDataPath + "/Match_Debug.txt", g_sLastErrorMessage.str());
}

}  // namespace
