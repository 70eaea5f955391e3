// The scan calls and the agent on the real segmenter (generated data
// folder): real text, text files, bad input, and agents in eight threads
// sharing one set (run under ThreadSanitizer in CI: "*Concurrent*").

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOB_API.h"
#include "QOBAgentFixture.h"

namespace {

using qobtest::Item;

// Rule 1 wants the words for contract amount and then a number within reach, rule 2 an
// organisation name. Each has one argument, so their values are filed as single keys.
const char kRules[] =
    u8"<rules>\n"
    u8"<item><no>1</no><name>金额</name><rule>{[合同金额]}3{[/m]}s</rule><credit>1</credit><action>extract</action>"
    u8"<field>text</field><argument>amount|金额</argument></item>\n"
    u8"<item><no>2</no><name>公司</name><rule>{[/nt]}s</rule><credit>1</credit><action>extract</action>"
    u8"<field>text</field><argument>company|公司</argument></item>\n"
    u8"</rules>\n";

// The tests share one started engine and one imported rule set, built once for the suite. A test
// that changes handle 0 or a global would therefore affect the others.
class ScanCalls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = new qobtest::RealDataRoot;
        // Data folder, start and import must come in this order: the engine reads the folder, and
        // the rules go into handle 0 of a started engine.
        ASSERT_EQ(1, QOB_Init(root->Path().c_str())) << g_sLastErrorMessage;
        // Switched off before the import and put back to true after the suite, as the flag is
        // global.
        g_bPunctionCheck = false;
        const std::string sFile = root->Path() + "/rules.xml";
        qvtest::WriteAll(sFile, kRules);
        ASSERT_EQ(1, QOB_ImportRule(sFile.c_str(), true, 0));
    }
    static void TearDownTestSuite()
    {
        // The engine ends before its data folder is deleted, so it does not run on files that are
        // gone.
        QOB_Exit();
        g_bPunctionCheck = true;
        delete root;
        root = nullptr;
    }
    static qobtest::RealDataRoot* root;
};
qobtest::RealDataRoot* ScanCalls::root = nullptr;

TEST_F(ScanCalls, ScanTextFindsValuesInRealText)
{
    const std::string sXML = QOB_ScanText(u8"本合同的合同金额为5000元。", 3, 0);
    EXPECT_NE(std::string::npos, sXML.find("<value>5000</value>")) << sXML;
    EXPECT_NE(std::string::npos, sXML.find("<para_id>00000003</para_id>"));

    // The agent takes a bare pointer, and the shared pointer returned here dies with the
    // statement. Handle 0 must therefore stay in place for as long as the agent is used.
    CQOBAgent agent(GetQOBWorker(0).get());
    // A character GBK lacks stays as written in the token words.
    agent.ScanText(u8"合同金额😀 800元", 1, 0);
    std::string s;
    agent.GetKeyValue("amount", s);
    // How the segmenter splits around the emoji is left open: finding nothing is accepted, a
    // damaged value is not.
    EXPECT_TRUE(s.empty() || s == "800") << s;
}

TEST_F(ScanCalls, BadHandlesLeaveTheGettersMessage)
{
    // Made and deleted at once, which gives a number inside the table that no longer has a set
    // behind it.
    const int nDeleted = QOB_NewInstance(0);
    ASSERT_GT(nDeleted, 0);
    ASSERT_EQ(1, QOB_DeleteInstance(nDeleted));
    // None of the named files exists. The expected messages speak of the handle, so it has to be
    // checked before a file is opened.
    const struct {
        const char* sCall;
        std::function<const char*(int)> scan;
    } calls[] = {
        {"QOB_ScanText", [](int h) { return QOB_ScanText(u8"合同金额5000", 0, h); }},
        {"QOB_ScanDocXML", [](int h) { return QOB_ScanDocXML("none.xml", false, h); }},
        {"QOB_ScanDoc", [](int h) { return QOB_ScanDoc("none.docx", 0, false, h); }},
        {"QOB_ScanTextFile", [](int h) { return QOB_ScanTextFile("none.txt", false, h); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.sCall);
        // Outside the table: the getter's own message stands.
        EXPECT_STREQ("", c.scan(99));
        EXPECT_EQ("GetQOBWorker  argument(handle 99) is invalid!", g_sLastErrorMessage.str());
        EXPECT_STREQ("", c.scan(-1));
        EXPECT_EQ("GetQOBWorker  argument(handle -1) is invalid!", g_sLastErrorMessage.str());
        // A deleted handle, on which the getter is silent, is named by the call.
        EXPECT_STREQ("", c.scan(nDeleted));
        EXPECT_EQ(std::string(c.sCall) + "  argument(handle " + std::to_string(nDeleted) + ") is invalid!",
                  g_sLastErrorMessage.str());
    }
}

TEST_F(ScanCalls, BadHandlesAndBadInput)
{
    EXPECT_STREQ("", QOB_ScanText(u8"合同金额5000", 0, 99));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("(handle 99) is invalid!"));
    const int nEmpty = QOB_NewInstance(42);  // no rule file: an empty set
    ASSERT_GT(nEmpty, 0);
    EXPECT_STREQ("", QOB_ScanText(u8"合同金额5000", 0, nEmpty));
    EXPECT_STREQ("", QOB_ScanText("", 0, 0));
    EXPECT_STREQ("", QOB_ScanText(nullptr, 0, 0));
    EXPECT_STREQ("", QOB_ScanText("\xff\xfe\x80 \xe5\x90", 0, 0));  // invalid UTF-8

    const std::string sDamaged = root->Path() + "/damaged.docx";
    // The text begins with the signature of a zip archive but holds none, so a look at the first
    // bytes alone would let it through.
    qvtest::WriteAll(sDamaged, "PK\x03\x04 not a package");
    EXPECT_STREQ("", QOB_ScanDoc(sDamaged.c_str(), 0, false, 0));
    EXPECT_STREQ("", QOB_ScanTextFile((root->Path() + "/none.txt").c_str(), false, 0));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("Failed open file "));

    // A long paragraph and a long line: one value each, no crash.
    std::string sLong;
    while (sLong.size() < 10 * 1024 * 1024) sLong += u8"项目进展顺利，";
    CQOBAgent agent(GetQOBWorker(0).get());
    // The value stands at the very end, behind 10 MiB of filler, so a scan that stopped early
    // would miss it.
    agent.ScanText((sLong + u8"合同金额为300元").c_str(), 0, 0);
    EXPECT_EQ(1u, agent.m_vecSingleKeyVal.size());
    const std::string sFile = root->Path() + "/long.txt";
    // The filler consists of characters of three bytes, and 1048576 leaves a remainder of 1 when
    // divided by 3. The cut thus leaves a stray lead byte in front of the words, and 700 must be
    // found in spite of it.
    qvtest::WriteAll(sFile, sLong.substr(0, 1024 * 1024) + u8"合同金额为700元\n" + u8"合同金额为900元\n");
    const std::string sXML = QOB_ScanTextFile(sFile.c_str(), false, 0);
    EXPECT_NE(std::string::npos, sXML.find("<value>700</value>"));
    EXPECT_NE(std::string::npos, sXML.find("<value>900</value>"));
    EXPECT_TRUE(std::filesystem::exists(sFile + "_keyVal.xml"));
}

// Runs fnRun alone, then in nThreads threads at once: each thread's output
// must be the lone run's, which is returned.
std::vector<std::string> SameInThreads(const std::function<void(std::vector<std::string>&)>& fnRun, size_t nThreads)
{
    std::vector<std::string> vecOne;
    fnRun(vecOne);
    // Sized before the first thread starts: each thread holds a reference to its element, which
    // growing the vector would break.
    std::vector<std::vector<std::string>> vecEach(nThreads);
    std::vector<std::thread> threads;
    for (auto& v : vecEach) threads.emplace_back(fnRun, std::ref(v));
    // All threads are joined before their outputs are compared, so no list is read while it is
    // still written.
    for (std::thread& t : threads) t.join();
    for (const auto& v : vecEach) EXPECT_EQ(vecOne, v);
    return vecOne;
}

TEST_F(ScanCalls, ConcurrentAgentsShareOneSet)
{
    // The shared pointer is kept for the whole test, so the set outlives the agents in the
    // threads.
    std::shared_ptr<CQOB> pSet = GetQOBWorker(0);
    const std::vector<std::string> vecTexts = {u8"合同金额为5000元，由北京测试有限公司支付。", u8"合同金额：12万元",
                                               u8"没有任何金额", u8"上海某某研究院与合同金额3000元"};
    const auto run = [&](std::vector<std::string>& vecOut) {
        // Each thread builds its own agent, since an agent holds the results of its scans; the
        // rule set is the part they have in common.
        CQOBAgent agent(pSet.get());
        for (int round = 0; round < 5; ++round)
            for (size_t i = 0; i < vecTexts.size(); ++i) {
                // ScanText adds to the values already there. Without the reset each entry would
                // also list those of the texts before it.
                agent.Reset();
                agent.ScanText(vecTexts[i].c_str(), static_cast<unsigned int>(i), 0);
                std::string s;
                // Value and offset go into the entry, so a right value at a wrong place counts as
                // a difference too.
                for (const _tKeyVal& kv : agent.m_vecSingleKeyVal) s += kv.key_value + "@" + std::to_string(kv.offset) + ";";
                vecOut.push_back(s);
            }
    };
    const std::vector<std::string> vecOne = SameInThreads(run, 8);
    // Equal outputs prove little if all are empty, so the lone run must have found its first
    // value.
    EXPECT_NE(std::string::npos, vecOne[0].find("5000@"));
}

// Traced scans render rule texts; agents of several handles share the set,
// so each trace must own its texts.
TEST_F(ScanCalls, ConcurrentTracedScansShareOneSet)
{
    std::shared_ptr<CQOB> pSet = GetQOBWorker(0);
    const std::vector<std::string> vecTexts = {u8"合同金额为5000元，由北京测试有限公司支付。", u8"合同金额：12万元"};
    const auto run = [&](std::vector<std::string>& vecOut) {
        CQOBAgent agent(pSet.get());
        for (int round = 0; round < 5; ++round)
            for (const std::string& sText : vecTexts) {
                const char* sResult = agent.ScanTextMem(sText.c_str(), -1);
                // Copied into a string at once, so the next scan cannot change it; the test for
                // null comes first because a string must not be built from a null pointer.
                vecOut.push_back(sResult ? sResult : "(null)");
            }
    };
    const std::vector<std::string> vecOne = SameInThreads(run, 4);
    EXPECT_NE(std::string::npos, vecOne[0].find("5000"));
}

}  // namespace
