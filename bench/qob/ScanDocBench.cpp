// A document scan of the rule agent with the punctuation check off and on:
// 2,000 paragraphs of real text (the benchmarks' corpus) and 20 budget
// tables, under the example rule set with table rules added, tagged by the
// real segmenter on the build tree's data folder.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../segmenter/BenchText.h"
#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "Utility/Global.h"
#include "Utility/Settings.h"
#include "Utility/StdoutRedirect.h"

namespace {

namespace fs = std::filesystem;

// The static initializer does the work on the first call and later calls return the same path. The
// old folder is removed first, because create_symlink throws when a link of that name is already
// there.
const fs::path& Root()
{
    static const fs::path s_root = [] {
        const fs::path root = fs::temp_directory_path() / "qv-qobscanbench";
        fs::remove_all(root);
        fs::create_directories(root / "Data");
        fs::create_directories(root / "unpack");
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_BINARY_DIR) / "Data"))
            fs::create_symlink(e.path(), root / "Data" / e.path().filename());
        g_bLog = false;
        SegmenterUse(root.c_str());
        // Cleared a second time so that logging is off whatever SegmenterUse leaves in the flag.
        g_bLog = false;
        return root;
    }();
    return s_root;
}

_tParagraph Para(uint32_t id, const std::string& s, int nLevel)
{
    _tParagraph p;
    p.id = id;
    p.text = s;
    p.level = nLevel;
    return p;
}

// Body paragraphs, captions and table cells draw their ids from one counter, but the cells go only
// into the table, so the ids in m_vecParagraph have gaps: the first caption is 101, its twelve
// cells 102 to 113, the next body paragraph 114.
void BuildDocument(CDocxParser& doc)
{
    doc.m_sPath = (Root() / "unpack").string();
    doc.m_sFilename = "bench";
    std::vector<std::string> vecLines;
    size_t nBytes = 0;
    benchtext::SplitLines(benchtext::ReadWhole(benchtext::Text().sUTF8Path), vecLines, nBytes);
    uint32_t id = 1;
    for (size_t i = 0; i < 2000 && i < vecLines.size(); ++i) {
        doc.AddOnePara(Para(id++, vecLines[i], 0));
        // True after every hundredth paragraph: i = 99 gives table 1 and i = 1999 table 20. A
        // corpus with fewer lines gives fewer tables.
        if (i % 100 == 99) {
            doc.AddOnePara(Para(id++, u8"表" + std::to_string(i / 100 + 1) + u8" 经费明细", PARA_LEVEL_TABLE_CAPTION));
            _tTable t;
            // Position of the caption in m_vecParagraph, not its id; it has to be read before
            // another paragraph is added.
            t.caption_index = static_cast<uint32_t>(doc.m_vecParagraph.size() - 1);
            const std::vector<std::vector<std::string>> rows = {
                {u8"项目", u8"金额", u8"备注"}, {u8"设备费", "120", u8"采购服务器，含安装"},
                {u8"差旅费", "30", u8"两次，，现场调研"}, {u8"合计", "150", ""}};
            for (const auto& row : rows) {
                _table_cols cols;
                for (const std::string& s : row) cols.push_back({Para(id++, s, PARA_LEVEL_TABLE_COL)});
                t.rows.push_back(cols);
            }
            doc.m_vecTable.push_back(t);
        }
    }
}

std::string Rules()
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/examples/rules/report_rules.xml", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string sXML = s.str();
    // The three argument names stand against the three grids, whose words are the header row of
    // the tables made in BuildDocument.
    sXML += u8"<item><no>901</no><rule>{[项目]}{[金额]}{[备注]}</rule><action>tableextract</action>"
            u8"<field>RowHead</field><argument>item;amount;note</argument></item>\n"
            u8"<item><no>902</no><rule>{[项目预算]}</rule><action>tableextract</action>"
            u8"<field>RowColHead</field><argument>budget</argument></item>\n";
    return sXML;
}

// Document and rule set are built once, outside the timed loop, and live until the process ends,
// so both settings and all repetitions scan the same data.
void BM_ScanDoc(benchmark::State& state)
{
    // Called for its effect: the segmenter has its data folder before the document and the rules
    // are built.
    Root();
    static CDocxParser* s_pDoc = [] {
        CDocxParser* p = new CDocxParser;
        BuildDocument(*p);
        return p;
    }();
    static CQOB* s_pSet = [] {
        CQOB* p = new CQOB((Root() / "Data").c_str(), 910);
        std::string s = Rules();
        p->ImportRuleFromMem(&s[0], true);
        return p;
    }();
    // Set on each run, as the global would otherwise keep the previous run's value.
    g_bPunctionCheck = state.range(0) != 0;
    g_bSpellingCheck = false;
    CQOBAgent agent(s_pSet);
    size_t nHits = 0;
    {
        // The walk's progress lines go to standard output.
        CStdoutRedirect quiet;
        for (auto _ : state) {
            agent.ScanDoc(s_pDoc, 0, false);
            // Overwritten, not summed: the counter shows the results held after the last scan.
            nHits = agent.m_vecQOBResult.size();
        }
    }
    state.counters["hits"] = static_cast<double>(nHits);
    state.counters["tables"] = static_cast<double>(agent.m_vecTable.size());
    state.counters["paragraphs"] = static_cast<double>(s_pDoc->m_vecParagraph.size());
}

// Five scans in each of three repetitions, for each setting.
BENCHMARK(BM_ScanDoc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
