// The rule sets of theses (report type 7) and of cited standards (report
// type 8) that the build imports into the data folder, on Word documents made
// with pandoc and tagged by the real segmenter: every finding listed by hand
// for the faulty documents, none for the mended ones, and the values the
// cited-standard commands receive.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <tuple>

#include "../qob/QOBFixture.h"
#include "AuditFixture.h"
#include "Docx/DocxParser.h"
#include "Docx/PaperParse.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBManager.h"
#include "Utility/Settings.h"

namespace {

// id, paragraph text, old string, new string, message
typedef std::tuple<std::string, std::string, std::string, std::string, std::string> Finding;
// A command call: the checked value's key and value, then the tuple as
// "key=value" items in order.
typedef std::vector<std::string> Call;

class AuditRuleSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_bPunctionCheck = false;
        ASSERT_EQ(1, SegmenterUse(root.Path().c_str()));
        ASSERT_EQ(1, manager.Load()) << g_sLastErrorMessage;
        savedHooks = AuditHooks();
        AuditHooks().standardId = [this](CAuditAgent& agent, const KEY_VAL& kv, int) {
            vecIdCalls.push_back(Describe(agent, kv));
            return 1;
        };
        AuditHooks().standardArgument = [this](CAuditAgent& agent, const KEY_VAL& kv, int) {
            vecArgumentCalls.push_back(Describe(agent, kv));
            return 1;
        };
    }
    void TearDown() override
    {
        AuditHooks() = savedHooks;
        SegmenterRelease();
        g_bPunctionCheck = true;
    }
    static std::string KeyName(CAuditAgent& agent, int nKey)
    {
        std::string sKey, sName;
        agent.m_pAudit->m_pQOB->GetAttibuteName(nKey, sKey, sName);
        return audittest::Utf8(sKey);
    }
    static Call Describe(CAuditAgent& agent, const KEY_VAL& kv)
    {
        Call call{KeyName(agent, kv.key_name_id) + "=" + kv.key_value};
        for (const KEY_VAL& t : agent.m_curTuple) call.push_back(KeyName(agent, t.key_name_id) + "=" + t.key_value);
        return call;
    }
    // Findings of a generated document, or false when pandoc was missing.
    bool Check(const std::string& sName, int nType, std::vector<Finding>& vecFindings)
    {
        return CheckFile(qvtest::BinaryDir() + "/TestFixtures/audit/" + sName, nType, vecFindings);
    }
    bool CheckFile(const std::string& sSource, int nType, std::vector<Finding>& vecFindings)
    {
        const std::string sName = std::filesystem::path(sSource).filename().string();
        if (access(sSource.c_str(), R_OK) != 0) return false;
        const std::string sFile = docs.File(sName);
        qvtest::WriteAll(sFile, qvtest::ReadAll(sSource));
        EXPECT_EQ(1, doc.ReadDocx(sFile.c_str()));
        EXPECT_EQ(1, doc.ParseStruct(nType, nullptr, true));
        doc.BuildContent();
        doc.m_nReportType = nType;
        CAudit* pAudit = manager.GetProcesser(nType);
        EXPECT_NE(nullptr, pAudit);
        if (!pAudit) return true;
        CAuditAgent agent(pAudit);
        CCheckResult findings;
        agent.Check(&doc, &findings, 0, nullptr, false);
        if (std::getenv("QV_AUDIT_DUMP")) Dump(agent);
        for (const _tCheckResult& f : findings.m_vecResult)
            vecFindings.emplace_back(f.error_id, f.para_id == kWholeDocument ? "" : doc.GetText(f.para_id), f.org_str,
                                     f.new_str, f.error_msg);
        std::sort(vecFindings.begin(), vecFindings.end());
        std::sort(vecIdCalls.begin(), vecIdCalls.end());
        std::sort(vecArgumentCalls.begin(), vecArgumentCalls.end());
        return true;
    }
    void Dump(CAuditAgent& agent)
    {
        for (const _tParagraph& para : doc.m_vecParagraph)
            std::fprintf(stderr, "para %u level %d [%s]\n", para.id, para.level, para.text.c_str());
        for (const KEY_VAL& kv : agent.m_pQOBAgent->m_vecSingleKeyVal)
            std::fprintf(stderr, "key %s = [%s] para %u\n", KeyName(agent, kv.key_name_id).c_str(),
                         kv.key_value.c_str(), kv.para_id);
        for (const TUPLE& t : agent.m_pQOBAgent->m_vecTuple) {
            std::fprintf(stderr, "tuple:");
            for (const KEY_VAL& kv : t)
                std::fprintf(stderr, " %s=[%s]", KeyName(agent, kv.key_name_id).c_str(), kv.key_value.c_str());
            std::fprintf(stderr, "\n");
        }
        for (const TABLE& table : agent.m_pQOBAgent->m_vecTable)
            for (const TUPLE& t : table) {
                std::fprintf(stderr, "row:");
                for (const KEY_VAL& kv : t)
                    std::fprintf(stderr, " %s=[%s]", KeyName(agent, kv.key_name_id).c_str(), kv.key_value.c_str());
                std::fprintf(stderr, "\n");
            }
    }

    qobtest::RealDataRoot root;
    CQOBManager manager{root.Path().c_str()};
    qvtest::TempDir docs;
    CDocxParser doc;
    CAuditHooks savedHooks;
    std::vector<Call> vecIdCalls, vecArgumentCalls;
};

// The first n characters of a UTF-8 text.
std::string Prefix(const std::string& s, size_t n)
{
    size_t i = 0;
    for (size_t nChars = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && nChars++ == n) break;
    return s.substr(0, i);
}

TEST_F(AuditRuleSets, ThesisFindingsListedByHand)
{
    std::vector<Finding> v;
    if (!Check("thesis.docx", 7, v)) GTEST_SKIP() << "pandoc was not found when the tests were built";
    // The parts the paper parse cannot find (no supervisor line, no English
    // abstract nor its keywords), the title of the declaration written
    // another way, and a completion date that does not exist.
    const std::vector<Finding> expected = {
        {"12.1", "", "", u8"指导教师", ""},
        {"12.1", "", "", u8"英文关键词", ""},
        {"12.1", "", "", u8"英文摘要", ""},
        {"3.1",
         u8"本人郑重声明：所呈交的学位论文《基于条件随机场的中文分词算法研究》是本人在导师指导下独立进行研究所取得的成果。",
         u8"基于条件随机场的中文分词算法研究", u8"基于条件随机场的中文分词方法研究", ""},
        {"99.1", u8"完成日期：2023年2月30日", u8"2023年2月30日", "", ""},
    };
    EXPECT_EQ(expected, v);
    // The parts that are there are still marked.
    ASSERT_GE(doc.m_nReferenceStartIndex, 0);
    EXPECT_EQ(u8"[1] 黄", Prefix(doc.m_vecParagraph[static_cast<size_t>(doc.m_nReferenceStartIndex)].text, 5));
}

TEST_F(AuditRuleSets, MendedThesisHasNoFindingsAndItsPartsAreMarked)
{
    std::vector<Finding> v;
    if (!Check("thesis_ok.docx", 7, v)) GTEST_SKIP() << "pandoc was not found when the tests were built";
    EXPECT_EQ(std::vector<Finding>{}, v);
    // The values the rules extract locate the parts for the paper parse: the
    // element levels, the abstracts' and references' bodies, the reference
    // range, and the heading before the abstract turned into body text.
    std::vector<std::pair<int, std::string>> levels;
    for (const _tParagraph& para : doc.m_vecParagraph) levels.emplace_back(para.level, Prefix(para.text, 5));
    const std::vector<std::pair<int, std::string>> expected = {
        {PARA_LEVEL_FRONT1, u8"硕士学位论"},
        {PARA_LEVEL_FRONT1, u8"论文题目："},
        {PAPER_AUTHOR, u8"作者姓名："},
        {PAPER_MAJOR, u8"专业：计算"},
        {PAPER_SUPERVISOR, u8"指导教师："},
        {PARA_LEVEL_FRONT1, u8"完成日期："},
        {0, u8"原创性声明"},
        {0, u8"本人郑重声"},
        {PAPER_ABSTRACT_CN, u8"摘要"},
        {PAPER_ABSTRACT_TEXT_CN, u8"中文分词是"},
        {PAPER_KEYWORD_CN, u8"关键词：中"},
        {PAPER_ABSTRACT_EN, "Abstr"},
        {PAPER_ABSTRACT_TEXT_EN, "Chine"},
        {PAPER_KEYWORD_EN, "Key w"},
        {1, u8"第1章 绪"},
        {2, u8"1.1 研"},
        {0, u8"中文文本中"},
        {PAPER_REFERENCE_CAPTION, u8"参考文献"},
        {PAPER_REFERENCE_TEXT, u8"[1] 黄"},
        {PAPER_ACKNOWLEDGE_CAPTION, u8"致谢"},
        {0, u8"感谢导师在"},
    };
    EXPECT_EQ(expected, levels);
    EXPECT_EQ(PAPER_REFERENCE_TEXT,
              doc.m_vecParagraph[static_cast<size_t>(std::max(0, doc.m_nReferenceStartIndex))].level);
    EXPECT_EQ(doc.m_nReferenceStartIndex, doc.m_nReferenceEndIndex);
}

// What the cited-standard commands receive: the title with its number from
// the list of standards and from every quoted clause, and each table row
// with its quoted clause, required value, measured value and conclusion.
std::vector<Call> IdCalls(const std::string& sOldNumber)
{
    const std::string sFire = u8"safety_tiaowen=建筑设计防火规范";
    const std::string sWater = u8"safety_tiaowen=消防给水及消火栓系统技术规范";
    std::vector<Call> v = {{sFire, sFire, "Safety_Tiaowenhao=GB 50016-" + sOldNumber}};
    for (int i = 0; i < 6; ++i) v.push_back({sWater, sWater, "Safety_Tiaowenhao=GB 50974-2014"});
    return v;
}

std::vector<Call> ArgumentCalls(const std::vector<std::string>& vecRows)
{
    const std::string sClause =
        u8"safety_standard=《消防给水及消火栓系统技术规范》GB 50974-2014第7.4.12条：室内消火栓栓口静压不应小于0.10 MPa";
    std::vector<Call> v;
    for (const std::string& row : vecRows) {
        std::vector<std::string> cells;
        size_t nStart = 0;
        for (size_t n; (n = row.find('|', nStart)) != std::string::npos; nStart = n + 1)
            cells.push_back(row.substr(nStart, n - nStart));
        cells.push_back(row.substr(nStart));
        v.push_back({"safety_argument=" + cells[2], "safety_place_no=" + cells[0], "safety_place=" + cells[1], sClause,
                     "safety_argument=" + cells[2], "safety_realval=" + cells[3], "safety_IsValid=" + cells[4]});
    }
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(AuditRuleSets, StandardsFindingsListedByHand)
{
    std::vector<Finding> v;
    if (!Check("standards.docx", 8, v)) GTEST_SKIP() << "pandoc was not found when the tests were built";
    // The inspecting body written two ways and a date that does not exist;
    // the superseded edition, the required value quoted as 0.15 and the
    // measured 0.08 called conforming are the commands' to judge.
    const std::vector<Finding> expected = {
        {"3.1", u8"检测单位（盖章）：北京消防技术服务公司", u8"北京消防技术服务公司", u8"北京消防技术服务有限公司", ""},
        {"99.1", u8"检测日期：2023年2月30日", u8"2023年2月30日", "", ""},
    };
    EXPECT_EQ(expected, v);
    EXPECT_EQ(IdCalls("2006"), vecIdCalls);
    EXPECT_EQ(ArgumentCalls({u8"1|1层东侧|0.10|0.21|符合", u8"2|2层西侧|0.15|0.18|符合", u8"3|3层走道|0.10|0.08|符合",
                             u8"4|4层楼梯间|0.10|0.06|不符合"}),
              vecArgumentCalls);
}

TEST_F(AuditRuleSets, MendedStandardsHaveNoFindings)
{
    std::vector<Finding> v;
    if (!Check("standards_ok.docx", 8, v)) GTEST_SKIP() << "pandoc was not found when the tests were built";
    EXPECT_EQ(std::vector<Finding>{}, v);
    EXPECT_EQ(IdCalls("2014"), vecIdCalls);
    EXPECT_EQ(ArgumentCalls({u8"1|1层东侧|0.10|0.21|符合", u8"2|2层西侧|0.10|0.18|符合", u8"3|3层走道|0.10|0.08|不符合",
                             u8"4|4层楼梯间|0.10|0.06|不符合"}),
              vecArgumentCalls);
}

// The report generator's standards: title and current number.
std::vector<std::pair<std::string, std::string>> GeneratorStandards()
{
    std::vector<std::pair<std::string, std::string>> v;
    std::istringstream in(qvtest::ReadAll(qvtest::SourceDir() + "/Tools/ReportGen/standards.txt"));
    for (std::string sLine; std::getline(in, sLine);) {
        const size_t a = sLine.find('\t'), b = sLine.find('\t', a + 1);
        if (sLine.empty() || sLine[0] == '#' || b == std::string::npos) continue;
        v.emplace_back(sLine.substr(0, a), sLine.substr(a + 1, b - a - 1));
    }
    return v;
}

// The generated inspection reports: the mended one gives no finding, and
// every standard of its list reaches the standard-number command with its
// current number; the faulty one's superseded edition reaches it too.
TEST_F(AuditRuleSets, GeneratedInspectionReports)
{
    std::vector<Finding> v;
    if (!CheckFile(qvtest::BinaryDir() + "/reports/inspection_clean.docx", 8, v))
        GTEST_SKIP() << "the generated reports were not made";
    EXPECT_EQ(std::vector<Finding>{}, v);
    std::set<Call> setCalls(vecIdCalls.begin(), vecIdCalls.end());
    const auto standards = GeneratorStandards();
    ASSERT_EQ(10u, standards.size());
    for (const auto& s : standards) {
        const Call call{"safety_tiaowen=" + s.first, "safety_tiaowen=" + s.first, "Safety_Tiaowenhao=" + s.second};
        EXPECT_EQ(1u, setCalls.count(call)) << s.first;
    }
    for (const Call& c : setCalls) EXPECT_EQ(3u, c.size()) << c[0];

    v.clear();
    vecIdCalls.clear();
    ASSERT_TRUE(CheckFile(qvtest::BinaryDir() + "/reports/inspection_faults.docx", 8, v));
    const std::string sFire = "safety_tiaowen=" + standards[0].first;
    EXPECT_NE(vecIdCalls.end(),
              std::find(vecIdCalls.begin(), vecIdCalls.end(), Call{sFire, sFire, "Safety_Tiaowenhao=GB 50016-2006"}));
}

// The argument check scans a quoted clause with the rule set of report
// type 8 and reads the clause's parts from it.
TEST_F(AuditRuleSets, QuotedClausesGiveTheirParts)
{
    CAudit* pAudit = manager.GetProcesser(8);
    ASSERT_NE(nullptr, pAudit);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {u8"《消防给水及消火栓系统技术规范》GB 50974-2014第7.4.12条：室内消火栓栓口静压不应小于0.10 MPa",
         {u8"消防给水及消火栓系统技术规范", "GB 50974-2014", u8"第7.4.12", u8"室内消火栓栓口静压", "0.10", "MPa"}},
        {u8"《建筑消防设施的维护管理》GB/T 25201-2010第5.2条，消防设施的巡查间隔不应大于24 h",
         {u8"建筑消防设施的维护管理", "GB/T 25201-2010", u8"第5.2", u8"消防设施的巡查间隔", "24", "h"}},
        {u8"《建筑设计防火规范》GB 50016-2014第5.5.17条：疏散指示标志间距不应大于20 m",
         {u8"建筑设计防火规范", "GB 50016-2014", u8"第5.5.17", u8"疏散指示标志间距", "20", "m"}},
    };
    for (const auto& c : cases) {
        CQOBAgent agent(pAudit->m_pQOB.get());
        agent.ScanText(c.first.c_str(), 7, 0);
        std::vector<std::string> parts;
        for (const char* sKey : {"safety_tiaowen", "Safety_Tiaowenhao", "safety_section", "safety_device",
                                 "safety_distance", "safety_unit"}) {
            std::string s;
            agent.GetKeyValue(sKey, s);
            parts.push_back(s);
        }
        EXPECT_EQ(c.second, parts) << c.first;
    }
}

}  // namespace
