// The stages after the best path, on their own: the person-name pass with
// the part-of-speech pass over the path words of real text, and the renderer
// over the tagged word lists of whole paragraphs (tags on, user dictionary
// on). The words are taken once from the first megabyte of the GBK text that
// SegmentBench caches in /tmp/qv-segbench (run it first); every iteration
// works on fresh copies. MB/s is 10^6 bytes of that text per second.
// Needs the data folder of the build tree.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/Segment/PreProcess.h"
#include "MORVALE/Segment/Segment.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/Tagger/HMMTagger.h"
#include "Utility/FSA.h"

namespace {

const char* const kTextFile = "/tmp/qv-segbench/text.gbk";
const size_t kTextBytes = 1u << 20;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

struct Paragraph {
    std::string sText;
    std::vector<std::vector<word_t>> vecPaths;  // path words of each stretch, untagged
    std::vector<word_t> vecWords;               // what the renderer gets: tagged paths and blank runs
};

struct Corpus {
    std::unique_ptr<CMainSystem> engine;
    std::vector<Paragraph> vecParas;
    size_t nBytes = 0;
    std::string sError;
};

// The word list of a paragraph the way the engine builds it.
void TakeWords(CMainSystem& e, Paragraph& para)
{
    const std::string& s = para.sText;
    size_t pos = 0;
    while (pos < s.size()) {
        if (IsBlank(s[pos])) {
            word_t blank;
            blank.start = static_cast<int>(pos);
            while (pos < s.size() && IsBlank(s[pos])) ++pos;
            blank.end = static_cast<int>(pos);
            blank.type = 'y';
            blank.POS_id = 1;
            para.vecWords.push_back(blank);
        }
        if (pos >= s.size()) break;
        const char* pNext = e.m_pPreProcess->FullSegment(s.c_str(), static_cast<int>(pos));
        size_t nNext = pNext ? static_cast<size_t>(pNext - s.c_str()) : pos;
        if (nNext <= pos) nNext = pos + ((static_cast<unsigned char>(s[pos]) >= 0x81 && pos + 1 < s.size()) ? 2 : 1);
        if (e.m_pPreProcess->m_nAtomSize >= 3) {
            int n = e.m_pSegmenter->BiSegment(e.m_pPreProcess->m_pWordGraph, e.m_pPreProcess->m_nGraphLength,
                                              e.m_pPreProcess->m_pWordCounter, e.m_pPreProcess->m_nAtomSize);
            word_t* pPath = e.m_pSegmenter->m_pWords;
            para.vecPaths.emplace_back(pPath, pPath + n);
            if (e.m_pPERTagger && g_pPersonFSA) RecognizePersonNames(*e.m_pPERTagger, *g_pPersonFSA, pPath, n);
            if (e.m_pTagger) e.m_pTagger->Tagging(pPath, n);
            int nFirst = 0, nLast = n;
            if (nLast > 0 && pPath[0].type == 'x') nFirst = 1;
            if (nLast > nFirst && pPath[nLast - 1].type == 'y') --nLast;
            para.vecWords.insert(para.vecWords.end(), pPath + nFirst, pPath + nLast);
        }
        pos = nNext;
    }
}

const Corpus& Text()
{
    static Corpus corpus;
    static bool bDone = false;
    if (bDone) return corpus;
    bDone = true;
    if (KALPE_Init(QV_BINARY_DIR, 0) != 1) {
        corpus.sError = "KALPE_Init failed on the build tree's data folder";
        return corpus;
    }
    std::ifstream in(kTextFile, std::ios::binary);
    if (!in) {
        corpus.sError = std::string("no ") + kTextFile + " (run bench_segmenter_SegmentBench first)";
        return corpus;
    }
    corpus.engine = std::make_unique<CMainSystem>();
    std::string sLine;
    while (corpus.nBytes < kTextBytes && std::getline(in, sLine)) {
        if (sLine.empty()) continue;
        Paragraph para;
        para.sText = sLine;
        TakeWords(*corpus.engine, para);
        corpus.nBytes += sLine.size();
        corpus.vecParas.push_back(std::move(para));
    }
    return corpus;
}

void BM_PersonAndPOSTagging(benchmark::State& state)
{
    const Corpus& corpus = Text();
    if (!corpus.sError.empty() || !corpus.engine->m_pTagger) {
        state.SkipWithError(corpus.sError.empty() ? "tagging is off in the configuration" : corpus.sError.c_str());
        return;
    }
    CMainSystem& e = *corpus.engine;
    std::vector<word_t> vecWork;
    for (auto _ : state) {
        for (const Paragraph& para : corpus.vecParas)
            for (const std::vector<word_t>& path : para.vecPaths) {
                vecWork.assign(path.begin(), path.end());
                int n = static_cast<int>(vecWork.size());
                if (e.m_pPERTagger && g_pPersonFSA) RecognizePersonNames(*e.m_pPERTagger, *g_pPersonFSA, vecWork.data(), n);
                e.m_pTagger->Tagging(vecWork.data(), n);
                benchmark::DoNotOptimize(vecWork.data());
            }
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(corpus.nBytes) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Output(benchmark::State& state)
{
    const Corpus& corpus = Text();
    if (!corpus.sError.empty()) {
        state.SkipWithError(corpus.sError.c_str());
        return;
    }
    CMainSystem& e = *corpus.engine;
    std::vector<word_t> vecWork;
    for (auto _ : state) {
        for (const Paragraph& para : corpus.vecParas) {
            if (para.vecWords.empty()) continue;
            vecWork.assign(para.vecWords.begin(), para.vecWords.end());
            e.m_nResultLen = 0;
            e.m_nVecResultLen = 0;
            e.Output(para.sText.c_str(), vecWork.data(), static_cast<int>(vecWork.size()), 0, 1, true);
            benchmark::DoNotOptimize(e.m_sResult);
        }
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(corpus.nBytes) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_PersonAndPOSTagging)->MinTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Output)->MinTime(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
