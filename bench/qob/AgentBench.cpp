// The rule agent on a generated 200-page report (real Chinese text from the
// benchmark corpus, a heading every five pages, and on each page a contract
// part: parties, an amount, a date) with rule sets of 200, 1,000 and 5,000
// rules, each naming a word of its own taken from the corpus's words:
//  - MatchStage: ScanDoc over paragraphs tagged beforehand (the agent's
//    tagger seam), so only tokenising, proposing and matching are timed;
//  - Re2 / StdRegex: the same words as one alternation, every match found
//    over the same text (std::regex on a 200 KB slice, 200 words only);
//  - Tagging: the agent's own tagging of every paragraph;
//  - ScanDoc: the whole document scan with tagging (200 and 400 pages).
// Counters: MB_per_s of UTF-8 text, hits or matches.
// QV_AGENTBENCH_DUMP=<prefix>: the hits, key values, tuples and tables of
// the last scan go to <prefix>.match<rules> and <prefix>.scandoc<pages>,
// to check that a faster agent finds the same.
// QV_AGENTBENCH_WARMUP=<n>: the match stage and ScanDoc scan n times
// before they are timed, so that a profile of one timed scan, less one of
// none, shows a scan on an agent whose one-time tables and record room are
// made.

#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "../segmenter/BenchText.h"
#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBAgentUtil.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/Settings.h"
#include "Utility/StdoutRedirect.h"

namespace {

namespace fs = std::filesystem;

// A private root whose Data links the generated folder; the segmenter runs on it.
const std::string& Root()
{
    static const std::string s_sRoot = [] {
        const fs::path root = fs::temp_directory_path() / "qv-qobagentbench";
        fs::remove_all(root);
        fs::create_directories(root / "Data");
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_BINARY_DIR) / "Data"))
            fs::create_symlink(e.path(), root / "Data" / e.path().filename());
        g_bLog = false;
        SegmenterUse(root.c_str());
        g_bLog = false;
        g_bPunctionCheck = false;
        g_bSpellingCheck = false;
        return root.string();
    }();
    return s_sRoot;
}

const char* const kContract[] = {
    u8"甲方：浙江东港产业园区管理有限公司", u8"乙方：杭州云启智能科技有限公司",
    u8"合同金额：1280000 元，签订日期：2024年2月26日。", u8"项目负责人：王建国，联系电话：0571-88612345。"};

// nPages pages of about 25 paragraphs: 20 of real text, the contract part,
// a heading every five pages.
struct Report {
    std::vector<std::string> vecParas;
    std::vector<int> vecLevels;
    size_t nBytes = 0;
};

const Report& MakeReport(int nPages)
{
    static std::map<int, Report> s_reports;
    Report& r = s_reports[nPages];
    if (!r.vecParas.empty()) return r;
    const std::vector<std::string>& vecText = benchtext::Text().vecUTF8;
    size_t k = 0;
    for (int page = 0; page < nPages; ++page) {
        if (page % 5 == 0) {
            r.vecParas.push_back(u8"第" + std::to_string(page / 5 + 1) + u8"章 项目实施情况");
            r.vecLevels.push_back(1);
        }
        for (int i = 0; i < 20; ++i, ++k) {
            r.vecParas.push_back(vecText[k % vecText.size()]);
            r.vecLevels.push_back(0);
        }
        for (const char* s : kContract) {
            r.vecParas.push_back(s);
            r.vecLevels.push_back(0);
        }
    }
    for (const std::string& s : r.vecParas) r.nBytes += s.size();
    return r;
}

void FillDoc(CDocxParser& doc, const Report& r)
{
    // Result files go to the private root, as beside a real report.
    doc.m_sPath = Root() + "/report_unzip";
    doc.m_sFilename = "report";
    for (size_t i = 0; i < r.vecParas.size(); ++i) {
        _tParagraph p;
        p.id = static_cast<uint32_t>(i + 1);
        p.text = r.vecParas[i];
        p.level = r.vecLevels[i];
        doc.AddOnePara(p);
    }
}

// Words of at least two characters in the benchmark corpus, most frequent
// first, past the 100 commonest.
const std::vector<std::string>& RuleWords()
{
    static const std::vector<std::string> s_vec = [] {
        Root();
        std::unordered_map<std::string, size_t> mapCount;
        qobagent::Tokens tokens;
        for (const std::string& s : benchtext::Text().vecUTF8) {
            qobagent::SegmentUtf8(s, tokens);
            for (const auto& t : tokens)
                if (t.first.size() >= 6 && static_cast<unsigned char>(t.first[0]) >= 0xE0 &&
                    t.first.find_first_of("()[]{};^|\\.*+?$") == std::string::npos)
                    ++mapCount[t.first];
        }
        std::vector<std::pair<size_t, std::string>> vecRanked;
        for (const auto& e : mapCount) vecRanked.emplace_back(e.second, e.first);
        std::sort(vecRanked.begin(), vecRanked.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        std::vector<std::string> vec;
        for (size_t i = 100; i < vecRanked.size(); ++i) vec.push_back(vecRanked[i].second);
        return vec;
    }();
    return s_vec;
}

// nRules rules, one word each, in three shapes: the word and the next
// token selected, the word and a number or time selected, the word alone.
std::shared_ptr<CQOB> MakeSet(size_t nRules)
{
    static std::map<size_t, std::shared_ptr<CQOB>> s_sets;
    std::shared_ptr<CQOB>& p = s_sets[nRules];
    if (p) return p;
    const std::vector<std::string>& vecWords = RuleWords();
    std::string sXML = "<rules>\n";
    for (size_t i = 0; i < nRules && i < vecWords.size(); ++i) {
        static const char* const kShapes[] = {u8"{[%s]}{[-(/w;/LE)]}s", u8"{[%s]}{[：;:]0}{[/m;/t]}s", u8"{[%s]}s"};
        char sRule[256];
        std::snprintf(sRule, sizeof(sRule), kShapes[i % 3], vecWords[i].c_str());
        sXML += "<item><no>" + std::to_string(i + 1) + "</no><name>r</name><rule>" + sRule +
                "</rule><credit>1</credit><action>extract</action><field>text</field><argument>k" +
                std::to_string(i % 50) + "</argument></item>\n";
    }
    sXML += "</rules>\n";
    const fs::path dir = fs::path(Root()) / ("set" + std::to_string(nRules));
    fs::create_directories(dir);
    p = std::make_shared<CQOB>(dir.c_str(), 1);
    CStdoutRedirect quiet;  // the import prints its progress
    p->ImportRuleFromMem(&sXML[0], true);
    return p;
}

std::string Alternation(size_t nRules)
{
    std::string s;
    const std::vector<std::string>& vecWords = RuleWords();
    for (size_t i = 0; i < nRules && i < vecWords.size(); ++i) s += (i ? "|" : "") + vecWords[i];
    return s;
}

std::string ReportText(const Report& r)
{
    std::string s;
    for (const std::string& p : r.vecParas) s += p + "\n";
    return s;
}

// Everything a scan filed, as text.
void Dump(CQOBAgent& agent, const std::string& sSuffix)
{
    const char* sPrefix = std::getenv("QV_AGENTBENCH_DUMP");
    if (!sPrefix) return;
    std::string s, sRecord;
    const auto add = [&](const _tKeyVal& kv) { s += agent.KeyVal_WriteXML(kv, sRecord); };
    for (const _tQOB_Result& r : agent.m_vecQOBResult) r.WriteXML(s);
    for (const _tKeyVal& kv : agent.m_vecSingleKeyVal) add(kv);
    s += "<entities>\n";
    for (const _tKeyVal& kv : agent.m_vecKeyValNamedEntity) add(kv);
    s += "<tuples>\n";
    for (const TUPLE& t : agent.m_vecTuple) {
        for (const _tKeyVal& kv : t) add(kv);
        s += "<end/>\n";
    }
    s += "<tables>\n";
    for (const TABLE& table : agent.m_vecTable)
        for (const TUPLE& t : table) {
            for (const _tKeyVal& kv : t) add(kv);
            s += "<end/>\n";
        }
    qobagent::WriteFileReplacing(sPrefix + sSuffix, s);
}

void WarmUp(CQOBAgent& agent, CDocxParser& doc)
{
    const char* s = std::getenv("QV_AGENTBENCH_WARMUP");
    for (int n = s ? std::atoi(s) : 0; n > 0; --n) agent.ScanDoc(&doc, 0, false);
}

void SetRate(benchmark::State& state, size_t nBytes)
{
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(nBytes) / 1e6 * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

void BM_MatchStage(benchmark::State& state)
{
    const size_t nRules = static_cast<size_t>(state.range(0));
    const Report& r = MakeReport(200);
    const std::shared_ptr<CQOB> pSet = MakeSet(nRules);
    // The scan asks for the paragraphs in order: the tagger hands them out
    // from a cursor, so the seam costs a comparison, not a hash of the text.
    std::vector<std::pair<std::string, std::string>> vecTagged;
    qobagent::Tokens tokens;
    for (const std::string& s : r.vecParas) {
        std::string sStand;
        TextStandard(s.c_str(), sStand);
        std::string sTagged = qobagent::SegmentUtf8(sStand, tokens);
        vecTagged.emplace_back(std::move(sStand), std::move(sTagged));
    }
    CDocxParser doc;
    FillDoc(doc, r);
    CQOBAgent agent(pSet.get());
    size_t nNext = 0;
    agent.SetTagger([&](const std::string& s) {
        for (size_t n = 0; n < vecTagged.size(); ++n) {
            const size_t k = nNext;
            nNext = (nNext + 1) % vecTagged.size();
            if (vecTagged[k].first == s) return vecTagged[k].second;
        }
        return std::string();
    });
    size_t nHits = 0;
    {
        CStdoutRedirect quiet;  // the scans print a counter per paragraph
        WarmUp(agent, doc);
        for (auto _ : state) {
            agent.ScanDoc(&doc, 0, false);
            nHits = agent.m_vecQOBResult.size();
        }
    }
    Dump(agent, ".match" + std::to_string(nRules));
    state.counters["rules"] = static_cast<double>(pSet->m_nRuleCount);
    state.counters["hits"] = static_cast<double>(nHits);
    SetRate(state, r.nBytes);
}
BENCHMARK(BM_MatchStage)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_Re2(benchmark::State& state)
{
    const size_t nRules = static_cast<size_t>(state.range(0));
    const std::string sText = ReportText(MakeReport(200));
    RE2::Options options;
    options.set_max_mem(int64_t(1) << 30);
    const RE2 re("(" + Alternation(nRules) + ")", options);
    if (!re.ok()) {
        state.SkipWithError("the alternation does not compile");
        return;
    }
    size_t nMatches = 0;
    for (auto _ : state) {
        nMatches = 0;
        re2::StringPiece input(sText);
        while (RE2::FindAndConsume(&input, re)) ++nMatches;
    }
    state.counters["matches"] = static_cast<double>(nMatches);
    SetRate(state, sText.size());
}
BENCHMARK(BM_Re2)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_StdRegex(benchmark::State& state)
{
    const std::string sText = ReportText(MakeReport(200)).substr(0, 200000);
    const std::regex re(Alternation(200));
    size_t nMatches = 0;
    for (auto _ : state) {
        nMatches = static_cast<size_t>(std::distance(std::sregex_iterator(sText.begin(), sText.end(), re),
                                                     std::sregex_iterator()));
    }
    state.counters["matches"] = static_cast<double>(nMatches);
    SetRate(state, sText.size());
}
BENCHMARK(BM_StdRegex)->Unit(benchmark::kMillisecond);

void BM_Tagging(benchmark::State& state)
{
    Root();
    const Report& r = MakeReport(static_cast<int>(state.range(0)));
    MakeSet(1000);  // the same user words as the scans below
    qobagent::Tokens tokens;
    for (auto _ : state)
        for (const std::string& s : r.vecParas) {
            std::string sStand;
            TextStandard(s.c_str(), sStand);
            benchmark::DoNotOptimize(qobagent::SegmentUtf8(sStand, tokens).size());
        }
    SetRate(state, r.nBytes);
}
BENCHMARK(BM_Tagging)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_ScanDoc(benchmark::State& state)
{
    const Report& r = MakeReport(static_cast<int>(state.range(0)));
    const std::shared_ptr<CQOB> pSet = MakeSet(1000);
    CDocxParser doc;
    FillDoc(doc, r);
    CQOBAgent agent(pSet.get());
    size_t nHits = 0;
    {
        CStdoutRedirect quiet;  // the scans print a counter per paragraph
        WarmUp(agent, doc);
        for (auto _ : state) {
            agent.ScanDoc(&doc, 0, false);
            nHits = agent.m_vecQOBResult.size();
        }
    }
    Dump(agent, ".scandoc" + std::to_string(state.range(0)));
    state.counters["hits"] = static_cast<double>(nHits);
    SetRate(state, r.nBytes);
}
BENCHMARK(BM_ScanDoc)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
