// UTF-8 -> GBK -> UTF-8 throughput of the dictionary translator against
// glibc iconv, on the same 5 MB of Chinese manual pages. Needs the data
// folder of the build tree.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <sstream>
#include <string>

#include "../../Tools/CodeTransModel/ManCorpus.h"
#include "Utility/CodeTran.h"

namespace {

const size_t kTextSize = 5u << 20;

bool IconvAll(iconv_t cd, const std::string& sIn, std::string& sOut)
{
    sOut.resize(sIn.size() * 2 + 16);
    char* pIn = const_cast<char*>(sIn.data());
    size_t nIn = sIn.size();
    char* pOut = &sOut[0];
    size_t nOut = sOut.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    bool bOk = iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1);
    sOut.resize(sOut.size() - nOut);
    return bOk;
}

// Lines of the zh_CN pages that GBK can hold, without the leading blanks
// and empty lines the translator drops, repeated up to 5 MB.
const std::string& Text()
{
    static std::string s_sText;
    if (!s_sText.empty()) return s_sText;
    const std::string sDir = "/usr/share/man/zh_CN/man1";
    std::string sPages;
    for (const std::string& sPage : mancorpus::ListPages(sDir)) {
        sPages += mancorpus::ReadPage(sDir + "/" + sPage);
        if (sPages.size() > kTextSize) break;
    }
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::istringstream in(sPages);
    std::string sLine, sOut, sBase;
    while (std::getline(in, sLine)) {
        size_t nStart = sLine.find_first_not_of(" \t\r");
        if (nStart == std::string::npos || sLine.find("^^") != std::string::npos) continue;
        sLine = sLine.substr(nStart) + "\n";
        if (IconvAll(cd, sLine, sOut)) sBase += sLine;
    }
    iconv_close(cd);
    while (!sBase.empty() && s_sText.size() < kTextSize) s_sText += sBase;
    s_sText.resize(s_sText.rfind('\n', kTextSize) + 1);
    return s_sText;
}

void BM_DictionaryRoundTrip(benchmark::State& state)
{
    CCodeTran tran(QV_BINARY_DIR "/Data", 5);
    if (tran.GetStatus() != 1) {
        state.SkipWithError("no code translation tables in the build tree");
        return;
    }
    const std::string& sText = Text();
    std::string sGbk, sBack;
    for (auto _ : state) {
        tran.CodeToGBK(sText.c_str(), sGbk);
        tran.GBKToCode(sGbk.c_str(), sBack);
        benchmark::DoNotOptimize(sBack.data());
    }
    if (sBack != sText) state.SkipWithError("the round trip changed the text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sText.size()));
}
BENCHMARK(BM_DictionaryRoundTrip)->Unit(benchmark::kMillisecond);

void BM_IconvRoundTrip(benchmark::State& state)
{
    const std::string& sText = Text();
    iconv_t toGbk = iconv_open("GBK", "UTF-8"), toUtf8 = iconv_open("UTF-8", "GBK");
    std::string sGbk, sBack;
    for (auto _ : state) {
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
