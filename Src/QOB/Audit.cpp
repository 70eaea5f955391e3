// CAudit: vocabulary, compiling rule texts into units, the duplicate test,
// the inverted index and the way back to text.

#include "QOB/Audit.h"

#include <cstring>
#include <strings.h>

#include "CodeTrans/CodeTrans.h"
#include "QOB/AuditText.h"
#include "QOB/QOB.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/StaticStr.h"
#include "Utility/WordList.h"

namespace {

// The index is part of the id: entry i stands for AUDIT_SAME_TUPLE - i, so "same_para" at index 2
// is -102. Reordering would change what stored field lists mean.
const char* const kFieldNames[4] = {"same_tuple", "same_col", "same_para", "same_section"};
// A command's id is its index here, so the order must stay that of the command enum.
const char* const kCmdNames[AUDIT_CMD_COUNT] = {
    "audit_not_null", "audit_unique", "audit_num_check", "audit_num_chinese", "audit_unique_tuple",
    "audit_standard_id", "audit_standard_argument", "audit_date", "audit_person_id"};
// Entry i compiles to AUDIT_OP_IN + i, so "substr" at index 2 gives 11, AUDIT_OP_SUBSTR.
const char* const kOperatorWords[6] = {"in", "not_in", "substr", "not_substr", "sum", "integer"};
const char* const kLogicWords[3] = {"and", "or", "not"};
// A character's value is its index plus one: '+' gives 1 and ']' gives 8. GetUnitStr reverses this
// by subtracting one.
const char kOperatorChars[] = "+-*/()[]";
// Indexed by value minus AUDIT_REL_EQ, so the order must follow the relation enum.
const char* const kRelationTexts[6] = {"=", ">", "<", ">=", "<=", "!="};
// The error id of a not-null field whose rule names none.
const char kNotNullDefaultId[] = "12.1";

// The test for zero comes first because strchr also finds the terminator, which would make the end
// of the text a delimiter and let ParseRule run past it.
bool IsDelimiter(unsigned char c) { return c && std::strchr("+-*/()><!=[] \t;\r\n", c) != nullptr; }

}  // namespace

namespace audittext {

void SetError(const std::string& sMessage, bool bErrorFile)
{
    g_sLastErrorMessage = sMessage;
    if (bErrorFile) WriteError(sMessage);
}

// Pure ASCII is the same in both encodings and is returned without a conversion; one byte from
// 0x80 up sends the whole text through it.
std::string Utf8(const std::string& sGBK)
{
    for (unsigned char c : sGBK)
        if (c >= 0x80) return Utf8FromGbk(sGBK);
    return sGBK;
}

std::string Gbk(const std::string& sUtf8)
{
    for (unsigned char c : sUtf8)
        if (c >= 0x80) return GbkFromUtf8(sUtf8);
    return sUtf8;
}

// The trail byte of a GBK character can be 0x7C, the code of '|', so a lead byte is skipped
// together with the byte after it. The result npos can go straight to substr, which then takes the
// whole word.
size_t FindBar(const std::string& sGBK)
{
    for (size_t i = 0; i < sGBK.size(); ++i) {
        if (sGBK[i] == '|') return i;
        if (static_cast<unsigned char>(sGBK[i]) >= 0x81 && i + 1 < sGBK.size()) ++i;
    }
    return std::string::npos;
}

// Cutting at the byte ';' cannot split a GBK character, since trail bytes start at 0x40. Leading
// blanks and trailing line ends go, but trailing spaces stay part of the piece. Empty pieces are
// dropped and do not count as positions: "x;;y" gives x and y at 0 and 1.
void SplitList(const char* sText, std::vector<std::string>& vecPieces)
{
    vecPieces.clear();
    const char* p = sText ? sText : "";
    while (*p) {
        const char* pEnd = std::strchr(p, ';');
        if (!pEnd) pEnd = p + std::strlen(p);
        const char* b = p;
        while (b < pEnd && (*b == ' ' || *b == '\t' || *b == '\r')) ++b;
        const char* e = pEnd;
        while (e > b && (e[-1] == '\r' || e[-1] == '\n')) --e;
        if (e > b) vecPieces.emplace_back(b, e);
        p = *pEnd ? pEnd + 1 : pEnd;
    }
}

}  // namespace audittext

using audittext::SetError;

// The 100 slots must agree with the initial value of m_nAudtiRuleMax, which Org2Audit trusts when
// it decides whether to grow the table.
CAudit::CAudit(const char* sPath, int nReportType)
    : m_pQOB(new CQOB(sPath, nReportType)),
      m_pAuditRules(100),
      m_pStaticStr(new CStaticStr),
      m_pIntArray(new CIntArray),
      m_nReportType(nReportType)
{
    for (int i = 0; i < 4; ++i) std::snprintf(m_sFieldName[i], sizeof(m_sFieldName[i]), "%s", kFieldNames[i]);
    for (int i = 0; i < AUDIT_CMD_COUNT; ++i) std::snprintf(m_sRuleCmd[i], sizeof(m_sRuleCmd[i]), "%s", kCmdNames[i]);
    for (int i = 0; i < 6; ++i) std::snprintf(m_sOperatorStr[i], sizeof(m_sOperatorStr[i]), "%s", kOperatorWords[i]);
    for (int i = 0; i < 3; ++i) std::snprintf(m_sLogicStr[i], sizeof(m_sLogicStr[i]), "%s", kLogicWords[i]);
    // Brackets and word operators get level 1, then the levels rise through * and / (3), + and -
    // (4), ordering relations (6), equality (7), not (8), and (9) to or (10). The loops rely on
    // the enum values being contiguous; AUDIT_REL_EQ and AUDIT_REL_NE lie just outside the GT to
    // LE range and are set apart.
    for (int v = AUDIT_OP_LPAREN; v <= AUDIT_OP_INTEGER; ++v) m_mapOperator2Level[v] = 1;
    m_mapOperator2Level[AUDIT_OP_MUL] = m_mapOperator2Level[AUDIT_OP_DIV] = 3;
    m_mapOperator2Level[AUDIT_OP_ADD] = m_mapOperator2Level[AUDIT_OP_SUB] = 4;
    for (int v = AUDIT_REL_GT; v <= AUDIT_REL_LE; ++v) m_mapOperator2Level[v] = 6;
    m_mapOperator2Level[AUDIT_REL_EQ] = m_mapOperator2Level[AUDIT_REL_NE] = 7;
    m_mapOperator2Level[AUDIT_LOGIC_NOT] = 8;
    m_mapOperator2Level[AUDIT_LOGIC_AND] = 9;
    m_mapOperator2Level[AUDIT_LOGIC_OR] = 10;
}

// Defined here because the header only forward-declares CQOB and CStaticStr, and unique_ptr needs
// the complete types to delete them.
CAudit::~CAudit() = default;

// ---- vocabulary ----

int CAudit::GetCmdID(const char* sName) const
{
    if (!sName) return -1;
    for (int i = 0; i < AUDIT_CMD_COUNT; ++i)
        if (strcasecmp(sName, m_sRuleCmd[i]) == 0) return i;
    return -1;
}

std::string CAudit::GetCmdStr(int nId) const
{
    return nId >= 0 && nId < AUDIT_CMD_COUNT ? m_sRuleCmd[nId] : "";
}

int CAudit::GetFieldID(const std::string& sWordO) const
{
    // Cutting at the bar lets the "name|display name" form written by GetFieldStr be read back as
    // the same field.
    const std::string sWord = sWordO.substr(0, audittext::FindBar(sWordO));
    if (sWord.empty()) return -1;
    // The dictionary's look-up also drops enclosing quotes and folds blanks;
    // a field is its attribute name itself, so "a" in quotes stays a literal.
    const std::string sUtf8 = audittext::Utf8(sWord);
    const int nId = m_pQOB->GetKeyId(sUtf8.c_str());
    // The id is accepted only when its stored name equals the word apart from case; otherwise the
    // search goes on to the specifiers. An attribute therefore wins over a specifier of the same
    // name.
    if (nId >= 0 && m_pQOB->m_pAttributeWordList &&
        strcasecmp(m_pQOB->m_pAttributeWordList->GetWord(nId), sUtf8.c_str()) == 0)
        return nId;
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(sWord.c_str(), m_sFieldName[i]) == 0) return AUDIT_SAME_TUPLE - i;
    // Specifiers are negative too, so a caller that accepts them must compare with -1 and not test
    // for a negative id.
    return -1;
}

std::string CAudit::GetFieldStr(int nFieldId) const
{
    if (nFieldId >= AUDIT_SAME_SECTION && nFieldId <= AUDIT_SAME_TUPLE) return m_sFieldName[AUDIT_SAME_TUPLE - nFieldId];
    // The negative test must come before the cast, which would turn a negative id into a huge
    // number.
    if (nFieldId < 0 || static_cast<unsigned int>(nFieldId) >= AttributeCount()) return "";
    std::string sKey, sName;
    m_pQOB->GetAttibuteName(nFieldId, sKey, sName);
    return audittext::Gbk(sKey + "|" + sName);
}

int CAudit::GetOpLevel(int nUnitValue) const
{
    auto it = m_mapOperator2Level.find(nUnitValue);
    return it == m_mapOperator2Level.end() ? 100 : it->second;
}

unsigned int CAudit::AttributeCount() const
{
    // Without a dictionary the count is 0, so GetFieldStr gives "" for attribute ids and
    // EnsureIndex adds no entries.
    return m_pQOB->m_pAttributeDict ? m_pQOB->m_pAttributeDict->GetItemCount() : 0;
}

// ---- compiling ----

void CAudit::ParseRule(const char* sRule, _tAuditRule& rule)
{
    // Units gather in a local list and reach the rule only at the end, so a refused text leaves
    // the rule without units. Each round of the loop takes a run of delimiters and then one word.
    std::vector<audit_rule_unit> vecUnits;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sRule ? sRule : "");
    // On an empty list this gives a unit of type 0, which equals no relation, so a leading '=' is
    // handled without a special case.
    auto last = [&]() { return vecUnits.empty() ? audit_rule_unit() : vecUnits.back(); };
    while (*p) {
        // A run of delimiters; a leading run gives its units too.
        for (; IsDelimiter(*p); ++p) {
            switch (*p) {
            case '>': vecUnits.emplace_back(audit_rule_unit::RELATION, AUDIT_REL_GT); break;
            case '<': vecUnits.emplace_back(audit_rule_unit::RELATION, AUDIT_REL_LT); break;
            case '!':
                // The extra step consumes the '=', which would otherwise add an AUDIT_REL_EQ unit
                // of its own. A '!' without '=' adds nothing.
                if (p[1] == '=') {
                    vecUnits.emplace_back(audit_rule_unit::RELATION, AUDIT_REL_NE);
                    ++p;
                }
                break;
            case '=':
                // Looks at the last unit, not the last character: '>' has already added
                // AUDIT_REL_GT, which '=' now turns into AUDIT_REL_GE. Hence "> =" with a blank
                // between compiles like ">=".
                if (last() == audit_rule_unit(audit_rule_unit::RELATION, AUDIT_REL_GT))
                    vecUnits.back().val = AUDIT_REL_GE;
                else if (last() == audit_rule_unit(audit_rule_unit::RELATION, AUDIT_REL_LT))
                    vecUnits.back().val = AUDIT_REL_LE;
                else
                    vecUnits.emplace_back(audit_rule_unit::RELATION, AUDIT_REL_EQ);
                break;
            default: {
                // Blanks, ';' and line ends are not in kOperatorChars, so they separate words
                // without leaving a unit.
                const char* pOp = std::strchr(kOperatorChars, *p);
                if (pOp) vecUnits.emplace_back(audit_rule_unit::OPERATOR, static_cast<int32_t>(pOp - kOperatorChars) + 1);
            }
            }
        }
        if (!*p) break;
        // A word: GBK characters are taken whole, so a trail byte never reads
        // as a bracket.
        const unsigned char* pStart = p;
        while (*p && !IsDelimiter(*p)) p += (*p >= 0x81 && p[1]) ? 2 : 1;
        const std::string sWord(reinterpret_cast<const char*>(pStart), p - pStart);

        // The look-ups run in a fixed order: logic word, operator word, field, command, and last
        // literal. An attribute named "sum" is thus read as the operator. Quotes are still part of
        // the word here, so "sum" in quotes matches none of the names and becomes a literal.
        int nId = -1;
        for (int i = 0; i < 3 && nId < 0; ++i)
            if (strcasecmp(sWord.c_str(), m_sLogicStr[i]) == 0) nId = i;
        if (nId >= 0) {
            vecUnits.emplace_back(audit_rule_unit::LOGIC, AUDIT_LOGIC_AND + nId);
            continue;
        }
        for (int i = 0; i < 6 && nId < 0; ++i)
            if (strcasecmp(sWord.c_str(), m_sOperatorStr[i]) == 0) nId = i;
        if (nId >= 0) {
            vecUnits.emplace_back(audit_rule_unit::OPERATOR, AUDIT_OP_IN + nId);
            continue;
        }
        nId = GetFieldID(sWord);
        // Specifier ids are negative and fail this test, so a word such as same_col inside a rule
        // text ends up as a literal; specifiers take effect in field lists.
        if (nId >= 0) {
            vecUnits.emplace_back(audit_rule_unit::FIELD, nId);
            continue;
        }
        nId = GetCmdID(sWord.c_str());
        if (nId >= 0) {
            vecUnits.emplace_back(audit_rule_unit::CMD, nId);
            continue;
        }
        // At most one quote is taken from each end, and they need not pair up. A word made of
        // nothing but one or two quotes leaves no text and adds no unit.
        size_t b = 0, e = sWord.size();
        if (e > b && sWord[b] == '"') ++b;
        if (e > b && sWord[e - 1] == '"') --e;
        if (e > b) vecUnits.emplace_back(audit_rule_unit::LITERAL, m_pStaticStr->AddString(sWord.substr(b, e - b).c_str()));
    }

    rule.ReleaseUnits();
    // A command at the start must be the whole rule. With anything after it the rule is left with
    // no units and the message is set, but the caller gets no result code.
    if (!vecUnits.empty() && vecUnits[0].type == audit_rule_unit::CMD && vecUnits.size() > 1) {
        SetError(std::string("Only One QOB audit command is permitted. See ") + (sRule ? sRule : ""), false);
        return;
    }
    rule.rules = std::move(vecUnits);
    // The count is taken from the rule's own list, as vecUnits has just been moved from. Both must
    // always change together.
    rule.rules_count = static_cast<uint32_t>(rule.rules.size());
}

void CAudit::ParseFields(const char* sFields, std::vector<int>& vecFieldId)
{
    vecFieldId.clear();
    std::vector<std::string> vecPieces;
    audittext::SplitList(sFields, vecPieces);
    for (const std::string& sPiece : vecPieces) {
        const int nId = GetFieldID(sPiece);
        // Compares with -1 exactly, so that the specifiers from -100 to -103 pass. An unknown word
        // is reported and left out while the rest of the list is still read.
        if (nId == -1)
            SetError(sPiece + " is not valid field name or reserved words, ");
        else
            vecFieldId.push_back(nId);
    }
}

int CAudit::Org2Audit(const _tAuditRuleOrg& ruleOrg, bool bFromList)
{
    // Grows while one slot is still spare: at 99 rules and 100 slots the table becomes 199 slots.
    // This must precede taking the reference below, since resize may move the rules.
    if (m_nAuditRuleCount + 1 >= m_nAudtiRuleMax) {
        m_nAudtiRuleMax = m_nAuditRuleCount + 100;
        m_pAuditRules.resize(m_nAudtiRuleMax);
    }
    // The slot just past the last rule serves as work space. It joins the table only when the
    // count is raised at the end, so a refused rule or a not-null rule leaves it to be reused,
    // which is why it is reset first.
    _tAuditRule& rule = m_pAuditRules[m_nAuditRuleCount];
    rule = _tAuditRule();
    rule.no_id = static_cast<uint32_t>(m_pStaticStr->AddString(ruleOrg.no.c_str()));
    rule.credit = ruleOrg.credit;
    rule.name_id = static_cast<uint32_t>(m_pStaticStr->AddString(ruleOrg.name.c_str()));
    ParseRule(ruleOrg.rule.c_str(), rule);

    std::vector<int> vecFields;
    std::vector<std::string> vecArgs;
    ParseFields(ruleOrg.field.c_str(), vecFields);
    audittext::SplitList(ruleOrg.arguments.c_str(), vecArgs);

    // A lone not-null command never becomes a table rule. It is spread into one check per field,
    // paired with the arguments by position: fields "a;b;c" with argument "1.1" give a the id 1.1,
    // and b and c the default 12.1.
    if (rule.rules_count == 1 && rule.rules[0] == audit_rule_unit(audit_rule_unit::CMD, AUDIT_NOT_NULL)) {
        rule.ReleaseUnits();
        int nDefault = -1;
        for (size_t i = 0; i < vecFields.size(); ++i) {
            int nArg;
            if (i < vecArgs.size()) {
                nArg = m_pStaticStr->AddString(vecArgs[i].c_str());
            } else {
                if (nDefault < 0) nDefault = m_pStaticStr->AddString(kNotNullDefaultId);
                nArg = nDefault;
            }
            // These three lists are parallel: entry i of each describes the same check, so they
            // must grow and shrink together.
            m_vecFieldNotNULL.push_back(vecFields[i]);
            m_vecFieldNotNullArgu.push_back(nArg);
            m_vecNotNullFromList.push_back(bFromList);
        }
        return 1;
    }

    m_pIntArray->GenerateIntList(vecFields, rule.fields_id);
    std::vector<int> vecArgIds;
    for (const std::string& s : vecArgs) vecArgIds.push_back(m_pStaticStr->AddString(s.c_str()));
    m_pIntArray->GenerateIntList(vecArgIds, rule.arguments_id);

    // The comparison reads the field range from the integer pool, so the range has to be set
    // before this call. Number, name, credit and arguments play no part in it.
    const int nEqual = GetRuleIndex(rule);
    if (nEqual >= 0) return RefuseDuplicate(rule, ruleOrg, nEqual);
    // The position is the count before it is raised, which is the slot this rule already occupies.
    Indexing(rule, static_cast<int>(m_nAuditRuleCount));
    ++m_nAuditRuleCount;
    return 1;
}

int CAudit::RefuseDuplicate(_tAuditRule& rule, const _tAuditRuleOrg& ruleOrg, int nEqual)
{
    char sMessage[1024];
    // A long message is cut at 1,023 bytes. The existing rule is named by its number, not by its
    // table position.
    std::snprintf(sMessage, sizeof(sMessage), "RuleNo%s:%s is already exists and cannot be added, see Rule %s",
                  ruleOrg.no.c_str(), ruleOrg.name.c_str(), GetPoolStr(static_cast<int>(m_pAuditRules[nEqual].no_id)));
    SetError(sMessage);
    rule.ReleaseUnits();
    return -1;
}

bool CAudit::IsLiteralEqual(int a, int b) const
{
    // Equal offsets settle it cheaply; different offsets may still hold the same text, so the
    // strings are compared as well.
    return a == b || std::strcmp(GetPoolStr(a), GetPoolStr(b)) == 0;
}

int CAudit::GetRuleIndex(const _tAuditRule& rule) const
{
    // Order counts in both lists: the fields "a;b" and "b;a" make two different rules. Unit and
    // field counts are compared first, which keeps the loops below inside both rules.
    const int nFields = rule.fields_id.end - rule.fields_id.start;
    for (size_t p = 0; p < m_nAuditRuleCount; ++p) {
        const _tAuditRule& other = m_pAuditRules[p];
        // The address test keeps a rule that is itself in the table from being found as its own
        // duplicate.
        if (&other == &rule || other.rules_count != rule.rules_count ||
            other.fields_id.end - other.fields_id.start != nFields)
            continue;
        bool bEqual = true;
        for (uint32_t i = 0; bEqual && i < rule.rules_count; ++i) {
            const audit_rule_unit &u = rule.rules[i], &v = other.rules[i];
            bEqual = u.type == v.type &&
                     (u.type == audit_rule_unit::LITERAL ? IsLiteralEqual(u.val, v.val) : u.val == v.val);
        }
        for (int i = 0; bEqual && i < nFields; ++i)
            bEqual = m_pIntArray->GetValue(rule.fields_id.start + i) == m_pIntArray->GetValue(other.fields_id.start + i);
        if (bEqual) return static_cast<int>(p);
    }
    return -1;
}

void CAudit::EnsureIndex()
{
    const size_t nAttributes = AttributeCount();
    // The index only grows, so positions already listed under an attribute stay in place.
    if (m_pIndex.size() < nAttributes) m_pIndex.resize(nAttributes);
    m_bIndexed = true;
}

void CAudit::Indexing(const _tAuditRule& rule, int nPosition)
{
    EnsureIndex();
    // The keys are the attributes of the field list plus the first field in the rule text. With
    // fields "a;b" and the text "c > d" the rule is listed under a, b and c, but not d. Keys are
    // not made unique: an attribute in both places lists the position twice.
    std::vector<int> vecKeys;
    for (int i = rule.fields_id.start; i < rule.fields_id.end; ++i) {
        const int nId = m_pIntArray->GetValue(i);
        if (nId >= 0) vecKeys.push_back(nId);
    }
    for (const audit_rule_unit& u : rule.rules)
        if (u.type == audit_rule_unit::FIELD) {
            vecKeys.push_back(u.val);
            break;
        }
    for (int nKey : vecKeys) {
        // An id beyond the index is passed over, so the rule simply is not listed under it.
        if (nKey < 0 || static_cast<size_t>(nKey) >= m_pIndex.size()) continue;
        _tAuditIndex& entry = m_pIndex[nKey];
        // Keeps max_df equal to the size of pData with a slot to spare: at df 99 and 100 slots the
        // entry grows to 199.
        if (entry.df + 1 >= entry.max_df) {
            entry.max_df = entry.df + 100;
            entry.pData.resize(entry.max_df);
        }
        entry.pData[entry.df++] = nPosition;
    }
}

// ---- back to text ----

std::string CAudit::GetUnitStr(const audit_rule_unit& unit) const
{
    switch (unit.type) {
    case audit_rule_unit::CMD: return GetCmdStr(unit.val);
    case audit_rule_unit::FIELD: return GetFieldStr(unit.val);
    case audit_rule_unit::OPERATOR:
        // The reverse of the mapping in ParseRule; the range checks keep a value outside the enum
        // from indexing past the tables, and it gives "" instead.
        if (unit.val >= AUDIT_OP_ADD && unit.val <= AUDIT_OP_RBRACKET) return std::string(1, kOperatorChars[unit.val - 1]);
        if (unit.val >= AUDIT_OP_IN && unit.val <= AUDIT_OP_INTEGER) return m_sOperatorStr[unit.val - AUDIT_OP_IN];
        return "";
    case audit_rule_unit::RELATION:
        return unit.val >= AUDIT_REL_EQ && unit.val <= AUDIT_REL_NE ? kRelationTexts[unit.val - AUDIT_REL_EQ] : "";
    case audit_rule_unit::LOGIC:
        return unit.val >= AUDIT_LOGIC_AND && unit.val <= AUDIT_LOGIC_NOT ? m_sLogicStr[unit.val - AUDIT_LOGIC_AND] : "";
    case audit_rule_unit::LITERAL: {
        // Quoted only where the bare text would compile to another unit, so
        // that a rebuilt text form keeps its literals.
        const std::string sText = GetPoolStr(unit.val);
        return IsBareLiteral(sText) ? sText : "\"" + sText + "\"";
    }
    default: return "";
    }
}

bool CAudit::IsBareLiteral(const std::string& sText) const
{
    // A text with a quote at either end would lose it when compiled bare. Wrapped in another pair
    // it survives, because ParseRule takes off just one quote per end.
    if (sText.empty() || sText.front() == '"' || sText.back() == '"') return false;
    for (const auto& s : m_sLogicStr)
        if (strcasecmp(sText.c_str(), s) == 0) return false;
    for (const auto& s : m_sOperatorStr)
        if (strcasecmp(sText.c_str(), s) == 0) return false;
    // Specifier names count as bare here, since ParseRule makes literals of them; only ids from 0
    // up would compile to a field or command.
    return GetFieldID(sText) < 0 && GetCmdID(sText.c_str()) < 0;
}

std::string CAudit::GetRuleText(const _tAuditRule& rule) const
{
    std::string s;
    // The blank after each unit keeps neighbouring words apart when the text is compiled again;
    // the last unit has one too, so the text ends in a blank.
    for (const audit_rule_unit& u : rule.rules) s += GetUnitStr(u) + " ";
    return s;
}

std::string CAudit::GetArguments(int nPosition) const
{
    const _tAuditRule* pRule = GetRule(nPosition);
    std::string s;
    if (!pRule) return s;
    for (int i = pRule->arguments_id.start; i < pRule->arguments_id.end; ++i) {
        if (i > pRule->arguments_id.start) s += ';';
        s += GetPoolStr(m_pIntArray->GetValue(i));
    }
    return s;
}

void CAudit::Audit2Org(int nPosition, _tAuditRuleOrg& ruleOrg) const
{
    // Cleared before the look-up, so a position outside the table yields an empty form and not the
    // caller's old contents.
    ruleOrg = _tAuditRuleOrg();
    const _tAuditRule* pRule = GetRule(nPosition);
    if (!pRule) return;
    ruleOrg.no = GetPoolStr(static_cast<int>(pRule->no_id));
    ruleOrg.name = GetPoolStr(static_cast<int>(pRule->name_id));
    ruleOrg.rule = GetRuleText(*pRule);
    ruleOrg.credit = pRule->credit;
    // Each entry ends with ';', also the last, unlike GetArguments, which puts it between entries.
    // SplitList drops the empty tail, so both forms read back alike.
    for (int i = pRule->fields_id.start; i < pRule->fields_id.end; ++i)
        ruleOrg.field += GetFieldStr(m_pIntArray->GetValue(i)) + ";";
    for (int i = pRule->arguments_id.start; i < pRule->arguments_id.end; ++i)
        ruleOrg.arguments += std::string(GetPoolStr(m_pIntArray->GetValue(i))) + ";";
}

const char* CAudit::GetPoolStr(int nOffset) const { return m_pStaticStr->GetStr(nOffset); }

const _tAuditRule* CAudit::GetRule(int nPosition) const
{
    // Checked against the rule count and not the slot count, so the work slot of Org2Audit is
    // never handed out.
    return nPosition >= 0 && static_cast<size_t>(nPosition) < m_nAuditRuleCount ? &m_pAuditRules[nPosition] : nullptr;
}

size_t CAudit::NotNullCount() const
{
    // The comparison guards the subtraction: a range with its end before its start would wrap to a
    // huge size_t, and here counts as 0.
    return m_fields_NotNuLL_id.end > m_fields_NotNuLL_id.start ? m_fields_NotNuLL_id.end - m_fields_NotNuLL_id.start : 0;
}

void CAudit::GetNotNull(size_t i, int& nFieldId, std::string& sErrorId) const
{
    // Reads the stored ranges, not the working lists that Org2Audit appends to, so a check just
    // added there does not show by that alone. The index is not tested here; i must be below
    // NotNullCount().
    nFieldId = m_pIntArray->GetValue(m_fields_NotNuLL_id.start + static_cast<int>(i));
    const int nArgs = m_fields_NotNuLL_argu.end - m_fields_NotNuLL_argu.start;
    // The error-id range may be shorter than the field range; fields past its end get the default
    // id.
    sErrorId = static_cast<int>(i) < nArgs
                   ? GetPoolStr(m_pIntArray->GetValue(m_fields_NotNuLL_argu.start + static_cast<int>(i)))
                   : kNotNullDefaultId;
}
