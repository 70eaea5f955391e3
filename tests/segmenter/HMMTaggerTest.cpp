/*
 * Checks the part-of-speech tagger on a four-tag toy model and then against a second
 * implementation. The fixture fills a context table and a word-tag table, each test builds a
 * word_t array from handles and types, and the tagger writes its chosen tags back into that array.
 * The hand-made cases state the expected tags directly, while the random test takes them from
 * PlainViterbi, which reads the same two tables.
 */
#include "MORVALE/Tagger/HMMTagger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
        // Global state: 99 lies outside the three imported handles, and TearDown puts back -1 so
        // that later tests do not see it.
        gUnknown_nr_ID = 99;
        ctx.SetSymbol(static_cast<unsigned char>(4));
        ctx.Add(0, 1, 10);
        ctx.Add(0, 2, 10);
        ctx.Add(1, 0, 5);
        // No pair from 1 to 3 is added, so a noun before the particle has no count behind it,
        // while 1 and 2 are each followed by the boundary 5 times.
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

    // Without the particle both readings have a counted way to the boundary, so nothing holds the
    // noun back.
    words = Words({{0, 'x'}, {1, 0}, {0, 'y'}});
    tagger.Tagging(words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(Tags(words), (std::vector<int>{0, 1, 0}));
}

TEST_F(HMMTaggerTest, WordsWithoutEntriesTakeThePunctuationOrDefaultTag)
{
    CHMMTagger tagger(&pos, &ctx, 10.0, 21);
    // Handles 50 to 52 and -1 have no entry. Types 3 and 2 then give 78, while types 0 and 8 fall
    // to 21, the last constructor argument.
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
    // Handle 99 equals gUnknown_nr_ID, so type 7 is taken as the tag itself, and type then becomes
    // 102.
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

// Viterbi over every word and candidate with the logarithms taken in place:
// the tagger skips work and remembers values, and must still agree.
std::vector<int> PlainViterbi(const CPOS& pos, const CContextStat& ctx, double dTotal, int nDefault,
                              const std::vector<word_t>& words)
{
    const int n = static_cast<int>(words.size());
    std::vector<std::vector<POS_info>> cand(n);
    for (int i = 0; i < n; ++i) {
        int c = 0;
        const POS_info* p = pos.GetPOS(words[i].handle, &c);
        for (int k = 0; k < c; ++k) cand[i].push_back(p[k]);
        // A stand-alone default is the word's only candidate, so its emission shifts all paths
        // alike and cannot change which one wins.
        if (cand[i].empty()) {
            POS_info d;
            d.POS_id = static_cast<unsigned char>(words[i].type >= 1 && words[i].type <= 4 ? 78 : nDefault);
            cand[i].push_back(d);
        }
    }
    std::vector<std::vector<double>> score(n);
    std::vector<std::vector<int>> back(n);
    // The first word adds no emission; its candidates differ only by the transitions that leave
    // them.
    score[0].assign(cand[0].size(), 0.0);
    back[0].assign(cand[0].size(), 0);
    for (int i = 1; i < n; ++i) {
        score[i].assign(cand[i].size(), 0.0);
        back[i].assign(cand[i].size(), 0);
        for (size_t j = 0; j < cand[i].size(); ++j) {
            const unsigned char t = cand[i][j].POS_id;
            for (size_t k = 0; k < cand[i - 1].size(); ++k) {
                const double v = std::log(ctx.GetContextPossibility(cand[i - 1][k].POS_id, t)) + score[i - 1][k];
                // The first predecessor is taken unconditionally because the 0.0 placed above is
                // no real score. The strict comparison keeps the earliest predecessor on a tie.
                if (k == 0 || v > score[i][j]) {
                    score[i][j] = v;
                    back[i][j] = static_cast<int>(k);
                }
            }
            // Added after the maximum, since it is the same for each predecessor. With a total of
            // 37 the second logarithm gets at least 0.74, so a tag with frequency 0 stays finite.
            score[i][j] += std::log(cand[i][j].freq + 0.02) - std::log(ctx.GetFrequency(t) + 0.02 * dTotal);
        }
    }
    std::vector<int> tags(n);
    // The trace back starts from candidate 0 of the last word, not from its best score, so the
    // tagger must end its path the same way.
    int k = 0;
    for (int i = n - 1; i >= 0; --i) {
        tags[i] = cand[i][k].POS_id;
        k = back[i][k];
    }
    return tags;
}

TEST_F(HMMTaggerTest, AgreesWithPlainViterbiOnRandomPaths)
{
    // Eight tags; words with one to four candidates, some frequencies large
    // enough to share memo entries with small ones, some words without entries.
    std::mt19937 rng(7);
    CContextStat randomCtx;
    randomCtx.SetSymbol(static_cast<unsigned char>(8));
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            if (rng() % 3) randomCtx.Add(static_cast<unsigned char>(a), static_cast<unsigned char>(b), 1 + rng() % 50);
    std::vector<POS_elem> elems;
    for (int h = 0; h < 40; ++h) {
        const int nTags = h < 30 ? 1 + rng() % 4 : 0;
        for (int k = 0; k < nTags; ++k) {
            // A large value such as 2053 leaves the same remainder modulo 2048 as the small value
            // 5.
            const int nFreq = (rng() % 4 == 0) ? 2048 * static_cast<int>(1 + rng() % 3) + static_cast<int>(rng() % 8)
                                               : static_cast<int>(rng() % 8);
            elems.push_back(segtest::PosEntry(h, static_cast<int>(rng() % 8), nFreq));
        }
    }
    CPOS randomPos;
    randomPos.Import(elems, 40);
    CHMMTagger tagger(&randomPos, &randomCtx, 37.0, 5);
    for (int nRun = 0; nRun < 300; ++nRun) {
        const int n = 2 + static_cast<int>(rng() % 12);
        std::vector<word_t> words(n);
        for (word_t& w : words) {
            // Handles 30 to 39 have no entries, and 40 and 41 lie beyond the 40 imported words.
            w.handle = static_cast<int>(rng() % 42);
            w.type = static_cast<unsigned char>(rng() % 6);
        }
        // Computed before tagging, because the tagger can change type, which PlainViterbi reads.
        // The tagger itself is kept across all runs, so remembered values carry over.
        const std::vector<int> expected = PlainViterbi(randomPos, randomCtx, 37.0, 5, words);
        tagger.Tagging(words.data(), n);
        ASSERT_EQ(Tags(words), expected) << "run " << nRun;
    }
}

}  // namespace
