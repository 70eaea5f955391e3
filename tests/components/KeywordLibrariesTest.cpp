// libTopicPluck and libCoinageSpot on the generated data folder and real
// text (sections of the Debian reference).

#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CoinageSpot.h"
#include "ComponentFixture.h"
#include "TopicPluck.h"
#include "Corpus.h"

namespace {

using comptest::Library;

// Type and symbol both come from the one name written, so a call whose declaration changes is
// looked up with its new signature.
#define FN(lib, name) (lib).Fn<decltype(name)>(#name)

// Asks for n sections from each of three chapters and keeps those longer than 2000 bytes. The
// result can therefore be shorter than three times n, and a test that indexes into it has to check
// the size first.
std::vector<std::string> Sections(size_t n)
{
    corpus::Query query;
    query.vecGroups = {"ch02", "ch05", "ch10"};
    query.nPerGroup = n;
    std::vector<std::string> vec;
    for (const corpus::Document& d : corpus::ReadReferenceSections(query))
        if (d.sText.size() > 2000) vec.push_back(d.sText);
    return vec;
}

// A text that doesn't parse is reported with its content but doesn't stop the caller. The answer
// "null", which these libraries give for an empty list, parses to a null value: its size is 0 and
// a loop over it runs no rounds. An empty string, the answer of a failed call, is no JSON and
// fails here.
Json::Value ParseJson(const std::string& s)
{
    Json::Value v;
    std::istringstream in(s);
    std::string sErrors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &v, &sErrors)) << sErrors << s;
    return v;
}

// A text whose commonest word, 使用, the shipped black list keeps out.
const char* const kTerminalText =
    u8"用户可以使用终端安装软件包。管理员使用命令行升级系统，也可以使用图形界面。"
    u8"新手使用终端时，可以先使用帮助。使用软件包管理工具进行安装和升级。";

// lib comes first because the pointers below are initialized through it, in declaration order.
// Instances in one process share the one loaded library and its state, so each test that starts it
// has to stop it again, or the next Init would meet a running library.
struct TopicPluckLib {
    Library lib{QV_TOPICPLUCK_LIBRARY};
    decltype(TopicPluck_Init)* Init = FN(lib, TopicPluck_Init);
    decltype(TopicPluck_Exit)* Exit = FN(lib, TopicPluck_Exit);
    decltype(TopicPluck_GetLastErrorMsg)* LastError = FN(lib, TopicPluck_GetLastErrorMsg);
    decltype(TopicPluck_GetKeyWords)* GetKeyWords = FN(lib, TopicPluck_GetKeyWords);
    decltype(TopicPluck_GetFileKeyWords)* GetFileKeyWords = FN(lib, TopicPluck_GetFileKeyWords);
    decltype(TopicPluck_AddUserWord)* AddUserWord = FN(lib, TopicPluck_AddUserWord);
    decltype(TopicPluck_DelUsrWord)* DelUsrWord = FN(lib, TopicPluck_DelUsrWord);
    decltype(TopicPluck_CleanUserWord)* CleanUserWord = FN(lib, TopicPluck_CleanUserWord);
    decltype(TopicPluck_SaveTheUsrDic)* SaveTheUsrDic = FN(lib, TopicPluck_SaveTheUsrDic);
    decltype(TopicPluck_ImportUserDict)* ImportUserDict = FN(lib, TopicPluck_ImportUserDict);
    decltype(TopicPluck_ImportKeyBlackList)* ImportKeyBlackList = FN(lib, TopicPluck_ImportKeyBlackList);
    decltype(TopicPluck_Batch_Start)* BatchStart = FN(lib, TopicPluck_Batch_Start);
    decltype(TopicPluck_Batch_AddMem)* BatchAddMem = FN(lib, TopicPluck_Batch_AddMem);
    decltype(TopicPluck_Batch_AddFile)* BatchAddFile = FN(lib, TopicPluck_Batch_AddFile);
    decltype(TopicPluck_Batch_Complete)* BatchComplete = FN(lib, TopicPluck_Batch_Complete);
    decltype(TopicPluck_Batch_GetResult)* BatchGetResult = FN(lib, TopicPluck_Batch_GetResult);
};

// Built like TopicPluckLib, over a library with a run of its own: starting or stopping one doesn't
// touch the other. Its batch result takes the numeric list format, where TopicPluck takes a bool
// for JSON or plain.
struct CoinageSpotLib {
    Library lib{QV_COINAGESPOT_LIBRARY};
    decltype(CGS_Init)* Init = FN(lib, CGS_Init);
    decltype(CGS_Exit)* Exit = FN(lib, CGS_Exit);
    decltype(CGS_GetLastErrorMsg)* LastError = FN(lib, CGS_GetLastErrorMsg);
    decltype(CGS_GetNewWords)* GetNewWords = FN(lib, CGS_GetNewWords);
    decltype(CGS_GetFileNewWords)* GetFileNewWords = FN(lib, CGS_GetFileNewWords);
    decltype(CGS_Batch_Start)* BatchStart = FN(lib, CGS_Batch_Start);
    decltype(CGS_Batch_AddMem)* BatchAddMem = FN(lib, CGS_Batch_AddMem);
    decltype(CGS_Batch_AddFile)* BatchAddFile = FN(lib, CGS_Batch_AddFile);
    decltype(CGS_Batch_Complete)* BatchComplete = FN(lib, CGS_Batch_Complete);
    decltype(CGS_Batch_GetResult)* BatchGetResult = FN(lib, CGS_Batch_GetResult);
    decltype(CGS_Result2UserDict)* Result2UserDict = FN(lib, CGS_Result2UserDict);
};

// The same refusals are checked in three states: never started, start failed, and stopped after a
// good run. The order matters, as the first state exists only until an Init succeeds in this
// process.
TEST(KeywordLibraries, CallsOutsideARunAnswerEmpty)
{
    TopicPluckLib tp;
    CoinageSpotLib cgs;
    qvtest::TempDir empty;
    qvtest::LinkedDataRoot root;
    auto expectStopped = [&](const char* sWhen) {
        SCOPED_TRACE(sWhen);
        EXPECT_STREQ(tp.GetKeyWords("中国经济", 5, 0), "");
        // The file named is this source, so the refusal comes from the stopped library rather than
        // from a missing file.
        EXPECT_STREQ(tp.GetFileKeyWords(__FILE__, 5, 0), "");
        EXPECT_EQ(tp.BatchStart(), 0);
        EXPECT_EQ(tp.BatchAddMem("中国经济"), 0);
        EXPECT_EQ(tp.BatchAddFile(__FILE__), 0);
        EXPECT_EQ(tp.BatchComplete(), 0);
        EXPECT_STREQ(tp.BatchGetResult(true), "");
        EXPECT_EQ(tp.AddUserWord("区块链 n"), 0);
        // Here -1 means refused, since a successful removal answers 0 or more.
        EXPECT_EQ(tp.DelUsrWord("区块链"), -1);
        EXPECT_EQ(tp.SaveTheUsrDic(), 0);
        EXPECT_EQ(tp.ImportUserDict(__FILE__, true), 0);
        EXPECT_FALSE(tp.Exit());
        EXPECT_STREQ(cgs.GetNewWords("中国经济", -1, 1), "");
        EXPECT_STREQ(cgs.BatchGetResult(2), "");
        EXPECT_EQ(cgs.Result2UserDict(), 0);
        EXPECT_FALSE(cgs.Exit());
    };
    expectStopped("before the start");
    EXPECT_EQ(tp.Init(empty.Path().c_str(), 0), 0);
    EXPECT_NE(std::string(tp.LastError()).find("Configure.xml"), std::string::npos) << tp.LastError();
    EXPECT_EQ(cgs.Init(empty.Path().c_str(), 1), 0);
    expectStopped("after a failed start");
    // Both libraries run at the same time before either is stopped.
    ASSERT_EQ(tp.Init(root.Path().c_str(), 0), 1);
    ASSERT_EQ(cgs.Init(root.Path().c_str(), 0), 1);
    EXPECT_TRUE(tp.Exit());
    EXPECT_TRUE(cgs.Exit());
    expectStopped("after the stop");
}

// The reason of a failed start reads back in the host's encoding, with the
// folder as the host gave it.
TEST(KeywordLibraries, FailedStartNamesTheFolderAsGiven)
{
    CoinageSpotLib cgs;
    qvtest::TempDir dir;
    const struct {
        int nCode;
        // The same five characters take 15 bytes in UTF-8 and 10 in GBK, so the two cases differ
        // in their bytes as well as in the code passed.
        std::string sName;
    } kCases[] = {{1, u8"缺失的目录"}, {0, "缺失的目录"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nCode);
        const std::string sFolder = dir.Path() + "/" + c.sName;
        EXPECT_EQ(cgs.Init(sFolder.c_str(), c.nCode), 0);
        // The whole message is compared, so a folder name left in the wrong encoding fails even if
        // the rest is right.
        EXPECT_EQ(std::string(cgs.LastError()), "Cannot Open Configure file " + sFolder + "/Data/Configure.xml");
    }
}

TEST(KeywordLibraries, NullOrEmptyFolderIsTheWorkingFolder)
{
    TopicPluckLib tp;
    qvtest::LinkedDataRoot root;
    qvtest::InFolder in(root.Path());
    // The cast gives both elements one type; a bare nullptr beside a string literal would not form
    // a list the loop can deduce.
    for (const char* sFolder : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(tp.Init(sFolder, 0), 1);
        EXPECT_NE(std::string(tp.GetKeyWords("中国经济发展迅速，中国经济前景广阔。", -1, 0)), "");
        EXPECT_TRUE(tp.Exit());
        // Only the first stop of a run answers true, which also shows that no extra start is
        // pending when the next round begins.
        EXPECT_FALSE(tp.Exit());
    }
}

TEST(KeywordLibraries, ShippedBlackListKeepsCommonWordsOut)
{
    TopicPluckLib tp;
    qvtest::LinkedDataRoot root;
    ASSERT_EQ(tp.Init(root.Path().c_str(), 1), 1) << tp.LastError();
    const std::string sText = kTerminalText;
    // Asks for the list again on each call, with -1 for no maximum and 1 for JSON, so the same
    // lambda shows the effect of an import made in between.
    auto listed = [&](const std::string& sWord) {
        for (const Json::Value& v : ParseJson(tp.GetKeyWords(sText.c_str(), -1, 1)))
            if (v["word"].asString() == sWord) return true;
        return false;
    };
    EXPECT_FALSE(listed(u8"使用"));
    EXPECT_TRUE(listed(u8"终端"));
    // An imported list replaces the shipped one.
    const std::string sList = root.Path() + "/black.txt";
    qvtest::WriteAll(sList, u8"图形界面\n");
    EXPECT_EQ(tp.ImportKeyBlackList(sList.c_str(), nullptr), 1);
    // The new list names only 图形界面, so the text's commonest word is free to appear again.
    EXPECT_TRUE(listed(u8"使用"));
    EXPECT_TRUE(tp.Exit());
}

TEST(KeywordLibraries, BlackListedWordsAndTagsNeverComeBack)
{
    TopicPluckLib tp;
    qvtest::LinkedDataRoot root;
    ASSERT_EQ(tp.Init(root.Path().c_str(), 1), 1) << tp.LastError();
    const std::string sText = kTerminalText;
    const std::string sList = root.Path() + "/black.txt";
    qvtest::WriteAll(sList, u8"图形界面\n");
    auto tags = [&]() {
        std::set<std::string> set;
        for (const Json::Value& v : ParseJson(tp.GetKeyWords(sText.c_str(), -1, 1))) set.insert(v["pos"].asString());
        return set;
    };
    // Both tags have to be there before anything is barred; otherwise the zero counts below would
    // prove nothing.
    ASSERT_EQ(tags().count("n"), 1u);
    ASSERT_EQ(tags().count("vn"), 1u);
    // The first, the last and a lone tag of the list count as well as one
    // between two others.
    for (const char* sTags : {"n", "n#nr", "nr#n", "ns#n#nr", "#n#"}) {
        // Each list holds n as a whole item between separators, next to nr, ns or empty items. vn
        // must survive all of them, so a tag is compared whole and not as a part of a longer one.
        SCOPED_TRACE(sTags);
        EXPECT_EQ(tp.ImportKeyBlackList(sList.c_str(), sTags), 1);
        EXPECT_EQ(tags().count("n"), 0u);
        EXPECT_EQ(tags().count("vn"), 1u);
    }
    // An empty tag list lifts the bar set by the import before it; the tags don't pile up from
    // call to call.
    EXPECT_EQ(tp.ImportKeyBlackList(sList.c_str(), ""), 1);
    EXPECT_EQ(tags().count("n"), 1u);

    qvtest::WriteAll(sList, u8"进步\n");
    EXPECT_EQ(tp.ImportKeyBlackList(sList.c_str(), nullptr), 1);
    // 0 is the plain list, 1 JSON and 2 CSV; the black list has to hold in each form.
    for (int nFormat : {0, 1, 2})
        EXPECT_EQ(std::string(tp.GetKeyWords(u8"进步进步", -1, nFormat)).find(u8"进步"), std::string::npos) << nFormat;
    EXPECT_TRUE(tp.Exit());
}

// A list that lists nothing stays empty in these libraries: no stand-in
// entry for a text without a clear keyword or for a maximum of 0.
TEST(KeywordLibraries, ListsOfNothingStayEmpty)
{
    TopicPluckLib tp;
    qvtest::LinkedDataRoot root;
    ASSERT_EQ(tp.Init(root.Path().c_str(), 1), 1) << tp.LastError();
    const std::string sText = u8"用户可以使用终端安装软件包。管理员使用命令行升级系统，也可以使用图形界面。";
    // Without a maximum the text does have keywords, so the empty answers for 0 below come from
    // the maximum and not from the text.
    ASSERT_NE(std::string(tp.GetKeyWords(sText.c_str(), -1, 0)), "");
    EXPECT_EQ(std::string(tp.GetKeyWords(sText.c_str(), 0, 0)), "");
    EXPECT_EQ(std::string(tp.GetKeyWords(u8"发展发展", -1, 0)), "");
    // An empty list reads "null" in JSON and "" in the plain form. A failed call gives "" in JSON
    // as well, which lets a JSON host tell the two apart.
    EXPECT_STREQ(tp.GetKeyWords(u8"发展发展", -1, 1), "null");
    EXPECT_STREQ(tp.GetKeyWords(sText.c_str(), 0, 1), "null");
    EXPECT_TRUE(tp.Exit());
}

// Characters whose GBK second byte is "\\" (淺, 禱, 籠) in the lists of a
// UTF-8 host: the JSON must still parse and hold them.
TEST(KeywordLibraries, JsonListsKeepCharactersEndingInABackslash)
{
    TopicPluckLib tp;
    qvtest::LinkedDataRoot root;
    ASSERT_EQ(tp.Init(root.Path().c_str(), 1), 1) << tp.LastError();
    std::string sText;
    // Repeated so that the characters in question are frequent enough to reach the first ten
    // keywords.
    for (int i = 0; i < 5; ++i) sText += u8"淺水灣的淺水很淺。禱告的人在籠子旁禱告。";
    std::string sWords;
    for (const Json::Value& v : ParseJson(tp.GetKeyWords(sText.c_str(), 10, 1))) sWords += v["word"].asString() + "|";
    EXPECT_NE(sWords.find(u8"淺"), std::string::npos) << sWords;
    // A stray backslash in a parsed word would mean that half of a GBK character had been taken
    // for an escape.
    EXPECT_EQ(sWords.find('\\'), std::string::npos) << sWords;
    EXPECT_TRUE(tp.Exit());
}

// One start and one set of texts serve the whole suite. User words and black lists imported by a
// test stay in force for the tests after it, so expected lists are taken from the running library
// instead of being written down. The library stops before its data folder is deleted.
struct TopicPluckRun : ::testing::Test {
    static TopicPluckLib* tp;
    static qvtest::LinkedDataRoot* root;
    static std::vector<std::string>* texts;
    static void SetUpTestSuite()
    {
        tp = new TopicPluckLib;
        root = new qvtest::LinkedDataRoot;
        texts = new std::vector<std::string>(Sections(2));
        ASSERT_EQ(tp->Init(root->Path().c_str(), 1), 1) << tp->LastError();
    }
    static void TearDownTestSuite()
    {
        EXPECT_TRUE(tp->Exit());
        delete texts;
        delete root;
    }
};
TopicPluckLib* TopicPluckRun::tp = nullptr;
qvtest::LinkedDataRoot* TopicPluckRun::root = nullptr;
std::vector<std::string>* TopicPluckRun::texts = nullptr;

TEST_F(TopicPluckRun, ListsHonourTheirMaximumAndForm)
{
    ASSERT_GE(texts->size(), 3u);
    const std::string& sText = (*texts)[0];
    // The plain form ends each item with "#", so counting these gives the number of keywords. The
    // JSON and plain lists of one text must agree on it.
    const int nAll = comptest::PlainItems(tp->GetKeyWords(sText.c_str(), -1, 0));
    EXPECT_GT(nAll, 5);
    EXPECT_EQ(comptest::PlainItems(tp->GetKeyWords(sText.c_str(), 5, 0)), 5);
    const Json::Value json = ParseJson(tp->GetKeyWords(sText.c_str(), -1, 1));
    ASSERT_TRUE(json.isArray());
    EXPECT_EQ(static_cast<int>(json.size()), nAll);
    EXPECT_TRUE(json[0]["word"].isString() && json[0]["weight"].isNumeric());
    EXPECT_EQ(qvtest::CsvListRows(tp->GetKeyWords(sText.c_str(), 7, 2)), 7);
    // A file gives the keywords of its text.
    const std::string sFile = root->Path() + "/page.txt";
    qvtest::WriteAll(sFile, sText);
    const Json::Value fromFile = ParseJson(tp->GetFileKeyWords(sFile.c_str(), 3, 1));
    ASSERT_EQ(fromFile.size(), 3u);
    EXPECT_EQ(fromFile[0]["word"], json[0]["word"]);
    // A missing file, an empty text and a null pointer are failures, so even the JSON form answers
    // "" and not "null".
    EXPECT_STREQ(tp->GetFileKeyWords((root->Path() + "/absent.txt").c_str(), 3, 1), "");
    EXPECT_STREQ(tp->GetKeyWords("", 3, 1), "");
    EXPECT_STREQ(tp->GetKeyWords(nullptr, 3, 1), "");
}

TEST_F(TopicPluckRun, BatchGathersUntilTheNextStart)
{
    ASSERT_EQ(tp->BatchStart(), 1);
    // true asks for JSON and false for the plain form; a batch just started is a valid empty list
    // in both.
    EXPECT_STREQ(tp->BatchGetResult(true), "null");
    EXPECT_STREQ(tp->BatchGetResult(false), "");
    EXPECT_NE(tp->BatchAddMem((*texts)[0].c_str()), 0);
    const std::string sFile = root->Path() + "/batch.txt";
    qvtest::WriteAll(sFile, (*texts)[1]);
    // The answer is the file's size in bytes; a file that can't be read adds nothing and gives 0.
    EXPECT_EQ(tp->BatchAddFile(sFile.c_str()), static_cast<long>((*texts)[1].size()));
    EXPECT_EQ(tp->BatchAddFile((root->Path() + "/absent.txt").c_str()), 0);
    EXPECT_EQ(tp->BatchComplete(), 1);
    const Json::Value both = ParseJson(tp->BatchGetResult(true));
    const std::string sPlain = tp->BatchGetResult(false);
    ASSERT_GT(both.size(), 0u);
    EXPECT_EQ(comptest::PlainItems(sPlain), static_cast<int>(both.size())) << "both forms list every keyword";
    // Reading twice must give the same list, so a result call may not use up or reweigh what was
    // gathered.
    EXPECT_EQ(ParseJson(tp->BatchGetResult(true)), both) << "reading changes nothing";

    // A new batch forgets the old texts.
    ASSERT_EQ(tp->BatchStart(), 1);
    EXPECT_NE(tp->BatchAddMem((*texts)[2].c_str()), 0);
    // Read without BatchComplete: the result is available as soon as a text has been added.
    const Json::Value fresh = ParseJson(tp->BatchGetResult(true));
    const Json::Value alone = ParseJson(tp->GetKeyWords((*texts)[2].c_str(), -1, 1));
    ASSERT_GT(fresh.size(), 0u);
    // With only one text in the batch, its top keyword has to be the one the direct call finds;
    // words of the two earlier texts would show here.
    EXPECT_EQ(fresh[0]["word"], alone[0]["word"]);
    EXPECT_NE(ParseJson(tp->BatchGetResult(true)), both);
}

TEST_F(TopicPluckRun, UserWordsAndBlackListShapeTheList)
{
    const std::string sText = u8"新的转账软件让付款更快。转账软件也更安全，很多人用转账软件付款。";
    // word -> tag of the listed keywords
    auto list = [&]() {
        std::map<std::string, std::string> map;
        for (const Json::Value& v : ParseJson(tp->GetKeyWords(sText.c_str(), -1, 1)))
            map[v["word"].asString()] = v["pos"].asString();
        return map;
    };
    const std::string sWord = u8"转账软件", sPart = u8"软件";
    // Found as a new word of its parts, which are listed too.
    std::map<std::string, std::string> map = list();
    // The tag n_new marks a word joined from neighbouring pieces, found without any dictionary
    // entry.
    ASSERT_EQ(map[sWord], "n_new");
    EXPECT_TRUE(map.count(sPart));
    // As a user word it is one word: its parts no longer stand alone.
    EXPECT_EQ(tp->AddUserWord(u8"转账软件 nz"), 1);
    // With the entry the segmenter keeps 转账软件 whole and the given tag nz replaces n_new. 软件 occurs
    // in the text only inside that word, so it drops off the list.
    map = list();
    EXPECT_EQ(map[sWord], "nz");
    EXPECT_FALSE(map.count(sPart));

    const std::string sList = root->Path() + "/black.txt";
    qvtest::WriteAll(sList, sWord + "\n");
    EXPECT_EQ(tp->ImportKeyBlackList(sList.c_str(), nullptr), 1);
    // The black list wins over the user dictionary: the word is still an entry but is no longer
    // listed.
    EXPECT_FALSE(list().count(sWord));
    // The user word is taken out again, as the suite shares one library. The black list of this
    // test stays in place.
    EXPECT_GE(tp->DelUsrWord(u8"转账软件"), 0);
    EXPECT_EQ(tp->CleanUserWord(), 0);
}

// Expected lists are taken on the main thread first, then two threads repeat the calls at the same
// time. A result buffer shared between threads would mix the lists up.
TEST_F(TopicPluckRun, ConcurrentThreadsEachGetTheirOwnList)
{
    const std::string a = (*texts)[0], b = (*texts)[1];
    const std::string sA = tp->GetKeyWords(a.c_str(), 10, 1), sB = tp->GetKeyWords(b.c_str(), 10, 1);
    // If both texts gave the same list, a thread receiving the other one's result would go
    // unnoticed.
    ASSERT_NE(sA, sB);
    auto run = [&](const std::string& sText, const std::string& sWant, int& nWrong) {
        for (int i = 0; i < 6; ++i) nWrong += tp->GetKeyWords(sText.c_str(), 10, 1) != sWant;
    };
    int nWrongA = 0, nWrongB = 0;
    // std::thread copies its arguments, so the references are wrapped. Each thread counts in its
    // own variable and the sums are read after both joins, which makes a lock unnecessary.
    std::thread first(run, std::cref(a), std::cref(sA), std::ref(nWrongA));
    std::thread second(run, std::cref(b), std::cref(sB), std::ref(nWrongB));
    first.join();
    second.join();
    EXPECT_EQ(nWrongA + nWrongB, 0);
}

// Follows one word through the library's whole use: found in a text, in a file and in a batch,
// saved to the user dictionary, and known after the next start.
TEST(CoinageSpot, NewWordsOfTextsFilesAndBatches)
{
    CoinageSpotLib cgs;
    qvtest::LinkedDataRoot root;
    ASSERT_EQ(cgs.Init(root.Path().c_str(), 1), 1) << cgs.LastError();
    const std::string sText = u8"区块链钱包让转账更快。区块链钱包也更安全，很多人用区块链钱包。区块链钱包的用户越来越多。";
    const Json::Value words = ParseJson(cgs.GetNewWords(sText.c_str(), -1, 1));
    ASSERT_GT(words.size(), 0u);
    EXPECT_EQ(words[0]["word"].asString(), u8"区块链钱包");
    EXPECT_LE(ParseJson(cgs.GetNewWords(sText.c_str(), 1, 1)).size(), 1u);
    const std::string sFile = root.Path() + "/text.txt";
    qvtest::WriteAll(sFile, sText);
    // The same text from a file must give an identical list, weights included, not just the same
    // words.
    EXPECT_EQ(ParseJson(cgs.GetFileNewWords(sFile.c_str(), -1, 1)), words);
    EXPECT_STREQ(cgs.GetFileNewWords((root.Path() + "/absent.txt").c_str(), -1, 1), "");

    ASSERT_EQ(cgs.BatchStart(), 1);
    // An empty batch shows no rows in CSV and "null" in JSON.
    EXPECT_EQ(qvtest::CsvListRows(cgs.BatchGetResult(2)), 0);
    EXPECT_STREQ(cgs.BatchGetResult(1), "null");
    EXPECT_NE(cgs.BatchAddMem(sText.c_str()), 0);
    EXPECT_EQ(cgs.BatchAddFile(sFile.c_str()), static_cast<long>(sText.size()));
    EXPECT_EQ(cgs.BatchComplete(), 1);
    const Json::Value batch = ParseJson(cgs.BatchGetResult(1));
    ASSERT_GT(batch.size(), 0u);
    EXPECT_EQ(batch[0]["word"].asString(), u8"区块链钱包");
    EXPECT_EQ(qvtest::CsvListRows(cgs.BatchGetResult(2)), static_cast<int>(batch.size()));
    // The return value is the number of words handed over, which must cover the complete batch
    // list. This has to come before the next BatchStart, which empties the batch.
    EXPECT_EQ(cgs.Result2UserDict(), static_cast<int>(batch.size()));
    // A new batch forgets the old texts.
    ASSERT_EQ(cgs.BatchStart(), 1);
    EXPECT_STREQ(cgs.BatchGetResult(1), "null");
    // Saved: the next start knows the word, so it is no longer new.
    EXPECT_TRUE(cgs.Exit());
    std::string sConf = qvtest::ReadAll(root.Data("Configure.xml"));
    // 24 is the length of the element being replaced: 10 for the opening tag, 3 for off, 11 for
    // the closing tag. If the setting weren't found, replace would throw std::out_of_range and
    // fail the test.
    sConf.replace(sConf.find("<UserDict>off</UserDict>"), 24, "<UserDict>on</UserDict>");
    qvtest::WriteAll(root.Data("Configure.xml"), sConf);
    ASSERT_EQ(cgs.Init(root.Path().c_str(), 1), 1);
    // The saved word is now one dictionary word. The loop also passes on an empty list, since only
    // this word's absence is asked for.
    for (const Json::Value& v : ParseJson(cgs.GetNewWords(sText.c_str(), -1, 1)))
        EXPECT_NE(v["word"].asString(), u8"区块链钱包");
    EXPECT_TRUE(cgs.Exit());
}

// Reading a batch changes nothing: texts fed after a reading count in the
// next one, for joined new words and English capital-letter words alike.
TEST(CoinageSpot, TextsFedAfterAReadingCountInTheNext)
{
    CoinageSpotLib cgs;
    qvtest::LinkedDataRoot root;
    ASSERT_EQ(cgs.Init(root.Path().c_str(), 1), 1) << cgs.LastError();
    // Each pair is a first text and the one fed after the reading. The first pair tests words
    // joined from pieces, the second the repeated NASA.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {u8"区块链钱包让转账更快。区块链钱包也更安全，很多人用区块链钱包。", u8"区块链钱包的用户越来越多。"},
        {"NASA launched rockets. NASA builds rockets.", "NASA tests engines. NASA flies planes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_EQ(cgs.BatchStart(), 1);
        EXPECT_NE(cgs.BatchAddMem(c.first.c_str()), 0);
        EXPECT_NE(cgs.BatchAddMem(c.second.c_str()), 0);
        // The reference: both texts fed with no reading in between. It is copied into a string so
        // that later calls can't alter it.
        const std::string sUnread = cgs.BatchGetResult(0);
        ASSERT_NE(sUnread, "");

        ASSERT_EQ(cgs.BatchStart(), 1);
        EXPECT_NE(cgs.BatchAddMem(c.first.c_str()), 0);
        // The first text alone must give a different list, or the equality after the second text
        // would hold even if that text were ignored.
        EXPECT_NE(std::string(cgs.BatchGetResult(0)), sUnread);
        EXPECT_NE(cgs.BatchAddMem(c.second.c_str()), 0);
        // Equal to the last character, so the reading in between has neither dropped counts nor
        // added any twice.
        EXPECT_EQ(std::string(cgs.BatchGetResult(0)), sUnread);
    }
    EXPECT_TRUE(cgs.Exit());
}

}  // namespace
