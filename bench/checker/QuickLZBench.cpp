// Decoding a 1 MB QuickLZ block of real Chinese text (the Debian reference
// in Chinese, continued by its start, as a long search answer would read), against zlib's inflate of the
// same text deflated at level 1, in the same run.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "quicklz/quicklz.h"

namespace {

// Compares how fast two coders unpack the same text of exactly 1,048,576 bytes. Text loads and
// fills it up once; each benchmark packs it before its loop, times only the unpacking, and then
// checks the last output against the source. Both count unpacked bytes, so their throughputs
// compare directly, and the ratio is packed size over unpacked size, so smaller means tighter.
const size_t kTextBytes = 1 << 20;

const std::string& Text()
{
    // An empty string means that the file could not be opened or gave less than a quarter of the
    // size; the benchmarks then skip themselves.
    static const std::string text = [] {
        std::string s;
        gzFile fp = gzopen("/usr/share/debian-reference/debian-reference.zh-cn.txt.gz", "rb");
        char buf[65536];
        int n;
        while (fp && s.size() < kTextBytes && (n = gzread(fp, buf, sizeof(buf))) > 0) s.append(buf, n);
        if (fp) gzclose(fp);
        // The text is about 800 KB: its start follows its end, farther back
        // than either coder looks.
        if (s.size() < kTextBytes / 4) return std::string();
        // The loop appends this fixed copy, so the text repeats with one period. The cut that
        // follows may split a UTF-8 character, which does not matter to coders that work on bytes.
        const std::string sOnce = s;
        while (s.size() < kTextBytes) s += sOnce;
        s.resize(kTextBytes);
        return s;
    }();
    return text;
}

void BM_QuickLZDecode(benchmark::State& state)
{
    const std::string& text = Text();
    if (text.size() < kTextBytes) {
        state.SkipWithError("debian-reference-zh-cn is not installed");
        return;
    }
    std::unique_ptr<qlz_state_compress> cstate(new qlz_state_compress);
    // Text that does not compress can come out larger than it went in, hence the padding. The
    // block is then cut to the size the coder returned.
    std::string block(text.size() + QLZ_BUFFER_PADDING, '\0');
    block.resize(qlz_compress(text.data(), &block[0], text.size(), cstate.get()));
    std::unique_ptr<char[]> out(new char[text.size()]);
    std::unique_ptr<qlz_state_decompress> dstate(new qlz_state_decompress);
    for (auto _ : state) {
        size_t n = qlz_decompress(block.data(), out.get(), dstate.get());
        benchmark::DoNotOptimize(n);
    }
    if (memcmp(out.get(), text.data(), text.size()) != 0) state.SkipWithError("round trip failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
    state.counters["ratio"] = double(block.size()) / text.size();
}

void BM_ZlibInflateLevel1(benchmark::State& state)
{
    const std::string& text = Text();
    if (text.size() < kTextBytes) {
        state.SkipWithError("debian-reference-zh-cn is not installed");
        return;
    }
    uLongf nPacked = compressBound(text.size());
    std::string packed(nPacked, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &nPacked, reinterpret_cast<const Bytef*>(text.data()),
              text.size(), 1);
    packed.resize(nPacked);
    std::unique_ptr<char[]> out(new char[text.size()]);
    for (auto _ : state) {
        // uncompress reads the buffer's capacity from nOut and overwrites it with the length
        // written, so it is set anew in each pass.
        uLongf nOut = text.size();
        int rc = uncompress(reinterpret_cast<Bytef*>(out.get()), &nOut, reinterpret_cast<const Bytef*>(packed.data()),
                            packed.size());
        benchmark::DoNotOptimize(rc);
    }
    if (memcmp(out.get(), text.data(), text.size()) != 0) state.SkipWithError("round trip failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
    state.counters["ratio"] = double(packed.size()) / text.size();
}

}  // namespace

BENCHMARK(BM_QuickLZDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibInflateLevel1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
