// UTF-8 -> GBK -> UTF-8 throughput of the dictionary translator against
// glibc iconv, on the same 5 MB of Chinese manual pages: the direct tables,
// the dictionary walk they stand in for, each direction on its own, and one
// call per line as the segmenter makes them. Needs the data folder of the
// build tree.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <sstream>
#include <string>
#include <vector>

#include "Corpus.h"
#include "Utility/CodeTran.h"
#include "Utility/IDMaps.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace {

// 5 * 1024 * 1024 = 5,242,880 bytes.
const size_t kTextSize = 5u << 20;

// Converts sIn in a single call. False means that iconv stopped at a character it could not read
// or write; sOut then holds only what came before it.
bool IconvAll(iconv_t cd, const std::string& sIn, std::string& sOut)
{
    // Room for the worst growth: a two-byte GBK character takes three bytes in UTF-8, a factor of
    // 1.5, so doubling leaves a margin and the call does not stop for lack of space.
    sOut.resize(sIn.size() * 2 + 16);
    char* pIn = const_cast<char*>(sIn.data());
    size_t nIn = sIn.size();
    char* pOut = &sOut[0];
    size_t nOut = sOut.size();
    // Puts the descriptor back into its initial state, as Text() uses one descriptor for many
    // lines, some of which fail.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool bOk = iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1);
    // iconv lowers nOut to the bytes left over. For 100 bytes of input the buffer is 216; with 150
    // left, 66 were written.
    sOut.resize(sOut.size() - nOut);
    return bOk;
}

// Lines of the zh_CN pages that GBK can hold, without the leading blanks
// and empty lines the translator drops, repeated up to 5 MB.
const std::string& Text()
{
    static std::string s_sText;
    // The text is built on the first call and reused, so all benchmarks see the same bytes. If no
    // pages were found it stays empty and the next call tries again.
    if (!s_sText.empty()) return s_sText;
    const std::string sDir = "/usr/share/man/zh_CN/man1";
    std::string sPages;
    for (const std::string& sPage : corpus::ListPages(sDir)) {
        sPages += corpus::ReadPage(sDir + "/" + sPage);
        if (sPages.size() > kTextSize) break;
    }
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::istringstream in(sPages);
    std::string sLine, sOut, sBase;
    while (std::getline(in, sLine)) {
        size_t nStart = sLine.find_first_not_of(" \t\r");
        if (nStart == std::string::npos || sLine.find("^^") != std::string::npos) continue;
        sLine = sLine.substr(nStart) + "\n";
        // The conversion serves only as a filter: a line that fails is dropped, and for one that
        // passes the UTF-8 form is kept and sOut ignored.
        if (IconvAll(cd, sLine, sOut)) sBase += sLine;
    }
    iconv_close(cd);
    while (!sBase.empty() && s_sText.size() < kTextSize) s_sText += sBase;
    // Cuts after the last line end at or before the limit, so the text ends with a whole line. On
    // an empty text rfind gives npos, npos + 1 wraps to 0, and the text stays empty.
    s_sText.resize(s_sText.rfind('\n', kTextSize) + 1);
    return s_sText;
}

const char* DataDir() { return QV_BINARY_DIR "/Data"; }

void BM_DictionaryRoundTrip(benchmark::State& state)
{
    CCodeTran tran(DataDir(), 5);
    if (tran.GetStatus() != 1) {
        state.SkipWithError("no code translation tables in the build tree");
        return;
    }
    // Fetched before the loop, so that reading and filtering the pages on first use is not timed.
    const std::string& sText = Text();
    std::string sGbk, sBack;
    for (auto _ : state) {
        tran.CodeToGBK(sText.c_str(), sGbk);
        tran.GBKToCode(sGbk.c_str(), sBack);
        benchmark::DoNotOptimize(sBack.data());
    }
    // Checked once, on the last iteration's result and outside the timing. Text() must therefore
    // keep out whatever the translation does not give back byte for byte.
    if (sBack != sText) state.SkipWithError("the round trip changed the text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sText.size()));
}
BENCHMARK(BM_DictionaryRoundTrip)->Unit(benchmark::kMillisecond);

// The same through the dictionary walk (CodeTrans on tables of its own).
void BM_DictionaryWalkRoundTrip(benchmark::State& state)
{
    CCodeTran tran(DataDir(), 5);
    // The word lists get pointers to these dictionaries. Declared first, the dictionaries are
    // destroyed last and outlive the lists.
    CPDAT gbkDict(CPDAT::MODE_BYTE), utf8Dict(CPDAT::MODE_BYTE);
    CWordList gbkList(false, &gbkDict), utf8List(false, &utf8Dict);
    CIDMaps toGbk, toUtf8;
    const std::string sDir = DataDir() + std::string("/");
    if (tran.GetStatus() != 1 || !gbkDict.Load((sDir + "GBK.pdat").c_str()) ||
        !utf8Dict.Load((sDir + "UTF8.pdat").c_str()) || !gbkList.Load((sDir + "GBK.wordlist").c_str()) ||
        !utf8List.Load((sDir + "UTF8.wordlist").c_str()) || !toGbk.Load((sDir + "UTF2GBK.map").c_str()) ||
        !toUtf8.Load((sDir + "GBK2UTF.map").c_str())) {
        state.SkipWithError("no code translation tables in the build tree");
        return;
    }
    const std::string& sText = Text();
    std::string sGbk, sBack;
    for (auto _ : state) {
        // The dictionary is that of the source encoding, the map leads from source to target ids,
        // and the word list is that of the target. The way back needs the other three tables.
        tran.CodeTrans(sText.c_str(), sGbk, &utf8Dict, &toGbk, &gbkList, false);
        tran.CodeTrans(sGbk.c_str(), sBack, &gbkDict, &toUtf8, &utf8List, true);
        benchmark::DoNotOptimize(sBack.data());
    }
    if (sBack != sText) state.SkipWithError("the round trip changed the text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sText.size()));
}
BENCHMARK(BM_DictionaryWalkRoundTrip)->Unit(benchmark::kMillisecond);

// One direction; range(0) 1: one call per line, 0: the whole text at once.
// Bytes are those of the UTF-8 text.
void TranslateOneWay(benchmark::State& state, bool bToGbk)
{
    CCodeTran tran(DataDir(), 5);
    if (tran.GetStatus() != 1) {
        state.SkipWithError("no code translation tables in the build tree");
        return;
    }
    const std::string& sText = Text();
    std::string sGbk;
    // The GBK form is made here in both cases, untimed, as the input for the opposite direction.
    tran.CodeToGBK(sText.c_str(), sGbk);
    const std::string& sIn = bToGbk ? sText : sGbk;
    std::vector<std::string> vecLines;
    if (state.range(0)) {
        std::istringstream in(sIn);
        // getline strips the line ends, so in this mode they are not translated, although the byte
        // count below still includes them.
        for (std::string sLine; std::getline(in, sLine);) vecLines.push_back(sLine);
    } else {
        vecLines.push_back(sIn);
    }
    std::string sOut;
    for (auto _ : state) {
        for (const std::string& sLine : vecLines) {
            if (bToGbk)
                tran.CodeToGBK(sLine.c_str(), sOut);
            else
                tran.GBKToCode(sLine.c_str(), sOut);
            benchmark::DoNotOptimize(sOut.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sText.size()));
}

void BM_ToGBK(benchmark::State& state) { TranslateOneWay(state, true); }
BENCHMARK(BM_ToGBK)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_FromGBK(benchmark::State& state) { TranslateOneWay(state, false); }
BENCHMARK(BM_FromGBK)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Loading a mode's six files and building its direct tables.
void BM_Load(benchmark::State& state)
{
    // The constructor does all the loading, and since the object lives inside the loop its
    // destruction is timed as well.
    for (auto _ : state) {
        CCodeTran tran(DataDir(), 5);
        if (tran.GetStatus() != 1) state.SkipWithError("no code translation tables in the build tree");
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_IconvRoundTrip(benchmark::State& state)
{
    const std::string& sText = Text();
    // iconv_open takes the target encoding first. Both descriptors are opened outside the loop, so
    // only conversion is timed.
    iconv_t toGbk = iconv_open("GBK", "UTF-8"), toUtf8 = iconv_open("UTF-8", "GBK");
    std::string sGbk, sBack;
    for (auto _ : state) {
        // The results are not checked here; a conversion that stopped early shows up in the
        // comparison after the loop.
        IconvAll(toGbk, sText, sGbk);
        IconvAll(toUtf8, sGbk, sBack);
        benchmark::DoNotOptimize(sBack.data());
    }
    iconv_close(toGbk);
    iconv_close(toUtf8);
    if (sBack != sText) state.SkipWithError("the round trip changed the text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sText.size()));
}
BENCHMARK(BM_IconvRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
