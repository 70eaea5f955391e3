/*
 * Runs the segmenter over a hand-tagged UTF-8 file and prints how well its tags agree with the
 * gold ones. Each line is parsed, converted word by word to GBK and joined into one sentence
 * without blanks. The segmenter tags that sentence, and CTagScore compares the two sides by spans
 * in GBK bytes.
 */
#include "TagEval.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "TagMetrics.h"

namespace {

// The PKU names of the tag set (index 2 of the segmenter's maps).
const int kPKUMap = 2;

// Converts there and back: a character that GBK lacks does not return unchanged, so a difference
// shows that text was lost.
bool ToGBK(const std::string& sUtf8, std::string& sGBK)
{
    std::string sBack;
    UTF8ToANSI(sUtf8.c_str(), sGBK);
    ANSIToUTF8(sGBK.c_str(), sBack);
    return sBack == sUtf8;
}

}  // namespace

int RunTagEval(const std::string& sPath, int nConfusions, int nShow)
{
    std::ifstream in(sPath);
    if (!in) {
        std::fprintf(stderr, "cannot read the tagged file %s\n", sPath.c_str());
        return 1;
    }
    KALPE_SetPOSmap(kPKUMap);
    CTagScore score;
    size_t nSentences = 0;
    int nSkipped = 0, nShown = 0;
    std::string sLine;
    std::vector<TaggedWord> vecWords;
    while (std::getline(in, sLine)) {
        if (!ParseTaggedLine(sLine, vecWords)) continue;
        std::string sText;
        std::vector<TaggedSpan> vecGold;
        bool bGBK = true;
        for (const TaggedWord& w : vecWords) {
            std::string sGBK;
            // After the first failure no further word is converted and the spans no longer fit,
            // which does not matter because the whole sentence is dropped below.
            bGBK = bGBK && ToGBK(w.sText, sGBK);
            vecGold.push_back({{sText.size(), sGBK.size()}, w.sTag});
            sText += sGBK;
        }
        if (!bGBK) {
            ++nSkipped;
            continue;
        }
        ++nSentences;
        int nCount = 0;
        const result_t* pResult = KALPE_ParagraphProcessA(sText.c_str(), &nCount, false);
        std::vector<TaggedSpan> vecOutput;
        // With a null result vecOutput stays empty; the gold words still count as unmatched, which
        // enters joint accuracy but not tag accuracy.
        for (int i = 0; pResult && i < nCount; ++i)
            if (pResult[i].length > 0)
                vecOutput.push_back({{size_t(pResult[i].start), size_t(pResult[i].length)}, pResult[i].sPOS});
        // Matched minus correct is the number of wrong tags so far. If AddSentence raises it from
        // 1 to 2, the sentence is printed; one that differs only in word boundaries is not.
        const size_t nWrong = score.MatchedWords() - score.TagCorrect();
        score.AddSentence(vecGold, vecOutput);
        if (nShown < nShow && score.MatchedWords() - score.TagCorrect() > nWrong) {
            ++nShown;
            std::string sOut, sUtf8;
            for (const TaggedSpan& w : vecOutput) {
                ANSIToUTF8(sText.substr(w.span.nStart, w.span.nLength).c_str(), sUtf8);
                sOut += (sOut.empty() ? "" : "  ") + sUtf8 + "/" + w.sTag;
            }
            std::printf("gold: %s\nout:  %s\n\n", sLine.c_str(), sOut.c_str());
        }
    }
    if (nSkipped > 0) std::fprintf(stderr, "warning: %d sentences with characters outside GBK skipped\n", nSkipped);
    std::printf("tagged: %s\n", sPath.c_str());
    std::printf("sentences: %zu\n", nSentences);
    std::printf("gold words: %zu\n", score.GoldWords());
    std::printf("matched words: %zu\n", score.MatchedWords());
    std::printf("tag correct: %zu\n", score.TagCorrect());
    std::printf("tag accuracy: %.4f\n", score.TagAccuracy());
    std::printf("joint accuracy: %.4f\n", score.JointAccuracy());
    // A negative nConfusions becomes 0 first, since the cast alone would turn it into a huge
    // size_t.
    for (const auto& c : score.TopConfusions(static_cast<size_t>(nConfusions > 0 ? nConfusions : 0)))
        std::printf("confusion: %s -> %s %zu\n", c.first.first.c_str(), c.first.second.c_str(), c.second);
    return 0;
}
