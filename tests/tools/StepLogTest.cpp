// A data step's log: the import functions' GBK progress arrives as UTF-8
// lines, and the summary line names the tables, entries and the log.

#include <gtest/gtest.h>

#include <string>

#include "StepLog.h"
#include "TestSupport.h"
#include "Utility/Progress.h"

namespace {

TEST(StepLog, ProgressBecomesUtf8LinesAndTheSummaryCountsTablesOnce) {
    qvtest::TempDir dir;
    const std::string sLog = dir.File("step.log");
    testing::internal::CaptureStdout();
    {
        CStepLog log(sLog);
        ASSERT_TRUE(log.IsOpen());
        ImportProgress("Line %d: %s->%s\n", 100, "\xD6\xD0", "zhong");  // GBK 中
        ImportProgress("%d\r", 200);
        log.Made("BiWord.big", 10);
        log.Made("BiWord.big", 1200, "(again)");  // a later stage rewrote it
        log.Made("CoreDict.pdat", 3000);
        log.Summary("Data sets segment");
    }
    const std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Data sets segment: 2 tables, 4,200 entries in ", sOut.substr(0, 46));
    EXPECT_NE(std::string::npos, sOut.find("(log: " + sLog + ")\n"));
    EXPECT_EQ(sOut.find('\n'), sOut.size() - 1) << "one line";

    const std::string sText = qvtest::ReadAll(sLog);
    EXPECT_NE(std::string::npos, sText.find(u8"Line 100: 中->zhong\n200\n")) << sText;
    EXPECT_NE(std::string::npos, sText.find("made BiWord.big (again): 1200 entries\n"));

    // Once the log is gone, progress is quiet, not sent to a dead object.
    testing::internal::CaptureStdout();
    ImportProgress("Line %d\n", 300);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

}  // namespace
