// The English path on the segmentation benchmark's GBK text (made and cached
// in /tmp/qv-segbench by bench_segmenter_SegmentBench): CEnglish::ProcessA
// with the tagged result text over the paragraphs the segmenter takes as
// English, and CEnglish::GetWordPos over the Latin words inside the other
// paragraphs, as the renderer asks for their tags. Needs the data folder of
// the build tree.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EnglishParser/English.h"
#include "MORVALE/API/KALPE_API.h"
#include "Utility/FileUtility.h"

namespace {

struct Texts {
    std::vector<std::string> vecEnglish;   // paragraphs taken as English
    std::vector<std::string> vecLatin;     // Latin words of the other paragraphs
    size_t nEnglishBytes = 0;
    bool bStarted = false;
};

bool IsLatin(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

const Texts& Load()
{
    static Texts s_texts = [] {
        Texts t;
        std::ifstream in("/tmp/qv-segbench/text.gbk", std::ios::binary);
        std::string sLine;
        while (std::getline(in, sLine)) {
            if (IsEnglishText(sLine.c_str())) {
                t.nEnglishBytes += sLine.size();
                t.vecEnglish.push_back(sLine);
                continue;
            }
            for (size_t i = 0; i < sLine.size();) {
                if (static_cast<unsigned char>(sLine[i]) >= 0x80) {
                    i += 2;
                    continue;
                }
                size_t j = i;
                while (j < sLine.size() && IsLatin(sLine[j])) ++j;
                if (j > i && !(sLine[i] >= '0' && sLine[i] <= '9')) t.vecLatin.push_back(sLine.substr(i, j - i));
                i = j > i ? j : i + 1;
            }
        }
        t.bStarted = !t.vecEnglish.empty() && KALPE_Init(QV_BINARY_DIR, 0) == 1;
        return t;
    }();
    return s_texts;
}

bool Ready(benchmark::State& state, const Texts& t)
{
    if (!t.bStarted) state.SkipWithError("no benchmark text (run bench_segmenter_SegmentBench once) or KALPE_Init failed");
    return t.bStarted;
}

void BM_EnglishParagraphs(benchmark::State& state)
{
    const Texts& t = Load();
    if (!Ready(state, t)) return;
    CEnglish parser;
    size_t nOut = 0;
    for (auto _ : state) {
        for (const std::string& s : t.vecEnglish) {
            std::vector<english_term_result>& vec = parser.ProcessA(s.c_str());
            nOut += std::string(parser.GetResultString(s.c_str(), vec, true)).size();
        }
    }
    benchmark::DoNotOptimize(nOut);
    state.SetBytesProcessed(static_cast<int64_t>(t.nEnglishBytes * state.iterations()));
}
BENCHMARK(BM_EnglishParagraphs)->Unit(benchmark::kMillisecond);

void BM_EnglishWordPos(benchmark::State& state)
{
    const Texts& t = Load();
    if (!Ready(state, t)) return;
    CEnglish parser;
    long long nSum = 0;
    for (auto _ : state) {
        for (const std::string& s : t.vecLatin) {
            int nHandle = -1;
            nSum += parser.GetWordPos(s.data(), static_cast<unsigned int>(s.size()), nHandle) + nHandle;
        }
    }
    benchmark::DoNotOptimize(nSum);
    state.SetItemsProcessed(static_cast<int64_t>(t.vecLatin.size() * state.iterations()));
}
BENCHMARK(BM_EnglishWordPos)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
