// The emotion list on sentences written for the project (tests/data/emotion):
// coverage and the share whose largest class is the label, on the tuning half
// and the held-out half, beside the majority-class baseline.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ComponentFixture.h"
#include "QVSentimentAnalysis.h"

namespace {

using comptest::Library;

// The declaration in the header supplies the pointer type and the stringized name the symbol, so
// both come from one spelling. It suits only functions exported under their plain name.
#define FN(lib, name) (lib).Fn<decltype(name)>(#name)

struct Labelled {
    std::string sLabel, sText;
};

// Splits each line at its first tab into label and text; lines without a tab are skipped. A file
// that can't be opened gives an empty vector, which the size check in the test turns into a
// failure.
std::vector<Labelled> ReadSet(const std::string& sName)
{
    std::ifstream in(qvtest::SourceDir() + "/tests/data/emotion/" + sName);
    std::vector<Labelled> vec;
    std::string sLine;
    while (std::getline(in, sLine)) {
        const size_t nTab = sLine.find('\t');
        if (nTab != std::string::npos) vec.push_back({sLine.substr(0, nTab), sLine.substr(nTab + 1)});
    }
    return vec;
}

// Fractions from 0 to 1, all divided by the number of sentences whose label is not NONE.
struct Scores {
    double dCoverage, dAccuracy, dBaseline;
};

Scores Measure(decltype(QVST_GetParagraphSent)* Sent, const std::vector<Labelled>& vecSet)
{
    int nLabelled = 0, nCovered = 0, nRight = 0;
    std::map<std::string, int> mapLabels;
    for (const Labelled& s : vecSet) {
        if (s.sLabel == "NONE") continue;
        ++nLabelled;
        ++mapLabels[s.sLabel];
        char sResult[QVST_RESULT_BYTES];
        // A refused sentence is already in nLabelled, so it lowers coverage and accuracy instead
        // of dropping out of them.
        if (!Sent(s.sText.c_str(), sResult)) continue;
        // "EMOTION_<class>/<n>" lines; the first largest wins.
        std::string sBest;
        int nBest = 0;
        std::string sAll(sResult);
        for (size_t a = 0, b; (b = sAll.find('\n', a)) != std::string::npos; a = b + 1) {
            const std::string sItem = sAll.substr(a, b - a);
            const size_t nSlash = sItem.find('/');
            const int n = std::stoi(sItem.substr(nSlash + 1));
            // Starting from 0 with a strict comparison, a result of seven zeros leaves sBest empty
            // and the sentence uncovered.
            if (n > nBest) {
                nBest = n;
                // Skips the 8 characters of "EMOTION_": in "EMOTION_EVIL/3" the slash is at 12, so
                // 4 characters from 8 give EVIL.
                sBest = sItem.substr(8, nSlash - 8);
            }
        }
        nCovered += nBest > 0;
        nRight += sBest == s.sLabel;
    }
    int nMajority = 0;
    for (const auto& kv : mapLabels) nMajority = std::max(nMajority, kv.second);
    // Dividing by 1 when nothing was labelled yields zeros instead of NaN.
    const double d = nLabelled ? nLabelled : 1;
    return {nCovered / d, nRight / d, nMajority / d};
}

TEST(EmotionEval, WrittenSentencesAreCountedForTheirClass)
{
    Library lib(QV_QVSENTIMENTANALYSIS_LIBRARY);
    auto Init = FN(lib, QVST_Init);
    auto Exits = FN(lib, QVST_Exits);
    auto Sent = FN(lib, QVST_GetParagraphSent);
    qvtest::LinkedDataRoot root(comptest::EmotionData());
    // Code 1 is the UTF-8 setting, while the fixture tests with GBK literals start with 0.
    ASSERT_EQ(Init(root.Path().c_str(), 1), 1);
    for (const char* sSet : {"tune.txt", "heldout.txt"}) {
        const std::vector<Labelled> vecSet = ReadSet(sSet);
        ASSERT_GE(vecSet.size(), 100u) << sSet;
        const Scores s = Measure(Sent, vecSet);
        printf("%s: coverage %.1f%%, accuracy %.1f%%, majority baseline %.1f%%\n", sSet, 100 * s.dCoverage,
               100 * s.dAccuracy, 100 * s.dBaseline);
        EXPECT_GE(s.dCoverage, 0.85) << sSet;
        EXPECT_GE(s.dAccuracy, 0.65) << sSet;
    }
    Exits();
}

}  // namespace
