// The emotion library's own folder: a Data folder that links the
// segmenter's tables of the main data folder, with a Configure.xml of its
// own and a field dictionary of emotion words (emotion/emotion.txt) whose
// tags are the 21 emotion codes. Every entry is then checked to come out of
// the segmenter as one word with its code, alone and inside a sentence.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DataSets.h"
#include "DerivedFolder.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "SourceReaders.h"

namespace {

const std::set<std::string> kCodes = {"PA", "PE", "PD", "PH", "PG", "PB", "PK", "NA", "NB", "NJ", "NH",
                                      "PF", "NI", "NC", "NG", "NE", "ND", "NN", "NK", "NL", "PC"};

struct EmotionEntry {
    std::string sWord;  // GBK
    std::string sCode;
    int nLine;
};

bool ReadEntries(const std::string& sPath, std::vector<EmotionEntry>& vecEntries)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    std::string sLine;
    int nLine = 0;
    std::set<std::string> setWords;
    bool bOk = true;
    while (std::getline(in, sLine)) {
        ++nLine;
        if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
        if (sLine.empty() || sLine[0] == '#') continue;
        std::istringstream fields(sLine);
        std::string sWord, sCode, sExtra;
        fields >> sWord >> sCode >> sExtra;
        EmotionEntry entry{Utf8ToGbk(sWord), sCode, nLine};
        if (entry.sWord.empty() || !kCodes.count(sCode) || !sExtra.empty() || !setWords.insert(sWord).second) {
            fprintf(stderr, "%s:%d: not a new \"word code\" line with one of the 21 codes\n", sPath.c_str(), nLine);
            bOk = false;
            continue;
        }
        vecEntries.push_back(entry);
    }
    return bOk;
}

// Entries that do not come out as one word with their code: alone, or in a
// sentence frame (its words around the entry).
int CheckEntries(const std::vector<EmotionEntry>& vecEntries, const std::string& sList)
{
    const std::string sBefore = "我们都", sAfter = "了。";
    int nFailed = 0;
    for (const EmotionEntry& e : vecEntries) {
        // Alone, the entry is the only item.
        std::string sAlone = SegmentTextGBK(e.sWord.c_str(), 1);
        while (!sAlone.empty() && sAlone.back() == ' ') sAlone.pop_back();
        const bool bAlone = sAlone == e.sWord + "/" + e.sCode;
        const bool bFramed = HasTaggedWord(SegmentTextGBK((sBefore + e.sWord + sAfter).c_str(), 1).c_str(), e.sWord, e.sCode);
        if (bAlone && bFramed) continue;
        ++nFailed;
        fprintf(stderr, "%s:%d: entry not found as one word %s\n", sList.c_str(), e.nLine, bAlone ? "in a sentence" : "alone");
    }
    return nFailed;
}

}  // namespace

bool BuildEmotion(const std::string& sDataDir, const DataSources& sources)
{
    if (sources.sEmotionDir.empty()) {
        fprintf(stderr, "the emotion folder is not given (emotion=PATH)\n");
        return false;
    }
    const std::string sEmotionData = sources.sEmotionDir + "/Data";
    if (!LinkDataTables(sDataDir, sEmotionData) ||
        !WriteDerivedConfigure(sDataDir, sEmotionData,
                               {{"FieldDict", "on"}, {"POSDelimiter", "/"}, {"WordBoundary", " "}, {"POS", "Lower"},
                                {"Sentiment", "off"}}))
        return false;

    const std::string sList = sources.sTreeDir + "/emotion/emotion.txt";
    std::vector<EmotionEntry> vecEntries;
    if (!ReadEntries(sList, vecEntries)) return false;
    const std::string sImport = sources.sWorkDir + "/emotion-field.txt";
    {
        std::ofstream out(sImport, std::ios::binary | std::ios::trunc);
        for (const EmotionEntry& e : vecEntries) out << e.sWord << ' ' << e.sCode << '\n';
    }

    if (SegmenterUse(sources.sEmotionDir.c_str()) != 1) {
        fprintf(stderr, "segmenter start on %s failed\n", sources.sEmotionDir.c_str());
        return false;
    }
    const unsigned int nTaken = ImportUserDictGBK(sImport.c_str(), true);
    const int nFailed = nTaken == vecEntries.size() ? CheckEntries(vecEntries, sList) : -1;
    SegmenterRelease();
    if (nFailed < 0) {
        fprintf(stderr, "field dictionary import took %u of %zu entries\n", nTaken, vecEntries.size());
        return false;
    }
    NoteMade("emotion/Data/FieldDict", static_cast<long long>(nTaken),
             std::to_string(nFailed) + " entries not found as one word");
    return true;
}
