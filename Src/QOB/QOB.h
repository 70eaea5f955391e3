#ifndef QV_QOB_QOB_H
#define QV_QOB_QOB_H

// CQOB: one extraction-rule set. It keeps its rules twice: as text-form
// records (_tRuleOrg: imported from XML or JSON, edited, exported) and
// compiled (_tRule records over two pools, a word dictionary, an attribute
// dictionary and an inverted index from words and attributes to the blocks
// that hold them), which the rule agent matches and the rule file stores.
// After every import, edit, compilation and load both describe the same
// rules.
//
// Rule texts, names, arguments and every other text of a set are UTF-8;
// messages in the last error are GBK (the texts they quote converted).
// A set has no lock: one thread uses it at a time. Compilations of all sets
// take one process-wide lock (they feed the segmenter's field dictionary).
//
// Rule file "QOB_<id>.rule" (little-endian, no header):
//   uint32 rule count, rule records (QOBRecords.h), the integer pool, the
//   string pool, uint32 index size, index entries;
// side files: the rule file's name + ".pdat" and ".wordlist" (rule words),
// "_Attribute.pdat", "_Attribute.wordlist" (keys) and "_AttriName.wordlist"
// (display names); "QOB_<id>.export.txt" is a readable dump.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QOB/QOBKnowledge.h"
#include "QOB/QOBRecords.h"

class CIntArray;
class CPDAT;
class CStaticStr;
class CWordList;
struct CQOBBuild;

// One kgset entry: a field (attribute text) and its flags (KG_* bytes).
struct _tField2KG {
    std::string field_name;
    char type[KG_FLAG_BYTES] = {};
};

// One rule in text form.
struct _tRuleOrg {
    std::string no;
    _tKnowledgeOrg rule;
    int action_id = 0;
    std::vector<std::string> arguments;
    std::vector<_tField2KG> vecField2KG;
    std::vector<std::string> vecKeyname;  // fields flagged keyword, in kgset order
    std::string sField;
    int credit = 0;
    int frequency = 1;
    std::string name;

    _tRuleOrg() { Reset(); }
    // Leaves no, rule, vecKeyname and sField.
    void Reset();
};

// Fills vecField2KG and vecKeyname from "field:flag,flag;field:flag".
int ParseKGSet(const char* sKGSet, _tRuleOrg& rule);
// The kgset text that ParseKGSet reads back to the same flags.
std::string KGSet2Str(const _tRuleOrg& rule);

class CQOB {
public:
    enum { ACTION_COUNT = 17, FIELD_COUNT = 11 };
    enum {
        ACTION_COUNTRY_EXTRACT = 12,
        ACTION_GENERATE_TUPLE = 14,
        ACTION_GENERATE_SINGLEKEY = 15,
        ACTION_GENERATE_DATE = 16
    };

    // sPath: folder of the rule files (null: g_sDataPath). Reads nothing.
    CQOB(const char* sPath, int nQOB_ID);
    ~CQOB();
    CQOB(const CQOB&) = delete;
    CQOB& operator=(const CQOB&) = delete;

    // ---- import and conversion ----
    // Reads "<item>" rules from an XML file or text (with bOverwrite into an
    // empty list, else added to the set's rules), compiles and saves; the
    // save's result, -1 when the file cannot be read. sXML is cut at each
    // "</item>".
    int ImportRule(const char* sFilename, bool bOverwrite);
    int ImportRuleFromMem(char* sXML, bool bOverwrite);
    // One item into the record; the item's "</item>" (now a NUL), or null
    // when there is none.
    char* XML2RuleOrg(char* sXML, _tRuleOrg& rule);
    // Index of the first rule with the same normalised rule text and field; -1.
    int GetRuleIndex(const _tRuleOrg& rule) const;
    // Built-in names 0..16 ignoring case; a custom name keeps one id, 17 plus
    // its string-pool offset (bNoAdd: -1 for a name not seen yet).
    int GetActionId(const char* sAction, bool bNoAdd);
    const char* GetActionStr(int nActionId) const;
    // Table fields 0..10; another name is an attribute, id + 11 (compilation only).
    int GetFieldId(const char* sField);
    const char* GetFieldStr(unsigned int nFieldId) const;
    const char* RuleOrg2Json(const _tRuleOrg& rule, std::string& sResult);
    // 1; -1 for text that is no JSON object ("Read QOB Infor Error!"), a value
    // holding an item tag, or a rule text that fails to parse.
    int Json2RuleOrg(const char* sJson, _tRuleOrg& rule);
    // One "<item>"; with nRuleIndex >= 0 it carries that compiled rule's
    // rendered "<knowledge>".
    const char* RuleOrg2XML(const _tRuleOrg& rule, std::string& sResult, int nRuleIndex = -1);

    // ---- compilation (QOBCompile.cpp) ----
    void Org2Knowledge();  // only when m_bIsModified
    void Knowledge2Org();
    void Rule2Org(const _tRule& rule, _tRuleOrg& ruleOrg, bool bFull);
    void SetDefaultKeys(bool bLoad);
    static void ExtractAttribute(const char* sText, std::string& sKey, std::string& sName, std::string& sRegex);
    void Indexing();
    void ComputeSkipList(std::vector<_tQOBIndexData>& vecPostings);
    bool IsPartOfRule(int a, int b) const;
    void GetRuleTermIDVector(int nRuleIndex, std::vector<int>& vecTermID) const;
    int GetKeyId(const char* sKey) const;
    void GetAttibuteName(int nAttributeId, std::string& sKey, std::string& sName) const;
    const char* GetStr(int nIntIndex) const;   // null for a negative value
    // Rendered texts are the caller's own: agents of many handles share a set.
    std::string GetArgument(int nIntIndex, bool bFull) const;
    std::string GetBlockStr(const _tBlock& block) const;
    std::string GetGridStr(const _tGrid& grid) const;
    std::string GetKnowledgeStr(const _tKnowledge& knowledge) const;
    int GetBlockStrVector(const _tBlock& block, std::vector<std::string>& vecElems) const;

    // ---- files and editing (QOBFile.cpp) ----
    void GetFilename(std::string& sFilename, const char* sExt) const;
    int Save();
    int Load();
    int Export();
    // 1; -1 rule file not creatable; -2 a dictionary or key list, -3 the word
    // list not writable. The six files replace the old ones together.
    int Save(const char* sFilename);
    // 1 (also for a file of no rules); -1 not readable; -2 damaged, or a
    // dictionary side file missing, damaged or of another set; -3 the word
    // list. A failed load leaves the set as it was.
    int Load(const char* sFilename);
    int Export(const char* sFilename);
    const char* GetRuleListId();
    const char* GetItem(int nIndex);
    int DeleteItem(int nIndex);
    int AddItem(const char* sJson);
    int EditItem(int nIndex, const char* sJson);
    const char* GetSysInfo();

    std::unique_ptr<CIntArray> m_pIntArray;
    std::unique_ptr<CStaticStr> m_pStaticStr;
    bool m_bIsModified = false;
    std::vector<_tRuleOrg> m_vecRule;
    bool m_bOverwrite = false;
    std::string m_sResult;
    unsigned int m_nIndexItemCount = 0;
    char m_sActionStr[ACTION_COUNT][100];
    char m_sFieldStr[FIELD_COUNT][100];
    std::string m_sPath;
    int m_nCurActionId = 0;
    std::unique_ptr<CPDAT> m_pDict;
    std::unique_ptr<CWordList> m_pWordList;
    std::vector<_tQOBIndex> m_pIndex;  // m_nIndexItemCount entries
    std::vector<_tRule> m_pRules;      // m_nRuleCount records
    unsigned int m_nRuleCount = 0;
    unsigned int m_nBuild = 0;  // changes with every compilation and load (agents' caches follow it)
    std::unique_ptr<CPDAT> m_pAttributeDict;
    std::unique_ptr<CWordList> m_pAttributeWordList;
    std::unique_ptr<CWordList> m_pAttriNameWordList;
    int m_nQOB_ID;
    int m_nDateKeyID = -1, m_nTableNameKeyID = -1, m_nSumKeyID = -1, m_nCountKeyID = -1, m_nMaxKeyID = -1;

private:
    // Whether rule elements of this action are words (else attribute names).
    static bool ElementsAreWords(int nActionId);
    // Compiles even an unchanged set (a save of a set never compiled).
    bool Compile();
    // Texts of compiled values; the sign decides the kind (QOBRecords.h).
    std::string ElementText(int nValue) const;
    std::string ArgumentText(int nValue, bool bFull) const;
    // The key, with "|" and the display name when bFull and the name is
    // not the one the key alone gives.
    std::string AttributeText(int nAttributeId, bool bFull) const;
    void CompileRule(const _tRuleOrg& ruleOrg, _tRule& rule);
    // An error for a value that would read back as other tags; "" when clean.
    static std::string TagInValue(const _tRuleOrg& rule);
    static std::string DuplicateMessage(const _tRuleOrg& rule, const _tRuleOrg& existing);
    bool IsValidLoad(std::string& sWhy) const;
    void Swap(CQOB& other);
    void RebuildCustomActions();
    // Custom action names (lower-cased) to their ids in the current pool.
    std::map<std::string, int> m_mapCustomAction;
    // Each rule's element values while the index is built.
    std::vector<std::vector<int>> m_vecTermCache;
    std::vector<uint64_t> m_vecTermSignature;  // one bit per value hash
    // Compiles a changed text form; when that fails the text form goes back
    // to vecBefore, so that it never differs from the compiled rules.
    bool CommitEdit(const std::vector<_tRuleOrg>& vecBefore);
    // The dictionaries and pools a compilation is building; null otherwise.
    CQOBBuild* m_pBuild = nullptr;
};

#endif
