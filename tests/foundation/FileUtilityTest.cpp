/*
 * Tests the file helpers: whole and partial reads, copies by name and by open handle,
 * length-prefixed strings, and files found by an id. Failures show up as return values and often
 * also as lines in dated log files or in a global last-error string, so the fixture points the
 * global log folder at a temporary one. That folder is shared by the suite, while each test gets a
 * fresh folder for its own files. Before a test the two logs and the last error are cleared, so a
 * message found later comes from that test.
 */
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/TimeUtility.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

#include <thread>

namespace {

std::string Today(const char* sExt)
{
    return getCurDateString() + sExt;
}

// Lines written with no log folder land in a folder of the suite.
class FileUtilityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        logDir = new qvtest::TempDir;
        g_sLogPath = logDir->Path();
    }
    static void TearDownTestSuite()
    {
        delete logDir;
        logDir = nullptr;
    }
    void SetUp() override
    {
        std::remove(LogFile(".log").c_str());
        std::remove(LogFile(".err").c_str());
        g_sLastErrorMessage = "";
    }
    static std::string LogFile(const char* sExt) { return logDir->File(Today(sExt)); }

    static qvtest::TempDir* logDir;
    qvtest::TempDir dir;
};
qvtest::TempDir* FileUtilityTest::logDir = nullptr;

TEST_F(FileUtilityTest, MissingFileLogsAndStringFormSetsLastError)
{
    const std::string sMissing = dir.File("missing.txt");
    // A marker address that is never read through; it shows that a failed read leaves the caller's
    // pointer alone.
    char* pBuf = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(ReadFile(sMissing.c_str(), &pBuf), 0u);
    EXPECT_EQ(pBuf, reinterpret_cast<char*>(0x1));  // untouched
    EXPECT_TRUE(g_sLastErrorMessage.empty());
    EXPECT_NE(qvtest::ReadAll(LogFile(".log")).find("Failed open file  " + sMissing), std::string::npos);

    // The string form behaves differently: it empties the string, sets the last error and writes
    // to the .err log.
    std::string s = "old";
    EXPECT_EQ(ReadFile(sMissing.c_str(), s), 0u);
    EXPECT_EQ(s, "");
    EXPECT_EQ(g_sLastErrorMessage.str(), "Error read file " + sMissing);
    EXPECT_NE(qvtest::ReadAll(LogFile(".err")).find("Error read file " + sMissing), std::string::npos);
}

// A folder opens with fopen and reads as empty: named for a file, it fails
// as a missing file does, and a copy from it makes no file.
TEST_F(FileUtilityTest, FolderNamedForAFileFails)
{
    const std::string sFolder = dir.Path();
    // Cleared so that EISDIR can only come from the call.
    errno = 0;
    EXPECT_EQ(OpenToRead(sFolder.c_str()), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(OpenToRead(nullptr), nullptr);
    std::string s = "old";
    EXPECT_EQ(ReadFile(sFolder.c_str(), s), 0u);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Error read file " + sFolder);
    const std::string sDst = dir.File("copy.txt");
    EXPECT_EQ(FileCopy(sFolder.c_str(), sDst.c_str(), 7), 0);
    EXPECT_NE(access(sDst.c_str(), F_OK), 0);
    const std::string sFile = dir.File("a.txt");
    qvtest::WriteAll(sFile, "abc");
    FILE* fp = OpenToRead(sFile.c_str());
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);
}

TEST_F(FileUtilityTest, WholePartAndEmptyReads)
{
    const std::string sPath = dir.File("data.bin");
    qvtest::WriteAll(sPath, std::string("ab\0cd", 5));

    std::string s;
    EXPECT_EQ(ReadFile(sPath.c_str(), s), 4u);  // the NUL byte is dropped
    EXPECT_EQ(s, "abcd");

    char* pBuf = nullptr;
    // The buffer form keeps the zero byte and adds a terminator outside the count, hence the 6
    // compared bytes. The caller frees it with delete[].
    EXPECT_EQ(ReadFile(sPath.c_str(), &pBuf), 5u);
    EXPECT_EQ(std::string(pBuf, 6), std::string("ab\0cd\0", 6));
    delete[] pBuf;

    // A part running past the end gives the bytes actually read.
    EXPECT_EQ(ReadFile(sPath.c_str(), &pBuf, 3, 100, true), 2u);
    EXPECT_STREQ(pBuf, "cd");
    delete[] pBuf;
    EXPECT_EQ(ReadFile(sPath.c_str(), &pBuf, 9, 4, true), 0u);
    EXPECT_STREQ(pBuf, "");
    delete[] pBuf;

    const std::string sEmpty = dir.File("empty.txt");
    qvtest::WriteAll(sEmpty, "");
    pBuf = nullptr;
    // Empty and missing files both return 0; the buffer pointer tells them apart. The string form
    // below treats both as an error.
    EXPECT_EQ(ReadFile(sEmpty.c_str(), &pBuf), 0u);
    ASSERT_NE(pBuf, nullptr);
    EXPECT_STREQ(pBuf, "");
    delete[] pBuf;
    EXPECT_EQ(ReadFile(sEmpty.c_str(), s), 0u);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Error read file " + sEmpty);
}

TEST_F(FileUtilityTest, SharedReaderSwitchesFilesAcrossThreads)
{
    qvtest::WriteAll(dir.File("a"), std::string(1000, 'a'));
    qvtest::WriteAll(dir.File("b"), std::string(1000, 'b'));
    CReadFile reader;
    // Both threads use one reader on different files, so a switch between opening and reading
    // would return the other letter. The last read covers bytes 199 to 208, well inside the 1,000.
    auto work = [&](const std::string& sPath, char c) {
        for (int i = 0; i < 200; ++i) {
            char* p = nullptr;
            ASSERT_EQ(reader.ReadFile(sPath.c_str(), &p, i, 10), 10u);
            EXPECT_EQ(std::string(p), std::string(10, c));
            delete[] p;
        }
    };
    std::thread t1(work, dir.File("a"), 'a'), t2(work, dir.File("b"), 'b');
    t1.join();
    t2.join();
}

TEST_F(FileUtilityTest, SharedReaderTellsNamesApartByCase)
{
    qvtest::WriteAll(dir.File("x.txt"), "lower");
    qvtest::WriteAll(dir.File("X.txt"), "UPPER");
    CReadFile reader;
    std::string s;
    // Both files hold 5 bytes, so it is the content that tells whether the second was opened.
    EXPECT_EQ(reader.ReadFile(dir.File("x.txt").c_str(), s), 5u);
    EXPECT_EQ(s, "lower");
    EXPECT_EQ(reader.ReadFile(dir.File("X.txt").c_str(), s), 5u);
    EXPECT_EQ(s, "UPPER");
}

TEST_F(FileUtilityTest, CopiesAndWriters)
{
    const std::string sSrc = dir.File("src.txt"), sDst = dir.File("dst.txt");
    std::string sData;
    // 1000 is 142 * 7 + 6, so copying by 7 ends in a short piece; the data also contains zero
    // bytes.
    for (int i = 0; i < 1000; ++i) sData += static_cast<char>(i % 251);
    qvtest::WriteAll(sSrc, sData);
    EXPECT_EQ(FileCopy(sSrc.c_str(), sDst.c_str(), 7), 1);
    EXPECT_EQ(qvtest::ReadAll(sDst), sData);

    EXPECT_EQ(FileCopy(dir.File("none").c_str(), sDst.c_str(), 7), 0);
    EXPECT_EQ(FileCopy(sSrc.c_str(), dir.File("no/such/dst").c_str(), 7), 0);
    std::string sErr = qvtest::ReadAll(LogFile(".err"));
    EXPECT_NE(sErr.find("\tError read file\n"), std::string::npos);
    EXPECT_NE(sErr.find("\tError write file\n"), std::string::npos);

    EXPECT_TRUE(gfn_bWriteFile(sDst.c_str(), "head;"));
    EXPECT_TRUE(gfn_bAddFile(sDst.c_str(), "tail"));
    EXPECT_EQ(qvtest::ReadAll(sDst), "head;tail");
    EXPECT_FALSE(gfn_bWriteFile("", "x"));
    EXPECT_FALSE(gfn_bWriteFile(dir.File("no/such/file").c_str(), "x"));
}

TEST_F(FileUtilityTest, HandleCopies)
{
    qvtest::WriteAll(dir.File("s"), "0123456789");
    qvtest::WriteAll(dir.File("d"), "xy");
    FILE* src = fopen(dir.File("s").c_str(), "rb");
    FILE* dst = fopen(dir.File("d").c_str(), "r+b");
    ASSERT_TRUE(src && dst);
    std::mutex m;
    // This form reads from the source's beginning and adds at the target's end, returning the
    // target's new size: 2 + 10 = 12. The second call copies just 4 bytes, "0123", giving 16,
    // although the first had read the source to its end.
    EXPECT_EQ(FileCopy(src, dst, 3, &m), 12);
    EXPECT_EQ(FileCopy(src, dst, 3, nullptr, 4), 16);

    char buf[2];
    fseek(dst, 0, SEEK_SET);
    // Reads from source offset 5, at most 20 bytes, through the caller's buffer and writes at the
    // target's present position, so "56789" overwrites "xy012".
    EXPECT_EQ(FileCopy(src, dst, 5, 20, buf, sizeof(buf)), 5);  // the source ends first
    fclose(src);
    fclose(dst);
    EXPECT_EQ(qvtest::ReadAll(dir.File("d")), "5678934567890123");
}

TEST_F(FileUtilityTest, LengthPrefixedStringsAndLines)
{
    const std::string sPath = dir.File("t.bin");
    FILE* fp = fopen(sPath.c_str(), "w+b");
    ASSERT_NE(fp, nullptr);
    EXPECT_TRUE(tstring_save("中文", fp));
    EXPECT_TRUE(tstring_save(std::string("a\0b", 3), fp));
    // As a low-byte-first length this is 0x7FFFFFFF, far beyond the file.
    const unsigned char huge[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    fwrite(huge, 1, 4, fp);
    // A stream open for both needs repositioning between writing and reading.
    rewind(fp);
    std::string s;
    EXPECT_TRUE(tstring_load(s, fp));
    EXPECT_EQ(s, "中文");
    EXPECT_TRUE(tstring_load(s, fp));
    EXPECT_EQ(s, "a");  // ends at its first NUL
    EXPECT_FALSE(tstring_load(s, fp));  // length past the end of the file
    EXPECT_FALSE(tstring_load(s, fp));
    fclose(fp);
    const std::string sBytes = qvtest::ReadAll(sPath);
    EXPECT_EQ(sBytes.substr(0, 4), std::string("\x04\0\0\0", 4));

    const std::string sLines = dir.File("lines.txt");
    qvtest::WriteAll(sLines, "w1 w2\tw3\n\nw4\n" + std::string(1500, 'x') + "\nlast");
    fp = fopen(sLines.c_str(), "r");
    ASSERT_NE(fp, nullptr);
    // Counting must leave the stream at its start again, as the word reads below begin with the
    // first line.
    EXPECT_EQ(GetFileLinesCount(fp), 6);  // the long line counts twice
    std::vector<std::string> words;
    // Lines are taken whole until the wanted number is reached, so asking for 2 gives the 3 of the
    // first line. The next call goes on from there, passes the empty line and appends; the result
    // is the total.
    EXPECT_EQ(ReadNWord(fp, 2, words), 3u);  // whole lines: nothing is dropped
    EXPECT_EQ(ReadNWord(fp, 1, words), 4u);
    EXPECT_EQ(words[3], "w4");
    fclose(fp);
    EXPECT_EQ(get_file_size(sLines.c_str()), static_cast<long long>(qvtest::ReadAll(sLines).size()));
    EXPECT_EQ(get_file_size(dir.File("none").c_str()), -1);
}

TEST_F(FileUtilityTest, ContentById)
{
    std::string s;
    ASSERT_EQ(mkdir(dir.File("987").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(dir.File("987/654").c_str(), 0777), 0);
    qvtest::WriteAll(dir.File("987/654/3.html"), "<p>html</p>");
    // The id is cut into threes, 987/654/3. The .html file is read while it stands alone; once the
    // .txt exists, that one wins, so the order of these writes matters.
    EXPECT_STREQ(GetFileContentById("9876543", dir.Path().c_str(), s), "<p>html</p>");
    qvtest::WriteAll(dir.File("987/654/3.txt"), "text");
    EXPECT_STREQ(GetFileContentById("9876543", dir.Path().c_str(), s), "text");

    EXPECT_EQ(GetFileContentById("98765", dir.Path().c_str(), s), nullptr);
    std::string sErr = qvtest::ReadAll(LogFile(".err"));
    EXPECT_NE(sErr.find("\tRead file by ID fail!\n"), std::string::npos);
    EXPECT_NE(sErr.find(dir.File("987/65.html")), std::string::npos);
    EXPECT_EQ(GetFileContentById("", dir.Path().c_str(), s), nullptr);
    EXPECT_EQ(GetFileContentById("../etc", dir.Path().c_str(), s), nullptr);
}

TEST_F(FileUtilityTest, EnglishTextSampling)
{
    EXPECT_TRUE(IsEnglishText("The quick brown fox jumps"));
    EXPECT_FALSE(IsEnglishText("12345 67890 12345"));
    EXPECT_FALSE(IsEnglishText("中文中文中文中文中文中文"));
    EXPECT_FALSE(IsEnglishText(""));
    // 25 letters and one two-byte GBK character make 27 bytes, so the first high byte is at index
    // 25.
    EXPECT_FALSE(IsEnglishText("abcdefghijklmnopqrstuvwxy中"));  // a high byte at length - 2
    qvtest::WriteAll(dir.File("en.txt"), "Some plain English words here");
    EXPECT_TRUE(IsEnglishTextFile(dir.File("en.txt").c_str()));
    EXPECT_FALSE(IsEnglishTextFile(dir.File("none").c_str()));
}

}  // namespace
