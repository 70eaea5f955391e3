/*
 * Checks how system_run starts a program: what reaches the child, what comes back and what is
 * logged. A command is given as a list of arguments or as one text that SplitCommandLine breaks
 * up, and no shell takes part unless the caller names one. The call waits for the child and
 * returns 1 for success, -1 when the program ran and failed, and 0 when it could not be started.
 * The fixture points the log at a fresh folder, so each test reads only its own lines.
 */
#include "Utility/Global.h"
#include "Utility/Process.h"
#include "Utility/TimeUtility.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Strings = std::vector<std::string>;

std::string Today(const char* sExt)
{
    return getCurDateString() + sExt;
}

class ProcessTest : public ::testing::Test {
protected:
    // Lines written without a folder go to g_sLogPath, so this must be set before a test starts a
    // program.
    void SetUp() override { g_sLogPath = logs.Path(); }
    std::string Log() { return qvtest::ReadAll(logs.File(Today(".log"))); }
    std::string Err() { return qvtest::ReadAll(logs.File(Today(".err"))); }

    qvtest::TempDir logs;
    qvtest::TempDir dir;
};

TEST_F(ProcessTest, EachArgumentReachesTheChildWholeAndRunsNothing)
{
    // Two of the arguments would create this file if a shell ever interpreted them. Its absence at
    // the end shows that none did.
    const std::string sMarker = dir.File("injected");
    const Strings vecTricky = {"two words", "say \"hi\"", "-n", "; touch " + sMarker, "$(touch " + sMarker + ")",
                               "*", "", "a|b > c"};
    // printf repeats its format for each further argument, so each one comes back in its own
    // brackets and even the empty one shows as [].
    Strings vecArgs = {"printf", "[%s]\\n"};
    vecArgs.insert(vecArgs.end(), vecTricky.begin(), vecTricky.end());
    std::string sOut;
    ASSERT_EQ(system_run(vecArgs, nullptr, &sOut), 1);
    std::string sWant;
    for (const std::string& s : vecTricky) sWant += "[" + s + "]\n";
    EXPECT_EQ(sOut, sWant);
    struct stat st;
    EXPECT_NE(stat(sMarker.c_str(), &st), 0);
}

TEST_F(ProcessTest, CommandTextSplitsAtBlanksAndQuotes)
{
    // Quotes group blanks and are then removed. A quoted piece touching other text joins it,
    // giving "de fg", and an empty pair still counts as an argument.
    EXPECT_EQ(SplitCommandLine("prog  a \"b c\" d\"e f\"g \"\""), (Strings{"prog", "a", "b c", "de fg", ""}));
    EXPECT_EQ(SplitCommandLine("prog ; rm x"), (Strings{"prog", ";", "rm", "x"}));
    EXPECT_EQ(SplitCommandLine(""), Strings{});

    const std::string sFile = dir.File("out file");
    EXPECT_EQ(system_run(("touch \"" + sFile + "\"").c_str()), 1);
    struct stat st;
    EXPECT_EQ(stat(sFile.c_str(), &st), 0);
}

TEST_F(ProcessTest, ResultsForMissingFailingAndFinishedPrograms)
{
    EXPECT_EQ(system_run(Strings{"no-such-program-qv"}), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "error in fork! End!");
    EXPECT_NE(Err().find("\terror in fork!\n"), std::string::npos);
    EXPECT_EQ(system_run(Strings{}), 0);

    EXPECT_EQ(system_run(Strings{"false"}), -1);

    // The call returns only once the child has written its file.
    const std::string sFile = dir.File("late.txt");
    // sh -c hands the first argument after the script over as $0. The short sleep would expose a
    // call that returned before the child was done.
    EXPECT_EQ(system_run(Strings{"sh", "-c", "sleep 0.2; echo done > \"$0\"", sFile}), 1);
    EXPECT_EQ(qvtest::ReadAll(sFile), "done\n");
    EXPECT_NE(Log().find(" start! End!\n"), std::string::npos);
}

TEST_F(ProcessTest, WorkingFolderAndCapturedOutput)
{
    std::string sOut;
    EXPECT_EQ(system_run(Strings{"pwd"}, dir.Path().c_str(), &sOut), 1);
    EXPECT_EQ(sOut, dir.Path() + "\n");
    // A working folder that does not exist counts as a failed start, hence 0 and not -1.
    EXPECT_EQ(system_run(Strings{"pwd"}, dir.File("missing").c_str(), &sOut), 0);
}

TEST_F(ProcessTest, SecretsNeverReachTheLog)
{
    system_run(Strings{"true", "--password", "hunter2", "--key=k3y", "-x"});
    // Positions count from the program name at 0, so 2 is s3cret. The list is for secrets that no
    // option name gives away.
    const std::vector<size_t> vecSecret = {2};
    system_run(Strings{"true", "plain", "s3cret"}, nullptr, nullptr, &vecSecret);
    // Here the value is attached to -p. Only that argument may be masked, since -oout and -aoa
    // must stay readable in the log.
    system_run(Strings{"/opt/7z/7za", "x", "a.zip", "-oout", "-aoa", "-p947"});
    const std::string sLog = Log() + g_sLastErrorMessage.str();
    for (const char* s : {"hunter2", "k3y", "s3cret", "947"}) EXPECT_EQ(sLog.find(s), std::string::npos) << s;
    EXPECT_NE(sLog.find("true --password *** --key=*** -x start!"), std::string::npos);
    EXPECT_NE(sLog.find("-oout -aoa -p*** start!"), std::string::npos);
}

}  // namespace
