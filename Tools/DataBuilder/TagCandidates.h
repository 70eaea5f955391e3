#ifndef QV_TOOLS_DATABUILDER_TAGCANDIDATES_H
#define QV_TOOLS_DATABUILDER_TAGCANDIDATES_H

// Candidate tags of the core words beside the one jieba's dictionary gives.
// jieba's part-of-speech HMM (posseg/prob_emit.py, prob_trans.py), trained
// on hand-tagged text, scores each tag of a word by the chance of its
// characters in that tag's word states (B M... E, or S for one character):
// P(t | w) ~ P(t) x P(c1 | B,t) P(B->M,t) ... P(cn | E,t). The dictionary's
// tag keeps a fixed share of the word's count; the rest goes to the tags of
// the word's ambiguity classes (tagset/tag-candidates.txt) by that chance;
// "least" lines there give a role the HMM underrates (verbal nouns) a least
// share; "gloss" and "head" lines move tags by the parts of speech of a
// word's CC-CEDICT glosses (TagCandidatesGloss.h) or of its last two
// characters. Then tagset/tag-mends.txt sets the tags of frequent words whose
// dictionary tag departs from the PKU conventions. Last, the hand-tagged
// texts (kTaggedTraining) move the shares of the words they hold
// toward their tags there ("tagged" line of tag-candidates.txt: the
// table's weight in words).

#include <map>
#include <string>
#include <vector>

#include "DataSets.h"
#include "SegmentTables.h"

// The hand-tagged training texts under tests/data: their word tags go into
// the core tag table, their tag pairs into "KALPE.ctx".
inline constexpr const char* kTaggedTraining[] = {"tagged/train.txt", "tagged/train2.txt"};

struct TagCandidateWord {
    const std::string* pWord = nullptr;   // GBK
    std::map<int, long long>* pTags = nullptr;  // core tag id -> count
};

// Spreads every listed word's count over its candidate tags. mapHmm names
// the core tag of each HMM tag. False (with a message) when a source cannot
// be read.
bool AddTagCandidates(const DataSources& sources, const TagSet& tags, const std::map<std::string, int>& mapHmm,
                      std::vector<TagCandidateWord>& vecWords);

// Tag-pair counts of a hand-tagged file (tests/data/tagged: the tuning half
// tune.txt, the training texts; PKU tag names, read as core tags: the core
// tag of the word's own entries that the PKU name covers, else the first
// core tag of that name), with sentence begin and end. The tag model's own
// pairs come from jieba's HMM, whose tagging is not the hand-tagged text's.
// counts[a][b] is added to; false (with a message) when a file cannot be read.
bool CountTaggedPairs(const std::string& sPath, const std::string& sDataDir, const TagSet& tags,
                      std::vector<std::vector<double>>& counts);

// "TagRules.txt" of the data folder: tagset/tag-rules.txt in GBK, every tag
// name and key checked (the segmenter's CTagRules reads it).
bool WriteTagRules(const std::string& sDataDir, const DataSources& sources, const TagSet& tags);

#endif
