// Cutting texts into sentences in each encoding, and the string helpers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodeTrans/Iconv.h"
#include "MoodLens/class/Sentiment.h"

namespace {

using Pieces = std::vector<std::string>;

// Yields Big5 bytes for a plain literal; the target encoding comes first in the call. The plain
// literals must compile to GBK bytes while the u8 ones are UTF-8, or these cases would test the
// wrong bytes.
std::string Big5(const std::string& sGBK)
{
    std::string s;
    IconvConvert("BIG5", "GBK", sGBK.data(), sGBK.size(), s);
    return s;
}

TEST(SentenceCut, GBKMarksAndQuotes)
{
    // Each row pairs a text with its pieces. Quotation marks vanish without cutting, empty pieces
    // are dropped, and the ASCII full stop cuts even inside 3.5. Commas and newlines stay in the
    // piece.
    const struct {
        const char* text;
        Pieces pieces;
    } cases[] = {
        {"a。b！c", {"a", "b", "c"}},
        {"“引号”里的话", {"引号里的话"}},
        {"x……y", {"x", "y"}},
        {"……", {}},
        {"3.5", {"3", "5"}},
        {"问？答；好!对.", {"问", "答", "好", "对"}},
        {"逗号，换行\n不断句", {"逗号，换行\n不断句"}},
        {"", {}},
        // 啊Ａ is B0 A1 A3 C1: the bytes A1 A3 of 。 straddle two characters.
        {"啊Ａ", {"啊Ａ"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Sentiment::CutSentences(c.text, Sentiment::kTextGBK), c.pieces) << c.text;
}

TEST(SentenceCut, Utf8AndBig5MarksMatchTheirOwnBytes)
{
    EXPECT_EQ(Sentiment::CutSentences(u8"“好”。坏！他说…还行", Sentiment::kTextUTF8),
              (Pieces{u8"好", u8"坏", u8"他说", u8"还行"}));
    EXPECT_EQ(Sentiment::CutSentences(u8"‘a’……b？c；d", Sentiment::kTextUTF8), (Pieces{"a", "b", "c", "d"}));
    EXPECT_EQ(Sentiment::CutSentences(Big5("甲。乙！丙…丁"), Sentiment::kTextBig5),
              (Pieces{Big5("甲"), Big5("乙"), Big5("丙"), Big5("丁")}));
    // GBK marks mean nothing in UTF-8 text, and the reverse.
    EXPECT_EQ(Sentiment::CutSentences("a。b", Sentiment::kTextUTF8).size(), 1u);
    EXPECT_EQ(Sentiment::CutSentences(u8"a。b", Sentiment::kTextGBK).size(), 1u);
}

TEST(SentenceCut, EngineCodeChoosesTheMarks)
{
    // Codes 0, 3, 5 and 9 cut at GBK marks, 1 and 4 at UTF-8 marks, 2 at Big5 marks. The last row
    // gives code 5 a UTF-8 text, which stays whole.
    const struct {
        int code;
        std::string text;
        size_t count;
    } cases[] = {
        {0, "a。b", 2}, {3, "a。b", 2}, {5, "a。b", 2}, {9, "a。b", 2},
        {1, u8"a。b", 2}, {4, u8"a。b", 2}, {2, Big5("a。b"), 2}, {5, u8"a。b", 1},
    };
    for (const auto& c : cases) {
        const Sentiment engine("", c.code);
        EXPECT_EQ(engine.CutContentToSentences(c.text).size(), c.count) << "code " << c.code;
    }
}

TEST(SentenceCut, SplitAndReplaceForms)
{
    // The last argument decides whether empty pieces are kept: the double blank and the trailing
    // one then yield two more.
    EXPECT_EQ(Split("a  b ", " ", false), (Pieces{"a", "b"}));
    EXPECT_EQ(Split("a  b ", " ", true), (Pieces{"a", "", "b", ""}));
    EXPECT_EQ(Split("", "/", false), Pieces{});
    EXPECT_EQ(Split("", "/", true), Pieces{""});
    EXPECT_EQ(Split("a/b", "", false), Pieces{"a/b"});
    EXPECT_EQ(Split("w/x/y", "/", false).size(), 3u);

    std::string s = "aaa";
    EXPECT_EQ(ReplaceAll(s, "aa", "b"), "ba");
    s = "aaa";
    EXPECT_EQ(ReplaceAll(s, "a", "aa"), "aaa");  // a replacement holding the text would never end
    s = "aaa";
    // Inserted text is not searched again, so three letters become six.
    EXPECT_EQ(ReplaceAllDistinct(s, "a", "aa"), "aaaaaa");
    s = "x";
    EXPECT_EQ(ReplaceAllDistinct(s, "", "y"), "x");

    EXPECT_EQ(ConvertFromString<double>("2"), 2);
    EXPECT_EQ(ConvertFromString<double>("-1.5"), -1.5);
    // Reading skips the leading blank and stops at the x; a text that starts with no number gives
    // 0.
    EXPECT_EQ(ConvertFromString<double>(" 3x"), 3);
    EXPECT_EQ(ConvertFromString<double>("x"), 0);
}

}  // namespace
