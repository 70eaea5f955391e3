// Word pairs ("BiWord.big") counted on real text: the Chinese manual pages
// (held-out pages left out), the Debian reference and the maintainer's
// guide, segmented by the segmenter itself on the finished data folder with
// an empty word-pair table (word frequencies alone), so the counts owe
// nothing to sunpinyin's pairs.
//
// The counts then join sunpinyin's pairs of the core step, which act as a
// prior:
//   P(v | w) = (c(w, v) + B x P0(v | w)) / (c(w) + B),  stored as P x u(w),
// where P0 is sunpinyin's chance, c the corpus counts and u the core
// frequency of w. Stretches are cut as the engine cuts them, so the pairs
// with 始##始 and 末##末 are those its graph asks for. Words outside the
// dictionary count as the placeholder of their tag (未##数, 未##人, ...).

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Corpus.h"
#include "CodeTrans/CodeTrans.h"
#include "DataSets.h"
#include "MORVALE/API/KALPE_API.h"
#include "SegmentTables.h"
#include "SourceReaders.h"
#include "Utility/Bigram.h"
#include "Utility/Charset.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"

namespace {

// Weight B of sunpinyin's pairs, in corpus occurrences of the first word.
// On the gold set: B = 5 gives F1 86.8%, 20 to 1000 86.9%, sunpinyin alone
// 86.6%, the corpus alone 85.2%.
const double kWordPrior = 100;

// The lines of a text, without their line feeds.
std::vector<std::string> SplitLines(const std::string& sText)
{
    std::vector<std::string> vecLines;
    for (size_t i = 0; i < sText.size();) {
        size_t nEnd = sText.find('\n', i);
        if (nEnd == std::string::npos) nEnd = sText.size();
        vecLines.push_back(sText.substr(i, nEnd - i));
        i = nEnd + 1;
    }
    return vecLines;
}

// Running text of an HTML page: tags dropped, common entities read.
std::string HtmlText(const std::string& sPage)
{
    std::string sOut;
    bool bSkip = false;  // inside <script> or <style>
    for (size_t i = 0; i < sPage.size();) {
        char c = sPage[i];
        if (c == '<') {
            size_t nClose = sPage.find('>', i);
            if (nClose == std::string::npos) break;
            std::string sTag = sPage.substr(i + 1, std::min<size_t>(7, nClose - i - 1));
            for (char& t : sTag) t = static_cast<char>(tolower(static_cast<unsigned char>(t)));
            if (sTag.compare(0, 6, "script") == 0 || sTag.compare(0, 5, "style") == 0) bSkip = true;
            if (sTag.compare(0, 7, "/script") == 0 || sTag.compare(0, 6, "/style") == 0) bSkip = false;
            i = nClose + 1;
            continue;
        }
        if (bSkip) {
            ++i;
            continue;
        }
        if (c == '&') {
            static const struct {
                const char* sName;
                const char* sText;
            } kEntities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&nbsp;", " "}};
            bool bDone = false;
            for (const auto& e : kEntities)
                if (sPage.compare(i, strlen(e.sName), e.sName) == 0) {
                    sOut += e.sText;
                    i += strlen(e.sName);
                    bDone = true;
                    break;
                }
            if (bDone) continue;
        }
        sOut += c;
        ++i;
    }
    return sOut;
}

bool EndsWith(const std::string& s, const char* sEnd)
{
    size_t n = strlen(sEnd);
    return s.size() >= n && s.compare(s.size() - n, n, sEnd) == 0;
}

// The GBK lines holding Chinese text of every corpus source. Items of
// sCorpus are separated by ':'; a folder is walked (its ".gz" manual pages,
// minus the held-out ones, its ".html" pages), a file is read as it is
// (".gz" unpacked).
bool CorpusLines(const std::string& sCorpus, std::vector<std::string>& vecLines)
{
    std::vector<std::string> vecTexts;
    size_t nPos = 0;
    while (nPos <= sCorpus.size()) {
        size_t nColon = sCorpus.find(':', nPos);
        if (nColon == std::string::npos) nColon = sCorpus.size();
        const std::string sItem = sCorpus.substr(nPos, nColon - nPos);
        nPos = nColon + 1;
        if (sItem.empty()) continue;
        struct stat st;
        if (stat(sItem.c_str(), &st) != 0) {
            fprintf(stderr, "corpus source %s is missing\n", sItem.c_str());
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            std::string sText;
            if (EndsWith(sItem, ".gz"))
                sText = corpus::ReadPage(sItem);
            else
                ReadPlainFile(sItem, sText);
            vecTexts.push_back(EndsWith(sItem, ".html") ? HtmlText(sText) : sText);
            continue;
        }
        std::vector<std::string> vecFiles;
        std::error_code ec;
        for (std::filesystem::recursive_directory_iterator it(sItem, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && !it->is_symlink()) vecFiles.push_back(it->path().string());
        std::sort(vecFiles.begin(), vecFiles.end());
        for (const std::string& sFile : vecFiles) {
            std::string sText;
            if (EndsWith(sFile, ".gz")) {
                if (corpus::IsHeldOut(sFile.substr(sItem.size() + 1))) continue;
                vecTexts.push_back(corpus::ManPageText(corpus::ReadPage(sFile)));
            } else if (EndsWith(sFile, ".html") && ReadPlainFile(sFile, sText)) {
                vecTexts.push_back(HtmlText(sText));
            }
        }
    }
    for (const std::string& sText : vecTexts) {
        std::string sGbk;
        UTF8ToANSI(sText.c_str(), sGbk);
        for (const std::string& sLine : SplitLines(sGbk)) {
            bool bChinese = false;
            for (size_t k = 0; k + 1 < sLine.size() && !bChinese; ++k)
                bChinese = static_cast<unsigned char>(sLine[k]) >= 0xB0;
            if (bChinese) vecLines.push_back(sLine);
        }
    }
    return !vecLines.empty();
}

struct PairCounts {
    std::map<std::pair<int, int>, long long> mapWords;  // core ids
    std::vector<long long> vecWordFirst;                 // c(w): w followed by anything
    std::unordered_map<int, std::string> mapWordText;    // id -> word, of the ids met
    long long nWords = 0;
};

// Segments every line and counts the pairs of the engine's stretches.
bool CountCorpus(const std::string& sDataDir, const std::vector<std::string>& vecLines, CPDAT& dict,
                 const TagSet& tags, PairCounts& counts)
{
    CCharset charset;
    if (!charset.Load((sDataDir + "/charset.type").c_str())) return false;
    const size_t nSlash = sDataDir.find_last_of('/');
    const std::string sParent = nSlash == std::string::npos ? std::string(".") : sDataDir.substr(0, nSlash);
    if (sDataDir.substr(nSlash == std::string::npos ? 0 : nSlash + 1) != "Data") {
        fprintf(stderr, "the segmenter reads a folder named Data, not %s\n", sDataDir.c_str());
        return false;
    }
    if (KALPE_Init(sParent.c_str(), 0) != 1) {
        fprintf(stderr, "segmenter start failed: %s\n", KALPE_GetLastErrorMsg());
        return false;
    }
    const int nBegin = dict.Find("始##始"), nEnd = dict.Find("末##末");
    counts.mapWordText[nBegin] = "始##始";
    counts.mapWordText[nEnd] = "末##末";
    const int nTagEnd = tags.Id("end");
    // Words outside the dictionary count as the placeholder of their class.
    std::vector<int> vecPlaceholder(tags.vecNames.size(), -1);
    for (size_t t = 0; t < tags.vecNames.size(); ++t) {
        const std::string& s = tags.vecNames[t];
        const char* sWord = s.compare(0, 2, "nr") == 0 ? "未##人"
                            : s.compare(0, 2, "ns") == 0 ? "未##地"
                            : s == "nt"                  ? "未##团"
                            : s == "t" || s == "tg"      ? "未##时"
                            : s[0] == 'm'                ? "未##数"
                            : s[0] == 'x'                ? "未##串"
                            : s == "nz"                  ? "未##专"
                                                         : nullptr;
        if (!sWord) continue;
        vecPlaceholder[t] = dict.Find(sWord);
        if (vecPlaceholder[t] >= 0) counts.mapWordText[vecPlaceholder[t]] = sWord;
    }
    counts.vecWordFirst.assign(dict.GetItemCount(), 0);
    auto addPair = [&](int w, int v) {
        if (w < 0 || v < 0) return;
        ++counts.mapWords[{w, v}];
        ++counts.vecWordFirst[w];
    };
    for (const std::string& sLine : vecLines) {
        int nCount = 0;
        result_t* pRecords = KALPE_ParagraphProcessA(sLine.c_str(), &nCount, false);
        int nPrev = nBegin, nAtoms = 0;
        for (int i = 0; i < nCount; ++i) {
            const result_t& r = pRecords[i];
            if (r.start < 0 || r.length <= 0 || r.start + r.length > static_cast<int>(sLine.size())) continue;
            const std::string sWord = sLine.substr(r.start, r.length);
            int nTag = r.iPOS >= 0 && r.iPOS < static_cast<int>(tags.vecNames.size()) ? r.iPOS : -1;
            if (nTag == nTagEnd || (sWord.find_first_not_of(" \t") == std::string::npos)) {
                // A blank run reads as the sentence-end word inside the stretch.
                addPair(nPrev, nEnd);
                nPrev = nEnd;
                continue;
            }
            int id = dict.Find(sWord.c_str());
            if (id >= 0)
                counts.mapWordText.emplace(id, sWord);
            else if (nTag >= 0)
                id = vecPlaceholder[nTag];
            addPair(nPrev, id);
            ++counts.nWords;
            nPrev = id;
            ++nAtoms;
            // Clause punctuation after five atoms ends the stretch.
            if (sWord.size() <= 2 && charset.GetType(sWord.c_str()) == 2 && nAtoms > 5) {
                addPair(nPrev, nEnd);
                nPrev = nBegin;
                nAtoms = 0;
            }
        }
        if (nPrev != nBegin) addPair(nPrev, nEnd);
    }
    KALPE_Exit();
    return counts.nWords > 0;
}

// Pair list "first second count" of a text list of the core step.
bool ReadPairList(const std::string& sPath, CPDAT& dict, std::map<std::pair<int, int>, long long>& mapPairs,
                  std::unordered_map<int, std::string>& mapWordText)
{
    std::string sText;
    if (!ReadPlainFile(sPath, sText)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    for (const std::string& sLine : SplitLines(sText)) {
        std::vector<std::string> f = SplitFields(sLine);
        if (f.size() != 3) continue;
        int a = dict.Find(f[0].c_str()), b = dict.Find(f[1].c_str());
        if (a < 0 || b < 0) continue;
        mapPairs[{a, b}] += atoll(f[2].c_str());
        mapWordText.emplace(a, f[0]);
        mapWordText.emplace(b, f[1]);
    }
    return true;
}

bool WriteWordPairs(const std::string& sDataDir, const DataSources& sources, CPDAT& dict, const CUnigram& unigram,
                    PairCounts& counts, double dPrior)
{
    std::map<std::pair<int, int>, long long> mapPrior;
    std::unordered_map<int, std::string>& mapWordText = counts.mapWordText;
    if (!ReadPairList(sources.sWorkDir + "/BiWord.txt", dict, mapPrior, mapWordText)) return false;
    std::map<std::pair<int, int>, double> mapOut;
    for (const auto& p : mapPrior) {
        const long long c = counts.vecWordFirst[p.first.first];
        const double u = unigram.GetFreq(p.first.first);
        if (u <= 0) continue;
        // sunpinyin's P0 x u is the stored count itself.
        mapOut[p.first] = c == 0 ? static_cast<double>(p.second) : dPrior * p.second / (c + dPrior);
    }
    for (const auto& p : counts.mapWords) {
        const long long c = counts.vecWordFirst[p.first.first];
        const double u = unigram.GetFreq(p.first.first);
        mapOut[p.first] += static_cast<double>(p.second) / (c + dPrior) * u;
    }
    std::string sList;
    for (const auto& p : mapOut) {
        long long n = std::llround(p.second);
        auto a = mapWordText.find(p.first.first), b = mapWordText.find(p.first.second);
        if (n < 1 || a == mapWordText.end() || b == mapWordText.end()) continue;
        sList += a->second + " " + b->second + " " + std::to_string(std::min<long long>(n, 1 << 30)) + "\n";
    }
    const std::string sListPath = sources.sWorkDir + "/BiWord.corpus.txt";
    CBigram bigram(true, 0);
    if (!WriteTextFile(sListPath, sList) || bigram.Import(sListPath.c_str(), &dict, false) <= 0 ||
        !bigram.Save((sDataDir + "/BiWord.big").c_str())) {
        fprintf(stderr, "cannot make BiWord.big from the corpus\n");
        return false;
    }
    return true;
}

}  // namespace

bool BuildCorpusPairs(const std::string& sDataDir, const DataSources& sources)
{
    TagSet tags;
    CPDAT dict(0);
    CUnigram unigram;
    if (!ReadTagSet(sources.sTreeDir + "/tagset/" + kCoreTagMap, tags) ||
        !dict.Load((sDataDir + "/CoreDict.pdat").c_str()) || !unigram.Load((sDataDir + "/CoreDict.unig").c_str())) {
        fprintf(stderr, "corpus pairs need the core tables in %s\n", sDataDir.c_str());
        return false;
    }
    std::vector<std::string> vecLines;
    if (!CorpusLines(sources.sCorpus, vecLines)) {
        fprintf(stderr, "no corpus text in %s\n", sources.sCorpus.c_str());
        return false;
    }
    // Bootstrap on word frequencies alone: an empty pair table.
    const std::string sBigram = sDataDir + "/BiWord.big";
    const std::string sKept = sources.sWorkDir + "/BiWord.core.big";
    CBigram empty(false, static_cast<int>(dict.GetItemCount()));
    empty.Dynamic2Static();
    if (!MoveIntoData(sBigram, sKept) || !empty.Save(sBigram.c_str())) {
        fprintf(stderr, "cannot set the pair table aside\n");
        return false;
    }
    PairCounts counts;
    bool bOk = CountCorpus(sDataDir, vecLines, dict, tags, counts);
    if (!bOk) {
        MoveIntoData(sKept, sBigram);
        return false;
    }
    fprintf(stderr, "corpus: %zu lines, %lld words, %zu word pairs\n", vecLines.size(), counts.nWords,
            counts.mapWords.size());
    return WriteWordPairs(sDataDir, sources, dict, unigram, counts, kWordPrior);
}
