#include "Utility/Hash.h"

#include <gtest/gtest.h>

TEST(Hash, ValuesByHand)
{
    // ELF: h = 'a' = 0x61, then 0x610 + 0x62 = 0x672.
    EXPECT_EQ(ELFhash("ab"), 0x672u);
    // 0x61 at byte 0, 0x62 at byte 1, 0x63 at byte 2, 0x64 at byte 3, 0x65 XORed into byte 0.
    EXPECT_EQ(HfIp("abcde"), 0x64636261u ^ 0x65u);
    // 97*3*1 + 98*3*2
    EXPECT_EQ(_hf("ab"), 97 * 3 + 98 * 6);
    EXPECT_EQ(Strhash("ab"), 97u * 31 + 98);
    EXPECT_EQ(Tianlhash(""), 0u);
    // One byte: start 0, then c*1*c*3 + c*5 + 7 + c*11 with c = 'a' (case ignored).
    const uint64_t c = 'a';
    EXPECT_EQ(Tianlhash("A"), (c * c * 3 + c * 5 + 7 + c * 11) & 0xFFFFFF);
}

TEST(Hash, SignedBytesAndLongTexts)
{
    // A high-bit byte counts negative in the ELF and _hf rules.
    EXPECT_EQ(_hf("\xff"), 3);
    // h = FFFFFFFF; g = F0000000; (h ^ F0) & ~g
    EXPECT_EQ(ELFhash("\xff"), 0x0FFFFF0Fu);
    std::string sLong(300, 'x');
    for (const char* s : {"", "a", "中文网址", "http://example.com/a/b?c=d", sLong.c_str()})
        EXPECT_EQ(ELFhash(s), UrlHash(s)) << s;
    // Only the last 96 bytes count, and the start value is fixed above 256 bytes.
    std::string a = std::string(300, 'a') + std::string(96, 'z');
    std::string b = std::string(280, 'b') + std::string(96, 'z');
    EXPECT_EQ(Tianlhash(a.c_str()), Tianlhash(b.c_str()));
    EXPECT_NE(Tianlhash("abc"), Tianlhash("abd"));
}
