// The scanner's C interface: start and stop, the instance table, shared
// keyword sets, bad handles and encodings, and what the library exports.

#include <gtest/gtest.h>

#include <climits>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <json/json.h>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "Utility/PathUtility.h"
#include "QSFixture.h"
#include "TermSweep/API/TermSweepState.h"

namespace {

using tstest::QSStart;
using tstest::Text;

const std::vector<std::string>& Sentences()
{
    static const std::vector<std::string> vec = {
        "警方在边境查获一批走私枪支。", "有人在网上公开兜售大,麻和冰.毒。", "他们在酒吧里进行毒品交易。",
        "他们参加公益活动。",    "今天的天气很好，没有下雨。",         "警方破獲一宗非法販賣槍支的案件。",
    };
    return vec;
}

std::vector<std::string> ScanAll(int handle)
{
    std::vector<std::string> vec;
    for (const std::string& s : Sentences()) vec.push_back(Text(QS_ScanDetail(s.c_str(), 0, handle)));
    return vec;
}

TEST(QSInterface, InstancesAndSharedSets)
{
    QSStart qs;
    ASSERT_TRUE(qs.Ok());
    // Index 3 on a fresh start: handle 1, and the set of index 3 of its own.
    EXPECT_EQ(QS_NewInstance(3), 1);
    EXPECT_GT(QS_ImportUserDict(qs.Terms("qs-terms.txt").c_str(), true, false, 1), 0);
    EXPECT_EQ(access(qs.folder.Data("TermSweeper/Filter3_key.pdat").c_str(), F_OK), 0);
    EXPECT_EQ(Text(QS_ScanDetail(Sentences()[0].c_str(), 0, 0)), "");
    EXPECT_NE(Text(QS_ScanDetail(Sentences()[0].c_str(), 0, 1)), "");
    EXPECT_EQ(QS_NewInstance(2), 2);
    // A second instance on index 3 sees the keywords imported through the first.
    const int nSame = QS_NewInstance(3);
    EXPECT_EQ(nSame, 3);
    EXPECT_EQ(ScanAll(nSame), ScanAll(1));
    EXPECT_EQ(QS_NewInstance(-1), -1);
    EXPECT_EQ(g_sLastErrorMessage.str(), "nFilterIndex is negative!");
    // The largest index costs no more than a small one.
    EXPECT_EQ(QS_NewInstance(INT_MAX), 4);
    EXPECT_EQ(Text(QS_ScanDetail(Sentences()[0].c_str(), 0, 4)), "");
    EXPECT_EQ(QS_ExportDict(qs.folder.dir.File("export.txt").c_str(), 1), 0);
    EXPECT_EQ(QS_ExportDict(nullptr, -7), 0);
}

TEST(QSInterface, DeletedAndOutOfRangeHandles)
{
    QSStart qs;
    ASSERT_TRUE(qs.Ok());
    const int handle = QS_NewInstance(0);
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(QS_DeleteInstance(handle), 1);
    EXPECT_EQ(QS_Scan("走私", handle), nullptr);
    EXPECT_EQ(g_sLastErrorMessage.str(), "TermSweeper not init!");
    EXPECT_EQ(QS_DeleteInstance(handle), 1);
    // Never reused.
    EXPECT_EQ(QS_NewInstance(0), 2);
    for (int bad : {3, -1, 1000}) {
        EXPECT_EQ(QS_ScanDetail("走私", 0, bad), nullptr) << bad;
        EXPECT_EQ(QS_ScanFile(qs.folder.dir.File("x.txt").c_str(), bad), nullptr) << bad;
        EXPECT_EQ(QS_ScanLine("x", "y", bad, 0, 0), 0) << bad;
        EXPECT_EQ(QS_ScanStat(qs.folder.dir.File("s.xls").c_str(), bad), 0) << bad;
        EXPECT_EQ(QS_ImportUserDict(qs.Terms("qs-terms.txt").c_str(), true, false, bad), 0) << bad;
        EXPECT_EQ(g_sLastErrorMessage.str(), "TermSweeper not init!");
    }
    EXPECT_EQ(QS_DeleteInstance(3), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "QS_DeleteInstance  argument(handle 3) is invalid!");
}

// A host that makes, uses and deletes instances keeps no result of each:
// the last one stays readable after its deletion, the older ones go.
TEST(QSInterface, ResultsOfDeletedInstancesGo)
{
    QSStart qs;
    ASSERT_TRUE(qs.Ok());
    ASSERT_TRUE(qs.ImportTerms());
    for (int i = 0; i < 500; ++i) {
        const int handle = QS_NewInstance(0);
        ASSERT_GT(handle, 0);
        const char* sResult = QS_Scan(Sentences()[0].c_str(), handle);
        ASSERT_NE(sResult, nullptr);
        const std::string sCopy = sResult;
        EXPECT_EQ(QS_DeleteInstance(handle), 1);
        EXPECT_EQ(sCopy, sResult);
    }
    EXPECT_LE(termsweep::KeptResultCount(), 32u);
    // Results of an earlier start go with the next start's first result.
    ASSERT_NE(QS_Scan(Sentences()[0].c_str(), 0), nullptr);
    QS_Exit();
    ASSERT_EQ(QS_Init(qs.folder.Root().c_str(), 0), 1);
    ASSERT_NE(QS_Scan(Sentences()[0].c_str(), 0), nullptr);
    EXPECT_EQ(termsweep::KeptResultCount(), 1u);
}

TEST(QSInterface, StartTwiceAndFailedStart)
{
    {
        QSStart qs;
        ASSERT_TRUE(qs.Ok());
        EXPECT_EQ(QS_Init(qs.folder.Root().c_str(), 1), 1);
        // Nothing changed: no further instance, still GBK.
        EXPECT_EQ(QS_NewInstance(0), 1);
        ASSERT_TRUE(qs.ImportTerms());
        EXPECT_NE(Text(QS_ScanDetail(Sentences()[0].c_str(), 0, 0)), "");
    }
    qvtest::TempDir empty;
    EXPECT_EQ(QS_Init(empty.Path().c_str(), 0), 0);
    EXPECT_NE(std::string(QS_GetLastErrorMsg()).find("Error Init MORVALE from"), std::string::npos);
    EXPECT_EQ(QS_NewInstance(0), -1);
    EXPECT_EQ(QS_Scan("走私", 0), nullptr);
    QS_Exit();
    QS_Exit();
    // A start after a failed one works as a first start.
    QSStart qs;
    ASSERT_TRUE(qs.Ok());
    EXPECT_EQ(QS_NewInstance(0), 1);
}

TEST(QSInterface, CodesZeroAndOneGiveTheSameResults)
{
    std::vector<std::string> vecGBK;
    {
        QSStart qs(0);
        ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
        vecGBK = ScanAll(0);
    }
    ASSERT_NE(vecGBK[0], "");
    QSStart qs(1);
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    for (size_t i = 0; i < Sentences().size(); ++i) {
        std::string sUtf8, sBack;
        ANSIToUTF8(Sentences()[i].c_str(), sUtf8);
        const std::string sResult = Text(QS_ScanDetail(sUtf8.c_str(), 0, 0));
        EXPECT_TRUE(IsValidUtf8(sResult.data(), sResult.size()));
        UTF8ToANSI(sResult.c_str(), sBack);
        EXPECT_EQ(sBack, vecGBK[i]) << Sentences()[i];
    }
    // The last error comes in UTF-8 too, a file name as the host gave it.
    QS_Scan("x", 99);
    EXPECT_STREQ(QS_GetLastErrorMsg(), "TermSweeper not init!");
    qvtest::TempDir dir;
    const std::string sMissing = dir.Path() + u8"/统计结果.xls";
    EXPECT_EQ(QS_StatResultFilter(sMissing.c_str(), dir.File("out.xls").c_str(), 0), 0);
    EXPECT_EQ(std::string(QS_GetLastErrorMsg()), "Failed open file " + sMissing);
    const std::string sNoFolder = dir.Path() + u8"/缺少的目录";
    const std::string sInside = sNoFolder + u8"/词表.txt";
    const std::string sBlocked = dir.File("plain") + u8"/结果";
    qvtest::WriteAll(dir.File("plain"), "x");
    struct Case {
        std::function<int()> call;
        std::string sExpected;
    } cases[] = {
        {[&] { return QS_ImportUserDict(sInside.c_str(), true, false, 0); }, "Failed Open file " + sInside},
        {[&] { return QS_DeleteUserDict(sInside.c_str(), 0); }, "Failed Open file " + sInside},
        {[&] { return QS_ExportDict(sInside.c_str(), 0); }, "Failed Open file " + sInside},
        {[&] { return QS_ScanDir(sNoFolder.c_str(), dir.Path().c_str(), nullptr, 1, false, 0); },
         "Cannot browse folder " + sNoFolder},
        {[&] { return QS_ScanDir(dir.Path().c_str(), sBlocked.c_str(), nullptr, 1, false, 0); },
         "Cannot create result folder " + sBlocked},
        {[&] { return QS_Decrypt(sNoFolder.c_str(), dir.Path().c_str()); }, "Cannot browse folder " + sNoFolder},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), 0) << c.sExpected;
        EXPECT_EQ(std::string(QS_GetLastErrorMsg()), c.sExpected);
    }
}

TEST(QSInterface, DetailsWithBackslashBytesOrStrayBytesGiveOneLineOfJson)
{
    Json::Value v;
    {
        // GBK results escape the "\\" that ends the GBK form of 淺.
        QSStart qs(0);
        ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
        const std::string sGbk = Text(QS_ScanDetail("走私淺水", 0, 0));  // GBK literal
        ASSERT_TRUE(Json::Reader().parse(sGbk, v, false)) << sGbk;
        EXPECT_EQ("走私淺水", v["Details"][0].asString());
    }
    QSStart qs(1);
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    // A character whose second GBK byte is "\\" comes back whole.
    const std::string sShallow = Text(QS_ScanDetail(u8"走私淺水", 0, 0));
    ASSERT_TRUE(Json::Reader().parse(sShallow, v, false)) << sShallow;
    EXPECT_EQ(u8"走私淺水", v["Details"][0].asString());
    // Modes 1 and 2 take the text as GBK as it stands: a lead byte without
    // its pair becomes "?" in the detail, and the JSON around it stays whole.
    for (int nMode : {1, 2}) {
        const std::string sText = std::string("走私") + "\xBD\xFF";  // GBK literals
        const std::string sResult = Text(QS_ScanDetail(sText.c_str(), nMode, 0));
        ASSERT_TRUE(Json::Reader().parse(sResult, v, false)) << sResult;
        ASSERT_TRUE(v["Details"].isArray()) << sResult;
        EXPECT_EQ(u8"走私??", v["Details"][0].asString());
        EXPECT_EQ(u8"走私", v["Rules"][0].asString());
    }
    // A lead byte before a character the JSON escapes takes neither the
    // escape nor the quote after it.
    for (int nMode : {1, 2}) {
        const std::string sText = std::string("走私") + "\xBD\"";  // GBK literal
        const std::string sResult = Text(QS_ScanDetail(sText.c_str(), nMode, 0));
        ASSERT_TRUE(Json::Reader().parse(sResult, v, false)) << sResult;
        EXPECT_EQ(u8"走私?\"", v["Details"][0].asString());
    }
}

TEST(QSInterface, ALaterSegmenterStartWithCodeOneChangesNoResult)
{
    QSStart qs(0);
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    const std::vector<std::string> vecBefore = ScanAll(0);
    ASSERT_EQ(KALPE_Init(qs.folder.Root().c_str(), 1), 1);
    EXPECT_EQ(ScanAll(0), vecBefore);
}

TEST(QSInterface, DataFolderWithoutVariantOrPinyinTables)
{
    const char* const kVariant = "警方破獲一宗非法販賣槍支的案件。";
    const char* const kPinyin = "有人在群里邀请大家一起 du bo";
    {
        QSStart qs;
        ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
        EXPECT_NE(Text(QS_ScanDetail(kVariant, 3, 0)), "");
        EXPECT_NE(Text(QS_ScanDetail(kPinyin, 3, 0)), "");
    }
    tstest::RealFolder folder;
    for (const char* sName : {"Xing.pdat", "Xing.wordlist", "Zi.pdat", "Zi.wordlist", "Xing2Zi.map", "pinyin.pdat",
                              "pinyin.wordlist", "hanzi.pdat", "hanzi.wordlist", "hanzi2pinyin.map"})
        unlink(folder.Data(sName).c_str());
    ASSERT_EQ(QS_Init(folder.Root().c_str(), 0), 1);
    g_bLog = false;
    EXPECT_GT(QS_ImportUserDict(folder.TermFile("qs-terms.txt").c_str(), true, false, 0), 0);
    EXPECT_NE(Text(QS_ScanDetail("警方在边境查获一批走私枪支。", 0, 0)), "");
    // The rescans need the missing tables.
    EXPECT_EQ(Text(QS_ScanDetail(kVariant, 3, 0)), "");
    EXPECT_EQ(Text(QS_ScanDetail(kPinyin, 3, 0)), "");
    QS_Exit();
}

TEST(QSInterface, ScanAddStatFoldsIntoInstanceZeroOnce)
{
    QSStart qs;
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    const int handle = QS_NewInstance(0);
    QS_ScanDetail("警方在边境查获一批走私枪支。", 2, handle);
    QS_ScanDetail("警方在边境查获一批走私枪支。", 2, 0);
    const std::string sStat = qs.folder.dir.File("stat.xls");
    EXPECT_EQ(QS_ScanAddStat(sStat.c_str(), handle), 1);
    EXPECT_EQ(QS_ScanAddStat(sStat.c_str(), 0), 1);
    EXPECT_EQ(QS_ScanStat(sStat.c_str(), 0), 1);
    const std::string sReport = qvtest::ReadAll(sStat);
    // Instance 0: its own hit of each keyword and the one folded in.
    EXPECT_NE(sReport.find("\t走私\t违法\t40\t2\n"), std::string::npos) << sReport;
    EXPECT_NE(sReport.find("\t枪支\t违禁\t50\t2\n"), std::string::npos) << sReport;
}

TEST(QSInterface, ExportsTheTwentyFunctionsOnly)
{
    const std::set<std::string> setExpected = {
        "QS_Init",          "QS_Exit",         "QS_NewInstance",     "QS_DeleteInstance",   "QS_ImportUserDict",
        "QS_DeleteUserDict", "QS_ExportDict",  "QS_Scan",            "QS_ScanDetail",       "QS_ScanLine",
        "QS_ScanFile",      "QS_ScanFileDetail", "QS_ScanAddStat",   "QS_ScanStat",         "QS_GetLastErrorMsg",
        "QS_ScanDir",       "QS_MergeResult",  "QS_Decrypt",         "QS_StatResultFilter", "QS_ScanResultFilter"};
    EXPECT_EQ(qvtest::ExportedSymbols(QV_TERMSWEEP_SO), setExpected);
}

}  // namespace
