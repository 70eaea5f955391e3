// The clustering library's data files: its dictionary from jieba's words,
// the word classes from the tag mapping and word list of cluster/, and the
// filter list.

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DataSets.h"
#include "JiebaDict.h"
#include "SourceReaders.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

// The lines of a hand-made list, without comments and blank lines.
bool ReadListLines(const std::string& sPath, std::vector<std::string>& vecLines)
{
    std::string sText;
    if (!ReadPlainFile(sPath, sText)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    // Only trailing blanks and carriage returns are cut, so a list with CRLF line ends reads the
    // same. Leading blanks stay, and a "#" opens a comment only as the very first character of a
    // line.
    std::istringstream in(sText);
    std::string sLine;
    while (std::getline(in, sLine)) {
        while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == ' ' || sLine.back() == '\t')) sLine.pop_back();
        if (!sLine.empty() && sLine[0] != '#') vecLines.push_back(sLine);
    }
    // A list with no entries still succeeds; only an unreadable file fails.
    return true;
}

// "KEY VALUE VALUE ..." lines split at blanks.
bool ReadKeyedLists(const std::string& sPath, std::vector<std::vector<std::string>>& vecRows)
{
    std::vector<std::string> vecLines;
    if (!ReadListLines(sPath, vecLines)) return false;
    for (const std::string& sLine : vecLines) {
        std::istringstream in(sLine);
        std::vector<std::string> vecRow;
        for (std::string s; in >> s;) vecRow.push_back(s);
        if (vecRow.size() < 2) {
            fprintf(stderr, "%s: a key and at least one value expected: %s\n", sPath.c_str(), sLine.c_str());
            return false;
        }
        vecRows.push_back(vecRow);
    }
    return true;
}

// The length test rejects what atoi lets through: "3x" and "03" both convert to 3 but are longer
// than one character. Class 0 is refused because the builder uses it for "no class".
bool ReadClass(const std::string& sPath, const std::string& sValue, int& nClass)
{
    nClass = std::atoi(sValue.c_str());
    if (nClass >= 1 && nClass <= 5 && sValue.size() == 1) return true;
    fprintf(stderr, "%s: class 1 to 5 expected, not %s\n", sPath.c_str(), sValue.c_str());
    return false;
}

}  // namespace

// Merges two sources of word classes, the jieba tags and the hand list, under the ids the
// dictionary gives out. Those ids also index the word list and the class table, so the three files
// must come from the same run.
bool BuildClusterData(const std::string& sDataDir, const DataSources& sources)
{
    const std::string sTree = sources.sTreeDir + "/cluster";
    std::vector<std::vector<std::string>> vecTagRows, vecWordRows;
    std::vector<std::string> vecFilter;
    if (!ReadKeyedLists(sTree + "/tag-classes.txt", vecTagRows) || !ReadKeyedLists(sTree + "/words.txt", vecWordRows) ||
        !ReadListLines(sTree + "/userfilterword.txt", vecFilter))
        return false;
    std::map<std::string, int> mapTagClass;
    for (const auto& row : vecTagRows) {
        int nClass = 0;
        if (row.size() != 2 || !ReadClass("tag-classes.txt", row[1], nClass)) return false;
        // A tag listed twice takes the class of its later line.
        mapTagClass[row[0]] = nClass;
    }
    // GBK word -> class of the hand list.
    std::map<std::string, int> mapWordClass;
    std::vector<std::string> vecListed;
    for (const auto& row : vecWordRows) {
        int nClass = 0;
        if (!ReadClass("words.txt", row[0], nClass)) return false;
        for (size_t i = 1; i < row.size(); ++i) {
            const std::string sGBK = Utf8ToGbk(row[i]);
            if (sGBK.empty()) {
                fprintf(stderr, "words.txt: %s has no GBK form\n", row[i].c_str());
                return false;
            }
            // The emplace succeeds only at a word's first appearance, so vecListed holds it once,
            // while the next line lets the last class win: a word under 2 and later under 5 is
            // listed once with class 5.
            if (mapWordClass.emplace(sGBK, nClass).second) vecListed.push_back(sGBK);
            mapWordClass[sGBK] = nClass;
        }
    }

    std::vector<JiebaEntry> vecEntries;
    if (!ReadMendedJiebaDict(sources, vecEntries)) return false;
    CPDAT dict(0);
    dict.AddWordInit();
    // Word -> class by tag; ids follow the order of addition.
    std::vector<std::pair<std::string, int>> vecWords;
    // vecWords is indexed by dictionary id and relies on new ids counting up from 0 without gaps.
    // With three words stored, id 3 is new and appended, while id 1 is a repeat that changes its
    // entry only if it brings a class. A negative id is skipped.
    auto add = [&](const std::string& sWord, int nClass) {
        const int nID = dict.AddWord(sWord.c_str());
        if (nID < 0) return;
        if (static_cast<size_t>(nID) == vecWords.size()) vecWords.emplace_back(sWord, nClass);
        else if (nClass) vecWords[nID].second = nClass;
    };
    for (const JiebaEntry& e : vecEntries) {
        auto it = mapTagClass.find(e.sTag);
        // A word whose tag has no mapping still enters the dictionary, with class 0.
        add(e.sWord, it == mapTagClass.end() ? 0 : it->second);
    }
    // This gives an id to listed words that jieba lacks. Passing 0 keeps a class already found by
    // tag; the hand list's class is applied in the loop below.
    for (const std::string& sWord : vecListed) add(sWord, 0);
    dict.AddWordComplete();

    CWordList words(false, nullptr);
    words.AddWordInit();
    // Sized by the final word count, so it has to follow the last add.
    CUnigram classes(static_cast<int>(vecWords.size()));
    for (size_t id = 0; id < vecWords.size(); ++id) {
        words.AddWord(vecWords[id].first.c_str(), static_cast<int>(id));
        auto it = mapWordClass.find(vecWords[id].first);
        // The hand list overrides the tag: a word with tag class 2 and listed class 4 is stored
        // with 4. Class 0 leaves no entry.
        const int nClass = it != mapWordClass.end() ? it->second : vecWords[id].second;
        if (nClass) classes.AddFreq(static_cast<int>(id), nClass);
    }
    words.AddWordComplete();

    // The whole text is converted before the output is opened, so a phrase without a GBK form
    // leaves an existing filter file untouched.
    std::string sFilter;
    for (const std::string& sPhrase : vecFilter) {
        const std::string sGBK = Utf8ToGbk(sPhrase);
        if (sGBK.empty()) {
            fprintf(stderr, "userfilterword.txt: %s has no GBK form\n", sPhrase.c_str());
            return false;
        }
        sFilter += sGBK + "\r\n";
    }
    FILE* fp = fopen((sDataDir + "/userfilterword.txt").c_str(), "wb");
    const bool bFilter = fp && fwrite(sFilter.data(), 1, sFilter.size(), fp) == sFilter.size();
    // Buffered bytes may fail to reach the disk only at closing; clearing fp makes the test below
    // report that too.
    if (fp && fclose(fp) != 0) fp = nullptr;
    if (!bFilter || !fp || !dict.Save((sDataDir + "/Dict.pdat").c_str()) ||
        !words.Save((sDataDir + "/Dict.wordlist").c_str()) || !classes.Save((sDataDir + "/stop.ung").c_str())) {
        fprintf(stderr, "cannot write the clustering dictionary in %s\n", sDataDir.c_str());
        return false;
    }
    NoteMade("clustering dictionary, Dict.pdat, Dict.wordlist and stop.ung", static_cast<long long>(vecWords.size()));
    NoteMade("filter phrases, userfilterword.txt", static_cast<long long>(vecFilter.size()));
    return true;
}
