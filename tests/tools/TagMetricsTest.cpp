#include "TagMetrics.h"

#include <gtest/gtest.h>

TEST(TagMetrics, ParsesTaggedLines)
{
    std::vector<TaggedWord> v;
    ASSERT_TRUE(ParseTaggedLine("a/n  https://x.y/z/nx  //w\r", v));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].sText, "a");
    EXPECT_EQ(v[0].sTag, "n");
    EXPECT_EQ(v[1].sText, "https://x.y/z");
    EXPECT_EQ(v[1].sTag, "nx");
    EXPECT_EQ(v[2].sText, "/");
    EXPECT_EQ(v[2].sTag, "w");
    // A word without its tag, or an empty line, is no tagged line.
    for (const char* s : {"a/n  b", "a/n  b/", "/n", ""}) EXPECT_FALSE(ParseTaggedLine(s, v)) << s;
}

TEST(TagMetrics, ScoresOnlyMatchedSpansAndCountsConfusions)
{
    // Gold: [0,2) n  [2,4) v  [4,6) vn  [6,7) u; output joins the first two
    // words, tags the third v and the fourth right.
    CTagScore score;
    score.AddSentence({{{0, 2}, "n"}, {{2, 2}, "v"}, {{4, 2}, "vn"}, {{6, 1}, "u"}},
                      {{{6, 1}, "u"}, {{0, 4}, "n"}, {{4, 2}, "v"}});
    score.AddSentence({{{0, 2}, "vn"}}, {{{0, 2}, "v"}});
    EXPECT_EQ(score.GoldWords(), 5u);
    EXPECT_EQ(score.MatchedWords(), 3u);
    EXPECT_EQ(score.TagCorrect(), 1u);
    EXPECT_DOUBLE_EQ(score.TagAccuracy(), 1.0 / 3);
    EXPECT_DOUBLE_EQ(score.JointAccuracy(), 1.0 / 5);
    const auto top = score.TopConfusions(5);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].first.first, "vn");
    EXPECT_EQ(top[0].first.second, "v");
    EXPECT_EQ(top[0].second, 2u);
    EXPECT_DOUBLE_EQ(CTagScore().TagAccuracy(), 0.0);
}
