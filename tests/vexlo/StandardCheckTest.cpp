// The two cited-standard commands on an audit agent's tuple, against the
// loopback stand-in with canned answers: each finding they give, the
// queries they send, and services that are down or never answer. The
// argument check reads the quoted clause with a rule set of report type 8
// and the real segmenter.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "../audit/AuditFixture.h"
#include "LoopbackService.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOBManager.h"
#include "Socket/Socket.h"
#include "Utility/TimeUtility.h"
#include "VexloChecker/Checker/CheckerObjects.h"
#include "VexloChecker/Checker/StandardCheck.h"
#include "VexloTestUtil.h"
#include "quicklz/quicklz.h"

namespace {

using qvtest::LoopbackService;
using qvtest::ServiceReply;

// Error id, old string, new string, revise type.
typedef std::tuple<std::string, std::string, std::string, int> Finding;
typedef std::vector<std::pair<std::string, std::string>> Fields;

// Returns the four bytes of v, most significant first, so 291 (0x123) becomes 00 00 01 23. The
// braces build the string from single chars, which keeps the zero bytes that a C string would end
// at.
std::string BE32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A reply of the service as the client receives it: length, compressed block.
ServiceReply Answer(const std::vector<Fields>& docs) {
    // Both counts are the number of documents given, so a canned answer claims to be complete on
    // one page. Answer({}) therefore says 0 and 0 and has no Document element, which is how the
    // tests say that a standard is not held.
    std::string sText = "<Total-Number>" + std::to_string(docs.size()) + "</Total-Number><Return-Number>" +
                        std::to_string(docs.size()) + "</Return-Number>";
    // Fields is a list of pairs and not a map, so the elements come out in the order the test
    // wrote them. Values go in unescaped: a '<' in one would become markup.
    for (const Fields& doc : docs) {
        sText += "<Document>";
        for (const auto& f : doc) sText += "<" + f.first + ">" + f.second + "</" + f.first + ">";
        sText += "</Document>";
    }
    // The compressor's work state holds its hash table, which is why it goes on the heap and not
    // on the stack.
    std::unique_ptr<qlz_state_compress> state(new qlz_state_compress);
    // QuickLZ can write more bytes than it reads when text does not compress, so the buffer needs
    // the padding beyond the text's size.
    std::string block(sText.size() + QLZ_BUFFER_PADDING, '\0');
    // Cuts the buffer to the bytes written. The length put in front is then that of the compressed
    // block, not of the text.
    block.resize(qlz_compress(sText.data(), &block[0], sText.size(), state.get()));
    return ServiceReply::Answer(BE32(static_cast<uint32_t>(block.size())) + block);
}

// The query of a recorded request (after start and page count).
std::string Query(const std::string& sRequest) { return sRequest.size() > 16 ? sRequest.substr(16) : ""; }

const char kTitle[] = u8"《建筑设计防火规范》";
// The expectations below hang on this wording: the title, section 5.5.17, the building 住宅, the
// item 安全疏散距离 and the limit 40米 are what the rules pick out of it. Change a part here and the
// queries and old strings expected in the tests change too.
const char kClause[] = u8"依据《建筑设计防火规范》第5.5.17条，住宅建筑的安全疏散距离不应大于40米。";

// Extraction rules of cited clauses (report type 8).
const char kClauseRules[] = u8R"(<rules>
<item><no>1</no><name>标准名称</name><rule>{[《]}{[-(》)][-(》)]0+1[-(》)]0+1[-(》)]0+1}s{[》]}</rule><credit>5</credit><action>extract</action><field>text</field><argument>safety_tiaowen|标准名称</argument></item>
<item><no>2</no><name>条款</name><rule>{[/m]}s{[条]}</rule><credit>5</credit><action>extract</action><field>text</field><argument>safety_section|条款</argument></item>
<item><no>3</no><name>建筑</name><rule>{[住宅;医院;商店]}s{[建筑]}</rule><credit>5</credit><action>extract</action><field>text</field><argument>safety_building|建筑</argument></item>
<item><no>4</no><name>项目</name><rule>{[安全][疏散][距离]}s</rule><credit>5</credit><action>extract</action><field>text</field><argument>safety_device|项目</argument></item>
<item><no>5</no><name>距离</name><rule>{[大于;小于]}{[/m]}s{[米;m]}</rule><credit>5</credit><action>extract</action><field>text</field><argument>safety_distance|距离</argument></item>
<item><no>6</no><name>单位</name><rule>{[/m]}{[米;m]}s</rule><credit>5</credit><action>extract</action><field>text</field><argument>safety_unit|单位</argument></item>
</rules>
<audits></audits>
)";

// Gives each test its own service, settings folder, rules folder and audit, while the segmenter is
// loaded once for the suite. The checks take their surroundings from globals (data path, log path,
// QOB manager), so SetUp points these at the test's own objects and TearDown puts them back.
class StandardCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pRoot = new vexlotest::DataRoot("");
        // The segmenter gets the root folder and not its Data subfolder. An empty switch text
        // above means that the root has no QOB-Configure.json.
        ASSERT_EQ(1, SegmenterUse(s_pRoot->Path().c_str()));
    }
    // The reverse of the setup: the segmenter lets go before the root it was loaded from is
    // deleted.
    static void TearDownTestSuite() {
        SegmenterRelease();
        delete s_pRoot;
    }
    void SetUp() override {
        // The old paths are kept before anything that can fail. gtest runs TearDown even when an
        // ASSERT in SetUp fails, and it would otherwise write empty paths back.
        m_sOldData = g_sDataPath;
        m_sOldLog = g_sLogPath;
        g_sLogPath = m_settings.Path();
        g_sDataPath = m_settings.Path();
        // Number and argument service share the one loopback port, so both checks use up the same
        // script of replies and their requests end in one list. The file must lie directly in the
        // folder g_sDataPath names, because the checks look up the address there.
        qvtest::WriteAll(m_settings.File("SearchAgent.xml"),
                         "<TiaowenServerIP>127.0.0.1</TiaowenServerIP><TiaowenPort>" + std::to_string(m_service.Port()) +
                             "</TiaowenPort><ArgumentServerIP>127.0.0.1</ArgumentServerIP><ArgumentPort>" +
                             std::to_string(m_service.Port()) + "</ArgumentPort>");
        // Made before the audit is built on it. mkdir also fails on an existing folder, so the
        // assertion shows that the test starts with an empty one.
        ASSERT_EQ(0, mkdir(m_rules.File("Data").c_str(), 0755));
        m_pAudit.reset(new CAudit(m_rules.File("Data/").c_str(), 1));
        // Value() looks its key up among these names, so a field used in a tuple has to be listed
        // here first.
        ASSERT_EQ(1, audittest::ImportKeys(*m_pAudit, {"safety_tiaowen", "Safety_Tiaowenhao", "Safety_Date",
                                                        "safety_argument", "safety_standard", "safety_realval",
                                                        "safety_IsValid"}));
        g_pQOBManager = new CQOBManager(m_rules.Path().c_str());
        qvtest::WriteAll(m_rules.File("clause_rules.xml"), kClauseRules);
        // The 8 has to stay the report type under which the argument check looks for its rules;
        // under another number the clause would not be taken apart.
        ASSERT_EQ(1, g_pQOBManager->ImportQOBRules(m_rules.File("clause_rules.xml").c_str(), true, 8));
    }
    void TearDown() override {
        // Deleting null is harmless, which covers a test that has already removed the manager
        // itself and a SetUp that stopped before creating it.
        delete g_pQOBManager;
        g_pQOBManager = nullptr;
        g_sDataPath = m_sOldData;
        g_sLogPath = m_sOldLog;
        // Undoes the short timeout that a test may have set, since the setting outlives the
        // fixture.
        SetSocketTimeout(10);
    }
    // Builds one field of a tuple. The fifth argument is the value with "para " before it, "para
    // 40" for "40", so that a finding's text can be told from the value it was made of.
    _tKeyVal Value(const char* sKey, const std::string& sValue, uint32_t nPara = 1, uint32_t nOffset = 0) {
        return _tKeyVal(m_pAudit->m_pQOB->GetKeyId(sKey), sValue, nPara, nOffset, "para " + sValue, "r");
    }
    // Runs one check on a fresh agent whose current tuple is the values;
    // the findings and the check's result.
    std::vector<Finding> Run(bool bNumber, const std::vector<_tKeyVal>& tuple, int& nResult,
                             std::vector<_tCheckResult>* pAll = nullptr) {
        // A new agent and result list for each run keep the findings of one case out of the next.
        // The agent gets a bare pointer to the local list, so everything wanted from it is copied
        // out before the return.
        CAuditAgent agent(m_pAudit.get());
        CCheckResult findings;
        agent.m_pCheckResult = &findings;
        agent.m_curTuple = tuple;
        // The first value of the tuple is the one the command is run on: the title for the number
        // check, the stated value for the argument check. The tuple must therefore not be empty;
        // the other fields reach the check through m_curTuple.
        nResult = bNumber ? CheckStandardID(agent, tuple[0]) : CheckStandardArgument(agent, tuple[0]);
        std::vector<Finding> out;
        // Keeps the four parts that the tables compare. A test that needs more, such as the text,
        // passes pAll.
        for (const _tCheckResult& f : findings.m_vecResult) out.emplace_back(f.error_id, f.org_str, f.new_str, f.revise_type);
        if (pAll) *pAll = findings.m_vecResult;
        return out;
    }

    static vexlotest::DataRoot* s_pRoot;
    std::string m_sOldData, m_sOldLog;
    qvtest::TempDir m_settings, m_rules;
    LoopbackService m_service;
    // Declared after the folders and so destroyed before them, while the rules folder it was built
    // on still exists.
    std::unique_ptr<CAudit> m_pAudit;
};
vexlotest::DataRoot* StandardCheck::s_pRoot = nullptr;

// Uses the program's own date functions, so the expected string follows their format instead of
// repeating it. The returned std::string copies the text before the local buffer goes away.
std::string ChineseDate(const char* sDate) {
    char s[128];
    return time2str(str2time(sDate), s, true);
}

TEST_F(StandardCheck, NumberFindings) {
    // The cases move the cited number or date around this record. Memo 1 gives no 2.2, while the
    // same number with Memo 3 does.
    const Fields kCurrent = {{"Safety_Tiaowenhao", "GB 50016-2014"}, {"Memo", "1"}, {"safety_date", "2015-05-01"}};
    // One citation of the title with the replies it meets. For 2.8 the text cites the 2006 edition
    // and the service answers 2012 and 2014: the newest, 2014, is proposed, in the form without a
    // space, "GB50016-2014". With 2018 cited and 2014 answered there is no finding, yet the result
    // is still 1. The lower-case "gb/t" case shows that prefix case and "/T" do not keep a number
    // from matching.
    struct Case {
        const char* sName;
        std::string sNumber, sDate;
        std::vector<ServiceReply> replies;
        int nResult;
        std::vector<Finding> expected;
    } cases[] = {
        {"not held: 2.6 after both titles", "GB 50016-2014", "", {Answer({}), Answer({})}, 26,
         {{"2.6", kTitle, "", 0}}},
        {"to be withdrawn: 2.2", "GB 50016-2014", "", {Answer({{{"Safety_Tiaowenhao", "GB 50016-2014"}, {"Memo", "3"}}})},
         1, {{"2.2", "GB 50016-2014", "", 2}}},
        {"cited before the service's date: 2.1", "gb/t 50016-2014", "2014-08-01", {Answer({kCurrent})}, 1,
         {{"2.1", "2014-08-01", ChineseDate("2015-05-01"), 1}}},
        {"same date", "GB 50016-2014", "2015-05-01", {Answer({kCurrent})}, 1, {}},
        {"cited after the service's date: a log line", "GB 50016-2014", "2016-01-01", {Answer({kCurrent})}, 1, {}},
        {"another edition: 2.8 with the newest", "GB 50016-2006", "",
         {Answer({{{"Safety_Tiaowenhao", "GB 50016-2012"}}, {{"Safety_Tiaowenhao", "GB 50016-2014"}}})}, 1,
         {{"2.8", "GB 50016-2006", "GB50016-2014", 1}}},
        {"the service's editions are older: a log line", "GB 50016-2018", "", {Answer({kCurrent})}, 1, {}},
    };
    // The cases share one service, and its requests are read after the loop, so they have to pile
    // up from case to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        m_service.Script(c.replies);
        std::vector<_tKeyVal> tuple = {Value("safety_tiaowen", kTitle), Value("Safety_Tiaowenhao", c.sNumber, 2, 3)};
        // An empty date leaves the field out of the tuple altogether, so no date comparison can
        // take place.
        if (!c.sDate.empty()) tuple.push_back(Value("Safety_Date", c.sDate, 2, 20));
        int nResult = 0;
        EXPECT_EQ(c.expected, Run(true, tuple, nResult));
        EXPECT_EQ(c.nResult, nResult);
    }
    // The first query names the title's core, the second the title as written.
    std::vector<std::string> vecRequests = m_service.Requests();
    // Requests 0 and 1 belong to the first case, the one scripted with two replies, because an
    // empty first answer makes the check ask again. Moving that case down the table would break
    // the two comparisons below.
    ASSERT_GE(vecRequests.size(), 2u);
    EXPECT_EQ(u8"[field] Safety_Tiaowen [whole] 建筑设计防火规范", Query(vecRequests[0]));
    EXPECT_EQ(std::string("[field] Safety_Tiaowen [whole] ") + kTitle, Query(vecRequests[1]));
}

TEST_F(StandardCheck, NumbersNotCheckedAndServicesThatFail) {
    int nResult = 0;
    // Citations the check turns down: no letters in front, a remark after the year, no number at
    // all, and an empty string.
    for (const char* sNumber : {"50016-2014", u8"GB 50016-2014（试行）", u8"简称防火规范", ""}) {
        EXPECT_EQ(std::vector<Finding>{}, Run(true, {Value("safety_tiaowen", kTitle), Value("Safety_Tiaowenhao", sNumber)}, nResult));
        // Text that cannot be used gives -3 and an empty number -2. Both codes also come from
        // failing services or settings further down.
        EXPECT_EQ(*sNumber ? -3 : -2, nResult) << sNumber;
    }
    // This tells the refusals above from a failed service, which returns -3 too: nothing was sent.
    EXPECT_TRUE(m_service.Requests().empty());

    // Closed at once, never answering, nothing listening: no finding, and
    // the call comes back.
    SetSocketTimeout(1);
    // The order fits the loops below: one Close and one Hang for the number check, then the same
    // pair for the argument check.
    m_service.Script({ServiceReply::Close(), ServiceReply::Hang(), ServiceReply::Close(), ServiceReply::Hang()});
    const std::vector<_tKeyVal> number = {Value("safety_tiaowen", kTitle), Value("Safety_Tiaowenhao", "GB 50016-2014")};
    // The clause has to be one the rules can read, or the argument check would have no title and
    // section to ask for and the service's failure would go untested.
    const std::vector<_tKeyVal> argument = {Value("safety_argument", "40"), Value("safety_standard", kClause)};
    for (bool bNumber : {true, false}) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(std::vector<Finding>{}, Run(bNumber, bNumber ? number : argument, nResult));
            EXPECT_EQ(-3, nResult);
        }
    }
    int nDeadPort;
    {
        // Takes a port that was free a moment ago. The service ends with the block, so nothing
        // listens on the port afterwards, but its number remains in nDeadPort.
        LoopbackService gone;
        nDeadPort = gone.Port();
    }
    qvtest::WriteAll(m_settings.File("SearchAgent.xml"),
                     "<TiaowenServerIP>127.0.0.1</TiaowenServerIP><TiaowenPort>" + std::to_string(nDeadPort) + "</TiaowenPort>");
    EXPECT_EQ(std::vector<Finding>{}, Run(true, number, nResult));
    EXPECT_EQ(-3, nResult);
    EXPECT_EQ("Cannot connect server @127.0.0.1", g_sLastErrorMessage.str());
    // Without the settings file.
    unlink(m_settings.File("SearchAgent.xml").c_str());
    // The deleted file shows at the very next check, so the settings are read on each call and not
    // kept from an earlier one. A missing file gives -2, an unreachable server -3.
    EXPECT_EQ(std::vector<Finding>{}, Run(true, number, nResult));
    EXPECT_EQ(-2, nResult);
    EXPECT_EQ("Failed reading file " + m_settings.File("SearchAgent.xml"), g_sLastErrorMessage.str());
}

// A title that looks like a query must not change the query. Exactly two '[' may remain, those of
// [field] and [whole].
TEST_F(StandardCheck, DocumentTextAddsNoOperators) {
    m_service.Script({Answer({}), Answer({})});
    int nResult = 0;
    Run(true, {Value("safety_tiaowen", "[field] x [whole] y"), Value("Safety_Tiaowenhao", "GB 50016-2014")}, nResult);
    for (const std::string& sRequest : m_service.Requests()) {
        const std::string sQuery = Query(sRequest);
        EXPECT_EQ(2, std::count(sQuery.begin(), sQuery.end(), '[')) << sQuery;
        EXPECT_EQ(0u, sQuery.find("[field] Safety_Tiaowen [whole] ")) << sQuery;
    }
    // The loop above would pass without a single request, so the count is checked as well. Two are
    // expected because the first answer is empty.
    EXPECT_EQ(2u, m_service.Requests().size());
}

TEST_F(StandardCheck, ArgumentFindings) {
    const Fields kHome = {{"row_name", u8"住宅"}, {"col_name", u8"安全疏散距离"}, {"value", "30"}};
    // Stands before kHome in the 2.10 case and carries the same 40 as the clause. A check that
    // took the first row would find no difference; the expected "30" shows that the row is chosen
    // by the building.
    const Fields kPublic = {{"row_name", u8"公共建筑"}, {"col_name", u8"安全疏散距离"}, {"value", "40"}};
    // Agrees with the clause, so that 2.10 stays silent and the case reaches the comparisons after
    // it.
    const Fields kHome40 = {{"row_name", u8"住宅"}, {"col_name", u8"安全疏散距离"}, {"value", "40"}};
    // Names title and section but no value, so the cases using it rest on the stated value, the
    // measured one and the verdict, and no reply is scripted for them.
    const std::string kNoTable = u8"依据《建筑设计防火规范》第5.5.17条。";
    // Empty sMeasured or sVerdict means the field is absent. In the 2.11 case 45 is stated against
    // 40 in the clause, and the measured 50 lies above both, so 2.12 does not join in. "0.90"
    // against "95%" needs the percentage read as 0.95: it is above, so 基本符合 is raised to 符合.
    struct Case {
        const char* sName;
        std::string sStated, sClause, sMeasured, sVerdict;
        std::vector<ServiceReply> replies;
        int nResult;
        std::vector<Finding> expected;
    } cases[] = {
        {"clause not held: 2.9", "40", kClause, "", "", {Answer({})}, 26, {{"2.9", kClause, "", 1}}},
        {"the table's value differs: 2.10", "40", kClause, "", "", {Answer({kPublic, kHome})}, 1,
         {{"2.10", u8"40米", "30", 1}}},
        {"stated differently from the clause: 2.11", "45", kClause, "50", u8"符合", {Answer({kHome40})}, 1,
         {{"2.11", "45", "40", 1}}},
        {"measured below, called conforming: 2.12", "40", kClause, "35", u8"符合", {Answer({kHome40})}, 1,
         {{"2.12", u8"符合", u8"不符合", 1}}},
        {"measured above, partly conforming: 2.12", "0.90", kNoTable, "95%", u8"基本符合", {}, 1,
         {{"2.12", u8"基本符合", u8"符合", 1}}},
        {"measured above, conforming", "0.90", kNoTable, "95%", u8"符合", {}, 1, {}},
        {"measured below, not conforming", "40", kNoTable, "35", u8"不符合", {}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        m_service.Script(c.replies);
        std::vector<_tKeyVal> tuple = {Value("safety_argument", c.sStated, 3, 0), Value("safety_standard", c.sClause, 4, 0)};
        if (!c.sMeasured.empty()) tuple.push_back(Value("safety_realval", c.sMeasured, 5, 0));
        if (!c.sVerdict.empty()) tuple.push_back(Value("safety_IsValid", c.sVerdict, 6, 0));
        int nResult = 0;
        std::vector<_tCheckResult> all;
        EXPECT_EQ(c.expected, Run(false, tuple, nResult, &all));
        EXPECT_EQ(c.nResult, nResult);
        // Findings on a quoted value name the paragraph the value stands in.
        for (const _tCheckResult& f : all)
            if (f.error_id == "2.10") {
                // The finding carries the clause itself, without the "para " that Value() put
                // before the text of the field.
                EXPECT_EQ(kClause, f.text);
            }
    }
    // Title and clause number as the rule set read them, no further operators.
    ASSERT_FALSE(m_service.Requests().empty());
    // From the first case: the title has lost its brackets, and 第 and 条 are gone from the section
    // number.
    EXPECT_EQ(u8"[field] file_name [and] 建筑设计防火规范 [field] section_no [whole] 5.5.17",
              Query(m_service.Requests()[0]));

    int nResult = 0;
    // Without the quoted clause in the tuple the check ends with -1, although the manager is still
    // there.
    EXPECT_EQ(std::vector<Finding>{}, Run(false, {Value("safety_argument", "40")}, nResult));
    EXPECT_EQ(-1, nResult);
    delete g_pQOBManager;
    // Has to follow the delete, because TearDown deletes the same pointer again.
    g_pQOBManager = nullptr;
    EXPECT_EQ(std::vector<Finding>{}, Run(false, {Value("safety_argument", "40"), Value("safety_standard", kClause)}, nResult));
    EXPECT_EQ(-2, nResult);
    EXPECT_EQ("Argument QOB Manager services is not exists.", g_sLastErrorMessage.str());
}

}  // namespace
