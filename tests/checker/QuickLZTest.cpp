// QuickLZ blocks: hand-made blocks, round trips, damaged blocks.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "TestSupport.h"
#include "quicklz/quicklz.h"

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string LE32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Decodes into an output of exactly the announced size, read from a
// block copied to exactly its length: ASan sees any step outside.
std::string Decode(const std::string& block, size_t* pWritten = nullptr)
{
    std::unique_ptr<char[]> in(new char[block.size()]);
    memcpy(in.get(), block.data(), block.size());
    size_t nSize = qlz_size_decompressed(in.get());
    std::unique_ptr<char[]> out(new char[nSize ? nSize : 1]);
    qlz_state_decompress state;
    size_t n = qlz_decompress(in.get(), out.get(), &state);
    if (pWritten) *pWritten = n;
    return std::string(out.get(), n);
}

std::string Compress(const std::string& text)
{
    std::unique_ptr<qlz_state_compress> state(new qlz_state_compress);
    std::string out(text.size() + QLZ_BUFFER_PADDING, '\0');
    size_t n = qlz_compress(text.data(), &out[0], text.size(), state.get());
    out.resize(n);
    return out;
}

std::string ChineseText(size_t nBytes)
{
    std::string sGold = qvtest::ReadAll(qvtest::SourceDir() + "/tests/data/gold/gold.txt");
    std::string sText;
    for (size_t i = 0; i < sGold.size(); ++i)
        if (!(sGold[i] == ' ' && i + 1 < sGold.size() && sGold[i + 1] == ' ')) sText += sGold[i];
    std::string s;
    while (s.size() < nBytes) s += sText;
    s.resize(nBytes);
    return s;
}

std::string RandomBytes(size_t nBytes, unsigned nSeed, int nAlphabet = 256)
{
    std::mt19937 rng(nSeed);
    std::string s(nBytes, '\0');
    for (char& c : s) c = static_cast<char>(rng() % nAlphabet);
    return s;
}

}  // namespace

TEST(QuickLZ, HandMadeBlocks)
{
    // Stored, short and long header.
    EXPECT_EQ("hello", Decode(Bytes({0x44, 8, 5}) + "hello"));
    EXPECT_EQ("hello", Decode(Bytes({0x46}) + LE32(14) + LE32(5) + "hello"));
    size_t n = 1;
    Decode(Bytes({0x44, 9, 5}) + "hello!", &n);  // sizes disagree
    EXPECT_EQ(0u, n);
    EXPECT_EQ("", Decode(Bytes({0x44, 3, 0}), &n));
    EXPECT_EQ(0u, n);
    EXPECT_EQ(3u, qlz_size_header(Bytes({0x44, 8, 5}).c_str()));
    EXPECT_EQ(9u, qlz_size_header(Bytes({0x47, 0, 0, 0, 0, 0, 0, 0, 0}).c_str()));

    // Literals only: one control word of literal bits.
    EXPECT_EQ("abcdefghijkl", Decode(Bytes({0x45, 19, 12, 0, 0, 0, 0x80}) + "abcdefghijkl"));

    // Three literals, a match of 6 from position 0 (hash of "abc" is
    // 0x457: 16-bit 0x457 << 4 | 6 - 2), then the ten-byte literal tail.
    EXPECT_EQ("abcabcabc0123456789", Decode(Bytes({0x45, 22, 19, 0x08, 0, 0, 0x80, 'a', 'b', 'c', 0x74, 0x45}) +
                                            "0123456789"));
    // The same match with its length in a third byte.
    EXPECT_EQ("abcabcabc0123456789", Decode(Bytes({0x45, 23, 19, 0x08, 0, 0, 0x80, 'a', 'b', 'c', 0x70, 0x45, 6}) +
                                            "0123456789"));

    // 35 literals: the 32nd falls in the tail, where the control word is
    // skipped unread.
    const std::string s31 = "abcdefghijklmnopqrstuvwxyzABCDE";
    EXPECT_EQ(s31 + "wxyz", Decode(Bytes({0x45, 46, 35, 0, 0, 0, 0x80}) + s31 + "????" + "wxyz"));
}

TEST(QuickLZ, DamagedHandMadeBlocksGiveNothing)
{
    const std::string tail = "0123456789";
    const std::string cases[] = {
        // A match naming a hash no position was entered under.
        Bytes({0x45, 22, 19, 0x08, 0, 0, 0x80, 'a', 'b', 'c', 0x34, 0x12}) + tail,
        // A match at the very start, before any output.
        Bytes({0x45, 22, 19, 0x01, 0, 0, 0x80, 0x74, 0x45}) + "abcdefghijklm",
        // A match running past the output's end.
        Bytes({0x45, 23, 12, 0x08, 0, 0, 0x80, 'a', 'b', 'c', 0x70, 0x45, 200}) + tail,
        // A length byte below 3.
        Bytes({0x45, 23, 19, 0x08, 0, 0, 0x80, 'a', 'b', 'c', 0x70, 0x45, 1}) + tail,
        // Data shorter than the header says.
        Bytes({0x45, 15, 12, 0, 0, 0, 0x80}) + "abcdefgh",
        // No room for the control word.
        Bytes({0x45, 5, 12, 0, 0}),
        // A compressed size below the header.
        Bytes({0x45, 2, 12}),
    };
    for (const std::string& block : cases) {
        size_t n = 1;
        Decode(block, &n);
        EXPECT_EQ(0u, n) << testing::PrintToString(block);
    }
}

TEST(QuickLZ, RoundTripsAcrossSizesAndHeaders)
{
    const size_t kSizes[] = {0, 1, 2, 3, 10, 11, 12, 13, 40, 100, 215, 216, 217, 1000, 4096, 65537, 1 << 20};
    for (size_t nSize : kSizes) {
        for (const std::string& text : {ChineseText(nSize), RandomBytes(nSize, 7), RandomBytes(nSize, 9, 3),
                                        std::string(nSize, 'a')}) {
            const std::string block = Compress(text);
            ASSERT_GE(block.size(), 3u);
            EXPECT_EQ(block.size(), qlz_size_compressed(block.data())) << nSize;
            EXPECT_EQ(nSize, qlz_size_decompressed(block.data()));
            EXPECT_EQ(nSize < 216 ? 3u : 9u, qlz_size_header(block.data())) << nSize;
            EXPECT_LE(block.size(), nSize + 9);
            size_t n = 0;
            EXPECT_TRUE(Decode(block, &n) == text) << nSize;
            EXPECT_EQ(nSize, n);
        }
    }
    // Real text and long repeats shrink.
    EXPECT_LT(Compress(ChineseText(1 << 20)).size(), (1u << 20) / 2);
    const std::string repeats = Compress(std::string(100000, 'x'));
    EXPECT_TRUE(repeats[0] & 1);
    EXPECT_LT(repeats.size(), 3000u);
}

TEST(QuickLZ, DamagedBlocksStayInsideTheirBuffers)
{
    std::mt19937 rng(11);
    for (const std::string& text : {ChineseText(3000), RandomBytes(3000, 5, 4), RandomBytes(200, 3, 2)}) {
        const std::string block = Compress(text);
        ASSERT_TRUE(block[0] & 1);
        const size_t nHeader = qlz_size_header(block.data());
        // Cut short, with the header saying so (as the client demands).
        for (size_t nCut = nHeader; nCut < block.size(); ++nCut) {
            std::string cut = block.substr(0, nCut);
            if (nHeader == 9) {
                uint32_t v = static_cast<uint32_t>(nCut);
                memcpy(&cut[1], &v, 4);
            } else {
                cut[1] = static_cast<char>(nCut);
            }
            size_t n = 1;
            Decode(cut, &n);
            EXPECT_TRUE(n == 0 || n == text.size());
        }
        // Each byte changed, headers that no longer fit their block skipped.
        for (size_t i = 0; i < block.size(); ++i) {
            std::string changed = block;
            changed[i] = static_cast<char>(changed[i] ^ (1 + rng() % 255));
            if (qlz_size_compressed(changed.data()) != changed.size() ||
                qlz_size_header(changed.data()) > changed.size() || qlz_size_decompressed(changed.data()) > (1u << 20))
                continue;
            size_t n = 1;
            std::string out = Decode(changed, &n);
            EXPECT_TRUE(n == 0 || n == qlz_size_decompressed(changed.data()));
        }
    }
}
