#include "MORVALE/Tagger/HMMTagger.h"

#include <gtest/gtest.h>

#include <vector>

#include "SegmenterFixture.h"
#include "Utility/ContextStat.h"
#include "Utility/Global.h"
#include "Utility/POS.h"

namespace {

// Tags: 0 boundary, 1 noun, 2 verb, 3 particle.
class HMMTaggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gUnknown_nr_ID = 99;
        ctx.SetSymbol(static_cast<unsigned char>(4));
        ctx.Add(0, 1, 10);
        ctx.Add(0, 2, 10);
        ctx.Add(1, 0, 5);
        ctx.Add(2, 3, 10);
        ctx.Add(2, 0, 5);
        ctx.Add(3, 0, 10);
        // Words 0 boundary, 1 打 (noun or verb, equally often), 2 了.
        pos.Import({segtest::PosEntry(0, 0, 100), segtest::PosEntry(1, 1, 5), segtest::PosEntry(1, 2, 5), segtest::PosEntry(2, 3, 10)}, 3);
    }
    void TearDown() override { gUnknown_nr_ID = -1; }

    static std::vector<word_t> Words(const std::vector<std::pair<int, int>>& vecHandleType)
    {
        std::vector<word_t> vec;
        for (const auto& p : vecHandleType) {
            word_t w;
            w.handle = p.first;
            w.type = static_cast<unsigned char>(p.second);
            vec.push_back(w);
        }
        return vec;
    }
    static std::vector<int> Tags(const std::vector<word_t>& vec)
    {
        std::vector<int> tags;
        for (const word_t& w : vec) tags.push_back(w.POS_id);
        return tags;
    }

    CContextStat ctx;
    CPOS pos;
};

TEST_F(HMMTaggerTest, ContextOutweighsTheBetterEmission)
{
    // The noun reading of 打 has the better emission (its tag is rarer), but
    // only the verb is followed by the particle.
    CHMMTagger tagger(&pos, &ctx, 10.0, 21);
    std::vector<word_t> words = Words({{0, 'x'}, {1, 0}, {2, 0}, {0, 'y'}});
    EXPECT_EQ(tagger.Tagging(words.data(), static_cast<int>(words.size())), 0);
    EXPECT_EQ(Tags(words), (std::vector<int>{0, 2, 3, 0}));

    words = Words({{0, 'x'}, {1, 0}, {0, 'y'}});
    tagger.Tagging(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(Tags(words), (std::vector<int>{0, 1, 0}));
}

TEST_F(HMMTaggerTest, WordsWithoutEntriesTakeThePunctuationOrDefaultTag)
{
    CHMMTagger tagger(&pos, &ctx, 10.0, 21);
    std::vector<word_t> words = Words({{0, 'x'}, {50, 3}, {51, 0}, {52, 2}, {-1, 8}, {0, 'y'}});
    tagger.Tagging(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(Tags(words), (std::vector<int>{0, 78, 21, 78, 21, 0}));

    CHMMTagger roles(&pos, &ctx, 10.0, 22);
    words = Words({{0, 'x'}, {51, 0}, {50, 1}, {0, 'y'}});
    roles.Tagging(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(Tags(words), (std::vector<int>{0, 22, 78, 0}));
}

TEST_F(HMMTaggerTest, MergedPersonNameTakesTheAcceptorTag)
{
    CHMMTagger tagger(&pos, &ctx, 10.0, 21);
    std::vector<word_t> words = Words({{0, 'x'}, {99, 7}, {0, 'y'}});
    tagger.Tagging(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(words[1].POS_id, 7);
    EXPECT_EQ(words[1].type, 102);
}

TEST_F(HMMTaggerTest, EmptyInputIsLeftAlone)
{
    CHMMTagger tagger(&pos, &ctx, 10.0, 21);
    word_t w;
    EXPECT_EQ(tagger.Tagging(&w, 0), 0);
    EXPECT_EQ(w.POS_id, 255);
    EXPECT_EQ(tagger.Tagging(nullptr, 3), 0);
}

}  // namespace
