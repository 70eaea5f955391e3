#ifndef QV_QOB_QOBRULEWORDS_H
#define QV_QOB_QOBRULEWORDS_H

// The rule words of a loaded rule set for the segmenter. A compilation feeds
// them to the segmenter's field dictionary; CQOB::Load gives those of a set
// read from its files (a data folder made at build time, whose compilation
// this process's segmenter never saw) as in-memory user words tagged "QOB",
// so that a rule word the segmenter would split stays one token.

#include <cstddef>

class CQOB;

// The number of words added; 0 when the segmenter is not running or the set
// has no words.
size_t ShareRuleWords(const CQOB& set);

#endif
