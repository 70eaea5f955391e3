#ifndef QV_QOB_QOBRECORDS_H
#define QV_QOB_QOBRECORDS_H

// Compiled rule records. Lists are ranges into the set's integer pool,
// texts offsets into its string pool. Element and argument values:
//   >= 0  a word id (elements) or a string offset (arguments, regexes)
//   <  0  the complement ~id of an attribute id
// Each record's file form is its fields in the order Write gives, all
// little-endian 32-bit (ranges as start, end); Read checks every count
// against the bytes left (the values against the pools: CQOB::Load).

#include <cstdint>
#include <vector>

#include "Utility/IntArray.h"

class CBinReader;
class CBinWriter;

struct _tBlock {
    _tIntArray elems;
    int is_not = 0;
};

struct _tGrid {
    int blocks_count = 0;
    std::vector<_tBlock> blocks;  // blocks_count records
    _tIntArray repeats;           // one per block
    _tIntArray steps;             // one per block
    int is_selected = 0;

    bool Write(CBinWriter& writer) const;
    bool Read(CBinReader& reader);
};

struct _tKnowledge {
    int grid_count = 0;
    std::vector<_tGrid> grids;  // grid_count records
    _tIntArray steps;           // one per grid
    unsigned int text_id = 0;   // the normalised rule text

    bool Write(CBinWriter& writer) const;
    bool Read(CBinReader& reader);
};

// kgset flag bytes 1..7 (0 and 8 unused).
enum { KG_ATTRIBUTE = 1, KG_SHOWNAME, KG_HEAD, KG_TAIL, KG_RELATION, KG_KEYWORD, KG_ENTITY, KG_FLAG_BYTES = 9 };

struct _tFieldID2KG {
    int field_name_id = -1;  // attribute id, not complemented
    char type[KG_FLAG_BYTES] = {};
};

struct _tRule {
    unsigned int rule_no_id = 0;
    _tKnowledge knowledge;
    unsigned int action_id = 1;
    _tIntArray arguments_id;
    _tIntArray RegExs_id;  // per argument: regex offset or -1
    unsigned int nField2KGCount = 0;
    std::vector<_tFieldID2KG> pField2KG;
    _tIntArray keys_id;
    unsigned int name_id = 0;
    int credit = 0;
    int frequency = 0;
    unsigned int field = 0;

    bool Write(CBinWriter& writer) const;
    bool Read(CBinReader& reader);
};

struct _tQOBIndexData {
    int knowledge_index = -1;
    int grid_index = -1;
    int block_index = -1;
    int back_count = 0;   // token units the pattern spans before this block
    _tIntArray skiplist;  // rules contained in this posting's rule
};

struct _tQOBIndex {
    int df = 0;
    std::vector<_tQOBIndexData> pData;  // df postings

    bool Write(CBinWriter& writer) const;
    bool Read(CBinReader& reader);
};

#endif
