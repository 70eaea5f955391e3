// The audit agent on real Word documents made with pandoc, with the rule
// set of report type 1 that the build imports into the data folder, the
// segmenter tagging the text: every finding listed by hand, and none for
// the mended contract.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "../qob/QOBFixture.h"
#include "AuditFixture.h"
#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBManager.h"
#include "Utility/Settings.h"

namespace {

namespace fs = std::filesystem;

// id, paragraph text, old string, new string, message
typedef std::tuple<std::string, std::string, std::string, std::string, std::string> Finding;

class AuditReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_bPunctionCheck = false;
        ASSERT_EQ(1, SegmenterUse(root.Path().c_str()));
        // The rule set of report type 1 as the build made it.
        ASSERT_EQ(1, manager.Load()) << g_sLastErrorMessage;
    }
    void TearDown() override
    {
        SegmenterRelease();
        g_bPunctionCheck = true;
    }
    // Findings of a generated document, or false when pandoc was missing.
    bool Check(const std::string& sName, std::vector<Finding>& vecFindings)
    {
        const std::string sSource = qvtest::BinaryDir() + "/TestFixtures/audit/" + sName;
        if (access(sSource.c_str(), R_OK) != 0) return false;
        const std::string sFile = docs.File(sName);
        qvtest::WriteAll(sFile, qvtest::ReadAll(sSource));
        EXPECT_EQ(1, doc.ReadDocx(sFile.c_str()));
        EXPECT_EQ(1, doc.ParseStruct(1, nullptr, false));
        doc.BuildContent();
        doc.m_nReportType = 1;
        CAudit* pAudit = manager.GetProcesser(1);
        EXPECT_NE(nullptr, pAudit);
        CAuditAgent agent(pAudit);
        CCheckResult findings;
        agent.Check(&doc, &findings, 0, nullptr, false);
        for (const _tCheckResult& f : findings.m_vecResult)
            vecFindings.emplace_back(f.error_id, f.para_id == kWholeDocument ? "" : doc.GetText(f.para_id), f.org_str,
                                     f.new_str, f.error_msg);
        std::sort(vecFindings.begin(), vecFindings.end());
        return true;
    }

    qobtest::RealDataRoot root;
    CQOBManager manager{root.Path().c_str()};
    qvtest::TempDir docs;
    CDocxParser doc;
};

TEST_F(AuditReal, ContractFindingsListedByHand)
{
    std::vector<Finding> v;
    if (!Check("contract.docx", v)) GTEST_SKIP() << "pandoc was not found when the tests were built";
    const std::vector<Finding> expected = {
        {"1.2.4", u8"采购设备数量：一百二十台", u8"一百二十", "120", ""},
        {"1000", u8"预算合计：12500元", "12500", "12000.00", u8"设备费与材料费之和不等于预算合计"},
        {"11.1", u8"合同金额：人民币12500元，大写金额：壹万贰仟元整。", "12500", "12000", ""},
        {"12.1", "", "", u8"项目负责人", ""},
        {"3.1", u8"甲方（盖章）：北京星河科技公司", u8"北京星河科技公司", u8"北京星河科技有限公司", ""},
        {"99.1", u8"签订日期：2023年2月30日", u8"2023年2月30日", "", ""},
        {"99.2", u8"负责人身份证号：110101199003071234", "110101199003071234", "", ""},
    };
    EXPECT_EQ(expected, v);
    // The template key values are stored in the document.
    EXPECT_EQ(u8"星河研究院", doc.m_keyValOrganization.key_value);
    EXPECT_EQ(u8"技术服务", doc.m_keyValArgu.key_value);
    EXPECT_EQ(u8"北京", doc.m_keyValArea.key_value);
}

TEST_F(AuditReal, MendedContractHasNoFindings)
{
    std::vector<Finding> v;
    if (!Check("contract_ok.docx", v)) GTEST_SKIP() << "pandoc was not found when the tests were built";
    EXPECT_EQ(std::vector<Finding>{}, v);
}

// Parties and bodies that are no companies: a hospital, an accounting firm,
// an institute.
TEST_F(AuditReal, InstitutionsAsPartiesGiveNoFindings)
{
    std::vector<Finding> v;
    if (!Check("contract_institutions.docx", v)) GTEST_SKIP() << "pandoc was not found when the tests were built";
    EXPECT_EQ(std::vector<Finding>{}, v);
    EXPECT_EQ(u8"星河数据研究所", doc.m_keyValOrganization.key_value);
}

}  // namespace
