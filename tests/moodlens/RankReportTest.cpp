// The folder ranking report on files scored with a small hand-made list.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CodeTrans/CodeTrans.h"
#include "MoodLens.h"
#include "MoodLensFixture.h"
#include "TextCodes.h"

namespace {

namespace fs = std::filesystem;

using qvtest::Utf8;

// One library start and one folder serve all tests of the suite, so each test works in a subfolder
// of its own. ST_Exit runs before the folder object is deleted.
class RankReport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new moodtest::MoodFolder(false);
        ASSERT_EQ(ST_Init(s_folder->Root().c_str(), 0), 1) << ST_GetLastErrorMsg();
        ASSERT_EQ(ST_ImportUserDict(s_folder->File("fixture.txt", "满意 2\n失望 -2\n").c_str(), 1), 2);
    }
    static void TearDownTestSuite()
    {
        ST_Exit();
        delete s_folder;
    }
    static moodtest::MoodFolder* s_folder;
};
moodtest::MoodFolder* RankReport::s_folder = nullptr;

TEST_F(RankReport, RowsMostNegativeFirst)
{
    const std::string sDir = s_folder->Root() + "/texts";
    const std::string sA = s_folder->File("texts/a.txt", "满意\r\n第二行");
    s_folder->File("texts/b.txt", "");  // empty: counted, no row
    // The clue loses blanks: the tagged text is cut at them.
    const std::string sC = s_folder->File("texts/sub/c.TXT", "失望 \"引号\"");
    const std::string sD = s_folder->File("texts/d.txt", "今天");
    s_folder->File("texts/e.md", "满意");
    fs::create_symlink(sDir + "/gone", sDir + "/f.txt");  // a dangling link is no file

    const char* sReport = ST_ProcesDir(sDir.c_str());
    ASSERT_NE(sReport, nullptr);
    EXPECT_EQ(std::string(sReport), sDir + "/SentimentRankResult.xls");
    // Four files count: a, b, c and d. One is negative and one positive, so each share is 1 / 4 =
    // 25.00%. Rows follow the score: -2, 0, 2. The report is UTF-8 with a byte order mark, hence
    // Utf8() around the literals. Quotes inside a field are doubled, and the CR and LF of a.txt
    // each become a blank, which keeps the row on one line.
    const std::string sExpected =
        "\xEF\xBB\xBF" + Utf8("文档总数,4,负面总数,1,负面占比,25.00%,正面总数,1,正面占比,25.00%\n") +
        Utf8("本地文件名,情感得分,正面得分,负面得分,相关句子\n") + "\"" + sC + "\",-2.00,0.00,-2.00,\"" +
        Utf8("<![CDATA[<neg value=\"\"-2\"\">失望</neg>\"\"引号\"\"]]>") + "\"\n" + "\"" + sD +
        "\",0.00,0.00,0.00,\"" + Utf8("<![CDATA[今天]]>") + "\"\n" + "\"" + sA + "\",2.00,2.00,0.00,\"" +
        Utf8("<![CDATA[<pos value=\"\"2\"\">满意</pos>  第二行]]>") + "\"\n";
    EXPECT_EQ(moodtest::ReadAll(sReport), sExpected);
}

TEST_F(RankReport, EmptyFolderAndUnwritableReport)
{
    // With no files the shares print as 0.00% rather than the result of 0 / 0, and both heading
    // lines are still written.
    const std::string sEmpty = s_folder->Root() + "/empty";
    fs::create_directories(sEmpty);
    const char* sReport = ST_ProcesDir(sEmpty.c_str());
    ASSERT_NE(sReport, nullptr);
    EXPECT_EQ(moodtest::ReadAll(sReport),
              "\xEF\xBB\xBF" + Utf8("文档总数,0,负面总数,0,负面占比,0.00%,正面总数,0,正面占比,0.00%\n") +
                  Utf8("本地文件名,情感得分,正面得分,负面得分,相关句子\n"));

    const std::string sBlocked = s_folder->Root() + "/blocked";
    // A directory that already bears the report's name keeps the report from being opened for
    // writing, so the call returns null.
    fs::create_directories(sBlocked + "/SentimentRankResult.xls");
    s_folder->File("blocked/a.txt", "满意");
    EXPECT_EQ(ST_ProcesDir(sBlocked.c_str()), nullptr);
    EXPECT_EQ(ST_ProcesDir(""), nullptr);
}

}  // namespace
