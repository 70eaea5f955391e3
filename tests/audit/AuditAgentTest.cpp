// The audit agent on a document read as pre-tagged text: findings from
// rule hits, the commands, the template key values, a report type without
// rules and the tuple uniqueness check.

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "../qob/QOBAgentFixture.h"
#include "AuditFixture.h"
#include "Docx/DocxParser.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOBAgent.h"
#include "Utility/Settings.h"

namespace {

using audittest::Gbk;
using audittest::Org;
using qobtest::Item;
using qobtest::PlainOf;

// Tuples sort by the id as text, so "1.5.4" comes before "11.1" and "11.1" before "2.3.1"; the
// expected lists follow that order.
typedef std::tuple<std::string, uint32_t, std::string, std::string> Finding;  // id, paragraph, old, new

// Feeds the agent a document built in memory. Para stores the plain text in the document and the
// tagged form in mapTagged; Run hands the agent a tagger that looks the plain text up there, so
// the rules see exactly the word classes written in the test.
class AuditAgentDoc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch is global, so TearDown turns it on again for the tests that run later.
        g_bPunctionCheck = false;
        std::filesystem::create_directories(dir.Path() + "/unpack");
        doc.m_sPath = dir.Path() + "/unpack";
        doc.m_sFilename = "report";
        doc.m_nReportType = 1;
    }
    void TearDown() override { g_bPunctionCheck = true; }

    // A body paragraph read as its tagged form.
    void Para(uint32_t nId, const std::string& sTagged)
    {
        _tParagraph p;
        p.id = nId;
        p.text = PlainOf(sTagged);
        // Two paragraphs with the same plain text share one entry, and the later tagged form then
        // serves both.
        mapTagged[p.text] = sTagged;
        _tParaIndex loc;
        // Read before AddOnePara, while the size is still the position the new paragraph will
        // take: 0 for the first one.
        loc.para_index = static_cast<uint32_t>(doc.m_vecParagraph.size());
        doc.m_mapParaId2Index[nId] = loc;
        doc.AddOnePara(p);
    }
    std::vector<Finding> Run(CAudit& audit, const char* sOrganization = nullptr)
    {
        CAuditAgent agent(&audit);
        // A text without a tagged form comes back as one word of class x instead of failing. The
        // lambda captures the fixture, which outlives the local agent.
        agent.m_pQOBAgent->SetTagger([this](const std::string& s) {
            auto it = mapTagged.find(s);
            return it != mapTagged.end() ? it->second : s + "/x";
        });
        // Emptied first because a test may call Run more than once. The full findings stay in the
        // member for checks on fields that Finding leaves out, such as new_para_id.
        findings = CCheckResult();
        agent.Check(&doc, &findings, 0, sOrganization, false);
        std::vector<Finding> v;
        for (const _tCheckResult& f : findings.m_vecResult) v.emplace_back(f.error_id, f.para_id, f.org_str, f.new_str);
        std::sort(v.begin(), v.end());
        return v;
    }

    // Declared first and therefore destroyed last, after the document whose m_sPath points into
    // it.
    qvtest::TempDir dir;
    CDocxParser doc;
    CCheckResult findings;
    std::map<std::string, std::string> mapTagged;
};

TEST_F(AuditAgentDoc, HitsAndCommandsGiveFindings)
{
    CAudit audit(dir.Path().c_str(), 1);
    std::string sItems =
        Item("1", u8"{[单位;乙方]}{[/nt]}s", "extract", "text", u8"company|单位名称") +
        Item("2", u8"{[日期]}{[/t]}s", "extract", "text", u8"sign_date|签订日期") +
        Item("3", u8"{[身份证]}{[/m]}s", "extract", "text", u8"person|身份证号") +
        Item("4", u8"{[数量]}{[/m]}s", "extract", "text", u8"count|数量") +
        Item("5", u8"{[金额]}{[/m]}s", "extract", "text", u8"contract_fee|合同金额") +
        Item("6", u8"{[大写]}{[/m]}s", "extract", "text", u8"contract_feebig|大写金额") +
        Item("7", u8"{[项目]}{[/nz]}s", "extract", "text", u8"project|项目名称") +
        Item("8", u8"{[机构]}{[/nt]}s", "extract", "text", "qob_organization") +
        Item("9", u8"{[错字]}s", "update", "text", u8"正字;2.3.1") + Item("10", u8"{[别字]}s", "update", "text", u8"正字;abc") +
        Item("11", u8"{[多余]}s", "delete", "text", "4.2") + Item("12", u8"{[缺字]}s", "insert", "text", u8"补上");
    // The keys must exist before Org2Audit runs, since a field list keeps only the names already
    // known.
    ASSERT_EQ(1, audit.m_pQOB->ImportRuleFromMem(&sItems[0], true));
    for (const auto& rule : std::vector<_tAuditRuleOrg>{
             Org("1", "audit_unique", "company"), Org("2", "audit_date", "sign_date"),
             Org("3", "audit_person_id", "person"), Org("4", "audit_num_check", "count"),
             Org("5", "audit_num_chinese", "contract_fee"), Org("6", "audit_not_null", "project;company", "1.1.1")})
        ASSERT_EQ(1, audit.Org2Audit(rule));
    ASSERT_EQ(1, audit.Save());  // the not-null checks take effect when stored

    // Rule 1 accepts 单位 or 乙方 before the name, so paragraphs 10 and 20 both give a company. The
    // first value is the standard, and the differing one in paragraph 20 is reported.
    Para(10, u8"单位/n 甲乙科技有限公司/nt");
    Para(20, u8"乙方/n 甲乙科技公司/nt");
    Para(30, u8"日期/n 2023年2月30日/t");
    // The last digit does not fit the GB 11643 check sum: the first 17 digits weigh 174, 174 mod
    // 11 is 9, and 9 calls for a final 3, not 4.
    Para(40, u8"身份证/n 110101199003071234/m");
    Para(50, u8"数量/n 一百二十/m");
    Para(60, u8"金额/n 12000.5/m 元/q");
    Para(70, u8"大写/n 壹万贰仟元整/m");
    // An update rule's second argument becomes the error id when it looks like 2.3.1; abc does
    // not, so 1.5.1 is used. The delete rule's argument 4.2 is its id, and the insert rule, which
    // names none, gets 1.5.4.
    Para(80, u8"错字/n 别字/n 多余/n 缺字/n");
    Para(90, u8"机构/n 某某研究院/nt");

    // The list "project;company" has one argument, so 1.1.1 belongs to project, the key that no
    // paragraph supplies. Company has values and gives no not-null finding.
    const std::vector<Finding> expected = {
        {"1.1.1", kWholeDocument, "", u8"项目名称"},  // project left out
        {"1.2.4", 50, u8"一百二十", "120"},
        {"1.5.1", 80, u8"别字", u8"正字"},
        {"1.5.4", 80, u8"缺字", u8"补上"},
        {"11.1", 60, "12000.5", "12000"},
        {"2.3.1", 80, u8"错字", u8"正字"},
        {"3.1", 20, u8"甲乙科技公司", u8"甲乙科技有限公司"},
        {"4.2", 80, u8"多余", ""},
        {"99.1", 30, u8"2023年2月30日", ""},
        {"99.2", 40, "110101199003071234", ""},
    };
    EXPECT_EQ(expected, Run(audit));
    for (const _tCheckResult& f : findings.m_vecResult) {
        if (f.error_id == "3.1") {
            EXPECT_EQ(3, f.revise_type);
            EXPECT_EQ(10u, f.new_para_id);
            // The text is the paragraph's plain form, its words joined without tags or blanks.
            EXPECT_EQ(u8"乙方甲乙科技公司", f.text);
        }
        if (f.error_id == "11.1") {
            EXPECT_EQ(70u, f.new_para_id);
        }
    }
    EXPECT_EQ(u8"某某研究院", doc.m_keyValOrganization.key_value);
    // A name passed by the caller wins over the one extracted from paragraph 90.
    Run(audit, u8"指定单位");
    EXPECT_EQ(u8"指定单位", doc.m_keyValOrganization.key_value);
}

TEST_F(AuditAgentDoc, NoRulesNoFindings)
{
    CAuditAgent agent(nullptr);
    std::vector<_tKeyVal> vecStandards(2);
    agent.GetStandards(vecStandards);
    EXPECT_EQ(2u, vecStandards.size());
    agent.Check(&doc, &findings, 0, nullptr, false);
    EXPECT_TRUE(findings.m_vecResult.empty());
}

TEST_F(AuditAgentDoc, ThesesGetThePaperCheck)
{
    CAudit audit(dir.Path().c_str(), 7);
    ASSERT_EQ(1, audittest::ImportKeys(audit, {"paper_keyword_cn"}));
    Para(10, u8"正文/n");
    int nCalls = 0;
    // The hook is global and the replacement refers to the local nCalls, so the old one must be
    // put back before the test ends.
    const auto before = AuditHooks().paperParse;
    AuditHooks().paperParse = [&](CDocxParser*, CQOBAgent* pAgent, CCheckResult*) { nCalls += pAgent != nullptr; };
    for (int nType : {1, 6, 7}) {
        doc.m_nReportType = nType;
        Run(audit);
    }
    // Of the three types only 6 and 7 reach the paper check; the document's type decides, as the
    // rule set is the same in each round.
    EXPECT_EQ(2, nCalls);
    // By default the paper check reports the parts a thesis lacks.
    AuditHooks().paperParse = before;
    // The document still has type 7 from the last round of the loop.
    Run(audit);
    EXPECT_FALSE(findings.m_vecResult.empty());
    for (const _tCheckResult& f : findings.m_vecResult) EXPECT_EQ("12.1", f.error_id);
}

TEST_F(AuditAgentDoc, NotNullAndNumberChecksOnSingleValues)
{
    CAudit audit(dir.Path().c_str(), 1);
    ASSERT_EQ(1, audittest::ImportKeys(audit, {u8"a|甲项", u8"b|乙项", u8"c|丙项", "n"}));
    // The single argument 1.1 goes to a, the first field; b and c fall back to 12.1, which is why
    // the missing c is reported under that id.
    ASSERT_EQ(1, audit.Org2Audit(Org("1", "audit_not_null", "a;b;c", "1.1")));
    ASSERT_EQ(1, audit.Org2Audit(Org("2", "audit_num_check", "n")));
    ASSERT_EQ(1, audit.Save());
    const int a = audit.GetFieldID("a"), b = audit.GetFieldID("b"), n = audit.GetFieldID("n");
    // One empty value is reported where it stands, two empty values are
    // not, a key without value is reported for the whole document; a text
    // that is a digit or reads below one gives no number finding.
    const struct {
        std::vector<_tKeyVal> values;
        std::vector<Finding> expected;
    } cases[] = {
        {{_tKeyVal(a, "", 5, 2, "", ""), _tKeyVal(b, "", 6, 0, "", ""), _tKeyVal(b, "", 7, 0, "", "")},
         {{"1.1", 5, "", u8"甲项"}, {"12.1", kWholeDocument, "", u8"丙项"}}},
        {{_tKeyVal(a, "x", 5, 2, "", ""), _tKeyVal(b, "y", 6, 0, "", ""), _tKeyVal(n, "75", 8, 0, "", ""),
          _tKeyVal(n, u8"零", 9, 0, "", "")},
         {{"12.1", kWholeDocument, "", u8"丙项"}}},
    };
    for (const auto& tc : cases) {
        CAuditAgent agent(&audit);
        agent.m_pQOBAgent->m_vecSingleKeyVal = tc.values;
        findings = CCheckResult();
        // CheckAllData takes no result argument, so the place for its findings is set by hand. The
        // values are set by hand too, and no document is read.
        agent.m_pCheckResult = &findings;
        agent.CheckAllData();
        std::vector<Finding> v;
        for (const _tCheckResult& f : findings.m_vecResult) v.emplace_back(f.error_id, f.para_id, f.org_str, f.new_str);
        // Unlike in Run the findings are not sorted, so their order is compared as well.
        EXPECT_EQ(tc.expected, v);
        for (const _tCheckResult& f : findings.m_vecResult)
            if (f.para_id == 5) EXPECT_EQ(2u, f.offset);
    }
}

TEST_F(AuditAgentDoc, TupleUniquenessComparesGroupsAfterSorting)
{
    CAudit audit(dir.Path().c_str(), 1);
    ASSERT_EQ(1, audittest::ImportKeys(audit, {"name", "id"}));
    ASSERT_EQ(1, audit.Org2Audit(Org("1", "audit_unique_tuple", "name;id")));
    // The rule is accepted, but with nothing beside the name to compare it adds no finding to the
    // one counted below.
    ASSERT_EQ(1, audit.Org2Audit(Org("2", "audit_unique_tuple", "name")));  // fewer than two fields
    const int nName = audit.GetFieldID("name"), nId = audit.GetFieldID("id");
    CAuditAgent agent(&audit);
    const auto tuple = [&](const char* sName, const char* sId, uint32_t nPara) {
        return TUPLE{_tKeyVal(nName, sName, nPara, 0, "", ""), _tKeyVal(nId, sId, nPara, 4, "", "")};
    };
    // Sorting brings the two "Li 1" tuples together ahead of "Li 2", so only paragraph 2 differs
    // from the group's first tuple and a single finding results.
    agent.m_pQOBAgent->m_vecTuple = {tuple("Li", "1", 1), tuple("Li", "2", 2), tuple("Li", "1", 3)};
    // A single value never runs the tuple check.
    agent.m_pQOBAgent->m_vecSingleKeyVal = {_tKeyVal(nName, "Li", 9, 0, "", "")};
    agent.m_pCheckResult = &findings;
    agent.CheckAllData();
    ASSERT_EQ(1u, findings.m_vecResult.size());
    const _tCheckResult& f = findings.m_vecResult[0];
    EXPECT_EQ("3.1", f.error_id);
    EXPECT_EQ("2", f.org_str);
    EXPECT_EQ(2u, f.para_id);
    EXPECT_EQ("1", f.new_str);
    // The message carries the tuple taken as the standard, its values joined by a blank.
    EXPECT_EQ("Li 1", f.error_msg);
    EXPECT_EQ(3, f.revise_type);
}

}  // namespace
