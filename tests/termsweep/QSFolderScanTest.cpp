// Folder scans: workers, destinations of same-named files, the merged table,
// a run killed midway and resumed, foreign result files, and deciphering.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "QSFixture.h"
#include "TextCodes.h"

namespace {

using tstest::Exists;
using tstest::Names;
using tstest::QSStart;

// The rows of "Result.xls" cut into their tab-separated cells.
std::vector<std::vector<std::string>> Rows(const std::string& sFolder)
{
    const std::string sTable = qvtest::ReadAll(sFolder + "/Result.xls");
    std::vector<std::vector<std::string>> vecRows;
    size_t nPos = sTable.find("\r\n");
    if (nPos == std::string::npos) return vecRows;
    for (nPos += 2; nPos < sTable.size();) {
        size_t nEnd = sTable.find('\n', nPos);
        if (nEnd == std::string::npos) nEnd = sTable.size();
        std::vector<std::string> vecCells;
        for (size_t c = nPos;;) {
            const size_t t = sTable.find('\t', c);
            if (t == std::string::npos || t > nEnd) {
                vecCells.push_back(sTable.substr(c, nEnd - c));
                break;
            }
            vecCells.push_back(sTable.substr(c, t - c));
            c = t + 1;
        }
        vecRows.push_back(vecCells);
        nPos = nEnd + 1;
    }
    return vecRows;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

class QSFolderScan : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qs.Ok() && qs.ImportTerms()); }
    // n files of one hit line each (a different sentence every third file).
    void MakeTree(const std::string& sRoot, int n) const
    {
        static const char* const kLines[] = {"警方在边境查获一批走私枪支。", "有人在网上兜售冰毒。", "社区里有人赌博。"};
        mkdir(sRoot.c_str(), 0755);
        for (int i = 0; i < n; ++i)
            qvtest::WriteAll(sRoot + "/f" + std::to_string(i) + ".txt",
                             "今天天气很好。\n" + std::string(kLines[i % 3]) + std::to_string(i) + "\n");
    }
    QSStart qs;
};

TEST_F(QSFolderScan, ThreeFilesOnEightThreadsMergeIntoOneRankedTable)
{
    const std::string sSource = qs.folder.dir.File("src"), sDest = qs.folder.dir.File("dest");
    MakeTree(sSource, 3);
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 8, 0, 0), 3);
    EXPECT_TRUE(Names(sDest, ".qs").empty());
    EXPECT_TRUE(Exists(sDest + "/KeyStat.xls"));
    const std::string sTable = qvtest::ReadAll(sDest + "/Result.xls");
    EXPECT_EQ(sTable.compare(0, 12, "\nNo.\tScore\tF"), 0);
    const auto vecRows = Rows(sDest);
    ASSERT_EQ(vecRows.size(), 3u) << sTable;
    for (size_t i = 0; i < vecRows.size(); ++i) {
        ASSERT_EQ(vecRows[i].size(), 10u);
        EXPECT_EQ(vecRows[i][0], std::to_string(i + 1));
        if (i) {
            EXPECT_GE(std::stod(vecRows[i - 1][1]), std::stod(vecRows[i][1]));
        }
    }
    // The statistics of the scan alone: three files of two lines each.
    const std::string sStat = qvtest::ReadAll(sDest + "/KeyStat.xls");
    EXPECT_NE(sStat.find("\t走私\t违法\t40\t1\n"), std::string::npos) << sStat;
    EXPECT_NE(sStat.find("扫描的记录数:\t3\t个文件\n6\t条记录\n"), std::string::npos) << sStat;
}

TEST_F(QSFolderScan, SameNamedFilesAndNamesThatNeedQuoting)
{
    const std::string sSource = qs.Folder("src"), sDest = qs.folder.dir.File("dest");
    qs.Folder("src/a");
    qs.Folder("src/b");
    qs.File("src/a/x.txt", "警方在边境查获一批走私枪支。\n");
    qs.File("src/b/x.txt", "有人在网上兜售冰毒。\n");
    qs.File("src/say \"hi\".txt", "社区里有人赌博。\n");
    // Enciphered results stay after the merge, so their names show.
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "txt", 2, 1, 0), 3);
    EXPECT_EQ(Names(sDest, ".qs"), (std::vector<std::string>{"say \"hi\".txt.qs", "x.txt.2.qs", "x.txt.qs"}));

    const std::string sPlain = qs.folder.dir.File("plain");
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sPlain.c_str(), "txt", 2, 0, 0), 3);
    std::set<std::string> setFiles;
    for (const auto& row : Rows(sPlain)) setFiles.insert(row[2]);
    EXPECT_EQ(setFiles, (std::set<std::string>{Quoted(sSource + "/a/x.txt"), Quoted(sSource + "/b/x.txt"),
                                                Quoted(sSource + "/say \"\"hi\"\".txt")}));
}

// The table is GBK whatever the host's code: the result files of a UTF-8
// or Big5 host are read in that code.
TEST(QSFolderScanCodes, TheTableIsGbkUnderUtf8AndBig5)
{
    const std::string sClass = qvtest::Recoded("GBK", "UTF-8", u8"違禁");
    const std::string sKey = qvtest::Recoded("GBK", "UTF-8", u8"槍支");
    for (const auto& code : {std::make_pair(1, "UTF-8"), std::make_pair(2, "BIG5")}) {
        QSStart qs(code.first);
        ASSERT_TRUE(qs.Ok()) << code.second;
        const std::string sTerms = qs.File("terms.txt", qvtest::Recoded(code.second, "UTF-8", u8"槍支 違禁 50 1\n"));
        ASSERT_EQ(QS_ImportUserDict(sTerms.c_str(), true, false, 0), 1) << code.second;
        const std::string sSource = qs.Folder("src"), sDest = qs.folder.dir.File("dest");
        qs.File("src/a.txt", qvtest::Recoded(code.second, "UTF-8", u8"警方查獲一批槍支。\n"));
        ASSERT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 1, 0, 0), 1) << code.second;
        const auto vecRows = Rows(sDest);
        ASSERT_EQ(vecRows.size(), 1u) << code.second;
        ASSERT_EQ(vecRows[0].size(), 10u) << code.second;
        EXPECT_EQ(vecRows[0][4], Quoted(sClass + "/1")) << code.second;
        EXPECT_NE(vecRows[0][5].find(sKey), std::string::npos) << code.second << ": " << vecRows[0][5];
    }
}

TEST_F(QSFolderScan, ForeignResultFilesAreReadButKept)
{
    const std::string sSource = qs.folder.dir.File("src"), sDest = qs.Folder("dest");
    MakeTree(sSource, 2);
    const std::string sForeign = sDest + "/foreign.qs";
    qs.File("dest/foreign.qs",
            "{\"filename\":\"elsewhere.txt\",\"illegal\":{\"scan_val\":99.0,\"hit_count\":1},\"score\":99.0}\n\n");
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 2, 0, 0), 2);
    EXPECT_TRUE(Exists(sForeign));
    const auto vecRows = Rows(sDest);
    ASSERT_EQ(vecRows.size(), 3u);
    EXPECT_EQ(vecRows[0][2], "\"elsewhere.txt\"");
    // A merge of its own leaves it too.
    QS_MergeResult(sDest.c_str());
    EXPECT_TRUE(Exists(sForeign));
    EXPECT_EQ(Rows(sDest).size(), 1u);
}

TEST_F(QSFolderScan, NothingToScanOrResume)
{
    const std::string sEmpty = qs.Folder("empty"), sDest = qs.folder.dir.File("dest");
    EXPECT_EQ(QS_ScanDir(sEmpty.c_str(), sDest.c_str(), "", 4, 0, 0), 0);
    EXPECT_FALSE(Exists(sDest + "/Result.xls"));
    EXPECT_EQ(QS_ScanDir("", sDest.c_str(), "", 4, 0, 0), 0);
    EXPECT_NE(g_sLastErrorMessage.str().find("No unfinished folder scan"), std::string::npos);
    EXPECT_EQ(QS_ScanDir(qs.folder.dir.File("absent").c_str(), sDest.c_str(), "", 4, 0, 0), 0);
    const std::string sFile = qs.File("file.txt", "x");
    MakeTree(qs.folder.dir.File("src"), 1);
    EXPECT_EQ(QS_ScanDir(qs.folder.dir.File("src").c_str(), (sFile + "/dest").c_str(), "", 4, 0, 0), 0);
    EXPECT_EQ(qvtest::ReadAll(sFile), "x");
}

TEST_F(QSFolderScan, ResultsStayWhenTheTableCannotBeWritten)
{
    const std::string sSource = qs.folder.dir.File("src"), sDest = qs.Folder("dest");
    MakeTree(sSource, 2);
    qs.Folder("dest/Result.xls");
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 2, 0, 0), 2);
    EXPECT_NE(g_sLastErrorMessage.str().find("Cannot create " + sDest + "/Result.xls"), std::string::npos)
        << g_sLastErrorMessage;
    EXPECT_EQ(Names(sDest, ".qs"), (std::vector<std::string>{"f0.txt.qs", "f1.txt.qs"}));
    // A later merge makes the table and then lets them go.
    rmdir((sDest + "/Result.xls").c_str());
    QS_MergeResult(sDest.c_str());
    EXPECT_EQ(Rows(sDest).size(), 2u);
    EXPECT_TRUE(Names(sDest, ".qs").empty());
}

// The run is logged finished before the merge lets its result files go: a
// run cut off among the deletions must not be resumed, or the resume's table,
// made from the files left, would replace the whole one.
TEST_F(QSFolderScan, RunIsLoggedFinishedBeforeItsResultFilesGo)
{
    const std::string sSource = qs.folder.dir.File("src"), sDest = qs.Folder("dest");
    MakeTree(sSource, 3);
    // One queue for both folders gives the events in the order they happened.
    const int fd = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(fd, 0);
    const int wdData = inotify_add_watch(fd, qs.folder.Data().c_str(), IN_MODIFY);
    const int wdDest = inotify_add_watch(fd, sDest.c_str(), IN_DELETE);
    ASSERT_TRUE(wdData >= 0 && wdDest >= 0);
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 2, 0, 0), 3);
    auto endsWith = [](const std::string& s, const std::string& sEnd) {
        return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
    };
    int nEvent = 0, nLastLogWrite = -1, nFirstDelete = -1;
    alignas(inotify_event) char buf[65536];
    for (ssize_t nLen; (nLen = read(fd, buf, sizeof(buf))) > 0;) {
        for (char* p = buf; p < buf + nLen; ++nEvent) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(p);
            const std::string sName = e->len ? e->name : "";
            if (e->wd == wdData && endsWith(sName, ".qslog")) nLastLogWrite = nEvent;
            if (e->wd == wdDest && endsWith(sName, ".qs") && nFirstDelete < 0) nFirstDelete = nEvent;
            p += sizeof(inotify_event) + e->len;
        }
    }
    close(fd);
    ASSERT_GE(nFirstDelete, 0);
    EXPECT_LT(nLastLogWrite, nFirstDelete);
    EXPECT_EQ(QS_ScanDir("", sDest.c_str(), "", 2, 0, 0), 0);
    EXPECT_EQ(Rows(sDest).size(), 3u);
}

// A finished file's progress line: the time, ": ", its record as one-line
// JSON and one empty line.
TEST_F(QSFolderScan, ProgressLinesAreFollowedByOneEmptyLine)
{
    const std::string sSource = qs.folder.dir.File("src"), sDest = qs.folder.dir.File("dest");
    MakeTree(sSource, 3);
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 2, 0, 0), 3);
    const std::vector<std::string> vecLogs = Names(qs.folder.Data(), ".qslog");
    ASSERT_EQ(vecLogs.size(), 1u);
    const std::string sLog = qvtest::ReadAll(qs.folder.Data(vecLogs[0]));
    int nDone = 0;
    for (size_t nPos = 0; (nPos = sLog.find("\"timestamp\":", nPos)) != std::string::npos; ++nDone) {
        const size_t nStart = sLog.rfind('\n', nPos) + 1, nEnd = sLog.find('\n', nPos);
        ASSERT_NE(nEnd, std::string::npos);
        EXPECT_EQ(sLog.compare(nStart + 19, 3, ": {"), 0) << sLog.substr(nStart, nEnd - nStart);
        EXPECT_EQ(sLog.compare(nEnd, 3, "\n\n2"), 0) << sLog.substr(nStart);
        nPos = nEnd;
    }
    EXPECT_EQ(nDone, 3);
}

TEST_F(QSFolderScan, DetailModeWritesOneFilePerWorker)
{
    const std::string sSource = qs.folder.dir.File("src"), sDest = qs.folder.dir.File("dest");
    MakeTree(sSource, 4);
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 2, 0, 2), 4);
    // Each file's name and text results, merged; the workers' files deleted.
    EXPECT_EQ(Rows(sDest).size(), 4u);
    EXPECT_TRUE(Names(sDest, ".qs").empty());
}

TEST_F(QSFolderScan, TwentyFiveEncipheredFilesDecipher)
{
    const std::string sSource = qs.folder.dir.File("src"), sDest = qs.folder.dir.File("dest"),
                      sOut = qs.folder.dir.File("out");
    MakeTree(sSource, 25);
    EXPECT_EQ(QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 4, 1, 0), 25);
    ASSERT_EQ(Names(sDest, ".qs").size(), 25u);
    EXPECT_TRUE(Rows(sDest).empty());
    EXPECT_EQ(QS_Decrypt(sDest.c_str(), sOut.c_str()), 25);
    for (int i = 0; i < 25; ++i) {
        const std::string sName = "f" + std::to_string(i) + ".txt";
        const std::string sPlain = qs.folder.dir.File(sName + ".plain");
        QS_ScanLine((sSource + "/" + sName).c_str(), sPlain.c_str(), 0, 0, 0);
        EXPECT_EQ(qvtest::ReadAll(sOut + "/" + sName + ".qs.txt"), qvtest::ReadAll(sPlain)) << sName;
    }
    EXPECT_EQ(QS_Decrypt(qs.Folder("none").c_str(), sOut.c_str()), 0);
    // A folder that cannot be walked is a failure with a reason.
    for (const char* sInput : {"absent", static_cast<const char*>(nullptr)}) {
        g_sLastErrorMessage.clear();
        EXPECT_EQ(QS_Decrypt(sInput ? qs.folder.dir.File(sInput).c_str() : nullptr, sOut.c_str()), 0);
        EXPECT_NE(g_sLastErrorMessage.str().find("Cannot browse folder"), std::string::npos) << g_sLastErrorMessage;
    }
}

TEST_F(QSFolderScan, SameNamedEncipheredFilesDecipherIntoFilesOfTheirOwn)
{
    const std::string sSource = qs.folder.dir.File("src"), sDest = qs.Folder("dest"),
                      sOut = qs.folder.dir.File("out");
    MakeTree(sSource, 1);
    ASSERT_EQ(QS_ScanDir(sSource.c_str(), (sDest + "/a").c_str(), "", 1, 1, 0), 1);
    ASSERT_EQ(QS_ScanDir(sSource.c_str(), (sDest + "/b").c_str(), "", 1, 1, 0), 1);
    EXPECT_EQ(QS_Decrypt(sDest.c_str(), sOut.c_str()), 2);
    EXPECT_EQ(Names(sOut, ".txt"), (std::vector<std::string>{"f0.txt.qs.2.txt", "f0.txt.qs.txt"}));
    const std::string sPlain = qs.folder.dir.File("plain");
    QS_ScanLine((sSource + "/f0.txt").c_str(), sPlain.c_str(), 0, 0, 0);
    EXPECT_EQ(qvtest::ReadAll(sOut + "/f0.txt.qs.txt"), qvtest::ReadAll(sPlain));
    EXPECT_EQ(qvtest::ReadAll(sOut + "/f0.txt.qs.2.txt"), qvtest::ReadAll(sPlain));
}

// Scans the folder in a child process that kills itself once 10 result files
// are there; sSource holds nFiles files.
// Enough files, each long enough, that the scan cannot finish them all
// between two looks of the killer thread on a loaded machine.
const int kResumeFiles = 200;

void WriteResumeSources(const std::string& sSource, int nFiles)
{
    for (int i = 0; i < nFiles; ++i) {
        // One line with a hit, so each file gives one result row.
        std::string sText = "警方在边境查获一批走私枪支。" + std::to_string(i) + "\n";
        for (int line = 0; line < 30; ++line) sText += "今天天气很好，适合在公园里散步，案件仍在调查之中。\n";
        qvtest::WriteAll(sSource + "/f" + std::to_string(i) + ".txt", sText);
    }
}

void RunKilledMidway(tstest::RealFolder& folder, const std::string& sSource, const std::string& sDest, int nFiles)
{
    const std::string sTerms = folder.TermFile("qs-terms.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (QS_Init(folder.Root().c_str(), 0) != 1 || QS_ImportUserDict(sTerms.c_str(), true, false, 0) <= 0) _exit(3);
        g_bLog = false;
        std::thread killer([&] {
            while (Names(sDest, ".qs").size() < 10) usleep(1000);
            kill(getpid(), SIGKILL);
        });
        killer.detach();
        QS_ScanDir(sSource.c_str(), sDest.c_str(), "", 1, 0, 0);
        _exit(4);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL) << nStatus;
    const size_t nLeft = Names(sDest, ".qs").size();
    ASSERT_GE(nLeft, 10u);
    ASSERT_LT(nLeft, static_cast<size_t>(nFiles));
}

// A run killed midway by its own hand in a child process, then resumed here:
// every file's results come out once; another run's log is not looked at.
TEST(QSFolderScanResume, AKilledRunResumes)
{
    tstest::RealFolder folder;
    const std::string sSource = folder.dir.File("src"), sDest = folder.dir.File("dest");
    mkdir(sSource.c_str(), 0755);
    const int nFiles = kResumeFiles;
    WriteResumeSources(sSource, nFiles);
    const std::string sTerms = folder.TermFile("qs-terms.txt");
    RunKilledMidway(folder, sSource, sDest, nFiles);
    if (HasFatalFailure()) return;

    ASSERT_EQ(QS_Init(folder.Root().c_str(), 0), 1);
    g_bLog = false;
    // An unfinished run into another folder, started later, over another root.
    qvtest::WriteAll(folder.Data("29991231235959_1_1.qslog"),
                     "{\"destination\":\"" + folder.dir.File("other") + "\",\"filter\":\"\",\"mode\":0,\"root\":\"" +
                         folder.dir.Path() + "/\",\"start\":\"29991231235959\"}\n");
    ASSERT_GT(QS_ImportUserDict(sTerms.c_str(), true, false, 0), 0);
    EXPECT_EQ(QS_ScanDir("", sDest.c_str(), "", 4, 0, 0), nFiles);
    std::multiset<std::string> setFiles;
    for (const auto& row : Rows(sDest)) setFiles.insert(row[2]);
    EXPECT_EQ(setFiles.size(), static_cast<size_t>(nFiles));
    for (int i = 0; i < nFiles; ++i) EXPECT_EQ(setFiles.count(Quoted(sSource + "/f" + std::to_string(i) + ".txt")), 1u) << i;
    EXPECT_TRUE(Names(sDest, ".qs").empty());
    EXPECT_FALSE(Exists(folder.dir.File("other")));
    // The run is finished now: nothing is left to resume.
    EXPECT_EQ(QS_ScanDir("", sDest.c_str(), "", 4, 0, 0), 0);
    QS_Exit();
}

// Files changed after the kill, now without a hit: the resumed run makes no
// result file for them, and what the killed run wrote for them is not merged.
TEST(QSFolderScanResume, ResultsOfFilesChangedSinceAreDropped)
{
    tstest::RealFolder folder;
    const std::string sSource = folder.dir.File("src"), sDest = folder.dir.File("dest");
    mkdir(sSource.c_str(), 0755);
    const int nFiles = kResumeFiles;
    WriteResumeSources(sSource, nFiles);
    RunKilledMidway(folder, sSource, sDest, nFiles);
    if (HasFatalFailure()) return;
    for (int i = 0; i < nFiles; ++i) qvtest::WriteAll(sSource + "/f" + std::to_string(i) + ".txt", "今天天气很好，适合散步。\n");

    ASSERT_EQ(QS_Init(folder.Root().c_str(), 0), 1);
    g_bLog = false;
    ASSERT_GT(QS_ImportUserDict(folder.TermFile("qs-terms.txt").c_str(), true, false, 0), 0);
    EXPECT_EQ(QS_ScanDir("", sDest.c_str(), "", 4, 0, 0), nFiles);
    EXPECT_TRUE(Rows(sDest).empty());
    EXPECT_TRUE(Names(sDest, ".qs").empty());
    QS_Exit();
}

}  // namespace
