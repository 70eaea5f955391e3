#ifndef QV_TOOLS_DATABUILDER_TAGCANDIDATESGLOSS_H
#define QV_TOOLS_DATABUILDER_TAGCANDIDATESGLOSS_H

// Parts of speech a word's English glosses show (CC-CEDICT, cedict=): a
// sense "to ..." is a verb sense, "(idiom)" an idiom; any other sense is
// read by WordNet (wordnet=): "a/an/the ..." or a phrase WordNet holds as a
// noun, else a head word (the last of at most three) that WordNet holds
// only or mostly as a noun or as an adjective. Senses of proper nouns,
// variants and cross references are left out.

#include <set>
#include <string>
#include <unordered_map>

#include "DataSets.h"

struct GlossSenses {
    int nNoun = 0, nVerb = 0, nAdj = 0, nIdiom = 0;
    int Total() const { return nNoun + nVerb + nAdj + nIdiom; }
};

// GBK simplified form -> its senses over all its common entries. Empty
// (true) without the CC-CEDICT or WordNet files; false when one cannot be read.
bool ReadGlossSenses(const DataSources& sources, std::unordered_map<std::string, GlossSenses>& mapWords);

// Words a common sense of which names a person (老师 "teacher", 公子 "son
// of an official"): the head of the sense, its last word before "of", "who"
// and the like, at most three words in all, is a lemma whose first WordNet
// noun sense is a person's. GBK simplified forms; read once per run. Empty
// (true) without the CC-CEDICT or WordNet files; false when one cannot be read.
bool ReadPersonNouns(const DataSources& sources, std::set<std::string>& setWords);

#endif
