// Compilation of the text-form rules into pools, dictionaries and the
// inverted index; the way back to text form; rule-text renderers.

#include "QOB/QOB.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "Utility/Global.h"
#include "Utility/IntArray.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/PrivateDir.h"
#include "Utility/StaticStr.h"
#include "Utility/WordList.h"

namespace {

// SetDefaultKeys pairs these with its id fields by position, so both lists must keep the same
// order and length.
const char* const kDefaultKeys[] = {"single_date", "tablename", "sum", "count", "max"};

// Compilations feed the segmenter's one field dictionary.
std::mutex& CompileLock()
{
    // One mutex for all rule sets, not one per object, because the dictionary they feed is shared.
    // A function static is built on first use, and that is thread-safe.
    static std::mutex lock;
    return lock;
}

void SetError(const std::string& sMessage)
{
    // The global keeps just the latest message; earlier ones remain only where WriteError put
    // them.
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

bool StartsWithDigit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

}  // namespace

// What one compilation builds before it replaces the set's compiled form.
struct CQOBBuild {
    // The compiled rules hold ids and ranges that refer to these pools, so the pools and the rules
    // must replace the old ones together. Owning pointers let Compile move them without copying.
    std::unique_ptr<CIntArray> pInt{new CIntArray()};
    std::unique_ptr<CStaticStr> pStr{new CStaticStr()};
    std::unique_ptr<CPDAT> pDict{new CPDAT(CPDAT::MODE_GBK)};
    std::unique_ptr<CPDAT> pAttr{new CPDAT(CPDAT::MODE_GBK)};
    std::vector<std::string> vecWords;           // by word id
    std::vector<std::string> vecKeys, vecNames;  // by attribute id
    std::vector<char> vecNamed;                  // the name was written with "|"
    // Lower-case name to action id, where the id is ACTION_COUNT plus the string id of the name.
    std::map<std::string, int> mapCustomAction;
    std::string sUserDict;  // lines for the segmenter, GBK

    CQOBBuild()
    {
        // Opens both dictionaries for adding; Compile closes them with AddWordComplete before
        // anything looks words up.
        pDict->AddWordInit();
        pAttr->AddWordInit();
    }

    int Int(const std::vector<int>& vec, _tIntArray& range) { return pInt->GenerateIntList(vec, range); }
    unsigned int Str(const std::string& s)
    {
        const int n = pStr->AddString(s.c_str());
        // A failed add falls back to id 0. It must not stay negative, because a negative argument
        // value is read back as an attribute.
        return n < 0 ? 0u : static_cast<unsigned int>(n);
    }

    // Adds the key of an attribute text and keeps its two texts: an
    // explicit display name wins over the one a bare key implies.
    int Attribute(const std::string& sText, std::string* pRegex = nullptr)
    {
        std::string sKey, sName, sRegex;
        CQOB::ExtractAttribute(sText.c_str(), sKey, sName, sRegex);
        // The regex is handed out before the key is checked, so the caller gets it even when -1 is
        // returned.
        if (pRegex) *pRegex = sRegex;
        if (sKey.empty()) return -1;
        const int nId = pAttr->AddWord(sKey.c_str());
        if (nId < 0) return -1;
        const size_t i = static_cast<size_t>(nId);
        // The three vectors are indexed by attribute id and must grow together.
        if (vecKeys.size() <= i) {
            vecKeys.resize(i + 1);
            vecNames.resize(i + 1);
            vecNamed.resize(i + 1, 0);
        }
        // "key|" and "key|:{regex}" name nothing: a later name still wins.
        const size_t nBar = sText.find('|');
        const bool bExplicit =
            nBar != std::string::npos && nBar + 1 < sText.size() && sText.compare(nBar + 1, 2, ":{") != 0;
        if (vecKeys[i].empty()) vecKeys[i] = sKey;
        // After "sum" the name is the implied "sum". A later "sum|Total" is explicit and replaces
        // it, and a still later "sum|Amount" changes nothing, since the first explicit name is
        // kept.
        if (vecNames[i].empty() || (bExplicit && !vecNamed[i])) {
            vecNames[i] = sName;
            vecNamed[i] = bExplicit;
        }
        return nId;
    }

    int Word(const std::string& sWord)
    {
        const int nId = pDict->AddWord(sWord.c_str());
        if (nId < 0) return -1;
        const size_t i = static_cast<size_t>(nId);
        if (vecWords.size() <= i) vecWords.resize(i + 1);
        // The first spelling stored for an id is kept when the same id comes back.
        if (vecWords[i].empty()) vecWords[i] = sWord;
        return nId;
    }

    static std::unique_ptr<CWordList> List(const std::vector<std::string>& vecTexts)
    {
        std::unique_ptr<CWordList> pList(new CWordList(false));
        pList->AddWordInit();
        // The position in the vector is passed as the word's id, so skipping an empty entry does
        // not shift the ids after it.
        for (size_t i = 0; i < vecTexts.size(); ++i)
            if (!vecTexts[i].empty()) pList->AddWord(vecTexts[i].c_str(), static_cast<int>(i));
        pList->AddWordComplete();
        return pList;
    }
};

bool CQOB::ElementsAreWords(int nActionId)
{
    // Inside the generating range the elements are attributes, stored as complemented ids; outside
    // it they are ids in the word dictionary.
    return nActionId < ACTION_GENERATE_TUPLE || nActionId > ACTION_GENERATE_DATE;
}

// Splits "key|name:{regex}". For "date|Day:{[0-9]+}" the key is "date", the name "Day" and the
// regex "[0-9]+". A null text is treated as an empty one.
void CQOB::ExtractAttribute(const char* sText, std::string& sKey, std::string& sName, std::string& sRegex)
{
    const std::string s = sText ? sText : "";
    sRegex.clear();
    const size_t nBar = s.find('|');
    sKey = s.substr(0, nBar);
    // Without a bar the whole text is both key and name, and only the name loses its regex below:
    // "sum:{x}" keeps the key "sum:{x}" but gets the name "sum". Rule2Org depends on this.
    sName = nBar == std::string::npos ? s : s.substr(nBar + 1);
    const size_t nOpen = sName.find(":{");
    // The first '}' after ":{" ends the regex, so a regex cannot contain one. An unclosed ":{"
    // stays part of the name.
    const size_t nClose = nOpen == std::string::npos ? nOpen : sName.find('}', nOpen + 2);
    if (nClose != std::string::npos) {
        sRegex = sName.substr(nOpen + 2, nClose - nOpen - 2);
        sName.erase(nOpen);
    }
    // "key|" names nothing: the key shows as itself, as a bare key does (the
    // name list holds no empty entry).
    if (sName.empty()) sName = sKey;
}

void CQOB::Org2Knowledge()
{
    // A failed compilation leaves the flag set, so the next call tries again.
    if (m_bIsModified) Compile();
}

// Builds everything in a local CQOBBuild and moves it into the set only after the word file is
// written. A return of false therefore leaves the previous pools, rules and index in use.
bool CQOB::Compile()
{
    std::lock_guard<std::mutex> lock(CompileLock());
    // The words for the segmenter go through a private file, never one of a
    // fixed name in the working folder.
    CPrivateDir dir;
    FILE* fp = dir.Create() ? std::fopen(dir.File("qob_userdict.txt").c_str(), "wb") : nullptr;
    if (!fp) {
        SetError("Failed while opening file qob_userdict.txt");
        return false;
    }

    CQOBBuild build;
    // CompileRule and GetFieldId add to the build through this pointer. It refers to a local
    // object, so it must be null again before the function returns.
    m_pBuild = &build;
    // Entered first and bare, so these keys exist even if no rule uses them, while a display name
    // given by a rule can still replace the implied one.
    for (const char* sKey : kDefaultKeys) build.Attribute(sKey);
    std::vector<_tRule> vecRules(m_vecRule.size());
    for (size_t i = 0; i < m_vecRule.size(); ++i) CompileRule(m_vecRule[i], vecRules[i]);
    m_pBuild = nullptr;

    // fclose flushes what fwrite buffered, so its result counts as part of the write. It is tested
    // first, which closes the file even after a short write.
    const bool bWritten = std::fwrite(build.sUserDict.data(), 1, build.sUserDict.size(), fp) == build.sUserDict.size();
    if (std::fclose(fp) != 0 || !bWritten) {
        SetError("Failed while opening file qob_userdict.txt");
        return false;
    }
    // Both dictionaries must be complete before SetDefaultKeys and Indexing query them below.
    build.pDict->AddWordComplete();
    build.pAttr->AddWordComplete();

    // There is no failure return from here on. The pools go in before SetDefaultKeys and Indexing,
    // which read the members and not the build.
    m_pIntArray = std::move(build.pInt);
    m_pStaticStr = std::move(build.pStr);
    m_pDict = std::move(build.pDict);
    m_pWordList = CQOBBuild::List(build.vecWords);
    m_pAttributeDict = std::move(build.pAttr);
    m_pAttributeWordList = CQOBBuild::List(build.vecKeys);
    m_pAttriNameWordList = CQOBBuild::List(build.vecNames);
    m_pRules = std::move(vecRules);
    m_nRuleCount = static_cast<unsigned int>(m_pRules.size());
    // Custom action ids follow the new pool.
    for (size_t i = 0; i < m_vecRule.size(); ++i) m_vecRule[i].action_id = static_cast<int>(m_pRules[i].action_id);
    m_mapCustomAction = std::move(build.mapCustomAction);
    // With true the ids are looked up in the new dictionary; ids kept from an earlier compilation
    // would not fit it.
    SetDefaultKeys(true);
    Indexing();
    ++m_nBuild;

    // The file is read back while dir is still alive, and still under the lock.
    const unsigned int nImported = ImportUserDictGBK(dir.File("qob_userdict.txt").c_str(), false);
    std::printf("Successfully imported %u items from qob userdict.txt\n", nImported);
    m_bIsModified = false;
    return true;
}

// Turns one text rule into ids and ranges in the pools of the current build, so it may run only
// while Compile has m_pBuild set. Rule2Org is the way back.
void CQOB::CompileRule(const _tRuleOrg& org, _tRule& rule)
{
    CQOBBuild& b = *m_pBuild;
    int nAction = org.action_id;
    if (nAction >= ACTION_COUNT) {
        // Custom names enter the new pool once.
        std::string sName = GetActionStr(nAction), sLower = sName;
        // Only ASCII letters are folded, so the bytes of multi-byte characters stay as they are.
        for (char& c : sLower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // Names that differ only in case share one id and keep the spelling met first: with
        // "Notify" at string id 40, a later "notify" also becomes ACTION_COUNT + 40.
        auto it = b.mapCustomAction.find(sLower);
        if (it == b.mapCustomAction.end())
            it = b.mapCustomAction.emplace(sLower, ACTION_COUNT + static_cast<int>(b.Str(sName))).first;
        nAction = it->second;
    }
    rule.action_id = static_cast<unsigned int>(nAction);
    rule.rule_no_id = b.Str(org.no);
    rule.knowledge.text_id = b.Str(org.rule.text);
    rule.name_id = b.Str(org.name);
    rule.credit = org.credit;
    rule.frequency = org.frequency;
    rule.field = static_cast<unsigned int>(GetFieldId(org.sField.c_str()));
    b.Int(org.rule.vecSteps, rule.knowledge.steps);

    std::vector<int> vecArgs, vecRegex;
    for (const std::string& sArg : org.arguments) {
        std::string sRegex;
        int nValue = -1;
        // For these actions an argument that does not start with a digit names an attribute and is
        // stored as the complement of its id: id 6 becomes -7. The sign later tells it from a
        // string id.
        if (nAction >= 3 && nAction <= ACTION_GENERATE_DATE && !sArg.empty() && !StartsWithDigit(sArg)) {
            const int nId = b.Attribute(sArg, &sRegex);
            if (nId >= 0) nValue = ~nId;
        }
        if (nValue == -1) {
            std::string sText = sArg;
            sRegex.clear();
            const size_t nOpen = sText.find(":{");
            const size_t nClose = nOpen == std::string::npos ? nOpen : sText.find('}', nOpen + 2);
            if (nClose != std::string::npos) {
                // A plain text argument may carry a regex too: "abc:{x}" is stored as "abc" with
                // the regex "x".
                sRegex = sText.substr(nOpen + 2, nClose - nOpen - 2);
                sText.erase(nOpen);
            }
            nValue = static_cast<int>(b.Str(sText));
        }
        vecArgs.push_back(nValue);
        // One entry per argument, with -1 for no regex. The two lists must stay in step, because
        // Rule2Org finds the regex by the argument's position.
        vecRegex.push_back(sRegex.empty() ? -1 : static_cast<int>(b.Str(sRegex)));
    }
    b.Int(vecArgs, rule.arguments_id);
    b.Int(vecRegex, rule.RegExs_id);

    std::vector<int> vecKeys;
    for (const std::string& sKey : org.vecKeyname) {
        const int nId = b.Attribute(sKey);
        // A key without an id is dropped, so this list can be shorter than the rule's own.
        if (nId >= 0) vecKeys.push_back(~nId);
    }
    b.Int(vecKeys, rule.keys_id);

    rule.nField2KGCount = static_cast<unsigned int>(org.vecField2KG.size());
    rule.pField2KG.resize(org.vecField2KG.size());
    for (size_t i = 0; i < org.vecField2KG.size(); ++i) {
        // An empty field name gives -1 here, which Rule2Org turns back into an empty name.
        rule.pField2KG[i].field_name_id = b.Attribute(org.vecField2KG[i].field_name);
        std::memcpy(rule.pField2KG[i].type, org.vecField2KG[i].type, KG_FLAG_BYTES);
    }

    const bool bWords = ElementsAreWords(nAction);
    rule.knowledge.grid_count = static_cast<int>(org.rule.vecGrids.size());
    rule.knowledge.grids.resize(org.rule.vecGrids.size());
    for (size_t g = 0; g < org.rule.vecGrids.size(); ++g) {
        const _tGridOrg& gridOrg = org.rule.vecGrids[g];
        _tGrid& grid = rule.knowledge.grids[g];
        // Readers find a block's repeat and step at start + block index, so both lists have to
        // follow the order of the blocks.
        b.Int(gridOrg.vecRepeats, grid.repeats);
        b.Int(gridOrg.vecSteps, grid.steps);
        grid.is_selected = gridOrg.is_selected;
        grid.blocks_count = static_cast<int>(gridOrg.vecBlocks.size());
        grid.blocks.resize(gridOrg.vecBlocks.size());
        for (size_t k = 0; k < gridOrg.vecBlocks.size(); ++k) {
            const _tBlockOrg& blockOrg = gridOrg.vecBlocks[k];
            std::vector<int> vecElems;
            for (const std::string& sElem : blockOrg.vecElems) {
                if (bWords) {
                    const int nId = b.Word(sElem);
                    // A word repeated within one block is kept once, and skipping it here also
                    // avoids a second dictionary line.
                    if (nId < 0 || std::find(vecElems.begin(), vecElems.end(), nId) != vecElems.end()) continue;
                    vecElems.push_back(nId);
                    std::string sGBK;
                    UTF8ToANSI(sElem.c_str(), sGBK);
                    // A word with a space is bracketed, giving "[New York]" and a tab before QOB;
                    // others are written bare.
                    b.sUserDict += sGBK.find(' ') != std::string::npos ? "[" + sGBK + "]\tQOB\n" : sGBK + "\tQOB\n";
                } else {
                    const int nId = b.Attribute(sElem);
                    if (nId < 0) {
                        std::string sGBK;
                        UTF8ToANSI(sElem.c_str(), sGBK);
                        // The element is dropped and reported, but the rule and the compilation go
                        // on without it.
                        SetError(sGBK + " Is invalid attribute name");
                        continue;
                    }
                    // The complement, not a minus sign, keeps attribute 0 apart from word 0: it is
                    // stored as -1.
                    vecElems.push_back(~nId);
                }
            }
            grid.blocks[k].is_not = blockOrg.is_not;
            b.Int(vecElems, grid.blocks[k].elems);
        }
    }
}

// Built-in field names come first and take the ids below FIELD_COUNT; an attribute follows with
// its id shifted up, so attribute 3 is FIELD_COUNT + 3. Names of built-in fields match without
// regard to case.
int CQOB::GetFieldId(const char* sField)
{
    if (!sField || !*sField) return 0;
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (strcasecmp(sField, m_sFieldStr[i]) == 0) return i;
    int nId = -1;
    // While compiling, an unknown field is added to the new dictionary; at other times it is only
    // looked up.
    if (m_pBuild) {
        nId = m_pBuild->Attribute(sField);
    } else {
        std::string sKey, sName, sRegex;
        ExtractAttribute(sField, sKey, sName, sRegex);
        nId = GetKeyId(sKey.c_str());
    }
    // A name that cannot be resolved gives 0, the same as an empty field.
    return nId < 0 ? 0 : nId + FIELD_COUNT;
}

void CQOB::SetDefaultKeys(bool bLoad)
{
    // The order must match kDefaultKeys, and the loop below covers exactly these five.
    int* const pIds[] = {&m_nDateKeyID, &m_nTableNameKeyID, &m_nSumKeyID, &m_nCountKeyID, &m_nMaxKeyID};
    for (size_t i = 0; i < 5; ++i) {
        // Only a call with false during a compilation adds the keys. Otherwise they are looked up,
        // and the id is -1 when there is no dictionary yet.
        if (!bLoad && m_pBuild)
            *pIds[i] = m_pBuild->Attribute(kDefaultKeys[i]);
        else
            *pIds[i] = GetKeyId(kDefaultKeys[i]);
    }
}

void CQOB::Knowledge2Org()
{
    // Emptied before resizing so that every entry starts fresh and nothing of the old text rules
    // remains.
    m_vecRule.clear();
    m_vecRule.resize(m_pRules.size());
    for (size_t i = 0; i < m_pRules.size(); ++i) Rule2Org(m_pRules[i], m_vecRule[i], true);
}

// With bFull the text can be compiled again: it carries display names, regexes and grids. Without
// it, attributes show their key alone and the grids stay empty, leaving just the rule text.
void CQOB::Rule2Org(const _tRule& rule, _tRuleOrg& org, bool bFull)
{
    org.no = m_pStaticStr->GetStr(static_cast<int>(rule.rule_no_id));
    org.name = m_pStaticStr->GetStr(static_cast<int>(rule.name_id));
    org.credit = rule.credit;
    org.frequency = rule.frequency;
    org.action_id = static_cast<int>(rule.action_id);
    // Undoes the shift made by GetFieldId: values from FIELD_COUNT up are attribute ids.
    org.sField = rule.field < static_cast<unsigned int>(FIELD_COUNT)
                     ? std::string(m_sFieldStr[rule.field])
                     : AttributeText(static_cast<int>(rule.field) - FIELD_COUNT, bFull);

    org.arguments.clear();
    org.arguments.reserve(static_cast<size_t>(rule.arguments_id.end - rule.arguments_id.start));
    for (int i = rule.arguments_id.start; i < rule.arguments_id.end; ++i) {
        std::string sArg = ArgumentText(m_pIntArray->GetValue(i), bFull);
        // Same position in the parallel regex list. A list shorter than the arguments counts as no
        // regex.
        const int nRegexAt = rule.RegExs_id.start + (i - rule.arguments_id.start);
        const int nRegex = nRegexAt < rule.RegExs_id.end ? m_pIntArray->GetValue(nRegexAt) : -1;
        if (bFull && nRegex >= 0) {
            // A bare key keeps its regex in its own text.
            const std::string sSuffix = std::string(":{") + m_pStaticStr->GetStr(nRegex) + "}";
            // The key of a bare "sum:{x}" already ends in ":{x}", so nothing is added and the text
            // comes back unchanged.
            if (sArg.size() < sSuffix.size() || sArg.compare(sArg.size() - sSuffix.size(), sSuffix.size(), sSuffix) != 0) {
                // Without a "|" the regex would read back as part of the key.
                const int nValue = m_pIntArray->GetValue(i);
                // With key "sum", name "sum" and regex "x", AttributeText gives only "sum".
                // Writing "sum|sum:{x}" keeps the key free of the regex when it is compiled again.
                if (nValue < 0 && sArg.find('|') == std::string::npos) {
                    std::string sKey, sName;
                    GetAttibuteName(~nValue, sKey, sName);
                    sArg += "|" + sName;
                }
                sArg += sSuffix;
            }
        }
        org.arguments.push_back(sArg);
    }

    org.vecField2KG.clear();
    for (const _tFieldID2KG& kg : rule.pField2KG) {
        _tField2KG entry;
        entry.field_name = kg.field_name_id >= 0 ? AttributeText(kg.field_name_id, bFull) : std::string();
        std::memcpy(entry.type, kg.type, KG_FLAG_BYTES);
        org.vecField2KG.push_back(entry);
    }
    org.vecKeyname.clear();
    for (int i = rule.keys_id.start; i < rule.keys_id.end; ++i)
        org.vecKeyname.push_back(ArgumentText(m_pIntArray->GetValue(i), bFull));

    // Replaced as a whole, so grids from an earlier use of org are gone even when the short form
    // returns below.
    org.rule = _tKnowledgeOrg();
    org.rule.text = m_pStaticStr->GetStr(static_cast<int>(rule.knowledge.text_id));
    if (!bFull) return;
    m_pIntArray->GetVector(rule.knowledge.steps, org.rule.vecSteps);
    org.rule.vecGrids.resize(rule.knowledge.grids.size());
    for (size_t g = 0; g < rule.knowledge.grids.size(); ++g) {
        const _tGrid& grid = rule.knowledge.grids[g];
        _tGridOrg& gridOrg = org.rule.vecGrids[g];
        m_pIntArray->GetVector(grid.steps, gridOrg.vecSteps);
        m_pIntArray->GetVector(grid.repeats, gridOrg.vecRepeats);
        gridOrg.is_selected = grid.is_selected;
        gridOrg.vecBlocks.resize(grid.blocks.size());
        for (size_t k = 0; k < grid.blocks.size(); ++k) {
            const _tBlock& block = grid.blocks[k];
            _tBlockOrg& blockOrg = gridOrg.vecBlocks[k];
            blockOrg.is_not = block.is_not;
            blockOrg.vecElems.reserve(static_cast<size_t>(block.elems.end - block.elems.start));
            for (int i = block.elems.start; i < block.elems.end; ++i)
                blockOrg.vecElems.push_back(ElementText(m_pIntArray->GetValue(i)));
        }
    }
}

std::string CQOB::AttributeText(int nAttributeId, bool bFull) const
{
    if (!m_pAttributeWordList || nAttributeId < 0) return std::string();
    std::string sKey = m_pAttributeWordList->GetWord(nAttributeId);
    if (!bFull || !m_pAttriNameWordList) return sKey;
    const std::string sName = m_pAttriNameWordList->GetWord(nAttributeId);
    std::string sBareKey, sImplied, sRegex;
    // The name is written only when it differs from what the bare key would imply: "sum" with
    // "Total" gives "sum|Total", while "sum" with "sum" stays "sum".
    ExtractAttribute(sKey.c_str(), sBareKey, sImplied, sRegex);
    if (sName != sImplied) sKey += "|" + sName;
    return sKey;
}

std::string CQOB::ElementText(int nValue) const
{
    // The sign chooses the pool: negative values are complemented attribute ids, the others word
    // ids.
    if (nValue < 0) return AttributeText(~nValue, true);
    return m_pWordList ? m_pWordList->GetWord(nValue) : "";
}

std::string CQOB::ArgumentText(int nValue, bool bFull) const
{
    // Like ElementText, but the values from 0 up are string ids, not word ids.
    if (nValue < 0) return AttributeText(~nValue, bFull);
    return m_pStaticStr->GetStr(nValue);
}

int CQOB::GetKeyId(const char* sKey) const
{
    // Returns -1 when no dictionary has been built. The text must be the key alone, without a
    // display name.
    if (!m_pAttributeDict || !sKey) return -1;
    return m_pAttributeDict->Find(sKey);
}

void CQOB::GetAttibuteName(int nAttributeId, std::string& sKey, std::string& sName) const
{
    sKey = m_pAttributeWordList ? m_pAttributeWordList->GetWord(nAttributeId) : "";
    sName = m_pAttriNameWordList ? m_pAttriNameWordList->GetWord(nAttributeId) : "";
}

// Takes a position in the integer pool, not a string id. The result is null when the value there
// is an attribute.
const char* CQOB::GetStr(int nIntIndex) const
{
    const int nValue = m_pIntArray->GetValue(nIntIndex);
    return nValue < 0 ? nullptr : m_pStaticStr->GetStr(nValue);
}

std::string CQOB::GetArgument(int nIntIndex, bool bFull) const
{
    return ArgumentText(m_pIntArray->GetValue(nIntIndex), bFull);
}

int CQOB::GetBlockStrVector(const _tBlock& block, std::vector<std::string>& vecElems) const
{
    vecElems.clear();
    for (int i = block.elems.start; i < block.elems.end; ++i) {
        const int nValue = m_pIntArray->GetValue(i);
        // An attribute element yields an empty string and is not left out, so positions and the
        // count match the block's elements.
        vecElems.push_back(nValue >= 0 && m_pWordList ? m_pWordList->GetWord(nValue) : "");
    }
    return static_cast<int>(vecElems.size());
}

std::string CQOB::GetBlockStr(const _tBlock& block) const
{
    std::vector<std::string> vecElems;
    for (int i = block.elems.start; i < block.elems.end; ++i) vecElems.push_back(ElementText(m_pIntArray->GetValue(i)));
    return RenderBlock(vecElems, block.is_not != 0);
}

// Writes a grid back in rule syntax. Blocks A and B with repeats 1 and 3 and a step of 2 between
// them give "{A+2+B3}".
std::string CQOB::GetGridStr(const _tGrid& grid) const
{
    std::string s = "{";
    for (size_t k = 0; k < grid.blocks.size(); ++k) {
        s += GetBlockStr(grid.blocks[k]);
        const int nRepeat = m_pIntArray->GetValue(grid.repeats.start + static_cast<int>(k));
        // A repeat of 1 is the default and stays unwritten, while 0 has to be written to be told
        // from it.
        if (nRepeat >= 2 || nRepeat == 0) s += std::to_string(nRepeat);
        if (k + 1 < grid.blocks.size()) {
            const int nStep = m_pIntArray->GetValue(grid.steps.start + static_cast<int>(k));
            if (nStep >= 2) s += "+" + std::to_string(nStep);
            s += "+";
        }
    }
    s += "}";
    if (grid.is_selected) s += "s";
    return s;
}

std::string CQOB::GetKnowledgeStr(const _tKnowledge& knowledge) const
{
    std::string s;
    for (size_t g = 0; g < knowledge.grids.size(); ++g) {
        s += GetGridStr(knowledge.grids[g]);
        if (g + 1 < knowledge.grids.size()) {
            // The step stands between two grids, so the one stored for the last grid is not shown.
            const int nStep = m_pIntArray->GetValue(knowledge.steps.start + static_cast<int>(g));
            if (nStep >= 2) s += "+" + std::to_string(nStep);
            s += "+";
        }
    }
    return s;
}

// ---- index ----

void CQOB::GetRuleTermIDVector(int nRuleIndex, std::vector<int>& vecTermID) const
{
    // Appends without clearing, so callers pass an empty vector. Elements of negated blocks are
    // included, in the order of grids and blocks.
    if (nRuleIndex < 0 || static_cast<size_t>(nRuleIndex) >= m_pRules.size()) return;
    for (const _tGrid& grid : m_pRules[static_cast<size_t>(nRuleIndex)].knowledge.grids)
        for (const _tBlock& block : grid.blocks)
            for (int i = block.elems.start; i < block.elems.end; ++i) vecTermID.push_back(m_pIntArray->GetValue(i));
}

namespace {

bool IsSubsequence(const std::vector<int>& a, const std::vector<int>& b)
{
    // One pass over b, moving on in a at each match: [2, 5] is found in [2, 3, 5], but [5, 2] is
    // not. An empty a is part of anything.
    size_t i = 0;
    for (size_t j = 0; j < b.size() && i < a.size(); ++j)
        if (a[i] == b[j]) ++i;
    return i == a.size();
}

}  // namespace

// Rule a is part of b when the actions are equal, a has no more grids than b, and a's terms appear
// in b in the same order. Two distinct rules with equal terms are part of each other; a rule is
// never part of itself.
bool CQOB::IsPartOfRule(int a, int b) const
{
    const size_t n = m_pRules.size();
    if (a == b || a < 0 || b < 0 || static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n) return false;
    const _tRule& ra = m_pRules[static_cast<size_t>(a)];
    const _tRule& rb = m_pRules[static_cast<size_t>(b)];
    if (ra.knowledge.grid_count > rb.knowledge.grid_count || ra.action_id != rb.action_id) return false;
    std::vector<int> va, vb;
    GetRuleTermIDVector(a, va);
    GetRuleTermIDVector(b, vb);
    return IsSubsequence(va, vb);
}

// Moves a containing rule ahead of one it contains and notes the contained rule in its skip list.
// Pairs are compared one by one, which is why the cached terms and signatures matter for long
// lists.
void CQOB::ComputeSkipList(std::vector<_tQOBIndexData>& p)
{
    auto partOf = [this](int a, int b) {
        if (m_vecTermCache.empty()) return IsPartOfRule(a, b);
        const size_t i = static_cast<size_t>(a), j = static_cast<size_t>(b);
        const _tRule& ra = m_pRules[i];
        const _tRule& rb = m_pRules[j];
        // The signatures reject most pairs: a value of a missing from b.
        return a != b && (m_vecTermSignature[i] & ~m_vecTermSignature[j]) == 0 && ra.action_id == rb.action_id &&
               ra.knowledge.grid_count <= rb.knowledge.grid_count && IsSubsequence(m_vecTermCache[i], m_vecTermCache[j]);
    };
    auto addOnce = [](std::vector<int>& v, int n) {
        // A rule can have several postings in one list, so the same index may turn up more than
        // once.
        if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
    };
    // Each posting's rule signature, moved with it (all bits set: unknown).
    std::vector<uint64_t> sig(p.size(), ~uint64_t(0));
    if (!m_vecTermSignature.empty())
        for (size_t k = 0; k < p.size(); ++k) sig[k] = m_vecTermSignature[static_cast<size_t>(p[k].knowledge_index)];
    std::vector<std::vector<int>> work(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        for (size_t j = i; j < p.size(); ++j) {
            // A bit set in one signature and clear in the other proves that a term is missing
            // there. The reverse proves nothing, so partOf still decides.
            const bool bMaybeAB = (sig[i] & ~sig[j]) == 0, bMaybeBA = (sig[j] & ~sig[i]) == 0;
            if (!bMaybeAB && !bMaybeBA) continue;
            const int a = p[i].knowledge_index, b = p[j].knowledge_index;
            if (bMaybeAB && partOf(a, b)) {
                // Rule a goes into b's list at j, and the swap then takes b and its list to i.
                // Posting, list and signature must move together, or the later comparisons would
                // mix up rules.
                addOnce(work[j], a);
                std::swap(p[i], p[j]);
                std::swap(work[i], work[j]);
                std::swap(sig[i], sig[j]);
            } else if (bMaybeBA && partOf(b, a)) {
                addOnce(work[i], b);
            }
        }
    }
    // Written at the end, once the postings and their lists have stopped moving.
    for (size_t i = 0; i < p.size(); ++i) m_pIntArray->GenerateIntList(work[i], p[i].skiplist);
}

void CQOB::Indexing()
{
    const int nWords = m_pDict ? static_cast<int>(m_pDict->GetItemCount()) : 0;
    const int nAttributes = m_pAttributeDict ? static_cast<int>(m_pAttributeDict->GetItemCount()) : 0;
    // Word ids use the first slots and attribute id n uses nWords + n + 1. With 100 words,
    // attribute 3 is stored as -4 and lands in slot 104.
    m_nIndexItemCount = static_cast<unsigned int>(nWords + nAttributes + 1);
    std::vector<std::vector<_tQOBIndexData>> lists(m_nIndexItemCount);

    // Both caches serve ComputeSkipList during this call and are emptied at the end, since they
    // would not match a later rule set.
    m_vecTermCache.assign(m_pRules.size(), std::vector<int>());
    m_vecTermSignature.assign(m_pRules.size(), 0);
    for (size_t r = 0; r < m_pRules.size(); ++r) {
        const _tRule& rule = m_pRules[r];
        GetRuleTermIDVector(static_cast<int>(r), m_vecTermCache[r]);
        // The multiplication wraps at 32 bits and the shift keeps the top six, giving a bit from 0
        // to 63. Different terms may share a bit, so a signature can rule a pair out but not
        // confirm it.
        for (int v : m_vecTermCache[r]) m_vecTermSignature[r] |= uint64_t(1) << (static_cast<unsigned int>(v) * 2654435761u >> 26);
        // A generating rule is indexed on its selected grids; one without any
        // would never be proposed, so all its grids are indexed then.
        bool bSelectedOnly = !ElementsAreWords(static_cast<int>(rule.action_id));
        if (bSelectedOnly)
            bSelectedOnly = std::any_of(rule.knowledge.grids.begin(), rule.knowledge.grids.end(),
                                        [](const _tGrid& g) { return g.is_selected != 0; });
        long long nUnits = 0;  // repeat counts and steps are whatever the rule text says
        for (size_t j = 0; j < rule.knowledge.grids.size(); ++j) {
            const _tGrid& grid = rule.knowledge.grids[j];
            const int nGridStep = m_pIntArray->GetValue(rule.knowledge.steps.start + static_cast<int>(j));
            if (bSelectedOnly && !grid.is_selected) {
                nUnits += nGridStep;
                continue;
            }
            for (size_t k = 0; k < grid.blocks.size(); ++k) {
                const _tBlock& block = grid.blocks[k];
                // A negated block gets no posting, as its words must not propose the rule, but its
                // repeat and step still count below.
                if (!block.is_not) {
                    for (int e = block.elems.start; e < block.elems.end; ++e) {
                        const int v = m_pIntArray->GetValue(e);
                        const long long nSlot = v >= 0 ? v : static_cast<long long>(nWords) + ~v + 1;
                        if (nSlot < 0 || nSlot >= static_cast<long long>(m_nIndexItemCount)) continue;
                        _tQOBIndexData posting;
                        posting.knowledge_index = static_cast<int>(r);
                        posting.grid_index = static_cast<int>(j);
                        posting.block_index = static_cast<int>(k);
                        // The units that come before this block in the rule. With repeats 1 and 3
                        // and a step of 2 between them, the first block gets 0 and the second 1 +
                        // 2 = 3. Larger sums are capped to fit an int.
                        posting.back_count = static_cast<int>(std::min<long long>(nUnits, INT_MAX));
                        lists[static_cast<size_t>(nSlot)].push_back(posting);
                    }
                }
                const int nRepeat = m_pIntArray->GetValue(grid.repeats.start + static_cast<int>(k));
                // A repeat of 0 counts as one unit.
                nUnits += nRepeat == 0 ? 1 : nRepeat;
                const int nStep = m_pIntArray->GetValue(grid.steps.start + static_cast<int>(k));
                // Steps of 0 and 1 mean direct succession and add nothing.
                if (nStep >= 2) nUnits += nStep;
            }
            if (nGridStep >= 2) nUnits += nGridStep;
        }
    }

    m_pIndex.assign(m_nIndexItemCount, _tQOBIndex());
    for (size_t s = 0; s < lists.size(); ++s) {
        if (lists[s].size() >= 2) ComputeSkipList(lists[s]);
        // The count is taken before the list is moved away on the next line.
        m_pIndex[s].df = static_cast<int>(lists[s].size());
        m_pIndex[s].pData = std::move(lists[s]);
    }
    m_vecTermCache.clear();
    m_vecTermSignature.clear();
}
