// CAudit: the XML import, the audit file, its export, the rebuild after an
// edit, the JSON record and the editing and information calls.

#include <cstring>

#include "CodeTrans/CodeTrans.h"
#include "QOB/Audit.h"
#include "QOB/AuditText.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgentUtil.h"
#include "Utility/BinaryFile.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/ItemValue.h"
#include "Utility/JsonWriter.h"
#include "Utility/PathUtility.h"
#include "Utility/StaticStr.h"
#include "Utility/WordList.h"

using audittext::SetError;

namespace {

// Bytes of a rule record before its units, and of one unit.
constexpr size_t kRuleRecordBytes = 36;
// A unit is stored as its type and val, and a record as nine values before its units, which at
// four bytes each gives 8 and 36. ReadFrom divides the bytes left by these sizes, so they must
// follow any change to what Save writes.
constexpr size_t kUnitBytes = 8;

std::string Standard(const std::string& s)
{
    std::string sOut;
    TextStandard(s.c_str(), sOut);
    return sOut;
}

bool IsAscii(const std::string& s)
{
    // The loop variable is unsigned because a plain char may be signed, and a byte such as 0xB0
    // would then compare as negative and pass for ASCII.
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Tests a half-open range, so nEnd may equal the pool size and an empty range with nStart equal to
// nEnd passes.
bool InPool(int32_t nStart, int32_t nEnd, int32_t nPoolSize)
{
    return nStart >= 0 && nStart <= nEnd && nEnd <= nPoolSize;
}

}  // namespace

// ---- import ----

int CAudit::Import(const char* sFilename, bool bOverwrite)
{
    std::string sText;
    if (!sFilename || !ReadFile(sFilename, sText) || sText.empty()) {
        SetError(std::string("Failed read file ") + (sFilename ? sFilename : ""));
        return -1;
    }
    // The import form is GBK; a UTF-8 file is taken as well. The extraction
    // rule set reads UTF-8.
    std::string sGBK, sUtf8;
    // Pure ASCII is valid UTF-8 too and needs no conversion, so it is left to the other branch,
    // where the helper copies it as it is.
    if (!IsAscii(sText) && IsValidUtf8(sText.data(), sText.size())) {
        sUtf8 = sText;
        sGBK = audittext::Gbk(sText);
    } else {
        sGBK = sText;
        sUtf8 = audittext::Utf8(sText);
    }
    // The audit part is read from the GBK copy. The import of the extraction rules below writes
    // zeros into the UTF-8 buffer at the end of each item, so that buffer can't be searched
    // afterwards.
    const size_t nAudits = sGBK.find("<audits>");
    // Compiled audit rules refer to attributes by id, and an import can change the attribute
    // dictionary, so it runs inside ChangeExtractionRules, which recompiles them when the ids have
    // moved.
    const int nQOB = ChangeExtractionRules([&]() { return m_pQOB->ImportRuleFromMem(&sUtf8[0], bOverwrite); });
    if (nQOB != 1) return nQOB;
    // The extraction rules are already imported at this point; -2 only tells the caller that the
    // file had no audit section. The existing audit rules are kept, even with bOverwrite, because
    // they are cleared after this test.
    if (nAudits == std::string::npos) return -2;

    if (bOverwrite) Clear(true);
    // The search can start at the "<audits>" tag itself: "<audit>" doesn't match there, since its
    // closing bracket meets the letter s.
    for (size_t p = sGBK.find("<audit>", nAudits); p != std::string::npos; p = sGBK.find("<audit>", p)) {
        const size_t pEnd = sGBK.find("</audit>", p);
        if (pEnd == std::string::npos) {
            // An element without an end stops the loop, but the rules added before it stay and are
            // saved below.
            SetError("Cannot locate </audit>" + sGBK.substr(p));
            break;
        }
        // The result isn't tested, so a rule that is refused is passed over and the import goes on
        // with the next element.
        AddRule(sGBK.substr(p, pEnd - p).c_str());
        p = pEnd + std::strlen("</audit>");
    }
    // AddRule works on the compiled rules and doesn't touch m_vecOrg, so the text list is derived
    // again before the rules are saved.
    RebuildOrgList();
    return Save();
}

// Reads one element into the text form and compiles it. The element is passed without its end tag.
// Every text but the number goes through TextStandard.
int CAudit::AddRule(const char* sAuditElement)
{
    const char* sElement = sAuditElement ? sAuditElement : "";
    _tAuditRuleOrg ruleOrg;
    std::string sValue;
    GetXMLItemValue(sElement, "no", ruleOrg.no);
    ruleOrg.credit = GetXMLItemInt(sElement, "credit");
    GetXMLItemValue(sElement, "name", sValue);
    ruleOrg.name = Standard(sValue);
    GetXMLItemValue(sElement, "rule", sValue);
    ruleOrg.rule = Standard(sValue);
    // Nothing to check: a null or stray text would be kept as an empty rule for good.
    if (ruleOrg.rule.empty()) {
        SetError("Audit rule without a rule text");
        return -1;
    }
    GetXMLItemValue(sElement, "field", sValue);
    ruleOrg.field = Standard(sValue);
    GetXMLItemValue(sElement, "argument", sValue);
    ruleOrg.arguments = Standard(sValue);
    // The flag is false here and in ChangeExtractionRules, and true where AddItem and Update
    // compile entries of m_vecOrg.
    return Org2Audit(ruleOrg, false);
}

void CAudit::RebuildOrgList()
{
    // The old list is dropped as a whole, so entry i is again the text of compiled rule i.
    m_vecOrg.assign(m_nAuditRuleCount, _tAuditRuleOrg());
    for (size_t i = 0; i < m_nAuditRuleCount; ++i) Audit2Org(static_cast<int>(i), m_vecOrg[i]);
    // No text form of the list gives a not-null check any more.
    m_vecNotNullFromList.assign(m_vecFieldNotNULL.size(), false);
}

// Empties the compiled side only: m_vecOrg stays, and Update relies on that to compile the rules
// anew.
void CAudit::Clear(bool bNotNull)
{
    for (size_t i = 0; i < m_nAuditRuleCount; ++i) m_pAuditRules[i].ReleaseUnits();
    m_nAuditRuleCount = 0;
    m_pIndex.clear();
    m_bIndexed = false;
    // With new pools every string offset and integer range handed out before is void. A caller
    // that still needs a text must copy it before the call, as Update and ChangeExtractionRules
    // do.
    m_pStaticStr.reset(new CStaticStr);
    m_pIntArray.reset(new CIntArray);
    m_fields_NotNuLL_id = _tIntArray();
    m_fields_NotNuLL_argu = _tIntArray();
    if (bNotNull) {
        m_vecFieldNotNULL.clear();
        m_vecFieldNotNullArgu.clear();
        m_vecNotNullFromList.clear();
    }
}

// The position in the result is the attribute id, so two results are equal only when every id
// still stands for the same key.
std::vector<std::string> CAudit::AttributeNames() const
{
    std::vector<std::string> vecNames(AttributeCount());
    std::string sName;
    for (size_t a = 0; a < vecNames.size(); ++a) m_pQOB->GetAttibuteName(static_cast<int>(a), vecNames[a], sName);
    return vecNames;
}

// Runs a change of the extraction rules and keeps the audit rules valid across it. The rules and
// not-null checks are turned into texts first, and are compiled again from those texts if the
// attribute ids differ afterwards.
int CAudit::ChangeExtractionRules(const std::function<int()>& change)
{
    const std::vector<std::string> vecBefore = AttributeNames();
    std::vector<_tAuditRuleOrg> vecRules(m_nAuditRuleCount);
    // This must happen before the change, while the stored ids still lead to the right names. If
    // an attribute moved from id 5 to 4, a unit holding 5 would afterwards name another attribute.
    for (size_t i = 0; i < m_nAuditRuleCount; ++i) Audit2Org(static_cast<int>(i), vecRules[i]);
    std::vector<std::pair<std::string, std::string>> vecNotNull;
    for (size_t i = 0; i < m_vecFieldNotNULL.size(); ++i)
        vecNotNull.emplace_back(GetFieldStr(m_vecFieldNotNULL[i]),
                                GetPoolStr(i < m_vecFieldNotNullArgu.size() ? m_vecFieldNotNullArgu[i] : -1));
    const std::vector<bool> vecFromList = m_vecNotNullFromList;

    const int nResult = change();
    // With the same keys in the same order the compiled ids remain right, so neither the rules nor
    // the audit file are touched.
    if (AttributeNames() == vecBefore) return nResult;
    Clear(true);
    for (const _tAuditRuleOrg& org : vecRules) Org2Audit(org, false);
    for (size_t i = 0; i < vecNotNull.size(); ++i) {
        const int nField = GetFieldID(vecNotNull[i].first);
        // The attribute no longer exists, so its not-null check is dropped.
        if (nField == -1) continue;
        m_vecFieldNotNULL.push_back(nField);
        // Clear replaced the string pool, so the argument is added again and gets a new offset.
        m_vecFieldNotNullArgu.push_back(m_pStaticStr->AddString(vecNotNull[i].second.c_str()));
        m_vecNotNullFromList.push_back(i < vecFromList.size() && vecFromList[i]);
    }
    Save();
    return nResult;
}

// ---- the audit file ----

int CAudit::Save()
{
    // The extraction rules are saved first, as audit rules refer to their attributes; if that
    // fails the audit file isn't written.
    const int nQOB = m_pQOB->Save();
    if (nQOB < 0) return nQOB;
    std::string sPath;
    m_pQOB->GetFilename(sPath, "audit");
    return Save(sPath.c_str());
}

// Keeps the first check of each field, with its argument and flag, and leaves the three vectors
// equally long. Fields 4, 7, 4 with arguments a, b, c become 4, 7 with a, b. A missing argument
// becomes -1 and a missing flag false.
void CAudit::DedupNotNull()
{
    std::vector<int32_t> vecFields, vecArgs;
    std::vector<bool> vecFromList;
    for (size_t i = 0; i < m_vecFieldNotNULL.size(); ++i) {
        bool bSeen = false;
        for (int32_t f : vecFields) bSeen = bSeen || f == m_vecFieldNotNULL[i];
        if (bSeen) continue;
        vecFields.push_back(m_vecFieldNotNULL[i]);
        vecArgs.push_back(i < m_vecFieldNotNullArgu.size() ? m_vecFieldNotNullArgu[i] : -1);
        vecFromList.push_back(i < m_vecNotNullFromList.size() && m_vecNotNullFromList[i]);
    }
    m_vecFieldNotNULL.swap(vecFields);
    m_vecFieldNotNullArgu.swap(vecArgs);
    m_vecNotNullFromList.swap(vecFromList);
}

// Compares the working vectors with the lists stored in the integer pool. It reads the argument
// vector at every field position without a bound test, so DedupNotNull has to run first to make
// the lengths equal.
bool CAudit::StoredNotNullIsCurrent() const
{
    if (NotNullCount() != m_vecFieldNotNULL.size() ||
        m_fields_NotNuLL_argu.end - m_fields_NotNuLL_argu.start != static_cast<int>(m_vecFieldNotNullArgu.size()))
        return false;
    for (size_t i = 0; i < m_vecFieldNotNULL.size(); ++i) {
        const int j = static_cast<int>(i);
        // Fields are compared by id but arguments by text, so an equal text at another pool offset
        // doesn't count as a change.
        if (m_pIntArray->GetValue(m_fields_NotNuLL_id.start + j) != m_vecFieldNotNULL[i] ||
            std::strcmp(GetPoolStr(m_pIntArray->GetValue(m_fields_NotNuLL_argu.start + j)),
                        GetPoolStr(m_vecFieldNotNullArgu[i])) != 0)
            return false;
    }
    return true;
}

int CAudit::Save(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    DedupNotNull();
    // The pool takes the lists again only when they changed, so saving
    // unchanged rules gives the same file.
    if (!StoredNotNullIsCurrent()) {
        m_pIntArray->GenerateIntList(m_vecFieldNotNULL, m_fields_NotNuLL_id);
        m_pIntArray->GenerateIntList(m_vecFieldNotNullArgu, m_fields_NotNuLL_argu);
    }

    // ReadFrom reads the values back in exactly this order: rules, integer pool, string pool,
    // index, not-null ranges. A change to one side needs the same change to the other.
    CBinWriter w;
    if (!w.Open(sPath.c_str())) {
        SetError("Cannot write file " + sPath);
        return -1;
    }
    bool bOk = w.Write(static_cast<uint32_t>(m_nAuditRuleCount));
    for (size_t i = 0; i < m_nAuditRuleCount; ++i) {
        const _tAuditRule& r = m_pAuditRules[i];
        bOk = bOk && w.Write(r.no_id) && w.Write(r.credit) && w.Write(r.name_id) && w.Write(r.frequency) &&
              w.Write(r.arguments_id.start) && w.Write(r.arguments_id.end) && w.Write(r.fields_id.start) &&
              w.Write(r.fields_id.end) && w.Write(r.rules_count);
        // The count written just before is rules_count, while this loop follows the vector, so the
        // two must agree or the reader loses its place.
        for (const audit_rule_unit& u : r.rules) bOk = bOk && w.Write(u.type) && w.Write(u.val);
    }
    bOk = bOk && m_pIntArray->Write(w) && m_pStaticStr->Write(w);
    // One entry is written per attribute of the dictionary, not per entry of m_pIndex; an
    // attribute beyond the end of the index gets a df of 0 and no positions.
    const uint32_t nEntries = AttributeCount();
    bOk = bOk && w.Write(nEntries);
    for (uint32_t a = 0; a < nEntries; ++a) {
        const int32_t df = a < m_pIndex.size() ? m_pIndex[a].df : 0;
        bOk = bOk && w.Write(df);
        if (df > 0) bOk = bOk && w.WriteArray(m_pIndex[a].pData.data(), static_cast<size_t>(df));
    }
    bOk = bOk && w.Write(m_fields_NotNuLL_id.start) && w.Write(m_fields_NotNuLL_id.end) &&
          w.Write(m_fields_NotNuLL_argu.start) && w.Write(m_fields_NotNuLL_argu.end);
    // Once a write fails, bOk stops all later ones and Commit isn't reached.
    if (!bOk || !w.Commit()) {
        SetError("Cannot write file " + sPath);
        return -1;
    }
    m_bDirty = false;
    // The export runs after the audit file is committed, and its result doesn't change what Save
    // returns.
    Export();
    return 1;
}

int CAudit::Load()
{
    const int nQOB = m_pQOB->Load();
    if (nQOB < 0) return nQOB;
    std::string sPath;
    m_pQOB->GetFilename(sPath, "audit");
    return Load(sPath.c_str());
}

int CAudit::Load(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    CBinReader r;
    if (!r.Open(sPath.c_str())) {
        SetError("Cannot read file " + sPath);
        return -1;
    }
    // Read into a fresh set, which replaces this one only when all is sound.
    CAudit fresh(nullptr, m_nReportType);
    std::string sWhy;
    // The fresh set has no extraction rules of its own, so it can't ask for the attribute count
    // and is given it here.
    if (!fresh.ReadFrom(r, sWhy, AttributeCount())) {
        SetError("Damaged audit file " + sPath + ": " + sWhy);
        return -1;
    }
    m_nAuditRuleCount = fresh.m_nAuditRuleCount;
    m_nAudtiRuleMax = fresh.m_nAudtiRuleMax;
    m_pAuditRules.swap(fresh.m_pAuditRules);
    m_pStaticStr.swap(fresh.m_pStaticStr);
    m_pIntArray.swap(fresh.m_pIntArray);
    m_pIndex.swap(fresh.m_pIndex);
    // The index came with the file, so it is marked as built before EnsureIndex is called.
    m_bIndexed = true;
    EnsureIndex();
    m_fields_NotNuLL_id = fresh.m_fields_NotNuLL_id;
    m_fields_NotNuLL_argu = fresh.m_fields_NotNuLL_argu;
    // The vectors are the working copy that edits change, and the pool ranges are the stored form.
    // Both must say the same after a load, or the next save would store the lists again.
    m_vecFieldNotNULL.clear();
    m_vecFieldNotNullArgu.clear();
    for (int i = m_fields_NotNuLL_id.start; i < m_fields_NotNuLL_id.end; ++i)
        m_vecFieldNotNULL.push_back(m_pIntArray->GetValue(i));
    for (int i = m_fields_NotNuLL_argu.start; i < m_fields_NotNuLL_argu.end; ++i)
        m_vecFieldNotNullArgu.push_back(m_pIntArray->GetValue(i));
    m_vecNotNullFromList.assign(m_vecFieldNotNULL.size(), false);
    m_bDirty = false;
    // This needs the swapped rules and pools in place, as it turns the compiled rules back into
    // text.
    RebuildOrgList();
    return 1;
}

// Reads the whole file and then checks that every reference in it stays inside its pool or table.
// Each failure sets sWhy and returns false through the comma operator, and may leave this object
// half filled, so Load calls it on a spare one.
bool CAudit::ReadFrom(CBinReader& r, std::string& sWhy, unsigned int nAttributes)
{
    uint32_t nRules = 0;
    // Dividing the bytes left avoids an overflow that multiplying the count could cause, and
    // bounds the allocation below. With 100 bytes left, 100 / 36 is 2, so a count of 3 is refused.
    if (!r.Read(nRules) || nRules > r.Left() / kRuleRecordBytes) return sWhy = "rule count", false;
    m_nAuditRuleCount = nRules;
    // The 100 extra slots leave room for added rules; only the first m_nAuditRuleCount are in use.
    m_nAudtiRuleMax = nRules + 100;
    m_pAuditRules.assign(m_nAudtiRuleMax, _tAuditRule());
    for (uint32_t i = 0; i < nRules; ++i) {
        _tAuditRule& rule = m_pAuditRules[i];
        if (!r.Read(rule.no_id) || !r.Read(rule.credit) || !r.Read(rule.name_id) || !r.Read(rule.frequency) ||
            !r.Read(rule.arguments_id.start) || !r.Read(rule.arguments_id.end) || !r.Read(rule.fields_id.start) ||
            !r.Read(rule.fields_id.end) || !r.Read(rule.rules_count) || rule.rules_count > r.Left() / kUnitBytes)
            return sWhy = "rule record " + std::to_string(i), false;
        rule.rules.resize(rule.rules_count);
        for (audit_rule_unit& u : rule.rules)
            if (!r.Read(u.type) || !r.Read(u.val)) return sWhy = "rule units", false;
    }
    if (!m_pIntArray->Read(r)) return sWhy = "integer pool", false;
    if (!m_pStaticStr->Read(r)) return sWhy = "string pool", false;
    const int32_t M = m_pIntArray->GetSize();
    const size_t L = m_pStaticStr->m_nDataIndex;
    // The sign is tested before the cast, because a negative offset would turn into a huge
    // unsigned number.
    const auto isText = [&](int64_t nOffset) { return nOffset >= 0 && static_cast<size_t>(nOffset) < L; };
    const auto textsIn = [&](const _tIntArray& range) {
        for (int i = range.start; i < range.end; ++i)
            if (!isText(m_pIntArray->GetValue(i))) return false;
        return true;
    };

    uint32_t nEntries = 0;
    // Each entry takes at least the four bytes of its df, which bounds the count. Fewer entries
    // than attributes are accepted, more are not.
    if (!r.Read(nEntries) || nEntries > r.Left() / 4 || nEntries > nAttributes)
        return sWhy = "index size against the attribute dictionary", false;
    m_pIndex.assign(nEntries, _tAuditIndex());
    for (_tAuditIndex& entry : m_pIndex) {
        int32_t df = 0;
        if (!r.Read(df) || df < 0 || static_cast<size_t>(df) > r.Left() / 4) return sWhy = "index entry", false;
        entry.df = entry.max_df = df;
        if (!r.ReadArray(entry.pData, static_cast<size_t>(df))) return sWhy = "index entry", false;
        // The index holds positions of rules, so each must be below the rule count.
        for (int32_t p : entry.pData)
            if (p < 0 || static_cast<uint32_t>(p) >= nRules) return sWhy = "index position", false;
    }
    // The ranges are the last thing in the file, so a single byte after them means that the layout
    // was misread, and the file is refused.
    if (!r.Read(m_fields_NotNuLL_id.start) || !r.Read(m_fields_NotNuLL_id.end) ||
        !r.Read(m_fields_NotNuLL_argu.start) || !r.Read(m_fields_NotNuLL_argu.end) || !r.AtEnd())
        return sWhy = "not-null ranges or trailing bytes", false;
    if (!InPool(m_fields_NotNuLL_id.start, m_fields_NotNuLL_id.end, M) ||
        !InPool(m_fields_NotNuLL_argu.start, m_fields_NotNuLL_argu.end, M) || !textsIn(m_fields_NotNuLL_argu))
        return sWhy = "not-null ranges", false;
    for (int i = m_fields_NotNuLL_id.start; i < m_fields_NotNuLL_id.end; ++i) {
        const int f = m_pIntArray->GetValue(i);
        // A field is either an attribute id below nAttributes or one of the negative codes from
        // AUDIT_SAME_SECTION to AUDIT_SAME_TUPLE.
        if (f >= static_cast<int>(nAttributes) || (f < 0 && f < AUDIT_SAME_SECTION) || (f < 0 && f > AUDIT_SAME_TUPLE))
            return sWhy = "not-null field", false;
    }

    // The rule records come before the pools in the file, so their offsets and ranges can only be
    // checked now.
    for (uint32_t i = 0; i < nRules; ++i) {
        const _tAuditRule& rule = m_pAuditRules[i];
        if (!isText(rule.no_id) || !isText(rule.name_id) || !InPool(rule.arguments_id.start, rule.arguments_id.end, M) ||
            !InPool(rule.fields_id.start, rule.fields_id.end, M) || !textsIn(rule.arguments_id))
            return sWhy = "rule " + std::to_string(i) + " outside the pools", false;
        for (int k = rule.fields_id.start; k < rule.fields_id.end; ++k) {
            const int f = m_pIntArray->GetValue(k);
            if (f >= static_cast<int>(nAttributes) || (f < 0 && (f < AUDIT_SAME_SECTION || f > AUDIT_SAME_TUPLE)))
                return sWhy = "rule " + std::to_string(i) + " field", false;
        }
        for (const audit_rule_unit& u : rule.rules) {
            // The type decides what val means: an attribute id, an offset in the string pool, or a
            // code that must lie within its own table. A unit of any other type fails all the
            // cases and is refused.
            const bool bOk = (u.type == audit_rule_unit::FIELD && u.val >= 0 && static_cast<unsigned>(u.val) < nAttributes) ||
                             (u.type == audit_rule_unit::LITERAL && isText(u.val)) ||
                             (u.type == audit_rule_unit::CMD && u.val >= 0 && u.val < AUDIT_CMD_COUNT) ||
                             (u.type == audit_rule_unit::OPERATOR && u.val >= AUDIT_OP_ADD && u.val <= AUDIT_OP_INTEGER) ||
                             (u.type == audit_rule_unit::RELATION && u.val >= AUDIT_REL_EQ && u.val <= AUDIT_REL_NE) ||
                             (u.type == audit_rule_unit::LOGIC && u.val >= AUDIT_LOGIC_AND && u.val <= AUDIT_LOGIC_NOT);
            if (!bOk) return sWhy = "rule " + std::to_string(i) + " unit", false;
        }
    }
    return true;
}

// ---- export ----

int CAudit::Export()
{
    const int nQOB = m_pQOB->Export();
    if (nQOB < 0) return nQOB;
    std::string sPath;
    m_pQOB->GetFilename(sPath, "audit_export.txt");
    return Export(sPath.c_str());
}

// Writes a readable listing of rules, not-null checks and index. Rule lines end in a carriage
// return and line feed, the headings in a line feed alone.
int CAudit::Export(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    std::string sText = "AuditRuleCount=" + std::to_string(m_nAuditRuleCount) + "\n";
    for (size_t i = 0; i < m_nAuditRuleCount; ++i) {
        _tAuditRuleOrg org;
        Audit2Org(static_cast<int>(i), org);
        sText += "Index=" + std::to_string(i) + ": No=" + org.no + "\tName=" + org.name + "\tRule=" + org.rule +
                 "\tCredit=" + std::to_string(org.credit) + "\tField=" + org.field + "\tArgument=" + org.arguments +
                 "\r\n";
    }
    sText += "NotNull Fields are as following:\n";
    for (size_t j = 0; j < NotNullCount(); ++j) {
        int nField;
        std::string sId;
        GetNotNull(j, nField, sId);
        sText += GetFieldStr(nField) + "||" + sId + ";";
    }
    sText += "\nIndex data are listed as follows:\n";
    for (size_t a = 0; a < m_pIndex.size(); ++a) {
        const _tAuditIndex& entry = m_pIndex[a];
        if (entry.df <= 0) continue;
        std::string sKey, sName;
        m_pQOB->GetAttibuteName(static_cast<int>(a), sKey, sName);
        // Attribute keys and names are converted because the dictionary holds UTF-8 and the
        // listing is GBK. Attribute 3 used by rules 0 and 2 gives "Field=3(key|name)", a DF of 2
        // and the list "0;2;".
        sText += "\nField=" + std::to_string(a) + "(" + audittext::Gbk(sKey) + "|" + audittext::Gbk(sName) +
                 ")\tDF=" + std::to_string(entry.df) + "\tInverted List are:";
        for (int k = 0; k < entry.df; ++k) sText += std::to_string(entry.pData[k]) + ";";
    }
    if (!qobagent::WriteFileReplacing(sPath, sText)) {
        SetError("Cannot write file " + sPath);
        return -1;
    }
    return 1;
}

// ---- rebuild and editing ----

int CAudit::Update()
{
    // Without a pending change nothing is rebuilt or written, and 0 tells this apart from the 1 of
    // a rebuild.
    if (!m_bDirty) return 0;
    // Not-null checks that no rule of the list gave survive the rebuild;
    // those of the list come back as its rules compile.
    std::vector<std::pair<int32_t, std::string>> vecKept;
    for (size_t i = 0; i < m_vecFieldNotNULL.size(); ++i)
        if (!(i < m_vecNotNullFromList.size() && m_vecNotNullFromList[i]))
            vecKept.emplace_back(m_vecFieldNotNULL[i],
                                 GetPoolStr(i < m_vecFieldNotNullArgu.size() ? m_vecFieldNotNullArgu[i] : -1));
    // The kept arguments were copied as strings above, since this call discards the pool that
    // their offsets point into.
    Clear(true);
    // The kept checks go in before the rules compile. DedupNotNull keeps the first check of a
    // field, so a kept one wins over one that a rule of the list gives for the same field.
    for (const auto& kept : vecKept) {
        m_vecFieldNotNULL.push_back(kept.first);
        m_vecFieldNotNullArgu.push_back(m_pStaticStr->AddString(kept.second.c_str()));
        m_vecNotNullFromList.push_back(false);
    }
    // m_vecOrg isn't derived again here, so an entry keeps its text and place in the list whatever
    // Org2Audit returns for it.
    for (const _tAuditRuleOrg& org : m_vecOrg) Org2Audit(org, true);
    Save();
    return 1;
}

// The returned pointer is into sResult and holds only until that string changes.
const char* CAudit::WriteJsonStr(const _tAuditRuleOrg& ruleOrg, std::string& sResult) const
{
    Json::Value obj(Json::objectValue);
    obj["no"] = ruleOrg.no;
    obj["name"] = ruleOrg.name;
    obj["rule"] = ruleOrg.rule;
    obj["arguments"] = ruleOrg.arguments;
    obj["field"] = ruleOrg.field;
    obj["credit"] = ruleOrg.credit;
    sResult = WriteJson2Str(obj);
    return sResult.c_str();
}

// Fills a local rule and copies it out at the end, so ruleOrg is unchanged when -1 is returned. A
// missing or null key leaves the default value.
int CAudit::ReadJson(const char* sJson, _tAuditRuleOrg& ruleOrg) const
{
    Json::Value obj;
    if (!sJson || !ParseJsonStr(sJson, sJson + std::strlen(sJson), obj) || !obj.isObject()) return -1;
    _tAuditRuleOrg org;
    std::string* const pTexts[] = {&org.no, &org.name, &org.rule, &org.arguments, &org.field};
    const char* const sKeys[] = {"no", "name", "rule", "arguments", "field"};
    for (int i = 0; i < 5; ++i) {
        const Json::Value& v = obj[sKeys[i]];
        if (v.isNull()) continue;
        // Numbers and booleans convert to text and are accepted; an array or object would make
        // asString throw, so it is refused first.
        if (!v.isConvertibleTo(Json::stringValue)) return -1;
        *pTexts[i] = v.asString();
    }
    const Json::Value& credit = obj["credit"];
    // A number counts only if it is whole and fits an int; 2.5 leaves the default credit. A string
    // goes through atoi, so "12" gives 12 and "abc" gives 0.
    if (credit.isIntegral() && credit.isConvertibleTo(Json::intValue)) org.credit = credit.asInt();
    else if (credit.isString()) org.credit = std::atoi(credit.asCString());
    ruleOrg = org;
    return 1;
}

// The result lives in m_sResult, which GetListId and GetItem also fill, so the pointer must be
// used or copied before the next of these calls.
const char* CAudit::GetSysInfo()
{
    Json::Value obj(Json::objectValue);
    for (const auto& s : m_sFieldName) obj["FieldName"].append(s);
    for (const auto& s : m_sRuleCmd) obj["RuleCmd"].append(s);
    for (const auto& s : m_sOperatorStr) obj["OperatorStr"].append(s);
    for (const auto& s : m_sLogicStr) obj["LogicStr"].append(s);
    Json::Value& attributes = obj["attributes"];
    for (unsigned int a = 0; a < AttributeCount(); ++a) {
        std::string sKey, sName;
        m_pQOB->GetAttibuteName(static_cast<int>(a), sKey, sName);
        Json::Value item(Json::objectValue);
        item["name"] = audittext::Gbk(sKey);
        item["cname"] = audittext::Gbk(sName);
        attributes.append(item);
    }
    m_sResult = WriteJson2Str(obj);
    return m_sResult.c_str();
}

const char* CAudit::GetListId()
{
    // The value becomes an array with the first append, so an empty list is written as null and
    // not as an empty array.
    Json::Value list;
    for (const _tAuditRuleOrg& org : m_vecOrg) {
        Json::Value item(Json::objectValue);
        item["no"] = org.no;
        item["name"] = org.name;
        list.append(item);
    }
    m_sResult = WriteJson2Str(list);
    return m_sResult.c_str();
}

const char* CAudit::GetItem(int nIndex)
{
    // An index outside the list gives an empty string, not an empty JSON object.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecOrg.size()) {
        m_sResult.clear();
        return m_sResult.c_str();
    }
    return WriteJsonStr(m_vecOrg[nIndex], m_sResult);
}

int CAudit::AddItem(const char* sJson)
{
    _tAuditRuleOrg org;
    if (ReadJson(sJson, org) != 1) {
        SetError("Read QOB Infor Error!");
        return -1;
    }
    m_vecOrg.push_back(org);
    m_bDirty = true;
    // A rule added at the end leaves the earlier ones as they are, so it is compiled alone without
    // a rebuild. A successful save clears m_bDirty; after a failed one the flag stays set and a
    // later Update rebuilds everything.
    Org2Audit(org, true);
    Save();
    // This is the new length, one more than the index of the new rule: with three rules before, it
    // returns 4 and the rule is at index 3.
    return static_cast<int>(m_vecOrg.size());
}

int CAudit::EditItem(int nIndex, const char* sJson)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecOrg.size()) return -1;
    _tAuditRuleOrg org;
    // The JSON is read before the list is touched, so a bad text leaves the old rule in place.
    if (ReadJson(sJson, org) != 1) {
        SetError("Read QOB Infor Error!");
        return -1;
    }
    m_vecOrg[nIndex] = org;
    m_bDirty = true;
    Update();
    return nIndex;
}

int CAudit::DeleteItem(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecOrg.size()) return -1;
    // Later rules move down by one, so the positions held in the index no longer fit and Update
    // rebuilds it all.
    m_vecOrg.erase(m_vecOrg.begin() + nIndex);
    m_bDirty = true;
    Update();
    return 1;
}
