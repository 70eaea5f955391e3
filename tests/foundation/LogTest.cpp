/*
 * Checks where log lines end up and what they look like. WriteLog and WriteError take the current
 * time and WriteLogAt a given one, and the lines go to a file named after the local day, with .log
 * or .err as its extension. Each test writes into its own temporary folder and reads the day file
 * back, or captures stdout for the cases that print instead. Two globals steer the result: g_bLog
 * switches logging off, and g_sLogPath keeps the folder used when the caller gives none.
 */
#include "Utility/Global.h"
#include "Utility/Log.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace {

// Builds the expected file name in local time, for example 20240305.err for 5 March 2024 with
// ".err".
std::string DayName(time_t t, const char* sExt)
{
    struct tm tmNow;
    localtime_r(&t, &tmNow);
    char buf[32];
    strftime(buf, sizeof(buf), "%Y%m%d", &tmNow);
    return std::string(buf) + sExt;
}

bool Exists(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0;
}

class LogTest : public ::testing::Test {
protected:
    // g_bLog is global, so a test that switches it off would otherwise silence the tests after it.
    void TearDown() override { g_bLog = true; }
    qvtest::TempDir dir;
};

TEST_F(LogTest, LogAndErrorLinesGoToTheirDayFiles)
{
    time_t tNow = time(nullptr);
    WriteLog("notice", dir.Path().c_str());
    WriteError(std::string("第一\n第二"), dir.Path().c_str());

    std::string sLog = qvtest::ReadAll(dir.File(DayName(tNow, ".log")));
    std::string sErr = qvtest::ReadAll(dir.File(DayName(tNow, ".err")));
    // "[YYYY-MM-DD HH:MM:SS]\t" is 22 bytes.
    ASSERT_EQ(sLog.size(), 22u + 7u);
    EXPECT_EQ(sLog[0], '[');
    // The bracket at 0 and 19 characters of date and time put "]" at index 20 and the tab at 21.
    EXPECT_EQ(sLog.substr(20, 2), "]\t");
    EXPECT_EQ(sLog.substr(22), "notice\n");
    // A line break inside the text is kept as it is, and one more ends the entry.
    EXPECT_EQ(sErr.substr(22), std::string("第一\n第二") + "\n");
}

TEST_F(LogTest, TrailingSeparatorSelectsTheSameFile)
{
    time_t t = time(nullptr);
    WriteLogAt(t, "a", dir.Path().c_str(), false);
    WriteLogAt(t, "b", (dir.Path() + "/").c_str(), false);
    std::string sLog = qvtest::ReadAll(dir.File(DayName(t, ".log")));
    // One entry is 22 bytes of stamp, one letter and a line break, so two in the same file make
    // 48.
    EXPECT_EQ(sLog.size(), 2u * 24u);
}

TEST_F(LogTest, LinesEitherSideOfMidnightGoToTheirOwnDays)
{
    struct tm tmDay = {};
    tmDay.tm_year = 2024 - 1900;
    tmDay.tm_mon = 2;
    tmDay.tm_mday = 5;
    tmDay.tm_hour = 23;
    tmDay.tm_min = 59;
    tmDay.tm_sec = 59;
    // A negative value lets mktime work out daylight saving itself. Months count from 0, so tm_mon
    // 2 is March.
    tmDay.tm_isdst = -1;
    time_t tBefore = mktime(&tmDay);
    WriteLogAt(tBefore, "before", dir.Path().c_str(), true);
    // Two seconds after 23:59:59 is 00:00:01 of the next day, so the file must follow the time
    // passed in, not the clock.
    WriteLogAt(tBefore + 2, "after", dir.Path().c_str(), true);
    EXPECT_EQ(qvtest::ReadAll(dir.File("20240305.err")), "[2024-03-05 23:59:59]\tbefore\n");
    EXPECT_EQ(qvtest::ReadAll(dir.File("20240306.err")), "[2024-03-06 00:00:01]\tafter\n");
}

TEST_F(LogTest, SwitchedOffWritesAndPrintsNothing)
{
    g_bLog = false;
    testing::internal::CaptureStdout();
    WriteError("hidden", dir.Path().c_str());
    // A missing folder normally makes the line appear on stdout, so this call shows that the
    // switch silences that fallback too.
    WriteLog("hidden", (dir.Path() + "/missing").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(Exists(dir.File(DayName(time(nullptr), ".err"))));
}

TEST_F(LogTest, UnwritableFolderPrintsLineAndFullPath)
{
    time_t t = time(nullptr);
    std::string sMissing = dir.Path() + "/missing/";
    testing::internal::CaptureStdout();
    WriteLogAt(t, "lost line", sMissing.c_str(), false);
    std::string sOut = testing::internal::GetCapturedStdout();
    // The printed line has a blank after the bracket, where the file has a tab.
    EXPECT_NE(sOut.find("] lost line\n"), std::string::npos);
    EXPECT_NE(sOut.find("Cannot write log file " + sMissing + DayName(t, ".log") + "!\r\n"),
              std::string::npos);
}

TEST_F(LogTest, NullFolderUsesWorkingFolderOfFirstLine)
{
    // Emptied so that the first line without a folder has to look up the working folder. That
    // folder is then kept: "second" is written from another folder and still lands beside "first".
    g_sLogPath.clear();
    qvtest::TempDir other;
    {
        qvtest::InFolder in(dir.Path());
        WriteLog("first", nullptr);
    }
    {
        qvtest::InFolder in(other.Path());
        WriteLog("second", nullptr);
    }

    EXPECT_EQ(g_sLogPath, dir.Path());
    std::string sLog = qvtest::ReadAll(dir.File(DayName(time(nullptr), ".log")));
    EXPECT_NE(sLog.find("second"), std::string::npos);
    EXPECT_FALSE(Exists(other.File(DayName(time(nullptr), ".log"))));
}

TEST_F(LogTest, StreamFormUsesBlankAndNullGoesToStdout)
{
    std::string sPath = dir.File("stream.txt");
    FILE* fp = fopen(sPath.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    g_bLog = false;  // the stream form ignores the switch
    WriteLog(fp, "x");
    fclose(fp);
    std::string s = qvtest::ReadAll(sPath);
    EXPECT_EQ(s.substr(20), "] x\n");

    testing::internal::CaptureStdout();
    // The cast selects the stream overload, since WriteLog also has a form that takes the text
    // first.
    WriteLog(static_cast<FILE*>(nullptr), "y");
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(sOut.find("] y\nCannot write log file!"), std::string::npos);
}

}  // namespace
