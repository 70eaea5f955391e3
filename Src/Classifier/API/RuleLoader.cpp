// Loading a rule file into the rule and sub-rule tables, and the byte-wise
// dictionary of the rule words.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Classifier/API/TextParser.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/StrUtility.h"
#include "Utility/XMLParamReader.h"

// Reads rules key by key from an XML file, checks each one, and stores them in flat tables that
// refer to each other by index. fn_bInit drives the order: it clears the old state, has
// fn_bLoadRulelist fill the tables and the word map, then turns the map's words into dictionary
// ids for BuildEvalTables. Loading stops at the first bad entry and leaves the rules before it in
// the tables, but after a failed fn_bInit IsLoaded stays false because the dictionary was never
// completed.
const char* const OperatorStr[3] = {"AND", "OR", "NOT"};
const char* const FieldStr[6] = {"TITLE", "CONTENT", "TEXT", "AUTHOR", "BOARD", "DATATYPE"};
const char* const g_sSeparatorWord = "分割符号";

namespace {

// N is deduced from the array, so a table can grow without a change here. The comparison is by
// content and case-sensitive: "and" does not match "AND".
template <size_t N>
bool IsOneOf(const std::string& s, const char* const (&table)[N])
{
    for (const char* t : table)
        if (s == t) return true;
    return false;
}

// Words of these fields go into the word map and from there into the dictionary; a NEAR rule also
// counts its usable sub-rules by this test.
bool IsPositionalField(const std::string& sField)
{
    return sField == "TITLE" || sField == "CONTENT" || sField == "TEXT";
}

// A string shorter than the prefix does not match: "NEA" against "NEAR" compares unequal.
bool StartsWith(const std::string& s, const char* sPrefix) { return s.compare(0, std::strlen(sPrefix), sPrefix) == 0; }

// Both numbers are always passed; a format with a single %d ignores the second, which is why
// nSubRule can default to 0.
std::string Key(const char* sFormat, int nRule, int nSubRule = 0)
{
    char sKey[128];
    std::snprintf(sKey, sizeof(sKey), sFormat, nRule, nSubRule);
    return sKey;
}

// Leading blanks, an optional sign, digits; 0 without digits; clamped to int.
int ReadDecimal(const char* s)
{
    const long n = std::strtol(s, nullptr, 10);
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int>(n);
}

}  // namespace

CTextParser::CTextParser() = default;

// fn_vClear leaves these two buffers alone, so they are released here; free accepts the null they
// start with.
CTextParser::~CTextParser()
{
    std::free(m_pHandles);
    std::free(m_pEnds);
}

// Returns false in every case, so a caller can record the message and fail in one return
// statement.
bool CTextParser::RuleError(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
    return false;
}

void CTextParser::LoadTrainedClasses()
{
    m_vecTrainedClass.clear();
    const std::string sPath = g_sDefaultDir + "/" + "DataFile/data_Class.txt";
    // A missing or empty list is not an error here. It leaves the list empty, and a rule with an
    // effect value below 1 then fails its class check.
    struct stat st;
    if (stat(sPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    std::string sText;
    if (ReadFile(sPath.c_str(), sText) == 0) return;
    size_t nStart = 0;
    // Blank lines in the middle become entries, but a final line break adds none: "a\nb" and
    // "a\nb\n" both give two.
    while (nStart < sText.size()) {
        size_t nEnd = sText.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = sText.size();
        std::string sLine = sText.substr(nStart, nEnd - nStart);
        gfn_bTrimWord(sLine);
        m_vecTrainedClass.push_back(sLine);
        nStart = nEnd + 1;
    }
}

bool CTextParser::fn_bLoadRulelist(const char* sRuleFile)
{
    if (!sRuleFile || !*sRuleFile) {
        WriteLog("参数conf输入错误.\n");
        return false;
    }
    if (FILE* fp = std::fopen(sRuleFile, "rb")) {
        std::fclose(fp);
    } else {
        return RuleError(std::string("文件") + sRuleFile + "打不开.\n");
    }
    // Must run before the rule loop, which looks up class names in this list.
    LoadTrainedClasses();

    CXMLParamReader reader(sRuleFile);
    if (!reader.getParamFloat("certainty", m_fCertainty)) {
        WriteLog("Certainty值未书写.");
        return false;
    }
    int nRules = 0;
    if (!reader.getParamInt("rules.rulenum", nRules)) {
        WriteLog("TotalNum值未书写.");
        return false;
    }
    // A file with no rules loads successfully and leaves the result tables unsized.
    if (nRules == 0) return true;

    for (int k = 0; k < nRules; ++k) {
        std::cout << k << "\n";
        _stRule rule;
        std::string sKey = Key("rule id=\"%d\".classid", k);
        if (!reader.getParamString(sKey.c_str(), rule.sClassID) || rule.sClassID.empty())
            return RuleError("Rule[" + sKey + "]不存在或其ClassID值不能为空.\n");

        // A rule without a toprule entry combines its sub-rules with AND.
        rule.sTopRule = "AND";
        sKey = Key("rule id=\"%d\".toprule", k);
        std::string sTop;
        if (reader.getParamString(sKey.c_str(), sTop)) rule.sTopRule = sTop;
        const bool bNear = StartsWith(rule.sTopRule, "NEAR");
        // YES is valid only as a top rule, so it is not in OperatorStr; NEAR is matched by prefix
        // because its distance follows in the same string.
        if (!IsOneOf(rule.sTopRule, OperatorStr) && rule.sTopRule != "YES" && !bNear)
            return RuleError("Rule[" + sKey + "] " + "总的逻辑符号书写错误.");

        sKey = Key("rule id=\"%d\".effectvalue", k);
        if (!reader.getParamFloat(sKey.c_str(), rule.fEffectValue))
            return RuleError("Rule[" + sKey + "]EffectValue值未书写.");

        // 33333 marks the value as absent, and a float holds it exactly, so the == below is
        // reliable. Only rules with an effect value below 1 must supply it; writing 33333 in the
        // file counts as leaving it out.
        rule.fPerfectVSMSim = 33333;
        sKey = Key("rule id=\"%d\".perfectvsmsim", k);
        reader.getParamFloat(sKey.c_str(), rule.fPerfectVSMSim);
        if (rule.fPerfectVSMSim == 33333 && rule.fEffectValue < 1)
            return RuleError("Rule[" + sKey + "]PerfectVSMSim值未书写.");

        sKey = Key("rule id=\"%d\".imperfectvsmsim", k);
        if (!reader.getParamFloat(sKey.c_str(), rule.fImPerfectVSMSim))
            return RuleError("Rule[" + sKey + "]ImPerfectVSMSim值未书写.");

        if (rule.fEffectValue < 1) {
            bool bTrained = false;
            // Starts at 1 because entry 0 is the heading, so a class named only on the first line
            // counts as untrained.
            for (size_t i = 1; i < m_vecTrainedClass.size() && !bTrained; ++i)
                bTrained = m_vecTrainedClass[i] == rule.sClassID;
            if (!bTrained)
                return RuleError("Rule[" + sKey + "] ClassID类\"" + rule.sClassID + "\"语料未训练.");
        }

        int nSubRules = 33333;
        sKey = Key("rule id=\"%d\".subrules.subrulenum", k);
        reader.getParamInt(sKey.c_str(), nSubRules);
        if (nSubRules == 33333) return RuleError("Rule[" + sKey + "]SubRuleNum值未书写.");
        // The top rule limits the sub-rule count: NOT takes one or two, YES exactly one, NEAR at
        // least two.
        if (rule.sTopRule == "NOT" && nSubRules != 1 && nSubRules != 2)
            return RuleError("Rule[" + sKey + "]SubRuleNum值对TopRule的NOT值不支持.");
        if (rule.sTopRule == "YES" && nSubRules != 1)
            return RuleError("Rule[" + sKey + "]SubRuleNum值对TopRule的YES值不支持.");
        if (bNear && nSubRules <= 1) return RuleError("Rule[" + sKey + "]SubRuleNum值对TopRule的NEAR值不支持.");

        int nPositional = 0;
        // Sub-rule ids count from 1 while rule ids count from 0, so the first operator is read
        // under rule id="0" and subrule id="1".
        for (int j = 1; j <= nSubRules; ++j) {
            const std::string sK1 = Key("rule id=\"%d\".subrules.subrule id=\"%d\".operator", k, j);
            const std::string sK2 = Key("rule id=\"%d\".subrules.subrule id=\"%d\".value", k, j);
            std::string sOperator, sValue;
            reader.getParamString(sK1.c_str(), sOperator);
            reader.getParamString(sK2.c_str(), sValue);

            _stSubRule sub;
            // The operator entry has three parts, as in AND/TITLE/2: operator, field and
            // frequency.
            std::vector<std::string> vecPart;
            gfn_bSplit(sOperator.c_str(), vecPart, "/");
            if (vecPart.size() != 3) return RuleError(sK1 + "未书写完整.");
            sub.sOperator = vecPart[0];
            if (!IsOneOf(sub.sOperator, OperatorStr)) return RuleError(sK1 + "的逻辑符号书写错误.");
            sub.sField = vecPart[1];
            if (!IsOneOf(sub.sField, FieldStr)) return RuleError(sK1 + "的域符号书写错误.");
            // Text without digits reads as 0 and is rejected below; a negative frequency such as
            // -2 passes.
            sub.nFreq = ReadDecimal(vecPart[2].c_str());
            if (sub.nFreq == 0) return RuleError(sK1 + "的词频书写错误或不能为0.");
            gfn_bSplit(sValue.c_str(), sub.vecWord, " ");
            if (sub.vecWord.empty()) return RuleError(sK2 + "的词个数为0.");

            if (sub.sOperator != "NOT" && IsPositionalField(sub.sField)) ++nPositional;
            // The index is taken before the push, so it is the slot this sub-rule will fill.
            // Indices run on across rules: if rule 0 has two sub-rules, rule 1 starts at 2.
            const int nIndex = static_cast<int>(m_vecSubRule.size());
            rule.vecSubRuleID.push_back(nIndex);
            // Has to come before the move below, which empties sub. A word listed twice in one
            // sub-rule adds the index twice.
            if (IsPositionalField(sub.sField))
                for (const std::string& w : sub.vecWord) m_mapWord2SubRule[w].push_back(nIndex);
            m_vecSubRule.push_back(std::move(sub));
        }
        // The earlier count check is not enough: a NEAR rule with AND/TITLE/1 and NOT/TEXT/1 has
        // two sub-rules but only one that can be near anything, and is refused here.
        if (bNear && nPositional <= 1)
            return RuleError("类名为" + rule.sClassID + "的规则,其非NOT子规则个数对TopRule的NEAR值不支持.");
        m_bHasNear = m_bHasNear || bNear;
        m_vecRule.push_back(std::move(rule));
    }
    std::cout.flush();

    // Result tables run parallel to the rule tables, one entry per index, and the Init copies keep
    // their blank state.
    m_vecSubRuleResult.assign(m_vecSubRule.size(), _stSubRuleResult());
    m_vecRuleResult.assign(m_vecRule.size(), _stRuleResult());
    m_vecSubRuleResultInit = m_vecSubRuleResult;
    m_vecRuleResultInit = m_vecRuleResult;
    WriteLog(std::string("加载") + sRuleFile + "成功.\n");
    return true;
}

bool CTextParser::fn_bInit(const char* sDataPath, const char* sRuleFile)
{
    // Loading appends to the tables, so without this a second call would add its rules to the old
    // ones.
    fn_vClear();
    m_pWordDict.reset(new CPDAT(CPDAT::MODE_BYTE));
    m_pWordDict->AddWordInit();
    if (!fn_bLoadRulelist(sRuleFile)) return false;

    // Keys in ascending byte order take the ids 0, 1, 2 ...; the separator
    // comes last.
    std::vector<int> vecKeyId;
    vecKeyId.reserve(m_mapWord2SubRule.size());
    // The map iterates in key order, so vecKeyId[i] is the id of the map's i-th word; the map must
    // not change before BuildEvalTables has used the list.
    for (const auto& entry : m_mapWord2SubRule) vecKeyId.push_back(m_pWordDict->AddWord(entry.first.c_str()));
    m_pWordDict->AddWord(g_sSeparatorWord);
    m_pWordDict->AddWordComplete();
    // Set only after AddWordComplete, since IsLoaded reports true from here on.
    m_bDictComplete = true;
    m_nRuleWords = static_cast<int>(m_pWordDict->GetItemCount());
    BuildEvalTables(vecKeyId);
    return true;
}

// Empties everything derived from the rules or the last document. The trained class list and
// m_fCertainty are kept until a later load replaces them.
void CTextParser::fn_vClear()
{
    m_sResult.clear();
    m_sDetail.clear();
    m_vecSubRule.clear();
    m_mapWord2SubRule.clear();
    m_vecRule.clear();
    m_vecSubRuleResult.clear();
    m_vecRuleResult.clear();
    m_vecSubRuleResultInit.clear();
    m_vecRuleResultInit.clear();
    m_pWordDict.reset();
    m_bDictComplete = false;
    m_nRuleWords = 0;
    m_vecPair.clear();
    m_vecPairStart.clear();
    m_vecPairHit.clear();
    m_vecSubRuleWordId.clear();
    m_vecSubRuleSlot.clear();
    m_vecSubKind.clear();
    m_vecSubRuleOwner.clear();
    m_vecTop.clear();
    m_vecNearDistance.clear();
    m_vecRulePositional.clear();
    m_bHasNear = false;
    m_vecSubRuleResultDefault.clear();
    m_vecRuleResultDefault.clear();
    m_vecFieldSubRules.clear();
    m_vecDefaultHitRules.clear();
    m_bResultsAtDefault = false;
    m_bDetailsPending = false;
    m_vecTouchedPair.clear();
    m_vecTouchedSub.clear();
    m_vecTouchedRule.clear();
    m_vecSubTouched.clear();
    m_vecRuleTouched.clear();
    m_vecHit.clear();
    m_sText.clear();
}
