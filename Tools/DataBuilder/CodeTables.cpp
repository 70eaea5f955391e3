// The code translation tables. Every double-byte code of each side is a word
// of its trie, also a code that has no character or no counterpart: such a
// word translates to a blank, where a missing word would leave its trail byte
// behind as a stray ASCII character.
//
// The GBKA side (the two-byte part of GB18030) and the UTF-8 side are made
// from one aligned list, so a GBKA word and the UTF-8 word of the same
// character have the same id and mode 4 translates exactly like mode 1.
//
// GBK to Big5 pairs a simplified character that Big5 lacks with the Big5
// code of its traditional form (the pairs the sentiment library's own table
// has too), so that the libraries' simplified data reach a Big5 host as
// text. Big5 to GBK stays character for character: Big5 text keeps its
// traditional characters inside.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "DataSets.h"
#include "SourceReaders.h"
#include "Utility/IDMaps.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace {

// One side of the translation: its words in id order.
struct CodeSide {
    std::vector<std::string> vecWords;
    std::vector<std::string> vecChars;     // UTF-8 character per id, empty for none
    // UTF-8 character -> the id other sides translate it to: the code that
    // glibc gives for the character (of several codes of one character, as
    // Big5 has), else the smallest.
    std::map<std::string, int> mapByChar;

    void Add(const std::string& sWord, const std::string& sUtf8, bool bCanonical = true)
    {
        int nId = static_cast<int>(vecWords.size());
        vecWords.push_back(sWord);
        vecChars.push_back(sUtf8);
        if (sUtf8.empty()) return;
        if (bCanonical)
            mapByChar[sUtf8] = nId;
        else
            mapByChar.emplace(sUtf8, nId);
    }
};

bool SaveSide(const CodeSide& side, const std::string& sDataDir, const char* sName)
{
    CPDAT dict(CPDAT::MODE_BYTE);
    dict.AddWordInit();
    for (size_t i = 0; i < side.vecWords.size(); ++i) {
        if (dict.AddWord(side.vecWords[i].c_str(), false) != static_cast<int>(i)) {
            fprintf(stderr, "%s: word %zu did not get its own id\n", sName, i);
            return false;
        }
    }
    dict.AddWordComplete();
    CWordList list(false, &dict);
    list.AddWordInit();
    for (size_t i = 0; i < side.vecWords.size(); ++i)
        list.AddWord(side.vecWords[i].c_str(), static_cast<int>(i));
    list.AddWordComplete();
    const std::string sStem = sDataDir + "/" + sName;
    if (!dict.Save((sStem + ".pdat").c_str()) || !list.Save((sStem + ".wordlist").c_str())) {
        fprintf(stderr, "cannot write %s.pdat or %s.wordlist\n", sStem.c_str(), sStem.c_str());
        return false;
    }
    NoteMade(std::string(sName) + ".pdat and .wordlist", static_cast<long long>(side.vecWords.size()));
    return true;
}

// Pairs every word of the source side with the target word of the same
// character, else with the one mapOthers gives for its character.
bool SaveMap(const CodeSide& src, const CodeSide& dsn, const std::string& sDataDir, const char* sName,
             const std::map<std::string, int>& mapOthers = {})
{
    CIDMaps map;
    map.MapInit();
    long long nOthers = 0;
    for (size_t nId = 0; nId < src.vecChars.size(); ++nId) {
        if (src.vecChars[nId].empty()) continue;
        auto it = dsn.mapByChar.find(src.vecChars[nId]);
        if (it == dsn.mapByChar.end()) {
            it = mapOthers.find(src.vecChars[nId]);
            if (it == mapOthers.end()) continue;
            ++nOthers;
        }
        map.MapAdd(static_cast<int>(nId), it->second);
    }
    map.MapComplete();
    const std::string sPath = sDataDir + "/" + sName;
    if (!map.Save(sPath.c_str())) {
        fprintf(stderr, "cannot write %s\n", sPath.c_str());
        return false;
    }
    const std::string sNote =
        nOthers ? "with " + std::to_string(nOthers) + " characters through their traditional forms" : std::string();
    NoteMade(sName, static_cast<long long>(src.vecChars.size()), sNote);
    return true;
}

// GBK character -> Big5 id of its traditional form, for the simplified
// characters Big5 lacks.
bool TraditionalTargets(const CodeSide& gbk, const CodeSide& big5, const DataSources& sources,
                        std::map<std::string, int>& mapTargets)
{
    // A text of its own: the sentiment step may write STCharacters.txt at
    // the same time.
    std::map<unsigned int, unsigned int> mapCodes;
    if (!ReadBig5TraditionalCodes(sources.sOpenccDir, sources.sWorkDir + "/STCharacters.codetrans.txt", mapCodes))
        return false;
    auto code = [](const std::string& sWord) {
        return (static_cast<unsigned int>(static_cast<unsigned char>(sWord[0])) << 8) |
               static_cast<unsigned char>(sWord[1]);
    };
    std::map<unsigned int, int> mapBig5Ids;
    for (size_t nId = 0; nId < big5.vecWords.size(); ++nId)
        mapBig5Ids.emplace(code(big5.vecWords[nId]), static_cast<int>(nId));
    for (const auto& c : gbk.mapByChar) {
        auto itCode = mapCodes.find(code(gbk.vecWords[c.second]));
        if (itCode == mapCodes.end()) continue;
        auto itId = mapBig5Ids.find(itCode->second);
        if (itId != mapBig5Ids.end()) mapTargets.emplace(c.first, itId->second);
    }
    return !mapTargets.empty();
}

}  // namespace

bool BuildCodeTables(const std::string& sDataDir, const DataSources& sources)
{
    const std::vector<CodeChar> vecGbka = EnumerateDoubleByteCodes("GB18030", false);
    const std::vector<CodeChar> vecGbk = EnumerateDoubleByteCodes("GBK", false);
    const std::vector<CodeChar> vecBig5 = EnumerateDoubleByteCodes("BIG5", true);
    if (vecGbka.empty() || vecGbk.empty() || vecBig5.empty()) {
        fprintf(stderr, "glibc iconv lacks GB18030, GBK or BIG5\n");
        return false;
    }

    // The aligned list first, then the codes without a character, so that
    // ids below the aligned count coincide on the GBKA and UTF-8 sides.
    CodeSide gbka, utf8, gbk, big5;
    std::vector<bool> vecAligned(vecGbka.size(), false);
    for (size_t i = 0; i < vecGbka.size(); ++i) {
        const CodeChar& c = vecGbka[i];
        if (c.sUtf8.empty() || utf8.mapByChar.count(c.sUtf8)) continue;
        gbka.Add(c.sCode, c.sUtf8);
        utf8.Add(c.sUtf8, c.sUtf8);
        vecAligned[i] = true;
    }
    for (size_t i = 0; i < vecGbka.size(); ++i)
        if (!vecAligned[i]) gbka.Add(vecGbka[i].sCode, vecGbka[i].sUtf8, false);
    for (const CodeChar& c : vecGbk) gbk.Add(c.sCode, c.sUtf8, c.bCanonical);
    // Characters GBK has and the GBKA part lacks still need a UTF-8 word.
    for (const CodeChar& c : vecGbk)
        if (!c.sUtf8.empty() && utf8.mapByChar.count(c.sUtf8) == 0) utf8.Add(c.sUtf8, c.sUtf8);
    // A Big5 code whose character GBK lacks stays a word but is paired with
    // nothing in either direction.
    for (const CodeChar& c : vecBig5)
        big5.Add(c.sCode, gbk.mapByChar.count(c.sUtf8) ? c.sUtf8 : std::string(), c.bCanonical);
    std::map<std::string, int> mapTraditional;
    if (!TraditionalTargets(gbk, big5, sources, mapTraditional)) {
        fprintf(stderr, "no Big5 targets for simplified characters from %s\n", sources.sOpenccDir.c_str());
        return false;
    }

    return SaveSide(gbka, sDataDir, "GBKA") && SaveSide(utf8, sDataDir, "UTF8") &&
           SaveSide(gbk, sDataDir, "GBK") && SaveSide(big5, sDataDir, "BIG5") &&
           SaveMap(utf8, gbka, sDataDir, "UTF2GBKA.map") && SaveMap(gbka, utf8, sDataDir, "GBKA2UTF.map") &&
           SaveMap(big5, gbk, sDataDir, "BIG2GBK.map") && SaveMap(gbk, big5, sDataDir, "GBK2BIG.map", mapTraditional) &&
           SaveMap(gbka, gbk, sDataDir, "GBKA2GBK.map") && SaveMap(gbk, gbka, sDataDir, "GBK2GBKA.map") &&
           SaveMap(utf8, gbk, sDataDir, "UTF2GBK.map") && SaveMap(gbk, utf8, sDataDir, "GBK2UTF.map");
}
