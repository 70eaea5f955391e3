#ifndef QV_TESTS_AUDITFIXTURE_H
#define QV_TESTS_AUDITFIXTURE_H

// Helpers of the audit tests: a CAudit in a private folder whose extraction
// rule set knows a few attributes, compiled audit rules, and GBK literals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "QOB/Audit.h"
#include "QOB/QOB.h"
#include "TestSupport.h"
#include "TextCodes.h"
#include "Utility/Global.h"

namespace audittest {

// Failures write error lines; tests keep them out of the working folder.
inline const bool kLogOff = (g_bLog = false, true);

using qvtest::Gbk;
using qvtest::Utf8;

// One extraction rule (UTF-8) that files the key sKey (with its display name).
inline std::string KeyItem(int nNo, const std::string& sKey)
{
    return "<item><no>" + std::to_string(nNo) + "</no><name>k" + std::to_string(nNo) + "</name><rule>{[" + u8"词" +
           std::to_string(nNo) + "]}s</rule><credit>1</credit><action>extract</action><field>text</field><argument>" +
           sKey + "</argument></item>\n";
}

// Extraction rules that give the keys, in order (ids 0, 1, ... as the
// dictionary assigns them).
inline std::string KeyItems(const std::vector<std::string>& vecKeys)
{
    std::string s;
    for (size_t i = 0; i < vecKeys.size(); ++i) s += KeyItem(static_cast<int>(i) + 1, vecKeys[i]);
    return s;
}

inline int ImportKeys(CAudit& audit, const std::vector<std::string>& vecKeys)
{
    std::string s = KeyItems(vecKeys);
    return audit.m_pQOB->ImportRuleFromMem(&s[0], true);
}

inline _tAuditRuleOrg Org(const std::string& sNo, const std::string& sRule, const std::string& sField = "",
                          const std::string& sArgs = "", const std::string& sName = "")
{
    _tAuditRuleOrg org;
    org.no = sNo;
    org.name = sName.empty() ? "r" + sNo : sName;
    org.rule = sRule;
    org.field = sField;
    org.arguments = sArgs;
    return org;
}

// Units as (kind, value) pairs, literals shown by their text.
struct U {
    int type;
    int val;
    std::string text;
    bool operator==(const U& o) const { return type == o.type && (type == 6 ? text == o.text : val == o.val); }
};

inline std::ostream& operator<<(std::ostream& os, const U& u)
{
    return os << "(" << u.type << "," << (u.type == 6 ? "\"" + u.text + "\"" : std::to_string(u.val)) << ")";
}

inline std::vector<U> Units(const CAudit& audit, const _tAuditRule& rule)
{
    std::vector<U> v;
    for (const audit_rule_unit& u : rule.rules)
        v.push_back({u.type, u.val, u.type == 6 ? audit.GetPoolStr(u.val) : ""});
    return v;
}

}  // namespace audittest

#endif
