// The expression evaluator over fixed values: verdicts, findings, the
// tolerance, the membership tests, sum, integer and the refused shapes.

#include <map>

#include "AuditFixture.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOBAgent.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace {

using namespace audittest;

// Puts an agent and a four-key rule set over hand-made values. A test calls Values to lay out the
// document, then Eval to compile a rule and run it against the value of a; the verdict is the
// return value and the details land in findings.
class AuditExpression : public ::testing::Test {
protected:
    // Keys must exist before a rule naming them is compiled. A fatal failure here makes the
    // framework skip the test body.
    void SetUp() override { ASSERT_EQ(1, ImportKeys(audit, {"a", "b", "c", "d"})); }

    // The values of the document: one per key, each in its own paragraph.
    void Values(const std::map<std::string, std::string>& values)
    {
        // Without the reset, a value left by the previous case could stand in for a key this case
        // omits, as d is omitted for "a = d".
        agent.m_pQOBAgent->Reset();
        // std::map iterates in key order, so a, b and c get paragraphs 10, 11 and 12 however a
        // case lists them.
        uint32_t nPara = 10;
        for (const auto& kv : values)
            agent.m_pQOBAgent->m_vecSingleKeyVal.emplace_back(audit.GetFieldID(kv.first), kv.second, nPara++, 3, "",
                                                              "");
    }
    // Evaluates sRule (compiled on first use) for the value of a.
    int Eval(const std::string& sRule, int nType = 1)
    {
        // The same rule text recurs with other values, so each text is compiled once. Compiling it
        // again would be a duplicate, the rule count would not rise and the check below would
        // fail.
        auto it = mapRules.find(sRule);
        if (it == mapRules.end()) {
            // New rules go to the end, so the count before compiling is the index of the new rule,
            // and it serves as the rule's number too.
            const size_t nBefore = audit.m_nAuditRuleCount;
            audit.Org2Audit(Org(std::to_string(nBefore), sRule, "", "broken rule"));
            EXPECT_EQ(nBefore + 1, audit.m_nAuditRuleCount) << sRule;
            it = mapRules.emplace(sRule, static_cast<int>(nBefore)).first;
        }
        // Starting from an empty result lets the tests count the findings of this one evaluation.
        findings = CCheckResult();
        agent.m_pCheckResult = &findings;
        agent.m_nRuleID = it->second;
        // The trigger is the value of a even when the rule starts with another key, so every case
        // has to supply a.
        _tKeyVal trigger;
        agent.m_pQOBAgent->GetKeyValue(audit.GetFieldID("a"), trigger, 0, -1);
        return agent.CheckLogicExpression(trigger, nType);
    }

    // Members are built in declaration order: the folder must come before the audit that takes its
    // path, and the audit before the agent that takes its address.
    qvtest::TempDir dir;
    CAudit audit{dir.Path().c_str(), 3};
    CAuditAgent agent{&audit};
    CCheckResult findings;
    std::map<std::string, int> mapRules;
};

TEST_F(AuditExpression, VerdictsAndFindings)
{
    // An empty new string is a real expectation, a finding that offers no replacement, so "no
    // finding" needs a marker of its own.
    const std::string kNone = "-";  // no finding
    // nResult is 1 whenever the rule could be evaluated, broken or not; a negative value means it
    // was refused. Precedence shows in the numbers: with 1, 2 and 3, a + b * c is 7, while working
    // from left to right would give 9. So d = 7 passes and d = 9 is corrected to 7.00.
    const struct {
        std::string sRule;
        std::map<std::string, std::string> values;
        int nResult;
        std::string sNew;  // the finding's new string, or kNone
        std::string sOrg;  // the value it points at
    } cases[] = {
        // Shapes one reduction per operator already evaluates.
        {"a + b = c", {{"a", "10"}, {"b", "20"}, {"c", "30"}}, 1, kNone, ""},
        {"a + b = c", {{"a", "10"}, {"b", "20"}, {"c", "31"}}, 1, "30.00", "31"},
        // A figure's unit is not part of what the correction replaces.
        {"a + b = c", {{"a", "10"}, {"b", "20"}, {"c", u8"31.5万"}}, 1, "30.00", "31.5"},
        {"a > 0 and b", {{"a", "10"}, {"b", "0"}}, 1, "", "0"},
        {"a - b >= c", {{"a", "10"}, {"b", "20"}, {"c", "-10"}}, 1, kNone, ""},
        // Shapes that need precedence.
        {"c = a + b", {{"a", "10"}, {"b", "20"}, {"c", "31"}}, 1, "30.00", "31"},
        {"c = a + b", {{"a", "10"}, {"b", "20"}, {"c", "30"}}, 1, kNone, ""},
        {"a > 0 and b > 0", {{"a", "10"}, {"b", "-5"}}, 1, "0.00", "-5"},
        {"a > 0 and b > 0", {{"a", "10"}, {"b", "5"}}, 1, kNone, ""},
        {"a > 0 or b > 0", {{"a", "-1"}, {"b", "5"}}, 1, kNone, ""},
        {"not a = b", {{"a", "10"}, {"b", "10"}}, 1, "", "10"},
        {"not a = b", {{"a", "10"}, {"b", "20"}}, 1, kNone, ""},
        {"(a + b) * 2 = c", {{"a", "10"}, {"b", "20"}, {"c", "60"}}, 1, kNone, ""},
        {"(a + b) * 2 = c", {{"a", "10"}, {"b", "20"}, {"c", "61"}}, 1, "60.00", "61"},
        {"a + b * c = d", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "7"}}, 1, kNone, ""},
        {"a + b * c = d", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "9"}}, 1, "7.00", "9"},
        {"a - b - c = d", {{"a", "10"}, {"b", "3"}, {"c", "2"}, {"d", "5"}}, 1, kNone, ""},
        {"c = (a + b)", {{"a", "10"}, {"b", "20"}, {"c", "30"}}, 1, kNone, ""},
        // The tolerance is 0.009 (values read in single precision).
        {"a = b", {{"a", "10.004"}, {"b", "10"}}, 1, kNone, ""},
        {"a > b", {{"a", "10.004"}, {"b", "10"}}, 1, "10.00", "10"},
        {"a > b", {{"a", "10.01"}, {"b", "10"}}, 1, kNone, ""},
        {"a = b", {{"a", "10.01"}, {"b", "10"}}, 1, "10.01", "10"},
        {"a = 50%", {{"a", "0.5"}}, 1, kNone, ""},
        {"a != 50%", {{"a", "0.5"}}, 1, "0.50", "0.5"},
        // .5 is text: no value for the relation.
        {"a = .5", {{"a", "0.5"}}, -6, kNone, ""},
        // Membership: "in" ignores ASCII case, "substr" does not.
        {"a in [x y]", {{"a", "X"}}, 1, kNone, ""},
        {"a in [x y]", {{"a", "Y"}}, 1, kNone, ""},
        {"a in [x y]", {{"a", "z"}}, 1, "", "z"},
        {"a not_in [x y]", {{"a", "Y"}}, 1, "", "Y"},
        {"a substr [ab]", {{"a", "cab"}}, 1, kNone, ""},
        {"a substr [ab]", {{"a", "CAB"}}, 1, "", "CAB"},
        {"a not_substr [ab]", {{"a", "CAB"}}, 1, kNone, ""},
        {"a in [1 2] and b > 0", {{"a", "2"}, {"b", "1"}}, 1, kNone, ""},
        // integer reads numbers and numerals.
        {"integer(a) = 12", {{"a", "12"}}, 1, kNone, ""},
        {"integer(a) = 12", {{"a", "12.0"}}, 1, kNone, ""},
        {"integer(a) = 12", {{"a", u8"十二"}}, 1, kNone, ""},
        {"integer(a) = 12", {{"a", u8"十三"}}, 1, "12.00", u8"十三"},
        {"integer(a) = 12", {{"a", "abc"}}, -3, kNone, ""},
        // Refused: no finding.
        {"a / b = c", {{"a", "1"}, {"b", "0"}, {"c", "1"}}, -4, kNone, ""},
        {"c = a / b", {{"a", "1"}, {"b", "0"}, {"c", "1"}}, -6, kNone, ""},
        {"a = d", {{"a", "1"}}, -5, kNone, ""},
        {"a = zz", {{"a", "1"}}, -6, kNone, ""},
        {"a b", {{"a", "1"}, {"b", "1"}}, -7, kNone, ""},
        {"c = (a + b", {{"a", "10"}, {"b", "20"}, {"c", "30"}}, -7, kNone, ""},
        {"a + b) = c", {{"a", "10"}, {"b", "20"}, {"c", "30"}}, -4, kNone, ""},
        {"a in x y", {{"a", "x"}}, -1, kNone, ""},
        {"audit_unique a", {{"a", "1"}}, -7, kNone, ""},
        {"sum(a) = 1", {{"a", "1"}}, -2, kNone, ""},
    };
    for (const auto& tc : cases) {
        Values(tc.values);
        EXPECT_EQ(tc.nResult, Eval(tc.sRule)) << tc.sRule;
        // Rules that hold and rules that are refused both end here, as neither may leave a
        // finding.
        if (tc.sNew == kNone) {
            EXPECT_TRUE(findings.m_vecResult.empty()) << tc.sRule;
            continue;
        }
        // Guards the access to element 0 below; a failure ends the test with the remaining cases
        // not run.
        ASSERT_EQ(1u, findings.m_vecResult.size()) << tc.sRule;
        const _tCheckResult& f = findings.m_vecResult[0];
        EXPECT_EQ("1000", f.error_id) << tc.sRule;
        EXPECT_EQ(tc.sNew, f.new_str) << tc.sRule;
        EXPECT_EQ(tc.sOrg, f.org_str) << tc.sRule;
        EXPECT_EQ("broken rule", f.error_msg) << tc.sRule;
    }
    // The last error text is GBK, also where it quotes a value.
    Values({{"a", "1"}, {"d", u8"乙"}});
    // Only single values are set, no table, so sum is refused with -2. The message ends with the
    // value of d, not with the "1" of a.
    EXPECT_EQ(-2, Eval("d in [x] or sum(a) = 1"));
    EXPECT_EQ("sum operator must be process table " + Gbk(u8"乙"), g_sLastErrorMessage.str());
}

TEST_F(AuditExpression, FindingPointsAtTheDocumentSide)
{
    // 10 + 20 is 30, so c = 31 breaks the rule. The trigger is a, yet the finding must carry the
    // position of c.
    Values({{"a", "10"}, {"b", "20"}, {"c", "31"}});
    EXPECT_EQ(1, Eval("c = a + b"));
    ASSERT_EQ(1u, findings.m_vecResult.size());
    const _tCheckResult& f = findings.m_vecResult[0];
    const uint32_t nParaC = 12;  // a, b, c in paragraphs 10, 11, 12
    EXPECT_EQ(nParaC, f.para_id);
    EXPECT_EQ(3u, f.offset);
    EXPECT_EQ(1, f.revise_type);
    // c is the third key imported in SetUp, hence id 2; reordering the keys there changes this
    // number.
    EXPECT_EQ(2, f.field_id);
}

TEST_F(AuditExpression, SumOncePerTable)
{
    const int a = audit.GetFieldID("a"), c = audit.GetFieldID("c");
    audit.Org2Audit(Org("1", "sum(a) = c", "", "sum broken"));
    // Builds a table of one column: each string becomes a row holding a single value of a, in
    // paragraphs from 100 upwards.
    const auto table = [&](std::vector<std::string> vecA) {
        TABLE t;
        uint32_t nPara = 100;
        for (const std::string& s : vecA) t.push_back({_tKeyVal(a, s, nPara++, 0, "", "")});
        return t;
    };
    // The first table adds up to 10 + 20 + 5 = 35, so a total of 35 satisfies it and 36 does not.
    const struct {
        std::string sTotal;
        size_t nFindings;
    } cases[] = {{"35", 0}, {"36", 1}};
    for (const auto& tc : cases) {
        agent.m_pQOBAgent->Reset();
        agent.m_pQOBAgent->m_vecSingleKeyVal.emplace_back(c, tc.sTotal, 1, 0, "", "");
        agent.m_pQOBAgent->m_vecTable = {table({"10", "20", "5"}), table({"1", "2"})};
        findings = CCheckResult();
        agent.m_pCheckResult = &findings;
        // Only one capture may be active at a time. It is closed before the assertion that can
        // leave the loop early.
        testing::internal::CaptureStdout();
        agent.CheckAllData();
        // The progress text shows that all three rows and then both rows were visited, although
        // sum yields at most one finding per table.
        EXPECT_EQ("Tuple 1/3\rTuple 2/3\rTuple 3/3\r\nTuple 1/2\rTuple 2/2\r\n", testing::internal::GetCapturedStdout());
        // The second table sums to 3: one finding for it whatever the total.
        ASSERT_EQ(tc.nFindings + 1, findings.m_vecResult.size()) << tc.sTotal;
        std::vector<std::string> vecNew;
        for (const _tCheckResult& f : findings.m_vecResult) vecNew.push_back(f.new_str);
        // Findings follow table order: the correction for the first table, when there is one,
        // precedes the 3.00 of the second.
        if (tc.nFindings) EXPECT_EQ((std::vector<std::string>{"35.00", "3.00"}), vecNew);
        else EXPECT_EQ((std::vector<std::string>{"3.00"}), vecNew);
    }
}

}  // namespace
