/*
 * Spreads the count of a dictionary word with one tag over other tags it may take, so that later
 * stages see its ambiguity. AddTagCandidates changes the tag maps of the given words in stages
 * whose order matters: whole retags from glosses and head words, shares from HMM emissions, least
 * shares from glosses, hand-made mends, and last the evidence of hand-tagged text. The rule files
 * name tags as text, which TagSet turns into ids, while words are compared in GBK. WriteTagRules
 * checks and converts the rule list, and CountTaggedPairs counts tag transitions using core tables
 * that must already be built.
 */
#include "TagCandidates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "JiebaDict.h"
#include "SourceReaders.h"
#include "TagCandidatesGloss.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"

namespace {

// ln P(character | state, tag) of prob_emit.py, a Python dict
// "{('B', 'a'): {'\u4e00': -3.6, ...}, ...}"; characters in GBK.
struct Emission {
    // state ('B', 'M', 'E', 'S') + HMM tag -> GBK character -> ln P
    std::map<std::pair<char, std::string>, std::unordered_map<std::string, double>> mapStates;
    // Returns a pointer into mapStates, or null when the model has no such state and tag. The
    // pointer holds as long as the Emission object does.
    const std::unordered_map<std::string, double>* State(char c, const std::string& sTag) const
    {
        auto it = mapStates.find(std::make_pair(c, sTag));
        return it == mapStates.end() ? nullptr : &it->second;
    }
};

bool ReadEmission(const std::string& sPath, Emission& emission)
{
    return ReadJiebaEmission(sPath, [&](char cState, const std::string& sTag, const std::string& sGbk, double dLog) {
        emission.mapStates[std::make_pair(cState, sTag)][sGbk] = dLog;
    });
}

// tagset/tag-candidates.txt: "keep SHARE", "floor SHARE" and
// "TAG CANDIDATE..." lines (core tag names).
struct CandidateClasses {
    // Part of the count the dictionary tag keeps whatever the HMM says; the rest is shared out by
    // probability. The file's "keep" line replaces this default.
    double dKeep = 0.5;
    // Another tag whose probability is below this gets nothing from the HMM.
    double dFloor = 0.05;
    // Weight, in words, of the table's tag shares against a word's tags in
    // the hand-tagged text.
    double dTagged = 2;
    std::map<int, std::vector<int>> mapClasses;  // dictionary tag -> other tags it may take
    // dictionary tag -> (other tag, least share) for words of two or more
    // characters: a role the HMM underrates
    std::map<int, std::vector<std::pair<int, double>>> mapLeast;
    // "gloss TAG WHEN OTHER SHARE": words of dictionary tag TAG whose
    // glosses show WHEN take OTHER with at least SHARE of their count (1:
    // all of it, before the HMM spreads it).
    struct Gloss {
        int nTag, nOther;
        char cSense;  // 'n' 'v' 'a' 'i'
        bool bOnly;   // every sense the glosses show is of that class
        double dShare;
    };
    std::vector<Gloss> vecGloss;
    // "head TAG HEAD OTHER": words of three or more characters still of
    // dictionary tag TAG whose last two characters are a word of dictionary
    // tag HEAD take OTHER (文件系统 after 系统).
    struct Head {
        int nTag, nHead, nOther;
    };
    std::vector<Head> vecHead;
};

// With bOnly the class must account for all senses counted. A word with two noun senses and one
// verb sense shows 'n', but not as the only class.
bool GlossShows(const GlossSenses& g, char cSense, bool bOnly)
{
    const int n = cSense == 'n' ? g.nNoun : cSense == 'v' ? g.nVerb : cSense == 'a' ? g.nAdj : g.nIdiom;
    return n > 0 && (!bOnly || n == g.Total());
}

// Tells the kinds of line apart by first word and field count, and takes what remains as a class
// line. Any unknown tag ends the reading with false, so a misspelt name cannot pass unnoticed.
bool ReadClasses(const std::string& sPath, const TagSet& tags, CandidateClasses& classes)
{
    std::vector<std::string> vecLines;
    if (!ReadListFile(sPath, vecLines)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    for (const std::string& sLine : vecLines) {
        std::vector<std::string> f = SplitFields(sLine);
        if (f.size() < 2) continue;
        if (f[0] == "least" && f.size() == 4) {
            const int nTag = tags.Id(f[1]), nOther = tags.Id(f[2]);
            if (nTag < 0 || nOther < 0) {
                fprintf(stderr, "%s: unknown tag in \"%s\"\n", sPath.c_str(), sLine.c_str());
                return false;
            }
            classes.mapLeast[nTag].emplace_back(nOther, atof(f[3].c_str()));
            continue;
        }
        if (f[0] == "gloss" && f.size() == 5) {
            const std::string& w = f[2];
            // "noun-only" is split into "noun" and the flag. The four known names begin with
            // different letters, so the first letter is enough to store the sense.
            const bool bOnly = w.size() > 5 && w.compare(w.size() - 5, 5, "-only") == 0;
            const std::string sSense = bOnly ? w.substr(0, w.size() - 5) : w;
            const bool bKnown = sSense == "noun" || sSense == "verb" || sSense == "adj" || sSense == "idiom";
            const char cSense = bKnown ? sSense[0] : 0;
            const int nTag = tags.Id(f[1]), nOther = tags.Id(f[3]);
            const double dShare = atof(f[4].c_str());
            // A share of exactly 1 is allowed and has its own meaning: the word is retagged before
            // the HMM step instead of being given a part after it.
            if (nTag < 0 || nOther < 0 || !cSense || dShare <= 0 || dShare > 1) {
                fprintf(stderr, "%s: bad line \"%s\"\n", sPath.c_str(), sLine.c_str());
                return false;
            }
            classes.vecGloss.push_back({nTag, nOther, cSense, bOnly, dShare});
            continue;
        }
        if (f[0] == "head" && f.size() == 4) {
            const int nTag = tags.Id(f[1]), nHead = tags.Id(f[2]), nOther = tags.Id(f[3]);
            if (nTag < 0 || nHead < 0 || nOther < 0) {
                fprintf(stderr, "%s: bad line \"%s\"\n", sPath.c_str(), sLine.c_str());
                return false;
            }
            classes.vecHead.push_back({nTag, nHead, nOther});
            continue;
        }
        if (f[0] == "keep" || f[0] == "floor" || f[0] == "tagged") {
            (f[0] == "keep" ? classes.dKeep : f[0] == "floor" ? classes.dFloor : classes.dTagged) = atof(f[1].c_str());
            continue;
        }
        const int nTag = tags.Id(f[0]);
        // Several lines for one tag add to the same list. The loop starts at field 0 so that the
        // tag itself is checked as well, though only the later fields are stored.
        std::vector<int>& vecOther = classes.mapClasses[nTag];
        for (size_t k = 0; k < f.size(); ++k) {
            const int nOther = tags.Id(f[k]);
            if (nTag < 0 || nOther < 0) {
                fprintf(stderr, "%s: unknown tag in \"%s\"\n", sPath.c_str(), sLine.c_str());
                return false;
            }
            if (k > 0) vecOther.push_back(nOther);
        }
    }
    return true;
}

// The GBK characters of a word; empty when it has a single-byte one.
std::vector<std::string> Characters(const std::string& sWord)
{
    std::vector<std::string> vec;
    for (size_t i = 0; i < sWord.size(); i += 2) {
        // Only the first byte of each pair is tested, because the second byte of a GBK character
        // may lie below 0x80. An odd length also gives an empty result.
        if (static_cast<unsigned char>(sWord[i]) < 0x80 || i + 1 >= sWord.size()) return {};
        vec.push_back(sWord.substr(i, 2));
    }
    return vec;
}

// ln P(word | HMM tag) from the emissions of its character states; false
// when a character never shows in one of them.
bool WordLikelihood(const Emission& emission, const std::vector<std::string>& vecChars, const std::string& sTag,
                    double& dLog)
{
    dLog = 0;
    for (size_t i = 0; i < vecChars.size(); ++i) {
        // One character is 'S'; two are 'B' 'E'; three are 'B' 'M' 'E'. The states follow from the
        // position alone, so no transition probabilities enter the sum.
        const char c = vecChars.size() == 1 ? 'S' : i == 0 ? 'B' : i + 1 == vecChars.size() ? 'E' : 'M';
        const auto* pState = emission.State(c, sTag);
        if (!pState) return false;
        auto it = pState->find(vecChars[i]);
        // A character never seen in this state rules the tag out for the word. dLog then holds a
        // partial sum, which the caller must not use.
        if (it == pState->end()) return false;
        dLog += it->second;
    }
    return true;
}

// tagset/tag-mends.txt: "WORD TAG[:SHARE] ..." lines give a word's whole
// count to the tags listed (shares default to equal parts of what the
// listed shares leave).
bool MendTags(const std::string& sPath, const TagSet& tags, std::vector<TagCandidateWord>& vecWords)
{
    std::vector<std::string> vecLines;
    if (!ReadListFile(sPath, vecLines)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    std::map<std::string, TagCandidateWord*> mapWords;
    // The pointers lead into vecWords, so the vector must not grow while they are in use. If a
    // word occurs twice, its first entry is the one found.
    for (TagCandidateWord& w : vecWords) mapWords.emplace(*w.pWord, &w);
    long long nMended = 0;
    for (const std::string& sLine : vecLines) {
        std::vector<std::string> f = SplitFields(sLine);
        if (f.size() < 2) continue;
        std::vector<std::pair<int, double>> vecShares;
        double dGiven = 0;
        int nOpen = 0;
        for (size_t k = 1; k < f.size(); ++k) {
            const size_t nColon = f[k].find(':');
            const int nTag = tags.Id(f[k].substr(0, nColon));
            // The -1 marks a tag listed without a share, which is why a written share must be
            // above 0.
            const double dShare = nColon == std::string::npos ? -1 : atof(f[k].c_str() + nColon + 1);
            if (nTag < 0 || (nColon != std::string::npos && dShare <= 0)) {
                fprintf(stderr, "%s: bad line \"%s\"\n", sPath.c_str(), sLine.c_str());
                return false;
            }
            vecShares.emplace_back(nTag, dShare);
            if (dShare > 0)
                dGiven += dShare;
            else
                ++nOpen;
        }
        auto it = mapWords.find(Utf8ToGbk(f[0]));
        // A word the dictionary lacks is passed over, but only after its tags have been checked,
        // so a bad line fails in either case.
        if (it == mapWords.end()) continue;
        std::map<int, long long>& mapTags = *it->second->pTags;
        long long nTotal = 0;
        for (const auto& t : mapTags) nTotal += t.second;
        if (nTotal <= 0) continue;
        std::map<int, long long> mapNew;
        for (const auto& sh : vecShares) {
            // Tags without a share split what is left equally. For a count of 100 and "a:0.6 b c",
            // a gets 60 and b and c get 20 each. nOpen cannot be 0 when it divides, since such a
            // tag was counted in it.
            const double d = sh.second > 0 ? sh.second : std::max(0.0, 1.0 - dGiven) / nOpen;
            // At least 1 is given, so a listed tag does not vanish from a rare word. The old tags
            // are replaced, not merged.
            mapNew[sh.first] += std::max(1LL, std::llround(static_cast<double>(nTotal) * d));
        }
        mapTags.swap(mapNew);
        ++nMended;
    }
    NoteMade("mended word tags", nMended);
    return true;
}

// The core tag a PKU name of the hand-tagged text stands for: the word's own
// tag of that PKU name with the largest count, else the first core tag of
// the name (PKU.map, a line per core id).
struct PkuNames {
    std::vector<std::string> vecNames;  // core id -> PKU name
    std::map<std::string, int> mapFirst;
    bool Read(const std::string& sPath, int nTags)
    {
        std::vector<std::string> vecLines;
        if (!ReadListFile(sPath, vecLines)) return false;
        // The position in the list is the core id. ReadListFile leaves out blank and '#' lines, so
        // those do not shift the numbering.
        for (int t = 0; t < nTags && t < static_cast<int>(vecLines.size()); ++t) {
            std::vector<std::string> f = SplitFields(vecLines[t]);
            vecNames.push_back(f.empty() ? std::string() : f[0]);
            // emplace keeps the lowest id when several core tags share a PKU name.
            mapFirst.emplace(vecNames.back(), t);
        }
        return true;
    }
    // vecOwn: the word's (core tag, count) entries.
    int Resolve(const std::vector<std::pair<int, long long>>& vecOwn, const std::string& sPKU) const
    {
        int nTag = -1;
        long long nBest = -1;
        // For own entries (3, 10) and (7, 25) that both carry the name sPKU, the result is 7. On
        // equal counts the earlier entry stays. The range test guards against ids beyond the lines
        // of the map file.
        for (const auto& t : vecOwn)
            if (t.first >= 0 && t.first < static_cast<int>(vecNames.size()) && vecNames[t.first] == sPKU &&
                t.second > nBest) {
                nTag = t.first;
                nBest = t.second;
            }
        // The fallback may yield a tag the word does not have in the dictionary; -1 means that no
        // core tag has the name.
        if (nTag >= 0) return nTag;
        auto it = mapFirst.find(sPKU);
        return it == mapFirst.end() ? -1 : it->second;
    }
};

// The "text/tag" items of a hand-tagged line (the tag after the last "/").
std::vector<std::pair<std::string, std::string>> TaggedItems(const std::string& sLine)
{
    std::vector<std::pair<std::string, std::string>> vec;
    for (const std::string& sItem : SplitFields(sLine)) {
        // Searching from the end lets the text contain slashes itself: "1/2/m" gives "1/2" and
        // "m". Items lacking a text or a tag are dropped.
        const size_t nSlash = sItem.rfind('/');
        if (nSlash == std::string::npos || nSlash == 0 || nSlash + 1 == sItem.size()) continue;
        // The text is empty when it cannot be written in GBK; CountTaggedPairs allows for that.
        vec.emplace_back(Utf8ToGbk(sItem.substr(0, nSlash)), sItem.substr(nSlash + 1));
    }
    return vec;
}

// Hand-tagged text moves the tag shares of the words it holds:
// P(t | w) = (c(w, t) + B P_table(t | w)) / (c(w) + B), the word's count
// unchanged.
bool CountTaggedWords(const DataSources& sources, const PkuNames& pku, double dPrior,
                      std::vector<TagCandidateWord>& vecWords)
{
    std::vector<std::string> vecLines;
    for (const char* sName : kTaggedTraining) {
        const std::string sPath = sources.TestData(sName);
        std::vector<std::string> vecFile;
        if (!ReadListFile(sPath, vecFile)) {
            fprintf(stderr, "cannot read %s\n", sPath.c_str());
            return false;
        }
        vecLines.insert(vecLines.end(), vecFile.begin(), vecFile.end());
    }
    std::unordered_map<std::string, TagCandidateWord*> mapWords;
    for (TagCandidateWord& w : vecWords) mapWords.emplace(*w.pWord, &w);
    // Counting is finished for all words before any tag map changes, so the first occurrences
    // cannot influence how later ones are resolved.
    std::map<TagCandidateWord*, std::map<int, double>> mapSeen;
    for (const std::string& sLine : vecLines)
        for (const auto& item : TaggedItems(sLine)) {
            auto it = mapWords.find(item.first);
            if (it == mapWords.end()) continue;
            const std::map<int, long long>& mapTags = *it->second->pTags;
            const int nTag = pku.Resolve(std::vector<std::pair<int, long long>>(mapTags.begin(), mapTags.end()),
                                         item.second);
            if (nTag >= 0) mapSeen[it->second][nTag] += 1;
        }
    for (auto& seen : mapSeen) {
        std::map<int, long long>& mapTags = *seen.first->pTags;
        long long nTotal = 0;
        for (const auto& t : mapTags) nTotal += t.second;
        if (nTotal <= 0) continue;
        double dSeen = 0;
        for (const auto& t : seen.second) dSeen += t.second;
        std::map<int, double> mapShare;
        // The table's shares weigh as much as dPrior sightings. With counts 80 and 20, dPrior 2
        // and three sightings of the second tag, the weights are 1.6 and 3.4 out of 5, and the new
        // counts 32 and 68.
        for (const auto& t : mapTags) mapShare[t.first] += dPrior * static_cast<double>(t.second) / nTotal;
        for (const auto& t : seen.second) mapShare[t.first] += t.second;
        std::map<int, long long> mapNew;
        for (const auto& t : mapShare) {
            const long long n = std::llround(static_cast<double>(nTotal) * t.second / (dSeen + dPrior));
            // A tag whose share rounds to 0 is dropped. Unlike in the HMM step, the former main
            // tag may lose its lead here.
            if (n >= 1) mapNew[t.first] = n;
        }
        if (!mapNew.empty()) mapTags.swap(mapNew);
    }
    NoteMade("hand-tagged word tags", static_cast<long long>(mapSeen.size()), "(words)");
    return true;
}

}  // namespace

bool AddTagCandidates(const DataSources& sources, const TagSet& tags, const std::map<std::string, int>& mapHmm,
                      std::vector<TagCandidateWord>& vecWords)
{
    Emission emission;
    CandidateClasses classes;
    if (!ReadEmission(sources.sJiebaDir + "/posseg/prob_emit.py", emission) ||
        !ReadClasses(sources.sTreeDir + "/tagset/tag-candidates.txt", tags, classes))
        return false;

    // The HMM tags of each core tag, and the core tags' dictionary masses
    // as the prior.
    std::map<int, std::vector<std::string>> mapHmmOfCore;
    std::set<std::string> setStateTags;
    for (const auto& s : emission.mapStates) setStateTags.insert(s.first.second);
    // Inverts the map from HMM tag to core tag. Tags without emissions are left out, so a core tag
    // missing from mapHmmOfCore cannot be scored.
    for (const auto& h : mapHmm)
        if (setStateTags.count(h.first)) mapHmmOfCore[h.second].push_back(h.first);
    std::map<int, double> mapPrior;
    double dAll = 0;
    for (const TagCandidateWord& w : vecWords)
        for (const auto& t : *w.pTags) {
            // The prior is summed before any retagging, so it reflects the dictionary as given. A
            // tag that no word carries has no prior and is skipped as a candidate.
            mapPrior[t.first] += static_cast<double>(t.second);
            dAll += static_cast<double>(t.second);
        }
    // Without counts the division by dAll below would have no meaning, so the words stay as they
    // are and the later stages are left out.
    if (dAll <= 0) return true;

    // Glosses: whole retags first, so the HMM spreads the new tag; least
    // shares after it.
    std::unordered_map<std::string, GlossSenses> mapGloss;
    if (!classes.vecGloss.empty() && !ReadGlossSenses(sources, mapGloss)) return false;
    std::vector<const GlossSenses*> vecGlossOf(vecWords.size(), nullptr);
    std::vector<int> vecMain(vecWords.size(), -1);
    long long nRetagged = 0, nGlossShares = 0;
    // The word's one tag becomes nOther, with the same count.
    const auto retag = [&nRetagged](std::map<int, long long>& mapTags, int nOther) {
        // Callers make sure that the map holds exactly one entry; begin() on an empty map could
        // not be read.
        const long long n = mapTags.begin()->second;
        mapTags.clear();
        mapTags[nOther] = n;
        ++nRetagged;
    };
    for (size_t i = 0; i < vecWords.size() && !mapGloss.empty(); ++i) {
        std::map<int, long long>& mapTags = *vecWords[i].pTags;
        auto g = mapGloss.find(*vecWords[i].pWord);
        // Words that already have several tags are left to the dictionary. For the others the
        // senses are remembered by index for the share step after the HMM.
        if (mapTags.size() != 1 || g == mapGloss.end()) continue;
        vecGlossOf[i] = &g->second;
        for (const auto& r : classes.vecGloss)
            if (r.dShare >= 1 && r.nTag == mapTags.begin()->first && GlossShows(g->second, r.cSense, r.bOnly)) {
                // The first matching rule wins. Without the break, a second rule could retag the
                // word again on the strength of its new tag.
                retag(mapTags, r.nOther);
                break;
            }
    }
    if (!classes.vecHead.empty()) {
        std::unordered_map<std::string, int> mapTop;  // two-character word -> its largest tag
        for (const TagCandidateWord& w : vecWords) {
            // Four bytes are two GBK characters. The table is filled before the head rules run, so
            // retagging a longer word cannot change what counts as a head.
            if (w.pWord->size() != 4 || w.pTags->empty()) continue;
            auto top = std::max_element(w.pTags->begin(), w.pTags->end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
            mapTop.emplace(*w.pWord, top->first);
        }
        for (TagCandidateWord& w : vecWords) {
            std::map<int, long long>& mapTags = *w.pTags;
            // Six bytes are three characters. The Characters test also makes sure that the last
            // four bytes are two whole characters and not cut through a pair.
            if (mapTags.size() != 1 || w.pWord->size() < 6 || Characters(*w.pWord).empty()) continue;
            auto head = mapTop.find(w.pWord->substr(w.pWord->size() - 4));
            if (head == mapTop.end()) continue;
            for (const auto& r : classes.vecHead)
                if (r.nTag == mapTags.begin()->first && r.nHead == head->second) {
                    retag(mapTags, r.nOther);
                    break;
                }
        }
    }
    for (size_t i = 0; i < vecWords.size(); ++i)
        if (vecGlossOf[i] && vecWords[i].pTags->size() == 1) vecMain[i] = vecWords[i].pTags->begin()->first;

    long long nSpread = 0;
    for (TagCandidateWord& w : vecWords) {
        std::map<int, long long>& mapTags = *w.pTags;
        if (mapTags.size() != 1) continue;
        const int nMain = mapTags.begin()->first;
        auto cls = classes.mapClasses.find(nMain);
        if (cls == classes.mapClasses.end()) continue;
        const std::vector<std::string> vecChars = Characters(*w.pWord);
        if (vecChars.empty()) continue;
        // P(t | w) over the main tag and its class.
        std::vector<int> vecCand(1, nMain);
        vecCand.insert(vecCand.end(), cls->second.begin(), cls->second.end());
        // Minus infinity marks a candidate that could not be scored; exp() turns it into a
        // probability of 0 further down.
        std::vector<double> vecLog(vecCand.size(), -HUGE_VAL);
        double dMax = -HUGE_VAL;
        for (size_t k = 0; k < vecCand.size(); ++k) {
            auto hmm = mapHmmOfCore.find(vecCand[k]);
            auto prior = mapPrior.find(vecCand[k]);
            if (hmm == mapHmmOfCore.end() || prior == mapPrior.end() || prior->second <= 0) continue;
            double dSum = 0;
            bool bAny = false;
            for (const std::string& sHmm : hmm->second) {
                double d = 0;
                if (!WordLikelihood(emission, vecChars, sHmm, d)) continue;
                // Several HMM tags may stand for one core tag, so their probabilities are added,
                // not their logarithms.
                dSum += std::exp(d);
                bAny = true;
            }
            // For a long word the sum may underflow to 0, whose logarithm could not be used.
            if (!bAny || dSum <= 0) continue;
            vecLog[k] = std::log(dSum) + std::log(prior->second / dAll);
            dMax = std::max(dMax, vecLog[k]);
        }
        if (dMax == -HUGE_VAL) continue;
        double dNorm = 0;
        // Subtracting the largest logarithm makes the greatest term exp(0) = 1, so very small
        // probabilities can be normalised without all of them becoming 0.
        for (double d : vecLog) dNorm += std::exp(d - dMax);
        const long long nFreq = mapTags.begin()->second;
        std::map<int, long long> mapNew;
        bool bOther = false;
        for (size_t k = 0; k < vecCand.size(); ++k) {
            const double dPost = std::exp(vecLog[k] - dMax) / dNorm;
            if (k > 0 && dPost < classes.dFloor) continue;
            // With keep 0.5, a count of 100 and probabilities 0.6, 0.36 and 0.04, the main tag
            // gets 0.5 + 0.5 * 0.6 = 80 and the second tag 18. The third lies below the floor of
            // 0.05 and gets nothing, so the new total can be below the old one.
            const double dShare = (k == 0 ? classes.dKeep : 0.0) + (1.0 - classes.dKeep) * dPost;
            const long long n = std::llround(static_cast<double>(nFreq) * dShare);
            if (n < 1) continue;
            mapNew[vecCand[k]] += n;
            bOther = bOther || k > 0;
        }
        auto least = classes.mapLeast.find(nMain);
        // Least shares reach only words that got this far, so their tag needs a candidate class
        // and at least one scored candidate.
        if (least != classes.mapLeast.end() && vecChars.size() >= 2) {
            for (const auto& l : least->second) {
                const long long nLeast = std::llround(static_cast<double>(nFreq) * l.second);
                if (nLeast < 1 || !mapNew.count(nMain) || mapNew[l.first] >= nLeast) continue;
                // The main tag pays for the raise but keeps at least 1. For a count of 100 and a
                // share of 0.3, another tag at 18 rises to 30 and the main tag falls from 80 to
                // 68.
                mapNew[nMain] -= std::min(mapNew[nMain] - 1, nLeast - mapNew[l.first]);
                mapNew[l.first] = nLeast;
                bOther = true;
            }
        }
        // Nothing is stored when no other tag was added, or when the main tag itself rounded to 0;
        // the word then keeps its single tag and full count.
        if (!bOther || mapNew.find(nMain) == mapNew.end()) continue;
        // The dictionary tag stays the word's first tag.
        for (auto& t : mapNew)
            if (t.first != nMain && t.second >= mapNew[nMain]) t.second = std::max(1LL, mapNew[nMain] - 1);
        mapTags.swap(mapNew);
        ++nSpread;
    }
    NoteMade("candidate tags", nSpread, "(words of more than one tag)");
    for (size_t i = 0; i < vecWords.size(); ++i) {
        // A word of one character, two bytes long, takes no gloss share.
        if (!vecGlossOf[i] || vecWords[i].pWord->size() < 4) continue;
        std::map<int, long long>& mapTags = *vecWords[i].pTags;
        long long nTotal = 0;
        for (const auto& t : mapTags) nTotal += t.second;
        const int nMain = vecMain[i];
        bool bMoved = false;
        for (const auto& r : classes.vecGloss) {
            // Rules with a share of 1 were dealt with before the HMM step. The comparison uses the
            // remembered tag, as the map may now hold several.
            if (r.dShare >= 1 || r.nTag != nMain || !GlossShows(*vecGlossOf[i], r.cSense, r.bOnly)) continue;
            const long long nLeast = std::llround(static_cast<double>(nTotal) * r.dShare);
            auto m = mapTags.find(nMain);
            if (nLeast < 1 || m == mapTags.end() || mapTags[r.nOther] >= nLeast) continue;
            // The iterator m stays valid although mapTags[r.nOther] may insert an entry, because
            // inserting into a std::map moves no nodes. With a total of 200, a share of 0.3 and
            // another tag at 20, 40 move over and that tag ends at 60.
            m->second -= std::min(m->second - 1, nLeast - mapTags[r.nOther]);
            mapTags[r.nOther] = nLeast;
            bMoved = true;
        }
        for (auto it = mapTags.begin(); it != mapTags.end();) it = it->second > 0 ? std::next(it) : mapTags.erase(it);
        nGlossShares += bMoved;
    }
    NoteMade("gloss tags", nRetagged, "(words retagged), " + std::to_string(nGlossShares) + " given a share");
    PkuNames pku;
    if (!pku.Read(sources.sTreeDir + "/tagset/PKU.map", static_cast<int>(tags.vecNames.size()))) {
        fprintf(stderr, "cannot read tagset/PKU.map\n");
        return false;
    }
    // The mends come first, so the tagged text weighs its sightings against the mended shares. If
    // the mends fail, the tagged text is not read.
    return MendTags(sources.sTreeDir + "/tagset/tag-mends.txt", tags, vecWords) &&
           CountTaggedWords(sources, pku, classes.dTagged, vecWords);
}

bool WriteTagRules(const std::string& sDataDir, const DataSources& sources, const TagSet& tags)
{
    const std::string sPath = sources.sTreeDir + "/tagset/tag-rules.txt";
    std::vector<std::string> vecLines;
    if (!ReadListFile(sPath, vecLines)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    std::string sOut;
    size_t nRules = 0;
    for (const std::string& sLine : vecLines) {
        std::vector<std::string> f = SplitFields(sLine);
        // ReadListFile has already removed plain comments; this also catches indented ones and
        // lines of tabs alone.
        if (f.empty() || f[0][0] == '#') continue;
        // A rule is a tag followed by conditions, each either "cand" or KEY=VALUE[,VALUE...].
        // bGood stops both loops at the first fault.
        bool bGood = tags.Id(f[0]) >= 0;
        for (size_t k = 1; k < f.size() && bGood; ++k) {
            if (f[k] == "cand") continue;
            const size_t nEq = f[k].find('=');
            const std::string sKey = f[k].substr(0, nEq);
            const bool bTags = sKey == "tag" || sKey == "prevtag" || sKey == "nexttag";
            const bool bChars = sKey == "chars";
            // The key must be known and at least one character must follow the '='. When '=' is
            // missing, bGood is false before nEq is used as a position below.
            bGood = nEq != std::string::npos && nEq + 1 < f[k].size() &&
                    (bTags || bChars || sKey == "word" || sKey == "prev" || sKey == "next");
            for (size_t a = nEq + 1; bGood && a < f[k].size();) {
                size_t b = f[k].find(',', a);
                if (b == std::string::npos) b = f[k].size();
                const std::string sValue = f[k].substr(a, b - a);
                const int nChars = bChars ? std::atoi(sValue.c_str()) : 0;
                // What a value must be depends on its key: a known tag, a length from 1 to 15, or
                // a word that GBK can express. An empty value between two commas is refused.
                bGood = !sValue.empty() && (bTags    ? tags.Id(sValue) >= 0
                                            : bChars ? nChars > 0 && nChars < 16
                                                     : !Utf8ToGbk(sValue).empty());
                a = b + 1;
            }
        }
        if (!bGood) {
            fprintf(stderr, "%s: bad rule \"%s\"\n", sPath.c_str(), sLine.c_str());
            return false;
        }
        std::string sGbk = Utf8ToGbk(sLine);
        // The line is written as it stands, not rebuilt from its fields. Output is collected in
        // memory, so a bad rule leaves an existing TagRules.txt untouched.
        sOut += sGbk + "\n";
        ++nRules;
    }
    if (!WriteTextFile(sDataDir + "/TagRules.txt", sOut)) {
        fprintf(stderr, "cannot write TagRules.txt\n");
        return false;
    }
    NoteMade("TagRules.txt", static_cast<long long>(nRules));
    return true;
}

bool CountTaggedPairs(const std::string& sPath, const std::string& sDataDir, const TagSet& tags,
                      std::vector<std::vector<double>>& counts)
{
    std::vector<std::string> vecLines;
    CPDAT dict;
    CPOS pos;
    PkuNames pku;
    const int nTags = static_cast<int>(tags.vecNames.size());
    // The tables are read from sDataDir, so the core dictionary and its tag map must have been
    // written there first.
    if (!ReadListFile(sPath, vecLines) || !pku.Read(sDataDir + "/PKU.map", nTags) ||
        !dict.Load((sDataDir + "/CoreDict.pdat").c_str()) || !pos.Load((sDataDir + "/CoreDict.pos").c_str())) {
        fprintf(stderr, "cannot read %s or the core tables\n", sPath.c_str());
        return false;
    }
    // The tag set must contain both names, since the ids are used as indexes without a check.
    // counts needs a row and a column for each core tag, and is added to, not reset.
    const int nBegin = tags.Id("begin"), nEnd = tags.Id("end");
    long long nPairs = 0;
    for (const std::string& sLine : vecLines) {
        int nPrev = nBegin;
        for (const auto& item : TaggedItems(sLine)) {
            int n = 0;
            const int nId = item.first.empty() ? -1 : dict.Find(item.first.c_str());
            const POS_info* pList = nId >= 0 ? pos.GetPOS(nId, &n) : nullptr;
            std::vector<std::pair<int, long long>> vecOwn;
            // A word the dictionary lacks leaves vecOwn empty, and Resolve then falls back on the
            // first core tag with that PKU name.
            for (int k = 0; pList && k < n; ++k) vecOwn.emplace_back(pList[k].POS_id, pList[k].freq);
            const int nTag = pku.Resolve(vecOwn, item.second);
            // nPrev stays as it is, so the tags on either side of an unresolved item are counted
            // as neighbours.
            if (nTag < 0) continue;
            counts[nPrev][nTag] += 1;
            nPrev = nTag;
            ++nPairs;
        }
        // Each line is one sequence. Two items tagged n and v add begin to n, n to v and v to end;
        // nPairs grows by 2, as the closing step is not included in it.
        counts[nPrev][nEnd] += 1;
    }
    NoteMade("hand-tagged tag pairs", nPairs);
    return true;
}
