// The XML import, the audit file and its export, damaged files, the rebuild
// after edits and the JSON records.

#include <cstring>
#include <filesystem>

#include "AuditFixture.h"

namespace {

using namespace audittest;
namespace fs = std::filesystem;

// An import file in its GBK form: extraction rules for the keys, then the
// audit elements (UTF-8 here).
std::string ImportText(const std::vector<std::string>& vecKeys, const std::string& sAudits)
{
    // Keys and audit elements are joined first and converted together, so callers pass UTF-8; text
    // already in GBK would be converted twice.
    return Gbk("<rules>\n" + KeyItems(vecKeys) + "</rules>\n" + sAudits);
}

// Texts are inserted unescaped, so the ">" of a rule stands in the element as it is. Lists in the
// field and argument use ";" as separator.
std::string Audit(const std::string& sNo, const std::string& sRule, const std::string& sField,
                  const std::string& sArgument, int nCredit = 0)
{
    return "<audit><no>" + sNo + "</no><name>" + u8"规则" + sNo + "</name><credit>" + std::to_string(nCredit) +
           "</credit><rule>" + sRule + "</rule><field>" + sField + "</field><argument>" + sArgument +
           "</argument></audit>\n";
}

// A key may carry a display name after "|"; rules refer to it by the part before, and c and d have
// no display name.
const std::vector<std::string> kKeys = {u8"a|金额甲", u8"b|金额乙", "c", "d"};
// Four elements give three compiled rules: audit_not_null turns into not-null checks instead. The
// element numbered 4 therefore ends up at index 2.
const std::string kAudits = "<audits>\n" + Audit("1", "a + b = c", "", u8"合计不符", 5) +
                            Audit("2", "audit_not_null", "a;b", "1.1.1") + Audit("3", "audit_unique", "d", "") +
                            Audit("4", u8"a in [\"甲\";乙]", "a", u8"取值错误;第二") + "</audits>\n";

// Everything a load must give back.
struct Snapshot {
    std::vector<std::string> texts;          // rule text, fields and arguments per rule
    // Holds the rule indexes listed under each attribute, with repeats kept and trailing
    // attributes without rules cut off.
    std::vector<std::vector<int>> index;     // per attribute
    // Pairs of field id and finding id, in stored order.
    std::vector<std::pair<int, std::string>> notNull;
    std::string sList;
    bool operator==(const Snapshot& o) const
    {
        return texts == o.texts && index == o.index && notNull == o.notNull && sList == o.sList;
    }
};

// Reads the rules back as text through Audit2Org, so two sets can be compared without looking at
// where their pools keep the data.
Snapshot Snap(CAudit& audit)
{
    Snapshot s;
    for (size_t i = 0; i < audit.m_nAuditRuleCount; ++i) {
        _tAuditRuleOrg org;
        audit.Audit2Org(static_cast<int>(i), org);
        s.texts.push_back(org.no + "|" + org.name + "|" + org.rule + "|" + org.field + "|" + org.arguments + "|" +
                          std::to_string(org.credit));
    }
    // Just the first df entries of pData belong to the list. Dropping empty lists at the end lets
    // an index that is shorter equal one with an empty entry for each attribute.
    for (const _tAuditIndex& e : audit.m_pIndex) s.index.emplace_back(e.pData.begin(), e.pData.begin() + e.df);
    while (!s.index.empty() && s.index.back().empty()) s.index.pop_back();
    for (size_t i = 0; i < audit.NotNullCount(); ++i) {
        int f;
        std::string sId;
        audit.GetNotNull(i, f, sId);
        s.notNull.emplace_back(f, sId);
    }
    s.sList = audit.GetListId();
    return s;
}

// Objects made with the same folder and report type share one audit file. The tests use this to
// compare a set in memory with what a second object loads.
class AuditFile : public ::testing::Test {
protected:
    std::string Write(const std::string& sName, const std::string& sText)
    {
        const std::string sPath = dir.File(sName);
        qvtest::WriteAll(sPath, sText);
        return sPath;
    }
    // Must match the name Save uses for the report type given to the CAudit constructor.
    std::string AuditPath(int nType) { return dir.File("QOB_" + std::to_string(nType) + ".audit"); }

    qvtest::TempDir dir;
};

TEST_F(AuditFile, ImportSaveLoadGiveTheSameRules)
{
    CAudit audit(dir.Path().c_str(), 4);
    ASSERT_EQ(1, audit.Import(Write("rules.xml", ImportText(kKeys, kAudits)).c_str(), true));
    EXPECT_EQ(3u, audit.m_nAuditRuleCount);
    const int a = audit.GetFieldID("a"), b = audit.GetFieldID("b");
    // The element names two fields but one id: a takes 1.1.1, and b, left without an id, gets
    // 12.1.
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{a, "1.1.1"}, {b, "12.1"}}), Snap(audit).notNull);
    // The quotes and the ";" inside the brackets are gone from the compiled list, which prints its
    // two literals separated by blanks.
    EXPECT_EQ(audit.GetFieldStr(a) + " in [ " + Gbk(u8"甲 乙 ] "), audit.GetRuleText(audit.m_pAuditRules[2]));
    EXPECT_EQ(Gbk(u8"取值错误;第二"), audit.GetArguments(2));

    // No Save comes in between: Import has already written what the second object loads.
    CAudit loaded(dir.Path().c_str(), 4);
    ASSERT_EQ(1, loaded.Load());
    EXPECT_TRUE(Snap(audit) == Snap(loaded));
    EXPECT_EQ(3u, loaded.m_vecOrg.size());

    // Saving unchanged rules again writes the same file.
    const std::string sBefore = qvtest::ReadAll(AuditPath(4));
    // Saving twice would reveal data that grows with each save; the reference bytes were written
    // by the importing object, not by this one.
    ASSERT_EQ(1, loaded.Save());
    ASSERT_EQ(1, loaded.Save());
    EXPECT_EQ(sBefore, qvtest::ReadAll(AuditPath(4)));
}

TEST_F(AuditFile, RepeatedImportsAndBrokenFiles)
{
    CAudit audit(dir.Path().c_str(), 4);
    const std::string sPath = Write("rules.xml", ImportText(kKeys, kAudits));
    ASSERT_EQ(1, audit.Import(sPath.c_str(), true));
    const Snapshot once = Snap(audit);
    // Without overwrite every rule is a duplicate now, literals included.
    ASSERT_EQ(1, audit.Import(sPath.c_str(), false));
    EXPECT_TRUE(once == Snap(audit));
    // Overwriting replaces the rules instead of adding to them, so the outcome again equals the
    // first import.
    ASSERT_EQ(1, audit.Import(sPath.c_str(), true));
    EXPECT_TRUE(once == Snap(audit));

    // No "<audits>": the extraction rules are imported, the audit rules stay.
    EXPECT_EQ(-2, audit.Import(Write("items.xml", ImportText(kKeys, "")).c_str(), true));
    EXPECT_EQ(3u, audit.m_nAuditRuleCount);
    // An element without its end: the rules before it are kept and saved.
    const std::string sCut = "<audits>" + Audit("1", "a > 1", "", "") + "<audit><no>2</no><rule>a > 2</rule>";
    // The import reports success despite the cut element; the error text is the sign that
    // something was left out. Overwriting has dropped the three earlier rules, so one remains.
    EXPECT_EQ(1, audit.Import(Write("cut.xml", ImportText(kKeys, sCut)).c_str(), true));
    // Position 0 means the message starts with this text; what follows is left open.
    EXPECT_EQ(0u, g_sLastErrorMessage.str().find("Cannot locate </audit>"));
    EXPECT_EQ(1u, audit.m_nAuditRuleCount);
    EXPECT_EQ(-1, audit.Import(dir.File("missing.xml").c_str(), true));
    EXPECT_EQ("Failed read file " + dir.File("missing.xml"), g_sLastErrorMessage.str());
}

TEST_F(AuditFile, ExportMatchesTheHandWrittenText)
{
    CAudit audit(dir.Path().c_str(), 6);
    ASSERT_EQ(1, ImportKeys(audit, {u8"a|甲", u8"b|乙"}));
    audit.Org2Audit(Org("1", "a > b", "a;b", "x;y"));
    // Becomes a not-null check, which is why the export below counts one rule and lists nothing of
    // this one in the index.
    audit.Org2Audit(Org("2", "audit_not_null", "b", "1.1"));
    ASSERT_EQ(1, audit.Save());
    // Ids are looked up rather than written out, and the last part of the expected text puts the
    // smaller id first.
    const std::string sA = std::to_string(audit.GetFieldID("a")), sB = std::to_string(audit.GetFieldID("b"));
    // Rule 0 stands twice under a, and DF counts entries, not distinct rules.
    const std::string sIndexA = "\nField=" + sA + Gbk(u8"(a|甲)") + "\tDF=2\tInverted List are:0;0;";
    const std::string sIndexB = "\nField=" + sB + Gbk(u8"(b|乙)") + "\tDF=1\tInverted List are:0;";
    // Compared byte for byte: the rule line ends in "\r\n", the other lines in "\n". Save writes
    // this export along with the audit file.
    const std::string sExpected =
        "AuditRuleCount=1\n" +
        Gbk(u8"Index=0: No=1\tName=r1\tRule=a|甲 > b|乙 \tCredit=0\tField=a|甲;b|乙;\tArgument=x;y;\r\n") +
        "NotNull Fields are as following:\n" + Gbk(u8"b|乙||1.1;") + "\nIndex data are listed as follows:\n" +
        (audit.GetFieldID("a") < audit.GetFieldID("b") ? sIndexA + sIndexB : sIndexB + sIndexA);
    EXPECT_EQ(sExpected, qvtest::ReadAll(dir.File("QOB_6.audit_export.txt")));
}

TEST_F(AuditFile, DamagedFilesAreRefusedAndChangeNothing)
{
    CAudit audit(dir.Path().c_str(), 5);
    ASSERT_EQ(1, ImportKeys(audit, {"a", "b"}));
    audit.Org2Audit(Org("1", "a > 5", "a;b", "x"));
    audit.Org2Audit(Org("2", "audit_not_null", "b", "1.1"));
    ASSERT_EQ(1, audit.Save());
    const std::string sGood = qvtest::ReadAll(AuditPath(5));

    CAudit target(dir.Path().c_str(), 5);
    // Loads the extraction rules alone, so the attributes are known while the audit rules stay
    // empty for the next step.
    ASSERT_EQ(1, target.m_pQOB->Load());
    // A rule that the good file does not have, so a load that replaced anything before failing
    // would change the snapshot.
    target.Org2Audit(Org("9", "b < 1"));
    const Snapshot before = Snap(target);
    // Both conditions count: the load must return -1 and the target must still hold the rules it
    // had before.
    const auto refused = [&](const std::string& sBytes) {
        qvtest::WriteAll(dir.File("bad.audit"), sBytes);
        return target.Load(dir.File("bad.audit").c_str()) == -1 && Snap(target) == before;
    };
    // Tries every shorter length, from the empty file to one byte missing.
    for (size_t n = 0; n < sGood.size(); ++n) EXPECT_TRUE(refused(sGood.substr(0, n))) << "cut at " << n;
    // One byte too many must be refused as well, so a reader has to check that the data ends where
    // the file does.
    EXPECT_TRUE(refused(sGood + "x"));
    // Overwrites four bytes in a copy of the good file. The offsets passed below fit the two rules
    // saved above; changing those rules moves them.
    const auto patched = [&](size_t nAt, uint32_t nValue) {
        std::string s = sGood;
        std::memcpy(&s[nAt], &nValue, 4);
        return s;
    };
    EXPECT_TRUE(refused(patched(0, 0xFFFFFFFFu)));   // rule count
    EXPECT_TRUE(refused(patched(36, 0x7FFFFFFFu)));  // unit count of rule 0
    EXPECT_TRUE(refused(patched(32, 1000)));         // field range of rule 0 beyond the pool
    EXPECT_TRUE(refused(patched(60, 100000)));       // literal "5" outside the string pool
    EXPECT_TRUE(refused(patched(44, 77)));           // field id of no attribute
    // The file ends in two ranges of eight bytes each, so 12 bytes before the end starts the
    // second half of the first range and 4 before the end that of the second.
    EXPECT_TRUE(refused(patched(sGood.size() - 12, 1000)));  // not-null field range
    EXPECT_TRUE(refused(patched(sGood.size() - 4, 1000)));   // not-null id range

    // The undamaged bytes load into the same target, which shows that the refusals above came from
    // the damage.
    qvtest::WriteAll(dir.File("good.audit"), sGood);
    EXPECT_EQ(1, target.Load(dir.File("good.audit").c_str()));
    // Snap also compares the list text, so the list of the compiling object is rebuilt from its
    // rules first.
    audit.RebuildOrgList();
    EXPECT_TRUE(Snap(target) == Snap(audit));
}

TEST_F(AuditFile, EmptySetStoresOneEmptyEntryPerAttribute)
{
    CAudit audit(dir.Path().c_str(), 5);
    ASSERT_EQ(1, ImportKeys(audit, {"a", "b"}));
    ASSERT_FALSE(audit.HasIndex());
    ASSERT_EQ(1, audit.Save());
    // The number of attributes is read from the set and merely bounded below, as the expected file
    // is computed from it.
    const uint32_t A = audit.AttributeCount();
    ASSERT_GE(A, 2u);
    // Rule count, integer pool, string pool, A entries of df 0, two ranges.
    std::string sExpected(4 + 4 + 8, '\0');
    // Apart from A itself all bytes are zero. The size is 16 + 4 + 4 * A + 16, so 44 bytes for two
    // attributes.
    sExpected += std::string(reinterpret_cast<const char*>(&A), 4) + std::string(4 * A + 16, '\0');
    EXPECT_EQ(sExpected, qvtest::ReadAll(AuditPath(5)));

    CAudit loaded(dir.Path().c_str(), 5);
    ASSERT_EQ(1, loaded.Load());
    // HasIndex is true although there are no rules: the empty entries that were stored are enough.
    EXPECT_TRUE(loaded.HasIndex());
    ASSERT_EQ(A, loaded.m_pIndex.size());
    for (const _tAuditIndex& e : loaded.m_pIndex) EXPECT_EQ(0, e.df);
    EXPECT_EQ("null", std::string(loaded.GetListId()));
}

TEST_F(AuditFile, NotNullChecksKeepTheFirstPairPerField)
{
    CAudit audit(dir.Path().c_str(), 5);
    ASSERT_EQ(1, ImportKeys(audit, {"a", "b"}));
    const int a = audit.GetFieldID("a"), b = audit.GetFieldID("b");
    audit.Org2Audit(Org("1", "audit_not_null", "a;b", "1.1"));
    // Field a already has a check from the first rule, so 1.3 is not taken and 1.1 stays.
    audit.Org2Audit(Org("2", "audit_not_null", "a", "1.3"));
    ASSERT_EQ(1, audit.Save());
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{a, "1.1"}, {b, "12.1"}}), Snap(audit).notNull);
    CAudit loaded(dir.Path().c_str(), 5);
    ASSERT_EQ(1, loaded.Load());
    EXPECT_EQ(Snap(audit).notNull, Snap(loaded).notNull);
    // An ordinary rule added later keeps them.
    EXPECT_EQ(1, loaded.AddItem("{\"no\": \"7\", \"rule\": \"a > b\", \"credit\": 3}"));
    EXPECT_EQ(Snap(audit).notNull, Snap(loaded).notNull);
}

TEST_F(AuditFile, EditsKeepListAndFilesInStep)
{
    CAudit audit(dir.Path().c_str(), 8);
    ASSERT_EQ(1, ImportKeys(audit, {"a", "b", "c"}));
    const int a = audit.GetFieldID("a"), c = audit.GetFieldID("c");
    audit.Org2Audit(Org("0", "audit_not_null", "a", "1.1"));  // not in the list
    ASSERT_EQ(1, audit.Save());
    // Loads a fresh object from the folder without saving first, so it holds only if each edit has
    // written its own result.
    const auto inStep = [&]() {
        CAudit loaded(dir.Path().c_str(), 8);
        return loaded.Load() == 1 && Snap(loaded).texts == Snap(audit).texts &&
               Snap(loaded).notNull == Snap(audit).notNull;
    };
    EXPECT_EQ("null", std::string(audit.GetListId()));
    EXPECT_EQ("", std::string(audit.GetItem(-1)));

    // AddItem returns the length of the list after adding, hence 1, 2 and 3 for these calls,
    // duplicates and not-null rules included.
    EXPECT_EQ(1, audit.AddItem("{\"no\": \"1\", \"name\": \"sum\", \"rule\": \"a + b = c\", \"arguments\": \"m\"}"));
    EXPECT_EQ(2, audit.AddItem("{\"no\": \"2\", \"rule\": \"audit_not_null\", \"field\": \"c\", \"arguments\": \"2.2\"}"));
    EXPECT_EQ(3, audit.AddItem("{\"no\": \"3\", \"rule\": \"a+b=c\"}"));  // a duplicate, listed all the same
    EXPECT_EQ(1u, audit.m_nAuditRuleCount);
    // The check on a was compiled directly and has no list entry, yet it must outlast edits that
    // work on the list.
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{a, "1.1"}, {c, "2.2"}}), Snap(audit).notNull);
    EXPECT_TRUE(inStep());

    // Editing the not-null rule replaces its checks; deleting it removes them.
    EXPECT_EQ(1, audit.EditItem(1, "{\"no\": \"2\", \"rule\": \"audit_not_null\", \"field\": \"c\", \"arguments\": \"2.3\"}"));
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{a, "1.1"}, {c, "2.3"}}), Snap(audit).notNull);
    EXPECT_TRUE(inStep());
    // Positions count from 0, so this removes the not-null rule and the duplicate moves up to
    // position 1.
    EXPECT_EQ(1, audit.DeleteItem(1));
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{a, "1.1"}}), Snap(audit).notNull);
    EXPECT_EQ(2u, audit.m_vecOrg.size());
    // The duplicate stays refused: the rule it repeats is still listed.
    EXPECT_EQ(1u, audit.m_nAuditRuleCount);
    EXPECT_TRUE(inStep());
    EXPECT_EQ(1, audit.DeleteItem(0));
    // With the rule it repeated gone, the former duplicate is compiled in its place, so the count
    // stays 1 instead of falling to 0.
    EXPECT_EQ(1u, audit.m_nAuditRuleCount);
    EXPECT_TRUE(inStep());

    // Bad texts and positions change nothing.
    const Snapshot before = Snap(audit);
    EXPECT_EQ(-1, audit.AddItem("{"));
    EXPECT_EQ("Read QOB Infor Error!", g_sLastErrorMessage.str());
    // Here the position is valid and the text is not; the next call has valid JSON but a position
    // beyond the single entry left.
    EXPECT_EQ(-1, audit.EditItem(0, "{"));
    EXPECT_EQ(-1, audit.EditItem(5, "{}"));
    EXPECT_EQ(-1, audit.DeleteItem(-1));
    EXPECT_TRUE(before == Snap(audit));
    EXPECT_EQ(1u, audit.m_vecOrg.size());
}

TEST_F(AuditFile, JsonRecordAndInformation)
{
    CAudit audit(dir.Path().c_str(), 2);
    _tAuditRuleOrg org;
    // The credit comes as a string and is read as the number 7, and the missing name becomes
    // empty. Reading does not compile, so a need not be a known key.
    ASSERT_EQ(1, audit.ReadJson("{\"no\": \"5\", \"rule\": \"a > 1\", \"credit\": \"7\"}", org));
    EXPECT_EQ("5", org.no);
    EXPECT_EQ("", org.name);
    EXPECT_EQ(7, org.credit);
    // An array in place of the object is refused, and so is a rule that is not a text.
    EXPECT_EQ(-1, audit.ReadJson("[1]", org));
    EXPECT_EQ(-1, audit.ReadJson("{\"rule\": [1]}", org));
    std::string s;
    audit.WriteJsonStr(org, s);
    _tAuditRuleOrg back;
    ASSERT_EQ(1, audit.ReadJson(s.c_str(), back));
    EXPECT_EQ(org.rule, back.rule);
    // The value 7 also shows that the two refused reads left the credit in org alone.
    EXPECT_EQ(7, back.credit);

    // Without extraction rules there are no attributes.
    const std::string sInfo = audit.GetSysInfo();
    // Looks for fragments instead of comparing the whole text, so other entries may change freely.
    EXPECT_NE(std::string::npos, sInfo.find("\"attributes\" : null"));
    EXPECT_NE(std::string::npos, sInfo.find("\"audit_standard_argument\""));
    ASSERT_EQ(1, ImportKeys(audit, {u8"k|键"}));
    EXPECT_NE(std::string::npos, std::string(audit.GetSysInfo()).find(Gbk(u8"\"cname\" : \"键\"")));
}

}  // namespace
