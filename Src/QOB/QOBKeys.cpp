// Key values and tuples: order, conflict removal, the key-id map and its
// look-ups, and the generating actions (single keys, tuples, dates).

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "CodeTrans/CodeTrans.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBAgentUtil.h"
#include "Utility/Global.h"
#include "Utility/IntArray.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/SectionFormat.h"
#include "Utility/StaticStr.h"

namespace {


}  // namespace

// Orders by paragraph, then offset, then length in bytes. The length matters to the passes below:
// of two values at one offset the shorter comes first, and the first is the one they keep.
bool SortByParaId(const _tKeyVal& a, const _tKeyVal& b)
{
    if (a.para_id != b.para_id) return a.para_id < b.para_id;
    if (a.offset != b.offset) return a.offset < b.offset;
    return a.key_value.size() < b.key_value.size();
}

void SortKeyValsByParaId(std::vector<_tKeyVal>& vec)
{
    // Values are mostly filed in order already; otherwise the order is
    // found on indexes, so each record moves once.
    if (std::is_sorted(vec.begin(), vec.end(), SortByParaId)) return;
    std::vector<uint32_t> vecOrder(vec.size());
    for (size_t i = 0; i < vec.size(); ++i) vecOrder[i] = static_cast<uint32_t>(i);
    // Stable, so values equal in paragraph, offset and length stay in filing order.
    std::stable_sort(vecOrder.begin(), vecOrder.end(),
                     [&](uint32_t a, uint32_t b) { return SortByParaId(vec[a], vec[b]); });
    // The records go to a second vector because the indexes in vecOrder refer to the old positions
    // until the last move is done.
    std::vector<_tKeyVal> vecSorted;
    vecSorted.reserve(vec.size());
    for (uint32_t i : vecOrder) vecSorted.push_back(std::move(vec[i]));
    vec.swap(vecSorted);
}

// Compares key ids and texts element by element, in order. Paragraph and offset are left out, so
// the same values found elsewhere in the document make the same tuple.
bool IsSameTuple(TUPLE a, TUPLE b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key_name_id != b[i].key_name_id || a[i].key_value != b[i].key_value) return false;
    return true;
}

// Returns the first position at or after nStart that holds the key, or -1. A start that is
// negative or past the end also gives -1.
int GetKeyIndex(TUPLE& tuple, int nKeyId, int nStart)
{
    if (nStart < 0) return -1;
    for (size_t i = static_cast<size_t>(nStart); i < tuple.size(); ++i)
        if (tuple[i].key_name_id == nKeyId) return static_cast<int>(i);
    return -1;
}

// An absent key and a key with an empty value both leave sValue empty; only the returned index
// tells them apart.
int GetValueFromTupleByKeyId(TUPLE tuple, int nKeyId, std::string& sValue, int nStart)
{
    const int n = GetKeyIndex(tuple, nKeyId, nStart);
    sValue = n >= 0 ? tuple[static_cast<size_t>(n)].key_value : std::string();
    return n;
}

// Lexicographic order on key id and value, a tuple that is a prefix of another coming first. It
// looks at the same members as IsSameTuple, so two tuples are equivalent here exactly when that
// function calls them the same.
bool CTupleLess::operator()(const TUPLE& a, const TUPLE& b) const
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i].key_name_id != b[i].key_name_id) return a[i].key_name_id < b[i].key_name_id;
        if (a[i].key_value != b[i].key_value) return a[i].key_value < b[i].key_value;
    }
    return a.size() < b.size();
}

// Drops values that overlap an earlier value of the same key and run at least as far. Kept values
// are packed to the front of the same vector in one pass, and the tail is erased at the end.
void CQOBAgent::KeyValConflictRemove()
{
    SortKeyValsByParaId(m_vecSingleKeyVal);
    // Each value is compared with the last kept one of its key and
    // paragraph; values are in paragraph order, so the last kept ones are
    // those of the current paragraph, (key, position in the kept part).
    std::vector<_tKeyVal>& vec = m_vecSingleKeyVal;
    std::vector<std::pair<int32_t, size_t>> vecLast;
    size_t nKept = 0;
    for (size_t n = 0; n < vec.size(); ++n) {
        _tKeyVal& b = vec[n];
        // vec[nKept - 1] is the last value kept. Once the paragraph changes the remembered
        // positions no longer apply, so the first value of each key in a new paragraph is kept.
        if (nKept > 0 && vec[nKept - 1].para_id != b.para_id) vecLast.clear();
        auto it = std::find_if(vecLast.begin(), vecLast.end(),
                               [&](const std::pair<int32_t, size_t>& e) { return e.first == b.key_name_id; });
        if (it != vecLast.end()) {
            const _tKeyVal& a = vec[it->second];
            // The ends are summed in 64 bits so that a large offset cannot wrap.
            const uint64_t aEnd = uint64_t(a.offset) + a.key_value.size();
            const uint64_t bEnd = uint64_t(b.offset) + b.key_value.size();
            // With a kept value covering 10 to 14, one covering 12 to 18 is dropped, and so is one
            // covering 10 to 16. One covering 11 to 13 ends earlier, so it stays and becomes the
            // value the next one is compared with.
            if (a.offset <= b.offset && b.offset < aEnd && bEnd >= aEnd) continue;
            it->second = nKept;
        } else {
            vecLast.emplace_back(b.key_name_id, nKept);
        }
        // Moving a record onto itself could lose its strings, so nothing moves until a first gap
        // exists.
        if (nKept != n) vec[nKept] = std::move(b);
        ++nKept;
    }
    vec.erase(vec.begin() + static_cast<std::ptrdiff_t>(nKept), vec.end());
}

// Gathers the single values and the tuple elements by key id, each list in document order. The
// look-ups below build the map only when it is empty, so values filed afterwards are not found
// until it is built again.
void CQOBAgent::BuildKeyIdMap()
{
    m_mapKeyId2Keys.clear();
    // Counted first, so each list is filled without growing. Key ids are
    // dictionary ids or -1: their lists are found by index, not by two map
    // look-ups a value (any other id goes through the map).
    constexpr int kDense = 4096;
    const auto dense = [](int nId) { return nId >= -1 && nId < kDense; };
    std::vector<size_t> vecCount;
    std::map<int, size_t> mapCount;
    const auto count = [&](int nId) {
        if (!dense(nId)) {
            ++mapCount[nId];
            return;
        }
        // Shifted by one so that id -1 takes slot 0 and id 0 takes slot 1; the shift is undone
        // where the map entry is made.
        const size_t k = static_cast<size_t>(nId + 1);
        if (k >= vecCount.size()) vecCount.resize(k + 1, 0);
        ++vecCount[k];
    };
    for (const _tKeyVal& kv : m_vecSingleKeyVal) count(kv.key_name_id);
    for (const TUPLE& t : m_vecTuple)
        for (const _tKeyVal& kv : t) count(kv.key_name_id);
    std::vector<std::vector<_tKeyVal>*> vecList(vecCount.size(), nullptr);
    for (size_t k = 0; k < vecCount.size(); ++k) {
        if (!vecCount[k]) continue;
        // The address stays good while more keys are added, because std::map does not move its
        // elements on insertion.
        vecList[k] = &m_mapKeyId2Keys[static_cast<int>(k) - 1];
        vecList[k]->reserve(vecCount[k]);
    }
    for (const auto& c : mapCount) m_mapKeyId2Keys[c.first].reserve(c.second);
    const auto add = [&](const _tKeyVal& kv) {
        if (dense(kv.key_name_id)) vecList[static_cast<size_t>(kv.key_name_id + 1)]->push_back(kv);
        else m_mapKeyId2Keys[kv.key_name_id].push_back(kv);
    };
    for (const _tKeyVal& kv : m_vecSingleKeyVal) add(kv);
    for (const TUPLE& t : m_vecTuple)
        for (const _tKeyVal& kv : t) add(kv);
    for (auto& entry : m_mapKeyId2Keys) {
        std::vector<_tKeyVal>& vec = entry.second;
        // Sorting must come first, since std::unique only removes neighbours. The value left at a
        // position is the shortest one; among equal lengths single values win over tuple elements,
        // having been added earlier.
        SortKeyValsByParaId(vec);
        // One value per position: the first.
        vec.erase(std::unique(vec.begin(), vec.end(),
                              [](const _tKeyVal& a, const _tKeyVal& b) {
                                  return a.para_id == b.para_id && a.offset == b.offset;
                              }),
                  vec.end());
    }
}

// Collects the values of a key and returns their number. An offset of 0xFFFFFFFF switches off both
// the distance and the direction test. Otherwise direction 0 accepts offsets at or after nOffset,
// 1 those at or before it, and other values accept both sides. Direction compares offsets alone,
// not paragraphs.
int CQOBAgent::GetKeyValue(int nKeyId, std::vector<_tKeyVal>& vecOut, unsigned int nParaId, unsigned int nOffset,
                           int nDirection, bool bNearestOnly)
{
    vecOut.clear();
    if (m_mapKeyId2Keys.empty()) BuildKeyIdMap();
    auto it = m_mapKeyId2Keys.find(nKeyId);
    if (it == m_mapKeyId2Keys.end()) return 0;
    // A position is the paragraph id plus the offset: 100 with offset 5 is 105, so a value at 102
    // with offset 0 lies 3 away. The numbers are unsigned, so the smaller is always subtracted
    // from the larger.
    const uint32_t P = nParaId + nOffset;
    uint32_t best = 2048;
    for (const _tKeyVal& v : it->second) {
        const uint32_t pos = v.para_id + v.offset;
        const uint32_t d = pos > P ? pos - P : P - pos;
        if (nOffset != 0xFFFFFFFFu) {
            // A distance of 2047 still passes, 2048 does not.
            if (d >= 2048) continue;
            const bool bAccept = (nDirection != 1 && nOffset <= v.offset) || (nDirection != 0 && v.offset <= nOffset);
            if (!bAccept) continue;
        }
        // The first accepted value goes in whatever its distance. In nearest mode a later one
        // replaces it only when strictly nearer, so for distances 7, 3, 3 the second value stays.
        if (vecOut.empty() || !bNearestOnly) {
            vecOut.push_back(v);
            best = d;
        } else if (d < best) {
            vecOut[0] = v;
            best = d;
        }
    }
    return static_cast<int>(vecOut.size());
}

// The pointer refers to the list inside the map and must not be used after the map has been
// cleared or rebuilt. A known key with an empty list gives null just like an unknown key.
const std::vector<_tKeyVal>* CQOBAgent::GetKeyValues(int nKeyId)
{
    if (m_mapKeyId2Keys.empty()) BuildKeyIdMap();
    auto it = m_mapKeyId2Keys.find(nKeyId);
    return it == m_mapKeyId2Keys.end() || it->second.empty() ? nullptr : &it->second;
}

// Takes the first match in document order, not the nearest. An nOffset of -1 becomes 0xFFFFFFFF in
// the cast and so accepts every position. On failure out is left as it was.
int CQOBAgent::GetKeyValue(int nKeyId, _tKeyVal& out, unsigned int nParaId, int nOffset)
{
    std::vector<_tKeyVal> vec;
    if (GetKeyValue(nKeyId, vec, nParaId, static_cast<unsigned int>(nOffset), 0, false) <= 0) return -1;
    out = vec[0];
    return 1;
}

int CQOBAgent::GetKeyValue(const char* sKeyName, _tKeyVal& out)
{
    const int nKey = m_pQOB ? m_pQOB->GetKeyId(sKeyName) : -1;
    if (nKey < 0) return -1;
    // Paragraph and offset are both open here, so the name look-ups yield the key's first value in
    // the document.
    return GetKeyValue(nKey, out, 0xFFFFFFFFu, -1);
}

int CQOBAgent::GetKeyValue(const char* sKeyName, std::string& sOut)
{
    sOut.clear();
    _tKeyVal kv;
    if (GetKeyValue(sKeyName, kv) != 1) return -1;
    sOut = kv.key_value;
    return 1;
}

// Unlike the single-value forms, this tells an unknown name, -1, from a known key without values,
// 0.
int CQOBAgent::GetKeyValue(const char* sKeyName, std::vector<_tKeyVal>& vecOut, unsigned int nParaId)
{
    const int nKey = m_pQOB ? m_pQOB->GetKeyId(sKeyName) : -1;
    if (nKey < 0) {
        vecOut.clear();
        return -1;
    }
    return GetKeyValue(nKey, vecOut, nParaId, 0xFFFFFFFFu, 0, false);
}

// Computes one value from all values of a source key and files it under a target key. The source
// is the first element of the rule's first block; the arguments name the operation and the target.
// The caller must pass a valid rule index and have m_pQOB set.
void CQOBAgent::GenerateSingleKey(int nRuleIndex)
{
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(nRuleIndex)];
    const CIntArray& pool = *m_pQOB->m_pIntArray;
    if (rule.knowledge.grids.empty() || rule.knowledge.grids[0].blocks.empty()) return;
    const _tBlock& block = rule.knowledge.grids[0].blocks[0];
    if (block.elems.end <= block.elems.start || rule.arguments_id.end - rule.arguments_id.start < 2) return;
    const int nSource = ~pool.GetValue(block.elems.start);
    const int nOperation = ~pool.GetValue(rule.arguments_id.start);
    const int nTarget = ~pool.GetValue(rule.arguments_id.start + 1);
    std::vector<_tKeyVal> vecValues;
    GetKeyValue(nSource, vecValues, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, false);
    // Without source values the result stays 0 for every operation, and that 0 is still filed.
    int nResult = 0;
    if (!vecValues.empty()) {
        if (nOperation == m_pQOB->m_nSumKeyID) {
            // atoi reads leading digits only: "12 units" adds 12, and text without a leading
            // number adds 0.
            for (const _tKeyVal& kv : vecValues) nResult += std::atoi(kv.key_value.c_str());
        } else if (nOperation == m_pQOB->m_nCountKeyID) {
            // Counts distinct texts, so "A", "A", "B" gives 2.
            std::set<std::string> setText;
            for (const _tKeyVal& kv : vecValues) setText.insert(kv.key_value);
            nResult = static_cast<int>(setText.size());
        } else if (nOperation == m_pQOB->m_nMaxKeyID) {
            CNumUtility num(true);
            for (const _tKeyVal& kv : vecValues) {
                _tSection_Info info;
                num.ExtractOrder(kv.key_value.c_str(), info);
                nResult = std::max(nResult, info.order);
            }
            // Values that yield no positive order still give 1, whereas having no values at all
            // gives 0.
            if (nResult <= 0) nResult = 1;
        }
    }
    m_vecSingleKeyVal.emplace_back(nTarget, std::to_string(nResult), 0, 0, std::string(),
                                   m_pQOB->m_pStaticStr->GetStr(static_cast<int>(rule.rule_no_id)));
}

// Builds dates from tagged tokens. A token whose tag starts with "t" opens a new date, an "m"
// token directly after it is appended, and so is a "月" directly after an "m" token. Thus "2019年"
// (t), "12" (m), "月" become the single date "2019年12月".
void CQOBAgent::ExtractDate(const char* sText, std::vector<std::string>& vecDate)
{
    vecDate.clear();
    qobagent::Tokens vecTokens;
    Tag(sText ? sText : "", vecTokens);
    // Tags here are read without their "/".
    std::string sPrevTag;
    for (const auto& t : vecTokens) {
        const std::string sTag = !t.second.empty() && t.second[0] == '/' ? t.second.substr(1) : t.second;
        if (!sTag.empty() && sTag[0] == 't') {
            vecDate.push_back(t.first);
        } else if (!vecDate.empty() && ((!sTag.empty() && sTag[0] == 'm' && !sPrevTag.empty() && sPrevTag[0] == 't') ||
                                        (!sPrevTag.empty() && sPrevTag[0] == 'm' && t.first == u8"月"))) {
            vecDate.back() += t.first;
        }
        // Updated for every token, so a token in between stops the joining.
        sPrevTag = sTag;
    }
}

// Tries, for each single value as anchor, the tuple and date rules that the index lists under its
// key. The two date lists are filled first because GenerateDate copies from them, and the values
// are sorted so that anchors are taken in document order.
void CQOBAgent::GenerateTuple()
{
    if (m_vecSingleKeyVal.empty() || !m_pQOB || !m_pQOB->m_pDict) return;
    const auto datesOf = [&](const char* sKey, std::vector<_tKeyVal>& vecOut) {
        vecOut.clear();
        _tKeyVal kv;
        if (GetKeyValue(sKey, kv) != 1) return;
        std::vector<std::string> vecDate;
        ExtractDate(kv.key_value.c_str(), vecDate);
        const int nDateKey = m_pQOB->GetKeyId("report_date");
        for (const std::string& d : vecDate) vecOut.emplace_back(nDateKey, d, kv.para_id, 0, std::string(), std::string());
    };
    datesOf("report_during_end_data", m_vecEndingDate);
    datesOf("report_during_data", m_vecDuringDate);
    SortKeyValsByParaId(m_vecSingleKeyVal);

    const size_t nWords = m_pQOB->m_pDict->GetItemCount();
    for (size_t a = 0; a < m_vecSingleKeyVal.size(); ++a) {
        const int nKey = m_vecSingleKeyVal[a].key_name_id;
        if (nKey < 0) continue;
        // Key entries in the index come after the dictionary's words: with 100 words, key 3 is at
        // slot 104. A slot beyond the index means that no rule starts from this key.
        const size_t nSlot = nWords + static_cast<size_t>(nKey) + 1;
        if (nSlot >= m_pQOB->m_pIndex.size()) continue;
        // Copied: a generation may not change the index, but the anchor list grows.
        const std::vector<_tQOBIndexData>& postings = m_pQOB->m_pIndex[nSlot].pData;
        std::set<int> setHandled;
        for (const _tQOBIndexData& cposting : postings) {
            _tQOBIndexData posting = cposting;
            const int R = posting.knowledge_index;
            if (R < 0 || static_cast<unsigned int>(R) >= m_pQOB->m_nRuleCount) continue;
            std::vector<int> vecSkip;
            m_pQOB->m_pIntArray->GetVector(posting.skiplist, vecSkip);
            // A skipped rule passes its own skip list on. If A lists B and B lists C, and they are
            // posted in that order, a success of A rules out both. The set is new for each anchor.
            if (setHandled.count(R)) {
                setHandled.insert(vecSkip.begin(), vecSkip.end());
                continue;
            }
            const unsigned int nAction = m_pQOB->m_pRules[static_cast<size_t>(R)].action_id;
            if (nAction != CQOB::ACTION_GENERATE_TUPLE && nAction != CQOB::ACTION_GENERATE_DATE) continue;
            // Only a rule that succeeded blocks others; after a 0 the rules on its skip list still
            // get their turn.
            if (GenerateOneTuple(static_cast<int>(a), posting) == 1) setHandled.insert(vecSkip.begin(), vecSkip.end());
        }
    }
}

// Matches the rule's grids one by one around the anchor and collects the nearest value of each
// grid's key into T. Returns 0 when a grid is not met and 1 otherwise, also when the tuple merely
// repeats the last one filed.
int CQOBAgent::GenerateOneTuple(int nAnchor, _tQOBIndexData& data)
{
    const _tKeyVal anchor = m_vecSingleKeyVal[static_cast<size_t>(nAnchor)];
    const uint32_t P = anchor.para_id, O = anchor.offset;
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(data.knowledge_index)];
    const CIntArray& pool = *m_pQOB->m_pIntArray;
    _tRuleOrg org;
    m_pQOB->Rule2Org(rule, org, false);
    const std::string sArg = org.arguments.empty() ? std::string() : org.arguments[0];
    const bool bTupleName = sArg.size() >= 5 && strncasecmp(sArg.c_str(), "tuple", 5) == 0;
    const std::string sRuleNo = org.no;
    const auto tableName = [&](const _tKeyVal& from) {
        // Copying the record keeps its paragraph and offset, so the table name carries the
        // position of a real value.
        _tKeyVal kv = from;
        kv.key_name_id = m_pQOB->m_nTableNameKeyID;
        kv.key_value = sArg + "||rule_no:" + sRuleNo;
        return kv;
    };

    TUPLE T;
    bool bNearest = true, bPrefix = false;
    for (const _tGrid& grid : rule.knowledge.grids) {
        if (grid.blocks.size() != 1) {
            g_sLastErrorMessage = std::string("Block count must be 1 in ") + GbkFromUtf8(m_pQOB->GetGridStr(grid));
            WriteError(g_sLastErrorMessage.str());
            return 0;
        }
        const _tBlock& block = grid.blocks[0];
        if (block.elems.end <= block.elems.start) return 0;
        const int nKey = ~pool.GetValue(block.elems.start);
        const bool bNot = block.is_not != 0;
        const int nRepeat = grid.repeats.end > grid.repeats.start ? pool.GetValue(grid.repeats.start) : 1;
        if (nKey == m_pQOB->m_nDateKeyID) {
            // A date grid adds nothing to T. It needs a prefix that an earlier date rule left for
            // this same paragraph, and it must stand before the repeat grid that is to use the
            // prefix.
            if (m_vecKeyPrefix.empty() || m_vecKeyPrefix[0].para_id != P) return 0;
            bPrefix = true;
            continue;
        }
        std::vector<_tKeyVal> vecF;
        GetKeyValue(nKey, vecF, P, O, 2, true);
        const bool bFound = !vecF.empty();
        // A repeat of 0 makes the key optional, while a negated block demands that no value be
        // found within reach.
        if ((!bNot && !bFound && nRepeat > 0) || (bNot && bFound)) return 0;
        if (nRepeat == 1) {
            if (bFound && !bNot) T.push_back(vecF[0]);
        } else {
            // Any repeat other than 1 means T itself is not filed at the end. Instead the value
            // found here is filed at once, behind the values collected so far, so the grids before
            // this one act as shared leading columns.
            bNearest = false;
            if (bFound && nRepeat > 0) {
                TUPLE t;
                if (bTupleName) t.push_back(tableName(vecF[0]));
                if (bPrefix) t.push_back(m_vecKeyPrefix[0]);
                t.insert(t.end(), T.begin(), T.end());
                t.push_back(vecF[0]);
                m_vecTuple.push_back(std::move(t));
            }
        }
    }
    if (!bNearest) return 1;
    if (rule.action_id == CQOB::ACTION_GENERATE_DATE) {
        GenerateDate(T, data);
        return 1;
    }
    // Done before the comparison below, since the filed tuples start with their table name too.
    if (!T.empty() && bTupleName) T.insert(T.begin(), tableName(T[0]));
    // Only the last filed tuple is compared, and only if both have two elements or more. Returning
    // 1 lets the skip list take effect for a repeat as well.
    if (!m_vecTuple.empty() && T.size() >= 2 && m_vecTuple.back().size() >= 2 && IsSameTuple(T, m_vecTuple.back()))
        return 1;
    // Must run before the push, which moves T's contents away.
    Tuple2KnowGraph(T, data.knowledge_index);
    m_vecTuple.push_back(std::move(T));
    return 1;
}

// Replaces the date prefix that later tuple rules read. It is cleared first, so after an error
// there is none and rules with a date grid do not match.
void CQOBAgent::GenerateDate(TUPLE& tuple, _tQOBIndexData& data)
{
    m_vecKeyPrefix.clear();
    const _tRule& rule = m_pQOB->m_pRules[static_cast<size_t>(data.knowledge_index)];
    const CIntArray& pool = *m_pQOB->m_pIntArray;
    const int nArg = rule.arguments_id.end > rule.arguments_id.start ? pool.GetValue(rule.arguments_id.start) : 0;
    // Key ids are stored complemented and thus negative. Zero or more, which includes a missing
    // argument, names no key and is reported.
    if (nArg >= 0) {
        _tRuleOrg org;
        m_pQOB->Rule2Org(rule, org, false);
        g_sLastErrorMessage = GbkFromUtf8(org.arguments.empty() ? std::string() : org.arguments[0]) + " is invalid! ";
        WriteError(g_sLastErrorMessage.str());
        return;
    }
    const int nKey = ~nArg;
    const int nDuring = m_pQOB->GetKeyId("report_during");
    const int nDate = m_pQOB->GetKeyId("report_date");
    const int nDuringEnd = m_pQOB->GetKeyId("report_during_end");
    const auto copyDates = [&](const std::vector<_tKeyVal>& vec) {
        if (tuple.empty()) return;
        for (_tKeyVal kv : vec) {
            // The dates take the matched tuple's paragraph, because GenerateOneTuple accepts a
            // prefix only in the anchor's own paragraph.
            kv.para_id = tuple[0].para_id;
            m_vecKeyPrefix.push_back(kv);
        }
    };
    if (nKey == nDuring && nDuring >= 0) {
        copyDates(m_vecDuringDate);
    } else if (nKey == nDuringEnd && nDuringEnd >= 0) {
        copyDates(m_vecEndingDate);
    } else if (nKey == nDate && nDate >= 0) {
        // The elements are start, connecting word and end; only the first and third are read.
        if (tuple.size() < 3) {
            g_sLastErrorMessage = " Invalid format need [startDate to EndDate].";
            WriteError(g_sLastErrorMessage.str());
            return;
        }
        const int Y1 = std::atoi(tuple[0].key_value.c_str()), Y2 = std::atoi(tuple[2].key_value.c_str());
        // "2015年" and "2018年" give 2015年, 2016年 and 2017年 from the loop, then the end value in its
        // own wording. Equal or descending years are reported, as is a text without a leading
        // number.
        if (Y1 != 0 && Y2 != 0 && Y1 < Y2) {
            for (int y = Y1; y < Y2; ++y) {
                _tKeyVal kv = tuple[0];
                kv.key_value = std::to_string(y) + u8"年";
                m_vecKeyPrefix.push_back(kv);
            }
            _tKeyVal kv = tuple[0];
            kv.key_value = tuple[2].key_value;
            m_vecKeyPrefix.push_back(kv);
        } else {
            const std::string sMsg = GbkFromUtf8(tuple[0].key_value) + " or " + GbkFromUtf8(tuple[2].key_value) +
                                     " is invalid this year number";
            g_sLastErrorMessage = sMsg;
            WriteError(sMsg);
        }
    }
}
