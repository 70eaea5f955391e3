// The English tables under "English/": the lemmas of WordNet's four parts of
// speech with the irregular forms of its ".exc" lists, the closed-class
// words (articles, pronouns, prepositions, conjunctions, auxiliaries), which
// WordNet leaves out, and ASCII punctuation with its tags. A lemma's
// frequency is 1 + its sense-tag count in cntlist.rev; its tags are the core tags of its parts of speech (n, v, a,
// d). Named entities are WordNet's capitalised nouns, tagged by their
// lexicographer file: people nr, places ns, groups nt, the rest nz.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DataSets.h"
#include "SegmentTables.h"
#include "SourceReaders.h"
#include "Utility/IDMaps.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

// Closed-class words with their core tags; frequent enough that their tag
// always wins.
const struct {
    const char* sTag;
    // Blank-separated; BuildEnglish splits it with a string stream, so a word here can't hold a
    // blank. Were a word listed in two rows, the later row's tag would replace the earlier one.
    const char* sWords;
} kClosedClass[] = {
    {"r", "the a an this that these those i you he she it we they me him her us them my your his its our their "
          "mine yours hers ours theirs myself yourself himself herself itself ourselves themselves who whom whose "
          "which what there each every some any no"},
    {"p", "of in on at by for with from to into onto about over under between among through during before after "
          "above below without within against toward towards upon via as than per"},
    {"c", "and or but nor so yet because although though if unless while whereas"},
    {"v", "is are was were be been being am do does did have has had will would shall should can could may might "
          "must"},
    {"d", "not"},
    {"wd", ","}, {"wj", "."}, {"wt", "!"}, {"ww", "?"}, {"wf", ";"}, {"wm", ":"}, {"wkz", "("}, {"wky", ")"},
};
const int kClosedClassFreq = 100000;

// What is gathered for one word before the tables are written. mapTags goes from tag id to weight.
// Both stay empty for a word that occurs only in the ".exc" lists.
struct EnglishWord {
    long long nFreq = 0;
    std::map<int, long long> mapTags;
};

std::string Lower(std::string s)
{
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts only bytes 0x21 to 0x7E. A blank or control character would break the lists written
// below, which separate fields by blanks and words by newlines.
bool Readable(const std::string& s)
{
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c < 0x21 || c >= 0x7F) return false;
    return true;
}

// Sense-tag counts of cntlist.rev ("lemma%type:..  sense count"), per
// (lemma, WordNet part-of-speech letter).
void ReadSenseCounts(const std::string& sPath, std::map<std::pair<std::string, char>, long long>& mapCounts)
{
    std::ifstream in(sPath);
    std::string sKey;
    long long nSense = 0, nCount = 0;
    // Indexed by the digit after '%', 1 to 5; the '?' only fills slot 0. The range check below
    // keeps the index inside the string.
    static const char kTypes[] = "?nvars";
    while (in >> sKey >> nSense >> nCount) {
        size_t p = sKey.find('%');
        if (p == std::string::npos || p + 1 >= sKey.size()) continue;
        int nType = sKey[p + 1] - '0';
        if (nType < 1 || nType > 5) continue;
        // Type 5, the satellite adjectives, is counted under 'a', because index.adj lists them
        // with the other adjectives and kParts looks up only n, v, a and r.
        char c = kTypes[nType] == 's' ? 'a' : kTypes[nType];
        // Each line counts one sense, so the counts of a lemma's senses add up. Lower case matches
        // the lemmas of the index files.
        mapCounts[{Lower(sKey.substr(0, p)), c}] += nCount;
    }
}

// Writes one word per line and builds dict from that file. An empty list fails, since Import must
// return more than 0. The file remains, and the word list of the English tables is later imported
// from the same one.
bool ImportWords(const std::string& sListPath, const std::vector<std::string>& vecWords, CPDAT& dict)
{
    std::string sList;
    for (const std::string& w : vecWords) sList += w + "\n";
    return WriteTextFile(sListPath, sList) && dict.Import(sListPath.c_str()) > 0;
}

// Blank-joined form under which the dictionary keeps a WordNet lemma.
std::string Spaced(std::string s)
{
    for (char& c : s)
        if (c == '_') c = ' ';
    return s;
}

}  // namespace

// Gathers all words first, then makes the dictionary, then the tables that refer to its ids; a
// word added after the import would have no id. Returns false at the first failure, leaving the
// files already saved in place.
bool BuildEnglish(const std::string& sDataDir, const DataSources& sources)
{
    const std::string& wn = sources.sWordNetDir;
    const std::string sOut = sDataDir + "/English/";
    const std::string sWork = sources.sWorkDir + "/";
    TagSet tags;
    if (!ReadTagSet(sources.sTreeDir + "/tagset/" + kCoreTagMap, tags)) return false;

    std::map<std::pair<std::string, char>, long long> mapSense;
    ReadSenseCounts(wn + "/cntlist.rev", mapSense);
    std::map<std::string, EnglishWord> mapWords;  // lemma with '_' -> data
    // The words in order of first appearance, each once, as mapWords itself is sorted by key. The
    // import list is written in this order.
    std::vector<std::string> vecOrder;
    auto word = [&](const std::string& s) -> EnglishWord& {
        auto it = mapWords.find(s);
        if (it == mapWords.end()) {
            vecOrder.push_back(s);
            it = mapWords.emplace(s, EnglishWord()).first;
        }
        return it->second;
    };
    // cPos is the letter ReadSenseCounts stores and sTag the core tag. Adverbs are 'r' in the
    // first and "d" in the second, while tag "r" in kClosedClass marks articles and pronouns.
    const struct {
        const char* sFile;
        char cPos;
        const char* sTag;
    } kParts[] = {{"noun", 'n', "n"}, {"verb", 'v', "v"}, {"adj", 'a', "a"}, {"adv", 'r', "d"}};
    for (const auto& part : kParts) {
        std::ifstream in(wn + "/index." + part.sFile);
        if (!in) {
            fprintf(stderr, "cannot read %s/index.%s\n", wn.c_str(), part.sFile);
            return false;
        }
        std::string sLine;
        while (std::getline(in, sLine)) {
            // The licence text at the head of WordNet's index files is indented, so a leading
            // blank marks a line without a lemma.
            if (sLine.empty() || sLine[0] == ' ') continue;
            std::string sLemma = sLine.substr(0, sLine.find(' '));
            if (!Readable(sLemma)) continue;
            // A pair without a count is created as 0 and gives 1. The 1 is added per part of
            // speech: counts of 5 as noun and 2 as verb give n 6, v 3 and a frequency of 9.
            long long n = 1 + mapSense[{sLemma, part.cPos}];
            EnglishWord& w = word(sLemma);
            w.nFreq += n;
            w.mapTags[tags.Id(part.sTag)] += n;
        }
    }
    for (const auto& cc : kClosedClass) {
        std::istringstream in(cc.sWords);
        std::string s;
        while (in >> s) {
            EnglishWord& w = word(s);
            w.nFreq += kClosedClassFreq;
            // Must run after the WordNet pass, whose tags it drops: "can", also a noun there,
            // keeps only v. The frequency from WordNet stays and the constant is added to it.
            w.mapTags.clear();
            w.mapTags[tags.Id(cc.sTag)] = kClosedClassFreq;
        }
    }
    // Irregular forms: in the dictionary without tags of their own.
    std::vector<std::pair<std::string, std::string>> vecIrregular;
    for (const auto& part : kParts) {
        std::ifstream in(wn + "/" + part.sFile + ".exc");
        std::string sForm, sBase;
        while (in >> sForm >> sBase) {
            // A line may name further base forms; only the first is used, and the rest must be
            // skipped or it would be read as the next form.
            in.ignore(1 << 20, '\n');
            if (!Readable(sForm) || !Readable(sBase) || sForm == sBase) continue;
            // Form and base both need an entry, because the map of irregular forms is imported
            // against this dictionary on both sides. A word already known keeps its frequency and
            // tags.
            word(sForm);
            word(sBase);
            vecIrregular.emplace_back(sForm, sBase);
        }
    }

    CPDAT dict;
    if (!ImportWords(sWork + "English.txt", vecOrder, dict) || !dict.Save((sOut + "English.pdat").c_str())) {
        fprintf(stderr, "cannot make English.pdat\n");
        return false;
    }
    std::string sFreq, sPairs;
    std::vector<POS_elem> vecTags;
    for (const std::string& s : vecOrder) {
        const EnglishWord& w = mapWords[s];
        // Forms known only from the ".exc" lists have frequency 0 and get no unigram line.
        if (w.nFreq > 0) sFreq += s + " " + std::to_string(w.nFreq) + "\n";
        // The text lists keep the '_' of a lemma, but a lookup needs the blank-joined form.
        int id = dict.Find(Spaced(s).c_str());
        for (const auto& t : w.mapTags) {
            POS_elem e;
            e.handle = id;
            // Tag ids are stored in one byte, so they must not exceed 255.
            e.POS_id = static_cast<unsigned char>(t.first);
            e.freq = static_cast<int>(t.second);
            vecTags.push_back(e);
        }
    }
    for (const auto& p : vecIrregular) sPairs += p.first + " " + p.second + "\n";
    CWordList list(false, &dict);
    CUnigram unigram;
    CPOS pos;
    CIDMaps irregular;
    pos.Import(vecTags, static_cast<int>(dict.GetItemCount()));
    // The order counts: each text file is written before the import that reads it, and the first
    // failure skips the rest.
    if (list.Import((sWork + "English.txt").c_str(), &dict) <= 0 || !list.Save((sOut + "English.wordlist").c_str()) ||
        !WriteTextFile(sWork + "English.ung.txt", sFreq) ||
        unigram.Import((sWork + "English.ung.txt").c_str(), &dict, 2) <= 0 ||
        !unigram.Save((sOut + "English.ung").c_str()) || !pos.Save((sOut + "English.pos").c_str()) ||
        !WriteTextFile(sWork + "Irrel2regular.txt", sPairs) ||
        irregular.Import((sWork + "Irrel2regular.txt").c_str(), &dict, &dict) <= 0 ||
        !irregular.Save((sOut + "Irrel2regular.map").c_str())) {
        fprintf(stderr, "cannot make the English tables\n");
        return false;
    }
    NoteMade("English/English.pdat, .wordlist, .ung, .pos, Irrel2regular.map",
             static_cast<long long>(dict.GetItemCount()));

    // Named entities from data.noun: "offset lexfile type count word lexid ...".
    std::ifstream in(wn + "/data.noun");
    if (!in) {
        fprintf(stderr, "cannot read %s/data.noun\n", wn.c_str());
        return false;
    }
    std::map<std::string, std::map<int, int>> mapEntities;
    std::vector<std::string> vecEntities;
    std::string sLine;
    const int nPerson = tags.Id("nr"), nPlace = tags.Id("ns"), nGroup = tags.Id("nt"), nOther = tags.Id("nz");
    while (std::getline(in, sLine)) {
        if (sLine.empty() || sLine[0] == ' ') continue;
        std::istringstream fields(sLine);
        std::string sOffset, sCount;
        int nLexFile = 0;
        char cType = 0;
        fields >> sOffset >> nLexFile >> cType >> sCount;
        // WordNet writes the word count in hexadecimal: "0a" means 10 words.
        int nWords = static_cast<int>(strtol(sCount.c_str(), nullptr, 16));
        int nTag = nLexFile == 18 ? nPerson : nLexFile == 15 ? nPlace : nLexFile == 14 ? nGroup : nOther;
        for (int k = 0; k < nWords; ++k) {
            std::string sWord, sLexId;
            // Each word is followed by its lexid, which is read only to reach the next word.
            if (!(fields >> sWord >> sLexId)) break;
            size_t nParen = sWord.find('(');
            if (nParen != std::string::npos) sWord.resize(nParen);
            // Readable comes first because it rejects an empty string, which a word starting with
            // '(' has become, before sWord[0] is read.
            if (!Readable(sWord) || !std::isupper(static_cast<unsigned char>(sWord[0]))) continue;
            // This test must precede the next line, whose operator[] creates the entry and would
            // make every name look known.
            if (!mapEntities.count(sWord)) vecEntities.push_back(sWord);
            // Each synset adds 200 to its tag, so a name in two place synsets and one person
            // synset gets ns 400 and nr 200.
            mapEntities[sWord][nTag] += 200;
        }
    }
    CPDAT ne;
    if (!ImportWords(sWork + "ne.txt", vecEntities, ne) || !ne.Save((sOut + "ne.pdat").c_str())) {
        fprintf(stderr, "cannot make ne.pdat\n");
        return false;
    }
    std::vector<POS_elem> vecNeTags;
    for (const std::string& s : vecEntities)
        for (const auto& t : mapEntities[s]) {
            POS_elem e;
            // These handles are ids of ne, not of the English dictionary, so ne.pos is valid only
            // together with ne.pdat.
            e.handle = ne.Find(Spaced(s).c_str());
            e.POS_id = static_cast<unsigned char>(t.first);
            e.freq = t.second;
            vecNeTags.push_back(e);
        }
    CPOS nePos;
    nePos.Import(vecNeTags, static_cast<int>(ne.GetItemCount()));
    if (!nePos.Save((sOut + "ne.pos").c_str())) {
        fprintf(stderr, "cannot make ne.pos\n");
        return false;
    }
    NoteMade("English/ne.pdat and ne.pos", static_cast<long long>(vecEntities.size()));
    return true;
}
