// The flat interface on a small data folder: tagged text and records in the
// library's store, the two-step array calls, the worker pool and its engine
// slots, tag sets, finer parts, English base forms, the tokenizer's JSON,
// files, and many threads segmenting while user words come and go.
//
// The concurrency test is meant for ThreadSanitizer too: configure a build
// with -DQV_TSAN=ON and run segmenter_KALPEInterfaceTest
// --gtest_filter='*Concurrent*'.

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KALPEDataFolder.h"
#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "MORVALE/API/KALPEConvert.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/System/KALPE.h"
#include "MORVALE/System/MainSystem.h"
#include "Utility/BufferManager.h"

namespace {

using kalpetest::Configure;
using kalpetest::DataFolder;

class KALPEInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1) << g_sLastErrorMessage; }
    void TearDown() override { KALPE_Exit(); }
    DataFolder data;
};

TEST_F(KALPEInterfaceTest, TextsAndRecordsAreCopiesInTheStore)
{
    const size_t nHeld = g_pBufManager->Count();
    const char* sFirst = KALPE_ParagraphProcess("中国人民很好", 1);
    const char* sSecond = KALPE_ParagraphProcess("我们爱北京", 0);
    EXPECT_STREQ(sFirst, "中国/ns 人民/n 很/d 好/a ");
    EXPECT_STREQ(sSecond, "我们 爱 北京 ");
    EXPECT_EQ(g_pBufManager->Count(), nHeld + 2);
    EXPECT_STREQ(KALPE_ParagraphProcess("", 1), "");

    int n = 0;
    const result_t* p = KALPE_ParagraphProcessA("中国人民很好", &n, true);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(p[1].start, 4);
    EXPECT_EQ(p[1].length, 4);
    EXPECT_STREQ(p[1].sPOS, "n");
    EXPECT_EQ(p[1].word_ID, g_pCoreDict->Find("人民"));
    KALPE_ParagraphProcess("我们爱北京", 1);  // the copy outlives the worker's next call
    EXPECT_STREQ(p[0].sPOS, "ns");
}

TEST_F(KALPEInterfaceTest, TwoStepRecordsCopyOnlyForTheRightCount)
{
    const int n = KALPE_GetParagraphProcessAWordCount("我们爱北京");
    ASSERT_EQ(n, 3);
    std::vector<result_t> records(4);
    records[0].start = -5;
    KALPE_ParagraphProcessAW(n + 1, records.data());
    EXPECT_EQ(records[0].start, -5);
    KALPE_ParagraphProcessAW(n, records.data());
    EXPECT_EQ(records[2].start, 6);
    EXPECT_STREQ(records[2].sPOS, "ns");
}

TEST_F(KALPEInterfaceTest, WorkersAreReusedAndTakeTheLowestFreeSlot)
{
    CKALPE* a = GetActiveInstance();
    CKALPE* b = GetActiveInstance();
    ASSERT_NE(a, b);
    EXPECT_EQ(a->GetHandle(), 1u);
    EXPECT_EQ(b->GetHandle(), 2u);
    EXPECT_FALSE(a->SetAvailable(false));  // taken
    EXPECT_TRUE(a->SetAvailable(true));
    EXPECT_TRUE(b->SetAvailable(true));
    EXPECT_EQ(GetActiveInstance(), a);
    a->SetAvailable(true);

    // Six busy workers need a sixth slot: the table grows from 5 to 10.
    std::vector<CKALPE*> busy;
    for (int i = 0; i < 6; ++i) busy.push_back(GetActiveInstance());
    EXPECT_EQ(g_vecWorker.size(), 6u);
    EXPECT_EQ(g_nCopyMemSize, 10u);
    EXPECT_EQ(busy[5]->GetHandle(), 6u);
    std::set<CMainSystem*> engines;
    for (CKALPE* w : busy) engines.insert(w->Engine());
    EXPECT_EQ(engines.size(), 6u);
    EXPECT_EQ(engines.count(g_pKALPE), 0u);

    // A deleted worker frees its slot for the next new one.
    g_vecWorker.erase(g_vecWorker.begin() + 1);
    delete busy[1];
    EXPECT_EQ(g_vecKALPE[2], nullptr);
    CKALPE* c = GetActiveInstance();
    EXPECT_EQ(c->GetHandle(), 2u);
    for (CKALPE* w : g_vecWorker) w->SetAvailable(true);
}

TEST_F(KALPEInterfaceTest, TagSetsReachEveryEngineAndNewOnes)
{
    KALPE_ParagraphProcess("中国", 1);  // one worker exists
    EXPECT_EQ(KALPE_SetPOSmap(4), 0);
    EXPECT_EQ(KALPE_SetPOSmap(-1), 0);
    EXPECT_EQ(g_nPosMap, 0);
    EXPECT_EQ(KALPE_SetPOSmap(2), 0);
    EXPECT_EQ(g_pKALPE->GetPosmap(), 2);
    EXPECT_EQ(g_vecWorker[0]->Engine()->GetPosmap(), 2);
    CKALPE* a = GetActiveInstance();
    CKALPE* b = GetActiveInstance();  // a new engine
    EXPECT_EQ(b->Engine()->GetPosmap(), 2);
    a->SetAvailable(true);
    b->SetAvailable(true);
}

TEST_F(KALPEInterfaceTest, ConcurrentTagSetChangeReachesEnginesBuiltMeanwhile)
{
    std::vector<std::thread> threads;
    std::vector<std::vector<CKALPE*>> held(8);
    for (auto& workers : held)
        threads.emplace_back([&workers] {
            for (int k = 0; k < 4; ++k) workers.push_back(GetActiveInstance());
        });
    KALPE_SetPOSmap(2);
    for (auto& th : threads) th.join();
    for (unsigned int i = 0; i < g_nCopyMemSize; ++i)
        if (g_vecKALPE[i]) {
            EXPECT_EQ(g_vecKALPE[i]->GetPosmap(), 2) << i;
        }
    for (auto& workers : held)
        for (CKALPE* w : workers) w->SetAvailable(true);
}

// The emotion library selects its tag set before every count while other
// threads tag with their engines: the same set, the same tags.
TEST_F(KALPEInterfaceTest, ConcurrentTagSetSelectionWhileTagging)
{
    KALPE_SetPOSmap(2);
    const std::string sTagged = KALPE_ParagraphProcess("中国人民很好", 1);
    std::atomic<bool> bStop{false};
    std::atomic<int> nWrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k)
                if (sTagged != KALPE_ParagraphProcess("中国人民很好", 1)) ++nWrong;
        });
    std::thread selector([&] {
        while (!bStop) KALPE_SetPOSmap(2);
    });
    for (auto& th : threads) th.join();
    bStop = true;
    selector.join();
    EXPECT_EQ(nWrong.load(), 0);
}

TEST(KALPETagSets, WithoutTaggingOnlyNewEnginesTakeTheIndex)
{
    DataFolder data(Configure("<Tagger>off</Tagger>"));
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1);
    KALPE_ParagraphProcess("中国", 0);
    EXPECT_EQ(KALPE_SetPOSmap(2), 0);
    EXPECT_EQ(g_nPosMap, 2);
    EXPECT_EQ(g_pKALPE->GetPosmap(), 0);
    EXPECT_EQ(g_vecWorker[0]->Engine()->GetPosmap(), 0);
    KALPE_Exit();
}

TEST_F(KALPEInterfaceTest, WordQueriesOnTheTables)
{
    EXPECT_STREQ(KALPE_FinerSegment("中国"), "");
    EXPECT_STREQ(KALPE_FinerSegment("中国人民"), "中国 人民 ");

    const bool e = kalpetest::kEnglishTables;
    EXPECT_STREQ(KALPE_GetEngWordOrign("went"), e ? "go" : "went");
    EXPECT_STREQ(KALPE_GetEngWordOrign("books"), e ? "book" : "books");
    EXPECT_STREQ(KALPE_GetEngWordOrign("Went"), e ? "go" : "went");  // the dictionary folds capitals
    EXPECT_STREQ(KALPE_GetEngWordOrign("Running"), "running");      // not in it: itself, lowered
    EXPECT_STREQ(KALPE_GetEngWordOrign("book"), "book");

    const double dTotal = g_pUnigram->GetTotalFreq(), dItems = g_pUnigram->GetItemCount();
    EXPECT_DOUBLE_EQ(KALPE_GetUniProb("人民"), (40 + 0.05) / (dTotal + dItems * 0.05));
    EXPECT_DOUBLE_EQ(KALPE_GetUniProb("天空"), 0.05 / (dTotal + dItems * 0.05));
}

TEST_F(KALPEInterfaceTest, TokenizerCountsCharactersAndSkipsBlanks)
{
    EXPECT_EQ(std::string(KALPE_Tokenizer4IR("\xEF\xBB\xBF中国 人民", false)),
              "[\n\t{\n\t\t\"begin\" : 0,\n\t\t\"end\" : 2,\n\t\t\"pos\" : \"ns\",\n\t\t\"text\" : \"中国\"\n\t},\n"
              "\t{\n\t\t\"begin\" : 3,\n\t\t\"end\" : 5,\n\t\t\"pos\" : \"n\",\n\t\t\"text\" : \"人民\"\n\t}\n]");
    EXPECT_STREQ(KALPE_Tokenizer4IR("", false), "null");

    // Finer parts of a user word follow it with their own offsets.
    KALPE_AddUserWord("中国人民 nt");
    Json::Value tokens;
    std::istringstream in(KALPE_Tokenizer4IR("中国人民很好", true));
    std::string sErrors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &tokens, &sErrors)) << sErrors;
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0]["text"].asString(), "中国人民");
    EXPECT_EQ(tokens[1]["text"].asString(), "中国");
    EXPECT_EQ(tokens[2]["begin"].asInt(), 2);
    EXPECT_EQ(tokens[2]["end"].asInt(), 4);
    EXPECT_EQ(tokens[2]["pos"].asString(), "");
    EXPECT_EQ(tokens[3]["begin"].asInt(), 4);
}

// (begin, end, pos, text) of every element of a tokenizer result; texts
// are turned back into GBK by toGBK.
std::string TokenList(const char* sJson, const std::function<std::string(const std::string&)>& toGBK)
{
    Json::Value tokens;
    std::istringstream in(sJson ? sJson : "");
    std::string sErrors, sList;
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &tokens, &sErrors)) return "<" + sErrors + ">";
    for (const Json::Value& t : tokens)
        sList += std::to_string(t["begin"].asInt()) + "-" + std::to_string(t["end"].asInt()) + " " +
                 t["pos"].asString() + " " + toGBK(t["text"].asString()) + "|";
    return sList;
}

TEST(KALPETokenizer, OffsetsCountTheCallersCharactersUnderEveryEncodingCode)
{
    DataFolder data;
    // The translators and the detection model of the generated data folder.
    for (const char* sName : {"GBK.pdat", "GBK.wordlist", "GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist",
                              "BIG5.pdat", "BIG5.wordlist", "UTF2GBKA.map", "GBKA2UTF.map", "BIG2GBK.map",
                              "GBK2BIG.map", "GBKA2GBK.map", "GBK2GBKA.map", "CodeTrans.model"})
        qvtest::WriteAll(data.Data(sName), qvtest::ReadAll(qvtest::BinaryDir() + "/Data/" + sName));
    // A field word with a blank inside, blanks between words, and user words
    // with finer parts; characters that Big5 has too.
    const std::string sGBK = "中 人民很好 北京的人民很好，人民很好。";
    const std::string sExpected =
        "0-4 nt 中 人民|0-1  中|2-4  人民|4-6 Neg 很好|4-5  很|5-6  好|7-10 ns 北京的|7-9  北京|9-10  的|"
        "10-12 n 人民|12-14 Neg 很好|12-13  很|13-14  好|14-15 t78 ，|15-17 n 人民|17-19 Neg 很好|17-18  很|18-19  好|"
        "19-20  。|";

    auto utf8 = [](const std::string& s) { std::string o; ANSIToUTF8(s.c_str(), o); return o; };
    auto fromUtf8 = [](const std::string& s) { std::string o; UTF8ToANSI(s.c_str(), o); return o; };
    auto big5 = [](const std::string& s) { std::string o; IconvConvert("BIG5", "GBK", s.data(), s.size(), o); return o; };
    auto fromBig5 = [](const std::string& s) { std::string o; IconvConvert("GBK", "BIG5", s.data(), s.size(), o); return o; };
    auto same = [](const std::string& s) { return s; };
    struct Case {
        int nCode;
        std::function<std::string(const std::string&)> toHost, toGBK;
    } cases[] = {{0, same, same},     {1, utf8, fromUtf8},  {2, big5, fromBig5}, {3, same, same},
                 {4, utf8, fromUtf8}, {-1, utf8, fromUtf8}, {-1, same, same},    {-1, big5, fromBig5}};
    const std::string sField = data.dir.File("field.txt");
    for (const Case& c : cases) {
        ASSERT_EQ(KALPE_Init(data.Root().c_str(), c.nCode), 1) << c.nCode << g_sLastErrorMessage;
        // Words and dictionary files come in the caller's encoding only with
        // a translator; under detection they are GBK.
        auto words = c.nCode == -1 ? std::function<std::string(const std::string&)>(same) : c.toHost;
        qvtest::WriteAll(sField, words("[中 人民] nt\n"));
        ASSERT_EQ(KALPE_ImportUserDict(sField.c_str(), true), 1u);
        ASSERT_EQ(KALPE_AddUserWord(words("很好 Neg").c_str()), 1);
        ASSERT_EQ(KALPE_AddUserWord(words("北京的 ns").c_str()), 1);
        const std::string sHost = c.toHost(sGBK);
        const std::string sList = TokenList(KALPE_Tokenizer4IR(sHost.c_str(), true), c.toGBK);
        EXPECT_EQ(sList, sExpected) << c.nCode << ": " << utf8(sList);
        KALPE_CleanUserWord();
        KALPE_Exit();
    }
}

TEST_F(KALPEInterfaceTest, TokenizerKeepsItsRecordsWhileTheStoreTurnsOver)
{
    // The store frees its oldest 10,000 blocks once it holds 20,000; with
    // finer parts every word adds a block, so a text of 10,400 words turns
    // it over while its own records are still being read.
    while (g_pBufManager->Count() < 9990) KALPEStore("");
    std::string sText;
    for (int i = 0; i < 2600; ++i) sText += "中国人民很好";
    const std::string sList = TokenList(KALPE_Tokenizer4IR(sText.c_str(), true), [](const std::string& s) { return s; });
    std::string sExpected;
    for (int i = 0; i < 2600; ++i) {
        const int b = 6 * i;
        sExpected += std::to_string(b) + "-" + std::to_string(b + 2) + " ns 中国|" + std::to_string(b + 2) + "-" +
                     std::to_string(b + 4) + " n 人民|" + std::to_string(b + 4) + "-" + std::to_string(b + 5) +
                     " d 很|" + std::to_string(b + 5) + "-" + std::to_string(b + 6) + " a 好|";
    }
    EXPECT_EQ(sList, sExpected);
}

TEST_F(KALPEInterfaceTest, FilesAreSegmentedLineByLine)
{
    const std::string sSource = data.dir.File("in.txt"), sResult = data.dir.File("out.txt");
    qvtest::WriteAll(sSource, "中国人民\n我们爱北京\n");
    EXPECT_GT(KALPE_FileProcess(sSource.c_str(), sResult.c_str(), 1), 0);
    const std::string sOut = qvtest::ReadAll(sResult);
    EXPECT_NE(sOut.find("中国/ns 人民/n "), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("我们/n 爱/d 北京/ns "), std::string::npos) << sOut;
    EXPECT_EQ(KALPE_FileProcess(data.dir.File("missing.txt").c_str(), sResult.c_str(), 1), 0);
}

TEST_F(KALPEInterfaceTest, ConcurrentSegmentationWhileUserWordsComeAndGo)
{
    KALPE_AddUserWord("北京 ns");  // the dictionary exists before the threads
    std::vector<std::pair<std::string, std::vector<std::string>>> texts = {
        {"中国人民很好", {"中国/ns 人民/n 很/d 好/a ", "中国/ns 人民/n 很好/Neg "}},
        {"我们爱北京", {"我们/n 爱/d 北京/ns "}},
        {"中国很好", {"中国/ns 很/d 好/a ", "中国/ns 很好/Neg "}},
        {"人民爱中国", {"人民/n 爱/d 中国/ns "}},
    };
    // English text reads the user dictionary too; the writer's words do not
    // touch it, so it reads as it does on one thread.
    const std::string sEnglish = "we went to read the books";
    texts.push_back({sEnglish, {KALPE_ParagraphProcess(sEnglish.c_str(), 1)}});
    std::atomic<bool> bStop{false};
    std::atomic<int> nWrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            const auto& text = texts[static_cast<size_t>(t) % texts.size()];
            for (int k = 0; k < 150; ++k) {
                std::string s = KALPE_ParagraphProcess(text.first.c_str(), 1);
                bool bKnown = false;
                for (const std::string& e : text.second) bKnown = bKnown || s == e;
                if (!bKnown) ++nWrong;
                int n = 0;
                KALPE_ParagraphProcessA(text.first.c_str(), &n, true);
                KALPE_IsUserWord("很好", true);
            }
        });
    }
    std::thread writer([&] {
        for (int k = 0; !bStop; ++k) {
            KALPE_AddUserWord("很好 Neg");
            KALPE_AddUserWord(("人民很好" + std::to_string(k) + " nz").c_str());
            KALPE_DelUsrWord("很好");
        }
    });
    for (auto& th : threads) th.join();
    bStop = true;
    writer.join();
    EXPECT_EQ(nWrong.load(), 0);
    EXPECT_LE(g_vecWorker.size(), 16u);
    for (CKALPE* w : g_vecWorker) EXPECT_TRUE(w->IsAvailable());
    KALPE_AddUserWord("很好 Neg");
    EXPECT_STREQ(KALPE_ParagraphProcess("中国很好", 1), "中国/ns 很好/Neg ");
}

}  // namespace
