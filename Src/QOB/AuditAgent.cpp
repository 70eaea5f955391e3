// CAuditAgent: the check of one document, findings from rule hits, the walk
// over every extracted value and the audit commands.

#include "QOB/AuditAgent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Docx/DocxParser.h"
#include "Docx/PaperParse.h"
#include "QOB/AuditText.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "Utility/IDCard.h"
#include "Utility/NumUtility.h"
#include "Utility/WordList.h"

using audittext::SetError;

namespace {

// Accepts ASCII digits alone, so a value written in number words, or one that opens with a sign or
// a blank, does not count. CheckNum uses it to pass values already in figures, and Check uses it
// to tell a trailing error id from ordinary text.
bool StartsWithDigit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// A decimal amount ("12,000.50") as integer fen; false when it holds no
// number.
bool AmountToFen(const std::string& sText, long long& nFen)
{
    // Commas and blanks must go first, because strtod stops at a comma: "12,000.50" would read as
    // 12, while "12000.50" gives 12000.5 and then 1200050 fen.
    std::string s;
    for (char c : sText)
        if (c != ',' && c != ' ') s += c;
    char* pEnd = nullptr;
    const double d = std::strtod(s.c_str(), &pEnd);
    // An unmoved end pointer means no number was read; text after a number is ignored. The 9e15
    // limit keeps the product with 100 inside long long.
    if (pEnd == s.c_str() || !std::isfinite(d) || std::fabs(d) > 9e15) return false;
    // Rounding matters since many decimals have no exact double: 0.29 * 100 comes out just under
    // 29, and cutting it off would give 28 fen.
    nFen = std::llround(d * 100.0);
    return true;
}

}  // namespace

CAuditHooks& AuditHooks()
{
    // Built on the first call and shared from then on. Only the paper check has a default here;
    // the two standard hooks start empty, which makes their commands return 0.
    static CAuditHooks hooks = [] {
        CAuditHooks h;
        h.paperParse = [](CDocxParser* pDoc, CQOBAgent* pAgent, CCheckResult* pResult) { PaperParse(pDoc, pAgent, pResult); };
        return h;
    }();
    return hooks;
}

CAuditAgent::CAuditAgent(CAudit* pAudit) : m_pAudit(pAudit)
{
    // The rule agent gets a raw pointer to the rules held by the audit, so the CAudit must outlive
    // this object. Without an audit there is no rule agent, and Check returns at once.
    if (m_pAudit) m_pQOBAgent.reset(new CQOBAgent(m_pAudit->m_pQOB.get()));
}

// Defined here because the header only forward-declares CQOBAgent, and unique_ptr needs the
// complete type to delete it.
CAuditAgent::~CAuditAgent() = default;

std::string CAuditAgent::ParaText(uint32_t nParaId)
{
    CDocxParser* pDoc = m_pQOBAgent ? m_pQOBAgent->m_pDocxParser : nullptr;
    return pDoc ? pDoc->GetText(nParaId) : "";
}

void CAuditAgent::StartValueFinding(const char* sErrorId, const KEY_VAL& keyVal)
{
    // m_curCheck is reused for each finding, so it is reset before filling; otherwise fields set
    // by an earlier check could leak into this one. The caller adds what is specific, such as
    // new_str, and then calls AddFinding.
    m_curCheck.Reset();
    m_curCheck.error_id = sErrorId;
    m_curCheck.para_id = keyVal.para_id;
    m_curCheck.offset = keyVal.offset;
    m_curCheck.org_str = keyVal.key_value;
    m_curCheck.text = ParaText(keyVal.para_id);
}

void CAuditAgent::AddFinding()
{
    // Without a result list the finding is dropped, but the scratch record is still reset for the
    // next check.
    if (m_pCheckResult) m_pCheckResult->AddResult(m_curCheck);
    m_curCheck.Reset();
}

void CAuditAgent::Check(CDocxParser* pDocxParser, CCheckResult* pCheckResult, int nResultFormat,
                        const char* sOrganization, bool bDebug)
{
    if (!m_pQOBAgent || !pDocxParser) return;
    m_pCheckResult = pCheckResult;
    // The scan has to come first: the hits, the template key values and the value checks below all
    // read what the rule agent holds after it.
    m_pQOBAgent->ScanDoc(pDocxParser, nResultFormat, bDebug);
    if ((pDocxParser->m_nReportType == 6 || pDocxParser->m_nReportType == 7) && AuditHooks().paperParse)
        AuditHooks().paperParse(pDocxParser, m_pQOBAgent.get(), pCheckResult);

    pDocxParser->ResetCurTemplateInfo();
    m_pQOBAgent->GetKeyValue("qob_organization", pDocxParser->m_keyValOrganization);
    // Done after the extraction, which would otherwise overwrite the caller's name. Only the text
    // is replaced; the position fields keep what the extraction left there.
    if (sOrganization && *sOrganization) pDocxParser->m_keyValOrganization.key_value = sOrganization;
    m_pQOBAgent->GetKeyValue("qob_argument", pDocxParser->m_keyValArgu);
    m_pQOBAgent->GetKeyValue("qob_area", pDocxParser->m_keyValArea);

    CQOB& rules = *m_pAudit->m_pQOB;
    for (const _tQOB_Result& hit : m_pQOBAgent->m_vecQOBResult) {
        const int nAction = rules.GetActionId(hit.action.c_str(), true);
        if (nAction < 0 || nAction > 2) continue;
        m_curCheck.Reset();
        m_curCheck.para_id = hit.para_id;
        m_curCheck.offset = hit.offset;
        m_curCheck.org_str = hit.vecSelected.empty() ? "" : hit.vecSelected[0];
        m_curCheck.new_str = hit.arguments.empty() ? "" : hit.arguments[0];
        if (nAction == 1) {
            // The last argument counts as an error id only when another argument stands before it.
            // {"new text", "2.3"} gives new_str "new text" and id "2.3"; a lone {"2024"} is
            // replacement text and gets the default id.
            const bool bId = hit.arguments.size() >= 2 && StartsWithDigit(hit.arguments.back());
            m_curCheck.error_id = bId ? hit.arguments.back() : "1.5.1";
        } else if (nAction == 0) {
            m_curCheck.error_id = "1.5.4";
        } else if (!hit.arguments.empty()) {
            m_curCheck.error_id = hit.arguments[0];
            // Here the first argument is the error id, so it is taken out of new_str, where it
            // would show up as replacement text.
            m_curCheck.new_str.clear();
        } else {
            m_curCheck.error_id = "1.5.3";
        }
        m_curCheck.text = ParaText(hit.para_id);
        AddFinding();
    }
    CheckAllData();
}

void CAuditAgent::GetStandards(std::vector<_tKeyVal>& vecStandards)
{
    if (!m_pQOBAgent) return;
    vecStandards.clear();
    m_pQOBAgent->GetKeyValue("safety_tiaowen", vecStandards, 0);
}

int CAuditAgent::CheckAllData()
{
    // Clears the marks left by an earlier document but keeps the size. Vectors that are still
    // empty stay so until CheckUnique or CheckTupleUnique sizes them.
    std::fill(m_pFieldUniqueCheckKey.begin(), m_pFieldUniqueCheckKey.end(), false);
    std::fill(m_pFieldUniqueCheckTuple.begin(), m_pFieldUniqueCheckTuple.end(), false);
    CheckNotNull();
    // Single values belong to no tuple. A tuple left from an earlier run would otherwise supply
    // operands to same-tuple rules.
    m_curTuple.clear();
    // The second argument tells the checks where a value comes from: 1 a single value, 2 a tuple
    // outside tables, 3 a table row. Tuple checks skip kind 1, and "sum" accepts only kind 3.
    for (const KEY_VAL& keyVal : m_pQOBAgent->m_vecSingleKeyVal) CheckKeyValue(keyVal, 1);
    for (const TUPLE& tuple : m_pQOBAgent->m_vecTuple) CheckTuple(tuple, 2);
    const size_t nAttributes = m_pAudit->AttributeCount();
    // One flag per table and attribute, with which ProcessSum totals a column only once. It must
    // be sized before the first table row is checked.
    m_pTableFieldSumTable.assign(m_pQOBAgent->m_vecTable.size(), std::vector<bool>(nAttributes, false));
    // The loop counter is a member because ProcessSum uses it to find the table of the current
    // row.
    for (m_nTableIndex = 0; static_cast<size_t>(m_nTableIndex) < m_pQOBAgent->m_vecTable.size(); ++m_nTableIndex)
        CheckTable(m_pQOBAgent->m_vecTable[m_nTableIndex]);
    m_pTableFieldSumTable.clear();
    return 1;
}

int CAuditAgent::CheckTable(const TABLE& table)
{
    for (size_t i = 0; i < table.size(); ++i) {
        std::printf("Tuple %zu/%zu\r", i + 1, table.size());
        CheckTuple(table[i], 3);
    }
    std::printf("\n");
    return 1;
}

int CAuditAgent::CheckTuple(const TUPLE& tuple, int nType)
{
    // Stored before any value is checked, since operands of same-tuple rules and the column test
    // of "sum" look up sibling values here.
    m_curTuple = tuple;
    for (const KEY_VAL& keyVal : tuple) CheckKeyValue(keyVal, nType);
    return 1;
}

int CAuditAgent::CheckKeyValue(const KEY_VAL& keyVal, int nType)
{
    // The attribute id indexes m_pIndex directly, so negative ids and ids past either size are
    // turned away before the access.
    if (!m_pAudit || !m_pAudit->HasIndex() || keyVal.key_name_id < 0 ||
        static_cast<unsigned int>(keyVal.key_name_id) >= m_pAudit->AttributeCount() ||
        static_cast<size_t>(keyVal.key_name_id) >= m_pAudit->m_pIndex.size())
        return -1;
    const _tAuditIndex& entry = m_pAudit->m_pIndex[keyVal.key_name_id];
    for (int k = 0; k < entry.df; ++k) {
        // Must be set before any check is called: CurRule reads the rule through this member, and
        // the tuple check and the evaluator depend on it.
        m_nRuleID = entry.pData[k];
        const _tAuditRule* pRule = m_pAudit->GetRule(m_nRuleID);
        if (!pRule) continue;
        // Only a rule made of exactly one command unit goes to the switch; anything longer, or of
        // another type, is evaluated as an expression.
        if (pRule->rules_count != 1 || pRule->rules[0].type != audit_rule_unit::CMD) {
            CheckLogicExpression(keyVal, nType);
            continue;
        }
        switch (pRule->rules[0].val) {
        case AUDIT_UNIQUE: CheckUnique(keyVal); break;
        case AUDIT_NUM_CHECK: CheckNum(keyVal); break;
        case AUDIT_NUM_CHINESE: CheckChineseNum(keyVal); break;
        case AUDIT_UNIQUE_TUPLE:
            if (nType != 1) CheckTupleUnique(keyVal);
            break;
        case AUDIT_STANDARD_ID:
            if (nType != 1) CheckStandardID(keyVal, nType);
            break;
        case AUDIT_STANDARD_ARGUMENT: CheckStandardArgument(keyVal, nType); break;
        case AUDIT_DATE: CheckDate(keyVal); break;
        case AUDIT_PERSON_ID: CheckPersonID(keyVal); break;
        default: break;  // audit_not_null: CheckNotNull
        }
    }
    return 1;
}

int CAuditAgent::CheckNotNull()
{
    const CWordList* pNames = m_pAudit->m_pQOB->m_pAttriNameWordList.get();
    static const std::vector<_tKeyVal> kNone;
    // Runs once per document rather than per value, because an attribute that was never extracted
    // has no value that could trigger CheckKeyValue.
    for (size_t i = 0; i < m_pAudit->NotNullCount(); ++i) {
        int nField = -1;
        std::string sErrorId;
        m_pAudit->GetNotNull(i, nField, sErrorId);
        if (nField < 0) continue;
        const std::vector<_tKeyVal>* pValues = m_pQOBAgent->GetKeyValues(nField);
        const std::vector<_tKeyVal>& vecValues = pValues ? *pValues : kNone;
        // Two or more values count as present whatever they hold; a single one must have text. So
        // no value at all, or one empty value, leads to a finding.
        if (vecValues.size() > 1 || (vecValues.size() == 1 && !vecValues[0].key_value.empty())) continue;
        m_curCheck.Reset();
        m_curCheck.new_str = pNames ? pNames->GetWord(nField) : "";
        if (vecValues.empty()) {
            // With nothing extracted there is no place to point to, so the finding is put on the
            // document as a whole; an empty value still has its own position.
            m_curCheck.para_id = kWholeDocument;
        } else {
            m_curCheck.para_id = vecValues[0].para_id;
            m_curCheck.offset = vecValues[0].offset;
        }
        m_curCheck.text = ParaText(m_curCheck.para_id);
        m_curCheck.error_id = audittext::Utf8(sErrorId);
        AddFinding();
    }
    return 1;
}

int CAuditAgent::CheckUnique(const KEY_VAL& keyVal)
{
    const size_t nAttributes = m_pAudit->AttributeCount();
    if (m_pFieldUniqueCheckKey.empty()) m_pFieldUniqueCheckKey.assign(nAttributes, false);
    const size_t a = static_cast<size_t>(keyVal.key_name_id);
    if (a >= m_pFieldUniqueCheckKey.size()) return -1;
    // Each value of the attribute triggers this check, but the first completed pass has already
    // compared them all. Without the mark the same findings would be added once per value.
    if (m_pFieldUniqueCheckKey[a]) return 2;
    const std::vector<_tKeyVal>* pValues = m_pQOBAgent->GetKeyValues(keyVal.key_name_id);
    if (!pValues || pValues->size() < 2) return 3;
    const std::vector<_tKeyVal>& vecValues = *pValues;
    // The reference is the first value in stored order.
    const _tKeyVal& ref = vecValues[0];
    // Every later value is compared with the first, not with its neighbour: A, B, A, C gives two
    // findings, B and C, both with A as the new string.
    for (size_t i = 1; i < vecValues.size(); ++i) {
        const _tKeyVal& v = vecValues[i];
        if (v.key_value == ref.key_value) continue;
        m_curCheck.Reset();
        m_curCheck.error_id = "3.1";
        m_curCheck.org_str = v.key_value;
        m_curCheck.para_id = v.para_id;
        m_curCheck.offset = v.offset;
        m_curCheck.text = ParaText(v.para_id);
        m_curCheck.revise_type = 3;
        m_curCheck.new_para_id = ref.para_id;
        m_curCheck.new_str = ref.key_value;
        AddFinding();
    }
    m_pFieldUniqueCheckKey[a] = true;
    return 1;
}

int CAuditAgent::CheckTupleUnique(const KEY_VAL& keyVal)
{
    const _tAuditRule& rule = CurRule();
    // The range is half open. The first field identifies the tuple and the others must agree with
    // it, so at least two are needed.
    if (rule.fields_id.end - rule.fields_id.start < 2) {
        SetError("Tuple Unique check elements is less than 2");
        return -1;
    }
    m_vecUniqueTuple.clear();
    const size_t nAttributes = m_pAudit->AttributeCount();
    if (m_pFieldUniqueCheckTuple.empty()) m_pFieldUniqueCheckTuple.assign(nAttributes, false);
    const size_t a = static_cast<size_t>(keyVal.key_name_id);
    if (a >= m_pFieldUniqueCheckTuple.size()) return -1;
    if (m_pFieldUniqueCheckTuple[a]) return 2;
    // All fields of the rule are marked, not just the triggering one, so that the next field of
    // the same tuple does not repeat the whole comparison.
    for (int i = rule.fields_id.start; i < rule.fields_id.end; ++i) {
        const int f = m_pAudit->m_pIntArray->GetValue(i);
        if (f >= 0 && static_cast<size_t>(f) < m_pFieldUniqueCheckTuple.size()) m_pFieldUniqueCheckTuple[f] = true;
    }
    for (TUPLE& tuple : m_pQOBAgent->m_vecTuple) CheckTupleUnique(tuple);
    for (TABLE& table : m_pQOBAgent->m_vecTable)
        for (TUPLE& tuple : table) CheckTupleUnique(tuple);
    // The grouping below looks only at neighbours, so it relies on this sort to bring projections
    // with the same first value together.
    std::sort(m_vecUniqueTuple.begin(), m_vecUniqueTuple.end(), CTupleLess());

    const std::vector<TUPLE>& proj = m_vecUniqueTuple;
    for (size_t i = 0; i < proj.size();) {
        size_t j = i + 1;
        // A group is compared with its first projection. For (P1, 100), (P1, 120), (P2, 90) in
        // that order, the second gets a finding on 120 with 100 as the new string and the message
        // "P1 100"; P2 then starts a new group.
        for (; j < proj.size() && !proj[i].empty() && !proj[j].empty() && proj[j][0] == proj[i][0]; ++j) {
            for (size_t k = 1; k < proj[i].size() && k < proj[j].size(); ++k) {
                if (proj[j][k] == proj[i][k]) continue;
                m_curCheck.Reset();
                m_curCheck.error_id = "3.1";
                m_curCheck.org_str = proj[j][k].key_value;
                m_curCheck.para_id = proj[j][k].para_id;
                m_curCheck.offset = proj[j][k].offset;
                m_curCheck.text = ParaText(proj[j][k].para_id);
                m_curCheck.revise_type = 3;
                m_curCheck.new_para_id = proj[i][k].para_id;
                m_curCheck.new_str = proj[i][k].key_value;
                m_curCheck.error_msg = proj[i][0].key_value + " " + proj[i][k].key_value;
                AddFinding();
            }
        }
        i = j;
    }
    return 1;
}

int CAuditAgent::CheckTupleUnique(TUPLE& tuple)
{
    const _tAuditRule& rule = CurRule();
    TUPLE projection;
    // Values are copied in the order of the rule's fields, not of the tuple, since the caller
    // treats position 0 as the identifying value. A tuple with none of the fields adds nothing.
    for (int i = rule.fields_id.start; i < rule.fields_id.end; ++i) {
        const int k = GetKeyIndex(tuple, m_pAudit->m_pIntArray->GetValue(i), 0);
        if (k >= 0) projection.push_back(tuple[k]);
    }
    if (!projection.empty()) m_vecUniqueTuple.push_back(std::move(projection));
    return 1;
}

int CAuditAgent::CheckNum(const KEY_VAL& keyVal)
{
    if (StartsWithDigit(keyVal.key_value)) return 1;
    const int64_t nValue = Str2Integer(keyVal.key_value.c_str(), true);
    // Zero and negative results give no finding. A value read as 12 is reported with "12" as its
    // replacement.
    if (nValue < 1) return -1;
    StartValueFinding("1.2.4", keyVal);
    m_curCheck.new_str = std::to_string(nValue);
    AddFinding();
    return 1;
}

int CAuditAgent::CheckChineseNum(const KEY_VAL&)
{
    // The triggering value is not used: the check compares the first amount in words with the
    // first amount in figures, and gives up without a finding when either is missing or
    // unreadable.
    std::vector<_tKeyVal> vecBig, vecFee;
    m_pQOBAgent->GetKeyValue("contract_feebig", vecBig, 0);
    m_pQOBAgent->GetKeyValue("contract_fee", vecFee, 0);
    if (vecBig.empty() || vecFee.empty()) return -1;
    std::string sMoney;
    Str2Money(vecBig[0].key_value.c_str(), sMoney, true);
    long long nBig = 0, nFee = 0;
    if (sMoney == "-1" || !AmountToFen(sMoney, nBig) || !AmountToFen(vecFee[0].key_value, nFee)) return -1;
    // Comparing whole fen avoids differences of format: "12,000.50" and "12000.5" are both
    // 1200050.
    if (nBig == nFee) return 1;
    // The finding sits on the figure, with the amount read from the words as its replacement and
    // new_para_id pointing to the paragraph of the words.
    StartValueFinding("11.1", vecFee[0]);
    m_curCheck.new_str = sMoney;
    m_curCheck.new_para_id = vecBig[0].para_id;
    AddFinding();
    return 1;
}

int CAuditAgent::CheckDate(const KEY_VAL& keyVal)
{
    if (IsValidDateString(keyVal.key_value.c_str(), true)) return 1;
    StartValueFinding("99.1", keyVal);
    AddFinding();
    return 1;
}

int CAuditAgent::CheckPersonID(const KEY_VAL& keyVal)
{
    CCIDChecker checker;
    // Any result from zero up passes; only a negative one becomes a finding, which carries no
    // replacement.
    if (checker.ValidCheck(keyVal.key_value.c_str()) >= 0) return 1;
    StartValueFinding("99.2", keyVal);
    AddFinding();
    return 1;
}

int CAuditAgent::CheckStandardID(const KEY_VAL& keyVal, int nType)
{
    return AuditHooks().standardId ? AuditHooks().standardId(*this, keyVal, nType) : 0;
}

int CAuditAgent::CheckStandardArgument(const KEY_VAL& keyVal, int nType)
{
    return AuditHooks().standardArgument ? AuditHooks().standardArgument(*this, keyVal, nType) : 0;
}

const _tAuditRule& CAuditAgent::CurRule() const
{
    // The static fallback lets callers use the reference without a null test, and it stays valid
    // after the call.
    static const _tAuditRule kEmpty;
    const _tAuditRule* pRule = m_pAudit ? m_pAudit->GetRule(m_nRuleID) : nullptr;
    return pRule ? *pRule : kEmpty;
}

std::string CAuditAgent::CurRuleText() const { return m_pAudit ? m_pAudit->GetRuleText(CurRule()) : ""; }
