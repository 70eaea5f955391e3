// Rule files, the export text and the JSON editing interface.

#include "QOB/QOB.h"

#include <cstdio>
#include <cstring>

#include <json/json.h>

#include "QOB/QOBRuleWords.h"
#include "Utility/BinaryFile.h"
#include "Utility/Global.h"
#include "Utility/IntArray.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/StaticStr.h"
#include "Utility/WordList.h"

namespace {

// The smallest rule record: no grids, no kgset entries.
const size_t kRuleMinBytes = 4 + (4 + 8 + 4) + 4 + 8 + 4 + 4 + 4 + 4 + 8 + 4 + 8;
// Load divides the bytes left by this to reject an index count the file cannot hold.
const size_t kIndexEntryMinBytes = 4;

// Side files, in the order they are written and read.
const char* const kDictSuffix = ".pdat";
const char* const kWordListSuffix = ".wordlist";
const char* const kAttrDictSuffix = "_Attribute.pdat";
const char* const kAttrListSuffix = "_Attribute.wordlist";
const char* const kNameListSuffix = "_AttriName.wordlist";
// Side files are written under this suffix and renamed once all are.
const char* const kSavingSuffix = ".saving";

// Records and logs the message, then hands nResult back so that a caller can report and return in
// one statement.
int Fail(const std::string& sMessage, int nResult)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
    return nResult;
}

// A message ending in a file's name (the host's folder is in it).
int Fail(const std::string& sMessage, const std::string& sPath, int nResult)
{
    FailWithHostText(sMessage, sPath);
    return nResult;
}

}  // namespace

// With path "/data", id 3 and extension "rule" the name is "/data/QOB_3.rule". A null extension
// leaves the name ending in the dot.
void CQOB::GetFilename(std::string& sFilename, const char* sExt) const
{
    sFilename = m_sPath + "/QOB_" + std::to_string(m_nQOB_ID) + "." + (sExt ? sExt : "");
}

int CQOB::Save()
{
    std::string s;
    GetFilename(s, "rule");
    return Save(s.c_str());
}

int CQOB::Load()
{
    std::string s;
    GetFilename(s, "rule");
    return Load(s.c_str());
}

int CQOB::Export()
{
    std::string s;
    GetFilename(s, "export.txt");
    return Export(s.c_str());
}

// Writes the compiled form in a fixed order: the rule file's content, the five side files under
// temporary names, their renames, and the rule file's Commit last. Returns 1, or -1 for the rule
// file, -3 for the word list and -2 for another side file.
int CQOB::Save(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    // The code below writes compiled members only, so a set without a dictionary is compiled from
    // m_vecRule first. If that fails, nothing is written.
    if (!m_pDict) {
        // Never compiled or loaded: its files are those of its text form.
        const std::vector<_tRuleOrg> vecBefore = m_vecRule;
        m_bIsModified = true;
        if (!CommitEdit(vecBefore)) return -1;
    }
    CBinWriter w;
    if (!w.Open(sPath.c_str())) return Fail("Cannot write file ", sPath, -1);
    // Load reads the same sequence: rule count, rules, integer array, string pool, index count,
    // index entries. A change here needs the same change there. Once bOk is false, the remaining
    // writes are skipped.
    bool bOk = w.Write(static_cast<uint32_t>(m_pRules.size()));
    for (const _tRule& rule : m_pRules) bOk = bOk && rule.Write(w);
    bOk = bOk && m_pIntArray->Write(w) && m_pStaticStr->Write(w) && w.Write(static_cast<uint32_t>(m_pIndex.size()));
    for (const _tQOBIndex& entry : m_pIndex) bOk = bOk && entry.Write(w);
    if (!bOk) return Fail("Cannot write file ", sPath, -1);

    struct Side {
        const char* sSuffix;
        // Lambdas without captures convert to plain function pointers, which lets one loop save
        // members of different types.
        bool (*save)(CQOB&, const char*);
        int nFailure;
    };
    const Side sides[] = {
        {kDictSuffix, [](CQOB& q, const char* s) { return q.m_pDict->Save(s); }, -2},
        {kWordListSuffix, [](CQOB& q, const char* s) { return q.m_pWordList->Save(s); }, -3},
        {kAttrDictSuffix, [](CQOB& q, const char* s) { return q.m_pAttributeDict->Save(s); }, -2},
        {kAttrListSuffix, [](CQOB& q, const char* s) { return q.m_pAttributeWordList->Save(s); }, -2},
        {kNameListSuffix, [](CQOB& q, const char* s) { return q.m_pAttriNameWordList->Save(s); }, -2},
    };
    size_t nWritten = 0;
    for (const Side& side : sides) {
        const std::string sSide = sPath + side.sSuffix;
        if (!side.save(*this, (sSide + kSavingSuffix).c_str())) {
            // The bound includes nWritten itself, because the save that failed may have left a
            // partial file. If the third fails, nWritten is 2 and entries 0, 1 and 2 are removed.
            for (size_t i = 0; i <= nWritten && i < 5; ++i) std::remove((sPath + sides[i].sSuffix + kSavingSuffix).c_str());
            return Fail("Cannot write file ", sSide, side.nFailure);
        }
        ++nWritten;
    }
    for (const Side& side : sides) {
        const std::string sSide = sPath + side.sSuffix;
        if (std::rename((sSide + kSavingSuffix).c_str(), sSide.c_str()) != 0)
            return Fail("Cannot write file ", sSide, side.nFailure);
    }
    if (!w.Commit()) return Fail("Cannot write file ", sPath, -1);
    // The readable export is an extra: its result is ignored, and Save still returns 1.
    Export();
    return 1;
}

// Reads the rule file and then the five side files. A failure at any step returns before Swap, so
// the current rules stay in use. Returns -1 if the rule file cannot be opened, -3 for the word
// list, and -2 for damage or another side file.
int CQOB::Load(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    CBinReader r;
    if (!r.Open(sPath.c_str())) return Fail("Cannot read file ", sPath, -1);

    // Read into a fresh set, which replaces this one only when all is sound.
    CQOB fresh(m_sPath.c_str(), m_nQOB_ID);
    const std::string sDamaged = "Damaged rule file " + sPath;
    uint32_t nRules = 0;
    // Comparing by division avoids overflow and stops a damaged count from causing a huge
    // allocation in resize.
    if (!r.Read(nRules) || nRules > r.Left() / kRuleMinBytes) return Fail(sDamaged, -2);
    fresh.m_pRules.resize(nRules);
    for (_tRule& rule : fresh.m_pRules)
        if (!rule.Read(r)) return Fail(sDamaged, -2);
    // The count is kept beside the vector and must agree with its size, as CQOBAgent::LineMatch
    // checks rule indexes against it.
    fresh.m_nRuleCount = nRules;
    uint32_t nIndex = 0;
    if (!fresh.m_pIntArray->Read(r) || !fresh.m_pStaticStr->Read(r) || !r.Read(nIndex) ||
        nIndex > r.Left() / kIndexEntryMinBytes)
        return Fail(sDamaged, -2);
    fresh.m_nIndexItemCount = nIndex;
    fresh.m_pIndex.resize(nIndex);
    for (_tQOBIndex& entry : fresh.m_pIndex)
        if (!entry.Read(r)) return Fail(sDamaged, -2);
    // Bytes left over mean that the file does not have the expected layout, so they count as
    // damage.
    if (!r.AtEnd()) return Fail(sDamaged, -2);

    fresh.m_pDict.reset(new CPDAT(CPDAT::MODE_GBK));
    if (!fresh.m_pDict->Load((sPath + kDictSuffix).c_str())) return Fail("Cannot load file ", sPath + kDictSuffix, -2);
    fresh.m_pWordList.reset(new CWordList(false));
    if (!fresh.m_pWordList->Load((sPath + kWordListSuffix).c_str()))
        return Fail("Cannot load file ", sPath + kWordListSuffix, -3);
    fresh.m_pAttributeDict.reset(new CPDAT(CPDAT::MODE_GBK));
    if (!fresh.m_pAttributeDict->Load((sPath + kAttrDictSuffix).c_str()))
        return Fail("Cannot load file ", sPath + kAttrDictSuffix, -2);
    // This must come before IsValidLoad, which requires the default key ids to be 0 to 4.
    fresh.SetDefaultKeys(true);
    fresh.m_pAttributeWordList.reset(new CWordList(false));
    if (!fresh.m_pAttributeWordList->Load((sPath + kAttrListSuffix).c_str()))
        return Fail("Cannot load file ", sPath + kAttrListSuffix, -2);
    fresh.m_pAttriNameWordList.reset(new CWordList(false));
    if (!fresh.m_pAttriNameWordList->Load((sPath + kNameListSuffix).c_str()))
        return Fail("Cannot load file ", sPath + kNameListSuffix, -2);

    std::string sWhy;
    // References are checked before the rules are turned back into their text form and before the
    // set is swapped in.
    if (!fresh.IsValidLoad(sWhy)) return Fail(sDamaged + ": " + sWhy, -2);
    fresh.Knowledge2Org();
    fresh.RebuildCustomActions();
    Swap(fresh);
    // Swap leaves the build number out, so it keeps counting up on this object across loads.
    ++m_nBuild;
    ShareRuleWords(*this);
    return 1;
}

// Exchanges the rule content member by member; path, id and build number stay with their object. A
// new member that holds loaded content must be added here, or Load would keep the old one beside
// the new rules. Afterwards the temporary set owns the former content and releases it.
void CQOB::Swap(CQOB& o)
{
    std::swap(m_pIntArray, o.m_pIntArray);
    std::swap(m_pStaticStr, o.m_pStaticStr);
    std::swap(m_vecRule, o.m_vecRule);
    std::swap(m_nIndexItemCount, o.m_nIndexItemCount);
    std::swap(m_pDict, o.m_pDict);
    std::swap(m_pWordList, o.m_pWordList);
    std::swap(m_pIndex, o.m_pIndex);
    std::swap(m_pRules, o.m_pRules);
    std::swap(m_nRuleCount, o.m_nRuleCount);
    std::swap(m_pAttributeDict, o.m_pAttributeDict);
    std::swap(m_pAttributeWordList, o.m_pAttributeWordList);
    std::swap(m_pAttriNameWordList, o.m_pAttriNameWordList);
    std::swap(m_nDateKeyID, o.m_nDateKeyID);
    std::swap(m_nTableNameKeyID, o.m_nTableNameKeyID);
    std::swap(m_nSumKeyID, o.m_nSumKeyID);
    std::swap(m_nCountKeyID, o.m_nCountKeyID);
    std::swap(m_nMaxKeyID, o.m_nMaxKeyID);
    std::swap(m_mapCustomAction, o.m_mapCustomAction);
}

// Follows the references between rules, integer array, string pool, dictionaries and index, and
// stops at the first bad one with the reason in sWhy. The order matters: a list's range is tested
// before its entries are read through GetValue, and an index before it is used.
bool CQOB::IsValidLoad(std::string& sWhy) const
{
    const long long nWords = m_pDict->GetItemCount();
    const long long nAttributes = m_pAttributeDict->GetItemCount();
    const long long nInts = m_pIntArray->GetSize();
    const size_t nBytes = m_pStaticStr->m_nDataIndex;
    const char* const pStrings = m_pStaticStr->m_pData;
    auto fail = [&sWhy](const char* s) {
        sWhy = s;
        return false;
    };
    // Lists are half-open, with end one past the last entry, so start equal to end is a valid
    // empty list.
    auto range = [nInts](const _tIntArray& a) { return a.start >= 0 && a.start <= a.end && a.end <= nInts; };
    // Widening before the subtraction keeps the length from overflowing an int.
    auto length = [](const _tIntArray& a) { return static_cast<long long>(a.end) - a.start; };
    // A string offset names the start of a stored string.
    auto text = [nBytes, pStrings](long long n) {
        // Offset 0 begins the pool, and another offset must follow a zero byte. In a pool holding
        // "ab" and "cd", each with its terminator, 0 and 3 pass, while 1 and 4 point inside a
        // string and fail.
        return n >= 0 && static_cast<size_t>(n) < nBytes && (n == 0 || pStrings[n - 1] == 0);
    };
    // Attributes are stored as the bitwise complement of their id, so -1 is attribute 0 and -5 is
    // attribute 4. This keeps them apart from word ids and string offsets, which are not negative.
    auto attribute = [nAttributes](int v) { return v < 0 && static_cast<long long>(~v) < nAttributes; };
    auto value = [this](int i) { return m_pIntArray->GetValue(i); };

    // The index holds the words, one extra slot, then the attributes. With 100 words and 8
    // attributes it needs 109 entries, and attribute 0 stands at 101.
    if (static_cast<long long>(m_nIndexItemCount) != nWords + nAttributes + 1)
        return fail("the index does not fit the dictionaries");
    if (m_pWordList->GetItemCount() != nWords || m_pAttributeWordList->GetItemCount() != nAttributes ||
        m_pAttriNameWordList->GetItemCount() != nAttributes)
        return fail("the word lists do not fit the dictionaries");
    if (m_nDateKeyID != 0 || m_nTableNameKeyID != 1 || m_nSumKeyID != 2 || m_nCountKeyID != 3 || m_nMaxKeyID != 4)
        return fail("the default keys are missing");

    for (const _tRule& rule : m_pRules) {
        if (!text(rule.rule_no_id) || !text(rule.name_id) || !text(rule.knowledge.text_id))
            return fail("a rule text lies outside the string pool");
        // Ids below ACTION_COUNT are the built-in actions. From there on, the id minus
        // ACTION_COUNT is the offset of a name in the string pool.
        if (rule.action_id >= static_cast<unsigned int>(ACTION_COUNT) && !text(rule.action_id - ACTION_COUNT))
            return fail("an action name lies outside the string pool");
        // Fields work the same way, but the rest is an attribute id: FIELD_COUNT + 2 means
        // attribute 2.
        if (rule.field >= static_cast<unsigned int>(FIELD_COUNT) &&
            static_cast<long long>(rule.field) - FIELD_COUNT >= nAttributes)
            return fail("a field names no attribute");
        // Arguments and regular expressions are paired by position, so their lists must be equally
        // long.
        if (!range(rule.arguments_id) || !range(rule.RegExs_id) || !range(rule.keys_id) ||
            length(rule.arguments_id) != length(rule.RegExs_id))
            return fail("a rule's argument lists are damaged");
        for (int i = rule.arguments_id.start; i < rule.arguments_id.end; ++i)
            if (!(value(i) < 0 ? attribute(value(i)) : text(value(i)))) return fail("an argument is damaged");
        // An entry of -1 is accepted in place of a string offset.
        for (int i = rule.RegExs_id.start; i < rule.RegExs_id.end; ++i)
            if (value(i) != -1 && !text(value(i))) return fail("a regular expression is damaged");
        for (int i = rule.keys_id.start; i < rule.keys_id.end; ++i)
            if (!attribute(value(i))) return fail("a key name is damaged");
        for (const _tFieldID2KG& kg : rule.pField2KG)
            if (kg.field_name_id < -1 || kg.field_name_id >= nAttributes) return fail("a kgset field is damaged");
        const _tKnowledge& k = rule.knowledge;
        // There must be one step for each grid; the blocks of a grid are held to the same rule
        // below for repeats and steps.
        if (!range(k.steps) || length(k.steps) != k.grid_count) return fail("a rule's grid steps are damaged");
        for (const _tGrid& grid : k.grids) {
            if (!range(grid.repeats) || !range(grid.steps) || length(grid.repeats) != grid.blocks_count ||
                length(grid.steps) != grid.blocks_count)
                return fail("a grid's lists are damaged");
            for (const _tBlock& block : grid.blocks) {
                if (!range(block.elems)) return fail("a block's elements are damaged");
                // An element is either a complemented attribute id or a word id below the
                // dictionary's count.
                for (int i = block.elems.start; i < block.elems.end; ++i)
                    if (!(value(i) < 0 ? attribute(value(i)) : value(i) < nWords)) return fail("an element is damaged");
            }
        }
    }

    for (const _tQOBIndex& entry : m_pIndex) {
        for (const _tQOBIndexData& p : entry.pData) {
            if (p.knowledge_index < 0 || static_cast<size_t>(p.knowledge_index) >= m_pRules.size())
                return fail("a posting names no rule");
            const _tKnowledge& k = m_pRules[static_cast<size_t>(p.knowledge_index)].knowledge;
            // The grid index is tested before it selects a grid, and || stops at the first
            // failure.
            if (p.grid_index < 0 || p.grid_index >= k.grid_count || p.block_index < 0 ||
                p.block_index >= k.grids[static_cast<size_t>(p.grid_index)].blocks_count)
                return fail("a posting names no block");
            if (!range(p.skiplist)) return fail("a skip list is damaged");
            // Skip lists hold rule indexes, so each entry must name a rule that exists.
            for (int i = p.skiplist.start; i < p.skiplist.end; ++i)
                if (value(i) < 0 || static_cast<size_t>(value(i)) >= m_pRules.size())
                    return fail("a skip list names no rule");
        }
    }
    return true;
}

// Lists the compiled rules, not m_vecRule, followed by the index with its postings. The whole text
// is built in memory and then written in one piece.
int CQOB::Export(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    CBinWriter w;
    if (!w.Open(sPath.c_str())) return Fail("Failed open file ", sPath, -1);
    std::string sOut, sItem;
    for (size_t i = 0; i < m_pRules.size(); ++i) {
        _tRuleOrg org;
        Rule2Org(m_pRules[i], org, true);
        RuleOrg2XML(org, sItem, static_cast<int>(i));
        sOut += "No." + std::to_string(i) + "\t" + sItem + "\n";
    }
    sOut += "Indexing Data are as following:\n";
    // Before the first compile there is no dictionary, and the word count is taken as 0.
    const unsigned int nWords = m_pDict ? m_pDict->GetItemCount() : 0;
    for (size_t i = 0; i < m_pIndex.size(); ++i) {
        const _tQOBIndex& entry = m_pIndex[i];
        // Entries without a positive df are left out, so the numbers in the listing can have gaps.
        if (entry.df <= 0) continue;
        if (i < nWords) {
            sOut += "\nNo." + std::to_string(i) + " word=" + m_pWordList->GetWord(static_cast<int>(i)) + ": Rules are :\n";
        } else {
            // Undoes the index layout that IsValidLoad checks: with 100 words, entry 101 is
            // attribute 0, and the extra slot at 100 gives id -1.
            const int nId = static_cast<int>(i - nWords - 1);
            std::string sKey, sName;
            GetAttibuteName(nId, sKey, sName);
            sOut += "\nNo." + std::to_string(i) + " word=(id=" + std::to_string(nId) + ")" + sKey + "|" + sName +
                    ": Rules are :\n";
        }
        for (const _tQOBIndexData& p : entry.pData) {
            sOut += "Knowledge_ID=" + std::to_string(p.knowledge_index) + "\tGrid_ID=" + std::to_string(p.grid_index) +
                    "\tBlock_ID=" + std::to_string(p.block_index) + "\tBack_Word_Count=" + std::to_string(p.back_count) +
                    " SkipList(";
            for (int k = p.skiplist.start; k < p.skiplist.end; ++k) sOut += std::to_string(m_pIntArray->GetValue(k)) + " ";
            sOut += ")\n";
        }
    }
    if (!w.WriteBytes(sOut.data(), sOut.size()) || !w.Commit()) return Fail("Failed open file ", sPath, -1);
    return 1;
}

// Compiles the edited rules or puts the old ones back. The caller must copy m_vecRule before
// changing it and set m_bIsModified. On failure the flag is cleared, since the restored list has
// no pending edit.
bool CQOB::CommitEdit(const std::vector<_tRuleOrg>& vecBefore)
{
    if (Compile()) return true;
    m_vecRule = vecBefore;
    m_bIsModified = false;
    return false;
}

// The returned pointer refers to m_sResult, so it holds only until another call changes that
// string. With no rules the list stays a JSON null; the first append turns it into an array.
const char* CQOB::GetRuleListId()
{
    Json::Value list(Json::nullValue);
    for (const _tRuleOrg& rule : m_vecRule) {
        Json::Value item(Json::objectValue);
        item["no"] = rule.no;
        item["name"] = rule.name;
        list.append(item);
    }
    m_sResult = WriteJson2Str(list);
    return m_sResult.c_str();
}

const char* CQOB::GetItem(int nIndex)
{
    // An index out of range yields an empty string, not a null pointer.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecRule.size()) {
        m_sResult.clear();
        return m_sResult.c_str();
    }
    return RuleOrg2Json(m_vecRule[static_cast<size_t>(nIndex)], m_sResult);
}

// Rules behind the deleted one move down by one, so indexes a caller kept for them no longer fit.
// The result tells whether the edit compiled; the outcome of Save is not part of it.
int CQOB::DeleteItem(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecRule.size()) return -1;
    const std::vector<_tRuleOrg> vecBefore = m_vecRule;
    m_vecRule.erase(m_vecRule.begin() + nIndex);
    m_bIsModified = true;
    if (!CommitEdit(vecBefore)) return -1;
    Save();
    return 1;
}

// Returns the new rule's index, or the negative code of Json2RuleOrg if the text cannot be parsed.
// If an equal rule exists, nothing is added and that rule's index is returned.
int CQOB::AddItem(const char* sJson)
{
    _tRuleOrg rule;
    const int nParsed = Json2RuleOrg(sJson, rule);
    if (nParsed < 0) return nParsed;
    const int nSame = GetRuleIndex(rule);
    if (nSame >= 0) {
        // Called only to record the duplicate message, which is what tells this case from a real
        // addition; its return value is dropped.
        Fail(DuplicateMessage(rule, m_vecRule[static_cast<size_t>(nSame)]), 0);
        return nSame;
    }
    const std::vector<_tRuleOrg> vecBefore = m_vecRule;
    m_vecRule.push_back(std::move(rule));
    m_bIsModified = true;
    if (!CommitEdit(vecBefore)) return -1;
    Save();
    // The rule was appended, so its index is the last one.
    return static_cast<int>(m_vecRule.size()) - 1;
}

// Replaces the rule in place, so the other indexes stay valid. The text is parsed before the list
// is touched, and a parse error changes nothing.
int CQOB::EditItem(int nIndex, const char* sJson)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecRule.size()) return -1;
    _tRuleOrg rule;
    const int nParsed = Json2RuleOrg(sJson, rule);
    if (nParsed < 0) return nParsed;
    const std::vector<_tRuleOrg> vecBefore = m_vecRule;
    m_vecRule[static_cast<size_t>(nIndex)] = std::move(rule);
    m_bIsModified = true;
    if (!CommitEdit(vecBefore)) return -1;
    Save();
    return nIndex;
}

// Returns the action and field names in the order of their tables. The text lives in m_sResult,
// which the other JSON getters overwrite.
const char* CQOB::GetSysInfo()
{
    Json::Value root(Json::objectValue);
    for (const char* s : m_sActionStr) root["actions"].append(s);
    for (const char* s : m_sFieldStr) root["fields"].append(s);
    m_sResult = WriteJson2Str(root);
    return m_sResult.c_str();
}
