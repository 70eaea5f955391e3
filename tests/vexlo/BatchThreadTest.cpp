// The folder check: which files become work items, worker counts, and
// eight workers giving the reports that single checks give.

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "VexloChecker.h"
#include "VexloTestUtil.h"

namespace {

// Runs PRAVOC_CheckReportDir on folders built inside the tests and judges it by the returned file
// count, the progress lines captured from standard output and the reports left beside the
// documents. The fixture starts the library before a test and stops it afterwards. The returned
// count covers the files found, while progress lines and reports cover just those that become work
// items. Comparable makes reports on differently named copies comparable as text.
const char* const kSwitches = "{\"FormatCheck\": \"on\", \"FilterCheck\": \"off\"}";

// A report without the parts that name its own file or the time.
std::string Comparable(const std::string& sReport) {
    // The back reference ties the closing tag to the opening one, and the class without "<" keeps
    // a match inside one element. A time element holding 10:15 goes whole, while an element with
    // attributes or children would stay.
    static const std::regex kVarying("<(docxPath|docxFile|time|date|datetime)>[^<]*</\\1>");
    return std::regex_replace(sReport, kVarying, "");
}

// Members are built in declaration order: m_in takes the path of m_work, so m_work has to stay
// above it.
class Batch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, PRAVOC_Init(m_root.Path().c_str())); }
    void TearDown() override { PRAVOC_Exit(); }
    qvtest::TempDir m_work;
    qvtest::InFolder m_in{m_work.Path()};
    vexlotest::DataRoot m_root{kSwitches};
};

TEST_F(Batch, WorkItemsAndWorkerCounts) {
    for (int nThreads : {0, -1, 1000, 4}) {
        // Text reports only: the worker counts need no converter (Word
        // documents in a batch are the next tests').
        qvtest::TempDir docs;
        // The folder is new in each round, since reports left by an earlier worker count would
        // change the file count and satisfy the report checks below.
        qvtest::WriteAll(docs.File("a.TXT"), u8"检测报告\n合同金额：人民币12500元，大写金额：壹万贰仟元整。\n");
        qvtest::WriteAll(docs.File("e.txt"), u8"检测报告\n依据《建筑设计防火规范》GB 50016-2014。\n");
        // These three are counted but not checked: the lower-case _tuple.txt ending is skipped,
        // while X_TUPLE.txt below is kept. So that ending is matched with case, although a.TXT
        // shows that the extension is not.
        for (const char* sOther : {"e_tuple.txt", "f.xlsx", "g.htm"}) qvtest::WriteAll(docs.File(sOther), "x");
        mkdir(docs.File("sub").c_str(), 0755);
        qvtest::WriteAll(docs.File("sub/X_TUPLE.txt"), u8"子目录中的文本\n");
        SCOPED_TRACE(nThreads);
        testing::internal::CaptureStdout();
        size_t nFound = PRAVOC_CheckReportDir(docs.Path().c_str(), "org", 1, 0, nThreads);
        std::string sOut = testing::internal::GetCapturedStdout();
        // Two texts, the three other files and the one in the subfolder make six, whatever the
        // worker count.
        EXPECT_EQ(6u, nFound);
        // Three work items: at most three workers; 0 asks for none, a
        // negative count for one per item.
        const bool bChecked = nThreads != 0;
        // Workers are numbered from 0, so "2" is the third and last one; requests for 1000 and for
        // 4 both end there.
        EXPECT_EQ(bChecked, sOut.find("create thread : 0\n") != std::string::npos) << sOut;
        EXPECT_EQ(bChecked, sOut.find("create thread : 2\n") != std::string::npos) << sOut;
        EXPECT_EQ(std::string::npos, sOut.find("create thread : 3\n"));
        EXPECT_EQ(bChecked, sOut.find("/3\t") != std::string::npos) << sOut;
        EXPECT_NE(std::string::npos, sOut.find("Mutilthread Main Exits!\n"));
        for (const char* sReport : {"a_Check.xml", "e_Check.xml", "sub/X_TUPLE_Check.xml"}) {
            EXPECT_EQ(bChecked, !qvtest::ReadAll(docs.File(sReport)).empty()) << sReport;
        }
        EXPECT_TRUE(qvtest::ReadAll(docs.File("e_tuple_Check.xml")).empty());
    }
    qvtest::TempDir empty;
    testing::internal::CaptureStdout();
    size_t nFound = PRAVOC_CheckReportDir(empty.Path().c_str(), "org", 1, 0, 4);
    EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("create thread"));
    EXPECT_EQ(0u, nFound);
}

TEST_F(Batch, ConvertedFormatsAreWorkItems) {
    qvtest::TempDir docs;
    vexlotest::CopyReport("inspection_clean.docx", docs.Path(), "a.docx");
    // These copies hold the bytes of a .docx under other extensions, so it is the name that makes
    // them work items.
    for (const char* sName : {"b.DOC", "c.pdf", "d.wps"}) vexlotest::CopyReport("inspection_clean.docx", docs.Path(), sName);
    qvtest::WriteAll(docs.File("e.txt"), u8"检测报告\n");
    for (const char* sOther : {"e_tuple.txt", "f.xlsx", "g.htm"}) qvtest::WriteAll(docs.File(sOther), "x");
    testing::internal::CaptureStdout();
    size_t nFound = PRAVOC_CheckReportDir(docs.Path().c_str(), "org", 1, 1, 4);
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(8u, nFound);
    size_t nFinished = 0;
    for (size_t p = sOut.find(" finished!\n"); p != std::string::npos; p = sOut.find(" finished!\n", p + 1)) ++nFinished;
    EXPECT_EQ(5u, nFinished) << sOut;
    // Workers may finish in any order, so the running number before "/5" is left out of the
    // search.
    for (const char* sName : {"a.docx", "b.DOC", "c.pdf", "d.wps", "e.txt"})
        EXPECT_NE(std::string::npos, sOut.find(std::string("/5\t") + docs.File(sName) + " finished!")) << sName;
}

TEST_F(Batch, EightThreadsGiveTheReportsOfSingleChecks) {
    // The single check has its own folder, so that neither r.docx nor its report is counted among
    // the eight files.
    qvtest::TempDir single, docs;
    std::string sOne = vexlotest::CopyReport("inspection_faults.docx", single.Path(), "r.docx");
    const char* sPath = PRAVOC_CheckReportF(sOne.c_str(), "", "org", 1, 0, false, 0);
    ASSERT_NE(nullptr, sPath) << PRAVOC_GetLastErrorMsg();
    std::string sExpected = Comparable(qvtest::ReadAll(sPath));
    for (int i = 0; i < 8; ++i) vexlotest::CopyReport("inspection_faults.docx", docs.Path(), "r" + std::to_string(i) + ".docx");
    testing::internal::CaptureStdout();
    size_t nFound = PRAVOC_CheckReportDir(docs.Path().c_str(), "org", 1, 0, 8);
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(8u, nFound);
    // The eighth worker has number 7, which shows that the reports compared below come from a run
    // with all eight started.
    EXPECT_NE(std::string::npos, sOut.find("create thread : 7\n"));
    for (int i = 0; i < 8; ++i) {
        std::string sReport = qvtest::ReadAll(docs.File("r" + std::to_string(i) + "_Check.xml"));
        EXPECT_EQ(sExpected, Comparable(sReport)) << i;
    }
}

}  // namespace
