// New words, keyword scores, result strings, summaries, fingerprints and
// document extraction of the keyword finder, on hand-made texts.

#include <gtest/gtest.h>

#include <json/json.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "KeyWordFixture.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/KeyWordHash.h"
#include "Utility/Log.h"

using kwtest::Doc;
using kwtest::HandleOf;

namespace {

// The word list most engines here are loaded with. Words left out of it matter as much as those in
// it: 新词, 张三 and 甲组织 are absent, and the scoring tests expect unknown-word factors for them.
std::vector<std::pair<std::string, int>> Words()
{
    return {{"机器", 3}, {"学习", 3}, {"经济", 5}, {"发展", 5}, {"中国", 4}, {"北京", 2},
            {"上海", 2}, {"广州", 2}, {"方法", 2}, {"模型", 2}, {"数据", 2}, {"打", 2}};
}

// X 机器 学习 Y 。 three times with different X and Y.
Doc MachineLearning()
{
    // Each sentence takes five positions: X, 机器, 学习, Y and the full stop. The pair therefore
    // starts at 1, 6 and 11, with three different neighbours on either side.
    Doc d;
    const char* x[] = {"北京", "上海", "广州"};
    const char* y[] = {"方法", "模型", "数据"};
    for (int i = 0; i < 3; ++i) d.Nouns({x[i], "机器", "学习", y[i]}).Stop();
    return d;
}

// Three distinct sentences and one repeat, every word tagged as a place. The byte counts below
// take two bytes a character, the full stop included: two words of two characters give 8 + 2 = 10.
// The summary budgets are worked out from these lengths.
Doc Places()
{
    Doc d;
    auto sentence = [&](const std::vector<const char*>& words) {
        for (const char* w : words) d.Add(w, "ns", 29);
        d.Stop();
    };
    sentence({"中国", "经济"});                  // 10 bytes
    sentence({"机器", "学习", "方法", "模型"});  // 18 bytes
    sentence({"经济", "中国"});                  // repeats the first
    sentence({"数据", "北京", "上海"});          // 14 bytes
    return d;
}

// Sets the scan values together with the working ones, so a candidate looks the same whether a
// scoring pass starts from weight and freq or from scan_weight and scan_freq.
_tWordAV Candidate(const std::string& sWord, const std::string& sPOS, int nPOSId, double dWeight)
{
    _tWordAV c(sWord, sPOS, nPOSId, 1);
    c.scan_weight = c.weight = dWeight;
    c.freq = c.scan_freq = 1;
    return c;
}

}  // namespace

TEST(KeyWordScore, NeighboursThatGoTogetherBecomeANewWord)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d = MachineLearning();
    d.Scan(finder);
    // The result counts the new words the finder holds, not those added by this call: the second
    // call below adds nothing and still returns 1.
    EXPECT_EQ(1, finder.GenerateNewWordList());
    const int h = HandleOf(finder, "机器学习");
    ASSERT_GE(h, 0);
    // The references m, a and b are taken after the joining pass and are not used after the next
    // one, because an entry appended to m_vecWordAV may move the whole vector.
    const _tWordAV& m = finder.m_vecWordAV[h];
    EXPECT_EQ("n_new", m.pos);
    EXPECT_EQ(32, m.pos_id);
    EXPECT_EQ(2, m.unit_count);
    EXPECT_EQ(3, m.freq);
    // A joined word is listed at the positions of its first part, so these are the places of 机器.
    EXPECT_EQ((std::vector<int32_t>{1, 6, 11}), m.vecInvertList);
    EXPECT_EQ(3u, m.vecLV.size());
    EXPECT_EQ(3u, m.vecRV.size());
    const _tWordAV& a = finder.m_vecWordAV[HandleOf(finder, "机器")];
    const _tWordAV& b = finder.m_vecWordAV[HandleOf(finder, "学习")];
    // At this stage a joined word weighs as much as its two parts together.
    EXPECT_NEAR(a.weight + b.weight, m.weight, 1e-12);

    // A second pass adds nothing.
    EXPECT_EQ(1, finder.GenerateNewWordList());

    const std::string sList = finder.GetNewWordList(0, -1);
    // A find result of 0 means that the list starts with the new word, so this checks its rank and
    // not just its presence.
    EXPECT_EQ(0u, sList.find("机器学习/n_new/")) << sList;
    const std::string sKeys = finder.GetKeyWordList(0, 3);
    EXPECT_EQ(0u, sKeys.find("机器学习/n_new/")) << sKeys;
}

TEST(KeyWordScore, JoiningRules)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d;
    // Positions: 打 0, 打 1, ab 2, cd 3, ab 4, 经济 5, the quotation mark 6, 发展 7. So "ab cd" can be
    // joined at 2, "cd ab" at 3 and "ab经济" at 4, while 经济 and 发展 are not adjacent.
    d.Nouns({"打", "打", "ab", "cd", "ab", "经济"}).Add("“", "wyz", 90).Nouns({"发展"});
    d.Scan(finder);
    // Handles are indexes and stay valid while joins append entries, which references into the
    // vector would not.
    const int nDa = HandleOf(finder, "打"), nAB = HandleOf(finder, "ab"), nCD = HandleOf(finder, "cd");
    const int nEco = HandleOf(finder, "经济"), nDev = HandleOf(finder, "发展");
    const size_t nBefore = finder.m_vecWordAV.size();
    EXPECT_EQ(0, finder.SetNewWord(nDa, nDa, 2));  // doubled character
    EXPECT_EQ(nBefore, finder.m_vecWordAV.size());
    finder.SetNewWord(nAB, nCD, 1);  // ASCII parts: one blank
    EXPECT_GE(HandleOf(finder, "ab cd"), 0);
    finder.SetNewWord(nAB, nEco, 1);  // no blank beside Chinese
    EXPECT_GE(HandleOf(finder, "ab经济"), 0);
    // Only seen across the quotation mark: no common position, no handle,
    // and the next try is refused at once.
    const size_t nSize = finder.m_vecWordAV.size();
    EXPECT_EQ(0, finder.SetNewWord(nEco, nDev, 1));
    EXPECT_EQ(nSize, finder.m_vecWordAV.size());
    EXPECT_EQ(0, finder.SetNewWord(nEco, nDev, 1));
    EXPECT_EQ(nSize, finder.m_vecWordAV.size());

    // 41 bytes is too long; unit counts adding up to 8 are refused.
    _tWordAV& ab = finder.m_vecWordAV[nAB];
    ab.word = std::string(39, 'a');
    // 39 + 2 bytes make 41 even before a blank is put between the parts. Excess length returns -1,
    // unlike the other refusals, which return 0. The reference ab is used again afterwards, which
    // works because a refused join appends nothing.
    EXPECT_EQ(-1, finder.SetNewWord(nAB, nCD, 1));
    ab.word = "ab";
    _tWordAV& cd = finder.m_vecWordAV[nCD];
    // 7 + 1 = 8 units, the first sum that is refused.
    cd.unit_count = 7;
    EXPECT_EQ(0, finder.SetNewWord(nCD, nAB, 1));
    EXPECT_LT(HandleOf(finder, "cd ab"), 0);
    // Unlike the pair split by the quotation mark, a pair refused for its unit count is not
    // remembered as failed. With the count back at 1 the same two handles join.
    finder.m_vecWordAV[nCD].unit_count = 1;  // refused before it was tried
    finder.SetNewWord(nCD, nAB, 1);
    EXPECT_GE(HandleOf(finder, "cd ab"), 0);
}

TEST(KeyWordScore, TagAndDictionaryFactors)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 0);
    // Each with no neighbours and 4 bytes: weight 0 + 0 + 1 before the factors.
    std::vector<_tWordAV> vec = {Candidate("经济", "n", 11, 0),  Candidate("新词", "n", 11, 0),
                                 Candidate("经济", "a", 13, 0),  Candidate("经济", "d", 12, 0),
                                 Candidate("经济", "m", 18, 0),  Candidate("经济", "m", 18, 200),
                                 Candidate("北京", "ns", 29, 0), Candidate("张三", "nr", 24, 0)};
    std::vector<_tWordAVWeight> rank;
    finder.ComputeKeyWord(vec, rank, false);
    // In the order of vec; all of them carry the factor 0.8. The tag m has 0.3 at weight 0, but at
    // weight 200 that factor is gone and (200 + 1) * 0.8 = 160.8 remains. 新词 gets 1.2 as an
    // unknown word, and the unknown person 张三 gets 1.1 * 3.
    const double expected[] = {0.8, 1.2 * 0.8, 0.5 * 0.8, 0.4 * 0.8, 0.3 * 0.8, 201 * 0.8, 1.1 * 0.8, 1.1 * 3 * 0.8};
    for (size_t i = 0; i < vec.size(); ++i) EXPECT_NEAR(expected[i], vec[i].weight, 1e-12) << i;
    ASSERT_EQ(vec.size(), rank.size());
    // The ranking holds indexes into vec and vec keeps its own order, which is why the loop above
    // can compare by position after the sort.
    EXPECT_EQ(5, rank[0].index);
}

TEST(KeyWordScore, RepeatedNamesOfOneGroupAreDamped)
{
    kwtest::Engine e(Words());
    // With this mask the organisation names are also collected, in slot 2, which is read back
    // below.
    CKeyWordFinder finder(g_pUnigram, nullptr, 0x4);
    std::vector<_tWordAV> vec = {Candidate("甲组织", "nt", 31, 9), Candidate("经济", "n", 11, 8),
                                 Candidate("乙组织", "nt", 31, 7), Candidate("发展", "n", 11, 6),
                                 Candidate("中国", "n", 11, 5),  Candidate("丙组织", "nt", 31, 4)};
    std::vector<_tWordAVWeight> rank;
    finder.ComputeKeyWord(vec, rank, false);
    // After entropy (+1) and factors (x 1.2 unknown word, x 0.8); ranks 1, 2, 6.
    const double f = 1.2 * 0.8;
    EXPECT_NEAR(10 * f, vec[0].weight, 1e-12);
    // The divisor grows with the rank: 1.2 at rank 2, 2.2 at rank 6. Before damping this name has
    // 8 * 0.96 = 7.68 and stands ahead of 经济 with 9 * 0.8 = 7.2; afterwards it has 6.4 and falls
    // behind.
    EXPECT_NEAR(8 * f / 1.2, vec[2].weight, 1e-12);
    EXPECT_NEAR(5 * f / 2.2, vec[5].weight, 1e-12);
    EXPECT_STREQ("甲组织#乙组织#丙组织#", finder.GetExtractElement(2));
    // Damping changes the order, so the list has to be sorted again after it. The operator < of
    // the ranking entries puts the heavier one first, hence no entry may be less than the one
    // before it.
    for (size_t j = 1; j < rank.size(); ++j) EXPECT_FALSE(rank[j] < rank[j - 1]);
}

TEST(KeyWordScore, MergedWordInsideABetterOneIsRejected)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 0);
    std::vector<_tWordAV> vec = {Candidate("机器学习方法", "n", 11, 100), Candidate("机器学习", "n_new", 32, 30),
                                 Candidate("方法", "n", 11, 1)};
    // Enough neighbours on both sides to pass the other rejection tests.
    _tWordAV& merged = vec[1];
    // Makes the candidate look like a real join of two words seen three times. Each side then gets
    // three different neighbours seen once, which adds up to the frequency of 3.
    merged.unit_count = 2;
    merged.freq = merged.scan_freq = 3;
    for (int h = 0; h < 3; ++h) {
        merged.vecLV.emplace_back(h, 1);
        merged.vecRV.emplace_back(h, 1);
    }
    std::vector<_tWordAVWeight> rank;
    finder.ComputeKeyWord(vec, rank, false);
    // 机器学习 is contained in 机器学习方法, which weighs more. A rejected word gets -1 in both lists and
    // sinks to the end of the ranking, but it is not removed, so the size stays 3.
    EXPECT_EQ(-1.0, vec[1].weight);
    ASSERT_EQ(3u, rank.size());
    EXPECT_EQ(1, rank.back().index);
    EXPECT_EQ(-1.0, rank.back().weight);
}

TEST(KeyWordScore, EnglishWordsOfOneBaseFormBecomeOneEntry)
{
    std::vector<_tWordAV> vec = {Candidate("Linux", "n", 11, 3), Candidate("kernel", "n", 11, 2.5),
                                 Candidate("linux", "n", 11, 2), Candidate("LINUX", "n", 11, 0.5)};
    // The merge compares original_word, not word, so it has to be filled in here.
    for (_tWordAV& c : vec) c.original_word = c.word;
    vec[2].freq = 4;
    const std::vector<_tWordAVWeight> rank = {{0, 3}, {1, 2.5}, {2, 2}, {3, 0.5}};
    struct Case {
        bool bEnglish;
        int nMerged;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        CKeyWordFinder finder(nullptr, nullptr, 0);
        finder.m_bEnglishText = c.bEnglish;
        // The merge changes both lists, so each case works on fresh copies.
        std::vector<_tWordAV> v = vec;
        std::vector<_tWordAVWeight> r = rank;
        // In the English case linux (weight 2, frequency 4) goes into Linux (3, 1), giving 5 and
        // 5. LINUX at 0.5 is below 1.0 and keeps its own entry, and so does kernel. When the text
        // is not marked as English nothing is merged.
        EXPECT_EQ(c.nMerged, finder.MergeEnglishSameWords(v, r));
        ASSERT_EQ(rank.size() - c.nMerged, r.size());
        if (!c.bEnglish) continue;
        // Into the better-ranked entry; one below 1.0 stays apart.
        EXPECT_EQ(5.0, r[0].weight);
        EXPECT_EQ(5.0, v[0].weight);
        EXPECT_EQ(5, v[0].freq);
        EXPECT_EQ(3, r.back().index);
    }
}

// The merge on long lists: every later spelling of a word merges into its
// first, in the order of a plain search of the entries before each one.
TEST(KeyWordScore, EnglishMergeOfLongListsAsAPlainSearch)
{
    // The reference version, quadratic but easy to check. It goes from the back, so erasing entry
    // j does not shift those still to be visited. The inner search starts at the front, so each
    // entry goes straight into the first spelling, never through one in between. Only the entry
    // being merged must weigh 1.0 or more; its target may be lighter.
    auto plain = [](std::vector<_tWordAV>& vecAV, std::vector<_tWordAVWeight>& vecRank) {
        int n = 0;
        for (int j = static_cast<int>(vecRank.size()) - 1; j >= 1; --j) {
            if (vecRank[j].weight < 1.0) continue;
            for (int i = 0; i < j; ++i) {
                _tWordAV& ci = vecAV[vecRank[i].index];
                const _tWordAV& cj = vecAV[vecRank[j].index];
                if (strcasecmp(ci.original_word.c_str(), cj.original_word.c_str()) != 0) continue;
                ci.weight += cj.weight;
                ci.freq += cj.freq;
                vecRank[i].weight += vecRank[j].weight;
                vecRank.erase(vecRank.begin() + j);
                ++n;
                break;
            }
        }
        return n;
    };
    // A fixed seed and plain remainders instead of a standard distribution: the generator's output
    // is laid down by the C++ standard, so the list is the same on every platform.
    std::mt19937 rng(7);
    const char* const kSpellings[] = {"gnu", "GNU", "Gnu", "kernel", "Kernel", "debian", "DEBIAN", "x11", "X11"};
    std::vector<_tWordAV> vecAV;
    std::vector<_tWordAVWeight> vecRank;
    for (int k = 0; k < 400; ++k) {
        const std::string w = kSpellings[rng() % 9];
        vecAV.push_back(Candidate(w, "n", 11, (rng() % 300) / 100.0));
        vecAV.back().original_word = w;
        vecAV.back().freq = 1 + static_cast<int>(rng() % 5);
        // Ranking weights run from 0.25 to 3.24, so some entries fall below the 1.0 limit and stay
        // apart. The added 0.25 also keeps the two weights of an entry different, so taking one
        // for the other would show.
        vecRank.push_back({k, vecAV.back().weight + 0.25});
    }
    std::vector<_tWordAV> vecAVPlain = vecAV;
    std::vector<_tWordAVWeight> vecRankPlain = vecRank;
    CKeyWordFinder finder(nullptr, nullptr, 0);
    finder.m_bEnglishText = true;
    EXPECT_EQ(plain(vecAVPlain, vecRankPlain), finder.MergeEnglishSameWords(vecAV, vecRank));
    ASSERT_EQ(vecRankPlain.size(), vecRank.size());
    for (size_t i = 0; i < vecRank.size(); ++i) {
        EXPECT_EQ(vecRankPlain[i].index, vecRank[i].index);
        // Compared exactly, without a tolerance. Floating-point sums depend on the order of the
        // additions, so the merge has to add from the last spelling to the first as the plain
        // search does.
        EXPECT_EQ(vecRankPlain[i].weight, vecRank[i].weight);
    }
    for (size_t i = 0; i < vecAV.size(); ++i) {
        EXPECT_EQ(vecAVPlain[i].weight, vecAV[i].weight);
        EXPECT_EQ(vecAVPlain[i].freq, vecAV[i].freq);
    }
}

TEST(KeyWordScore, FallbackScoreWhenNoClearKeyword)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 0);
    std::vector<_tWordAV> vec;
    std::vector<_tWordAVWeight> rank;
    const char* words[] = {"经济", "北京", "张三", "@abc", "组织", "abcd", "方法", "甲", "数据"};
    const int tags[] = {11, 29, 24, 11, 31, 11, 11, 11, 96};
    for (int i = 0; i < 9; ++i) {
        vec.push_back(Candidate(words[i], "n", tags[i], 0.5));
        // All start at the same 0.5, so the order checked at the end comes from the fallback score
        // alone.
        rank.emplace_back(i, 0.5);
    }
    EXPECT_EQ(4, finder.ComputeSingleKeyWord(vec, rank));
    EXPECT_NEAR(4 * 0.6, vec[1].weight, 1e-12);        // place: n x 0.6
    EXPECT_NEAR(4 * 0.8 * 1.5, vec[2].weight, 1e-12);  // unknown person
    // The factor 1.5 for unknown words also applies to the negative score: -1 * 1.5.
    EXPECT_EQ(-1.5, vec[3].weight);                     // at sign, unknown
    EXPECT_NEAR(4 * 1.5, vec[4].weight, 1e-12);        // organisation
    EXPECT_NEAR(4 * 0.5 * 1.5, vec[5].weight, 1e-12);  // Latin letters
    // 组织 has 4 * 1.5 = 6 and 张三 4 * 0.8 * 1.5 = 4.8, ahead of abcd with 3 and 北京 with 2.4.
    EXPECT_EQ(4, rank[0].index);
    EXPECT_EQ(2, rank[1].index);
}

TEST(KeyWordScore, AskingTwiceGivesTheSameList)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    MachineLearning().Scan(finder);
    // Kept as a std::string, so the first list is still there whatever the second call does with
    // the characters it returns.
    const std::string sFirst = finder.GetKeyWordList(0, -1);
    EXPECT_EQ(sFirst, std::string(finder.GetKeyWordList(0, -1)));
    const std::string sNew = finder.GetNewWordList(1, -1);
    EXPECT_EQ(sNew, std::string(finder.GetNewWordList(1, -1)));

    // 58 positions over 19 scanned words: floor 3. The first pass joins
    // 机器学习 alone (方法 and 模型 meet twice); the merged word must not
    // lower the floor of a second pass to 58 / 20 = 2.
    CKeyWordFinder floor(g_pUnigram, nullptr, 8);
    Doc d;
    const char* x[] = {"北京", "上海", "广州"};
    const char* y[] = {"经济", "发展", "中国"};
    for (int i = 0; i < 3; ++i) d.Nouns({x[i], "机器", "学习", y[i]}).Stop();
    d.Nouns({"数据", "方法", "模型", "苹果"}).Stop().Nouns({"打", "方法", "模型", "香蕉"}).Stop();
    d.Nouns({"橘子", "模型", "葡萄"});
    // Filler that adds many positions but only one word. The total is 3 * 5 + 5 + 5 + 3 + 29 + 1 =
    // 58.
    for (int i = 0; i < 29; ++i) d.Add("的", "ude1", 55);
    d.Stop().Scan(floor);
    // Everything below depends on the floor being 3 at first and 2 if the merged word were
    // counted, so stop here if the sizes differ.
    ASSERT_EQ(58u, floor.m_vecWordIDList.size());
    ASSERT_EQ(19u, floor.m_vecWordAV.size());
    const std::string sFloorNew = floor.GetNewWordList(0, -1);
    EXPECT_EQ(0u, sFloorNew.find("机器学习/n_new/")) << sFloorNew;
    EXPECT_EQ(sFloorNew, std::string(floor.GetNewWordList(0, -1)));
}

// A batch may be read between its texts: a new word joined at the first
// reading counts the texts added after it at the next, as if never read.
TEST(KeyWordScore, TextsAddedAfterAListCountInTheNext)
{
    kwtest::Engine e(Words());
    CKeyWordFinder read(g_pUnigram, nullptr, 8), unread(g_pUnigram, nullptr, 8);
    MachineLearning().Scan(read);
    ASSERT_EQ(0u, std::string(read.GetNewWordList(0, -1)).find("机器学习/n_new/"));
    // A second scan adds to what the finder holds; it does not start again.
    MachineLearning().Scan(read);
    MachineLearning().Scan(unread);
    MachineLearning().Scan(unread);
    const std::string sNew = unread.GetNewWordList(0, -1);
    EXPECT_EQ(0u, sNew.find("机器学习/n_new/")) << sNew;
    // The frequency is the last field before the #: three sentences from each of the two texts.
    EXPECT_NE(std::string::npos, sNew.find("/6#")) << sNew;
    EXPECT_EQ(sNew, std::string(read.GetNewWordList(0, -1)));
    EXPECT_EQ(std::string(unread.GetKeyWordList(1, -1)), std::string(read.GetKeyWordList(1, -1)));
    const int h = HandleOf(read, "机器学习");
    ASSERT_GE(h, 0);
    // The second text starts at position 15, after three sentences of five, so its joins are at 15
    // + 1, 15 + 6 and 15 + 11.
    EXPECT_EQ((std::vector<int32_t>{1, 6, 11, 16, 21, 26}), read.m_vecWordAV[h].vecInvertList);
}

TEST(KeyWordScore, ThresholdFilterKeepsNamesAndTheTopTwentyOne)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 0);
    // Weights fall from 100 to 76, already in ranking order. Entry 20 is the twenty-first and
    // keeps its 80; entries 21 to 23 are cut. The last one has the place tag 29.
    for (int i = 0; i < 25; ++i) {
        finder.m_vecWordAV.push_back(Candidate("w" + std::to_string(i), "n", i == 24 ? 29 : 11, 100.0 - i));
        finder.m_vecWordAVWeight.emplace_back(i, 100.0 - i);
    }
    finder.ThresholdFilter();
    EXPECT_EQ(80.0, finder.m_vecWordAV[20].weight);
    EXPECT_EQ(-1.0, finder.m_vecWordAV[21].weight);
    // The cut is written to the ranking as well as to the word list, so the two stay in step.
    EXPECT_EQ(-1.0, finder.m_vecWordAVWeight[23].weight);
    EXPECT_EQ(76.0, finder.m_vecWordAV[24].weight);  // a place keeps its weight
}

TEST(KeyWordResult, EmptyAndFallbackForms)
{
    CKeyWordFinder finder(nullptr, nullptr, 0);
    std::vector<_tWordAV> vec, out;
    std::vector<_tWordAVWeight> rank;
    // The last argument picks the form: 0 for entries ended by #, 1 for JSON, 2 for CSV with a
    // header line, 3 for CSV without one.
    EXPECT_STREQ("", finder.GenerateResultString(-1, vec, rank, out, false, 0));
    EXPECT_STREQ("Word,POS,Weight,Frequency\r\n", finder.GenerateResultString(-1, vec, rank, out, false, 2));
    EXPECT_STREQ("null", finder.GenerateResultString(-1, vec, rank, out, false, 1));

    vec = {Candidate("末##末", "", 1, 0), Candidate("经济", "n", 11, 0.25)};
    EXPECT_STREQ("经济/n/0.25#", finder.GenerateResultString(-1, vec, rank, out, true, 0));
    EXPECT_TRUE(out.empty());  // the fallback entry is not copied
    rank = {{1, 5.0}};
    // A count of 0 gives the fallback entry even though there is a ranking. Its weight comes from
    // the word list (0.25), not from the ranking (5.0), and this form leaves out the frequency
    // that normal entries have.
    EXPECT_STREQ("经济/n/0.25#", finder.GenerateResultString(0, vec, rank, out, false, 0));
    EXPECT_STREQ("Word,POS,Weight,Frequency\r\n", finder.GenerateResultString(0, vec, rank, out, false, 2));
    EXPECT_STREQ("经济,n,0.25,1\r\n", finder.GenerateResultString(0, vec, rank, out, false, 3));
}

TEST(KeyWordResult, CountsAndWeightCut)
{
    CKeyWordFinder finder(nullptr, nullptr, 0);
    std::vector<_tWordAV> vec, out;
    std::vector<_tWordAVWeight> rank;
    for (int i = 0; i < 10; ++i) {
        vec.push_back(Candidate("w" + std::to_string(i), "n", 11, 5));
        rank.emplace_back(i, 5.0);
    }
    // Every entry ends with one # and none of the words contains one, so the marks count the
    // entries.
    auto count = [](const std::string& s) { return std::count(s.begin(), s.end(), '#'); };
    EXPECT_EQ(3, count(finder.GenerateResultString(3, vec, rank, out, false, 0)));
    EXPECT_EQ(10, count(finder.GenerateResultString(-1, vec, rank, out, false, 0)));
    EXPECT_EQ(10, count(finder.GenerateResultString(-2, vec, rank, out, false, 0)));

    // The first three entries are taken whatever they weigh; from the fourth on, a weight below
    // 1.0 ends the list. So w0, w1 and w2 come out, 0.9 stops it, and w4 is not reached in spite
    // of its 5.0. The words themselves all weigh 5, so the cut goes by the ranking.
    rank = {{0, 0.4}, {1, 0.3}, {2, 1.0}, {3, 0.9}, {4, 5.0}};
    // An old entry that must be gone afterwards: the output list is replaced, not extended.
    out.push_back(vec[9]);
    EXPECT_EQ(3, count(finder.GenerateResultString(-1, vec, rank, out, true, 0)));
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ("w2", out[2].word);
    // Building a result string empties the text, so whatever still needs m_sText, such as the
    // comma-cut summary, has to come before it.
    finder.m_sText = "kept";
    finder.GenerateResultString(-1, vec, rank, out, false, 0);
    EXPECT_TRUE(finder.m_sText.empty());
}

TEST(KeyWordResult, ThreeFormsOfOneList)
{
    CKeyWordFinder finder(nullptr, nullptr, 0);
    // The comma and the quotation mark in the second word call for CSV quoting: the field is
    // enclosed in quotation marks and the inner one is doubled. The # form writes the word as it
    // is.
    std::vector<_tWordAV> vec = {Candidate("经济", "n", 11, 12.5), Candidate("1,5\"x", "m", 18, 8)};
    vec[0].freq = 3;
    vec[1].freq = 2;
    std::vector<_tWordAV> out;
    std::vector<_tWordAVWeight> rank = {{0, 12.5}, {1, 8.0}};
    EXPECT_STREQ("经济/n/12.50/3#1,5\"x/m/8.00/2#", finder.GenerateResultString(-1, vec, rank, out, false, 0));
    EXPECT_STREQ("Word,POS,Weight,Frequency\r\n经济,n,12.50,3\r\n\"1,5\"\"x\",m,8.00,2\r\n",
                 finder.GenerateResultString(-1, vec, rank, out, false, 2));
    Json::Value v;
    Json::Reader().parse(finder.GenerateResultString(-1, vec, rank, out, false, 1), v);
    // Also catches a failed parse, whose result is not checked itself, before the elements are
    // read.
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("经济", v[0]["word"].asString());
    EXPECT_EQ("n", v[0]["pos"].asString());
    EXPECT_EQ(12.5, v[0]["weight"].asDouble());
    EXPECT_EQ(3, v[0]["freq"].asInt());
    EXPECT_EQ("1,5\"x", v[1]["word"].asString());
}

TEST(KeyWordSummary, BudgetsAndTheCommaCutFallback)
{
    CKeyWordFinder finder(nullptr, nullptr, 0);
    // 3,000 bytes without a comma and without sentences.
    finder.m_sText = std::string(3000, 'a');
    finder.m_nDocLength = 3000;
    // The ratio allows 0.1 * 3000 = 300 bytes and the smaller of the two limits counts. The text
    // must stay below the budget, hence 299. A length or a ratio of 0 means that this limit is not
    // set.
    EXPECT_EQ(299u, strlen(finder.GetSummary(1000, 0.1, 0, true)));
    EXPECT_EQ(299u, strlen(finder.GetSummary(0, 0.1, 0, true)));
    EXPECT_EQ(999u, strlen(finder.GetSummary(1000, 0, 0, true)));
    EXPECT_STREQ("", finder.GetSummary(0, 0, 3, true));  // count only: no fallback text
    {
        // An invalid request leaves a log line and an empty summary.
        qvtest::TempDir logs;
        // The log path is global, so it is put back before the temporary directory goes away. The
        // check in between is an EXPECT because a failing ASSERT would return and skip that step.
        const std::string sOldLogPath = g_sLogPath;
        g_sLogPath = logs.Path();
        EXPECT_STREQ("", finder.GetSummary(0, 0, 0, true));
        g_sLogPath = sOldLogPath;
        std::string sLog;
        // Puts the file name and a colon before each file's content, so one search for ".log:["
        // checks both the extension and that the file starts with a bracket.
        for (const auto& entry : std::filesystem::directory_iterator(logs.Path()))
            sLog += entry.path().filename().string() + ":" + qvtest::ReadAll(entry.path().string());
        EXPECT_NE(std::string::npos, sLog.find(".log:[")) << sLog;
        EXPECT_NE(std::string::npos, sLog.find("]\tIn Summary, the Length Limit(=0) is invalid\n")) << sLog;
    }

    finder.m_sText = "经济发展，中国，机器学习";
    // The text ends before the last comma within the budget, so 机器学习 is dropped although all 24
    // bytes would fit.
    EXPECT_STREQ("经济发展，中国", finder.GetSummary(100, 0, 0, true));
    // The first 15 bytes hold 经济发展，中国 and half of the second comma. Only the first comma is whole,
    // so the cut goes there.
    EXPECT_STREQ("经济发展", finder.GetSummary(16, 0, 0, true));
}

TEST(KeyWordSummary, SentencesInOrderWithinTheBudget)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    // Places: with fewer than 21 ranked keywords only names and places count.
    Doc d = Places();
    d.Scan(finder);
    // Ten sentences are allowed but three come back: the repeat of the first is left out.
    const std::string sAll = finder.GetSummary(0, 0, 10, false);
    EXPECT_EQ("中国经济。机器学习方法模型。数据北京上海。", sAll);

    CKeyWordFinder second(g_pUnigram, nullptr, 8);
    // The 18-byte sentence with either of the others makes 28 or 32 bytes, while 10 + 14 = 24
    // stays below 26.
    d.Scan(second);
    // The budget leaves out the 18-byte sentence; what is chosen keeps the text's order.
    EXPECT_EQ("中国经济。数据北京上海。", std::string(second.GetSummary(26, 0, 0, false)));
}

TEST(KeyWordSummary, FirstSentenceWeightAndStrictBudget)
{
    // Two sentences of 20 bytes over the same two keywords (2 + 3).
    auto finder = [](const char* sFirst) {
        std::unique_ptr<CKeyWordFinder> f(new CKeyWordFinder(nullptr, nullptr, 0));
        f->m_vecWordAV = {Candidate("经济", "n", 11, 2.0), Candidate("发展", "n", 11, 3.0)};
        // Word indexes by position. Both sentences cover one 经济 and one 发展, so any difference in
        // their weights comes from the opening words.
        f->m_vecWordIDList = {0, 1, 0, 1};
        _tSentenceInfo s;
        s.end_pos = 1;
        s.length = 20;
        s.line = sFirst;
        f->m_vecSentInfo.push_back(s);
        s.start_pos = 2;
        s.end_pos = 3;
        s.line = "经济发展经济发展经济";
        f->m_vecSentInfo.push_back(s);
        f->m_sText = "经济，发展 ";
        return f;
    };
    // The keyword weights 2 + 3 plus one divided by the sentence length. The opening factor
    // multiplies this whole sum, and only for the first sentence.
    const double dPlain = 5 + 1.0 / 20;
    struct Case {
        const char* sFirst;
        double dFactor;
    } cases[] = {{"本报讯 经济发展经济 ", 5.0}, {"新华社讯经济发展经济", 2.5}};
    for (const Case& c : cases) {
        auto f = finder(c.sFirst);
        EXPECT_EQ(0, f->ComputeSentWeight(0));
        EXPECT_NEAR(dPlain * c.dFactor, f->m_vecSentInfo[0].weight, 1e-12) << c.sFirst;
        EXPECT_NEAR(dPlain, f->m_vecSentInfo[1].weight, 1e-12);
    }
    // Too long: the first sentence stays, marked; the other goes.
    auto f = finder("新华社讯经济发展经济");
    EXPECT_EQ(-1, f->ComputeSentWeight(19));
    ASSERT_EQ(1u, f->m_vecSentInfo.size());
    EXPECT_EQ(-1.0, f->m_vecSentInfo[0].weight);
    // A sentence as long as the budget is not taken: the comma-cut text instead.
    EXPECT_STREQ("经济", finder("新华社讯经济发展经济")->GetSummary(20, 0, 0, true));
    // 21 is the smallest budget that admits a 20-byte sentence. The second one would bring the
    // total to 40, so the first stands alone.
    EXPECT_STREQ("新华社讯经济发展经济", finder("新华社讯经济发展经济")->GetSummary(21, 0, 0, true));
}

TEST(KeyWordScore, AuthorsByMarkersAndPlaceInTheText)
{
    const std::string sFiller(40, 'x');  // keeps names off the text's first 30 bytes
    struct Case {
        std::string sText, sName;
        bool bAuthor;
    } cases[] = {
        {sFiller + "作者：张三丰，" + sFiller, "张三丰", true},         // 2 bytes after the marker's end
        {sFiller + "作者：本报特约撰稿人张三丰" + sFiller, "张三丰", false},  // 16 bytes after
        {sFiller + "图为新厂房，李四摄。" + sFiller, "李四", true},       // the photographer
        {"王五报道。" + sFiller + sFiller, "王五", true},                // first at byte 0, no author yet
        {sFiller + "王五报道。" + sFiller, "王五", false},
        // 啊 (B0A1) straddles 陌 (C4B0) and 〔 (A1B2) before the marker;
        // only the whole character after it counts.
        {sFiller + "\xC4\xB0\xA1\xB2" + sFiller + "作者：啊" + sFiller, "啊", true},
    };
    for (const Case& c : cases) {
        CKeyWordFinder finder(nullptr, nullptr, CKeyWordFinder::kFuncPerson | CKeyWordFinder::kFuncAuthor);
        finder.m_sText = c.sText;
        std::vector<_tWordAV> vec = {Candidate(c.sName, "nr", 24, 1)};
        finder.RecognizeAuthor(vec, 0);
        // Slot 4 receives the authors and slot 0 the persons. A name taken as author is still
        // listed as a person, so slot 0 is the same in every case.
        EXPECT_EQ(c.bAuthor ? c.sName + "#" : "", finder.GetExtractElement(4)) << c.sText;
        EXPECT_EQ(c.sName + "#", finder.GetExtractElement(0)) << c.sText;
    }
}

TEST(KeyWordFingerprint, SixBestWordsInRankingOrder)
{
    CKeyWordFinder finder(nullptr, nullptr, 0);
    EXPECT_EQ(0u, finder.FingerPrint());
    const char* words[] = {"a", "b", "c", "d", "e", "f", "g"};
    for (int i = 0; i < 7; ++i) finder.m_vecWordAV.push_back(Candidate(words[i], "n", 11, 1));
    EXPECT_EQ(0u, finder.FingerPrint());  // no ranking
    for (int i = 0; i < 7; ++i) finder.m_vecWordAVWeight.emplace_back(i, 7.0 - i);
    EXPECT_EQ(CHash::Strhash("abcdef"), finder.FingerPrint());
    // The same six words in another order give another value: the words are joined in ranking
    // order before hashing.
    std::swap(finder.m_vecWordAVWeight[0], finder.m_vecWordAVWeight[1]);
    EXPECT_EQ(CHash::Strhash("bacdef"), finder.FingerPrint());
    // The list shrinks from 7 to 3, so the fill value is not used. Fewer than six words are hashed
    // as they are.
    finder.m_vecWordAVWeight.resize(3, _tWordAVWeight(0, 0));
    EXPECT_EQ(CHash::Strhash("bac"), finder.FingerPrint());
}

TEST(KeyWordFingerprint, HashValues)
{
    // h * 31 + c for each byte: (97 * 31 + 98) * 31 + 99 = 96354.
    EXPECT_EQ(96354u, CHash::Strhash("abc"));
    EXPECT_EQ(26499u, CHash::ELFhash("abc"));
    // The bytes are read as a number with the lowest first: 97 + 98 * 256 + 99 * 65536.
    EXPECT_EQ(6513249u, CHash::HfIp("abc"));
    // Each byte times its position counted from 1, and the sum times 3: (97 + 2 * 98 + 3 * 99) * 3
    // = 1770.
    EXPECT_EQ(1770, CHash::_hf("abc"));
    EXPECT_EQ(33734718u, CHash::Tianlhash("abc"));
    EXPECT_EQ(CHash::Tianlhash("abc"), CHash::Tianlhash("ABC"));
    EXPECT_EQ(static_cast<uint64_t>(0xB0), CHash::Strhash("\xB0"));  // bytes read unsigned
    // Modulo 2^32: six joined keywords easily pass 32 bits.
    const char* sLong = "\xCD\xF8\xC2\xE7\xB5\xD8\xD6\xB7" "configure";
    // A 32-bit unsigned variable wraps around by itself, which is the modulo wanted here.
    uint32_t h = 0;
    for (const char* p = sLong; *p; ++p) h = h * 31 + static_cast<unsigned char>(*p);
    EXPECT_EQ(static_cast<uint64_t>(h), CHash::Strhash(sLong));
    EXPECT_EQ(0, CHash::_hf(nullptr));
    // Bytes above 127 count as negative in ELFhash and _hf.
    EXPECT_EQ(255166579u, CHash::ELFhash("\xB0\xA1" "abc"));
    // (-80 - 2 * 95 + 3 * 97 + 4 * 98 + 5 * 99) * 3 = 2724. The literal is split before abc
    // because those letters are hex digits and would be read as part of the escape.
    EXPECT_EQ(2724, CHash::_hf("\xB0\xA1" "abc"));
    // Tianlhash: the length seeds it (capped at 256 bytes) and only the last
    // 96 bytes are read.
    std::string s300;
    // The values run from 40 to 239, so there is no zero byte to end the string early, and some
    // are above 127.
    for (int i = 0; i < 300; ++i) s300 += static_cast<char>((i * 7 + 33) % 200 + 40);
    // This value is above 2^32, so the result must not be kept in 32 bits.
    EXPECT_EQ(4590346896u, CHash::Tianlhash(s300.c_str()));
    EXPECT_EQ(1920238472u, CHash::Tianlhash(s300.substr(0, 97).c_str()));
    EXPECT_EQ(1903796896u, CHash::Tianlhash(s300.substr(0, 96).c_str()));
}

TEST(KeyWordExtraction, KeywordSlotAndSummarySlot)
{
    kwtest::Engine e(Words());
    CKeyWordFinder finder(g_pUnigram, nullptr, 8);
    Doc d = MachineLearning();
    d.Scan(finder);
    _tPageSiftData* pData = finder.PageDistill(true);
    // Only the start is compared, since the weight and further entries follow.
    EXPECT_EQ(0, strncmp(pData->GetElement(3), "机器学习/n_new/", strlen("机器学习/n_new/")));
    EXPECT_STREQ("", pData->GetElement(8));  // mask without 0x800

    CKeyWordFinder withSummary(g_pUnigram, nullptr, 0x800);
    Places().Scan(withSummary);
    withSummary.PageDistill(true);
    EXPECT_STRNE("", withSummary.GetExtractElement(8));
    EXPECT_LT(strlen(withSummary.GetExtractElement(8)), 400u);

    // A list of 700 bytes keeps its first 599 in slot 3.
    CKeyWordFinder longList(g_pUnigram, nullptr, 8);
    Doc many;
    for (int i = 0; i < 5; ++i) many.Add(std::string(30, static_cast<char>('a' + i)), "keyword", 11);
    many.Scan(longList);
    longList.PageDistill(false);
    // The expected length follows the list itself: all of it up to 599 bytes, otherwise 599.
    EXPECT_EQ(std::min<size_t>(599, strlen(longList.GetKeyWordList(0, 5))), strlen(longList.GetExtractElement(3)));
}
