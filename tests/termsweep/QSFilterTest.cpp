// The result filters: rows of a statistics table and "###" hit records kept
// by threshold and sorted, and their failures.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "TermSweepAPI.h"
#include "TestSupport.h"
#include "Utility/Global.h"

namespace {

// Writes small inputs into a temporary folder, runs one filter of the C interface on each, and
// compares the returned number of kept rows and the whole output text with what is expected. No
// scanner is started: the filters get only two paths and a threshold. Within a test the runs share
// one output path, so each successful run must replace what the run before it wrote. The table
// head below serves both as input and as the start of the expected output.
const std::string kHead = "规则编号\t关键词\t类别\t权重\t命中次数\n";

class QSFilter : public ::testing::Test {
protected:
    std::string File(const std::string& sName, const std::string& sData) const
    {
        qvtest::WriteAll(dir.File(sName), sData);
        return dir.File(sName);
    }
    std::string Out() const { return dir.File("out.xls"); }
    // GoogleTest builds a new fixture for each test, so no test finds another's output here.
    qvtest::TempDir dir;
};

TEST_F(QSFilter, StatisticsRowsByThresholdAndOrder)
{
    struct Case {
        const char* sName;
        std::string sRows;
        float fThreshold;
        int nKept;
        std::string sExpected;
    };
    // The threshold is inclusive: at 5, weight 5 stays and weight 1 goes. Weights come out with
    // two decimals. In the last case the empty keyword vanishes and the pieces run on over the
    // line end: 1, A, 5, 2 and the next row's id 2 make one row of weight 2.00, and the remaining
    // b, A, 6, 1 are one piece short.
    const Case cases[] = {
        {"weights 10, 5, 1; the last row without a line feed",
         "1\t甲\tA\t5\t3\n2\t乙\tA\t10\t1\n3\t丙\tA\t1\t9", 5, 2, "2\t乙\tA\t10.00\t1\n1\t甲\tA\t5.00\t3\n"},
        {"grouped by class, then weight and hits descending",
         "1\ta\tB\t5\t1\n2\tb\tA\t5\t1\n3\tc\tA\t5\t7\n4\td\tA\t8\t1\n", 0, 4,
         "4\td\tA\t8.00\t1\n3\tc\tA\t5.00\t7\n2\tb\tA\t5.00\t1\n1\ta\tB\t5.00\t1\n"},
        {"negative weights fall below threshold 0", "1\ta\tA\t-10\t2\n2\tb\tA\t0\t1\n", 0, 1, "2\tb\tA\t0.00\t1\n"},
        {"an empty field shifts the pieces; short rows are dropped", "1\t\tA\t5\t2\n2\tb\tA\t6\t1\n", 0, 1,
         "1\tA\t5\t2.00\t2\n"},
    };
    for (const Case& c : cases) {
        const std::string sIn = File("KeyStat.xls", "测试时间:\tnow\n\n" + kHead + c.sRows);
        EXPECT_EQ(QS_StatResultFilter(sIn.c_str(), Out().c_str(), c.fThreshold), c.nKept) << c.sName;
        EXPECT_EQ(qvtest::ReadAll(Out()), kHead + c.sExpected) << c.sName;
    }
}

TEST_F(QSFilter, HitRecordsByThresholdAndOrder)
{
    const std::string sRecords =
        "###,b.txt,3,5.00,kw,A,a line, with commas\r\n"
        "###,a.txt,1,9.50,kw,A,first\n"
        "###,c.txt,2,1.00,kw,A,low\n"
        "###,short,1\n"
        "###,z.txt,7,5.00,aa,B,last record";
    // 9.50 leads, 5.00 meets the threshold, and 1.00 and the short record go. The text keeps its
    // commas, and each line ends in a plain line feed whatever the input had.
    const std::string sExpected =
        "###,a.txt,1,9.50,kw,A,first\n###,b.txt,3,5.00,kw,A,a line, with commas\n###,z.txt,7,5.00,aa,B,last record\n";
    const std::string sIn = File("hits.txt", sRecords);
    EXPECT_EQ(QS_ScanResultFilter(sIn.c_str(), Out().c_str(), 5), 3);
    EXPECT_EQ(qvtest::ReadAll(Out()), sExpected);
    // The byte-order mark goes through when the input had one.
    const std::string sMarked = File("marked.txt", "\xEF\xBB\xBF" + sRecords);
    EXPECT_EQ(QS_ScanResultFilter(sMarked.c_str(), Out().c_str(), 5), 3);
    EXPECT_EQ(qvtest::ReadAll(Out()), "\xEF\xBB\xBF" + sExpected);
    // A comma in a file name shifts that record's fields.
    const std::string sComma = File("comma.txt", "###,a,b.txt,1,9.00,kw,A,text\n");
    EXPECT_EQ(QS_ScanResultFilter(sComma.c_str(), Out().c_str(), 0), 1);
    // Here b.txt is read as the line number, giving 0, and 1 as the score, giving 1.00.
    EXPECT_EQ(qvtest::ReadAll(Out()), "###,a,0,1.00,9.00,kw,A,text\n");
}

TEST_F(QSFilter, FailuresLeaveNoOutput)
{
    const std::string sStat = File("KeyStat.xls", kHead + "1\ta\tA\t5\t1\n");
    const std::string sHits = File("hits.txt", "###,a.txt,1,9.50,kw,A,first\n");
    struct Case {
        const char* sName;
        int (*pFilter)(const char*, const char*, float);
        std::string sIn, sOut, sMessage;
    };
    // A regular file cannot serve as a folder, so opening this path fails whatever the user's
    // rights.
    const std::string sUnwritable = sStat + "/out.xls";
    const Case cases[] = {
        {"absent statistics", QS_StatResultFilter, dir.File("absent"), Out(), "Failed open file " + dir.File("absent")},
        {"empty statistics", QS_StatResultFilter, File("empty.xls", ""), Out(), "Failed open file " + dir.File("empty.xls")},
        {"no table head", QS_StatResultFilter, File("nohead.xls", "1\ta\tA\t5\t1\n"), Out(),
         "Cannot find valid data in " + dir.File("nohead.xls")},
        {"unwritable statistics output", QS_StatResultFilter, sStat, sUnwritable, "Failed open file " + sUnwritable},
        {"absent records", QS_ScanResultFilter, dir.File("absent"), Out(), "Failed open file " + dir.File("absent")},
        {"unwritable records output", QS_ScanResultFilter, sHits, sUnwritable, "Failed open file " + sUnwritable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pFilter(c.sIn.c_str(), c.sOut.c_str(), 0), 0) << c.sName;
        // The message is not cleared between cases, so each failure must replace the previous
        // text, not add to it.
        EXPECT_EQ(g_sLastErrorMessage.str(), c.sMessage) << c.sName;
        struct stat st;
        EXPECT_NE(stat(Out().c_str(), &st), 0) << c.sName;
    }
    EXPECT_EQ(qvtest::ReadAll(sStat), kHead + "1\ta\tA\t5\t1\n");
}

}  // namespace
