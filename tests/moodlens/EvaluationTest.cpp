// The hand-made lists on labelled review sentences (tests/data/sentiment),
// against two naive baselines: the majority class, and the same lists with
// negation ignored. The held-out half is never used to tune the lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "Corpus.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "MoodLens.h"
#include "MoodLens/class/Sentiment.h"
#include "MoodLens/main/MoodLensLibrary.h"
#include "MoodLensFixture.h"

namespace {

// A label is compared directly with the result of Sign, so polar sentences carry 1 or -1 and
// neutral ones 0. The kind "neg" marks the sentences counted as negated.
struct Labelled {
    int label;
    std::string kind;
    std::string text;  // UTF-8
};

// Reads lines of label, kind and text separated by tabs. A line short of a field is skipped and a
// missing file gives an empty set, so callers assert the expected size.
std::vector<Labelled> ReadSet(const std::string& sName)
{
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/data/sentiment/" + sName);
    std::vector<Labelled> vec;
    std::string sLine;
    while (std::getline(in, sLine)) {
        std::istringstream fields(sLine);
        Labelled l;
        std::string sLabel;
        if (!std::getline(fields, sLabel, '\t') || !std::getline(fields, l.kind, '\t') ||
            !std::getline(fields, l.text))
            continue;
        // stoi throws on a field that does not start with a number, so a heading line with three
        // fields would end the test.
        l.label = std::stoi(sLabel);
        vec.push_back(l);
    }
    return vec;
}

// Brings a score of whatever size to the scale of the labels: 2.5 becomes 1.
int Sign(double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }

// The weights of the sentence summed with every negation word ignored.
double ScoreWithoutNegation(const std::string& sGBK)
{
    double d = 0;
    for (const std::string& sToken : Split(SegmentTextGBK(sGBK.c_str(), 1), " ", false)) {
        const std::vector<std::string> parts = Split(sToken, "/", false);
        // Accepts a tag that starts with a digit, or with a minus followed by something. A token
        // tagged 2 adds 2 and one tagged -2 subtracts 2, while a lone minus or a tag in letters
        // adds nothing.
        if (parts.size() == 2 && !parts[1].empty() &&
            ((parts[1][0] >= '0' && parts[1][0] <= '9') || (parts[1][0] == '-' && parts[1].size() > 1)))
            d += ConvertFromString<double>(parts[1]);
    }
    return d;
}

// The neutral counters cover the sentences labelled 0, the others the polar ones. The two Plain
// counters hold the results of the scoring that ignores negation.
struct Figures {
    int nPolar = 0, nCovered = 0, nCorrect = 0, nNeutral = 0, nNeutralZero = 0, nMajority = 0;
    int nNegated = 0, nNegatedCorrect = 0, nNegatedPlain = 0, nPlainCorrect = 0;
    // A percentage, with 0 for an empty group instead of a division by zero: 3 of 4 gives 75.
    double Share(int a, int b) const { return b ? 100.0 * a / b : 0; }
};

// Needs a started library and g_sentiment. A first pass finds the commonest polar label; the
// second scores each sentence with and without negation.
Figures Evaluate(const std::vector<Labelled>& vec, bool bPrintMisses)
{
    Figures f;
    std::map<int, int> counts;
    for (const Labelled& l : vec)
        if (l.label != 0) ++counts[l.label];
    int nMajorityLabel = 0, nBest = -1;
    // The map is ordered and the comparison strict, so on a tie the smaller label, -1, is kept.
    for (const auto& c : counts)
        if (c.second > nBest) nBest = c.second, nMajorityLabel = c.first;
    for (const Labelled& l : vec) {
        std::string sGBK;
        UTF8ToANSI(l.text.c_str(), sGBK);
        // The library was started with code 0 and takes GBK, hence the conversion from UTF-8
        // above.
        const int nSign = Sign(ST_GetSentimentPoint(sGBK.c_str()));
        const int nPlain = Sign(ScoreWithoutNegation(sGBK));
        if (l.label == 0) {
            ++f.nNeutral;
            f.nNeutralZero += nSign == 0;
            if (bPrintMisses && nSign != 0) printf("  neutral scored %+d: %s\n", nSign, l.text.c_str());
            // Neutral sentences stay out of the polar figures, so they do not affect coverage or
            // sign accuracy.
            continue;
        }
        ++f.nPolar;
        f.nMajority += l.label == nMajorityLabel;
        const ProcSentResult r = g_sentiment->ProcessSentence(sGBK, false);
        // Covered means that something scored, even if the sides cancel: 2 and -2 give sign 0 but
        // still count here.
        f.nCovered += r.positive != 0 || r.negative != 0;
        f.nCorrect += nSign == l.label;
        if (l.kind == "neg") {
            ++f.nNegated;
            f.nNegatedCorrect += nSign == l.label;
            f.nNegatedPlain += nPlain == l.label;
        }
        f.nPlainCorrect += nPlain == l.label;
        if (bPrintMisses && nSign != l.label) printf("  %+d scored %+d: %s\n", l.label, nSign, l.text.c_str());
    }
    return f;
}

// The folder and the started library are shared by the tests of this suite, since starting for
// each test would repeat the loading.
class Evaluation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new moodtest::MoodFolder(true);
        ASSERT_EQ(ST_Init(s_folder->Root().c_str(), 0), 1) << ST_GetLastErrorMsg();
    }
    static void TearDownTestSuite()
    {
        // The library stops before the folder with its tables is deleted.
        ST_Exit();
        delete s_folder;
    }
    static void Report(const char* sHalf, const Figures& f)
    {
        printf("%s: coverage %.1f%% (%d/%d), sign accuracy %.1f%%, neutral scored 0 %.1f%% (%d/%d), "
               "majority baseline %.1f%%, no-negation baseline %.1f%%; negated %.1f%% vs %.1f%% (%d)\n",
               sHalf, f.Share(f.nCovered, f.nPolar), f.nCovered, f.nPolar, f.Share(f.nCorrect, f.nPolar),
               f.Share(f.nNeutralZero, f.nNeutral), f.nNeutralZero, f.nNeutral,
               f.Share(f.nMajority, f.nPolar), f.Share(f.nPlainCorrect, f.nPolar),
               f.Share(f.nNegatedCorrect, f.nNegated), f.Share(f.nNegatedPlain, f.nNegated), f.nNegated);
    }
    static moodtest::MoodFolder* s_folder;
};
moodtest::MoodFolder* Evaluation::s_folder = nullptr;

TEST_F(Evaluation, DevelopmentHalf)
{
    const std::vector<Labelled> vec = ReadSet("dev.txt");
    ASSERT_EQ(vec.size(), 200u);
    // This half has no score targets; setting the environment variable lists the wrongly scored
    // sentences, which helps in tuning the lists.
    Report("dev", Evaluate(vec, getenv("QV_SENTIMENT_MISSES") != nullptr));
}

TEST_F(Evaluation, HeldOutHalfMeetsItsTargets)
{
    const std::vector<Labelled> vec = ReadSet("heldout.txt");
    ASSERT_EQ(vec.size(), 200u);
    // Misses are not printed here, so the held-out sentences do not leak into tuning.
    const Figures f = Evaluate(vec, false);
    Report("held-out", f);
    EXPECT_GE(f.Share(f.nCovered, f.nPolar), 90.0);
    EXPECT_GE(f.Share(f.nCorrect, f.nPolar), 80.0);
    // The margin is in percentage points: if ignoring negation gets 40% of the negated sentences
    // right, at least 50% is required.
    EXPECT_GE(f.Share(f.nNegatedCorrect, f.nNegated), f.Share(f.nNegatedPlain, f.nNegated) + 10.0);
}

// How much of ordinary technical prose the lists score, and which words do it.
TEST_F(Evaluation, DebianReferenceSentences)
{
    const std::vector<corpus::Document> docs = corpus::ReadReferenceSections();
    ASSERT_FALSE(docs.empty());
    size_t nSentences = 0, nScored = 0;
    std::map<std::string, int> hits;
    for (const corpus::Document& d : docs) {
        std::string sGBK;
        UTF8ToANSI(d.sText.c_str(), sGBK);
        for (const std::string& s : Sentiment::CutSentences(sGBK, Sentiment::kTextGBK)) {
            ++nSentences;
            // The flag is true here, unlike in Evaluate, because the clue text is read below.
            const ProcSentResult r = g_sentiment->ProcessSentence(s, true);
            if (r.positive == 0 && r.negative == 0) continue;
            ++nScored;
            for (const std::string& sToken : Split(r.clue, "</", false)) {
                const size_t n = sToken.rfind('>');
                if (sToken.rfind("pos>", 0) == 0 || sToken.rfind("neg>", 0) == 0 || n == std::string::npos) continue;
                if (sToken.find("<pos value") == std::string::npos && sToken.find("<neg value") == std::string::npos)
                    continue;
                // The scored word is what follows the last closing bracket of the piece.
                std::string sUtf8;
                ANSIToUTF8(sToken.substr(n + 1).c_str(), sUtf8);
                ++hits[sUtf8];
            }
        }
    }
    std::vector<std::pair<int, std::string>> top;
    // Negated counts make an ascending sort put the commonest word first, with ties in byte order;
    // printing negates them back.
    for (const auto& h : hits) top.emplace_back(-h.second, h.first);
    std::sort(top.begin(), top.end());
    printf("Debian reference: %zu of %zu sentences scored non-zero (%.1f%%); commonest hits:", nScored, nSentences,
           nSentences ? 100.0 * nScored / nSentences : 0);
    for (size_t i = 0; i < top.size() && i < 20; ++i) printf(" %s %d", top[i].second.c_str(), -top[i].first);
    printf("\n");
    // The scored share is only reported. This guards against a corpus too small to make it
    // meaningful.
    EXPECT_GT(nSentences, 1000u);
}

}  // namespace
