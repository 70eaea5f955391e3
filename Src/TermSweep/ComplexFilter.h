#ifndef QV_TERMSWEEP_COMPLEXFILTER_H
#define QV_TERMSWEEP_COMPLEXFILTER_H

// CComplexFilter: the AND/NOT rules of one keyword set. A rule such as
// "{a;b}+{c d}-{e;f}+g" fires when each AND group ((a or b), (c or d), (g))
// has a hit and no NOT word (e, f) has one. Rules are kept as text and
// compiled into keyword-id lists of one integer pool, with an index from
// each keyword id to the rules that mention it.
//
// "ComplexFilter.dat" (little-endian, no header or padding):
//   uint32 R; R records {int32 n; n x (int32 start, end); int32 not start, end;
//   uint8 class_id; int32 weight; int32 rulestr_id};
//   int32 N; N x (int32 start, end) index ranges of keyword ids 0..N-1;
//   the integer pool (int32 count, values); the rule-text pool (uint64 bytes, bytes).
// Ranges are half-open positions in the integer pool; rulestr_id is a byte
// offset into the rule-text pool. All texts are GBK.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Utility/IntArray.h"
#include "Utility/PDAT.h"
#include "Utility/StaticStr.h"

class CWordList;

// One rule as imported.
struct _tComplexFilterOrig {
    std::vector<std::vector<std::string>> vecAndConditions;
    std::vector<std::string> NotCondition;
    std::string sClass;
    std::string sRule;   // the text as given to ImportLine
    int32_t weight = 0;
};

// One compiled rule.
struct _tComplexFilterData {
    int32_t nAndSize = 0;
    std::vector<_tIntArray> pAndConditions;
    _tIntArray NotCondition;
    unsigned char class_id = 255;   // 255 names no class
    int32_t weight = 0;
    int32_t rulestr_id = 0;

    void Destroy()
    {
        pAndConditions.clear();
        nAndSize = 0;
    }
};

class CComplexFilter {
public:
    // sCommFile: the set's file prefix; the file is prefix + "ComplexFilter.dat".
    explicit CComplexFilter(const char* sCommFile);
    CComplexFilter(const CComplexFilter&) = delete;
    CComplexFilter& operator=(const CComplexFilter&) = delete;

    // 0: no "+" in the text, not a rule; 1: taken (or already there).
    int ImportLine(const char* sRule, const char* sClass, int nWeight);
    // Compiles every text-form rule against the dictionaries; 1.
    int Org2Data(CPDAT* pKeyDict, CPDAT* pClassDict);
    // The ids of the words, ascending, appended to the pool as one list.
    int GenerateIntList(const std::vector<std::string>& vecWords, _tIntArray& range, CPDAT* pDict);
    // 1 saved; 0 with the last error set. Saving to another path leaves
    // m_sFilename as it is.
    int Save();
    int Save(const char* sFilename);
    // 1 loaded; 0 (compiled form unchanged) when the file is missing or damaged.
    // nKeywordCount >= 0: the index must cover exactly that many keyword ids;
    // nClassCount >= 0: class ids must be below it or 255.
    int Load(int nKeywordCount = -1, int nClassCount = -1);
    // Rebuilds the text form from the compiled form; the number of rules.
    int Export(CWordList* pKeyWordList, CWordList* pClassWordList);
    bool IsMatchRule(const int* pIDs, int nCount, const _tComplexFilterData& rule) const;
    // Rules the hits fire, each reached once: class names and rule texts,
    // each followed by "##", the highest weight (0 when none is higher), and
    // the fired rules' texts in order when pvecRules is given.
    int Filter(const std::vector<_stTermPosition>& vecHits, CWordList* pClassWordList, std::string& sClass,
               std::string& sRule, int& nMaxWeight, std::vector<std::string>* pvecRules = nullptr) const;

    size_t GetRuleCount() const { return m_pComplexFilterData.size(); }
    // Whether Load met a file that was there but damaged.
    bool IsDamaged() const { return m_bDamaged; }

    std::vector<std::string> m_vecKeywords;
    std::vector<_tComplexFilterOrig> m_vecComplexFilterOrg;

private:
    bool Read(const std::string& sPath, int nKeywordCount, int nClassCount);

    std::vector<_tComplexFilterData> m_pComplexFilterData;
    std::vector<_tIntArray> m_pIndex;   // m_nIDCount ranges
    int32_t m_nIDCount = 0;
    std::unique_ptr<CIntArray> m_pIntArray;
    std::string m_sFilename;
    std::unique_ptr<CStaticStr> m_pRuleStr;
    bool m_bDamaged = false;
};

#endif
