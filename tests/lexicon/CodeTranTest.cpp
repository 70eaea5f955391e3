// Dictionary code translation on the tables the data builder makes, checked
// against glibc iconv on Chinese manual pages, and the fence rules on small
// texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "Corpus.h"
#include "CodeTrans/Iconv.h"
#include "TestSupport.h"
#include "Utility/CodeTran.h"
#include "Utility/Global.h"
#include "Utility/IDMaps.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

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
    std::istringstream in(corpus::ReadPage(sPage));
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

// A simplified character that Big5 lacks goes out as its traditional form;
// Big5 text still comes in as written, so such a round trip ends traditional.
TEST(CodeTranBig5, SimplifiedGoesOutTraditional)
{
    CCodeTran tran(DataDir().c_str(), 2);
    ASSERT_EQ(tran.GetStatus(), 1);
    auto big5 = [](const char* sUtf8) {
        std::string s;
        Convert("BIG5", "UTF-8", sUtf8, s);
        return s;
    };
    const struct {
        const char* sGbk;
        std::string sBig5;
        const char* sBack;  // the GBK text the Big5 one translates back to
    } kCases[] = {
        {"中国", big5(u8"中國"), "中國"},
        {"中國", big5(u8"中國"), "中國"},
        {"这是发展的问题", big5(u8"這是發展的問題"), "這是發展的問題"},
        {"日本", big5(u8"日本"), "日本"},
        // 锃's traditional form 鋥 is no Big5 character either.
        {"擦得锃亮", big5(u8"擦得") + " " + big5(u8"亮"), "擦得 亮"},
    };
    for (const auto& c : kCases) {
        std::string sOut, sBack;
        EXPECT_EQ(std::string(tran.GBKToCode(c.sGbk, sOut)), c.sBig5) << c.sGbk;
        EXPECT_EQ(std::string(tran.CodeToGBK(c.sBig5.c_str(), sBack)), c.sBack) << c.sGbk;
    }
}

// The walk drops the white space that starts a line and empty lines; the
// line-keeping form copies them around each line's translation.
TEST(CodeTranLines, ByLineKeepsIndentationAndEmptyLines)
{
    CCodeTran tran(DataDir().c_str(), 2);
    ASSERT_EQ(tran.GetStatus(), 1);
    std::string sJapan;
    Convert("BIG5", "UTF-8", u8"日本", sJapan);
    const std::string sGbk = "<a>\n\t<b>日本</b>\n\n\t\t<c/>\r\n  end \n";
    std::string sWhole;
    EXPECT_EQ(std::string(tran.GBKToCode(sGbk.c_str(), sWhole)).find('\t'), std::string::npos);
    EXPECT_EQ(tran.GBKToCodeByLine(sGbk), "<a>\n\t<b>" + sJapan + "</b>\n\n\t\t<c/>\r\n  end \n");
    EXPECT_EQ(tran.GBKToCodeByLine(""), "");
    EXPECT_EQ(tran.GBKToCodeByLine("\n\n"), "\n\n");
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
        // A byte no entry holds is blanked, the ASCII run after it stays.
        {true, "a\xFF" "bc d", "a^^ ^^bc d"},
        {true, "\xFF\xFE" "ab", "^^  ^^ab"},
        {false, "a\xFF" "bc", "a bc"},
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

// CodeToGBK and GBKToCode go through direct tables built at load; CodeTrans
// is the dictionary walk they stand in for. Both must give the same bytes.
namespace {

// The six tables of a mode, loaded apart from the translator.
struct ModeTables {
    CPDAT gbkDict{CPDAT::MODE_BYTE}, codeDict{CPDAT::MODE_BYTE};
    CWordList gbkList{false, &gbkDict}, codeList{false, &codeDict};
    CIDMaps toGbk, toCode;

    // sFiles: GBK trie, GBK list, code trie, code list, code->GBK, GBK->code.
    bool Load(const std::string& sDir, const std::vector<std::string>& vecFiles)
    {
        const std::string d = sDir + "/";
        return gbkDict.Load((d + vecFiles[0]).c_str()) && gbkList.Load((d + vecFiles[1]).c_str()) &&
               codeDict.Load((d + vecFiles[2]).c_str()) && codeList.Load((d + vecFiles[3]).c_str()) &&
               toGbk.Load((d + vecFiles[4]).c_str()) && toCode.Load((d + vecFiles[5]).c_str());
    }
};

const std::vector<std::string> kModeFive = {"GBK.pdat",      "GBK.wordlist", "UTF8.pdat",
                                            "UTF8.wordlist", "UTF2GBK.map",  "GBK2UTF.map"};

// Random texts made of the given pieces.
std::vector<std::string> RandomTexts(const std::vector<std::string>& vecPieces, int nTexts, int nMaxPieces,
                                     unsigned nSeed)
{
    std::mt19937 rng(nSeed);
    std::vector<std::string> vecTexts;
    for (int t = 0; t < nTexts; ++t) {
        std::string sText;
        const int nPieces = static_cast<int>(rng() % (nMaxPieces + 1));
        for (int k = 0; k < nPieces; ++k) sText += vecPieces[rng() % vecPieces.size()];
        vecTexts.push_back(sText);
    }
    return vecTexts;
}

void ExpectDirectMatchesWalk(CCodeTran& tran, ModeTables& t, const std::vector<std::string>& vecTexts)
{
    int nDiffer = 0;
    for (const std::string& sText : vecTexts) {
        std::string sDirect, sWalk;
        tran.CodeToGBK(sText.c_str(), sDirect);
        tran.CodeTrans(sText.c_str(), sWalk, &t.codeDict, &t.toGbk, &t.gbkList, false);
        if (sDirect != sWalk && nDiffer++ < 5) ADD_FAILURE() << "towards GBK: [" << sText << "]";
        tran.GBKToCode(sText.c_str(), sDirect);
        tran.CodeTrans(sText.c_str(), sWalk, &t.gbkDict, &t.toCode, &t.codeList, true);
        if (sDirect != sWalk && nDiffer++ < 5) ADD_FAILURE() << "from GBK: [" << sText << "]";
    }
    EXPECT_EQ(nDiffer, 0);
}

// A mode-5 folder of small hand-made tables: words of each side in id
// order and the pairs of each map.
void WriteModeFive(const qvtest::TempDir& dir, const std::vector<std::string>& vecGbk,
                   const std::vector<std::string>& vecCode, const std::vector<std::pair<int, int>>& vecToGbk,
                   const std::vector<std::pair<int, int>>& vecToCode)
{
    auto saveSide = [&](const std::vector<std::string>& vecWords, const std::string& sStem) {
        CPDAT dict(CPDAT::MODE_BYTE);
        dict.AddWordInit();
        for (const std::string& sWord : vecWords) dict.AddWord(sWord.c_str(), false);
        dict.AddWordComplete();
        CWordList list(false, &dict);
        list.AddWordInit();
        for (size_t i = 0; i < vecWords.size(); ++i) list.AddWord(vecWords[i].c_str(), static_cast<int>(i));
        list.AddWordComplete();
        ASSERT_TRUE(dict.Save(dir.File(sStem + ".pdat").c_str()));
        ASSERT_TRUE(list.Save(dir.File(sStem + ".wordlist").c_str()));
    };
    auto saveMap = [&](const std::vector<std::pair<int, int>>& vecPairs, const std::string& sName) {
        CIDMaps map;
        map.MapInit();
        for (const auto& pair : vecPairs) map.MapAdd(pair.first, pair.second);
        map.MapComplete();
        ASSERT_TRUE(map.Save(dir.File(sName).c_str()));
    };
    saveSide(vecGbk, "GBK");
    saveSide(vecCode, "UTF8");
    saveMap(vecToGbk, "UTF2GBK.map");
    saveMap(vecToCode, "GBK2UTF.map");
}

}  // namespace

TEST_F(CodeTranData, DirectTablesMatchTheWalkOnEveryMode)
{
    const std::vector<std::vector<std::string>> kFiles = {
        {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBKA.map", "GBKA2UTF.map"},
        {"GBK.pdat", "GBK.wordlist", "BIG5.pdat", "BIG5.wordlist", "BIG2GBK.map", "GBK2BIG.map"},
        {"GBK.pdat", "GBK.wordlist", "GBKA.pdat", "GBKA.wordlist", "GBKA2GBK.map", "GBK2GBKA.map"},
        {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "GBKA2UTF.map", "UTF2GBKA.map"},
        kModeFive,
    };
    // Characters of every side, lone lead and trail bytes, bytes no table
    // holds, ASCII runs, delimiters, quotes, marks, line ends and a BOM.
    std::string sGbk;
    ASSERT_TRUE(Convert("GBK", "UTF-8", s_sUtf8.substr(0, 3000), sGbk));
    std::vector<std::string> vecPieces = {"a",  "Zq", "7",  " ",  "\t", "-",  ".", "\"", "\"x\"", "^",  "^^",
                                          "\r", "\n", "\xEF\xBB\xBF", "\x80", "\xA1", "\xB0", "\xE4", "\xFE",
                                          "\xFF", "\xC0", "\xF0\x9F\x98\x80", u8"\uE000"};
    for (size_t i = 0; i + 3 <= 300; i += 3) vecPieces.push_back(s_sUtf8.substr(s_sUtf8.find(u8"的") + i, 3));
    for (size_t i = 0; i + 2 <= 200; i += 2) vecPieces.push_back(sGbk.substr(sGbk.find("的") + i, 2));
    const std::vector<std::string> vecTexts = RandomTexts(vecPieces, 1500, 24, 7);
    for (int nMode = 1; nMode <= 5; ++nMode) {
        SCOPED_TRACE(nMode);
        CCodeTran tran(DataDir().c_str(), nMode);
        ModeTables t;
        ASSERT_TRUE(t.Load(DataDir(), kFiles[nMode - 1]));
        ExpectDirectMatchesWalk(tran, t, vecTexts);
        ExpectDirectMatchesWalk(tran, t, {s_sUtf8, sGbk});
    }
}

// Words that start with ASCII, one-byte words, a word holding a blank, a
// quoted run Find reads without its quotes, a long target, an unmapped word
// and one mapped to nothing.
TEST(CodeTranDirect, HandMadeTablesMatchTheWalk)
{
    qvtest::TempDir dir;
    WriteModeFive(dir, {"A", "BB", "\xB0\xA1", "CCCCCC", "\xD6\xD0"},
                  {"ab", "c", "q", "\xB0\xA1", "\xB0\xA2\xB3", "x y", "\xC1\xC2", "\xEE\xEE"},
                  {{0, 3}, {1, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 0}, {7, 1}},
                  {{0, 1}, {1, 0}, {2, 3}, {3, 4}, {4, -1}});
    CCodeTran tran(dir.Path().c_str(), 5);
    ASSERT_EQ(tran.GetStatus(), 1);
    ModeTables t;
    ASSERT_TRUE(t.Load(dir.Path(), kModeFive));
    std::vector<std::string> vecPieces;
    for (const char* s : {"a", "b", "c", "q", "x", "y", "k", "z", "A", "B", "C", " ", "\"", "^", "\t", "\r", "\n",
                          "-", "\xB0", "\xA1", "\xA2", "\xB3", "\xC1", "\xC2", "\xD6", "\xD0", "\xEE", "\xFF"})
        vecPieces.push_back(s);
    ExpectDirectMatchesWalk(tran, t, RandomTexts(vecPieces, 4000, 16, 11));

    std::string sOut;
    EXPECT_EQ(std::string(tran.CodeToGBK("ab \"q\" c\xB0\xA2\xB3", sOut)), "CCCCCC BB A\xD6\xD0");
    EXPECT_EQ(std::string(tran.GBKToCode("A\xD6\xD0" "BB", sOut)), "cab");
}

// A dictionary where one word begins another keeps the longest match.
TEST(CodeTranDirect, NestedWordsTakeTheLongestMatch)
{
    qvtest::TempDir dir;
    WriteModeFive(dir, {"X", "Y"}, {"ab", "abc"}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}});
    CCodeTran tran(dir.Path().c_str(), 5);
    ASSERT_EQ(tran.GetStatus(), 1);
    std::string sOut;
    EXPECT_EQ(std::string(tran.CodeToGBK("abc-ab", sOut)), "Y-X");
    EXPECT_EQ(std::string(tran.CodeToGBK("aba", sOut)), "Xa");
}
