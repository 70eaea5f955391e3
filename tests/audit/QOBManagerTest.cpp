// The audit-rule manager: its file, rule sets made on first use, loading
// after a restart and the forwarded calls.

#include <cstring>
#include <filesystem>

#include "AuditFixture.h"
#include "QOB/QOBManager.h"

namespace {

using namespace audittest;
namespace fs = std::filesystem;

// Each test gets a temporary root of its own, so the types listed in the manager file are those
// the test itself made.
class Manager : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(Data()); }
    std::string Data() const { return dir.Path() + "/Data"; }
    // Reads the manager file directly: an 8-byte count, then 4 bytes for each type. Types 2, 5 and
    // 7 make 8 + 12 = 20 bytes.
    std::vector<int32_t> ManagerTypes() const
    {
        const std::string s = qvtest::ReadAll(Data() + "/QOB_Manager.dat");
        uint64_t n = 0;
        std::memcpy(&n, s.data(), 8);
        EXPECT_EQ(8 + 4 * n, s.size());
        std::vector<int32_t> v(n);
        std::memcpy(v.data(), s.data() + 8, 4 * n);
        return v;
    }
    qvtest::TempDir dir;
};

TEST_F(Manager, TypesAreMadeOnFirstUseAndListedInOrder)
{
    CQOBManager manager(dir.Path().c_str());
    // A new folder has no manager file. Load fails, but the manager can be used afterwards.
    EXPECT_EQ(-1, manager.Load());
    EXPECT_EQ("Failed reading file " + Data() + "//QOB_Manager.dat", g_sLastErrorMessage.str());
    // GetProcesser only looks a type up; it does not make one.
    EXPECT_EQ(nullptr, manager.GetProcesser(9));
    EXPECT_EQ("Report Type=9 Processor not exists.", g_sLastErrorMessage.str());

    // This call also reports the missing type, but makes it and writes the manager file at once.
    EXPECT_EQ("null", std::string(manager.GetAuditRuleListId(7)));
    EXPECT_EQ("Report Type=7 Processor not exists.", g_sLastErrorMessage.str());
    EXPECT_EQ((std::vector<int32_t>{7}), ManagerTypes());
    // The type is the last argument. Types are asked for as 7, 2, 5, 7 and the file lists them
    // sorted, with 7 once.
    manager.GetAuditRuleInfo(0, 2);
    manager.GetAuditSysInfo(5);
    manager.GetAuditSysInfo(7);
    EXPECT_EQ((std::vector<int32_t>{2, 5, 7}), ManagerTypes());
    EXPECT_EQ(nullptr, manager.GetProcesser(9));
    EXPECT_NE(nullptr, manager.GetProcesser(5));
    // The extraction vocabulary is the same whatever sets exist.
    const std::string sInfo = manager.GetQOBSysInfo();
    EXPECT_EQ(sInfo, CQOBManager(dir.Path().c_str()).GetQOBSysInfo());
    EXPECT_NE(std::string::npos, sInfo.find("generate_date"));
}

TEST_F(Manager, RestartLoadsEveryListedType)
{
    {
        // This manager is gone at the end of the block, so what the next one knows comes from the
        // files.
        CQOBManager manager(dir.Path().c_str());
        const std::string sFile = dir.File("rules.xml");
        qvtest::WriteAll(sFile, Gbk(KeyItems({"a", "b"}) + "<audits><audit><no>1</no><rule>a > b</rule></audit></audits>"));
        EXPECT_EQ(1, manager.ImportQOBRules(sFile.c_str(), true, 2));
        EXPECT_EQ(1, manager.ImportQOBRules(sFile.c_str(), true, 3));
        EXPECT_EQ(1, manager.AddRule("<audit><no>2</no><rule>a < 100</rule></audit>", 2));
        // The same kind of comparison as the line before, but without blanks around the operator
        // it is refused.
        EXPECT_EQ(-1, manager.AddRule("<audit><no>3</no><rule>a<100</rule></audit>", 2));
        for (const char* sNoRule : {static_cast<const char*>(nullptr), "", "garbage", "<audit><no>5</no></audit>"})
            EXPECT_EQ(-1, manager.AddRule(sNoRule, 2)) << (sNoRule ? sNoRule : "null");
        EXPECT_EQ("Audit rule without a rule text", g_sLastErrorMessage.str());
        // The imported rule and the one added; the refused ones left nothing behind.
        EXPECT_EQ(2u, manager.GetProcesser(2)->m_vecOrg.size());
        // The JSON form of a rule. The answer is 2 here, while AddRule answered 1 when it took
        // type 2 from one rule to two.
        EXPECT_EQ(2, manager.AddAuditRule("{\"no\": \"4\", \"rule\": \"b > 0\"}", 3));
        // Removes the imported rule at index 0, so the rule with number 4 moves up and is the one
        // found there next.
        EXPECT_EQ(1, manager.DelAuditRule(0, 3));
        EXPECT_NE(std::string::npos, std::string(manager.GetAuditRuleInfo(0, 3)).find("\"no\" : \"4\""));
        EXPECT_NE(std::string::npos, std::string(manager.GetQOBRuleListId(2)).find("\"no\""));
    }
    // Only the audit rules of type 3 are removed; the manager file still lists the type.
    fs::remove(Data() + "/QOB_3.audit");
    CQOBManager manager(dir.Path().c_str());
    ASSERT_EQ(1, manager.Load());
    ASSERT_NE(nullptr, manager.GetProcesser(2));
    EXPECT_EQ(2u, manager.GetProcesser(2)->m_nAuditRuleCount);
    // Its audit file is gone: the extraction rules load, no audit rule.
    CAudit* p3 = manager.GetProcesser(3);
    ASSERT_NE(nullptr, p3);
    EXPECT_EQ(0u, p3->m_nAuditRuleCount);
    EXPECT_GE(p3->GetFieldID("a"), 0);

    // A damaged manager file is refused.
    qvtest::WriteAll(Data() + "/QOB_Manager.dat", std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8));
    // Read as a little-endian count, these bytes give 0x7FFFFFFFFFFFFFFF types with none
    // following. Four times that wraps round in 64 bits: 8 + 4 * n comes to 4.
    EXPECT_EQ(-1, CQOBManager(dir.Path().c_str()).Load());
}

TEST_F(Manager, AuditRulesFollowRenumberedAttributes)
{
    CQOBManager manager(dir.Path().c_str());
    const std::string sFile = dir.File("rules.xml");
    // Both audit rules name b alone, so they stay valid when the extraction rule of a is deleted.
    qvtest::WriteAll(sFile, Gbk(KeyItems({"a", "b"}) + "<audits><audit><no>1</no><rule>b > 0</rule></audit>"
                                                      "<audit><no>2</no><rule>audit_not_null</rule><field>b</field></audit></audits>"));
    ASSERT_EQ(1, manager.ImportQOBRules(sFile.c_str(), true, 4));
    CAudit* p = manager.GetProcesser(4);
    const int nBefore = p->GetFieldID("b");
    // Deleting the extraction rule of a renumbers b.
    EXPECT_EQ(1, manager.DelQOBRule(0, 4));
    const int b = p->GetFieldID("b");
    // Without a changed id the checks below would prove nothing.
    ASSERT_NE(nBefore, b);
    EXPECT_EQ(-1, p->GetFieldID("a"));
    // The rule text is built from the stored field id, so an id left at its old value would show
    // here.
    EXPECT_EQ(p->GetFieldStr(b) + " > 0 ", p->GetRuleText(p->m_pAuditRules[0]));
    ASSERT_EQ(1u, p->NotNullCount());
    int nField;
    std::string sId;
    p->GetNotNull(0, nField, sId);
    EXPECT_EQ(b, nField);
    // The index is reached by field id and has to move with it. Its df is 1 although both rules
    // name b.
    EXPECT_EQ(1, p->m_pIndex[b].df);
    // The files say the same.
    CQOBManager restarted(dir.Path().c_str());
    // The first manager is still alive and nothing was saved by hand, so the deletion itself must
    // have updated the files.
    ASSERT_EQ(1, restarted.Load());
    EXPECT_EQ(p->GetRuleText(p->m_pAuditRules[0]), restarted.GetProcesser(4)->GetRuleText(restarted.GetProcesser(4)->m_pAuditRules[0]));
}

}  // namespace
