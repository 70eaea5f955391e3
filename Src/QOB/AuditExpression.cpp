// CAuditAgent: the expression evaluator. Operator precedence with the
// levels of CAudit::GetOpLevel (smaller binds tighter): an arriving binary
// operator first applies every operator on top that binds at least as
// tightly, down to an opening bracket; "not" is a prefix applied once its
// operand is complete; a closing bracket applies everything down to its
// opening one; the end applies the rest. The membership tests, "sum" and
// "integer" are evaluated on the spot.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "QOB/AuditAgent.h"
#include "QOB/AuditText.h"
#include "QOB/QOBAgent.h"
#include "Utility/NumUtility.h"

using audittext::SetError;

namespace {

// Two numbers closer than this are equal.
constexpr double kTolerance = 0.009;

// The figure a value starts with ("223.80" of "223.80万"); the value itself
// when it starts with none.
std::string LeadingFigure(const std::string& sValue)
{
    // One leading sign is skipped but does not count as a figure. "-1,200.5元" yields "-1,200.5",
    // while a sign followed by other text returns the whole value. An empty value passes through
    // unchanged.
    size_t n = sValue.compare(0, 1, "-") == 0 || sValue.compare(0, 1, "+") == 0 ? 1 : 0;
    const size_t nSign = n;
    // The cast is needed because the bytes of UTF-8 characters may be negative as char, which
    // isdigit does not accept.
    auto figure = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ','; };
    while (n < sValue.size() && figure(sValue[n])) ++n;
    return n > nSign ? sValue.substr(0, n) : sValue;
}

// Type and value must both match, since val also carries attribute ids in field units and pool
// positions in literal units.
bool IsOperator(const audit_rule_unit& u, int nVal) { return u.type == audit_rule_unit::OPERATOR && u.val == nVal; }
bool IsOpening(const audit_rule_unit& u) { return IsOperator(u, AUDIT_OP_LPAREN) || IsOperator(u, AUDIT_OP_LBRACKET); }

std::string Format2(double d)
{
    // The buffer bounds the text: snprintf cuts a longer number instead of writing past the end.
    // 12.5 becomes "12.50", the form in which expected values reach new_str.
    char s[64];
    std::snprintf(s, sizeof(s), "%.2lf", d);
    return s;
}

}  // namespace

// Evaluates the current rule with an operator and a value stack. Take a + b = c with 100, 20 and
// 125, where + binds tighter than =: the = first turns 100 and 20 into 120, and the end compares
// 120 with 125. The relation fails, so the finding quotes 125 and proposes "120.00". A negative
// return means the rule could not be evaluated and adds no finding; 1 is returned whether the rule
// holds or not.
int CAuditAgent::CheckLogicExpression(const KEY_VAL& keyVal, int nType)
{
    // All evaluation state lives in members, so anything left from the previous rule must be
    // cleared here; an early error return leaves the stacks as they are.
    m_stackOperator.clear();
    m_stackValue.clear();
    m_vecOperandKeys.clear();
    m_opLast = audit_rule_unit(0, -1);
    // The triggering value is the fallback position of the finding until an operand is fetched
    // from the document.
    m_keyValLast = keyVal;
    m_bLastIsKey = false;
    m_bLastPushed = false;
    m_nFindingKey = -1;
    m_curCheck.Reset();
    m_curCheck.org_str.clear();

    const _tAuditRule& rule = CurRule();
    size_t i = 0;
    while (i < rule.rules_count) {
        const audit_rule_unit u = rule.rules[i];
        if (u.type == audit_rule_unit::FIELD || u.type == audit_rule_unit::LITERAL) {
            const int r = Operand(u, keyVal);
            // An operand without a usable value ends the whole rule, so missing data does not
            // count as a violation.
            if (r < 0) return r;
            ++i;
            continue;
        }
        if (u.type != audit_rule_unit::OPERATOR && u.type != audit_rule_unit::RELATION && u.type != audit_rule_unit::LOGIC) {
            SetError("Invalid expression at " + m_pAudit->GetUnitStr(u));
            ++i;
            continue;
        }
        const int w = u.val;
        // The range test relies on the membership operators having consecutive values.
        // ProcessInclude moves i past the closing bracket itself.
        if (w >= AUDIT_OP_IN && w <= AUDIT_OP_NOT_SUBSTR && u.type == audit_rule_unit::OPERATOR) {
            if (ProcessInclude(i) < 0) return -1;
        } else if (IsOperator(u, AUDIT_OP_SUM)) {
            // Only table rows have a column to total. For other kinds the flag table and
            // m_nTableIndex do not describe the current value.
            if (nType != 3) {
                SetError("sum operator must be process table " + audittext::Gbk(m_sLastValue));
                return -2;
            }
            if (ProcessSum(i) < 0) return -3;
        } else if (IsOperator(u, AUDIT_OP_INTEGER)) {
            // Like "sum", this consumes the operator, both brackets and the field, so i is not
            // advanced again here.
            if (ProcessInteger(i) < 0) return -3;
        } else if (IsOpening(u) || (u.type == audit_rule_unit::LOGIC && w == AUDIT_LOGIC_NOT)) {
            // Opening brackets and "not" are stacked without applying anything: their operand is
            // still to come, and what lies below must wait for it.
            m_stackOperator.push_back(u);
            m_opLast = u;
            ++i;
        } else if (IsOperator(u, AUDIT_OP_RPAREN) || IsOperator(u, AUDIT_OP_RBRACKET)) {
            if (ProcessBracket(i) < 0) return -4;
            ++i;
        } else {
            const int nCur = m_pAudit->GetOpLevel(w);
            // Operators of equal level are applied before the new one is stacked, which makes them
            // group from the left: for 10 - 4 - 3 the second minus first turns 10 - 4 into 6, and
            // the end gives 3.
            const int r = ReduceWhile(i, [&](const audit_rule_unit& top) {
                return !IsOpening(top) && m_pAudit->GetOpLevel(top.val) <= nCur;
            });
            if (r < 0) return -4;
            m_stackOperator.push_back(u);
            m_opLast = u;
            ++i;
        }
    }
    // Stops at an opening bracket, so one that was never closed stays on the stack and is caught
    // by the next test.
    if (ReduceWhile(i, [](const audit_rule_unit& top) { return !IsOpening(top); }) < 0) return -6;
    // A well-formed rule leaves exactly one value and no operator. Leftover values mean that some
    // operand was never consumed.
    if (!m_stackOperator.empty() || m_stackValue.size() != 1) {
        SetError("Cannot get the final result. Invalid expression at " + CurRuleText());
        return -7;
    }
    // Any result other than zero counts as fulfilled, so the finding below is made only for a
    // false or zero result.
    if (m_stackValue[0].val != 0.0) return 1;

    // A failed relation records which document value it blames. Without one, as when a membership
    // test fails, the value fetched last is used, or the triggering value if none was fetched.
    const KEY_VAL& found = m_nFindingKey >= 0 ? m_vecOperandKeys[m_nFindingKey] : m_keyValLast;
    m_curCheck.error_id = "1000";
    // A figure's correction replaces the figure alone: a unit after it
    // ("223.80万") stays in the text.
    m_curCheck.org_str = m_curCheck.new_str.empty() ? found.key_value : LeadingFigure(found.key_value);
    m_curCheck.para_id = found.para_id;
    m_curCheck.offset = found.offset;
    // A finding in a table row carries just the quoted value as its text, other kinds the whole
    // paragraph.
    m_curCheck.text = nType == 3 ? m_curCheck.org_str : ParaText(found.para_id);
    m_curCheck.error_msg = audittext::Utf8(m_pAudit->GetArguments(m_nRuleID));
    AddFinding();
    return 1;
}

// Finds the value of a field or literal, keeps its text in m_sLastValue for a following membership
// test, and pushes it as a number if it starts like one. A field is looked up in the current tuple
// for same-tuple rules, then in the triggering value, then among all extracted values.
int CAuditAgent::Operand(const audit_rule_unit& unit, const KEY_VAL& trigger)
{
    m_sLastValue.clear();
    m_bLastPushed = false;
    int nKey = -1;
    if (unit.type == audit_rule_unit::LITERAL) {
        m_sLastValue = audittext::Utf8(m_pAudit->GetPoolStr(unit.val));
        m_bLastIsKey = false;
    } else {
        const int a = unit.val;
        const _tAuditRule& rule = CurRule();
        const KEY_VAL* pValue = nullptr;
        // The rule is tied to the tuple when its field range holds exactly one entry and that
        // entry is the same-tuple marker. An attribute the tuple lacks falls through to the
        // lookups below.
        if (rule.fields_id.end - rule.fields_id.start == 1 &&
            m_pAudit->m_pIntArray->GetValue(rule.fields_id.start) == AUDIT_SAME_TUPLE) {
            const int k = GetKeyIndex(m_curTuple, a, 0);
            if (k >= 0) pValue = &m_curTuple[k];
        }
        // The triggering value stands for its own attribute; another
        // attribute takes its first value in stored order.
        if (!pValue && a == trigger.key_name_id) pValue = &trigger;
        if (!pValue) {
            const std::vector<_tKeyVal>* pValues = m_pQOBAgent->GetKeyValues(a);
            if (pValues) pValue = &pValues->front();
        }
        if (pValue) {
            m_sLastValue = pValue->key_value;
            m_keyValLast = *pValue;
            m_bLastIsKey = true;
            // The index is taken before the push and so names the new entry. It travels with the
            // number on the stack, which lets RelationCompute find the document position of a
            // side.
            nKey = static_cast<int>(m_vecOperandKeys.size());
            m_vecOperandKeys.push_back(*pValue);
        }
    }
    if (m_sLastValue.empty()) {
        SetError("Invalid value at " + audittext::Gbk(m_sLastValue));
        return -5;
    }
    const char c = m_sLastValue[0];
    // Text that starts with anything else pushes no number and is still a success: it serves a
    // membership test, which reads m_sLastValue.
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
        const double d = static_cast<double>(Str2Float(m_sLastValue.c_str()));
        if (!std::isfinite(d)) {
            SetError("Invalid value at " + audittext::Gbk(m_sLastValue));
            return -5;
        }
        COMPUTE_VALUE v;
        v.type = 2;
        v.val = d;
        v.key = nKey;
        m_stackValue.push_back(v);
        // Tells ProcessInclude that the top of the stack belongs to this operand and may be
        // replaced.
        m_bLastPushed = true;
    }
    return 1;
}

int CAuditAgent::ReduceWhile(size_t& i, const std::function<bool(const audit_rule_unit&)>& bReduce)
{
    while (!m_stackOperator.empty() && bReduce(m_stackOperator.back())) {
        // Compute and the functions under it act on m_opLast, so it must be set to the top of the
        // stack before each step. Each successful step pops one operator, which is what ends the
        // loop.
        m_opLast = m_stackOperator.back();
        const int r = Compute(i);
        if (r < 0) return r;
    }
    return 1;
}

void CAuditAgent::PopOperator()
{
    if (!m_stackOperator.empty()) m_stackOperator.pop_back();
    // Keeps m_opLast in step with the new top of the stack. This must come after a computation has
    // read its operator, as the old one is gone afterwards.
    if (m_stackOperator.empty()) m_opLast.reset();
    else m_opLast = m_stackOperator.back();
}

int CAuditAgent::Compute(size_t&)
{
    // Picks the computation by type, and for arithmetic also by a value range that relies on the
    // four operators being consecutive. The negative codes differ, but ReduceWhile only passes
    // them on and its callers test the sign.
    const int w = m_opLast.val;
    if (m_opLast.type == audit_rule_unit::OPERATOR && w >= AUDIT_OP_ADD && w <= AUDIT_OP_DIV)
        return ArithmeticCompute() < 0 ? -1 : 1;
    if (m_opLast.type == audit_rule_unit::RELATION) return RelationCompute() < 0 ? -4 : 1;
    if (m_opLast.type == audit_rule_unit::LOGIC) return LogicCompute() < 0 ? -3 : 1;
    // Nothing to apply: drop it, so that a reduction always ends.
    PopOperator();
    return 1;
}

int CAuditAgent::ArithmeticCompute()
{
    if (m_stackValue.size() < 2) {
        SetError("Arithmetic computation needs two values @ " + CurRuleText());
        return -1;
    }
    // The right operand was pushed last and comes off first; swapping the two would change
    // subtraction and division.
    const double right = m_stackValue.back().val;
    m_stackValue.pop_back();
    const double left = m_stackValue.back().val;
    m_stackValue.pop_back();
    double r = 0;
    switch (m_opLast.val) {
    case AUDIT_OP_ADD: r = left + right; break;
    case AUDIT_OP_SUB: r = left - right; break;
    case AUDIT_OP_MUL: r = left * right; break;
    default:
        // Division by exactly zero ends the rule with an error. Overflow and other results that
        // are not finite are caught after the switch.
        if (right == 0.0) {
            SetError("Division by zero @ " + CurRuleText());
            return -1;
        }
        r = left / right;
    }
    if (!std::isfinite(r)) {
        SetError("Arithmetic computation gives no number @ " + CurRuleText());
        return -1;
    }
    // The key stays at -1, which marks the result as computed. RelationCompute then prefers it as
    // the expected value over a figure of the document.
    COMPUTE_VALUE v;
    v.val = r;
    m_stackValue.push_back(v);
    PopOperator();
    return 1;
}

int CAuditAgent::RelationCompute()
{
    if (m_stackValue.size() < 2) {
        SetError("Logic computation operand is not enough " + CurRuleText());
        return -1;
    }
    const COMPUTE_VALUE right = m_stackValue.back();
    m_stackValue.pop_back();
    const COMPUTE_VALUE left = m_stackValue.back();
    m_stackValue.pop_back();
    // All six relations use the same tolerance, so they agree with each other: exactly one of
    // equal, greater and less holds for a given pair. 100 and 100.005 are equal, 100 and 100.01
    // are not.
    const double d = left.val - right.val;
    bool bHolds = false;
    switch (m_opLast.val) {
    case AUDIT_REL_EQ: bHolds = -kTolerance < d && d < kTolerance; break;
    case AUDIT_REL_GT: bHolds = d >= kTolerance; break;
    case AUDIT_REL_LT: bHolds = d <= -kTolerance; break;
    case AUDIT_REL_GE: bHolds = d > -kTolerance; break;
    case AUDIT_REL_LE: bHolds = d < kTolerance; break;
    default: bHolds = d >= kTolerance || d <= -kTolerance; break;
    }
    if (!bHolds) {
        // The expected value is the side that is not a value of the
        // document; between two of them (or none) the left one when the
        // last operand came from the document.
        bool bExpectLeft;
        if (left.key >= 0 && right.key < 0) bExpectLeft = false;
        else if (right.key >= 0 && left.key < 0) bExpectLeft = true;
        else bExpectLeft = m_bLastIsKey;
        // A later failing relation overwrites this text, so the finding shows the last one that
        // failed. With 120 computed on the left and 125 from the document on the right, new_str is
        // "120.00" and the finding points to 125.
        m_curCheck.new_str = Format2(bExpectLeft ? left.val : right.val);
        const int nFound = bExpectLeft ? right.key : left.key;
        // When the side at fault is itself computed, the position recorded earlier, if there is
        // one, stays.
        if (nFound >= 0) m_nFindingKey = nFound;
    }
    COMPUTE_VALUE v;
    v.type = 3;
    v.val = bHolds ? 1.0 : 0.0;
    m_stackValue.push_back(v);
    PopOperator();
    return 1;
}

int CAuditAgent::LogicCompute()
{
    const bool bNot = m_opLast.val == AUDIT_LOGIC_NOT;
    // "not" takes one value, "and" and "or" take two. The size is tested first because back and
    // pop_back on an empty vector are undefined.
    if (m_stackValue.size() < (bNot ? 1u : 2u)) {
        SetError("Logic computation operand is not enough " + CurRuleText());
        return -1;
    }
    // Numbers serve as truth values too, with zero as false. Both sides are already evaluated
    // here, so there is no short circuit: an operand error on either side has ended the rule
    // before.
    const bool right = m_stackValue.back().val != 0.0;
    m_stackValue.pop_back();
    bool r;
    if (bNot) {
        r = !right;
    } else {
        const bool left = m_stackValue.back().val != 0.0;
        m_stackValue.pop_back();
        r = m_opLast.val == AUDIT_LOGIC_AND ? (left && right) : (left || right);
    }
    COMPUTE_VALUE v;
    v.type = 3;
    v.val = r ? 1.0 : 0.0;
    m_stackValue.push_back(v);
    PopOperator();
    return 1;
}

int CAuditAgent::ProcessBracket(size_t& i)
{
    const _tAuditRule& rule = CurRule();
    const int nClose = i < rule.rules_count ? rule.rules[i].val : AUDIT_OP_RPAREN;
    // Relies on each opening bracket having the value just below that of its closing one.
    const int nOpen = nClose - 1;
    const int r = ReduceWhile(i, [](const audit_rule_unit& top) { return !IsOpening(top); });
    if (r < 0) return -1;
    // The reduction stops at either kind of bracket, so the kind is compared afterwards; "("
    // closed by "]" is an error, as is a closing bracket with nothing open.
    if (m_stackOperator.empty() || !IsOperator(m_stackOperator.back(), nOpen)) {
        SetError("Left bracket '(' or '[' connot matched @ " + CurRuleText());
        return -1;
    }
    PopOperator();
    // The top value is now the result of the group, which a following membership test must not
    // remove as if it were a plain operand.
    m_bLastPushed = false;
    return 1;
}

// Tests m_sLastValue, the text of the latest operand, against the literals between "[" and "]".
// The in forms compare whole strings without regard to letter case; the substring forms look for
// each item inside the value, with case.
int CAuditAgent::ProcessInclude(size_t& i)
{
    const _tAuditRule& rule = CurRule();
    const int w = rule.rules[i].val;
    size_t j = i + 1;
    if (j < rule.rules_count && !IsOperator(rule.rules[j], AUDIT_OP_LBRACKET)) {
        SetError("There is no '[' in incuding operator");
        return -1;
    }
    ++j;
    bool bFound = false;
    for (; j < rule.rules_count && rule.rules[j].type == audit_rule_unit::LITERAL; ++j) {
        const std::string sItem = audittext::Utf8(m_pAudit->GetPoolStr(rule.rules[j].val));
        if (w == AUDIT_OP_IN || w == AUDIT_OP_NOT_IN)
            bFound = bFound || strcasecmp(sItem.c_str(), m_sLastValue.c_str()) == 0;
        else
            bFound = bFound || m_sLastValue.find(sItem) != std::string::npos;
    }
    if (j < rule.rules_count && !IsOperator(rule.rules[j], AUDIT_OP_RBRACKET)) {
        SetError("There is no ']' in incuding operator");
        return -1;
    }
    // A number the operand pushed gives way to the test's truth value.
    if (m_bLastPushed && !m_stackValue.empty()) m_stackValue.pop_back();
    // The truth value now on top must not be taken for an operand's number by another test that
    // follows without a fresh operand.
    m_bLastPushed = false;
    COMPUTE_VALUE v;
    v.type = 3;
    // The positive forms want a match and the negative ones want none: "not in" without a match
    // compares false with false and yields 1.
    v.val = (w == AUDIT_OP_IN || w == AUDIT_OP_SUBSTR) == bFound ? 1.0 : 0.0;
    m_stackValue.push_back(v);
    // Steps past the closing bracket. If the units ran out before one was found, i ends up beyond
    // the rule and the caller's loop stops.
    i = j + 1;
    return 1;
}

// Totals one column of the current table. The expected units are sum, "(", a field and ")", at i
// to i + 3; the caller has already made sure that a table row is being checked.
int CAuditAgent::ProcessSum(size_t& i)
{
    const _tAuditRule& rule = CurRule();
    if (i + 1 >= rule.rules_count || !IsOperator(rule.rules[i + 1], AUDIT_OP_LPAREN)) {
        SetError("There is no '(' in sum operator");
        return -1;
    }
    if (i + 2 >= rule.rules_count || rule.rules[i + 2].type != audit_rule_unit::FIELD) {
        SetError("There is no 'fieldname' in sum operator");
        return -2;
    }
    const int a = rule.rules[i + 2].val;
    if (m_nTableIndex < 0 || static_cast<size_t>(m_nTableIndex) >= m_pTableFieldSumTable.size() ||
        static_cast<size_t>(a) >= m_pTableFieldSumTable[m_nTableIndex].size()) {
        SetError("There is no 'fieldname' in sum operator");
        return -3;
    }
    std::vector<bool>& flags = m_pTableFieldSumTable[m_nTableIndex];
    // The total is the same for every row, so only the first row that gets here evaluates it. For
    // later rows the caller drops the rule, which avoids one identical finding per row.
    if (flags[a]) {
        i += 3;
        return -5;
    }
    // A row without the column leaves the flag unset, so a later row that has it can still do the
    // sum.
    if (GetKeyIndex(m_curTuple, a, 0) < 0) {
        SetError("There is no 'fieldname' in sum operator");
        return -3;
    }
    flags[a] = true;
    if (i + 3 < rule.rules_count && !IsOperator(rule.rules[i + 3], AUDIT_OP_RPAREN)) {
        SetError("There is no ')' in sum operator");
        return -4;
    }
    i += 4;
    double dSum = 0;
    for (TUPLE& tuple : m_pQOBAgent->m_vecTable[m_nTableIndex]) {
        const int k = GetKeyIndex(tuple, a, 0);
        // Rows without the column or with an empty cell add nothing: cells of 10, empty and 2.5
        // total 12.5.
        if (k >= 0 && !tuple[k].key_value.empty()) dSum += Str2Float(tuple[k].key_value.c_str());
    }
    COMPUTE_VALUE v;
    v.val = dSum;
    m_stackValue.push_back(v);
    m_bLastPushed = false;
    // A first proposal for the correction; a relation that fails later replaces it with its own
    // expected value.
    m_curCheck.new_str = Format2(dSum);
    return 1;
}

int CAuditAgent::ProcessInteger(size_t& i)
{
    const _tAuditRule& rule = CurRule();
    if (i + 1 >= rule.rules_count || !IsOperator(rule.rules[i + 1], AUDIT_OP_LPAREN)) {
        SetError("There is no '(' in integer operator");
        return -1;
    }
    if (i + 2 >= rule.rules_count || rule.rules[i + 2].type != audit_rule_unit::FIELD) {
        SetError("There is no 'fieldname' in integer operator");
        return -2;
    }
    // Reads the first extracted value of the attribute in the whole document, not the one in the
    // current tuple or the triggering one.
    const std::vector<_tKeyVal>* pValues = m_pQOBAgent->GetKeyValues(rule.rules[i + 2].val);
    if (!pValues || pValues->front().key_value.empty()) {
        SetError("There is no 'fieldname' in sum operator");
        return -3;
    }
    const KEY_VAL& first = pValues->front();
    double d = 0.0;
    if (std::sscanf(first.key_value.c_str(), "%lf", &d) != 1) d = 0.0;
    // Zero stands both for a failed read and for a real zero, so either way the text is tried
    // again as a number word.
    if (d == 0.0) {
        // Str2Integer gives -1 for a text that is no number word.
        const int64_t n = Str2Integer(first.key_value.c_str(), true);
        if (n == -1) {
            SetError("integer operator reads no number in " + audittext::Gbk(first.key_value));
            return -3;
        }
        d = static_cast<double>(n);
    }
    // sscanf also accepts words such as "inf" and "nan", which must not reach the stack.
    if (!std::isfinite(d)) {
        SetError("integer operator reads no number in " + audittext::Gbk(first.key_value));
        return -3;
    }
    if (i + 3 < rule.rules_count && !IsOperator(rule.rules[i + 3], AUDIT_OP_RPAREN)) {
        SetError("There is no ')' in integer operator");
        return -4;
    }
    i += 4;
    // Pushed without a key, so a comparison with a document figure treats this number as the
    // expected side and puts the finding on the other value.
    COMPUTE_VALUE v;
    v.val = d;
    m_stackValue.push_back(v);
    m_bLastPushed = false;
    return 1;
}
