// Compiling, saving and loading rule sets of 1,000 and 10,000 rules made
// from the shapes of examples/rules/report_rules.xml: each rule is a shape
// with one grid of a word of its own added, and 2,000 rules share one more
// word, so that one index slot holds 2,000 postings. The segmenter runs on
// the build tree's data folder (linked into a private root), so compiling
// includes the field-dictionary import.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/QOB.h"
#include "Utility/Global.h"
#include "Utility/Settings.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A private root whose Data links the generated folder; the segmenter runs on it.
const std::string& Root()
{
    static const std::string s_sRoot = [] {
        const fs::path root = fs::temp_directory_path() / "qv-qobbench";
        fs::remove_all(root);
        fs::create_directories(root / "Data");
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_BINARY_DIR) / "Data"))
            fs::create_symlink(e.path(), root / "Data" / e.path().filename());
        g_bLog = false;
        g_bCountryDetect = true;
        SegmenterUse(root.c_str());
        g_bLog = false;
        return root.string();
    }();
    return s_sRoot;
}

// nRules items made from the example set's shapes.
std::string MakeRules(size_t nRules)
{
    const std::string sShapes = ReadAll(std::string(QV_SOURCE_DIR) + "/examples/rules/report_rules.xml");
    std::vector<std::string> vecItems;
    for (size_t p = sShapes.find("<item>"); p != std::string::npos; p = sShapes.find("<item>", p + 1))
        vecItems.push_back(sShapes.substr(p, sShapes.find("</item>", p) + 7 - p));
    std::string sXML;
    for (size_t i = 0; i < nRules; ++i) {
        std::string sItem = vecItems[i % vecItems.size()];
        if (sItem.find("<action>generate_singlekey") != std::string::npos) {
            // One key only: the rule's own key.
            sItem.insert(sItem.find("]}</rule>"), "_" + std::to_string(i));
            sXML += sItem + "\n";
            continue;
        }
        const size_t nEnd = sItem.find("</rule>");
        const bool bKeys = sItem.find("<action>generate_") != std::string::npos;
        // Words for text rules, keys for the generating ones.
        std::string sExtra = "{[" + std::string(bKeys ? "key_" : u8"规则词") + std::to_string(i) + "]}";
        if (i < 2000) sExtra += bKeys ? "{[shared_key]}" : u8"{[共享标签]}";
        sItem.insert(nEnd, sExtra);
        sXML += sItem + "\n";
    }
    return sXML;
}

void ImportInto(CQOB& set, const std::string& sXML)
{
    std::string s = sXML;
    set.ImportRuleFromMem(&s[0], true);
}

void BM_Compile(benchmark::State& state)
{
    const std::string sRoot = Root();
    const std::string sXML = MakeRules(static_cast<size_t>(state.range(0)));
    CQOB set((sRoot + "/Data").c_str(), 900);
    ImportInto(set, sXML);
    for (auto _ : state) {
        set.m_bIsModified = true;
        set.Org2Knowledge();
    }
    state.counters["rules"] = static_cast<double>(set.m_nRuleCount);
}

void BM_Import(benchmark::State& state)
{
    const std::string sRoot = Root();
    const std::string sXML = MakeRules(static_cast<size_t>(state.range(0)));
    CQOB set((sRoot + "/Data").c_str(), 901);
    for (auto _ : state) ImportInto(set, sXML);
    state.counters["rules"] = static_cast<double>(set.m_nRuleCount);
}

void BM_Save(benchmark::State& state)
{
    const std::string sRoot = Root();
    CQOB set((sRoot + "/Data").c_str(), 902);
    ImportInto(set, MakeRules(static_cast<size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(set.Save());
}

void BM_Load(benchmark::State& state)
{
    const std::string sRoot = Root();
    {
        CQOB set((sRoot + "/Data").c_str(), 903);
        ImportInto(set, MakeRules(static_cast<size_t>(state.range(0))));
    }
    for (auto _ : state) {
        CQOB set((sRoot + "/Data").c_str(), 903);
        benchmark::DoNotOptimize(set.Load());
    }
}

BENCHMARK(BM_Compile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
