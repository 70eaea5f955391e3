// The emotion library's own folder: a Data folder that links the
// segmenter's tables of the main data folder, with a Configure.xml of its
// own and a field dictionary of emotion words (emotion/emotion.txt) whose
// tags are the 21 emotion codes. Every entry is then checked to come out of
// the segmenter as one word with its code, alone and inside a sentence.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DataSets.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "SourceReaders.h"

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kCodes = {"PA", "PE", "PD", "PH", "PG", "PB", "PK", "NA", "NB", "NJ", "NH",
                                      "PF", "NI", "NC", "NG", "NE", "ND", "NN", "NK", "NL", "PC"};

struct EmotionEntry {
    std::string sWord;  // GBK
    std::string sCode;
    int nLine;
};

// Files of the main folder the emotion folder must not share: its own
// configuration and dictionaries, and what tests or examples made there.
bool Shared(const std::string& sName)
{
    for (const char* sPrefix : {"Configure.xml", "FieldDict.", "UserDict.", "KeyBlackList.", "sentiment."})
        if (sName.compare(0, strlen(sPrefix), sPrefix) == 0) return false;
    return sName != "docx" && sName != "extract" && sName != "LayerSort" &&
           sName.find(".import") == std::string::npos && sName.find(".tmp") == std::string::npos;
}

// Links every shared table by a relative path, so that the installed pair of
// folders links the same way.
bool LinkTables(const fs::path& data, const fs::path& emotionData)
{
    std::error_code ec;
    fs::create_directories(emotionData, ec);
    int nLinks = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(data, ec)) {
        const std::string sName = e.path().filename().string();
        if (!Shared(sName)) continue;
        const fs::path link = emotionData / sName;
        fs::remove(link, ec);
        fs::create_symlink(fs::relative(e.path(), emotionData), link, ec);
        if (ec) {
            fprintf(stderr, "cannot link %s: %s\n", link.c_str(), ec.message().c_str());
            return false;
        }
        ++nLinks;
    }
    NoteDetail("%d tables linked from %s", nLinks, data.c_str());
    return nLinks > 0;
}

// <sKey>...</sKey> set to sValue (added before the closing tag when missing).
void SetKey(std::string& sConf, const std::string& sKey, const std::string& sValue)
{
    const std::string sOpen = "<" + sKey + ">", sClose = "</" + sKey + ">";
    const size_t nOpen = sConf.find(sOpen), nClose = sConf.find(sClose);
    if (nOpen != std::string::npos && nClose != std::string::npos && nClose > nOpen)
        sConf.replace(nOpen, nClose + sClose.size() - nOpen, sOpen + sValue + sClose);
    else
        sConf.insert(sConf.rfind("</Configure>"), "\t" + sOpen + sValue + sClose + "\n");
}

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

// The "word/tag" items of a tagged text (one blank between items).
std::vector<std::string> Items(const std::string& sTagged)
{
    std::vector<std::string> vecItems;
    std::istringstream in(sTagged);
    std::string s;
    while (in >> s) vecItems.push_back(s);
    return vecItems;
}

// Entries that do not come out as one word with their code: alone, or in a
// sentence frame (its words around the entry).
int CheckEntries(const std::vector<EmotionEntry>& vecEntries, const std::string& sList)
{
    const std::string sBefore = "我们都", sAfter = "了。";
    int nFailed = 0;
    for (const EmotionEntry& e : vecEntries) {
        const std::string sItem = e.sWord + "/" + e.sCode;
        const std::vector<std::string> vecAlone = Items(SegmentTextGBK(e.sWord.c_str(), 1));
        const std::vector<std::string> vecFramed = Items(SegmentTextGBK((sBefore + e.sWord + sAfter).c_str(), 1));
        bool bFramed = false;
        for (const std::string& s : vecFramed) bFramed = bFramed || s == sItem;
        if (vecAlone.size() == 1 && vecAlone[0] == sItem && bFramed) continue;
        ++nFailed;
        const char* sWhere = vecAlone.size() == 1 && vecAlone[0] == sItem ? "in a sentence" : "alone";
        fprintf(stderr, "%s:%d: entry not found as one word %s\n", sList.c_str(), e.nLine, sWhere);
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
    const fs::path emotionData = fs::path(sources.sEmotionDir) / "Data";
    if (!LinkTables(fs::absolute(sDataDir), fs::absolute(emotionData))) return false;

    std::string sConf;
    {
        std::ifstream in(sDataDir + "/Configure.xml", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        sConf = text.str();
    }
    if (sConf.find("</Configure>") == std::string::npos) {
        fprintf(stderr, "no Configure.xml in %s\n", sDataDir.c_str());
        return false;
    }
    SetKey(sConf, "FieldDict", "on");
    SetKey(sConf, "POSDelimiter", "/");
    SetKey(sConf, "WordBoundary", " ");
    SetKey(sConf, "POS", "Lower");
    SetKey(sConf, "Sentiment", "off");
    {
        std::ofstream out(emotionData / "Configure.xml", std::ios::binary | std::ios::trunc);
        out << sConf;
        if (!out) {
            fprintf(stderr, "cannot write %s/Configure.xml\n", emotionData.c_str());
            return false;
        }
    }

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
