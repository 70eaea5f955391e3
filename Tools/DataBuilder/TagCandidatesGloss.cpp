#include "TagCandidatesGloss.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

bool StartsWith(const std::string& s, const char* sPrefix) { return s.compare(0, strlen(sPrefix), sPrefix) == 0; }

// The gloss in lower case without its "(...)" and "[...]" notes.
std::string Plain(const std::string& sGloss)
{
    std::string s;
    int nDepth = 0;
    for (char c : sGloss) {
        if (c == '(' || c == '[') ++nDepth;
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
    if (it == english.mapLemmas.end() && sLemma.size() > 3 && sLemma.back() == 's')
        it = english.mapLemmas.find(sLemma.substr(0, sLemma.size() - 1));
    if (it == english.mapLemmas.end()) return 0;
    const int n = it->second.first, a = it->second.second;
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
            std::pair<int, int>& parts = english.mapLemmas[f[0]];
            (sPart[0] == 'n' ? parts.first : parts.second) += std::max(1, atoi(f[2].c_str()));
        }
    }
    return true;
}

// The sense class of one gloss: 'n', 'v', 'a', 'i', or 0 when unclear.
char GlossClass(const std::string& sGloss, const EnglishParts& english)
{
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
        for (const std::string& w : vecWords) sPhrase += (sPhrase.empty() ? "" : "_") + w;
        auto it = english.mapLemmas.find(sPhrase);
        if (it != english.mapLemmas.end() && it->second.first > 0) return 'n';
    }
    return NounOrAdjective(english, vecWords.back());
}

}  // namespace

bool ReadGlossSenses(const DataSources& sources, std::unordered_map<std::string, GlossSenses>& mapWords)
{
    mapWords.clear();
    if (sources.sCedict.empty() || !std::filesystem::is_regular_file(sources.sCedict) ||
        sources.sWordNetDir.empty())
        return true;
    EnglishParts english;
    Json::Value list;
    if (!ReadEnglishParts(sources.sWordNetDir, english)) return false;
    if (!ReadCedict(sources.sCedict, list)) {
        fprintf(stderr, "cannot read CC-CEDICT's word list %s\n", sources.sCedict.c_str());
        return false;
    }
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
        if (senses.Total() == 0) continue;
        GlossSenses& all = mapWords[sGbk];
        all.nNoun += senses.nNoun;
        all.nVerb += senses.nVerb;
        all.nAdj += senses.nAdj;
        all.nIdiom += senses.nIdiom;
    }
    NoteMade("words with gloss senses", static_cast<long long>(mapWords.size()));
    return true;
}
