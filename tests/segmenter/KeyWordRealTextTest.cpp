// The keyword finder on real text, through the segmenter on the generated
// data folder (<build>/Data): keywords of Chinese documentation pages from
// Debian packages (maint-guide-zh-cn, debian-reference-zh-cn), a recurring
// name outside the dictionary found as a new word, the new-word batch and
// its user words, summaries, fingerprints, and every result form in GBK and
// in UTF-8.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/HtmlText.h"
#include "KeyWordFixture.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "MORVALE/System/MainSystem.h"
#include "LinkedDataRoot.h"
#include "TestSupport.h"
#include "Utility/PDAT.h"
#include "Utility/Trie.h"

namespace {

namespace fs = std::filesystem;
using kwtest::Gbk;
using kwtest::Utf8;

const char* const kMaintGuide = "/usr/share/doc/maint-guide-zh-cn/html/";
const char* const kReference = "/usr/share/debian-reference/";

using RealDataRoot = qvtest::LinkedDataRoot;

// The plain text of a UTF-8 HTML page, in GBK.
std::string PageText(const std::string& sPath)
{
    const std::string sHtml = qvtest::ReadAll(sPath);
    std::string sPlain(sHtml.size() + 1, '\0');
    int nLen = static_cast<int>(sPlain.size());
    vHtmlToText(sHtml.data(), static_cast<int>(sHtml.size()), &sPlain[0], nLen);
    sPlain.resize(static_cast<size_t>(nLen));
    std::string sGBK;
    UTF8ToANSI(sPlain.c_str(), sGBK);
    return sGBK;
}

struct Entry {
    std::string word, pos, weight;  // weight as printed, two decimals
    int freq;
    bool operator==(const Entry& o) const
    {
        return word == o.word && pos == o.pos && weight == o.weight && freq == o.freq;
    }
};

std::string TwoDecimals(double d)
{
    char s[64];
    snprintf(s, sizeof(s), "%.2lf", d);
    return s;
}

// "word/pos/weight/freq#" entries; a word may itself hold "/" or "#", so an
// entry is read from its last three fields.
std::vector<Entry> ParseText(const std::string& sList)
{
    std::vector<Entry> vec;
    std::string sPending;
    size_t nFrom = 0;
    while (nFrom < sList.size()) {
        const size_t nHash = sList.find('#', nFrom);
        if (nHash == std::string::npos) break;
        sPending += sList.substr(nFrom, nHash - nFrom);
        nFrom = nHash + 1;
        const size_t c = sPending.rfind('/');
        const size_t b = c == std::string::npos || c == 0 ? std::string::npos : sPending.rfind('/', c - 1);
        const size_t a = b == std::string::npos || b == 0 ? std::string::npos : sPending.rfind('/', b - 1);
        const std::string sFreq = c == std::string::npos ? "" : sPending.substr(c + 1);
        if (a == std::string::npos || sFreq.empty() || sFreq.find_first_not_of("0123456789") != std::string::npos) {
            sPending += '#';
            continue;
        }
        vec.push_back({sPending.substr(0, a), sPending.substr(a + 1, b - a - 1), sPending.substr(b + 1, c - b - 1),
                       std::stoi(sFreq)});
        sPending.clear();
    }
    EXPECT_TRUE(sPending.empty()) << sPending;
    return vec;
}

std::vector<Entry> ParseJson(const std::string& sList)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string sErrors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(sList.data(), sList.data() + sList.size(), &root, &sErrors)) << sErrors;
    std::vector<Entry> vec;
    for (const Json::Value& v : root)
        vec.push_back({v["word"].asString(), v["pos"].asString(), TwoDecimals(v["weight"].asDouble()), v["freq"].asInt()});
    return vec;
}

// CSV with a header line; quoted fields may hold commas, quotes and line
// breaks.
std::vector<Entry> ParseCsv(const std::string& sList)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string sField;
    bool bQuoted = false;
    for (size_t i = 0; i < sList.size(); ++i) {
        const char c = sList[i];
        if (bQuoted) {
            if (c == '"' && i + 1 < sList.size() && sList[i + 1] == '"')
                sField += sList[++i];
            else if (c == '"')
                bQuoted = false;
            else
                sField += c;
        } else if (c == '"') {
            bQuoted = true;
        } else if (c == ',') {
            rows.back().push_back(sField);
            sField.clear();
        } else if (c == '\r' && i + 1 < sList.size() && sList[i + 1] == '\n') {
            rows.back().push_back(sField);
            sField.clear();
            rows.emplace_back();
            ++i;
        } else {
            sField += c;
        }
    }
    EXPECT_FALSE(bQuoted);
    EXPECT_TRUE(sField.empty() && rows.back().empty()) << "the last line ends with CRLF";
    rows.pop_back();
    std::vector<Entry> vec;
    EXPECT_FALSE(rows.empty());
    if (rows.empty()) return vec;
    EXPECT_EQ((std::vector<std::string>{"Word", "POS", "Weight", "Frequency"}), rows[0]);
    for (size_t r = 1; r < rows.size(); ++r) {
        EXPECT_EQ(4u, rows[r].size());
        if (rows[r].size() == 4) vec.push_back({rows[r][0], rows[r][1], rows[r][2], std::stoi(rows[r][3])});
    }
    return vec;
}

std::vector<std::string> Words(const std::vector<Entry>& vec)
{
    std::vector<std::string> words;
    for (const Entry& e : vec) words.push_back(e.word);
    return words;
}

bool HasWord(const std::vector<std::string>& vec, const std::string& sWord)
{
    return std::find(vec.begin(), vec.end(), sWord) != vec.end();
}

std::string Joined(const std::vector<std::string>& vec)
{
    std::string s;
    for (const std::string& w : vec) s += Utf8(w) + " ";
    return s;
}

class KeyWordRealText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = new RealDataRoot();
        ASSERT_EQ(1, KALPE_Init(root->Path().c_str(), 0)) << g_sLastErrorMessage;
    }
    static void TearDownTestSuite()
    {
        KALPE_Exit();
        delete root;
        root = nullptr;
    }
    static std::vector<std::string> KeyWords(const std::string& sText, int nMax)
    {
        return Words(ParseText(KALPE_GetKeyWords(sText.c_str(), nMax, 0)));
    }
    static RealDataRoot* root;
};

RealDataRoot* KeyWordRealText::root = nullptr;

TEST_F(KeyWordRealText, KeywordsOfDocumentationPagesAreTheirTopics)
{
    struct Case {
        std::string sPage;
        int nTop;
        std::vector<std::string> vecExpected;
    };
    const Case cases[] = {
        // Building a package: 构建 and 编译 (to build, to compile), 源代码.
        {std::string(kMaintGuide) + "build.zh-cn.html", 10, {"构建", "编译", "源代码"}},
        // Uploading it to the archive.
        {std::string(kMaintGuide) + "upload.zh-cn.html", 5, {"上传"}},
        // Network set-up: 网络, 地址, 配置.
        {std::string(kReference) + "ch05.zh-cn.html", 10, {"网络", "地址", "配置"}},
    };
    for (const Case& c : cases) {
        const std::string sText = PageText(c.sPage);
        ASSERT_GT(sText.size(), 2000u) << c.sPage;
        const std::vector<std::string> vecTop = KeyWords(sText, c.nTop);
        EXPECT_EQ(static_cast<size_t>(c.nTop), vecTop.size()) << c.sPage;
        for (const std::string& w : c.vecExpected)
            EXPECT_TRUE(HasWord(vecTop, w)) << c.sPage << ": " << Utf8(w) << " not in " << Joined(vecTop);
    }
}

TEST_F(KeyWordRealText, RunsOfSymbolsAreNoKeywordsNorNewWords)
{
    // The page quotes a signed upload ("-----BEGIN PGP SIGNED MESSAGE-----"),
    // whose dashes the English tagger reads as numerals.
    const std::string sText = PageText(std::string(kMaintGuide) + "upload.zh-cn.html");
    std::vector<std::string> vecWords = KeyWords(sText, -1);
    const std::vector<std::string> vecNew = Words(ParseText(KALPE_GetNewWords(sText.c_str(), -1, 0)));
    vecWords.insert(vecWords.end(), vecNew.begin(), vecNew.end());
    ASSERT_FALSE(vecWords.empty());
    for (const std::string& w : vecWords) {
        const bool bSymbolsOnly = std::all_of(w.begin(), w.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80 && !isalnum(static_cast<unsigned char>(c));
        });
        EXPECT_FALSE(bSymbolsOnly) << "[" << w << "]";
    }
}

TEST_F(KeyWordRealText, RecurringNameOutsideTheDictionaryIsANewWord)
{
    // An invented company; the segmenter cuts its name into 青松 and 数据.
    const std::string sName = "青松数据";
    ASSERT_LT(g_pCoreDict->Find(sName.c_str()), 0);
    const std::string sText =
        "青松数据今天发布了新的手机。记者从青松数据了解到，这款手机由青松数据的团队设计。"
        "去年青松数据推出的平板电脑很受欢迎。业内人士认为，青松数据在市场上的表现会更好。"
        "青松数据总部位于深圳，员工超过两千人。";
    const std::vector<Entry> vecNew = ParseText(KALPE_GetNewWords(sText.c_str(), -1, 0));
    ASSERT_FALSE(vecNew.empty());
    EXPECT_EQ(sName, vecNew[0].word);
    EXPECT_EQ("n_new", vecNew[0].pos);
    EXPECT_EQ(6, vecNew[0].freq);
    // It also heads the text's keywords.
    EXPECT_EQ(sName, KeyWords(sText, 3).at(0));

    // The same through the new-word batch, with a documentation page around it.
    ASSERT_EQ(1, KALPE_NWI_Start());
    EXPECT_GT(KALPE_NWI_AddMem(PageText(std::string(kMaintGuide) + "upload.zh-cn.html").c_str()), 0);
    EXPECT_GT(KALPE_NWI_AddMem(sText.c_str()), 0);
    ASSERT_EQ(1, KALPE_NWI_Complete());
    EXPECT_TRUE(HasWord(Words(ParseText(KALPE_NWI_GetResult(0))), sName)) << Utf8(KALPE_NWI_GetResult(0));
}

TEST_F(KeyWordRealText, BatchNewWordsBecomeUserWordsWithTheirTag)
{
    // The network chapter, read line by line, has joined commands (such as
    // "ip route") among its new words.
    const std::string sFile = (fs::path(root->Path()) / "network.txt").string();
    qvtest::WriteAll(sFile, PageText(std::string(kReference) + "ch05.zh-cn.html"));
    ASSERT_EQ(1, KALPE_NWI_Start());
    ASSERT_GT(KALPE_NWI_AddFile(sFile.c_str()), 0);
    ASSERT_EQ(1, KALPE_NWI_Complete());
    const std::vector<std::string> vecNew = Words(ParseText(KALPE_NWI_GetResult(0)));
    const size_t nJoined = std::count_if(vecNew.begin(), vecNew.end(),
                                         [](const std::string& w) { return w.find(' ') != std::string::npos; });
    ASSERT_GT(nJoined, 0u) << "no joined English new word to show: " << Joined(vecNew);
    ASSERT_LT(nJoined, vecNew.size()) << Joined(vecNew);

    EXPECT_EQ(static_cast<int>(vecNew.size()), KALPE_NWI_Result2UserDict());
    ASSERT_NE(nullptr, g_pUserDict);
    for (const std::string& w : vecNew) {
        int nHandle = 0;
        const size_t nBlank = w.find(' ');
        if (nBlank == std::string::npos) {
            EXPECT_GE(g_pUserDict->GetFreq(w.c_str(), nHandle), 0) << Utf8(w);
            char sTag[40] = {0};
            g_pUserDict->GetPos(sTag, sizeof(sTag));
            EXPECT_STREQ("n_new", sTag) << Utf8(w);
        } else {
            // As "word tag" it would read as its first part tagged with the second.
            EXPECT_LT(g_pUserDict->GetFreq(w.substr(0, nBlank).c_str(), nHandle), 0) << w;
        }
    }

    // The other tests segment without these user words.
    KALPE_CleanUserWord();
    std::remove((fs::path(root->Path()) / "Data" / "UserDict.pdat").c_str());
}

// Pieces of a text cut after every sentence-ending character (ASCII ones
// too) and at line breaks, with blanks, tabs and line breaks removed. A
// summary sentence is one or more whole pieces.
std::vector<std::string> Pieces(const std::string& sText)
{
    static const std::vector<std::string> vecEnds = {"。", "！", "？", "；", "…", ".", "!", "?", ";"};
    std::vector<std::string> vec(1);
    for (size_t i = 0; i < sText.size();) {
        const size_t n = static_cast<unsigned char>(sText[i]) >= 0x80 && i + 1 < sText.size() ? 2 : 1;
        const std::string c = sText.substr(i, n);
        i += n;
        const bool bBreak = c == "\r" || c == "\n";
        if (!bBreak && c != " " && c != "\t") vec.back() += c;
        if ((bBreak || std::find(vecEnds.begin(), vecEnds.end(), c) != vecEnds.end()) && !vec.back().empty())
            vec.emplace_back();
    }
    if (vec.back().empty()) vec.pop_back();
    return vec;
}

// Whether the summary (blanks removed) is pieces of the text in text order;
// nPieces: how many (the most, where several cuts fit).
bool IsPiecesInOrder(const std::string& sSummary, const std::vector<std::string>& vecPieces, int& nPieces)
{
    std::string s;
    for (char c : sSummary)
        if (c != ' ') s += c;
    // Summary offsets reached after the pieces so far, with piece counts.
    std::map<size_t, int> reached = {{0, 0}};
    for (const std::string& p : vecPieces) {
        std::map<size_t, int> next = reached;
        for (const auto& r : reached)
            if (s.compare(r.first, p.size(), p) == 0) next[r.first + p.size()] = std::max(next[r.first + p.size()], r.second + 1);
        reached.swap(next);
    }
    auto it = reached.find(s.size());
    nPieces = it == reached.end() ? 0 : it->second;
    return it != reached.end();
}

TEST_F(KeyWordRealText, SummaryIsSentencesOfTheTextInOrderWithinTheBudget)
{
    for (const std::string& sPage :
         {std::string(kMaintGuide) + "build.zh-cn.html", std::string(kReference) + "ch05.zh-cn.html"}) {
        const std::string sText = PageText(sPage);
        const std::vector<std::string> vecPieces = Pieces(sText);
        struct Ask {
            int nLength;
            double dRatio;
            int nSentences;
            size_t nBudget;  // 0: none
        };
        const Ask asks[] = {
            {300, 0.0, 0, 300},
            {1000, 0.0, 0, 1000},
            {0, 0.02, 0, static_cast<size_t>(sText.size() * 0.02)},
            {5000, 0.02, 0, static_cast<size_t>(sText.size() * 0.02)},  // the smaller budget wins
            {0, 0.0, 2, 0},
        };
        for (const Ask& a : asks) {
            const std::string sSummary = g_pKALPE->GetSummary(sText.c_str(), a.nLength, a.dRatio, a.nSentences, false);
            SCOPED_TRACE(sPage + " length " + std::to_string(a.nLength) + " ratio " + std::to_string(a.dRatio));
            ASSERT_FALSE(sSummary.empty());
            if (a.nBudget) {
                EXPECT_LT(sSummary.size(), a.nBudget);
            }
            int nPieces = 0;
            EXPECT_TRUE(IsPiecesInOrder(sSummary, vecPieces, nPieces)) << Utf8(sSummary);
            if (a.nBudget > 500) {
                EXPECT_GE(nPieces, 2) << Utf8(sSummary);
            }
        }
    }
    EXPECT_STREQ("", g_pKALPE->GetSummary(PageText(std::string(kMaintGuide) + "build.zh-cn.html").c_str(), 0, 0.0, 0,
                                          false));
}

TEST_F(KeyWordRealText, FingerprintsOfNearDuplicatesAgreeAndOfOtherPagesDiffer)
{
    const std::string sBuild = PageText(std::string(kMaintGuide) + "build.zh-cn.html");
    const std::string sUpload = PageText(std::string(kMaintGuide) + "upload.zh-cn.html");
    const std::string sNetwork = PageText(std::string(kReference) + "ch05.zh-cn.html");

    // Near duplicates: the page republished with a line of its own before
    // and after it, with a sentence added in the middle, with its blanks
    // doubled.
    const std::string sRepublished = "转载自 Debian 新维护者手册，版权归原作者所有。\n" + sBuild + "\n（本文由编辑整理）\n";
    std::string sEdited = sBuild;
    size_t nMiddle = sEdited.find('\n', sEdited.size() / 2);
    sEdited.insert(nMiddle == std::string::npos ? sEdited.size() : nMiddle, "这一段是后来补充的说明，请以最新版本为准。");
    std::string sBlanks;
    for (char c : sBuild) sBlanks += c == ' ' ? std::string("  ") : std::string(1, c);

    const unsigned long nBuild = KALPE_FingerPrint(sBuild.c_str());
    ASSERT_NE(0u, nBuild);
    EXPECT_EQ(nBuild, KALPE_FingerPrint(sRepublished.c_str()));
    EXPECT_EQ(nBuild, KALPE_FingerPrint(sEdited.c_str()));
    EXPECT_EQ(nBuild, KALPE_FingerPrint(sBlanks.c_str()));
    EXPECT_NE(nBuild, KALPE_FingerPrint(sUpload.c_str()));
    EXPECT_NE(nBuild, KALPE_FingerPrint(sNetwork.c_str()));
    EXPECT_NE(KALPE_FingerPrint(sUpload.c_str()), KALPE_FingerPrint(sNetwork.c_str()));
    // A 32-bit hash, however long the joined keywords.
    for (const std::string* p : {&sBuild, &sUpload, &sNetwork}) EXPECT_LE(KALPE_FingerPrint(p->c_str()), 0xFFFFFFFFul);
}

TEST_F(KeyWordRealText, EveryFormListsTheSameEntriesInGBKAndInUTF8)
{
    const std::string sText = PageText(std::string(kReference) + "ch05.zh-cn.html");
    // The file holds the page's lines without their leading blanks and
    // without empty lines, which the code translator of code 1 drops from
    // every line it reads.
    std::string sLines;
    for (size_t i = 0; i < sText.size();) {
        size_t j = sText.find('\n', i);
        if (j == std::string::npos) j = sText.size();
        const size_t k = sText.find_first_not_of(" \t\r", i);
        if (k < j) sLines += sText.substr(k, j - k) + "\n";
        i = j + 1;
    }
    const std::string sFile = (fs::path(root->Path()) / "page.txt").string();
    qvtest::WriteAll(sFile, sLines);

    // GBK in and out (code 0).
    std::string sGBK[3], sGBKNew[3], sGBKFile[3];
    for (int f = 0; f < 3; ++f) {
        sGBK[f] = KALPE_GetKeyWords(sText.c_str(), 20, f);
        sGBKNew[f] = KALPE_GetNewWords(sText.c_str(), 20, f);
        sGBKFile[f] = KALPE_GetFileKeyWords(sFile.c_str(), 20, f);
    }
    const std::vector<Entry> vecList = ParseText(sGBK[0]);
    ASSERT_EQ(20u, vecList.size());
    EXPECT_EQ(vecList, ParseJson(sGBK[1]));
    EXPECT_EQ(vecList, ParseCsv(sGBK[2]));
    const std::vector<Entry> vecNew = ParseText(sGBKNew[0]);
    ASSERT_FALSE(vecNew.empty());
    EXPECT_EQ(vecNew, ParseJson(sGBKNew[1]));
    EXPECT_EQ(vecNew, ParseCsv(sGBKNew[2]));
    for (const Entry& e : vecNew) EXPECT_EQ("n_new", e.pos);
    ASSERT_FALSE(ParseText(sGBKFile[0]).empty());
    EXPECT_EQ(ParseText(sGBKFile[0]), ParseJson(sGBKFile[1]));
    EXPECT_EQ(ParseText(sGBKFile[0]), ParseCsv(sGBKFile[2]));

    // UTF-8 in and out (code 1): the same lists, converted.
    KALPE_Exit();
    ASSERT_EQ(1, KALPE_Init(root->Path().c_str(), 1)) << g_sLastErrorMessage;
    const std::string sUtf8Text = Utf8(sText);
    const std::string sUtf8File = (fs::path(root->Path()) / "page-utf8.txt").string();
    qvtest::WriteAll(sUtf8File, Utf8(sLines));
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(sGBK[f], Gbk(KALPE_GetKeyWords(sUtf8Text.c_str(), 20, f)));
        EXPECT_EQ(sGBKNew[f], Gbk(KALPE_GetNewWords(sUtf8Text.c_str(), 20, f)));
        EXPECT_EQ(sGBKFile[f], Gbk(KALPE_GetFileKeyWords(sUtf8File.c_str(), 20, f)));
    }
    const unsigned long nUtf8Finger = KALPE_FingerPrint(sUtf8Text.c_str());
    KALPE_Exit();
    ASSERT_EQ(1, KALPE_Init(root->Path().c_str(), 0)) << g_sLastErrorMessage;
    EXPECT_EQ(KALPE_FingerPrint(sText.c_str()), nUtf8Finger);
}

}  // namespace
