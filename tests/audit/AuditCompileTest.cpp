// Compiling audit rule texts into units, not-null checks, the duplicate
// test, the inverted index and the way back to text.

#include "AuditFixture.h"

namespace {

using namespace audittest;

// Compiles rule texts against five known keys and compares the result as plain triples. GoogleTest
// builds a new fixture for each test, so stored rules, not-null checks and the index start empty
// every time.
class AuditCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 盵 ends in the byte "[" in GBK, 癩 in "]".
        ASSERT_EQ(1, ImportKeys(audit, {"a", "b", "c", "d", u8"盵号|盵号名"}));
        // The ids are looked up because the import assigns them; the expected units and the index
        // positions are built on them.
        a = audit.GetFieldID("a");
        b = audit.GetFieldID("b");
        c = audit.GetFieldID("c");
        d = audit.GetFieldID("d");
        bracket = audit.GetFieldID(Gbk(u8"盵号"));
        ASSERT_GE(a, 0);
        ASSERT_GE(bracket, 0);
    }
    std::vector<U> Compile(const std::string& sRule)
    {
        _tAuditRule rule;
        audit.ParseRule(sRule.c_str(), rule);
        // The rule keeps its unit count beside the list, and the two must agree.
        EXPECT_EQ(rule.rules.size(), rule.rules_count);
        return Units(audit, rule);
    }
    // The first number is the unit's kind: 1 command, 2 field, 3 operator, bracket or function, 4
    // comparison, 5 logic word, 6 literal. The second is its code, and only a literal carries
    // text.
    static U F(int id) { return {2, id, ""}; }
    static U O(int v) { return {3, v, ""}; }
    static U R(int v) { return {4, v, ""}; }
    static U G(int v) { return {5, v, ""}; }
    static U C(int v) { return {1, v, ""}; }
    static U L(const std::string& s) { return {6, 0, s}; }

    // Must stand before audit, whose initializer calls dir.Path(); members are initialized in the
    // order of declaration.
    qvtest::TempDir dir;
    CAudit audit{dir.Path().c_str(), 3};
    int a = -1, b = -1, c = -1, d = -1, bracket = -1;
};

TEST_F(AuditCompile, RuleTextsToUnits)
{
    const std::string sTrail5D = Gbk(u8"癩");
    // Blanks between "<" and "=" do not matter, while "==" stays two units of code 100 and a lone
    // "!" vanishes. A name that is no key, such as zz, becomes a literal instead of an error.
    const struct {
        std::string sRule;
        std::vector<U> units;
    } cases[] = {
        {"a!=b", {F(a), R(105), F(b)}},
        {"a <= b", {F(a), R(104), F(b)}},
        {"a < = b", {F(a), R(104), F(b)}},
        {"a >= b", {F(a), R(103), F(b)}},
        {"a==b", {F(a), R(100), R(100), F(b)}},
        {"a ! b", {F(a), F(b)}},
        // A leading bracket gives its unit.
        {"(a+b)*2=c", {O(5), F(a), O(1), F(b), O(6), O(3), L("2"), R(100), F(c)}},
        {"[a]", {O(7), F(a), O(8)}},
        // GBK characters are read whole: neither trail byte splits a word.
        {Gbk(u8"盵号>0"), {F(bracket), R(101), L("0")}},
        {Gbk(u8"盵号|盵号名 >0"), {F(bracket), R(101), L("0")}},
        {"a in [" + sTrail5D + " y]", {F(a), O(9), O(7), L(sTrail5D), L("y"), O(8)}},
        // Quotes are dropped and do not protect a blank; "" is no unit.
        {"a in [\"x y\" \"\"]", {F(a), O(9), O(7), L("x"), L("y"), O(8)}},
        // An attribute name in quotes is a literal.
        {"b in [\"a\" \"c|x\"]", {F(b), O(9), O(7), L("a"), L("c|x"), O(8)}},
        {"a > 0 AND b And c or NOT d", {F(a), R(101), L("0"), G(1000), F(b), G(1000), F(c), G(1001), G(1002), F(d)}},
        {"sum(a)=c", {O(13), O(5), F(a), O(6), R(100), F(c)}},
        {"INTEGER(a) = 12", {O(14), O(5), F(a), O(6), R(100), L("12")}},
        {"a not_in [x];b substr [y]", {F(a), O(10), O(7), L("x"), O(8), F(b), O(11), O(7), L("y"), O(8)}},
        {"a / b - c\r\n", {F(a), O(4), F(b), O(2), F(c)}},
        {"audit_unique", {C(1)}},
        {"Audit_Date", {C(7)}},
        // A command with further words compiles to nothing.
        {"audit_unique a", {}},
        {"zz = 1.5", {L("zz"), R(100), L("1.5")}},
    };
    for (const auto& tc : cases) EXPECT_EQ(tc.units, Compile(tc.sRule)) << tc.sRule;
    // Compiled once more because the table goes on after this rule, and the message must be the
    // one this rule leaves.
    Compile("audit_unique a");
    EXPECT_EQ("Only One QOB audit command is permitted. See audit_unique a", g_sLastErrorMessage.str());
}

TEST_F(AuditCompile, FieldsAndVocabulary)
{
    // Only the part before the bar selects the field.
    EXPECT_EQ(a, audit.GetFieldID("a|whatever"));
    // Reserved words have ids from -100 downwards, so they cannot collide with keys, whose ids
    // start at 0, nor with -1 for an unknown name. Letter case is ignored.
    EXPECT_EQ(-100, audit.GetFieldID("Same_Tuple"));
    EXPECT_EQ(-103, audit.GetFieldID("same_section"));
    EXPECT_EQ("same_col", audit.GetFieldStr(-101));
    EXPECT_EQ(Gbk(u8"盵号|盵号名"), audit.GetFieldStr(bracket));
    EXPECT_EQ("", audit.GetFieldStr(-1));
    EXPECT_EQ("", audit.GetFieldStr(10000));
    EXPECT_EQ(8, audit.GetCmdID("AUDIT_PERSON_ID"));
    EXPECT_EQ(-1, audit.GetCmdID("audit_other"));
    EXPECT_EQ("", audit.GetCmdStr(9));

    std::vector<int> ids;
    // Blanks and line ends are trimmed and empty entries skipped. The unknown zz is left out and
    // named in the error message, but the entries after it are still read.
    audit.ParseFields(" a;;zz; b\r\n;same_para;", ids);
    EXPECT_EQ((std::vector<int>{a, b, -102}), ids);
    EXPECT_EQ("zz is not valid field name or reserved words, ", g_sLastErrorMessage.str());
    // The list is emptied on each call, so a and b from before are gone; a name in quotes is not
    // taken as a field.
    audit.ParseFields("\"a\";c", ids);
    EXPECT_EQ((std::vector<int>{c}), ids);

    // Levels: brackets and words 1, * / 3, + - 4, comparisons 6, = != 7,
    // not 8, and 9, or 10, anything else 100.
    const std::pair<int, int> levels[] = {{5, 1}, {14, 1}, {3, 3}, {2, 4}, {104, 6}, {105, 7},
                                          {1002, 8}, {1000, 9}, {1001, 10}, {0, 100}, {-1, 100}};
    for (const auto& l : levels) EXPECT_EQ(l.second, audit.GetOpLevel(l.first)) << l.first;
}

TEST_F(AuditCompile, NotNullRulesBecomeChecks)
{
    EXPECT_EQ(1, audit.Org2Audit(Org("1", "audit_not_null", "a;b;c", "1.2")));
    // Arguments are paired with the fields that remain: zz drops out first, so c becomes the
    // second field and takes "2", not "3".
    EXPECT_EQ(1, audit.Org2Audit(Org("2", "audit_not_null", "a;zz;c", "1;2;3")));
    // Not-null rules live only in the two parallel lists read below, not among the counted audit
    // rules.
    EXPECT_EQ(0u, audit.m_nAuditRuleCount);
    std::vector<std::pair<int, std::string>> pairs;
    for (size_t i = 0; i < audit.m_vecFieldNotNULL.size(); ++i)
        pairs.emplace_back(audit.m_vecFieldNotNULL[i], audit.GetPoolStr(audit.m_vecFieldNotNullArgu[i]));
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{a, "1.2"}, {b, "12.1"}, {c, "12.1"}, {a, "1"}, {c, "2"}}),
              pairs);
}

TEST_F(AuditCompile, DuplicatesCompareUnitsFieldsAndLiteralTexts)
{
    EXPECT_EQ(1, audit.Org2Audit(Org("1", "a + b = c")));
    // Blanks leave no units, so this equals rule 1 and is refused with -1.
    EXPECT_EQ(-1, audit.Org2Audit(Org("2", "a+b=c", "", "", "again")));
    EXPECT_EQ("RuleNo2:again is already exists and cannot be added, see Rule 1", g_sLastErrorMessage.str());
    // Another field list makes another rule; a literal compares by its text.
    EXPECT_EQ(1, audit.Org2Audit(Org("3", "a + b = c", "d")));
    EXPECT_EQ(1, audit.Org2Audit(Org("4", "a = 5")));
    // Quotes are dropped on compiling, so "5" and 5 are the same literal.
    EXPECT_EQ(-1, audit.Org2Audit(Org("5", "a = \"5\"")));
    EXPECT_EQ(1, audit.Org2Audit(Org("6", "a = 6")));
    // Rules 1, 3, 4 and 6 were stored.
    EXPECT_EQ(4u, audit.m_nAuditRuleCount);
}

TEST_F(AuditCompile, IndexListsFieldsThenFirstRuleField)
{
    // Entry 0 stands twice under b, once from the field list and once as the first field of the
    // rule text. It stands once under a, which is only second in the text; same_tuple has a
    // negative id and gets no slot.
    audit.Org2Audit(Org("1", "b > a", "a;same_tuple;b"));  // b listed twice
    audit.Org2Audit(Org("2", "c = 1"));
    audit.Org2Audit(Org("3", "audit_unique", "d"));
    ASSERT_TRUE(audit.HasIndex());
    const auto list = [&](int id) {
        const _tAuditIndex& e = audit.m_pIndex[id];
        // Only the first df entries are in use; max_df is the room in the list.
        return std::vector<int>(e.pData.begin(), e.pData.begin() + e.df);
    };
    EXPECT_EQ((std::vector<int>{0}), list(a));
    EXPECT_EQ((std::vector<int>{0, 0}), list(b));
    EXPECT_EQ((std::vector<int>{1}), list(c));
    EXPECT_EQ((std::vector<int>{2}), list(d));

    // The list grows by 100 when its next entry would fill it.
    for (int i = 0; i < 98; ++i) audit.Org2Audit(Org("n" + std::to_string(i), "c > " + std::to_string(i + 10)));
    EXPECT_EQ(99, audit.m_pIndex[c].df);
    EXPECT_EQ(100, audit.m_pIndex[c].max_df);
    audit.Org2Audit(Org("last", "c > 1000"));
    EXPECT_EQ(100, audit.m_pIndex[c].df);
    // 199 is the 99 entries in use plus 100, not the old room of 100 plus 100.
    EXPECT_EQ(199, audit.m_pIndex[c].max_df);
    EXPECT_EQ(102u, audit.m_nAuditRuleCount);
    EXPECT_GE(audit.m_nAudtiRuleMax, audit.m_nAuditRuleCount + 1);
}

TEST_F(AuditCompile, BackToText)
{
    audit.Org2Audit(Org("7", "(a+b)*2 = c", "a;b", "rule 7 broken;second", "double"));
    const std::string sA = audit.GetFieldStr(a), sB = audit.GetFieldStr(b), sC = audit.GetFieldStr(c);
    // A blank follows each unit, the last one included, whatever the spacing of the source text.
    EXPECT_EQ("( " + sA + " + " + sB + " ) * 2 = " + sC + " ", audit.GetRuleText(audit.m_pAuditRules[0]));
    EXPECT_EQ("rule 7 broken;second", audit.GetArguments(0));
    _tAuditRuleOrg org;
    audit.Audit2Org(0, org);
    EXPECT_EQ("7", org.no);
    EXPECT_EQ("double", org.name);
    // Audit2Org ends each entry with ";", also the last. Reading it back is harmless because empty
    // entries are skipped.
    EXPECT_EQ(sA + ";" + sB + ";", org.field);
    EXPECT_EQ("rule 7 broken;second;", org.arguments);
    // The text compiles back to the same rule.
    EXPECT_EQ(-1, audit.Org2Audit(Org("8", org.rule, org.field)));
    EXPECT_EQ("", audit.GetArguments(5));

    // Literals that would read as a field, a word or a command are quoted.
    audit.Org2Audit(Org("9", "d in [\"a\" \"AND\" \"sum\" \"audit_date\" \"c|x\" x]"));
    // Position 1, since rule 8 was refused and took no place. The x stays bare because it cannot
    // be read as anything but a literal.
    const std::string sText = audit.GetRuleText(audit.m_pAuditRules[1]);
    EXPECT_EQ(audit.GetFieldStr(d) + " in [ \"a\" \"AND\" \"sum\" \"audit_date\" \"c|x\" x ] ", sText);
    // Written without its quotes, "a" would compile to the field and this rule would be accepted
    // as new.
    EXPECT_EQ(-1, audit.Org2Audit(Org("10", sText)));
}

}  // namespace
