/*
 * Tests the step that picks one word path out of a word graph by summed pair scores. A helper
 * builds small dictionary, unigram and bigram tables, lets the preprocessor turn a text into a
 * graph, and hands that graph to the segmenter, whose resulting word array the tests read.
 * Expected values come from hand-worked scores, fixed segmentations and an exhaustive search over
 * short pseudo-random texts.
 */
#include "MORVALE/Segment/Segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MORVALE/Segment/PreProcess.h"
#include "SegmenterFixture.h"

namespace {

// Unigram total F = 175 and item count T = 23 (15 special words at 0).
const std::vector<std::pair<std::string, int>> kWords = {
    {"中", 5}, {"国", 5}, {"人", 5}, {"民", 5}, {"中国", 50}, {"国人", 5}, {"人民", 40}, {"中国人", 60}};

// Offsets in the words count from the beginning of the whole text, so sText must be the same
// pointer target that was segmented, even for a later stretch.
std::vector<std::string> Path(const char* sText, const CSegment& seg)
{
    std::vector<std::string> vec;
    for (int i = 0; i < seg.m_nWordCount; ++i) {
        const word_t& w = seg.m_pWords[i];
        vec.push_back(w.type == 'x' ? "S" : w.type == 'y' ? "E" : segtest::WordText(sText, w));
    }
    return vec;
}

// pre and seg work on raw pointers into tables, so tables is declared first and therefore
// destroyed last.
struct Stretch {
    explicit Stretch(const std::vector<std::string>& vecBigrams)
    {
        tables.Build(kWords, vecBigrams);
        pre.reset(new CPreProcess(tables.charset.get(), tables.dict.get(), nullptr));
        seg.reset(new CSegment(tables.dict.get(), tables.unigram.get(), tables.bigram.get()));
    }
    std::vector<std::string> Best(const char* sText, int nStart = 0)
    {
        // FullSegment has to run first: it fills the graph, row counts and atom count that
        // BiSegment takes from pre.
        pre->FullSegment(sText, nStart);
        seg->BiSegment(pre->m_pWordGraph, pre->m_nGraphLength, pre->m_pWordCounter, pre->m_nAtomSize);
        return Path(sText, *seg);
    }
    segtest::CoreTables tables;
    std::unique_ptr<CPreProcess> pre;
    std::unique_ptr<CSegment> seg;
};

TEST(Segment, ScoreIsSmoothedBigramLogProbability)
{
    Stretch s({"中国 人民 20"});
    word_t china, people, unknown;
    china.handle = s.tables.Id("中国");
    people.handle = s.tables.Id("人民");
    // ln(0.95 (f + 1e-5) / (d + 1e-5 T) + 0.05 (u(v) + 0.5) / (F + 0.5 T)), worked out by hand.
    EXPECT_NEAR(s.seg->Score(china, people), -0.939415175620, 1e-9);
    EXPECT_NEAR(s.seg->Score(unknown, people), -2.953396097858, 1e-9);   // d = f = 0
    EXPECT_NEAR(s.seg->Score(china, unknown), -8.915894303272, 1e-9);    // u(v) = 0
}

TEST(Segment, BigramCountsDecideBetweenSegmentations)
{
    // Unigrams alone favour 中国/人民; a pair count of 3 for 中国人 民 turns it.
    EXPECT_EQ(Stretch({}).Best("中国人民"), (std::vector<std::string>{"S", "中国", "人民", "E"}));
    // Without the pair, 中国 to 人民 weighs about 0.0109 and 中国人 to 民 about 0.0015. The count of 3
    // adds 0.95 * 3 / 60 = 0.0475 to the latter, which outweighs the former.
    EXPECT_EQ(Stretch({"中国人 民 3"}).Best("中国人民"), (std::vector<std::string>{"S", "中国人", "民", "E"}));
}

TEST(Segment, OneCharacterStretchGivesThreeWords)
{
    Stretch s({});
    EXPECT_EQ(s.Best("民"), (std::vector<std::string>{"S", "民", "E"}));
    EXPECT_EQ(s.seg->m_nWordCount, 3);
}

TEST(Segment, LaterStretchOfTheTextKeepsItsOffsets)
{
    Stretch s({});
    const char* sText = "民。中国人民";
    // 民 and 。 take two bytes each, so the stretch begins at byte 4 and its four characters end at
    // 12, exclusive.
    EXPECT_EQ(s.Best(sText, 4), (std::vector<std::string>{"S", "中国", "人民", "E"}));
    EXPECT_EQ(s.seg->m_pWords[1].start, 4);
    EXPECT_EQ(s.seg->m_pWords[2].end, 12);
}

TEST(Segment, EveryCellCarriesItsUnigramFrequency)
{
    Stretch s({});
    s.Best("中国人民");
    const CPreProcess& pre = *s.pre;
    int nCells = 0;
    for (int r = 0; r < pre.m_nGraphLength; ++r)
        for (int j = 0; j < pre.m_pWordCounter[r]; ++j, ++nCells) {
            const word_t& w = pre.m_pWordGraph[r][j];
            EXPECT_EQ(w.value, s.tables.unigram->GetFreq(w.handle)) << r << "/" << j;
        }
    // Start and end markers plus eight dictionary words: three begin at 中, two at 国, two at 人 and
    // one at 民.
    EXPECT_EQ(nCells, 10);
    EXPECT_EQ(pre.m_pWordGraph[1][2].value, 60);   // 中国人, not on the path
}

// The best path against every segmentation of random texts, scored pair by
// pair with Score: one engine runs them all, so its remembered pair
// frequencies come from many texts.
TEST(Segment, PathHasTheBestScoreOfEverySegmentation)
{
    Stretch s({"中国 人民 20", "中国人 民 3", "人 民 7", "国 人 4", "人民 中国 9", "民 中 2"});
    const char* kChars[] = {"中", "国", "人", "民"};
    unsigned nSeed = 7;
    for (int nText = 0; nText < 300; ++nText) {
        std::string sText;
        // Unsigned arithmetic wraps, so the fixed seed yields the same texts in each run, one to
        // seven characters long.
        nSeed = nSeed * 1103515245u + 12345u;
        for (unsigned n = 1 + (nSeed >> 16) % 7; n > 0; --n) {
            nSeed = nSeed * 1103515245u + 12345u;
            sText += kChars[(nSeed >> 16) % 4];
        }
        s.Best(sText.c_str());
        const CSegment& seg = *s.seg;
        ASSERT_GE(seg.m_nWordCount, 3) << sText;
        double dPath = 0;
        for (int i = 1; i < seg.m_nWordCount; ++i) dPath += seg.Score(seg.m_pWords[i - 1], seg.m_pWords[i]);

        // Every split into dictionary words, from the same start and end markers.
        const word_t start = seg.m_pWords[0], end = seg.m_pWords[seg.m_nWordCount - 1];
        double dBest = -HUGE_VAL;
        std::function<void(size_t, const word_t&, double)> walk = [&](size_t nPos, const word_t& prev, double d) {
            if (nPos == sText.size()) {
                dBest = std::max(dBest, d + seg.Score(prev, end));
                return;
            }
            // Characters are two bytes wide, so stepping by two never cuts one in half. All four
            // single characters are dictionary words, so at least one split reaches the end and
            // dBest becomes finite.
            for (size_t nLen = 2; nPos + nLen <= sText.size(); nLen += 2) {
                word_t w;
                w.handle = s.tables.dict->Find(sText.c_str() + nPos, static_cast<unsigned>(nLen));
                if (w.handle >= 0) walk(nPos + nLen, w, d + seg.Score(prev, w));
            }
        };
        walk(0, start, 0.0);
        // Scores are compared rather than words, so a tie between two segmentations cannot fail
        // the test.
        EXPECT_NEAR(dPath, dBest, 1e-9) << sText;
    }
}

TEST(Segment, MalformedGraphGivesNoPath)
{
    Stretch s({});
    EXPECT_EQ(s.seg->BiSegment(nullptr, 0, nullptr, 0), 0);
    // The last row has no cell, so no path can reach an end marker.
    int nCounter[2] = {1, 0};
    word_t start;
    word_t* rows[2] = {&start, nullptr};
    EXPECT_EQ(s.seg->BiSegment(rows, 2, nCounter, 2), 0);
}

}  // namespace
