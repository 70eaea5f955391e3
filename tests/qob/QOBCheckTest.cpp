// The rule agent's punctuation and word checks on pre-tagged paragraphs,
// with the switches on and off, and the spelling check's requests to a
// loopback stand-in of the service.

#include "LoopbackService.h"
#include "QOBAgentFixture.h"
#include "Utility/Progress.h"
#include "Utility/QueryExpand.h"
#include "VexloChecker/Checker/SpellingChecker.h"

namespace {

using qobtest::AgentTest;
using qvtest::LoopbackService;
using qvtest::ServiceFraming;
using qvtest::ServiceReply;

// "id old@offset -> new" ("id old@offset delete" for a deletion).
std::vector<std::string> Findings(const std::vector<_tQOB_Result>& vec)
{
    std::vector<std::string> out;
    for (const _tQOB_Result& r : vec) {
        std::string s = (r.arguments.empty() ? std::string("?") : r.arguments.back()) + " " +
                        (r.vecSelected.empty() ? std::string() : r.vecSelected[0]) + "@" + std::to_string(r.offset);
        s += r.action == "delete" ? " delete" : " -> " + (r.arguments.size() > 1 ? r.arguments[0] : std::string());
        out.push_back(s);
    }
    return out;
}

class CheckTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        sHostBefore = g_sSpellingHostIP;
        g_sSpellingHostIP = std::string(service.Host()) + ":" + std::to_string(service.Port());
        service.SetHandler([](const std::string&) { return ServiceReply::Http(200, R"({"pred_sentences":[{}]})"); });
    }
    void TearDown() override
    {
        service.Stop();
        g_sSpellingHostIP = sHostBefore;
        g_bSpellingCheck = false;
        AgentTest::TearDown();
    }
    std::vector<std::string> Check(const std::string& sTag, bool bPunction, bool bSpelling, int nLevel = 0)
    {
        g_bPunctionCheck = bPunction;
        g_bSpellingCheck = bSpelling;
        agent.Reset();
        Scan(sTag, nLevel);
        g_bPunctionCheck = false;
        g_bSpellingCheck = false;
        return Findings(agent.m_vecQOBResult);
    }
    // The sentences the service was asked about.
    std::vector<std::string> Asked() const
    {
        std::vector<std::string> v;
        for (const std::string& r : service.Requests()) v.push_back(qvtest::HttpBody(r).substr(9));
        return v;
    }

    LoopbackService service{ServiceFraming::kHttp, 60};
    std::string sHostBefore;
};

TEST_F(CheckTest, PunctuationRules)
{
    struct Case {
        const char* sTag;
        std::vector<std::string> vecFindings;
    } cases[] = {
        // The first of two commas is marked, the second consumed unchecked.
        {u8"甲/n ，/wd ，/wd 乙/n", {u8"99.3 ，@3 -> ??"}},
        {u8"甲/n ”/wyy ，/wd 乙/n", {}},
        {u8"甲/n 。/wj ，/wd 乙/n", {u8"99.3 ，@6 -> ??"}},
        {u8"甲/n ，/wd 。/wj 乙/n", {u8"99.3 ，@3 -> ??"}},
        {u8"甲/n “/wyz ，/wd 乙/n ”/wyy", {}},
        // A paragraph ending in a comma or an enumeration comma.
        {u8"甲/n ，/wd", {u8"99.3 ，@3 -> ??"}},
        {u8"甲/n 、/wn", {u8"99.3 、@3 -> ??"}},
        {u8"甲/n 、/wn 和/c 乙/n", {u8"99.4 、@3 delete"}},
        {u8"1/m 、/wn 和/c 乙/n", {}},
        {u8"甲/n ——/wp 即/v 乙/n", {u8"99.3 ——@3 -> ??"}},
        {u8"即/v ——/wp 乙/n", {u8"99.3 ——@3 -> ??"}},
        {u8"甲/n ——/wp 乙/n", {}},
        // Two question marks: the first becomes a comma; a comma between
        // them is itself marked for its predecessor.
        {u8"好/a ？/ww ？/ww", {u8"99.3 ？@3 -> ，"}},
        {u8"好/a ？/ww ，/wd 吗/y ？/ww", {u8"99.3 ，@6 -> ??"}},
        {u8"甲/n 。/wj ……/ws 等/udeng", {u8"99.3 ……@6 -> ??"}},
        {u8"甲/n ……/ws 等/udeng", {}},
        // Pairs: a wrong partner of the same kind, another kind, good pairs.
        {u8"“/wyz 甲/n ’/wyy", {u8"99.5 “@0 -> ??"}},
        {u8"“/wyz 甲/n ）/wky", {}},
        {u8"“/wyz 甲/n ”/wyy （/wkz 乙/n ）/wky", {}},
        {u8"《/wkz 甲/n ）/wky", {u8"99.5 《@0 -> ??"}},
        // Never closed: reported at the end.
        {u8"他/r 说/v “/wyz 好/a", {u8"99.5 “@6 -> ??"}},
        {u8"（/wkz “/wyz 甲/n ”/wyy", {u8"99.5 （@0 -> ??"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.vecFindings, Check(c.sTag, true, false)) << c.sTag;
        EXPECT_EQ(std::vector<std::string>{}, Check(c.sTag, false, false)) << c.sTag;
    }
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(CheckTest, FindingRecords)
{
    Check(u8"甲/n 、/wn 和/c 乙/n ，/wd", true, false);
    ASSERT_EQ(2u, agent.m_vecQOBResult.size());
    const _tQOB_Result& del = agent.m_vecQOBResult[0];
    EXPECT_EQ("punctuation rule 99.4", del.rule_no);
    EXPECT_EQ((std::vector<std::string>{"99.4"}), del.arguments);
    EXPECT_EQ(-1, del.rule_index);
    EXPECT_EQ(7u, del.para_id);
    EXPECT_TRUE(del.vecSelectedParaId.empty());
    EXPECT_EQ(u8"甲、和乙，", del.org_para_text);
    EXPECT_EQ("punctuation rule 99.3", agent.m_vecQOBResult[1].rule_no);
    // Built-in findings file no value.
    EXPECT_TRUE(agent.m_vecSingleKeyVal.empty());
    EXPECT_TRUE(agent.m_vecTuple.empty());
}

TEST_F(CheckTest, WordRulesNeedTheSpellingSwitch)
{
    struct Case {
        const char* sTag;
        std::vector<std::string> vecFindings;
    } cases[] = {
        {u8"我们/r 我们/r 走/v", {u8"1.5.3 我们我们@0 -> 我们"}},
        // A doubled character is a normal form; a doubled Latin word keeps its blank.
        {u8"看/v 看/v", {}},
        {"The/x The/x", {"1.5.3 The The@0 -> The"}},
        {u8"时间/n 2019年13月/t", {u8"99.1 2019年13月@6 -> ??"}},
        {u8"时间/n 2019年12月/t", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.vecFindings, Check(c.sTag, false, true)) << c.sTag;
        EXPECT_EQ(std::vector<std::string>{}, Check(c.sTag, true, false)) << c.sTag;
    }
}

TEST_F(CheckTest, SpellingErrorDictionaryWords)
{
    // Without the dictionary (and for a word it lacks) the check goes on.
    ASSERT_EQ(nullptr, g_pSpellCheckDict);
    EXPECT_EQ((std::vector<std::string>{u8"99.3 ，@9 -> ??"}),
              Check(u8"按装/srclist 好/a ，/wd ，/wd 了/y", true, true));

    qvtest::WriteAll(dir.Path() + "/spell.txt", qobtest::Gbk(u8"按装 安装\n既使 即使\n"));
    CQueryExpand dict(dir.Path().c_str(), "SpellError");
    SetImportProgress(nullptr);
    ASSERT_GT(dict.SimDictGenerate(nullptr, (dir.Path() + "/spell.txt").c_str()), 0);
    SetImportProgress(ImportProgressToStandardOutput);
    ASSERT_TRUE(dict.Reload());
    g_pSpellCheckDict = &dict;
    const std::vector<std::string> got = Check(u8"请/v 按装/srclist 软件/n ，/wd 未知/srclist ，/wd", true, true);
    g_pSpellCheckDict = nullptr;
    EXPECT_EQ((std::vector<std::string>{u8"1.5.2 按装@3 -> 安装", u8"99.3 ，@24 -> ??"}), got);
}

TEST_F(CheckTest, RunsOfSingleCharactersAskTheService)
{
    service.SetHandler([](const std::string& sRequest) {
        const std::string s = qvtest::HttpBody(sRequest).substr(9);
        // Corrections in the context word, inside the run, at the start of
        // the token that ended the run, past it, hostile ones and repeats.
        return ServiceReply::Http(
            200, std::string(R"({"pred_sentences":[{"detail":[)") +
                     u8R"({"org":"软件","revise":"X"},{"org":"按","revise":"安"},{"org":"<b>","revise":"y"},)"
                     u8R"({"org":"装","revise":"<script>"},{"org":"装","revise":"妆\u0007"},{"org":"","revise":"z"},)"
                     u8R"({"org":"好","revise":"号"},{"org":"了","revise":"啦"},{"org":"装","revise":"装"},{"org":"，","revise":"。"}]}]})");
    });
    g_bSpellingCheck = true;
    // The run 按装好了 is ended by the comma and sent after its context 软件.
    const std::vector<std::string> got = Check(u8"软件/n 按/v 装/v 好/a 了/y ，/wd 走/v", false, true);
    ASSERT_EQ(1u, Asked().size());
    EXPECT_EQ(u8"软件按装好了，", Asked()[0]);
    EXPECT_EQ((std::vector<std::string>{u8"1.5.1 按@6 -> 安", u8"1.5.1 好@12 -> 号", u8"1.5.1 了@15 -> 啦", u8"1.5.1 ，@18 -> 。"}), got);
    ASSERT_EQ(4u, agent.m_vecQOBResult.size());
    EXPECT_EQ((std::vector<unsigned int>{6}), agent.m_vecQOBResult[0].vecSelectedOffset);
    EXPECT_EQ((std::vector<unsigned int>{7}), agent.m_vecQOBResult[0].vecSelectedParaId);
}

TEST_F(CheckTest, RunBoundsAndTheEndMarker)
{
    service.SetHandler([](const std::string& sRequest) {
        const bool bStop = qvtest::HttpBody(sRequest).find(u8"停") != std::string::npos;
        return ServiceReply::Http(200, bStop ? u8R"({"pred_sentences":[{"detail":[{"org":"停","revise":"挺"}]}]})"
                                             : u8R"({"pred_sentences":[{"detail":[{"org":"走","revise":"跑"}]}]})");
    });
    // A run at the paragraph's start has no context; a run still open at the
    // end is sent; a lone single character is not.
    EXPECT_EQ((std::vector<std::string>{u8"1.5.1 走@3 -> 跑"}), Check(u8"我/r 走/v", false, true));
    Check(u8"我/r 走/v 路线/n 他/r", false, true);
    EXPECT_EQ((std::vector<std::string>{u8"我走", u8"我走路线"}), Asked());
    // A correction beyond the start of the ending token is dropped.
    EXPECT_EQ(std::vector<std::string>{}, Check(u8"我们/r 好/a 吗/y 走走停停/v", false, true));
    EXPECT_EQ(u8"我们好吗走走停停", Asked().back());
}

TEST_F(CheckTest, FailingServiceLeavesTheRestOfTheCheck)
{
    service.SetHandler([](const std::string&) { return ServiceReply::Http(500, "down", "text/plain"); });
    EXPECT_EQ((std::vector<std::string>{u8"99.3 ，@9 -> ??"}), Check(u8"按/v 装/v 好/a ，/wd ，/wd 了/y", true, true));
    EXPECT_EQ(1u, Asked().size());
}

}  // namespace
