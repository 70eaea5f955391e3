// The audit step of a document with 2,000 extracted values and 500 indexed
// rules, against the rule agent's scan of the same document in the same
// run. The document has 2,000 paragraphs "指标<k>：<number>" over 50 keys;
// each key has ten audit rules (comparisons, sums with other keys, a
// membership test and commands). The segmenter runs on the build tree's
// data folder (linked into a private root), so the scan includes tagging.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/Audit.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "Utility/Global.h"
#include "Utility/Settings.h"

namespace {

namespace fs = std::filesystem;

// Times two steps over one shared document: a rule agent's scan that extracts values, and an audit
// agent's check of values extracted beforehand. Both benchmarks take the document and the rules
// from one fixture built at first use, before either timed loop starts. Word gives the same key
// text to the extraction rules and to the paragraphs, and the names k0 to k49 tie those extraction
// rules to the audit expressions.
constexpr int kKeys = 50;
constexpr int kParagraphs = 2000;

// Spells k as two decimal digits from the table: 37 gives the prefix, then entry 3 and entry 7. k
// must stay within 0 to 99, or k / 10 runs past the ten entries.
std::string Word(int k)
{
    static const char* const kDigits[] = {u8"甲", u8"乙", u8"丙", u8"丁", u8"戊", u8"己", u8"庚", u8"辛", u8"壬", u8"癸"};
    return std::string(u8"指标") + kDigits[k / 10] + kDigits[k % 10];
}

struct Fixture {
    fs::path root;
    std::unique_ptr<CAudit> audit;
    CDocxParser doc;

    Fixture()
    {
        root = fs::temp_directory_path() / "qv-auditbench";
        // A root left by an earlier run has to go first, since create_symlink throws when the link
        // already exists.
        fs::remove_all(root);
        fs::create_directories(root / "Data");
        // Entries are linked one by one into a real folder, so a new file created in it lands in
        // this root and not in the build tree.
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_BINARY_DIR) / "Data"))
            fs::create_symlink(e.path(), root / "Data" / e.path().filename());
        g_bLog = false;
        g_bPunctionCheck = false;
        SegmenterUse(root.c_str());
        g_bLog = false;

        audit.reset(new CAudit((root / "rules").c_str(), 1));
        std::string sItems;
        for (int k = 0; k < kKeys; ++k)
            sItems += "<item><no>" + std::to_string(k) + "</no><rule>{[" + Word(k) +
                      u8"]}{[：]}{[/m]}s</rule><action>extract</action><field>text</field><argument>k" +
                      std::to_string(k) + "</argument></item>\n";
        audit->m_pQOB->ImportRuleFromMem(&sItems[0], true);
        for (int k = 0; k < kKeys; ++k) {
            // The two neighbours wrap around: for k = 49 they are k0 and k1, so every name used in
            // a rule is one that the extraction rules define.
            const std::string a = "k" + std::to_string(k), b = "k" + std::to_string((k + 1) % kKeys),
                              c = "k" + std::to_string((k + 2) % kKeys);
            const std::vector<std::string> rules = {a + " > 0",
                                                    a + " < 100000",
                                                    a + " + " + b + " > " + c,
                                                    a + " * 2 >= " + b + " - " + c,
                                                    "(" + a + " + " + b + ") / 2 != 7.5",
                                                    a + " >= 1 and " + a + " <= 99999 or " + b + " = 0",
                                                    "not " + a + " = 13",
                                                    a + " not_in [x y z]",
                                                    "audit_num_check",
                                                    "audit_unique"};
            for (size_t r = 0; r < rules.size(); ++r) {
                _tAuditRuleOrg org;
                org.no = a + "." + std::to_string(r);
                org.rule = rules[r];
                // compare gives 0 when the text starts with "audit_". Such commands name no key in
                // their text, so the key goes into the field; the expressions carry their keys
                // themselves.
                org.field = rules[r].compare(0, 6, "audit_") == 0 ? a : "";
                org.arguments = "rule " + org.no;
                audit->Org2Audit(org);
            }
        }
        for (int p = 0; p < kParagraphs; ++p) {
            _tParagraph para;
            para.id = static_cast<uint32_t>(p + 1);
            // Each key gets 2000 / 50 = 40 paragraphs. The numbers run from 100 to at most 9099;
            // paragraph 250 gives 9250 % 9000 = 250, so 350.
            para.text = Word(p % kKeys) + u8"：" + std::to_string(100 + (p * 37) % 9000);
            doc.AddOnePara(para);
        }
        fs::create_directories(root / "doc");
        doc.m_sPath = (root / "doc").string();
        doc.m_sFilename = "bench";
    }
};

Fixture& Shared()
{
    static Fixture s_fixture;
    return s_fixture;
}

void BM_RuleAgentScan(benchmark::State& state)
{
    Fixture& f = Shared();
    CQOBAgent agent(f.audit->m_pQOB.get());
    for (auto _ : state) agent.ScanDoc(&f.doc, 0, false);
    state.counters["values"] = static_cast<double>(agent.m_vecSingleKeyVal.size());
}
BENCHMARK(BM_RuleAgentScan)->Unit(benchmark::kMillisecond);

void BM_AuditStep(benchmark::State& state)
{
    Fixture& f = Shared();
    CAuditAgent agent(f.audit.get());
    // The scan runs once before the loop, so the loop times only CheckAllData over values that are
    // already there.
    agent.m_pQOBAgent->ScanDoc(&f.doc, 0, false);
    size_t nFindings = 0;
    for (auto _ : state) {
        // A new result object for each pass keeps findings from adding up, so the counter shows
        // one pass. The agent holds only a pointer, which must be set again because the previous
        // object is gone.
        CCheckResult findings;
        agent.m_pCheckResult = &findings;
        agent.CheckAllData();
        nFindings = findings.m_vecResult.size();
    }
    state.counters["values"] = static_cast<double>(agent.m_pQOBAgent->m_vecSingleKeyVal.size());
    state.counters["rules"] = static_cast<double>(f.audit->m_nAuditRuleCount);
    state.counters["findings"] = static_cast<double>(nFindings);
}
BENCHMARK(BM_AuditStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
