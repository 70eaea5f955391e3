// qv_segeval: scores the segmenter against the hand-segmented gold set.
//
//   qv_segeval [--data DIR] [--gold FILE] [--dict FILE] [--pairs on|off] [--show N] [--names on]
//   qv_segeval [--data DIR] --tagged FILE [--confusions N] [--show N]
//
// DIR is a data folder as the build makes it (<build>/Data). With
// "--pairs off" the segmenter runs on a copy of that folder whose word-pair
// table is empty, so the best path rests on word frequencies alone. FILE of
// --dict is the reference word list for the out-of-vocabulary figures.
// --show prints the first N sentences whose segmentation differs.
// --names on lists every gold name not output as one word ("missed") and
// every output word tagged as a name that is no gold name ("false"), each
// with its sentence as segmented.
// --tagged scores the tags instead, against a hand-tagged file (TagEval.h).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "SegMetrics.h"
#include "TagEval.h"
#include "Utility/Bigram.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string sData = QV_SEGEVAL_DATA;
    std::string sGold = QV_SEGEVAL_GOLD;
    std::string sDict = QV_SEGEVAL_DICT;
    bool bPairs = true;
    int nShow = 0;
    bool bNames = false;
    std::string sTagged;
    int nConfusions = 10;
};

int Usage()
{
    std::fprintf(stderr, "usage: qv_segeval [--data DIR] [--gold FILE] [--dict FILE] [--pairs on|off] [--show N]\n"
                         "                  [--names on]\n"
                         "       qv_segeval [--data DIR] --tagged FILE [--confusions N] [--show N]\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& opt)
{
    for (int i = 1; i < argc; ++i) {
        const std::string sArg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string sVal = argv[++i];
        if (sArg == "--data")
            opt.sData = sVal;
        else if (sArg == "--gold")
            opt.sGold = sVal;
        else if (sArg == "--dict")
            opt.sDict = sVal;
        else if (sArg == "--pairs" && (sVal == "on" || sVal == "off"))
            opt.bPairs = sVal == "on";
        else if (sArg == "--show")
            opt.nShow = std::atoi(sVal.c_str());
        else if (sArg == "--names" && (sVal == "on" || sVal == "off"))
            opt.bNames = sVal == "on";
        else if (sArg == "--tagged")
            opt.sTagged = sVal;
        else if (sArg == "--confusions")
            opt.nConfusions = std::atoi(sVal.c_str());
        else
            return false;
    }
    return true;
}

// The segmenter reads "<root>/Data"; the root is a private folder, so its
// log lines and anything it writes there go away with it.
class CEvalRoot {
public:
    ~CEvalRoot()
    {
        std::error_code ec;
        if (!m_sRoot.empty()) fs::remove_all(m_sRoot, ec);
    }

    bool Make(const fs::path& data, bool bPairs, std::string& sError)
    {
        char sTemplate[] = "/tmp/qv_segeval.XXXXXX";
        if (!mkdtemp(sTemplate)) {
            sError = "cannot make a temporary folder";
            return false;
        }
        m_sRoot = sTemplate;
        const fs::path link = fs::path(m_sRoot) / "Data";
        std::error_code ec;
        if (bPairs) {
            fs::create_directory_symlink(data, link, ec);
        } else {
            // Every entry but the pair table is the original, linked.
            fs::create_directory(link, ec);
            for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec))
                if (it->path().filename() != "BiWord.big")
                    fs::create_symlink(it->path(), link / it->path().filename(), ec);
            CBigram empty(false, 0);
            if (!ec && !empty.Save((link / "BiWord.big").c_str())) {
                sError = "cannot write an empty pair table";
                return false;
            }
        }
        if (ec) {
            sError = "cannot link the data folder: " + ec.message();
            return false;
        }
        return true;
    }

    const std::string& Path() const { return m_sRoot; }

private:
    std::string m_sRoot;
};

struct Sentence {
    std::vector<GoldWord> vecWords;  // UTF-8 texts, OOV marked
};

bool ReadGold(const std::string& sPath, const std::string& sDict, std::vector<Sentence>& vecSentences)
{
    std::ifstream in(sPath);
    if (!in) return false;
    const std::unordered_set<std::string> setKnown = ReadWordSet(sDict);
    if (setKnown.empty()) std::fprintf(stderr, "warning: no reference words in %s\n", sDict.c_str());
    std::string sLine;
    while (std::getline(in, sLine)) {
        Sentence s;
        if (!ParseGoldLine(sLine, s.vecWords)) continue;
        MarkOOV(s.vecWords, setKnown);
        vecSentences.push_back(std::move(s));
    }
    return true;
}

// The word in GBK; false when it has a character GBK lacks.
bool ToGBK(const std::string& sUtf8, std::string& sGBK)
{
    std::string sBack;
    UTF8ToANSI(sUtf8.c_str(), sGBK);
    ANSIToUTF8(sGBK.c_str(), sBack);
    return sBack == sUtf8;
}

std::string Joined(const std::string& sText, const std::vector<SegSpan>& vecSpans)
{
    std::string sOut, sUtf8;
    for (const SegSpan& span : vecSpans) {
        ANSIToUTF8(sText.substr(span.nStart, span.nLength).c_str(), sUtf8);
        if (!sOut.empty()) sOut += "  ";
        sOut += sUtf8;
    }
    return sOut;
}

// Gold names the output does not give as one word, output names that are no
// gold name.
void PrintNameFaults(const std::string& sText, const std::vector<GoldWord>& vecGold,
                     const std::vector<SegSpan>& vecOutput)
{
    const std::vector<SegSpan> vecSpans = GoldSpans(vecGold);
    auto has = [](const std::vector<SegSpan>& vec, const SegSpan& span) {
        return std::find(vec.begin(), vec.end(), span) != vec.end();
    };
    std::vector<SegSpan> vecNames;
    for (size_t i = 0; i < vecGold.size(); ++i)
        if (vecGold[i].bPerson) vecNames.push_back(vecSpans[i]);
    std::string sLine;
    for (const SegSpan& span : vecNames)
        if (!has(vecOutput, span)) sLine += "missed: " + Joined(sText, {span}) + "\n";
    for (const SegSpan& span : vecOutput)
        if (span.bPerson && !has(vecNames, span)) sLine += "false: " + Joined(sText, {span}) + "\n";
    if (sLine.empty()) return;
    std::string sOut;
    for (const SegSpan& span : vecOutput) sOut += Joined(sText, {span}) + (span.bPerson ? "/nr  " : "  ");
    std::printf("%sout:  %s\n\n", sLine.c_str(), sOut.c_str());
}

void PrintReport(const Options& opt, const CSegScore& score)
{
    std::printf("gold: %s\n", opt.sGold.c_str());
    std::printf("data: %s\n", opt.sData.c_str());
    std::printf("pairs: %s\n", opt.bPairs ? "on" : "off");
    std::printf("sentences: %zu\n", score.Sentences());
    std::printf("gold words: %zu\n", score.GoldWords());
    std::printf("output words: %zu\n", score.OutputWords());
    std::printf("correct words: %zu\n", score.CorrectWords());
    std::printf("precision: %.4f\n", score.Precision());
    std::printf("recall: %.4f\n", score.Recall());
    std::printf("F1: %.4f\n", score.F1());
    std::printf("OOV words: %zu\n", score.OOVWords());
    std::printf("OOV rate: %.4f\n", score.OOVRate());
    std::printf("OOV recall: %.4f\n", score.OOVRecall());
    std::printf("person names: %zu\n", score.PersonNames());
    std::printf("person names found: %zu\n", score.PersonFound());
    std::printf("person share: %.4f\n", score.PersonShare());
    std::printf("output names: %zu\n", score.PersonOutput());
    std::printf("output names correct: %zu\n", score.PersonOutputCorrect());
    std::printf("name precision: %.4f\n", score.PersonPrecision());
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    if (!ParseOptions(argc, argv, opt)) return Usage();
    // The segmenter runs in a folder of its own.
    if (!opt.sTagged.empty()) opt.sTagged = fs::absolute(opt.sTagged).string();

    std::vector<Sentence> vecSentences;
    if (!ReadGold(opt.sGold, opt.sDict, vecSentences)) {
        std::fprintf(stderr, "cannot read the gold file %s\n", opt.sGold.c_str());
        return 1;
    }
    std::error_code ec;
    const fs::path data = fs::canonical(opt.sData, ec);
    if (ec || !fs::is_directory(data)) {
        std::fprintf(stderr, "no data folder %s\n", opt.sData.c_str());
        return 1;
    }

    CEvalRoot root;
    std::string sError;
    if (!root.Make(data, opt.bPairs, sError)) {
        std::fprintf(stderr, "%s\n", sError.c_str());
        return 1;
    }
    const fs::path cwd = fs::current_path();
    fs::current_path(root.Path());
    if (KALPE_Init(root.Path().c_str(), 0) != 1) {
        std::fprintf(stderr, "the segmenter did not start: %s\n", KALPE_GetLastErrorMsg());
        fs::current_path(cwd);
        return 1;
    }

    if (!opt.sTagged.empty()) {
        const int nResult = RunTagEval(opt.sTagged, opt.nConfusions, opt.nShow);
        KALPE_Exit();
        fs::current_path(cwd);
        return nResult;
    }

    CSegScore score;
    int nShown = 0, nSkipped = 0;
    for (Sentence& s : vecSentences) {
        std::vector<GoldWord> vecGBK(s.vecWords);
        std::string sText;
        bool bGBK = true;
        for (GoldWord& word : vecGBK) {
            std::string sGBK;
            bGBK = bGBK && ToGBK(word.sText, sGBK);
            word.sText = sGBK;
            sText += sGBK;
        }
        if (!bGBK) {
            ++nSkipped;
            continue;
        }
        int nCount = 0;
        const result_t* pResult = KALPE_ParagraphProcessA(sText.c_str(), &nCount, false);
        std::vector<SegSpan> vecOutput;
        for (int i = 0; pResult && i < nCount; ++i)
            if (pResult[i].length > 0)
                vecOutput.push_back({size_t(pResult[i].start), size_t(pResult[i].length),
                                     std::strncmp(pResult[i].sPOS, "nr", 2) == 0});

        const size_t nCorrect = score.CorrectWords();
        score.AddSentence(vecGBK, vecOutput);
        const bool bExact = score.CorrectWords() - nCorrect == vecGBK.size() && vecOutput.size() == vecGBK.size();
        if (opt.bNames) PrintNameFaults(sText, vecGBK, vecOutput);
        if (!bExact && nShown < opt.nShow) {
            ++nShown;
            std::printf("gold: %s\nout:  %s\n\n", Joined(sText, GoldSpans(vecGBK)).c_str(),
                        Joined(sText, vecOutput).c_str());
        }
    }
    KALPE_Exit();
    fs::current_path(cwd);

    if (nSkipped > 0) std::fprintf(stderr, "warning: %d sentences with characters outside GBK skipped\n", nSkipped);
    PrintReport(opt, score);
    return 0;
}
