/*
 * Stores compiled rules and their index postings in binary form and reads them back. A rule
 * contains its knowledge, which contains grids, which contain blocks, and each level calls the
 * next on the same reader or writer, so the stream position is the state they share. Every Write
 * has a Read that must take the same fields in the same order; a change to one needs the same
 * change in the other. Any failure travels up as false and can leave a partly filled record, which
 * the caller must not use.
 */
#include "QOB/QOBRecords.h"

#include "Utility/BinaryFile.h"

namespace {

// Smallest file forms, which bound the counts read.
const size_t kBlockBytes = 12;
// A grid without blocks: its block count, two ranges of 8 bytes and the selected flag, 24 bytes
// together.
const size_t kGridMinBytes = 4 + 8 + 8 + 4;
// A 4-byte id, 9 flag bytes and 3 bytes of padding.
const size_t kKG2FieldBytes = 16;
// Four 32-bit integers and one range of 8 bytes.
const size_t kPostingBytes = 24;

bool WriteRange(CBinWriter& w, const _tIntArray& r) { return w.Write(r.start) && w.Write(r.end); }
bool ReadRange(CBinReader& r, _tIntArray& range) { return r.Read(range.start) && r.Read(range.end); }

}  // namespace

bool _tGrid::Write(CBinWriter& w) const
{
    // The count is taken from the vector, not from blocks_count, so it matches the records that
    // follow even if the two differ in memory.
    bool bOk = w.Write(static_cast<int32_t>(blocks.size()));
    for (const _tBlock& b : blocks) bOk = bOk && WriteRange(w, b.elems) && w.Write(static_cast<int32_t>(b.is_not));
    return bOk && WriteRange(w, repeats) && WriteRange(w, steps) && w.Write(static_cast<int32_t>(is_selected));
}

bool _tGrid::Read(CBinReader& r)
{
    int32_t n = 0;
    // The count is bounded before the vector is sized: 5 blocks need at least 60 bytes left. A
    // damaged count thus cannot ask for more records than the file could hold.
    if (!r.ReadCount(n, kBlockBytes)) return false;
    blocks_count = n;
    blocks.assign(static_cast<size_t>(n), _tBlock());
    for (_tBlock& b : blocks) {
        int32_t nNot = 0;
        if (!ReadRange(r, b.elems) || !r.Read(nNot)) return false;
        b.is_not = nNot;
    }
    int32_t nSelected = 0;
    if (!ReadRange(r, repeats) || !ReadRange(r, steps) || !r.Read(nSelected)) return false;
    is_selected = nSelected;
    return true;
}

bool _tKnowledge::Write(CBinWriter& w) const
{
    bool bOk = w.Write(static_cast<int32_t>(grids.size()));
    for (const _tGrid& g : grids) bOk = bOk && g.Write(w);
    return bOk && WriteRange(w, steps) && w.Write(static_cast<uint32_t>(text_id));
}

bool _tKnowledge::Read(CBinReader& r)
{
    int32_t n = 0;
    // Uses the smallest grid as the bound, since the real size depends on each grid's own block
    // count; grids that turn out too long fail in their own Read.
    if (!r.ReadCount(n, kGridMinBytes)) return false;
    grid_count = n;
    grids.assign(static_cast<size_t>(n), _tGrid());
    for (_tGrid& g : grids)
        if (!g.Read(r)) return false;
    uint32_t nText = 0;
    if (!ReadRange(r, steps) || !r.Read(nText)) return false;
    text_id = nText;
    return true;
}

bool _tRule::Write(CBinWriter& w) const
{
    // The entry count stands before the keys range, but the entries themselves come last, after
    // that range.
    bool bOk = w.Write(static_cast<uint32_t>(rule_no_id)) && knowledge.Write(w) &&
               w.Write(static_cast<uint32_t>(action_id)) && WriteRange(w, arguments_id) &&
               w.Write(static_cast<int32_t>(credit)) && w.Write(static_cast<int32_t>(frequency)) &&
               w.Write(static_cast<uint32_t>(field)) && w.Write(static_cast<uint32_t>(name_id)) &&
               WriteRange(w, RegExs_id) && w.Write(static_cast<uint32_t>(pField2KG.size())) && WriteRange(w, keys_id);
    // Fills the 13 bytes of id and flags up to 16, the entry size that Read divides by; Read skips
    // the same three bytes.
    static const char kPadding[3] = {0, 0, 0};
    for (const _tFieldID2KG& kg : pField2KG)
        bOk = bOk && w.Write(static_cast<int32_t>(kg.field_name_id)) && w.WriteBytes(kg.type, KG_FLAG_BYTES) &&
              w.WriteBytes(kPadding, sizeof(kPadding));
    return bOk;
}

bool _tRule::Read(CBinReader& r)
{
    uint32_t nNo = 0, nAction = 0, nField = 0, nName = 0;
    int32_t nCredit = 0, nFrequency = 0;
    if (!r.Read(nNo) || !knowledge.Read(r) || !r.Read(nAction) || !ReadRange(r, arguments_id) || !r.Read(nCredit) ||
        !r.Read(nFrequency) || !r.Read(nField) || !r.Read(nName) || !ReadRange(r, RegExs_id))
        return false;
    // The entry count is unsigned in the file; the entries follow the keys.
    uint32_t nKG = 0;
    // The bound is tested only after the keys range is read, because the entries start there. With
    // 40 bytes left, at most 2 entries pass.
    if (!r.Read(nKG) || !ReadRange(r, keys_id) || nKG > r.Left() / kKG2FieldBytes) return false;
    rule_no_id = nNo;
    action_id = nAction;
    credit = nCredit;
    frequency = nFrequency;
    field = nField;
    name_id = nName;
    nField2KGCount = nKG;
    pField2KG.assign(nKG, _tFieldID2KG());
    for (_tFieldID2KG& kg : pField2KG) {
        int32_t nId = 0;
        if (!r.Read(nId) || !r.ReadBytes(kg.type, KG_FLAG_BYTES) || !r.Skip(3)) return false;
        kg.field_name_id = nId;
    }
    return true;
}

bool _tQOBIndex::Write(CBinWriter& w) const
{
    // df is not stored separately: the vector's size is written, and Read sets df from it.
    bool bOk = w.Write(static_cast<int32_t>(pData.size()));
    for (const _tQOBIndexData& p : pData)
        bOk = bOk && w.Write(static_cast<int32_t>(p.knowledge_index)) && w.Write(static_cast<int32_t>(p.grid_index)) &&
              w.Write(static_cast<int32_t>(p.block_index)) && w.Write(static_cast<int32_t>(p.back_count)) &&
              WriteRange(w, p.skiplist);
    return bOk;
}

bool _tQOBIndex::Read(CBinReader& r)
{
    int32_t n = 0;
    if (!r.ReadCount(n, kPostingBytes)) return false;
    df = n;
    pData.assign(static_cast<size_t>(n), _tQOBIndexData());
    for (_tQOBIndexData& p : pData) {
        // Reads the four integers in one go, so their places in the array must follow the order in
        // which Write puts them.
        int32_t v[4];
        if (!r.Read(v) || !ReadRange(r, p.skiplist)) return false;
        p.knowledge_index = v[0];
        p.grid_index = v[1];
        p.block_index = v[2];
        p.back_count = v[3];
    }
    return true;
}
