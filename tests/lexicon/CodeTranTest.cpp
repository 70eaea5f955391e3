// Dictionary code translation on the tables the data builder makes, checked
// against glibc iconv on Chinese manual pages, and the fence rules on small
// texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "../../Tools/CodeTransModel/ManCorpus.h"
#include "CodeTrans/Iconv.h"
#include "TestSupport.h"
#include "Utility/CodeTran.h"
#include "Utility/Global.h"

namespace {

std::string DataDir() { return qvtest::BinaryDir() + "/Data"; }

bool Convert(const char* sTo, const char* sFrom, const std::string& sIn, std::string& sOut)
{
    sOut.clear();
    return IconvConvert(sTo, sFrom, sIn.data(), sIn.size(), sOut) == 0;
}

// The lines of a UTF-8 manual page that every charset in vecNeeded can hold,
// with the translators' line handling applied: leading blanks and tabs gone,
// blank lines dropped, each line ended by LF.
std::string PageLines(const std::string& sPage, const std::vector<const char*>& vecNeeded)
{
    std::istringstream in(mancorpus::ReadPage(sPage));
    std::string sLine, sText;
    while (std::getline(in, sLine)) {
        size_t nStart = sLine.find_first_not_of(" \t\r");
        if (nStart == std::string::npos || sLine.find("^^") != std::string::npos) continue;
        sLine = sLine.substr(nStart);
        if (!sLine.empty() && sLine.back() == '\r') continue;
        bool bFits = true;
        std::string sOut;
        for (const char* sCharset : vecNeeded) bFits = bFits && Convert(sCharset, "UTF-8", sLine, sOut);
        if (bFits) sText += sLine + "\n";
    }
    return sText;
}

std::string ChinesePages(const char* sLang, const std::vector<const char*>& vecNeeded)
{
    std::string sText;
    for (const char* sPage : {"ls", "grep", "tar", "bash"})
        sText += PageLines("/usr/share/man/" + std::string(sLang) + "/man1/" + sPage + ".1.gz", vecNeeded);
    return sText;
}

class CodeTranData : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_sUtf8 = ChinesePages("zh_CN", {"GBK"}); }
    static std::string s_sUtf8;
};
std::string CodeTranData::s_sUtf8;

}  // namespace

TEST(CodeTranLoad, ModesOutsideOneToFiveLoadNothing)
{
    for (int nMode : {0, 6, -1}) {
        CCodeTran tran(DataDir().c_str(), nMode);
        EXPECT_EQ(tran.GetStatus(), 0) << nMode;
        EXPECT_EQ(tran.GetEncodeType(), 0) << nMode;
    }
}

TEST(CodeTranLoad, MissingMapIsNamedAndNothingIsKept)
{
    qvtest::TempDir tmp;
    for (const char* sFile : {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "GBKA2UTF.map"})
        std::filesystem::copy_file(DataDir() + "/" + sFile, tmp.File(sFile));
    const std::string sOldLogPath = g_sLogPath;
    g_sLogPath = tmp.Path();
    CCodeTran tran(tmp.Path().c_str(), 1);
    g_sLogPath = sOldLogPath;
    EXPECT_EQ(tran.GetStatus(), 0);
    EXPECT_EQ(tran.GetEncodeType(), 0);
    std::string sErrors;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
        if (entry.path().extension() == ".err") sErrors += qvtest::ReadAll(entry.path().string());
    EXPECT_NE(sErrors.find(tmp.File("UTF2GBKA.map") + " cannot load!"), std::string::npos) << sErrors;
}

TEST_F(CodeTranData, Utf8ModesMatchIconvBothWays)
{
    ASSERT_GT(s_sUtf8.size(), 10000u);
    std::string sGbk;
    ASSERT_TRUE(Convert("GBK", "UTF-8", s_sUtf8, sGbk));
    for (int nMode : {1, 4, 5}) {
        CCodeTran tran(DataDir().c_str(), nMode);
        ASSERT_EQ(tran.GetStatus(), 1) << nMode;
        EXPECT_EQ(tran.GetEncodeType(), nMode);
        std::string sToGbk, sBack;
        tran.CodeToGBK(s_sUtf8.c_str(), sToGbk);
        EXPECT_TRUE(sToGbk == sGbk) << "mode " << nMode << " differs from iconv towards GBK";
        tran.GBKToCode(sToGbk.c_str(), sBack);
        EXPECT_TRUE(sBack == s_sUtf8) << "mode " << nMode << " does not give the text back";
    }
}

TEST_F(CodeTranData, Big5TextBothWays)
{
    std::string sUtf8 = ChinesePages("zh_TW", {"BIG5", "GBK"});
    ASSERT_GT(sUtf8.size(), 10000u);
    std::string sBig5, sGbk;
    ASSERT_TRUE(Convert("BIG5", "UTF-8", sUtf8, sBig5));
    ASSERT_TRUE(Convert("GBK", "UTF-8", sUtf8, sGbk));
    CCodeTran tran(DataDir().c_str(), 2);
    ASSERT_EQ(tran.GetStatus(), 1);
    std::string sToGbk, sBack;
    tran.CodeToGBK(sBig5.c_str(), sToGbk);
    EXPECT_TRUE(sToGbk == sGbk);
    tran.GBKToCode(sGbk.c_str(), sBack);
    EXPECT_TRUE(sBack == sBig5);
}

TEST_F(CodeTranData, VariantGbkKeepsGbkAndBlanksWhatGbkLacks)
{
    std::string sGbk;
    ASSERT_TRUE(Convert("GBK", "UTF-8", s_sUtf8, sGbk));
    CCodeTran tran(DataDir().c_str(), 3);
    ASSERT_EQ(tran.GetStatus(), 1);
    std::string sToGbka, sBack;
    tran.GBKToCode(sGbk.c_str(), sToGbka);
    EXPECT_TRUE(sToGbka == sGbk);
    tran.CodeToGBK(sToGbka.c_str(), sBack);
    EXPECT_TRUE(sBack == sGbk);
    // AAA1 is a user-defined code of GB18030 that glibc's GBK does not map.
    EXPECT_EQ(std::string(tran.CodeToGBK("a\xAA\xA1z", sBack)), "a^^ ^^z");
}

TEST_F(CodeTranData, ModeFourTranslatesLikeModeOne)
{
    CCodeTran one(DataDir().c_str(), 1), four(DataDir().c_str(), 4);
    ASSERT_EQ(four.GetStatus(), 1);
    // A character GBKA lacks, and one of its user-defined codes.
    const std::string sUtf8 = s_sUtf8.substr(0, 4000) + u8"\U0001F600\uE000";
    std::string a, b, c, d;
    EXPECT_EQ(std::string(one.CodeToGBK(sUtf8.c_str(), a)), four.CodeToGBK(sUtf8.c_str(), b));
    EXPECT_EQ(std::string(one.GBKToCode(a.c_str(), c)), four.GBKToCode(b.c_str(), d));
}

TEST_F(CodeTranData, ConcurrentCallsGiveTheSameText)
{
    CCodeTran tran(DataDir().c_str(), 5);
    ASSERT_EQ(tran.GetStatus(), 1);
    std::string sExpected;
    tran.CodeToGBK(s_sUtf8.c_str(), sExpected);
    std::vector<std::thread> threads;
    std::vector<int> vecSame(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::string sOut;
            for (int k = 0; k < 3; ++k) vecSame[t] += tran.CodeToGBK(s_sUtf8.c_str(), sOut) == sExpected;
        });
    for (auto& thread : threads) thread.join();
    for (int n : vecSame) EXPECT_EQ(n, 3);
}

// Mode 5: UTF-8 <-> GBK. Bytes 0xFE and 0xFF begin no UTF-8 or GBK word.
TEST(CodeTranFences, SmallCases)
{
    CCodeTran tran(DataDir().c_str(), 5);
    ASSERT_EQ(tran.GetStatus(), 1);
    struct Case {
        bool bToGbk;
        const char* sIn;
        const char* sOut;
    } kCases[] = {
        {true, "\xFF\xFE", "^^  ^^"},                       // one fence for a run
        {false, "^^  ^^", "  "},                            // fenced blanks pass through
        {false, "\xFF", " "},                               // no fence towards the code side
        {true, "^^abc^^", "abc"},
        {false, "^^abc^^", "abc"},
        {true, "  ab\r\n\r\n\t cd\tef\n", "ab\rcd\tef\n"},  // line handling, inner tab kept
        {false, "  ab\r\n\r\n\t cd\tef", "ab\rcd\tef"},
        {true, u8"\xFF中\xFE", "^^ ^^中^^ ^^"},
        {true, u8"\uFEFF中", "中"},                          // a leading mark is skipped
        {false, "", ""},
    };
    for (const Case& c : kCases) {
        std::string sOut = "stale";
        const char* pOut = c.bToGbk ? tran.CodeToGBK(c.sIn, sOut) : tran.GBKToCode(c.sIn, sOut);
        EXPECT_EQ(std::string(pOut), c.sOut) << c.sIn;
        EXPECT_EQ(sOut, c.sOut) << c.sIn;
    }
    std::string sOut = "stale";
    EXPECT_STREQ(tran.CodeToGBK(nullptr, sOut), "");
}

TEST(CodeTranFiles, ByteOrderMarkOnlyInModeOne)
{
    qvtest::TempDir tmp;
    CCodeTran one(DataDir().c_str(), 1), five(DataDir().c_str(), 5);
    ASSERT_EQ(one.GetStatus(), 1);
    qvtest::WriteAll(tmp.File("in.gbk"), "中文\n");
    qvtest::WriteAll(tmp.File("in.utf8"), u8"\uFEFF中文\n");

    EXPECT_TRUE(one.GBKToCodeFile(tmp.File("in.gbk").c_str(), tmp.File("one.utf8").c_str()));
    EXPECT_EQ(qvtest::ReadAll(tmp.File("one.utf8")), u8"\uFEFF中文\n\n");
    EXPECT_TRUE(five.GBKToCodeFile(tmp.File("in.gbk").c_str(), tmp.File("five.utf8").c_str()));
    EXPECT_EQ(qvtest::ReadAll(tmp.File("five.utf8")), u8"中文\n\n");

    for (CCodeTran* pTran : {&one, &five}) {
        EXPECT_TRUE(pTran->CodeToGBKFile(tmp.File("in.utf8").c_str(), tmp.File("out.gbk").c_str()));
        EXPECT_EQ(qvtest::ReadAll(tmp.File("out.gbk")), "中文\n\n");
    }

    qvtest::WriteAll(tmp.File("empty"), "");
    EXPECT_FALSE(one.CodeToGBKFile(tmp.File("empty").c_str(), tmp.File("x").c_str()));
    EXPECT_FALSE(one.GBKToCodeFile(tmp.File("missing").c_str(), tmp.File("x").c_str()));
    EXPECT_FALSE(one.GBKToCodeFile(tmp.File("in.gbk").c_str(), tmp.File("no/such/folder").c_str()));
}
