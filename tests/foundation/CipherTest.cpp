/*
 * Checks a cipher that XORs data with a repeating key, so that running it a second time with the
 * same key gives the data back. Short buffers are compared with the XOR written out by hand; that
 * buffer form then serves as the yardstick for the file forms. The file tests work in a temporary
 * folder and read the results back from disk.
 */
#include "Encript/VDKEncript.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Encript/CipherKeys.h"
#include "TestSupport.h"

TEST(Cipher, KeyRepeatsOverTheBufferAndTwiceRestores)
{
    CVDKEncript cipher("\x01\x02\x04");
    std::string sPlain = "abcdefgh";
    std::string s = sPlain;
    ASSERT_TRUE(cipher.Encrypt(&s[0], s.size()));
    // The key index is the position modulo 3, so 'd' at index 3 meets \x01 again.
    for (size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ(s[i], sPlain[i] ^ "\x01\x02\x04"[i % 3]) << i;
    ASSERT_TRUE(cipher.Encrypt(s));
    EXPECT_EQ(s, sPlain);

    CVDKEncript one("Z");
    std::string t = "xyz";
    one.Encrypt(t);
    EXPECT_EQ(t, std::string({'x' ^ 'Z', 'y' ^ 'Z', 'z' ^ 'Z'}));
}

TEST(Cipher, EmptyKeyChangesNothing)
{
    // The cast gives both list entries one type; a bare nullptr would keep the list's type from
    // being deduced.
    for (const char* sKey : {"", static_cast<const char*>(nullptr)}) {
        CVDKEncript cipher(sKey);
        std::string s = "data";
        EXPECT_FALSE(cipher.Encrypt(s));
        EXPECT_FALSE(cipher.Encrypt(&s[0], s.size()));
        EXPECT_EQ(s, "data");
    }
}

TEST(Cipher, EveryCallStartsAtTheKeysFirstByte)
{
    CVDKEncript cipher("key");
    std::string sWhole = "abcde", a = "ab", b = "cde";
    cipher.Encrypt(sWhole);
    cipher.Encrypt(a);
    cipher.Encrypt(b);
    EXPECT_EQ(sWhole.substr(0, 2), a);
    // In the whole text 'c' meets 'y', the third key byte, but at the start of b it meets 'k'.
    EXPECT_NE(sWhole.substr(2), b);
}

TEST(Cipher, FilesMatchTheBufferFormAcrossChunks)
{
    qvtest::TempDir dir;
    // Longer than the file form's read chunk, so the key position must carry
    // over from one chunk to the next.
    std::string sData;
    // Seven is odd, so the low byte runs through all 256 values before it repeats.
    for (int i = 0; i < 200000; ++i) sData.push_back(static_cast<char>(i * 7));
    qvtest::WriteAll(dir.File("plain"), sData);

    CVDKEncript cipher(QV_WORDLIST_KEY);
    ASSERT_TRUE(cipher.Encrypt(dir.File("plain").c_str(), dir.File("enc").c_str(), 0));
    std::string sExpected = sData;
    cipher.Encrypt(sExpected);
    EXPECT_EQ(qvtest::ReadAll(dir.File("enc")), sExpected);

    // Stream form, writing over its own source: reads from the start even
    // when the stream has been read before.
    FILE* fp = std::fopen(dir.File("enc").c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    // Moves the stream off its start, so a copy that did not rewind would lose the first byte.
    std::fgetc(fp);
    EXPECT_TRUE(cipher.Encrypt(fp, dir.File("enc").c_str()));
    std::fclose(fp);
    EXPECT_EQ(qvtest::ReadAll(dir.File("enc")), sData);
}

TEST(Cipher, FileFailures)
{
    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("plain"), "abc");
    qvtest::WriteAll(dir.File("old"), "kept");
    CVDKEncript cipher("k");
    EXPECT_FALSE(cipher.Encrypt(dir.File("missing").c_str(), dir.File("out").c_str(), 0));
    EXPECT_FALSE(cipher.Encrypt(static_cast<FILE*>(nullptr), dir.File("out").c_str()));
    EXPECT_FALSE(cipher.Encrypt(dir.File("plain").c_str(), (dir.File("nodir") + "/out").c_str(), 0));
    EXPECT_EQ(qvtest::ReadAll(dir.File("old")), "kept");
}

TEST(Cipher, KeySettingsHaveTheirStoredLengths)
{
    EXPECT_EQ(CVDKEncript(QV_WORDLIST_KEY).KeyLength(), 136u);
    EXPECT_EQ(CVDKEncript(QV_RESULTLINE_KEY).KeyLength(), 182u);
    EXPECT_EQ(CVDKEncript(QV_ERRMSG_KEY).KeyLength(), 8u);
}
