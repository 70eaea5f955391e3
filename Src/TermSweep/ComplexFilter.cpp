/*
 * Turns rules over keywords, such as a;b+c-d, into id lists, stores them in a file and finds the
 * rules that a text's keyword hits fulfil. ImportLine parses rule texts into
 * m_vecComplexFilterOrg; Org2Data then replaces words by dictionary ids, so the dictionaries must
 * be complete by that time. All id lists lie in one integer pool, and rules and the keyword index
 * refer to them by ranges. Save writes this form and Load reads it back after checking it, while
 * Export rebuilds the word form. Filter goes from hit ids through the index to candidate rules and
 * tests each in full.
 */
#include "TermSweep/ComplexFilter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "Utility/BinaryFile.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/WordList.h"

namespace {

// Braces only separate words and do not nest: {a;b}+{c} parses the same as a;b+c.
bool IsWordSeparator(char c) { return c == ';' || c == '{' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Ranges are half-open, start included and end not, so start equal to end is an empty list and is
// accepted, even at the pool's very end.
bool IsInPool(const _tIntArray& range, int32_t nPoolSize)
{
    return range.start >= 0 && range.start <= range.end && range.end <= nPoolSize;
}

}  // namespace

// sCommFile is a prefix and gets no separator: data/ gives data/ComplexFilter.dat, and null gives
// the bare file name.
CComplexFilter::CComplexFilter(const char* sCommFile)
    : m_pIntArray(new CIntArray()),
      m_sFilename(std::string(sCommFile ? sCommFile : "") + "ComplexFilter.dat"),
      m_pRuleStr(new CStaticStr())
{
}

// Returns 0 for a text without a plus sign, which is no complex rule, and 1 otherwise. For a;b+c-d
// the first plus closes the group {a, b}, the minus closes {c}, and d goes to NotCondition. A
// match then needs a or b, and also c, and no d.
int CComplexFilter::ImportLine(const char* sRule, const char* sClass, int nWeight)
{
    // '+' is never the second byte of a GBK character.
    if (!sRule || !std::strchr(sRule, '+')) return 0;
    // A rule text imported again keeps the class and weight of its first import.
    for (const _tComplexFilterOrig& rule : m_vecComplexFilterOrg)
        if (rule.sRule == sRule) return 1;

    _tComplexFilterOrig rule;
    std::vector<std::string> vecGroup;
    std::string sWord;
    char cSign = '+';
    // Remembers a word already ended by a separator: in a; +b the word buffer is empty at the plus
    // sign, yet the segment must still be closed there.
    bool bSegmentHasWord = false;
    auto endWord = [&]() {
        if (sWord.empty()) return;
        m_vecKeywords.push_back(sWord);
        (cSign == '+' ? vecGroup : rule.NotCondition).push_back(sWord);
        sWord.clear();
        bSegmentHasWord = true;
    };
    auto endSegment = [&]() {
        endWord();
        // In a segment after a minus sign the words went to NotCondition and vecGroup is empty, so
        // no AND group is added.
        if (!vecGroup.empty()) rule.vecAndConditions.push_back(std::move(vecGroup));
        vecGroup.clear();
    };
    // Separators are read per character: a GBK trail byte may equal '{' or '}'.
    for (const char* p = sRule; *p;) {
        // A high byte right before the closing NUL is taken as a single byte, so the loop never
        // steps past the end of the text.
        const bool bPair = (static_cast<unsigned char>(*p) & 0x80) && p[1];
        if (bPair) {
            sWord.append(p, 2);
            p += 2;
            continue;
        }
        if (*p == '+' || *p == '-') {
            // A sign with no word before it since the last sign is skipped.
            if (bSegmentHasWord || !sWord.empty()) {
                endSegment();
                cSign = *p;
                bSegmentHasWord = false;
            }
        } else if (IsWordSeparator(*p)) {
            endWord();
        } else {
            sWord += *p;
        }
        ++p;
    }
    endSegment();
    rule.sRule = sRule;
    rule.sClass = sClass ? sClass : "";
    rule.weight = nWeight;
    m_vecComplexFilterOrg.push_back(std::move(rule));
    return 1;
}

// Words become ids in ascending order, the order Read demands of every list; without a dictionary
// each word becomes -1.
int CComplexFilter::GenerateIntList(const std::vector<std::string>& vecWords, _tIntArray& range, CPDAT* pDict)
{
    std::vector<int> vecIDs;
    vecIDs.reserve(vecWords.size());
    for (const std::string& sWord : vecWords) vecIDs.push_back(pDict ? pDict->Find(sWord.c_str()) : -1);
    std::sort(vecIDs.begin(), vecIDs.end());
    return m_pIntArray->GenerateIntList(vecIDs, range);
}

// Fills the pool in two stages, first each rule's lists and then one list of rules per keyword id.
// The index lists must wait until the last rule is done, because the scan for a rule's ids runs up
// to the pool's current end.
int CComplexFilter::Org2Data(CPDAT* pKeyDict, CPDAT* pClassDict)
{
    m_nIDCount = pKeyDict ? static_cast<int32_t>(pKeyDict->GetItemCount()) : 0;
    std::vector<std::vector<int>> vecRulesOfID(static_cast<size_t>(m_nIDCount));
    m_pComplexFilterData.assign(m_vecComplexFilterOrg.size(), _tComplexFilterData());
    for (size_t i = 0; i < m_vecComplexFilterOrg.size(); ++i) {
        const _tComplexFilterOrig& org = m_vecComplexFilterOrg[i];
        _tComplexFilterData& rule = m_pComplexFilterData[i];
        rule.rulestr_id = m_pRuleStr->AddString(org.sRule.c_str());
        const int nClass = pClassDict ? pClassDict->Find(org.sClass.c_str()) : -1;
        // An id of -1 is stored as 255, the one value that Read accepts whatever the number of
        // classes.
        rule.class_id = static_cast<unsigned char>(nClass & 0xFF);
        rule.weight = org.weight;
        // The NOT list goes in before the AND lists: its start marks where this rule's ids begin
        // for the loop below.
        GenerateIntList(org.NotCondition, rule.NotCondition, pKeyDict);
        rule.nAndSize = static_cast<int32_t>(org.vecAndConditions.size());
        rule.pAndConditions.assign(org.vecAndConditions.size(), _tIntArray());
        for (size_t g = 0; g < org.vecAndConditions.size(); ++g)
            GenerateIntList(org.vecAndConditions[g], rule.pAndConditions[g], pKeyDict);
        // The NOT list and the AND lists of the rule lie together at the pool's end.
        for (int32_t j = rule.NotCondition.start; j < m_pIntArray->GetSize(); ++j) {
            const int nID = m_pIntArray->GetValue(j);
            if (nID >= 0 && nID < m_nIDCount) vecRulesOfID[nID].push_back(static_cast<int>(i));
        }
    }
    m_pIndex.assign(static_cast<size_t>(m_nIDCount), _tIntArray());
    for (int32_t nID = 0; nID < m_nIDCount; ++nID) m_pIntArray->GenerateIntList(vecRulesOfID[nID], m_pIndex[nID]);
    return 1;
}

int CComplexFilter::Save() { return Save(m_sFilename.c_str()); }

// The order of the fields is the file format, and Read must take them in the same order. A file
// that cannot be opened and one that cannot be committed give the same message.
int CComplexFilter::Save(const char* sFilename)
{
    CBinWriter writer;
    bool bOk = writer.Open(sFilename);
    if (bOk) {
        writer.Write(static_cast<uint32_t>(m_pComplexFilterData.size()));
        for (const _tComplexFilterData& rule : m_pComplexFilterData) {
            writer.Write(rule.nAndSize);
            for (const _tIntArray& range : rule.pAndConditions) {
                writer.Write(range.start);
                writer.Write(range.end);
            }
            writer.Write(rule.NotCondition.start);
            writer.Write(rule.NotCondition.end);
            writer.Write(rule.class_id);
            writer.Write(rule.weight);
            writer.Write(rule.rulestr_id);
        }
        writer.Write(m_nIDCount);
        for (const _tIntArray& range : m_pIndex) {
            writer.Write(range.start);
            writer.Write(range.end);
        }
        m_pIntArray->Write(writer);
        m_pRuleStr->Write(writer);
        bOk = writer.Commit();
    }
    if (bOk) return 1;
    FailWithHostText("Failed open file ", sFilename ? sFilename : "");
    return 0;
}

// Returns 0 for a missing file as well as for a bad one; only m_bDamaged tells them apart, set
// when the file exists but Read refuses it. A negative count skips the comparison with that list's
// size.
int CComplexFilter::Load(int nKeywordCount, int nClassCount)
{
    m_bDamaged = false;
    struct stat st;
    if (stat(m_sFilename.c_str(), &st) != 0) {
        g_sLastErrorMessage.SetWithHostText("Failed open file ", m_sFilename);
        WriteLog(g_sLastErrorMessage.str());
        return 0;
    }
    if (Read(m_sFilename, nKeywordCount, nClassCount)) return 1;
    m_bDamaged = true;
    FailWithHostText("Damaged complex rule file ", m_sFilename);
    return 0;
}

// Reads into local objects and moves them into the members after the last check, so a refused file
// leaves the rules in use as they were.
bool CComplexFilter::Read(const std::string& sPath, int nKeywordCount, int nClassCount)
{
    CBinReader reader;
    if (!reader.Open(sPath.c_str())) return false;
    uint32_t nRules = 0;
    // A rule record has at least 21 bytes.
    if (!reader.Read(nRules) || nRules > reader.Left() / 21) return false;
    std::vector<_tComplexFilterData> vecRules(nRules);
    for (_tComplexFilterData& rule : vecRules) {
        int32_t nAnd = 0;
        if (!reader.ReadCount(nAnd, sizeof(_tIntArray))) return false;
        rule.nAndSize = nAnd;
        rule.pAndConditions.resize(static_cast<size_t>(nAnd));
        for (_tIntArray& range : rule.pAndConditions)
            if (!reader.Read(range.start) || !reader.Read(range.end)) return false;
        if (!reader.Read(rule.NotCondition.start) || !reader.Read(rule.NotCondition.end) ||
            !reader.Read(rule.class_id) || !reader.Read(rule.weight) || !reader.Read(rule.rulestr_id))
            return false;
        if (nClassCount >= 0 && rule.class_id != 255 && rule.class_id >= nClassCount) return false;
    }
    int32_t nIDs = 0;
    if (!reader.ReadCount(nIDs, sizeof(_tIntArray))) return false;
    // The index has one list per keyword id, so a different count means the file belongs to
    // another keyword list.
    if (nKeywordCount >= 0 && nIDs != nKeywordCount) return false;
    std::vector<_tIntArray> vecIndex(static_cast<size_t>(nIDs));
    for (_tIntArray& range : vecIndex)
        if (!reader.Read(range.start) || !reader.Read(range.end)) return false;
    std::unique_ptr<CIntArray> pPool(new CIntArray());
    std::unique_ptr<CStaticStr> pTexts(new CStaticStr());
    if (!pPool->Read(reader) || !pTexts->Read(reader) || !reader.AtEnd()) return false;

    // Every range inside the pool, every id list ascending with ids the index
    // covers, every text offset on a NUL-terminated text of the pool.
    const int32_t nPool = pPool->GetSize();
    // Ids must lie from nLow up to but not including nHigh. Equal neighbours pass, since Org2Data
    // can list a rule twice under one word.
    auto listOk = [&](const _tIntArray& range, int32_t nLow, int32_t nHigh) {
        if (!IsInPool(range, nPool)) return false;
        for (int32_t j = range.start; j < range.end; ++j) {
            const int32_t v = pPool->m_pData[j];
            if (v < nLow || v >= nHigh || (j > range.start && v < pPool->m_pData[j - 1])) return false;
        }
        return true;
    };
    const size_t nTextBytes = pTexts->m_nDataIndex;
    // With a NUL as the last byte, reading a text from any offset inside the pool stops inside it.
    if (nTextBytes > 0 && pTexts->m_pData[nTextBytes - 1] != '\0') return false;
    for (const _tComplexFilterData& rule : vecRules) {
        // Word lists may hold -1, for a word without an id; the index lists below may not, as
        // their entries are rule numbers.
        if (!listOk(rule.NotCondition, -1, nIDs)) return false;
        for (const _tIntArray& range : rule.pAndConditions)
            if (!listOk(range, -1, nIDs)) return false;
        if (rule.rulestr_id < 0 || static_cast<size_t>(rule.rulestr_id) >= nTextBytes) return false;
    }
    for (const _tIntArray& range : vecIndex)
        if (!listOk(range, 0, static_cast<int32_t>(nRules))) return false;

    m_pComplexFilterData = std::move(vecRules);
    m_pIndex = std::move(vecIndex);
    m_nIDCount = nIDs;
    m_pIntArray = std::move(pPool);
    m_pRuleStr = std::move(pTexts);
    return true;
}

// Replaces whatever was imported. Words come back in id order, not in the order they were written,
// but sRule is the stored rule text itself.
int CComplexFilter::Export(CWordList* pKeyWordList, CWordList* pClassWordList)
{
    m_vecComplexFilterOrg.clear();
    m_vecKeywords.clear();
    auto word = [](CWordList* pList, int nID) { return std::string(pList ? pList->GetWord(nID) : ""); };
    for (const _tComplexFilterData& rule : m_pComplexFilterData) {
        _tComplexFilterOrig org;
        for (int32_t j = rule.NotCondition.start; j < rule.NotCondition.end; ++j) {
            org.NotCondition.push_back(word(pKeyWordList, m_pIntArray->GetValue(j)));
            m_vecKeywords.push_back(org.NotCondition.back());
        }
        for (const _tIntArray& range : rule.pAndConditions) {
            std::vector<std::string> vecGroup;
            for (int32_t j = range.start; j < range.end; ++j) {
                vecGroup.push_back(word(pKeyWordList, m_pIntArray->GetValue(j)));
                m_vecKeywords.push_back(vecGroup.back());
            }
            org.vecAndConditions.push_back(std::move(vecGroup));
        }
        org.sClass = word(pClassWordList, rule.class_id);
        org.weight = rule.weight;
        org.sRule = m_pRuleStr->GetStr(rule.rulestr_id);
        m_vecComplexFilterOrg.push_back(std::move(org));
    }
    return static_cast<int>(m_vecComplexFilterOrg.size());
}

// Each AND group needs one of its words among the hits, and a single hit from the NOT list rejects
// the rule. pIDs is expected sorted and without duplicates, as Filter prepares it.
bool CComplexFilter::IsMatchRule(const int* pIDs, int nCount, const _tComplexFilterData& rule) const
{
    for (const _tIntArray& range : rule.pAndConditions)
        if (!m_pIntArray->Or(pIDs, nCount, range)) return false;
    return !m_pIntArray->Or(pIDs, nCount, rule.NotCondition);
}

// Returns how many rules fired, with their classes and texts each followed by ##. The order is by
// the lowest hit id that leads to a rule, then by rule number. The strings and the weight are
// reset first, while pvecRules is only appended to.
int CComplexFilter::Filter(const std::vector<_stTermPosition>& vecHits, CWordList* pClassWordList, std::string& sClass,
                           std::string& sRule, int& nMaxWeight, std::vector<std::string>* pvecRules) const
{
    sClass.clear();
    sRule.clear();
    // Weights are compared with this 0, so rules with negative weights alone leave it at 0.
    nMaxWeight = 0;
    std::vector<int> vecIDs;
    vecIDs.reserve(vecHits.size());
    for (const _stTermPosition& hit : vecHits) vecIDs.push_back(hit.nHandle);
    std::sort(vecIDs.begin(), vecIDs.end());
    // A word hit many times counts once: hits 5, 2, 5 become 2, 5, and each word's rules are
    // walked a single time.
    vecIDs.erase(std::unique(vecIDs.begin(), vecIDs.end()), vecIDs.end());

    std::vector<bool> vecFired(m_pComplexFilterData.size(), false);
    int nFired = 0;
    for (int nID : vecIDs) {
        if (nID < 0 || nID >= m_nIDCount) continue;
        const _tIntArray& range = m_pIndex[static_cast<size_t>(nID)];
        for (int32_t j = range.start; j < range.end; ++j) {
            const int nRule = m_pIntArray->GetValue(j);
            // A rule of the groups {2} and {5} is listed under both ids; it fires at 2 and is
            // skipped at 5. One that failed may be tested again, with the same outcome, since the
            // test uses the whole id list.
            if (nRule < 0 || static_cast<size_t>(nRule) >= m_pComplexFilterData.size() || vecFired[nRule]) continue;
            const _tComplexFilterData& rule = m_pComplexFilterData[nRule];
            if (!IsMatchRule(vecIDs.data(), static_cast<int>(vecIDs.size()), rule)) continue;
            vecFired[nRule] = true;
            ++nFired;
            sClass += pClassWordList ? pClassWordList->GetWord(rule.class_id) : "";
            sClass += "##";
            const char* sText = m_pRuleStr->GetStr(rule.rulestr_id);
            sRule += sText;
            sRule += "##";
            if (pvecRules) pvecRules->push_back(sText);
            nMaxWeight = std::max(nMaxWeight, static_cast<int>(rule.weight));
        }
    }
    return nFired;
}
