#ifndef QV_CLASSIFIER_TEXTPARSER_H
#define QV_CLASSIFIER_TEXTPARSER_H

// CTextParser: the rule classifier's engine. A GBK rule file of weighted
// rules is loaded into rule and sub-rule tables and a byte-wise dictionary
// of their words (RuleLoader.cpp); a document is scanned once and every rule
// decided from the word counts (RuleEval.cpp); the details of a class say
// which rules and words gave it (RuleDetail.cpp). All texts are GBK.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classifier/API/WordStartFilter.h"
#include "QVClassifier.h"
#include "Utility/PDAT.h"

// Sub-rule operators and document fields, searched in this order.
extern const char* const OperatorStr[3];
extern const char* const FieldStr[6];
// Joins title and content in the scan text; the last word of the dictionary.
extern const char* const g_sSeparatorWord;

struct _stRule {
    std::string sClassID;
    std::string sTopRule;            // AND, OR, NOT, YES or NEAR<distance>
    std::vector<int> vecSubRuleID;   // indices into m_vecSubRule
    float fEffectValue = 0;
    float fPerfectVSMSim = 33333;
    float fImPerfectVSMSim = 0;
};

struct _stSubRule {
    std::string sField;              // one of FieldStr
    std::string sOperator;           // one of OperatorStr
    int nFreq = 0;                   // never 0 once loaded
    std::vector<std::string> vecWord;
};

struct _stSubRuleResult {
    bool bHit = false;
    std::string sDetail;
};

struct _stRuleResult {
    bool bHit = false;
    float fSim = 0;
};

struct _stResult {
    std::string sClassID;
    float fScore = 0;
};

// Descending scores.
struct CClasLess {
    bool operator()(const _stResult& a, const _stResult& b) const { return a.fScore > b.fScore; }
};

class CTextParser {
public:
    CTextParser();
    virtual ~CTextParser();
    CTextParser(const CTextParser&) = delete;
    CTextParser& operator=(const CTextParser&) = delete;

    // Loads the rule file and builds the dictionary of its words; false
    // with the reason in the last error text or the log.
    bool fn_bInit(const char* sDataPath, const char* sRuleFile);
    bool fn_bLoadRulelist(const char* sRuleFile);

    // Classifies one GBK document into m_sResult; false (and "") when no
    // rule set is loaded.
    bool fn_bClassify(_stDoc& doc, int nResultType);
    bool fn_bResetResult();
    bool fn_bDoSubRule(int index);
    bool fn_bDoRule(int index);
    void fn_vGetClassification(std::map<std::string, float> mapClassScore, int nResultType);
    // Releases rules, tables and dictionary.
    void fn_vClear();

    // The rules of a class that matched the last document, into m_sDetail.
    void fn_vGetDetail(std::string sClassName);

    bool IsLoaded() const { return m_pWordDict && m_bDictComplete; }

    std::string m_sResult;
    std::string m_sDetail;
    std::vector<_stRule> m_vecRule;
    std::vector<_stSubRule> m_vecSubRule;
    // Word of a TITLE, CONTENT or TEXT sub-rule: its sub-rules, once per listing.
    std::map<std::string, std::vector<int>> m_mapWord2SubRule;
    std::vector<_stSubRuleResult> m_vecSubRuleResult;
    std::vector<_stSubRuleResult> m_vecSubRuleResultInit;
    std::vector<_stRuleResult> m_vecRuleResult;
    std::vector<_stRuleResult> m_vecRuleResultInit;
    std::unique_ptr<CPDAT> m_pWordDict;
    float m_fCertainty = 0.8f;
    std::string m_sText;  // title, separator word, content
    // Trained classes (a heading first), for rules with an effect value below 1.
    std::vector<std::string> m_vecTrainedClass;

private:
    // One (word, sub-rule) pair: the word's listings in the sub-rule and
    // which parts of the document its field covers.
    struct WordPair {
        int nSubRule;
        int nWeight;
        bool bTitle;
        bool bContent;
    };
    // One counted occurrence of a rule word in m_sText.
    struct Hit {
        int nWord;
        int nStart;
        int nLen;
    };
    enum class Op { And, Or, Not };
    enum class Field { Title, Content, Text, Author, Board, DataType };
    enum class Top { And, Or, Not, Yes, Near, Never };
    struct SubRuleKind {
        Op op;
        Field field;
    };

    void LoadTrainedClasses();
    bool RuleError(const std::string& sMessage);
    void BuildEvalTables(const std::vector<int>& vecKeyId);
    void ScanText(size_t nTitleLen);
    void ScanPiece(size_t nFrom, size_t nTo, size_t nTitleLen);
    void DoFieldSubRule(int index, const _stDoc& doc);
    bool DoNearRule(int index);
    void BuildOccurrences();
    void Occurrences(int nWord, const long long*& pBegin, const long long*& pEnd) const;
    bool PairNear(int nSubA, int nSubB, long long nDistance);
    void ScoreRule(int index, std::map<std::string, float>& mapClassScore);
    void Touch(std::vector<char>& vecFlag, std::vector<int>& vecList, int index);
    void WriteSubRuleWords();

    bool m_bDictComplete = false;
    int m_nRuleWords = 0;  // dictionary ids of rule words lie below this
    // Pairs of word id w: m_vecPair[m_vecPairStart[w] .. m_vecPairStart[w + 1]).
    std::vector<WordPair> m_vecPair;
    std::vector<int> m_vecPairStart;
    std::vector<int64_t> m_vecPairHit;          // counts per pair for this document
    // Per TITLE, CONTENT or TEXT sub-rule, parallel to its vecWord: the
    // word's id and its pair with the sub-rule.
    std::vector<std::vector<int>> m_vecSubRuleWordId;
    std::vector<std::vector<int>> m_vecSubRuleSlot;
    std::vector<SubRuleKind> m_vecSubKind;
    std::vector<int> m_vecSubRuleOwner;         // rule of each sub-rule
    std::vector<Top> m_vecTop;
    std::vector<long long> m_vecNearDistance;
    // Per rule: its sub-rules on TITLE, CONTENT or TEXT whose operator is not NOT.
    std::vector<std::vector<int>> m_vecRulePositional;
    bool m_bHasNear = false;

    // A document touches only the sub-rules its words count for; the others
    // keep the result of a document without rule words, and so do the rules
    // none of whose sub-rules was touched. Sub-rules on the fields and their
    // rules are decided for every document.
    std::vector<_stSubRuleResult> m_vecSubRuleResultDefault;
    std::vector<_stRuleResult> m_vecRuleResultDefault;
    std::vector<int> m_vecFieldSubRules;
    std::vector<int> m_vecDefaultHitRules;      // rules that hold without any rule word
    bool m_bResultsAtDefault = false;           // else the next reset copies all defaults
    std::vector<int> m_vecTouchedPair, m_vecTouchedSub, m_vecTouchedRule;
    std::vector<char> m_vecSubTouched, m_vecRuleTouched;

    // Per document: the counted occurrences, and for NEAR their positions
    // with title and content 20 bytes apart and a line break counting 10.
    std::vector<Hit> m_vecHit;
    size_t m_nTitleLen = 0;
    bool m_bOccurrencesBuilt = false;
    std::vector<int> m_vecOccWord;     // word ids of the hits, ascending
    std::vector<long long> m_vecOccPos;  // their positions, ascending per word
    std::vector<std::pair<int, long long>> m_vecOccSort;

    CWordStartFilter m_filter;
    // The word lists of the touched sub-rules are written only when details
    // are asked for.
    bool m_bReportWords = true;
    bool m_bDetailsPending = false;
    // Scan buffers of CPDAT::GetWords, kept between documents.
    int* m_pHandles = nullptr;
    unsigned int* m_pEnds = nullptr;
    int m_nScanCap = 0;
};

// The library's one engine (defined with the C interface).
extern CTextParser gcTParser;

#endif
