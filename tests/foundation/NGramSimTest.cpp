#include "Utility/NGramSim.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NGramSim, ScoresCountSharedNGrams)
{
    // The count of shared n-grams, plus 1 divided by the second text's characters.
    // Three distinct characters against themselves: 3 + 2 + 1 n-grams.
    EXPECT_FLOAT_EQ(NGramSimDist("中国人", "中国人", false), 6 + 1 / 3.0f);
    EXPECT_FLOAT_EQ(NGramSimDist("abc", "xyzw", false), 1 / 4.0f);
    EXPECT_FLOAT_EQ(NGramSimDist("ABc", "abc", false), 6 + 1 / 3.0f);
    // The same texts in UTF-8 split into the same characters.
    EXPECT_FLOAT_EQ(NGramSimDist(u8"中国人", u8"中国人民", true), 6 + 1 / 4.0f);
    // Stops after the first n without a hit: 1-grams 2, 2-grams 0.
    EXPECT_FLOAT_EQ(NGramSimDist("ab", "ba", false), 2 + 1 / 2.0f);
    EXPECT_TRUE(std::isinf(NGramSimDist("ab", "", false)));
}

TEST(NGramSim, MoreSharedNGramsRankAboveAShorterText)
{
    // 10 shared n-grams in six characters against 3 in two: the length only
    // decides between equal counts.
    EXPECT_GT(NGramSimDist("额定电压", "额定电压等级", false), NGramSimDist("额定电压", "额定", false));
    EXPECT_GT(NGramSimDist("额定电压", "额定功率", false), NGramSimDist("额定电压", "额定功率等级", false));
}

TEST(NGramSim, NGramMustLieInsideBothLists)
{
    std::vector<std::string> a{"a", "b", "c"}, b{"x", "B", "C"};
    EXPECT_TRUE(IsNGramExists(a, 1, b, 2));
    EXPECT_FALSE(IsNGramExists(a, 2, b, 2));
    EXPECT_FALSE(IsNGramExists(a, 0, b, 4));
    EXPECT_FALSE(IsNGramExists(a, -1, b, 1));
}

TEST(NGramSim, Levenshtein)
{
    EXPECT_EQ(Levenshtein("flaw", "lawn"), 2);
    EXPECT_EQ(Levenshtein("", "abcde"), 5);
    EXPECT_EQ(Levenshtein("kitten", "sitting"), 3);
    EXPECT_EQ(Levenshtein("中国", "中华"), 2);  // GBK characters count as two bytes
}
