// The sample reports and the fixture contract, scanned with QOB_ScanDoc
// and examples/rules/report_rules.xml on the generated data folder, scored
// against the values a reader marked in their answer files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Docx/DocxParser.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOB_API.h"
#include "QOBFixture.h"
#include "Utility/Settings.h"

namespace {

namespace fs = std::filesystem;
using Pair = std::pair<std::string, std::string>;  // key, value

struct Answers {
    std::set<Pair> values;
    std::set<std::string> keys;
    std::vector<std::vector<std::string>> rows;
};

Answers ReadAnswers(const std::string& sFile)
{
    Answers a;
    std::istringstream in(qvtest::ReadAll(sFile));
    std::string sLine;
    while (std::getline(in, sLine)) {
        if (sLine.empty() || sLine[0] == '#') continue;
        std::vector<std::string> vecCells;
        std::istringstream cells(sLine);
        for (std::string s; std::getline(cells, s, '\t');) vecCells.push_back(s);
        if (vecCells.size() < 2) {
            ADD_FAILURE() << sFile << ": " << sLine;
            continue;
        }
        if (vecCells[0] == "table") {
            a.rows.emplace_back(vecCells.begin() + 1, vecCells.end());
        } else {
            a.values.emplace(vecCells[0], vecCells[1]);
            a.keys.insert(vecCells[0]);
        }
    }
    return a;
}

// What a scan found, read back from its result files.
struct Found {
    std::set<Pair> values;                     // single values and tuple values
    std::set<std::vector<std::string>> rows;  // rows of tables of key values
    std::string sHits;                         // QOB_ScanDoc's hit records
};

std::string RowText(const std::vector<std::string>& row)
{
    std::string s;
    for (const std::string& c : row) s += (s.empty() ? "" : "|") + c;
    return s;
}

struct Score {
    std::vector<Pair> missing, wrong;
    std::vector<std::vector<std::string>> missingRows, wrongRows;
    size_t marked = 0, judged = 0, markedRows = 0, judgedRows = 0;
    std::string Summary() const
    {
        return std::to_string(marked - missing.size()) + " of " + std::to_string(marked) + " marked values found, " +
               std::to_string(wrong.size()) + " wrong of " + std::to_string(judged) + " judged; " +
               std::to_string(markedRows - missingRows.size()) + " of " + std::to_string(markedRows) +
               " marked table rows found, " + std::to_string(wrongRows.size()) + " wrong of " +
               std::to_string(judgedRows) + " judged";
    }
    std::string Report() const
    {
        std::string s = "missing:";
        for (const Pair& p : missing) s += " " + p.first + "=" + p.second;
        for (const auto& r : missingRows) s += " table=" + RowText(r);
        s += "\nwrong:";
        for (const Pair& p : wrong) s += " " + p.first + "=" + p.second;
        for (const auto& r : wrongRows) s += " table=" + RowText(r);
        return s;
    }
};

class ReportScan : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root = new qobtest::RealDataRoot;
        ASSERT_EQ(1, QOB_Init(root->Path().c_str())) << g_sLastErrorMessage;
        ASSERT_EQ(1, QOB_ImportRule(qobtest::ReportRules().c_str(), true, 0)) << g_sLastErrorMessage;
    }
    static void TearDownTestSuite()
    {
        QOB_Exit();
        delete root;
        root = nullptr;
    }

    // Scans a copy of sDoc (the result files go beside the copy).
    static Found Scan(const std::string& sDoc)
    {
        Found f;
        if (!fs::exists(sDoc)) {
            ADD_FAILURE() << "missing " << sDoc;
            return f;
        }
        const std::string sName = fs::path(sDoc).stem().string();
        const std::string sCopy = root->Path() + "/" + sName + ".docx";
        fs::copy_file(sDoc, sCopy, fs::copy_options::overwrite_existing);
        f.sHits = QOB_ScanDoc(sCopy.c_str(), 0, false, 0);
        const std::shared_ptr<CQOB> pSet = GetQOBWorker(0);
        CQOBAgent reader(pSet.get());
        for (const char* sSuffix : {"_keyVal.xml", "_tuple.xml"}) {
            const std::string sPath = root->Path() + "/" + sName + sSuffix;
            if (!fs::exists(sPath)) continue;
            const std::string sText = qvtest::ReadAll(sPath);
            for (const char* p = std::strstr(sText.c_str(), "<KeyVal>"); p; p = std::strstr(p, "<KeyVal>")) {
                _tKeyVal kv;
                p = reader.KeyVal_ReadXML(kv, p);
                if (!p) break;
                std::string sKey, sDisplay;
                pSet->GetAttibuteName(kv.key_name_id, sKey, sDisplay);
                f.values.emplace(sKey, kv.key_value);
            }
        }
        // Each row of a table of key values: its values in column order.
        const std::string sTables = root->Path() + "/" + sName + "_table.xml";
        if (fs::exists(sTables)) {
            const std::string sText = qvtest::ReadAll(sTables);
            for (size_t n = sText.find("<Row>"); n != std::string::npos; n = sText.find("<Row>", n + 1)) {
                const std::string sRow = sText.substr(n, sText.find("</Row>", n) - n);
                std::vector<std::string> row;
                for (const char* p = std::strstr(sRow.c_str(), "<KeyVal>"); p; p = std::strstr(p, "<KeyVal>")) {
                    _tKeyVal kv;
                    p = reader.KeyVal_ReadXML(kv, p);
                    if (!p) break;
                    row.push_back(kv.key_value);
                }
                f.rows.insert(row);
            }
        }
        return f;
    }

    // Every marked pair and row is looked for; every found value of a key
    // the answers name, and every row found when the answers mark rows, is
    // judged.
    static Score Compare(const Found& f, const Answers& a)
    {
        Score s;
        s.marked = a.values.size();
        for (const Pair& p : a.values)
            if (!f.values.count(p)) s.missing.push_back(p);
        for (const Pair& p : f.values) {
            if (!a.keys.count(p.first)) continue;
            ++s.judged;
            if (!a.values.count(p)) s.wrong.push_back(p);
        }
        const std::set<std::vector<std::string>> marked(a.rows.begin(), a.rows.end());
        s.markedRows = marked.size();
        for (const auto& r : marked)
            if (!f.rows.count(r)) s.missingRows.push_back(r);
        if (!marked.empty())
            for (const auto& r : f.rows) {
                ++s.judgedRows;
                if (!marked.count(r)) s.wrongRows.push_back(r);
            }
        std::printf("score: %s\n", s.Summary().c_str());
        return s;
    }

    // Everything one document scan leaves: the texts the agent gives and
    // the result files beside the document, by file name.
    struct ScanOutput {
        std::string sHits, sKeyVal, sEntity, sTuple, sKG;
        std::map<std::string, std::string> files;
    };
    // Scans a copy of sDoc as QOB_ScanDoc does, with the given agent; the
    // copy's result files of an earlier scan are removed first.
    static ScanOutput ScanWith(CQOBAgent& agent, const std::string& sDoc)
    {
        ScanOutput out;
        const std::string sName = fs::path(sDoc).stem().string();
        const std::string sCopy = root->Path() + "/" + sName + ".docx";
        const auto isResult = [&](const fs::path& p) { return p.filename().string().rfind(sName + "_", 0) == 0; };
        for (const fs::directory_entry& e : fs::directory_iterator(root->Path()))
            if (e.is_regular_file() && isResult(e.path())) fs::remove(e.path());
        fs::copy_file(sDoc, sCopy, fs::copy_options::overwrite_existing);
        CDocxParser doc;
        if (doc.ReadDocx(sCopy.c_str()) < 0) {
            ADD_FAILURE() << "cannot read " << sDoc;
            return out;
        }
        doc.ParseStruct(0, nullptr, true);
        doc.GetXMLFile(0);
        agent.ScanDoc(&doc, 0, false);
        out.sHits = agent.GetResult(sCopy.c_str());
        out.sKeyVal = agent.GetSingleKeyResult();
        out.sEntity = agent.GetEntityResult();
        out.sTuple = agent.GetTupleResult();
        out.sKG = agent.GetKGResult();
        for (const fs::directory_entry& e : fs::directory_iterator(root->Path()))
            if (e.is_regular_file() && isResult(e.path()))
                out.files[e.path().filename().string()] = qvtest::ReadAll(e.path().string());
        return out;
    }

    static std::string SampleDoc(const std::string& sName)
    {
        return qvtest::BinaryDir() + "/examples/report/" + sName + ".docx";
    }
    static std::string SampleAnswers(const std::string& sName)
    {
        return qvtest::SourceDir() + "/examples/report/" + sName + ".answers.txt";
    }

    static qobtest::RealDataRoot* root;
};
qobtest::RealDataRoot* ReportScan::root = nullptr;

TEST_F(ReportScan, SampleReportGivesEveryMarkedValue)
{
    const Found f = Scan(SampleDoc("report"));
    EXPECT_NE(std::string::npos, f.sHits.find("<QOB_Result>"));
    const Score s = Compare(f, ReadAnswers(SampleAnswers("report")));
    EXPECT_TRUE(s.missing.empty()) << s.Report();
    EXPECT_LE(s.wrong.size() * 10, s.judged) << s.Report();
    EXPECT_TRUE(s.missingRows.empty()) << s.Report();
    EXPECT_LE(s.wrongRows.size() * 10, s.judgedRows) << s.Report();
}

// Tuned on as well, with other party labels, company endings, value forms
// and tables of three and four columns. The pairs the rules cannot give are
// listed: a figure glued to 万 ("118万元") is one token, which no grid cuts
// to the marked "118"; "2025/3/20" comes as three numbers and two marks,
// which a selected grid joins with blanks; a span of two dates is one date
// token; a label and its value in two paragraphs never meet in a rule.
TEST_F(ReportScan, FurtherReportsGiveAllButTheUnreachableValues)
{
    const struct {
        const char* sName;
        std::set<Pair> unreachable, wrong;
    } cases[] = {
        {"report3", {{"budget_total", "120"}}, {}},
        {"report4", {{"amount", "120.5"}, {"budget_total", "125"}}, {{"amount", u8"120.5万"}}},
        {"report5", {{"budget_total", "118"}}, {}},
        {"report6", {}, {}},
        {"report7", {{"party_a", u8"绵阳市中心医院"}}, {}},
        {"report8", {{"budget_total", "300"}, {"period_start", u8"2024年1月1日"}, {"period_end", u8"2025年6月30日"}}, {}},
        {"report9", {}, {}},
        {"report10", {}, {}},
        {"report11", {{"investment", "12500"}}, {}},
        {"report12", {{"amount", "168"}, {"investment", "8650"}, {"sign_date", "2025/3/20"}}, {}},
        {"report13", {}, {}},
        {"report14", {{"investment", "9860.5"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const Score s = Compare(Scan(SampleDoc(c.sName)), ReadAnswers(SampleAnswers(c.sName)));
        EXPECT_EQ(c.unreachable, std::set<Pair>(s.missing.begin(), s.missing.end())) << s.Report();
        EXPECT_EQ(c.wrong, std::set<Pair>(s.wrong.begin(), s.wrong.end())) << s.Report();
        EXPECT_TRUE(s.missingRows.empty()) << s.Report();
        EXPECT_TRUE(s.wrongRows.empty()) << s.Report();
    }
}

// Written after the rules were tuned: measured, never tuned on.
TEST_F(ReportScan, SecondReportGivesNineInTenMarkedValues)
{
    const Found f = Scan(SampleDoc("report2"));
    const Score s = Compare(f, ReadAnswers(SampleAnswers("report2")));
    EXPECT_LE(s.missing.size() * 10, s.marked) << s.Report();
    EXPECT_LE(s.wrong.size() * 10, s.judged) << s.Report();
    EXPECT_LE(s.missingRows.size() * 10, s.markedRows) << s.Report();
    EXPECT_LE(s.wrongRows.size() * 10, s.judgedRows) << s.Report();
}

// Header, footer and a table cell of a LibreOffice document.
TEST_F(ReportScan, FixtureContractGivesHeaderFooterAndCellValues)
{
    const Found f = Scan(qvtest::BinaryDir() + "/tests/qob/fixtures/contract.docx");
    const Score s = Compare(f, ReadAnswers(qvtest::SourceDir() + "/tests/qob/fixtures/contract.answers.txt"));
    EXPECT_TRUE(s.missing.empty()) << s.Report();
    EXPECT_TRUE(s.wrong.empty()) << s.Report();
    EXPECT_TRUE(s.missingRows.empty()) << s.Report();
    EXPECT_TRUE(s.wrongRows.empty()) << s.Report();
}

// An agent that scanned one document gives for the next one, byte for
// byte, what a fresh agent gives: no hit, value, tuple, table, graph entry
// or cursor of the first scan carries over.
TEST_F(ReportScan, ReusedAgentScansAsAFreshOne)
{
    const std::string sContract = qvtest::BinaryDir() + "/tests/qob/fixtures/contract.docx";
    const std::pair<std::string, std::string> pairs[] = {{SampleDoc("report"), SampleDoc("report2")},
                                                         {SampleDoc("report2"), SampleDoc("report")},
                                                         {SampleDoc("report"), sContract},
                                                         {sContract, SampleDoc("report")}};
    const std::shared_ptr<CQOB> pSet = GetQOBWorker(0);
    ASSERT_TRUE(pSet);
    for (const auto& [sFirst, sSecond] : pairs) {
        SCOPED_TRACE(fs::path(sFirst).stem().string() + " then " + fs::path(sSecond).stem().string());
        if (!fs::exists(sFirst) || !fs::exists(sSecond)) {
            ADD_FAILURE() << "missing " << sFirst << " or " << sSecond;
            continue;
        }
        CQOBAgent reused(pSet.get());
        ScanWith(reused, sFirst);
        const ScanOutput again = ScanWith(reused, sSecond);
        CQOBAgent fresh(pSet.get());
        const ScanOutput first = ScanWith(fresh, sSecond);
        EXPECT_NE(std::string::npos, first.sHits.find("<QOB_Result>"));
        EXPECT_FALSE(first.files.empty());
        EXPECT_EQ(first.sHits, again.sHits);
        EXPECT_EQ(first.sKeyVal, again.sKeyVal);
        EXPECT_EQ(first.sEntity, again.sEntity);
        EXPECT_EQ(first.sTuple, again.sTuple);
        EXPECT_EQ(first.sKG, again.sKG);
        EXPECT_EQ(first.files, again.files);
    }
}

}  // namespace
