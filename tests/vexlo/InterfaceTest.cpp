// libVexloChecker's C interface: start-up results, handles, forwarders,
// shut-down and a new start, and a check end to end on generated reports.

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "VexloChecker.h"
#include "VexloTestUtil.h"

namespace {

const char* const kSwitches = "{\"FormatCheck\": \"on\", \"FilterCheck\": \"off\"}";

std::string Text(const char* s) { return s ? s : "(null)"; }

// Runs with a private working folder: failures before the segmenter starts
// write their error lines there.
class Interface : public ::testing::Test {
protected:
    void TearDown() override { PRAVOC_Exit(); }
    qvtest::TempDir m_work;
    qvtest::InFolder m_in{m_work.Path()};
};

TEST_F(Interface, StartUpResults) {
    qvtest::TempDir empty;
    EXPECT_EQ(-1, PRAVOC_Init(empty.Path().c_str()));
    EXPECT_EQ("Error Init QOB from " + empty.Path(), Text(PRAVOC_GetLastErrorMsg()));
    EXPECT_EQ(-1, PRAVOC_NewInstance());
    EXPECT_STREQ("Not Init, no operation!", PRAVOC_GetLastErrorMsg());

    vexlotest::DataRoot noCatalogue(kSwitches, {"Error"});
    EXPECT_EQ(-6, PRAVOC_Init(noCatalogue.Path().c_str()));
    EXPECT_EQ(-1, PRAVOC_NewInstance());
    PRAVOC_Exit();

    vexlotest::DataRoot noSizes(kSwitches, {"Font"});
    EXPECT_EQ(-7, PRAVOC_Init(noSizes.Path().c_str()));
    EXPECT_EQ(-1, PRAVOC_NewInstance());
    PRAVOC_Exit();

    // Without the format check the size table is not needed.
    vexlotest::DataRoot noFormat("{\"FormatCheck\": \"off\"}", {"Font"});
    EXPECT_EQ(1, PRAVOC_Init(noFormat.Path().c_str()));
    EXPECT_EQ(0, PRAVOC_GetTemplateCount());
    EXPECT_STREQ("g_pDocFormatChecker not init!", PRAVOC_GetLastErrorMsg());
    EXPECT_EQ(nullptr, PRAVOC_GetTemplateList(1, "org"));
    EXPECT_EQ(0, PRAVOC_FindTemplate(1, "a", "b", "c"));
}

// A start that stops midway keeps what it made until the stop: templates
// and rules answer, the catalogue can be imported where the start loads it
// and the next start succeeds; handles still refuse.
TEST_F(Interface, StartStoppedMidwayKeepsItsObjects) {
    vexlotest::DataRoot root(kSwitches, {"Error"});
    ASSERT_EQ(-6, PRAVOC_Init(root.Path().c_str()));
    EXPECT_EQ(nullptr, PRAVOC_GetResult(0, 0));
    EXPECT_STREQ("PRAVOC not init!", PRAVOC_GetLastErrorMsg());
    EXPECT_NE(nullptr, PRAVOC_GetTemplateList(1, "org")) << PRAVOC_GetLastErrorMsg();
    EXPECT_NE(nullptr, QOB_GetSysInfo());
    EXPECT_STREQ("null", Text(Audit_GetErrorInfo()).c_str());
    ASSERT_TRUE(std::filesystem::create_directory(root.Data("Error")));
    // A table that cannot be read is a failure and writes no catalogue.
    EXPECT_EQ(-1, PRAVOC_ImportErrorMsg(m_work.File("absent.txt").c_str()));
    EXPECT_FALSE(std::filesystem::exists(root.Data("Error/ErrorMessage.dat")));
    qvtest::WriteAll(m_work.File("errors.txt"), "ErrId\tErrorMsg\tEachScore\tMaxScore\n1.5.1\tmsg\t1\t10\n");
    EXPECT_EQ(1, PRAVOC_ImportErrorMsg(m_work.File("errors.txt").c_str()));
    PRAVOC_Exit();
    EXPECT_EQ(nullptr, QOB_GetSysInfo());
    EXPECT_EQ(0, PRAVOC_ImportErrorMsg(m_work.File("errors.txt").c_str()));
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    EXPECT_NE(std::string::npos, Text(Audit_GetErrorInfo()).find("\"msg\""));
}

// The spelling list reaches the segmenter only when it could be read.
TEST_F(Interface, SpellingListImportCountsWhatItTook) {
    vexlotest::DataRoot root(kSwitches, {"SpellError.map", "SpellError.map.export", "SpellError.pdat",
                                         "SpellError.wordlist", "SpellError.wordlist.export",
                                         "SpellError_userdict.txt"});
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    qvtest::WriteAll(m_work.File("spell.txt"), u8"按装 安装\n");
    EXPECT_EQ(1, PRAVOC_ImportSpellErrorDict(m_work.File("spell.txt").c_str()));
    EXPECT_EQ(0, PRAVOC_ImportSpellErrorDict(m_work.File("absent.txt").c_str()));
}

TEST_F(Interface, HandlesAndANewStart) {
    vexlotest::DataRoot root(kSwitches);
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    EXPECT_EQ(1, PRAVOC_NewInstance());
    EXPECT_EQ(2, PRAVOC_NewInstance());
    EXPECT_EQ(1, PRAVOC_DeleteInstance(1));
    EXPECT_EQ(1, PRAVOC_DeleteInstance(1));
    EXPECT_EQ(3, PRAVOC_NewInstance());
    EXPECT_EQ(nullptr, PRAVOC_GetResult(0, 1));
    EXPECT_STREQ("PRAVOC not init!", PRAVOC_GetLastErrorMsg());
    // Null would read as marked: a bad handle answers with the error text.
    EXPECT_STREQ("PRAVOC not init!", Text(PRAVOC_ShowHtmlError("x_Check.xml", 1)).c_str());
    EXPECT_EQ(nullptr, PRAVOC_GetResult(0, 99));
    EXPECT_EQ(nullptr, GetReportCheckerWorker(99));
    EXPECT_STREQ("GetReportCheckerWorker  argument(handle 99) is invalid!", PRAVOC_GetLastErrorMsg());
    EXPECT_EQ(0, PRAVOC_DeleteInstance(-1));
    EXPECT_STREQ("PRAVOC_DeleteInstance  argument(handle -1) is invalid!", PRAVOC_GetLastErrorMsg());
    EXPECT_EQ(0, PRAVOC_DeleteInstance(4));
    EXPECT_STREQ("", PRAVOC_GetResult(2, 0));
    EXPECT_NE(nullptr, Audit_GetErrorInfo());
    EXPECT_NE(nullptr, QOB_GetSysInfo());
    // A report type without rule set scans nothing.
    EXPECT_STREQ("", QOB_ScanTextMem("text", -1, 99, 0));

    PRAVOC_Exit();
    EXPECT_EQ(nullptr, PRAVOC_GetResult(0, 0));
    EXPECT_EQ(-1, PRAVOC_NewInstance());
    EXPECT_EQ(nullptr, Audit_GetErrorInfo());
    // Stopped: no rule manager, and the rule functions answer nothing.
    EXPECT_EQ(nullptr, QOB_GetSysInfo());
    EXPECT_EQ(nullptr, Audit_GetRuleListId(1));
    EXPECT_EQ(0, PRAVOC_ImportQOBRules("x.xml", true, 1));
    EXPECT_STREQ("g_pQOBManager not init!", PRAVOC_GetLastErrorMsg());
    // No worker starts: the folder check fails instead of counting files.
    qvtest::WriteAll(m_work.File("r.txt"), "report");
    EXPECT_EQ(static_cast<size_t>(-1), PRAVOC_CheckReportDir(m_work.Path().c_str(), "org", 1, 0, 1));
    EXPECT_STREQ("Not Init, no operation!", PRAVOC_GetLastErrorMsg());
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    EXPECT_EQ(1, PRAVOC_NewInstance());  // numbering starts again
    // A second start without a stop releases the first one's handles.
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    EXPECT_EQ(1, PRAVOC_NewInstance());
}

// The readers' texts are copies a later call leaves as they are, also when
// two threads read at once; a folder named for the catalogue keeps it.
TEST_F(Interface, ReadersHandOutKeptCopies) {
    vexlotest::DataRoot root(kSwitches, {"Error"});
    std::filesystem::copy(qvtest::BinaryDir() + "/Data/Error", root.Data("Error"),
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    const char* sInfo = Audit_GetErrorInfo();
    ASSERT_NE(nullptr, sInfo);
    const std::string sCatalogue = sInfo;
    Audit_GetErrorInfo();
    EXPECT_EQ(sCatalogue, sInfo);
    PRAVOC_ImportErrorMsg(root.Path().c_str());
    EXPECT_EQ(sCatalogue, Text(Audit_GetErrorInfo()));

    const char* sError = PRAVOC_ShowHtmlError(m_work.File("a_Check.xml").c_str(), 0);
    const std::string sFirst = Text(sError);
    PRAVOC_ShowHtmlError(m_work.File("a_much_longer_name_than_before_Check.xml").c_str(), 0);
    PRAVOC_GetLastErrorMsg();
    EXPECT_EQ(sFirst, Text(sError));

    std::vector<std::thread> threads;
    std::atomic<size_t> nRead{0};
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                for (const char* s : {QOB_GetRuleInfo(i % 2, 1), QOB_GetRuleListId(1), Audit_GetRuleListId(1),
                                      Audit_GetErrorInfo()})
                    nRead += s ? std::strlen(s) : 0;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_GT(nRead, 0u);
}

// Audit texts are GBK inside: a name whose last byte starts no character,
// before an escaped quote or "\", still reads back as JSON.
TEST_F(Interface, AuditListsOfStrayBytesAreJson) {
    vexlotest::DataRoot root(kSwitches, {"QOB_Manager.dat"});
    std::filesystem::copy(qvtest::BinaryDir() + "/Data/QOB_Manager.dat", root.Data("QOB_Manager.dat"));
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    for (const char* sName : {"a\x88\\\"b", "x\x88\\\\y"}) {
        const std::string sRule = std::string("{\"no\": \"3\", \"name\": \"") + sName + "\", \"rule\": \"1 > 0\"}";
        EXPECT_GT(Audit_AddRule(sRule.c_str(), 55), 0) << sRule;
    }
    const std::string sList = Text(Audit_GetRuleListId(55));
    Json::Value list;
    ASSERT_TRUE(Json::Reader().parse(sList, list, false)) << sList;
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("a?\"b", list[0]["name"].asString());
    EXPECT_EQ(u8"x圽y", list[1]["name"].asString());
}

TEST_F(Interface, FolderArguments) {
    vexlotest::DataRoot root(kSwitches);
    {
        qvtest::InFolder in(root.Path());
        EXPECT_EQ(1, PRAVOC_Init(nullptr));
        EXPECT_EQ(1, PRAVOC_Init(""));
    }
    ASSERT_EQ(0, symlink(root.Path().c_str(), m_work.File("root").c_str()));
    EXPECT_EQ(1, PRAVOC_Init("./root"));
    EXPECT_EQ(-1, PRAVOC_Init("./absent"));
}

TEST_F(Interface, CheckReportsBesideTheDocument) {
    vexlotest::DataRoot root(kSwitches);
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    qvtest::TempDir docs;
    std::string sDoc = vexlotest::CopyReport("inspection_faults.docx", docs.Path(), "report.docx");
    std::string sInput = qvtest::ReadAll(sDoc);

    EXPECT_EQ(nullptr, PRAVOC_CheckReportF(docs.File("absent.docx").c_str(), "", "org", 1, 0, false, 0));
    EXPECT_EQ("Cannot open file " + docs.File("absent.docx"), Text(PRAVOC_GetLastErrorMsg()));
    // Without a name there is nothing to check and no report to write.
    for (const char* sNoName : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(nullptr, PRAVOC_CheckReportF(sNoName, "", "org", 1, 0, false, 0));
        EXPECT_STREQ("Cannot open file ", PRAVOC_GetLastErrorMsg());
    }
    EXPECT_FALSE(std::filesystem::exists(m_work.File("_Check.xml")));
    EXPECT_EQ(nullptr, PRAVOC_CheckReportF(sDoc.c_str(), "", "org", 1, 2, false, 0));

    const char* sXmlPath = PRAVOC_CheckReportF(sDoc.c_str(), "", "org", 1, 0, false, 0);
    ASSERT_NE(nullptr, sXmlPath) << PRAVOC_GetLastErrorMsg();
    EXPECT_EQ(docs.File("report_Check.xml"), sXmlPath);
    std::string sXml = qvtest::ReadAll(sXmlPath);
    ASSERT_GT(sXml.size(), 56u);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n", sXml.substr(0, 56));
    EXPECT_EQ("<PRAVOC>\n", sXml.substr(56, 9));
    EXPECT_EQ(0, std::system(("xmllint --noout " + std::string(sXmlPath)).c_str()));

    const char* sJson = PRAVOC_CheckReportF(sDoc.c_str(), "", "org", 1, 1, false, 0);
    ASSERT_NE(nullptr, sJson);
    EXPECT_EQ(sJson, qvtest::ReadAll(docs.File("report_Check.json")));
    Json::Value root2;
    ASSERT_TRUE(Json::Reader().parse(sJson, root2));
    // The same findings in both forms.
    size_t nXmlFindings = 0;
    for (size_t p = sXml.find("<check>"); p != std::string::npos; p = sXml.find("<check>", p + 1)) ++nXmlFindings;
    EXPECT_EQ(nXmlFindings, root2["Errors"].size());

    // HTML pages beside the document, readable by an HTML reader.
    std::string sPage = qvtest::ReadAll(docs.File("report_0.htm"));
    ASSERT_FALSE(sPage.empty());
    EXPECT_NE(std::string::npos, vexlotest::HtmlText(sPage).find(u8"检测依据"));
    EXPECT_GT(vexlotest::HtmlCount(sPage, "ins") + vexlotest::HtmlCount(sPage, "del"), 0);
    // The marked page renders in a real browser; outside CI that needs Chromium.
    if (qvtest::ChromiumPath()) {
        std::string sShot = m_work.File("shot.png");
        EXPECT_TRUE(qvtest::ChromiumScreenshot(docs.File("report_0.htm"), sShot, m_work.File("profile")));
        std::string sPng = qvtest::ReadAll(sShot);
        EXPECT_GT(sPng.size(), 1000u);
        EXPECT_EQ(0u, sPng.find("\x89PNG"));
    } else if (qvtest::InCI()) {
        ADD_FAILURE() << "Chromium is not installed (Debian package chromium)";
    }
    EXPECT_EQ(sInput, qvtest::ReadAll(sDoc));

    // Revision of the report through the handle.
    std::string sRevised = Text(PRAVOC_ReviseReportF(sXmlPath, 0));
    EXPECT_EQ(docs.File("report_Revised_"), sRevised.substr(0, docs.File("report_Revised_").size()));
    EXPECT_EQ(nullptr, PRAVOC_ShowHtmlError(sXmlPath, 0)) << PRAVOC_GetLastErrorMsg();
    EXPECT_NE(nullptr, PRAVOC_ShowHtmlError(docs.File("absent_Check.xml").c_str(), 0));
    EXPECT_EQ("Failed reading file " + docs.File("absent_Check.xml"), Text(PRAVOC_GetLastErrorMsg()));
    // The re-check writes the report with the report's own type.
    ASSERT_EQ(docs.File("report_Check.xml"), Text(PRAVOC_ReCheckFormat(sXmlPath, 1, 0, 0)));
    EXPECT_NE(std::string::npos, qvtest::ReadAll(docs.File("report_Check.xml")).find("<reportType>1</reportType>"));
    EXPECT_EQ(nullptr, PRAVOC_ReCheckFormat(sXmlPath, 1, 5, 0));
}

// A document of another format keeps no converted package beside it; its
// report's HTML marks are still made, from its saved model.
TEST_F(Interface, HtmlMarksOfAConvertedDocument) {
    const std::string sFixture = qvtest::BinaryDir() + "/Data/extract/extract.doc";
    if (access(sFixture.c_str(), R_OK) != 0) {
        if (qvtest::InCI()) ADD_FAILURE() << sFixture << " was not made (LibreOffice)";
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    vexlotest::DataRoot root(kSwitches);
    ASSERT_EQ(1, PRAVOC_Init(root.Path().c_str()));
    qvtest::TempDir docs;
    const std::string sDoc = docs.File("r.doc");
    qvtest::WriteAll(sDoc, qvtest::ReadAll(sFixture));
    const std::string sReport = Text(PRAVOC_CheckReportF(sDoc.c_str(), "", "org", 1, 0, false, 0));
    ASSERT_EQ(docs.File("r_Check.xml"), sReport) << PRAVOC_GetLastErrorMsg();
    ASSERT_TRUE(std::filesystem::remove(docs.File("r_0.htm")));

    EXPECT_EQ(nullptr, PRAVOC_ShowHtmlError(sReport.c_str(), 0)) << PRAVOC_GetLastErrorMsg();
    EXPECT_FALSE(qvtest::ReadAll(docs.File("r_0.htm")).empty());
    EXPECT_FALSE(std::filesystem::exists(docs.File("r.docx")));
}

TEST(Deliverable, ExportsExactlyItsInterface) {
    std::set<std::string> expected = {
        "PRAVOC_Init", "PRAVOC_Exit", "PRAVOC_NewInstance", "PRAVOC_DeleteInstance", "PRAVOC_CheckReportF",
        "PRAVOC_CheckReportDir", "PRAVOC_GetResult", "PRAVOC_ImportDoc", "PRAVOC_LoadDocResult",
        "PRAVOC_ReviseReportF", "PRAVOC_ShowHtmlError", "PRAVOC_ReCheckFormat", "PRAVOC_GetCurTemplateInfo",
        "PRAVOC_ImportTemplate", "PRAVOC_EditTemplate", "PRAVOC_FindTemplate", "PRAVOC_DeleteTemplate",
        "PRAVOC_GetTemplate", "PRAVOC_GetTemplateCount", "PRAVOC_GetTemplateList", "PRAVOC_AddAuditRule",
        "PRAVOC_ImportQOBRules", "PRAVOC_ImportErrorMsg", "PRAVOC_ImportSimDict", "PRAVOC_ImportSpellErrorDict",
        "PRAVOC_ImportUserDict", "PRAVOC_ImportFieldDict", "PRAVOC_GetLastErrorMsg", "QOB_GetSysInfo",
        "QOB_GetRuleListId", "QOB_GetRuleInfo", "QOB_DelRule", "QOB_AddRule", "QOB_EditRule", "QOB_ScanTextMem",
        "Audit_GetSysInfo", "Audit_GetRuleListId", "Audit_GetRuleInfo", "Audit_DelRule", "Audit_AddRule",
        "Audit_EditRule", "Audit_GetErrorInfo", "pxsearch_query_client", "pxsearch_query_client_exit",
        "GetReportCheckerWorker", "g_vecPravocArgu",
        // _pravoc_thread_argu: default, copy and move constructors, destructor
        "_ZN19_pravoc_thread_arguC1Ev", "_ZN19_pravoc_thread_arguC2Ev", "_ZN19_pravoc_thread_arguC1ERKS_",
        "_ZN19_pravoc_thread_arguC2ERKS_", "_ZN19_pravoc_thread_arguC1EOS_", "_ZN19_pravoc_thread_arguC2EOS_",
        "_ZN19_pravoc_thread_arguD1Ev", "_ZN19_pravoc_thread_arguD2Ev"};
    EXPECT_EQ(expected, qvtest::ExportedSymbols(VEXLOCHECKER_LIBRARY));
}

}  // namespace
