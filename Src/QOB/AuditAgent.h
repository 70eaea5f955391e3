#ifndef QV_QOB_AUDITAGENT_H
#define QV_QOB_AUDITAGENT_H

// CAuditAgent: checks one parsed report against the audit rules of its
// report type. Check runs the rule agent over the document, stores the
// template key values in it, turns insert, update and delete hits into
// findings, and checks every extracted value against the audit rules listed
// under its attribute: the nine commands here, every other rule as an
// expression (AuditExpression.cpp). One agent per check and thread; the
// CAudit is shared and only read.
//
// Findings are UTF-8 like the values they quote; the rule arguments that
// become their messages are converted from GBK.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Docx/DocxModel.h"
#include "QOB/Audit.h"
#include "VexloChecker/Checker/CheckResult.h"

class CAudit;
class CCheckResult;
class CDocxParser;
class CQOBAgent;
class CAuditAgent;

// Seams to checks that live elsewhere, set once before checks run; an empty
// hook does nothing.
struct CAuditHooks {
    // The paper-structure check of theses (report types 6 and 7), run after
    // the rule agent's scan; PaperParse unless replaced.
    std::function<void(CDocxParser*, CQOBAgent*, CCheckResult*)> paperParse;
    // The cited-standard commands "audit_standard_id" and
    // "audit_standard_argument"; the agent gives the value and its kind.
    std::function<int(CAuditAgent&, const KEY_VAL&, int)> standardId;
    std::function<int(CAuditAgent&, const KEY_VAL&, int)> standardArgument;
};
// The process-wide hooks.
CAuditHooks& AuditHooks();

// One entry of the evaluator's value stack.
struct _tComputeValue {
    int32_t type = 2;   // 2 a number, 3 a truth value
    double val = 0.0;
    int32_t key = -1;   // the operand's extracted value (index into the evaluation's keys), -1 when computed
};
typedef _tComputeValue COMPUTE_VALUE;

class CAuditAgent {
public:
    explicit CAuditAgent(CAudit* pAudit);
    ~CAuditAgent();
    CAuditAgent(const CAuditAgent&) = delete;
    CAuditAgent& operator=(const CAuditAgent&) = delete;

    // sOrganization (UTF-8) replaces the extracted organization when given.
    void Check(CDocxParser* pDocxParser, CCheckResult* pCheckResult, int nResultFormat, const char* sOrganization,
               bool bDebug);
    // Every extracted value of "safety_tiaowen"; untouched without a rule agent.
    void GetStandards(std::vector<_tKeyVal>& vecStandards);

    int CheckAllData();
    int CheckTable(const TABLE& table);
    int CheckTuple(const TUPLE& tuple, int nType);
    int CheckKeyValue(const KEY_VAL& keyVal, int nType);
    int CheckNotNull();
    int CheckUnique(const KEY_VAL& keyVal);
    int CheckTupleUnique(const KEY_VAL& keyVal);
    int CheckTupleUnique(TUPLE& tuple);
    int CheckNum(const KEY_VAL& keyVal);
    int CheckChineseNum(const KEY_VAL& keyVal);
    int CheckDate(const KEY_VAL& keyVal);
    int CheckPersonID(const KEY_VAL& keyVal);
    int CheckStandardID(const KEY_VAL& keyVal, int nType);
    int CheckStandardArgument(const KEY_VAL& keyVal, int nType);

    // ---- the expression evaluator (AuditExpression.cpp) ----
    int CheckLogicExpression(const KEY_VAL& keyVal, int nType);
    int Compute(size_t& i);
    int ArithmeticCompute();
    int RelationCompute();
    int LogicCompute();
    int ProcessBracket(size_t& i);
    int ProcessInclude(size_t& i);
    int ProcessSum(size_t& i);
    int ProcessInteger(size_t& i);

    // The paragraph text of a finding (the scanned document's), "" without one.
    std::string ParaText(uint32_t nParaId);
    // Starts m_curCheck as a finding on one extracted value: its paragraph,
    // offset and text as the old string.
    void StartValueFinding(const char* sErrorId, const KEY_VAL& keyVal);
    // Hands m_curCheck to the findings list.
    void AddFinding();

    std::unique_ptr<CQOBAgent> m_pQOBAgent;
    CAudit* m_pAudit;
    int m_nTableIndex = 0;
    std::vector<TUPLE> m_vecUniqueTuple;
    std::vector<bool> m_pFieldUniqueCheckTuple;  // empty until first use
    std::vector<bool> m_pFieldUniqueCheckKey;
    std::vector<std::vector<bool>> m_pTableFieldSumTable;  // only while CheckAllData runs
    std::string m_sServerIP_Tiaowen;
    int m_nPort_Tianwen = -1;
    int m_nPort_Argument = -1;
    std::string m_sServerIP_Argument;
    KEY_VAL m_keyValLast;
    bool m_bLastIsKey = false;
    _tCheckResult m_curCheck;
    CCheckResult* m_pCheckResult = nullptr;
    TUPLE m_curTuple;
    std::vector<audit_rule_unit> m_stackOperator;
    audit_rule_unit m_opLast;
    std::string m_sLastValue;
    std::vector<COMPUTE_VALUE> m_stackValue;
    int m_nRuleID = 0;

private:
    // The rule being evaluated.
    const _tAuditRule& CurRule() const;
    std::string CurRuleText() const;
    // The operand step of a field or literal unit; 1, or -5 without a value.
    int Operand(const audit_rule_unit& unit, const KEY_VAL& trigger);
    // Reduces the operators on top while bReduce says so; the first failure.
    int ReduceWhile(size_t& i, const std::function<bool(const audit_rule_unit&)>& bReduce);
    void PopOperator();
    // Extracted values fetched as operands in this evaluation; the finding
    // takes the document side of the relation that failed last.
    std::vector<KEY_VAL> m_vecOperandKeys;
    int m_nFindingKey = -1;
    bool m_bLastPushed = false;  // the last operand pushed a number
};

#endif
