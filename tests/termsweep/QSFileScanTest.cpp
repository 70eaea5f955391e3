// File scans through the C interface: summary and detail texts, result
// files line by line (archives member by member, enciphered records), the
// statistics report, the scanned prefix of a file, input that gives no
// text, and file texts under UTF-8 and Big5 hosts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../docx/DocxTestUtil.h"
#include "QSFixture.h"
#include "TermSweep/API/TermSweepWorker.h"
#include "TermSweep/ScanResult.h"
#include "TextCodes.h"

namespace {

using tstest::Exists;
using tstest::QSStart;
using tstest::Text;

// The records of a plain result file (after its byte-order mark, if any).
std::vector<_tScanResult> Records(const std::string& sData)
{
    std::vector<_tScanResult> vec;
    size_t nPos = sData.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (nPos < sData.size()) {
        size_t nEnd = sData.find('\n', nPos);
        if (nEnd == std::string::npos) nEnd = sData.size();
        const std::string sLine = sData.substr(nPos, nEnd - nPos);
        _tScanResult r;
        if (!sLine.empty() && r.ReadJson(sLine.c_str())) vec.push_back(r);
        nPos = nEnd + 1;
    }
    return vec;
}

bool HasKey(const _tScanResult& r, const std::string& sKey)
{
    for (const auto* pSide : {&r.illegal, &r.legal})
        for (const std::string& s : pSide->vecKey)
            if (s == sKey) return true;
    return false;
}

class QSFileScan : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qs.Ok() && qs.ImportTerms()); }
    QSStart qs;
};

TEST_F(QSFileScan, ZipMembersAreNumberedEachFromOne)
{
    const std::string sInner = qs.folder.dir.File("inner.zip"), sZip = qs.folder.dir.File("two.zip");
    ASSERT_TRUE(docxtest::WriteZip(sInner, {{"c.txt", "有人在网上兜售冰毒。\n"}}));
    ASSERT_TRUE(docxtest::WriteZip(sZip, {{"a.txt", "今天天气很好。\n警方在边境查获一批走私枪支。\n"},
                                          {"b.txt", "他们在酒吧里进行毒品交易。\n"},
                                          {"sub/inner.zip", qvtest::ReadAll(sInner)}}));
    const std::string sOut = qs.folder.dir.File("two.qs");
    // The archive's own text is empty: 0 lines, but its members are scanned.
    EXPECT_EQ(QS_ScanLine(sZip.c_str(), sOut.c_str(), 0, 0, 0), 0);
    std::vector<_tScanResult> vec = Records(qvtest::ReadAll(sOut));
    ASSERT_EQ(vec.size(), 3u);
    // Members come in the order of their time stamps.
    std::sort(vec.begin(), vec.end(), [](const _tScanResult& a, const _tScanResult& b) { return a.filename < b.filename; });
    EXPECT_EQ(vec[0].line_id, 2);
    EXPECT_TRUE(HasKey(vec[0], "走私"));
    EXPECT_EQ(vec[1].line_id, 1);
    // A member is named as if unpacked beside its archive, never by its
    // private copy, so the same archive gives the same records every time.
    const std::string sUnzip = qs.folder.dir.File("two_unzip");
    EXPECT_EQ(vec[0].filename, sUnzip + "/a.txt");
    EXPECT_EQ(vec[1].filename, sUnzip + "/b.txt");
    EXPECT_EQ(vec[2].filename, sUnzip + "/sub/inner_unzip/c.txt");
    for (const _tScanResult& r : vec) EXPECT_EQ(r.org_file, sZip);
    const std::string sAgain = qs.folder.dir.File("again.qs");
    EXPECT_EQ(QS_ScanLine(sZip.c_str(), sAgain.c_str(), 0, 0, 0), 0);
    EXPECT_EQ(qvtest::ReadAll(sAgain), qvtest::ReadAll(sOut));
}

TEST_F(QSFileScan, HitLinesLegalOnlyIncludedAndEmptyResults)
{
    const std::string sText = qs.File("mixed.txt", "今天天气很好。\n\n  他们参加公益活动。\r\n走私枪支的案件。\n");
    const std::string sOut = qs.folder.dir.File("mixed.qs");
    EXPECT_EQ(QS_ScanLine(sText.c_str(), sOut.c_str(), 0, 0, 0), 3);
    const std::string sData = qvtest::ReadAll(sOut);
    const std::vector<_tScanResult> vec = Records(sData);
    ASSERT_EQ(vec.size(), 2u) << sData;
    EXPECT_EQ(vec[0].line_id, 2);
    EXPECT_LT(vec[0].legal.scan_val, 0);
    EXPECT_EQ(vec[0].illegal.scan_val, 0);
    EXPECT_EQ(vec[1].line_id, 3);
    // Every record is followed by an empty line.
    EXPECT_NE(sData.find("}\n\n{"), std::string::npos);
    EXPECT_EQ(sData.substr(sData.size() - 2), "\n\n");

    const std::string sClean = qs.File("clean.txt", "今天天气很好。\n明天也不错。\n");
    EXPECT_EQ(QS_ScanLine(sClean.c_str(), sOut.c_str(), 0, 0, 0), 2);
    EXPECT_EQ(qvtest::ReadAll(sOut), "");
}

TEST(QSFileScanUtf8, EmptyResultHoldsTheMarkOnly)
{
    QSStart qs(1);
    ASSERT_TRUE(qs.Ok() && qs.ImportTerms());
    const std::string sClean = qs.File("clean.txt", u8"今天天气很好。\n");
    const std::string sOut = qs.folder.dir.File("clean.qs");
    EXPECT_EQ(QS_ScanLine(sClean.c_str(), sOut.c_str(), 0, 0, 0), 1);
    EXPECT_EQ(qvtest::ReadAll(sOut), "\xEF\xBB\xBF");
    const std::string sHit = qs.File("hit.txt", u8"警方在边境查获一批走私枪支。\n");
    EXPECT_EQ(QS_ScanLine(sHit.c_str(), sOut.c_str(), 0, 0, 0), 1);
    const std::string sData = qvtest::ReadAll(sOut);
    EXPECT_EQ(sData.compare(0, 3, "\xEF\xBB\xBF"), 0);
    EXPECT_NE(sData.find(u8"走私"), std::string::npos);
}

// A file's text reaches the scan whole, whatever the host's encoding: under
// Big5 the simplified characters of a UTF-8 file, which Big5 lacks, still
// give the pinyin hit of a traditional keyword, as they do under UTF-8.
TEST(QSFileScanCodes, FileTextsScanAlikeUnderUtf8AndBig5)
{
    for (const auto& code : {std::make_pair(1, "UTF-8"), std::make_pair(2, "BIG5")}) {
        QSStart qs(code.first);
        ASSERT_TRUE(qs.Ok()) << code.second;
        const std::string sTerms = qs.File("terms.txt", qvtest::Recoded(code.second, "UTF-8", u8"槍支 違禁 50 1\n"));
        ASSERT_EQ(QS_ImportUserDict(sTerms.c_str(), true, false, 0), 1) << code.second;
        const std::string sFile = qs.File("simplified.txt", u8"警方查获一批枪支。\n");
        const std::string sOut = qs.folder.dir.File("simplified.qs");
        EXPECT_EQ(QS_ScanLine(sFile.c_str(), sOut.c_str(), 0, 0, 0), 1) << code.second;
        EXPECT_NE(qvtest::ReadAll(sOut).find("\"illegal\":{\"classes\""), std::string::npos) << code.second;
        EXPECT_NE(Text(QS_ScanFile(sFile.c_str(), 0)), "") << code.second;
        EXPECT_NE(Text(QS_ScanFileDetail(sFile.c_str(), 0)), "") << code.second;
    }
}

TEST_F(QSFileScan, EncipheredRecordsDecipherByteForByte)
{
    std::string sText;
    for (int i = 0; i < 40; ++i)
        sText += std::string(i % 2 ? "警方在边境查获一批走私枪支。" : "有人在网上兜售冰毒和大麻。") + std::to_string(i) + "\n";
    const std::string sFile = qs.File("many.txt", sText);
    const std::string sPlainDir = qs.Folder("plain"), sCipherDir = qs.Folder("cipher"), sOutDir = qs.Folder("out");
    EXPECT_EQ(QS_ScanLine(sFile.c_str(), (sPlainDir + "/many.qs").c_str(), 0, 0, 0), 40);
    EXPECT_EQ(QS_ScanLine(sFile.c_str(), (sCipherDir + "/many.qs").c_str(), 0, 1, 0), 40);
    const std::string sPlain = qvtest::ReadAll(sPlainDir + "/many.qs");
    const std::string sCipher = qvtest::ReadAll(sCipherDir + "/many.qs");
    ASSERT_EQ(Records(sPlain).size(), 40u);
    ASSERT_EQ(sCipher.size(), sPlain.size());
    // A byte equal to its key byte enciphers to 0: records go by length.
    EXPECT_NE(std::memchr(sCipher.data(), 0, sCipher.size()), nullptr);
    EXPECT_EQ(QS_Decrypt(sCipherDir.c_str(), sOutDir.c_str()), 1);
    EXPECT_EQ(qvtest::ReadAll(sOutDir + "/many.qs.txt"), sPlain);
    // A file that cannot be written is not counted.
    const std::string sBlocked = qs.Folder("blocked");
    ASSERT_EQ(mkdir((sBlocked + "/many.qs.txt").c_str(), 0755), 0);
    EXPECT_EQ(QS_Decrypt(sCipherDir.c_str(), sBlocked.c_str()), 0);

    // Each record is enciphered from the key's first byte: the key restarts
    // after the two line feeds that end a record, not after one.
    const size_t nFirst = sPlain.find("\n\n") + 2;
    std::string sSecond = sPlain.substr(nFirst, sPlain.find("\n\n", nFirst) + 2 - nFirst);
    EncipherResultLine(sSecond);
    EXPECT_EQ(sCipher.compare(nFirst, sSecond.size(), sSecond), 0);
}

TEST_F(QSFileScan, SummaryAndDetailOfAFile)
{
    const std::string sFile = qs.File("走私.txt", "警方在边境查获一批走私枪支。");
    // The name's list, then the text's, which counts the name's classes again.
    EXPECT_EQ(Text(QS_ScanFile(sFile.c_str(), 0)), "违法/1#\n违法/2#违禁/1#");
    const std::string sDetail = Text(QS_ScanFileDetail(sFile.c_str(), 0));
    const std::vector<_tScanResult> vec = Records(sDetail);
    ASSERT_EQ(vec.size(), 2u) << sDetail;
    EXPECT_EQ(vec[0].filename, sFile);
    EXPECT_EQ(vec[1].illegal.hit_count, 3);
}

TEST_F(QSFileScan, OnlyTheBeginningOfAFileIsScanned)
{
    std::string sFiller;
    while (sFiller.size() < 9216) sFiller += "abcdefghij klmnopqrstuvwxyz 0123456789\n";
    const std::string sFile = qs.File("long.txt", "走私枪支。\n" + sFiller + "警方查获冰毒。\n");
    const std::string sOut = qs.folder.dir.File("long.qs");
    EXPECT_GT(QS_ScanLine(sFile.c_str(), sOut.c_str(), 0, 0, 0), 200);
    const std::vector<_tScanResult> vec = Records(qvtest::ReadAll(sOut));
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_TRUE(HasKey(vec[0], "走私"));
}

TEST_F(QSFileScan, StatisticsReport)
{
    const std::string sStat = qs.folder.dir.File("KeyStat.xls");
    ASSERT_EQ(QS_ScanStat(sStat.c_str(), 0), 1);
    std::string sReport = qvtest::ReadAll(sStat);
    EXPECT_EQ(sReport.compare(0, 10, "测试时间:\t"), 0);
    EXPECT_NE(sReport.find("\n\n扫描的记录数:\t0\t个文件\n0\t条记录\n0\tBytes\t扫描所花时间:\t"), std::string::npos);
    // 0 hits over 0 records.
    EXPECT_NE(sReport.find("命中的规则数：\t0\t命中的记录数：\t0\t疑似敏感率：\t"), std::string::npos);
    EXPECT_NE(sReport.find("nan%\n"), std::string::npos) << sReport;
    const std::string sHead = "规则编号\t关键词\t类别\t权重\t命中次数\n";
    EXPECT_EQ(sHead.size(), 35u);
    EXPECT_EQ(sReport.substr(sReport.size() - sHead.size()), sHead);

    const std::string sFile = qs.File("hits.txt", "走私枪支。\n走私的人。\n公益活动。\n");
    QS_ScanLine(sFile.c_str(), qs.folder.dir.File("hits.qs").c_str(), 0, 0, 0);
    ASSERT_EQ(QS_ScanStat(sStat.c_str(), 0), 1);
    sReport = qvtest::ReadAll(sStat);
    const std::string sRows = sReport.substr(sReport.find(sHead) + sHead.size());
    std::vector<std::string> vecRows;
    for (size_t n = 0, e; (e = sRows.find('\n', n)) != std::string::npos; n = e + 1) vecRows.push_back(sRows.substr(n, e - n));
    ASSERT_EQ(vecRows.size(), 3u) << sRows;
    // Most hits first; the id comes first, then keyword, class, weight and hits.
    EXPECT_NE(vecRows[0].find("\t走私\t违法\t40\t2"), std::string::npos) << vecRows[0];
    EXPECT_NE(sRows.find("\t公益活动\t正面\t-10\t1"), std::string::npos);
    EXPECT_NE(sReport.find("命中的规则数：\t3\t命中的记录数：\t3\t"), std::string::npos) << sReport;
    EXPECT_EQ(QS_ScanStat(qs.folder.dir.File("no/such/folder.xls").c_str(), 0), 0);
    EXPECT_NE(g_sLastErrorMessage.str().find("Error open  "), std::string::npos);
    g_sLastErrorMessage.clear();
    EXPECT_EQ(QS_ScanStat(nullptr, 0), 0);
    EXPECT_NE(std::string(QS_GetLastErrorMsg()), "");
}

// A line scan counts its file and each line once, also a line without a
// keyword, which the shape-variant and pinyin rescans read again.
TEST_F(QSFileScan, ReportCountsEachFileAndLineOnce)
{
    const int h = QS_NewInstance(0);
    const std::string sFile = qs.File("three.txt", "走私枪支。\n今天天气很好。\n有人在网上兜售冰毒。\n");
    const std::string sOut = qs.folder.dir.File("three.qs"), sStat = qs.folder.dir.File("three.xls");
    EXPECT_EQ(QS_ScanLine(sFile.c_str(), sOut.c_str(), h, 0, 0), 3);
    EXPECT_EQ(QS_ScanLine(sFile.c_str(), sOut.c_str(), h, 1, 2), 3);
    ASSERT_EQ(QS_ScanStat(sStat.c_str(), h), 1);
    const std::string sReport = qvtest::ReadAll(sStat);
    EXPECT_NE(sReport.find("扫描的记录数:\t2\t个文件\n6\t条记录\n"), std::string::npos) << sReport;
    EXPECT_NE(sReport.find("命中的记录数：\t4\t"), std::string::npos) << sReport;
}

TEST_F(QSFileScan, InputWithoutTextIsReportedNeverCrashes)
{
    const std::string sOut = qs.folder.dir.File("bad.qs");
    std::string sBinary;
    for (int i = 0; i < 4096; ++i) sBinary += static_cast<char>((i * 7919) & 0xFF);
    const std::string sSparse = qs.folder.dir.File("sparse.txt");
    {
        const int fd = open(sSparse.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 101000000), 0);
        close(fd);
    }
    const std::string sTruncated = qs.folder.dir.File("truncated.zip");
    {
        ASSERT_TRUE(docxtest::WriteZip(sTruncated, {{"a.txt", "走私枪支。\n" + std::string(20000, 'x')}}));
        std::string sZip = qvtest::ReadAll(sTruncated);
        qvtest::WriteAll(sTruncated, sZip.substr(0, sZip.size() / 2));
    }
    const std::string sBomb = qs.folder.dir.File("bomb.zip");
    ASSERT_TRUE(docxtest::WriteZip(sBomb, {{"a.txt", std::string(64u << 20, 'a')}}));
    const std::string sSlip = qs.folder.dir.File("slip.zip");
    ASSERT_TRUE(docxtest::WriteZip(sSlip, {{"../escaped.txt", "走私枪支。\n"}}));
    const std::string sDangling = qs.folder.dir.File("dangling.txt");
    ASSERT_EQ(symlink(qs.folder.dir.File("absent.txt").c_str(), sDangling.c_str()), 0);

    struct Case {
        const char* sName;
        std::string sFile;
        int nExpected;   // -2: any count of lines, or -1
    };
    const Case cases[] = {
        {"empty", qs.File("empty.txt", ""), -1},
        {"binary", qs.File("binary.txt", sBinary), -2},
        {"one 10 MB line", qs.File("huge.txt", std::string(10u << 20, 'a')), 1},
        {"sparse over 100 MB", sSparse, -1},
        {"truncated zip", sTruncated, -1},
        {"zip bomb", sBomb, -1},
        {"zip slip", sSlip, -1},
        {"dangling link", sDangling, -1},
        {"absent file", qs.folder.dir.File("absent.txt"), -1},
    };
    for (const Case& c : cases) {
        g_sLastErrorMessage = "";
        const int n = QS_ScanLine(c.sFile.c_str(), sOut.c_str(), 0, 0, 0);
        if (c.nExpected == -2) {
            EXPECT_GE(n, -1) << c.sName;
        } else {
            EXPECT_EQ(n, c.nExpected) << c.sName;
        }
        // The file alone is named; the reason goes to the error file.
        if (n < 0) EXPECT_EQ("Cannot read file " + c.sFile, g_sLastErrorMessage.str()) << c.sName;
    }
    EXPECT_FALSE(Exists(qs.folder.dir.File("escaped.txt")));

    // Names with blanks, quotes and GBK bytes are files like others.
    for (const char* sName : {"a b.txt", "say \"hi\".txt", "走私 报告.txt"}) {
        const std::string sFile = qs.File(sName, "警方在边境查获一批走私枪支。\n");
        EXPECT_EQ(QS_ScanLine(sFile.c_str(), sOut.c_str(), 0, 0, 0), 1) << sName;
        const std::vector<_tScanResult> vec = Records(qvtest::ReadAll(sOut));
        ASSERT_EQ(vec.size(), 1u) << sName;
        EXPECT_EQ(vec[0].filename, sFile);
    }
    // A result file under a regular file cannot be made.
    const std::string sPlainFile = qs.File("plain.txt", "警方在边境查获一批走私枪支。\n");
    const std::string sUnder = sPlainFile + "/r.qs";
    EXPECT_EQ(QS_ScanLine(sPlainFile.c_str(), sUnder.c_str(), 0, 0, 0), -1);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Cannot read file " + sPlainFile);
    EXPECT_EQ(qvtest::ReadAll(sPlainFile), "警方在边境查获一批走私枪支。\n");
}

}  // namespace
