// "KeyBlackList.pdat", the keyword finder's default black list: the words
// that stand in so many documents that they name no topic (使用, 进行, 可能,
// 时候). The measure is jieba's inverse document frequency table
// (analyse/idf.txt, "word idf" lines); a word is listed when its IDF is below
// the limit of its tag in the core dictionary (jieba's, mended): nouns are
// listed only when very common, since the common nouns of a field (系统, 数据)
// are often its keywords, while common verbs, adverbs and the like rarely are.
// The limits were chosen on the tuning half of tests/data/keywords.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

#include "DataSets.h"
#include "JiebaDict.h"
#include "SourceReaders.h"
#include "Utility/PDAT.h"

namespace {

constexpr double kNounLimit = 4.5;   // 时候 4.29, 问题 3.96 listed; 数据 4.78, 系统 4.96 not
constexpr double kOtherLimit = 5.5;  // 使用 4.52, 提供 4.68 listed; 配置 5.95, 安装 6.70 not

}  // namespace

bool BuildKeyBlackList(const std::string& sDataDir, const DataSources& sources)
{
    std::vector<JiebaEntry> vecEntries;
    if (!ReadMendedJiebaDict(sources, vecEntries)) return false;
    std::unordered_map<std::string, std::string> mapTags;
    for (const JiebaEntry& e : vecEntries) mapTags.emplace(e.sWord, e.sTag);

    const std::string sIdf = sources.sJiebaDir + "/analyse/idf.txt";
    std::ifstream in(sIdf, std::ios::binary);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", sIdf.c_str());
        return false;
    }
    CPDAT list(0);
    list.AddWordInit();
    long long nWords = 0, nLines = 0;
    std::string sLine;
    while (std::getline(in, sLine)) {
        ++nLines;
        std::istringstream fields(sLine);
        std::string sWord;
        double dIdf = 0;
        if (!(fields >> sWord >> dIdf)) continue;
        const std::string sGbk = Utf8ToGbk(sWord);
        if (sGbk.empty()) continue;
        const auto it = mapTags.find(sGbk);
        const bool bNoun = it != mapTags.end() && !it->second.empty() && it->second[0] == 'n';
        if (dIdf >= (bNoun ? kNounLimit : kOtherLimit)) continue;
        list.AddWord(sGbk.c_str());
        ++nWords;
        NoteDetail("listed %s (idf %.2f)", sWord.c_str(), dIdf);
    }
    if (nLines == 0) {
        fprintf(stderr, "%s holds no line\n", sIdf.c_str());
        return false;
    }
    list.AddWordComplete();
    const std::string sOut = sDataDir + "/KeyBlackList.pdat";
    if (!list.Save(sOut.c_str())) {
        fprintf(stderr, "cannot write %s\n", sOut.c_str());
        return false;
    }
    NoteMade("KeyBlackList.pdat", nWords, "from " + sIdf);
    return true;
}
