/*
 * Reads the English glosses of CC-CEDICT's entries to tell what parts of speech a Chinese word has
 * and whether it names a person, with WordNet judging the English words. Both public readers get
 * the list from LoadCedict, pass over entries with a capitalised reading, cut the senses at
 * semicolons and key their results by the GBK simplified form. ReadGlossSenses gives the pieces to
 * GlossClass and adds up the classes; ReadPersonNouns takes SenseHead of a piece and looks it up
 * among the lemmas ReadPersonLemmas collects. The person words are kept in a static cache for
 * later calls, while the gloss senses are read anew on each call.
 */
#include "TagCandidatesGloss.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include "SourceReaders.h"
#include "Vocabulary.h"

namespace {

// WordNet's noun and adjective synset counts of a lemma ('_' for blanks).
struct EnglishParts {
    std::unordered_map<std::string, std::pair<int, int>> mapLemmas;  // lemma -> (noun, adjective)
};

// Senses that say nothing of a word's part of speech today.
const char* const kSkippedSenses[] = {"variant of", "see ",     "used in",     "surname ",  "abbr. for",
                                      "(archaic)",  "(old)",    "(Tw)",        "(classical)", "(literary)",
                                      "(dialect)",  "(Cantonese)", "(bound form)", "classifier for"};

// compare() clamps the length to the string's end, so a string shorter than the prefix, even an
// empty one, simply does not match.
bool StartsWith(const std::string& s, const char* sPrefix) { return s.compare(0, strlen(sPrefix), sPrefix) == 0; }

// The gloss in lower case without its "(...)" and "[...]" notes.
std::string Plain(const std::string& sGloss)
{
    std::string s;
    int nDepth = 0;
    for (char c : sGloss) {
        if (c == '(' || c == '[') ++nDepth;
        // The depth rises before this test and falls after it, so both brackets go with the note:
        // "(of wine) Dry" leaves " dry", which the trimming below makes "dry".
        if (nDepth == 0) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((c == ')' || c == ']') && nDepth > 0) --nDepth;
    }
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> EnglishWords(const std::string& s)
{
    std::vector<std::string> vec;
    std::string w;
    // The added blank ends the last word, which would otherwise never be pushed. Hyphens and
    // apostrophes count only inside a word, so "well-known" stays one word.
    for (char c : s + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || ((c == '-' || c == '\'') && !w.empty())) {
            w += c;
        } else if (!w.empty()) {
            vec.push_back(w);
            w.clear();
        }
    }
    return vec;
}

// 'n' or 'a' for a lemma WordNet holds mostly (twice or more) as one of them.
char NounOrAdjective(const EnglishParts& english, const std::string& sLemma)
{
    auto it = english.mapLemmas.find(sLemma);
    // A plural is tried without its "s" only when the form itself is no lemma: "teachers" finds
    // "teacher". Words of three letters or fewer are left as they are.
    if (it == english.mapLemmas.end() && sLemma.size() > 3 && sLemma.back() == 's')
        it = english.mapLemmas.find(sLemma.substr(0, sLemma.size() - 1));
    if (it == english.mapLemmas.end()) return 0;
    const int n = it->second.first, a = it->second.second;
    // With 5 noun and 2 adjective synsets, 5 >= 4 gives 'n'; with 3 and 2 neither side has twice
    // the other, so the lemma stays unclear.
    if (n > 0 && n >= 2 * a) return 'n';
    if (a > 0 && a >= 2 * n) return 'a';
    return 0;
}

bool ReadEnglishParts(const std::string& sDir, EnglishParts& english)
{
    for (const char* sPart : {"noun", "adj"}) {
        std::vector<std::string> vecLines;
        if (!ReadListFile(sDir + "/index." + sPart, vecLines)) {
            fprintf(stderr, "cannot read %s/index.%s\n", sDir.c_str(), sPart);
            return false;
        }
        for (const std::string& sLine : vecLines) {
            if (sLine.empty() || sLine[0] == ' ') continue;  // licence lines
            const std::vector<std::string> f = SplitFields(sLine);
            if (f.size() < 3) continue;
            // Both files add to the same pair, so a lemma with 3 noun synsets and 1 adjective
            // synset ends as (3, 1). The count is taken as at least 1, so a lemma that is listed
            // never looks absent.
            std::pair<int, int>& parts = english.mapLemmas[f[0]];
            (sPart[0] == 'n' ? parts.first : parts.second) += std::max(1, atoi(f[2].c_str()));
        }
    }
    return true;
}

// The sense class of one gloss: 'n', 'v', 'a', 'i', or 0 when unclear.
char GlossClass(const std::string& sGloss, const EnglishParts& english)
{
    // The markers are sought in the raw gloss because Plain() drops bracketed notes. The idiom
    // test comes first, so an idiom also marked "(old)" is still counted as one.
    if (sGloss.find("(idiom)") != std::string::npos) return 'i';
    for (const char* s : kSkippedSenses)
        if (sGloss.find(s) != std::string::npos) return 0;
    const std::string s = Plain(sGloss);
    if (StartsWith(s, "to ")) return 'v';
    if (StartsWith(s, "a ") || StartsWith(s, "an ") || StartsWith(s, "the ")) return 'n';
    const std::vector<std::string> vecWords = EnglishWords(s);
    if (vecWords.empty() || vecWords.size() > 3) return 0;
    if (vecWords.size() > 1) {
        std::string sPhrase;
        // WordNet joins the words of a phrase with '_', so "fire engine" is looked up as
        // "fire_engine". One noun synset is enough here; a phrase not found as a noun is judged by
        // its last word.
        for (const std::string& w : vecWords) sPhrase += (sPhrase.empty() ? "" : "_") + w;
        auto it = english.mapLemmas.find(sPhrase);
        if (it != english.mapLemmas.end() && it->second.first > 0) return 'n';
    }
    return NounOrAdjective(english, vecWords.back());
}

// The lemmas whose first noun sense (index.noun lists the most frequent
// first) lies in WordNet's lexicographer file of persons.
const int kPersonLexFile = 18;  // noun.person

bool ReadPersonLemmas(const std::string& sDir, std::unordered_set<std::string>& setLemmas)
{
    std::vector<std::string> vecData, vecIndex;
    if (!ReadListFile(sDir + "/data.noun", vecData) || !ReadListFile(sDir + "/index.noun", vecIndex)) {
        fprintf(stderr, "cannot read %s/data.noun or index.noun\n", sDir.c_str());
        return false;
    }
    std::unordered_set<std::string> setPersonSynsets;
    for (const std::string& sLine : vecData) {
        if (sLine.empty() || sLine[0] == ' ') continue;  // licence lines
        const size_t n = sLine.find(' ');
        // A data line starts with the synset's offset and then its lexicographer file number. The
        // offset is kept as text, since the index lines are matched against it as text.
        if (n != std::string::npos && atoi(sLine.c_str() + n + 1) == kPersonLexFile)
            setPersonSynsets.insert(sLine.substr(0, n));
    }
    // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
    for (const std::string& sLine : vecIndex) {
        if (sLine.empty() || sLine[0] == ' ') continue;
        const std::vector<std::string> f = SplitFields(sLine);
        if (f.size() < 4) continue;
        // Four fields come before the pointer symbols and two counts after them. With p_cnt 2 the
        // symbols are fields 4 and 5, the counts 6 and 7, and the first offset is field 8 = 4 + 2
        // + 2.
        const size_t nFirst = 4 + static_cast<size_t>(std::max(0, atoi(f[3].c_str()))) + 2;
        if (nFirst < f.size() && setPersonSynsets.count(f[nFirst])) setLemmas.insert(f[0]);
    }
    return true;
}

// The head word of a sense: "son of an official" -> son, "old man" -> man;
// empty for a sense of more than three words or none.
std::string SenseHead(const std::string& sGloss)
{
    std::string s = Plain(sGloss);
    for (const char* sArticle : {"a ", "an ", "the "})
        if (StartsWith(s, sArticle)) s.erase(0, strlen(sArticle));
    // Each cut works on what the earlier ones left, and the word limit applies only afterwards, so
    // a long explanation behind "of" or "who" does not rule a sense out. The blanks around the
    // words keep "of" inside a longer word from cutting.
    for (const char* sCut : {",", " of ", " who ", " for ", " in ", " to "}) {
        const size_t n = s.find(sCut);
        if (n != std::string::npos) s.erase(n);
    }
    const std::vector<std::string> vecWords = EnglishWords(s);
    return vecWords.empty() || vecWords.size() > 3 ? std::string() : vecWords.back();
}

}  // namespace

bool ReadPersonNouns(const DataSources& sources, std::set<std::string>& setWords)
{
    // The vocabulary and person steps both ask.
    static std::map<std::string, std::set<std::string>> s_cache;
    // The result depends on both sources, so both paths make the key.
    const std::string sKey = sources.sCedict + '\n' + sources.sWordNetDir;
    auto cached = s_cache.find(sKey);
    if (cached != s_cache.end()) {
        setWords = cached->second;
        return true;
    }
    setWords.clear();
    const Json::Value* pList = nullptr;
    if (!LoadCedict(sources, pList)) return false;
    // Absent sources are no error: the caller gets true and an empty set.
    if (!pList || sources.sWordNetDir.empty()) return true;
    std::unordered_set<std::string> setLemmas;
    if (!ReadPersonLemmas(sources.sWordNetDir, setLemmas)) return false;
    const Json::Value& list = *pList;
    const auto isPerson = [&](const std::string& sHead) {
        return setLemmas.count(sHead) ||
               (sHead.size() > 3 && sHead.back() == 's' && setLemmas.count(sHead.substr(0, sHead.size() - 1)));
    };
    for (const Json::Value& item : list) {
        if (!item.isArray() || item.size() < 4 || !item[1].isString() || !item[2].isString()) continue;
        const std::string sPinyin = item[2].asString();
        // A capitalised reading marks a proper noun, so the entry of a particular person does not
        // make the name a common person noun.
        if (sPinyin.empty() || std::isupper(static_cast<unsigned char>(sPinyin[0]))) continue;
        // The closing ";" lets the loop reach the last sense as well. Blanks left in front of a
        // piece are trimmed in Plain().
        const std::string sSenses = Senses(item[3]) + ";";
        for (size_t a = 0, b; (b = sSenses.find(';', a)) != std::string::npos; a = b + 1)
            if (isPerson(SenseHead(sSenses.substr(a, b - a)))) {
                const std::string sGbk = Utf8ToGbk(item[1].asString());
                if (!sGbk.empty()) setWords.insert(sGbk);
                // One person sense is enough for the word.
                break;
            }
    }
    NoteDetail("person nouns: %zu words whose glosses name a person", setWords.size());
    // Stored only after a full read: a failure or absent sources return earlier, so the next call
    // tries again.
    s_cache[sKey] = setWords;
    return true;
}

bool ReadGlossSenses(const DataSources& sources, std::unordered_map<std::string, GlossSenses>& mapWords)
{
    mapWords.clear();
    const Json::Value* pList = nullptr;
    if (!LoadCedict(sources, pList)) return false;
    if (!pList || sources.sWordNetDir.empty()) return true;
    EnglishParts english;
    if (!ReadEnglishParts(sources.sWordNetDir, english)) return false;
    const Json::Value& list = *pList;
    for (const Json::Value& item : list) {
        if (!item.isArray() || item.size() < 4 || !item[1].isString() || !item[2].isString()) continue;
        const std::string sPinyin = item[2].asString();
        // Capitalised readings are proper nouns.
        if (sPinyin.empty() || std::isupper(static_cast<unsigned char>(sPinyin[0]))) continue;
        const std::string sGbk = Utf8ToGbk(item[1].asString());
        if (sGbk.empty()) continue;
        const std::string sSenses = Senses(item[3]) + ";";
        GlossSenses senses;
        for (size_t a = 0, b; (b = sSenses.find(';', a)) != std::string::npos; a = b + 1) {
            switch (GlossClass(sSenses.substr(a, b - a), english)) {
            case 'n': ++senses.nNoun; break;
            case 'v': ++senses.nVerb; break;
            case 'a': ++senses.nAdj; break;
            case 'i': ++senses.nIdiom; break;
            default: break;
            }
        }
        // Only entries with a classified sense reach the map, so a word found in it has a Total()
        // of at least 1.
        if (senses.Total() == 0) continue;
        // A form may have several entries, one for each reading, and their counts are summed: 2
        // noun senses in one and 1 verb sense in another give nNoun 2 and nVerb 1.
        GlossSenses& all = mapWords[sGbk];
        all.nNoun += senses.nNoun;
        all.nVerb += senses.nVerb;
        all.nAdj += senses.nAdj;
        all.nIdiom += senses.nIdiom;
    }
    NoteMade("words with gloss senses", static_cast<long long>(mapWords.size()));
    return true;
}
