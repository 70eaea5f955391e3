// The tokenizer's offsets are character positions in the caller's own text
// under every encoding code: every token's [begin, end) slices the text to
// exactly the token's word, tokens never overlap, and finer parts lie in
// their word.

#include <gtest/gtest.h>
#include <json/json.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "KALPEDataFolder.h"
#include "MORVALE/API/KALPE_API.h"
#include "Utility/PathUtility.h"

namespace {

using kalpetest::DataFolder;

// begin and end count characters of the caller's text, not bytes, and end is exclusive.
struct Token {
    std::string text;
    int begin, end;
    // Set when the token's "pos" is empty, which is how the test recognises a part of a longer
    // word.
    bool finer;
};

// A null pointer is read as empty text. bParsed tells a failed parse from a valid array without
// tokens, so callers check it before they use the result.
std::vector<Token> Tokens(const char* sJson, bool& bParsed)
{
    Json::Value tokens;
    std::istringstream in(sJson ? sJson : "");
    std::string sErrors;
    bParsed = Json::parseFromStream(Json::CharReaderBuilder(), in, &tokens, &sErrors);
    std::vector<Token> vec;
    for (const Json::Value& t : tokens)
        vec.push_back({t["text"].asString(), t["begin"].asInt(), t["end"].asInt(), t["pos"].asString().empty()});
    return vec;
}

// The caller's characters: well-formed UTF-8 sequences, or GBK pairs; any
// other byte alone.
std::vector<std::string> Characters(const std::string& s, bool bUTF8)
{
    std::vector<std::string> vec;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        if (!bUTF8) {
            // A byte with the high bit takes whatever byte follows, so A1 20 is one character
            // although 20 is a blank. A high byte at the very end stands alone.
            n = (static_cast<unsigned char>(s[i]) & 0x80) && i + 1 < s.size() ? 2 : 1;
        } else {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            const size_t k = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            // A sequence that is cut short or malformed keeps n at 1. E4 B8 at the end of the text
            // thus counts as two characters, because E4 asks for three bytes and B8 is then taken
            // by itself.
            if (i + k <= s.size() && IsValidUtf8(s.data() + i, k)) n = k;
        }
        vec.push_back(s.substr(i, n));
        i += n;
    }
    return vec;
}

TEST(TokenizerOffsets, TextThatNoRecordCoversStillCounts)
{
    DataFolder data;
    ASSERT_EQ(KALPE_Init(data.Root().c_str(), 0), 1);
    bool bParsed = false;
    const std::vector<Token> tokens = Tokens(KALPE_Tokenizer4IR("abc abc", false), bParsed);
    ASSERT_TRUE(bParsed);
    ASSERT_EQ(tokens.size(), 2u);
    // The blank at position 3 yields no token but still counts, so the second word starts at 4,
    // not 3.
    EXPECT_EQ(tokens[1].begin, 4);
    EXPECT_EQ(tokens[1].end, 7);
    KALPE_Exit();
}

// Random mixed texts in the caller's encoding: Chinese words, blanks,
// punctuation, digits, Latin, e-mail and web-like runs, emoji and invalid
// bytes.
std::string RandomText(std::mt19937& rng, bool bUTF8)
{
    static const char* const kGBKPieces[] = {"中国", "人民", "很好", "北京的", "我们爱", "，", "。", "（", "一二三"};
    static const char* const kAsciiPieces[] = {" ",   "  ",  "\t",         "\n",      ",",        ".",     "!?",
                                               "123", "4.5", "-7",         "abc",     "Book",     "x_y",   "a@b.com",
                                               "@@",  "//",  "http://q.cn/a?b=1", "www.x.org", "2024-01-02", "#"};
    static const char* const kUTF8Only[] = {"\xF0\x9F\x98\x80", "\xE2\x9C\x93", "\xC3\xA9", "\xFF", "\xC3", "\xE4\xB8",
                                            "\xED\xA0\x80", "\xC0\xAF"};
    // A lone 81 pairs with the first byte of the next piece, which can shift the pairing of the
    // Chinese characters after it.
    static const char* const kGBKOnly[] = {"\x81", "\xFF\xFF", "\x80", "\xA1\x20"};
    std::string s;
    // Zero pieces is possible, so empty texts are tested too.
    const int nPieces = static_cast<int>(rng() % 24);
    for (int i = 0; i < nPieces; ++i) {
        const unsigned k = rng() % 10;
        if (k < 4) {
            std::string sWord = kGBKPieces[rng() % (sizeof kGBKPieces / sizeof *kGBKPieces)];
            if (bUTF8) {
                std::string sUTF8;
                ANSIToUTF8(sWord.c_str(), sUTF8);
                sWord = sUTF8;
            }
            s += sWord;
        } else if (k < 8) {
            s += kAsciiPieces[rng() % (sizeof kAsciiPieces / sizeof *kAsciiPieces)];
        } else if (bUTF8) {
            s += kUTF8Only[rng() % (sizeof kUTF8Only / sizeof *kUTF8Only)];
        } else {
            s += kGBKOnly[rng() % (sizeof kGBKOnly / sizeof *kGBKOnly)];
        }
    }
    return s;
}

TEST(TokenizerOffsets, EveryTokenSlicesTheCallersTextUnderEveryCode)
{
    DataFolder data;
    // All cases share one data folder, so the tables are copied once, before the first start-up.
    for (const char* sName : {"GBK.pdat", "GBK.wordlist", "GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist",
                              "BIG5.pdat", "BIG5.wordlist", "UTF2GBKA.map", "GBKA2UTF.map", "BIG2GBK.map",
                              "GBK2BIG.map", "GBKA2GBK.map", "GBK2GBKA.map", "CodeTrans.model"})
        qvtest::WriteAll(data.Data(sName), qvtest::ReadAll(qvtest::BinaryDir() + "/Data/" + sName));
    // Code -1 appears twice, to run detection on texts of either encoding.
    struct Case {
        int nCode;
        bool bUTF8Text;
    } cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {-1, true}, {-1, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(KALPE_Init(data.Root().c_str(), c.nCode), 1) << c.nCode << g_sLastErrorMessage;
        // The user word joins two of the random pieces, so it can occur wherever they fall side by
        // side.
        KALPE_AddUserWord(c.bUTF8Text ? u8"人民很好 nz" : "人民很好 nz");
        // The fixed seed makes a failure repeatable. One generator serves all 300 texts, so text
        // #n depends on those drawn before it.
        std::mt19937 rng(1234 + c.nCode);
        for (int n = 0; n < 300; ++n) {
            const std::string sText = RandomText(rng, c.bUTF8Text);
            bool bUTF8 = c.nCode == 1 || c.nCode == 4;
            // With detection, characters must be split by the encoding detected for this very
            // text, which may differ from the one it was built in.
            if (c.nCode == -1) bUTF8 = CodeTrans_CodeDetect(sText.data(), sText.size()) == CODETRANS_UTF8;
            const std::vector<std::string> vecChars = Characters(sText, bUTF8);
            bool bParsed = false;
            const std::vector<Token> tokens = Tokens(KALPE_Tokenizer4IR(sText.c_str(), n % 2 == 0), bParsed);
            ASSERT_TRUE(bParsed) << c.nCode;
            int nLastEnd = 0, nWordBegin = 0, nWordEnd = 0;
            for (const Token& t : tokens) {
                ASSERT_LE(0, t.begin);
                ASSERT_LT(t.begin, t.end);
                // The bounds are asserted, not just expected, because the slice below indexes
                // vecChars with them.
                ASSERT_LE(t.end, static_cast<int>(vecChars.size())) << c.nCode << " in text #" << n;
                std::string sSlice;
                for (int i = t.begin; i < t.end; ++i) sSlice += vecChars[static_cast<size_t>(i)];
                EXPECT_EQ(sSlice, t.text) << "code " << c.nCode << " text #" << n << " at " << t.begin;
                // Parts must follow their word: after [2,6), the parts [2,4) and [4,6) pass here
                // and nLastEnd stays 6. An untagged token outside the last word must meet the
                // order check below.
                if (t.finer && t.begin >= nWordBegin && t.end <= nWordEnd) continue;  // a finer part
                // Gaps are allowed, since blanks may have no token; only stepping back before the
                // last word's end fails.
                EXPECT_GE(t.begin, nLastEnd) << "code " << c.nCode << " text #" << n;
                nLastEnd = t.end;
                nWordBegin = t.begin;
                nWordEnd = t.end;
            }
        }
        KALPE_Exit();
    }
}

}  // namespace
