// The template store: files, index layout, editing, compaction, lookup and JSON.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "Docx/DocFormat.h"
#include "Docx/DocxTemplate.h"
#include "TemplateTestUtil.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"

namespace {

// Each test works on a store folder of its own, with two sample documents whose format texts
// differ. Templates are imported, edited or deleted through a CDocxTemplate and written out with
// Save(); the tests then compare the files themselves, or open another CDocxTemplate on the same
// folder to see what a fresh load accepts. Most calls name a template by its index in the list,
// which shifts when an earlier one is deleted.
class StoreTest : public ::testing::Test {
protected:
    // The ASSERT macros return from the function they stand in, so they can't be used in a
    // constructor. A fatal failure here also keeps the test body from running.
    void SetUp() override
    {
        // mkdir makes one level at a time, so the parent has to come first.
        mkdir((dir.Path() + "/data").c_str(), 0755);
        mkdir((dir.Path() + "/data/template").c_str(), 0755);
        sample = dir.File("sample.docx");
        ASSERT_TRUE(tmpltest::WriteSample(sample, tmpltest::BasicSample()));
        // A second sample with other fonts, so its text differs.
        std::vector<tmpltest::SamplePara> other = tmpltest::BasicSample();
        for (auto& p : other) p.font = u8"楷体";
        sample2 = dir.File("sample2.docx");
        ASSERT_TRUE(tmpltest::WriteSample(sample2, other));
    }
    std::string StoreFile(const char* sName) const { return dir.Path() + "/data/template/" + sName; }

    qvtest::TempDir dir;
    std::string sample, sample2;
};

// Appends the raw bytes of a value in the machine's own byte order. The width comes from the type,
// so callers spell it out, as in Put<uint64_t>(sWant, 1); a bare 1 would add only the bytes of an
// int.
void Put(std::string& s, const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }
template <typename T>
void Put(std::string& s, T v) { Put(s, &v, sizeof v); }

TEST_F(StoreTest, EmptyFolderGivesEmptyStoreAndCreatesDataFile)
{
    // Constructing the store is enough to create the data file, provided the template folder
    // exists.
    CDocxTemplate store(dir.Path().c_str());
    EXPECT_EQ(store.GetCount(), 0u);
    EXPECT_EQ(store.Load(), -1);  // no dictionary yet
    EXPECT_NE(g_sLastErrorMessage.str().find("docTemplate.pdat"), std::string::npos);
    struct stat st;
    EXPECT_EQ(stat(StoreFile("docTemplate.dat").c_str(), &st), 0);
    // Save() returns 0 when there is nothing to write and 1 after writing, and in the first case
    // it leaves no index file behind.
    EXPECT_EQ(store.Save(), 0);  // never changed: nothing written
    EXPECT_NE(stat(StoreFile("docTemplate.index").c_str(), &st), 0);

    qvtest::TempDir none;
    // Without the template folder the data file can't be created, yet the store still comes up
    // empty and usable for GetCount().
    CDocxTemplate missing(none.Path().c_str());
    EXPECT_EQ(missing.GetCount(), 0u);
    EXPECT_NE(stat((none.Path() + "/data/template/docTemplate.dat").c_str(), &st), 0);
}

// Pins the index layout byte by byte: an 8-byte template count, 48-byte records, an 8-byte term
// count, 16-byte terms, a 4-byte pool count with 4-byte postings, and an 8-byte string pool count.
// DamagedFilesAreRefused computes its offsets from the same layout, so a change here must be
// carried over there.
TEST_F(StoreTest, IndexBytesAfterOneImport)
{
    CDocxTemplate store(dir.Path().c_str());
    ASSERT_EQ(store.ImportTemplate(1, "A", "X", "Y", sample.c_str()), 0);
    ASSERT_EQ(store.Save(), 1);
    ASSERT_EQ(store.GetCount(), 1u);
    const std::string sData = qvtest::ReadAll(StoreFile("docTemplate.dat"));
    ASSERT_FALSE(sData.empty());

    // Dictionary ids in order of entry: A 0 (organization), Y 1 (argument),
    // X 2 (area); W = 3 and T = 2 x (3 + 10) = 26 terms.
    std::string sWant;
    Put<uint64_t>(sWant, 1);
    Put<int32_t>(sWant, 1);                 // report type
    // This word brings the 8-byte offset that follows to a multiple of 8; the one after the
    // argument id brings the record from 44 to 48 bytes.
    Put<int32_t>(sWant, 0);
    Put<uint64_t>(sWant, 0);                // offset
    Put<uint64_t>(sWant, sData.size());     // size
    // The time of import differs from run to run, so it is taken from the store.
    Put<int64_t>(sWant, store.m_pTemplateList[0].insert_time);
    Put<int32_t>(sWant, 0);                 // organization A
    Put<int32_t>(sWant, 2);                 // area X
    Put<int32_t>(sWant, 1);                 // argument Y
    Put<int32_t>(sWant, 0);
    // The term numbers fit 20 report types from 0, three organization ids from 20, and three ids
    // from 23 shared by area and argument: A is 20 + 0 = 20, Y is 23 + 1 = 24 and X is 23 + 2 =
    // 25.
    Put<uint64_t>(sWant, 26);
    // Terms: 1 (report type), 20 (A), 24 (Y), 25 (X) hold template 0; the
    // empty ones sit at the pool position they were made at.
    int32_t nPos = 0;
    // Each term stores its posting count and a range whose end is exclusive. Term 0 gets 0 to 0,
    // term 1 gets 0 to 1, terms 2 to 19 get 1 to 1, term 20 gets 1 to 2, and term 25 ends at 4,
    // the pool size.
    for (int t = 0; t < 26; ++t) {
        const bool bFull = t == 1 || t == 20 || t == 24 || t == 25;
        Put<uint64_t>(sWant, bFull ? 1 : 0);
        Put<int32_t>(sWant, nPos);
        if (bFull) ++nPos;
        Put<int32_t>(sWant, nPos);
    }
    Put<int32_t>(sWant, 4);
    // The four postings are all 0, the index of the only template.
    for (int i = 0; i < 4; ++i) Put<int32_t>(sWant, 0);
    Put<uint64_t>(sWant, 0);  // string pool
    EXPECT_EQ(qvtest::ReadAll(StoreFile("docTemplate.index")), sWant);

    // A new store on the same folder shows that the files alone carry the template and its keys.
    CDocxTemplate reopened(dir.Path().c_str());
    EXPECT_EQ(reopened.GetCount(), 1u);
    EXPECT_EQ(reopened.FindTemplate(1, "A", "X", "Y", true), 0);
}

TEST_F(StoreTest, RefusesReportTypesOutsideTheIndexAndBadSamples)
{
    CDocxTemplate store(dir.Path().c_str());
    // 20 and -1 lie just outside the accepted report types, 0 to 19.
    EXPECT_EQ(store.ImportTemplate(20, "A", "X", "Y", sample.c_str()), -1);
    EXPECT_EQ(store.ImportTemplate(-1, "A", "X", "Y", sample.c_str()), -1);
    EXPECT_EQ(store.ImportTemplate(1, "A", "X", "Y", dir.File("missing.docx").c_str()), -1);
    EXPECT_NE(g_sLastErrorMessage.str().find("Fail read template doc file "), std::string::npos);
    store.Save();
    EXPECT_EQ(store.GetCount(), 0u);
    // A refused import must not leave text in the data file either.
    EXPECT_TRUE(qvtest::ReadAll(StoreFile("docTemplate.dat")).empty());

    ASSERT_EQ(store.ImportTemplate(1, "A", "X", "Y", sample.c_str()), 0);
    store.Save();
    // Only template 0 exists, so index 1 is one past the end. None of the three refused edits may
    // touch its keys, which the lookup at the end confirms.
    EXPECT_EQ(store.EditTemplate(1, 1, "B", "X", "Y", sample.c_str()), -1);
    EXPECT_EQ(store.EditTemplate(-1, 1, "B", "X", "Y", sample.c_str()), -1);
    EXPECT_EQ(store.EditTemplate(0, 20, "B", "X", "Y", sample.c_str()), -1);
    store.Save();
    EXPECT_EQ(store.FindTemplate(1, "A", "X", "Y", true), 0);
}

TEST_F(StoreTest, DeleteRenumbersAndCompactionKeepsLiveTexts)
{
    CDocxTemplate store(dir.Path().c_str());
    ASSERT_EQ(store.ImportTemplate(1, "A", "*", "*", sample.c_str()), 0);
    // An import returns the index of its template, here the next free one.
    ASSERT_EQ(store.ImportTemplate(1, "B", "*", "*", sample2.c_str()), 1);
    ASSERT_EQ(store.ImportTemplate(2, "C", "*", "*", sample.c_str()), 2);
    store.Save();
    const size_t nAllTexts = qvtest::ReadAll(StoreFile("docTemplate.dat")).size();

    // Removing A moves B from 1 to 0 and C from 2 to 1, so an index kept from before a delete
    // names another template.
    EXPECT_EQ(store.DeleteTemplate(0), 0);
    EXPECT_EQ(store.DeleteTemplate(7), -1);
    store.Save();
    EXPECT_EQ(store.GetCount(), 2u);
    EXPECT_EQ(store.FindTemplate(1, "B", "*", "*", true), 0);
    EXPECT_EQ(store.FindTemplate(2, "C", "*", "*", true), 1);
    EXPECT_EQ(store.FindTemplate(1, "A", "*", "*", true), -1);
    EXPECT_EQ(qvtest::ReadAll(StoreFile("docTemplate.dat")).size(), nAllTexts);  // until compaction

    // Importing the same keys again replaces the template and compacts.
    EXPECT_EQ(store.ImportTemplate(2, "C", "*", "*", sample2.c_str()), 1);
    store.Save();
    EXPECT_EQ(store.GetCount(), 2u);
    const std::string sData = qvtest::ReadAll(StoreFile("docTemplate.dat"));
    // After compaction both data files hold the same bytes.
    EXPECT_EQ(sData, qvtest::ReadAll(StoreFile("docTemplate2.dat")));
    std::string sLive;
    store.GetFileContent(store.m_pTemplateList[0].template_data_offset, store.m_pTemplateList[0].template_data_size,
                         sLive);
    std::string sSecond;
    store.GetFileContent(store.m_pTemplateList[1].template_data_offset, store.m_pTemplateList[1].template_data_size,
                         sSecond);
    // The live texts stand back to back in list order, with no gap: the texts of A and of the old
    // C are gone.
    EXPECT_EQ(sData, sLive + sSecond);
    // This font occurs only in the second sample, so C's text really was replaced.
    EXPECT_NE(sSecond.find(u8"楷体"), std::string::npos);

    // An edit with a sample that cannot be read keeps the text, changes the keys.
    EXPECT_EQ(store.EditTemplate(0, 3, "D", "*", "*", dir.File("missing.docx").c_str()), 0);
    store.Save();
    EXPECT_EQ(store.FindTemplate(3, "D", "*", "*", true), 0);
    std::string sAfter;
    store.GetFileContent(store.m_pTemplateList[0].template_data_offset, store.m_pTemplateList[0].template_data_size,
                         sAfter);
    EXPECT_EQ(sAfter, sLive);
}

TEST_F(StoreTest, DamagedFilesAreRefused)
{
    {
        CDocxTemplate store(dir.Path().c_str());
        ASSERT_EQ(store.ImportTemplate(1, "A", "X", "Y", sample.c_str()), 0);
        ASSERT_EQ(store.ImportTemplate(2, "B", "X", "Y", sample.c_str()), 1);
        ASSERT_EQ(store.Save(), 1);
    }
    // Good copies, read once the first store has been closed. Each case below starts from them, so
    // it holds a single fault.
    const std::string sIndex = qvtest::ReadAll(StoreFile("docTemplate.index"));
    const std::string sDict = qvtest::ReadAll(StoreFile("docTemplate.pdat"));
    struct Case {
        const char* name;
        std::string index;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", sIndex.substr(0, sIndex.size() - 5)});
    cases.push_back({"one byte more", sIndex + "x"});
    std::string s = sIndex;
    uint64_t nHuge = 1ull << 60;
    // The count is the first field. 2^60 records of 48 bytes make 3 x 2^64 bytes, which wraps to 0
    // in 64 bits, so a size check by plain multiplication would not notice it.
    memcpy(&s[0], &nHuge, 8);
    cases.push_back({"template count", s});
    s = sIndex;
    int32_t nBadId = 99;
    // 8 bytes of count, then 32 bytes into the record: type and filler 4 + 4, then offset, size
    // and time at 8 each.
    memcpy(&s[8 + 32], &nBadId, 4);  // organization id of record 0
    cases.push_back({"key id", s});
    s = sIndex;
    uint64_t nBadOffset = 1u << 30;
    // 8 bytes of count, then 8 into the record, past the type and the filler word.
    memcpy(&s[8 + 8], &nBadOffset, 8);
    cases.push_back({"text offset", s});
    s = sIndex;
    // Start of the terms: the count, two records of 48 bytes and the term count, 8 + 96 + 8 = 112.
    const size_t nTerms = 8 + 2 * 48 + 8;
    int32_t nEnd = 1000;
    // Skips term 0 (16 bytes), then the count and start of term 1 (8 + 4).
    memcpy(&s[nTerms + 16 + 12], &nEnd, 4);  // end of term 1's range
    cases.push_back({"posting range", s});
    s = sIndex;
    const size_t nPool = nTerms + 26 * 16 + 4;
    int32_t nTemplate = 5;
    memcpy(&s[nPool], &nTemplate, 4);  // a posting beyond the list
    cases.push_back({"posting value", s});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::WriteAll(StoreFile("docTemplate.index"), c.index);
        CDocxTemplate store(dir.Path().c_str());
        EXPECT_EQ(store.GetCount(), 0u);
        EXPECT_EQ(store.FindTemplate(1, "A", "X", "Y", false), -1);
        // The dictionary and word list are intact here, so -3 stands for the index.
        EXPECT_EQ(store.Load(), -3);
    }
    // The good index goes back first, so that only the halved dictionary can cause the failure.
    qvtest::WriteAll(StoreFile("docTemplate.index"), sIndex);
    qvtest::WriteAll(StoreFile("docTemplate.pdat"), sDict.substr(0, sDict.size() / 2));
    CDocxTemplate store(dir.Path().c_str());
    EXPECT_EQ(store.Load(), -1);
    EXPECT_EQ(store.GetCount(), 0u);
}

TEST_F(StoreTest, StoreFilesThatAreFoldersAreRefused)
{
    {
        CDocxTemplate store(dir.Path().c_str());
        ASSERT_EQ(store.ImportTemplate(1, "A", "X", "Y", sample.c_str()), 0);
        ASSERT_EQ(store.Save(), 1);
    }
    struct Case {
        const char* file;
        // Each store file has its own result code, so a caller can tell which one failed.
        int want;
    } cases[] = {{"docTemplate.pdat", -1}, {"docTemplate.wordlist", -2}, {"docTemplate.index", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string sPath = StoreFile(c.file), sKept = qvtest::ReadAll(sPath);
        ASSERT_EQ(remove(sPath.c_str()), 0);
        // On Linux a folder can be opened for reading and only the read itself fails, so a check
        // of the open alone would let this through.
        ASSERT_EQ(mkdir(sPath.c_str(), 0755), 0);
        CDocxTemplate store(dir.Path().c_str());
        EXPECT_EQ(store.GetCount(), 0u);
        EXPECT_EQ(store.Load(), c.want);
        EXPECT_EQ(g_sLastErrorMessage.str(), "Fail reading file " + sPath);
        // The folder must go before the file can return; otherwise the next case would meet two
        // bad files.
        ASSERT_EQ(rmdir(sPath.c_str()), 0);
        qvtest::WriteAll(sPath, sKept);
    }
    CDocxTemplate store(dir.Path().c_str());
    EXPECT_EQ(store.GetCount(), 1u);
}

TEST_F(StoreTest, LookupWithGeneralValueAndFallbacks)
{
    CDocxTemplate store(dir.Path().c_str());
    ASSERT_EQ(store.ImportTemplate(1, "A", "*", "*", sample.c_str()), 0);
    ASSERT_EQ(store.ImportTemplate(1, "A", "X", "*", sample.c_str()), 1);
    ASSERT_EQ(store.ImportTemplate(2, "G", "*", "*", sample.c_str()), 2);
    ASSERT_EQ(store.ImportTemplate(3, "*", "*", "*", sample.c_str()), 3);
    store.Save();
    // A fallback applies when a value has no templates at all, not when the combination has none.
    // Type 9 is unused, so it is dropped and A with X gives 1. Type 2 is in use, but only by G, so
    // together with A it gives -1.
    struct Case {
        int type;
        const char *org, *area, *argu;
        bool precise;
        int want;
    } cases[] = {
        {1, "A", "B", "C", false, 0},   // unknown area and argument: "*"
        {1, "A", "B", "C", true, -1},
        {1, "A", "X", "Y", false, 1},   // a known area must match
        {1, "A", "*", "Y", false, 0},
        {1, "A", "X", "*", true, 1},
        {9, "A", "X", "*", false, 1},   // no template of type 9: the organization's
        {2, "Q", "Z", "Z", false, -1},  // unknown organization: "*" holds no type-2 template
        {3, "Q", "Z", "Z", false, 3},   // unknown organization: "*"
        {2, "A", "*", "*", false, -1},  // both lists, nothing shared
        {-1, "Q", "Z", "Z", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + c.org + c.area + c.argu);
        EXPECT_EQ(store.FindTemplate(c.type, c.org, c.area, c.argu, c.precise), c.want);
    }
    CDocFormat format;
    // This overload fills a format even when nothing matches, so the return value must be checked
    // and not the format.
    EXPECT_EQ(store.FindTemplate(2, "A", "*", "*", format), -1);
    EXPECT_FALSE(format.IsEmpty());  // template 0 is loaded all the same
    CDocxTemplate empty((dir.Path() + "/none").c_str());
    CDocFormat untouched;
    // An empty store has no template 0 to fall back on, so the format stays as it was.
    EXPECT_EQ(empty.FindTemplate(1, "A", "*", "*", untouched), -1);
    EXPECT_TRUE(untouched.IsEmpty());
}

TEST_F(StoreTest, JsonHoldsAnyText)
{
    CDocxTemplate store(dir.Path().c_str());
    const std::string sOrg = "Org \"quoted\" \\ back";
    const std::string sArgu = "arg<&>";
    ASSERT_EQ(store.ImportTemplate(4, sOrg.c_str(), "area 1", sArgu.c_str(), sample.c_str()), 0);
    ASSERT_EQ(store.ImportTemplate(4, sOrg.c_str(), "area 2", sArgu.c_str(), sample2.c_str()), 1);
    store.Save();

    Json::Value root;
    const std::string sJson = store.GetTemplate(1);
    ASSERT_TRUE(ParseJsonStr(sJson.data(), sJson.data() + sJson.size(), root)) << sJson;
    EXPECT_EQ(root["docReportType"].asString(), "4");
    EXPECT_EQ(root["qob_organization"].asString(), sOrg);
    EXPECT_EQ(root["qob_argument"].asString(), sArgu);
    EXPECT_EQ(root["qob_area"].asString(), "area 2");
    CDocFormat format;
    // The overload with a format returns the bare format text, and the JSON carries the same text
    // as a string.
    EXPECT_EQ(root["qob_format"].asString(), store.GetTemplate(1, format));
    // The text is escaped twice: arg<&> becomes arg&lt;&amp;&gt; inside the format text, which is
    // then escaped as a JSON string. Parsing the JSON undoes only the second step.
    EXPECT_NE(root["qob_format"].asString().find("&lt;&amp;&gt;"), std::string::npos);  // the keys, escaped
    EXPECT_EQ(store.GetTemplate(-1), "");
    // With two templates, 2 is the first index past the end.
    EXPECT_EQ(store.GetTemplate(2), "");

    const std::string sList = store.GetTemplateList(4, sOrg.c_str());
    ASSERT_TRUE(ParseJsonStr(sList.data(), sList.data() + sList.size(), root)) << sList;
    // Both templates share one argument, which is listed once; their areas differ, so there are
    // two.
    EXPECT_EQ(root["ArguCount"].asInt(), 1);
    EXPECT_EQ(root["ArguList"][0]["argu"].asString(), sArgu);
    EXPECT_EQ(root["AreaCount"].asInt(), 2);
    EXPECT_EQ(root["AreaList"][1]["area"].asString(), "area 2");
    const std::string sNone = store.GetTemplateList(4, "nobody");
    ASSERT_TRUE(ParseJsonStr(sNone.data(), sNone.data() + sNone.size(), root));
    EXPECT_EQ(root["ArguCount"].asInt(), 0);
    EXPECT_EQ(root["AreaList"].size(), 0u);
}

TEST_F(StoreTest, JsonTextsKeepTheirLayout)
{
    CDocxTemplate store(dir.Path().c_str());
    ASSERT_EQ(store.ImportTemplate(4, "O", "area 1", "arg \"1\"", sample.c_str()), 0);
    ASSERT_EQ(store.ImportTemplate(4, "O", "area 2", "arg \"1\"", sample2.c_str()), 1);
    store.Save();

    CDocFormat format;
    std::string sFormat;
    // The appended string brings its own quotes, so the expected text below adds none around it.
    JsonAppendString(sFormat, store.GetTemplate(0, format));
    EXPECT_EQ(store.GetTemplate(0), "{\r\n  \"docReportType\": \"4\",\r\n  \"qob_organization\": \"O\",\r\n"
                                    "  \"qob_argument\": \"arg \\\"1\\\"\",\r\n  \"qob_area\": \"area 1\",\r\n"
                                    "  \"qob_format\": " + sFormat + "\r\n}\r\n");
    // The argument list's closing bracket and the area count share a line.
    EXPECT_EQ(store.GetTemplateList(4, "O"),
              "{\r\n  \"ArguCount\": 1,\r\n  \"ArguList\": [\r\n    {\"argu\":\"arg \\\"1\\\"\"}\r\n"
              "  ],\"AreaCount\": 2,\r\n  \"AreaList\": [\r\n    {\"area\":\"area 1\"},\r\n    {\"area\":\"area 2\"}\r\n"
              "  ]\r\n}");
    // An unknown organization still gives a complete object, with zero counts and the brackets of
    // the empty lists on separate lines.
    EXPECT_EQ(store.GetTemplateList(4, "nobody"),
              "{\r\n  \"ArguCount\": 0,\r\n  \"ArguList\": [\r\n  ],\"AreaCount\": 0,\r\n"
              "  \"AreaList\": [\r\n  ]\r\n}");
}

}  // namespace
