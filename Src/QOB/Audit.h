#ifndef QV_QOB_AUDIT_H
#define QV_QOB_AUDIT_H

// CAudit: the audit rules of one report type. It owns the report type's
// extraction rule set (CQOB, whose attribute dictionary is the vocabulary of
// field names), compiles audit rules from their text form into unit arrays
// over two pools, keeps an inverted index from attribute to rules and the
// list of not-null checks, turns compiled rules back into text, and keeps
// its rules in "QOB_<type>.audit" beside the extraction rule files.
//
// Audit texts (rule numbers, names, rule texts, literals, arguments, field
// lists, the import file and the JSON records) are GBK. The extraction rule
// set and the values the rule agent extracts are UTF-8: field words are
// looked up in their UTF-8 form, and attribute and display names are given
// back in GBK.
//
// Checks of one report type run in parallel on one CAudit and only read it;
// every text a check asks for is returned as the caller's own copy. Editing
// while checks run, or from two threads at once, is the host's to avoid.
//
// Audit file "QOB_<type>.audit" (little-endian, no header): uint32 rule
// count N, N records (no_id u32, credit i32, name_id u32, frequency i32,
// arguments start/end i32, fields start/end i32, unit count U u32, U units
// of type i32 and val i32), the integer pool, the string pool, uint32 index
// entry count A, A entries (df i32, df rule positions i32), the not-null
// field range and the not-null error-id range (start/end i32 each).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Utility/IntArray.h"

class CQOB;
class CStaticStr;
class CBinReader;

// One unit of a compiled rule: kind and value.
struct audit_rule_unit {
    enum { CMD = 1, FIELD = 2, OPERATOR = 3, RELATION = 4, LOGIC = 5, LITERAL = 6 };
    int32_t type = 0;
    int32_t val = 0;

    audit_rule_unit() = default;
    audit_rule_unit(int32_t t, int32_t v) : type(t), val(v) {}
    void reset() { type = val = 0; }
    bool operator==(const audit_rule_unit& o) const { return type == o.type && val == o.val; }
    bool operator!=(const audit_rule_unit& o) const { return !(*this == o); }
};

// Operator, relation and logic values of the units.
enum {
    AUDIT_OP_ADD = 1, AUDIT_OP_SUB, AUDIT_OP_MUL, AUDIT_OP_DIV,
    AUDIT_OP_LPAREN, AUDIT_OP_RPAREN, AUDIT_OP_LBRACKET, AUDIT_OP_RBRACKET,
    AUDIT_OP_IN, AUDIT_OP_NOT_IN, AUDIT_OP_SUBSTR, AUDIT_OP_NOT_SUBSTR, AUDIT_OP_SUM, AUDIT_OP_INTEGER,
    AUDIT_REL_EQ = 100, AUDIT_REL_GT, AUDIT_REL_LT, AUDIT_REL_GE, AUDIT_REL_LE, AUDIT_REL_NE,
    AUDIT_LOGIC_AND = 1000, AUDIT_LOGIC_OR, AUDIT_LOGIC_NOT
};

// Commands (unit kind 1) and field specifiers (field-list ids only).
enum {
    AUDIT_NOT_NULL = 0, AUDIT_UNIQUE, AUDIT_NUM_CHECK, AUDIT_NUM_CHINESE, AUDIT_UNIQUE_TUPLE,
    AUDIT_STANDARD_ID, AUDIT_STANDARD_ARGUMENT, AUDIT_DATE, AUDIT_PERSON_ID, AUDIT_CMD_COUNT
};
enum { AUDIT_SAME_TUPLE = -100, AUDIT_SAME_COL = -101, AUDIT_SAME_PARA = -102, AUDIT_SAME_SECTION = -103 };

// The text form of one rule (GBK).
struct _tAuditRuleOrg {
    std::string no;
    std::string name;
    std::string rule;
    std::string arguments;  // ";"-separated; a not-null rule: the error id of each field
    std::string field;      // ";"-separated field words
    int32_t credit = 0;
};

// One compiled rule; texts are string-pool offsets, lists integer-pool ranges.
struct _tAuditRule {
    uint32_t no_id = 0;
    int32_t credit = 0;
    uint32_t name_id = 0;
    _tIntArray arguments_id;  // string-pool offsets of the argument texts
    _tIntArray fields_id;     // attribute ids and specifier ids
    uint32_t rules_count = 0;
    std::vector<audit_rule_unit> rules;  // rules_count units, in text order
    int32_t frequency = 0;

    void ReleaseUnits()
    {
        rules.clear();
        rules.shrink_to_fit();
        rules_count = 0;
    }
};

// One inverted-index entry: the table positions of the rules listed under
// an attribute, in indexing order; pData holds max_df slots, df in use.
struct _tAuditIndex {
    int32_t max_df = 100;
    int32_t df = 0;
    std::vector<int32_t> pData = std::vector<int32_t>(100);
};

class CAudit {
public:
    // sPath: the rule-set folder (the manager's data path). Loads nothing.
    CAudit(const char* sPath, int nReportType);
    ~CAudit();
    CAudit(const CAudit&) = delete;
    CAudit& operator=(const CAudit&) = delete;

    // ---- vocabulary ----
    int GetCmdID(const char* sName) const;  // 0..8, or -1
    std::string GetCmdStr(int nId) const;   // "" outside 0..8
    // The word up to its first "|": an attribute id (exact match), else a
    // specifier id -100..-103 (ignoring case), else -1.
    int GetFieldID(const std::string& sWord) const;
    // Attribute name "|" display name; a specifier's name; else "".
    std::string GetFieldStr(int nFieldId) const;
    int GetOpLevel(int nUnitValue) const;  // 100 for a value without a level
    // Number of attribute ids of the extraction rule set.
    unsigned int AttributeCount() const;

    // ---- compiling ----
    void ParseRule(const char* sRule, _tAuditRule& rule);
    void ParseFields(const char* sFields, std::vector<int>& vecFieldId);
    // 1 compiled (or taken as not-null checks); -1 a duplicate.
    int Org2Audit(const _tAuditRuleOrg& ruleOrg) { return Org2Audit(ruleOrg, false); }
    // Position of the first equal rule (units, with literals by text, and
    // field ids), or -1.
    int GetRuleIndex(const _tAuditRule& rule) const;
    void Indexing(const _tAuditRule& rule, int nPosition);

    // ---- back to text (each a copy of its own) ----
    std::string GetUnitStr(const audit_rule_unit& unit) const;
    std::string GetRuleText(const _tAuditRule& rule) const;
    std::string GetArguments(int nPosition) const;  // joined by ";"
    void Audit2Org(int nPosition, _tAuditRuleOrg& ruleOrg) const;
    // A pooled text: "" for an offset outside the pool.
    const char* GetPoolStr(int nOffset) const;
    // The rule at a table position; null outside the table.
    const _tAuditRule* GetRule(int nPosition) const;

    // ---- files and editing (AuditFile.cpp) ----
    int Import(const char* sFilename, bool bOverwrite);
    int AddRule(const char* sAuditElement);
    int Save();
    int Save(const char* sFilename);
    int Load();
    int Load(const char* sFilename);
    int Export();
    int Export(const char* sFilename);
    int Update();
    const char* GetSysInfo();
    const char* GetListId();
    const char* GetItem(int nIndex);
    int AddItem(const char* sJson);
    int EditItem(int nIndex, const char* sJson);
    int DeleteItem(int nIndex);
    // The JSON record of a text form into sResult; its text.
    const char* WriteJsonStr(const _tAuditRuleOrg& ruleOrg, std::string& sResult) const;
    // 1; -1 for a text that is no JSON object.
    int ReadJson(const char* sJson, _tAuditRuleOrg& ruleOrg) const;
    // The text-form list rebuilt from the compiled rules, in table order
    // (not-null checks have no entry in it).
    void RebuildOrgList();

    // Runs a change of the extraction rules (an import, an edit); when it
    // renumbered the attributes, the compiled rules and the not-null checks
    // are compiled again by attribute name and saved. The change's result.
    int ChangeExtractionRules(const std::function<int()>& change);

    // ---- read by the audit agent ----
    bool HasIndex() const { return m_bIndexed; }
    // The stored not-null checks: count, and the field id and error id of one.
    size_t NotNullCount() const;
    void GetNotNull(size_t i, int& nFieldId, std::string& sErrorId) const;

    std::unique_ptr<CQOB> m_pQOB;
    size_t m_nAuditRuleCount = 0;
    size_t m_nAudtiRuleMax = 100;
    std::vector<_tAuditRule> m_pAuditRules;  // m_nAudtiRuleMax slots
    std::vector<_tAuditIndex> m_pIndex;      // one entry per attribute id once m_bIndexed
    std::unique_ptr<CStaticStr> m_pStaticStr;
    std::unique_ptr<CIntArray> m_pIntArray;
    _tIntArray m_fields_NotNuLL_id;
    _tIntArray m_fields_NotNuLL_argu;
    bool m_bDirty = false;
    std::vector<_tAuditRuleOrg> m_vecOrg;
    std::string m_sResult;
    char m_sFieldName[4][100];
    char m_sRuleCmd[AUDIT_CMD_COUNT][100];
    char m_sOperatorStr[6][100];
    char m_sLogicStr[3][100];
    std::vector<int32_t> m_vecFieldNotNULL;
    std::vector<int32_t> m_vecFieldNotNullArgu;
    std::map<int32_t, int32_t> m_mapOperator2Level;

private:
    // bFromList: the rule comes from the text-form list, whose not-null
    // checks are rebuilt with it.
    int Org2Audit(const _tAuditRuleOrg& ruleOrg, bool bFromList);
    // The duplicate message and its result.
    int RefuseDuplicate(_tAuditRule& rule, const _tAuditRuleOrg& ruleOrg, int nEqual);
    // Drops the compiled rules, the index and (bNotNull) the not-null lists.
    void Clear(bool bNotNull);
    // Makes the index and lets it cover every attribute id.
    void EnsureIndex();
    // Keeps the first not-null check of each field.
    void DedupNotNull();
    // Whether the stored ranges hold exactly the working lists.
    bool StoredNotNullIsCurrent() const;
    // Reads a whole audit file into this (empty) object; false when damaged.
    bool ReadFrom(CBinReader& reader, std::string& sWhy, unsigned int nAttributes);
    bool IsLiteralEqual(int a, int b) const;
    // Whether the text, written bare, compiles back to a literal of itself.
    bool IsBareLiteral(const std::string& sText) const;
    // Attribute name of every attribute id.
    std::vector<std::string> AttributeNames() const;

    int m_nReportType;
    bool m_bIndexed = false;
    // Per not-null working entry: added by a rule of the text-form list.
    std::vector<bool> m_vecNotNullFromList;
};

#endif
