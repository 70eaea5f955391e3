#ifndef QV_TERMSWEEP_TERMSWEEPSCAN_H
#define QV_TERMSWEEP_TERMSWEEPSCAN_H

// Pieces the direct scan and the rescans of CTermSweep share.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "TermSweep/TermSweep.h"
#include "TermSweep/TermSweepTables.h"

// What one call holds from start to end: the set's tables under its reader
// lock and, from their first use, the process-wide tables.
struct CTermSweep::Context {
    CTermSweepData::CReader set;
    // The call's text is GBK: modes 0 and 3 do not convert it.
    bool bTextIsGBK = false;
    // The last text whose pinyin scan counted no hit: the shape-variant
    // rescan would scan it again.
    std::string sPinyinWithoutHit;

    explicit Context(const CTermSweepData& data);
    // Null when none are started. Taken only when needed: most texts of a
    // direct scan need none, and taking them passes a process-wide lock
    // that threads scanning side by side would queue on.
    const CTermSweepTables* Global();

private:
    std::shared_ptr<const CTermSweepTables> m_pGlobal;
    bool m_bGlobalTaken = false;
};

// Detail texts: the whole text below kWholeDetail bytes, the part of the
// window before the hit below kTaggedDetail, the window with class tags from there.
const size_t kWholeDetail = 261;
const size_t kTaggedDetail = 1025;
const int kWindowLimit = 15;

// "<class name="X" weight=N>"
std::string ClassTag(const char* sClass, int nWeight);
// The window of hit i: the sentence around it, cut at its neighbours.
void HitWindow(const std::string& sText, const std::vector<_stTermPosition>& vecHits, size_t i, int& nStart, int& nEnd);

// Adds rule, detail and key texts to a result in constant time each: a scan
// with thousands of hits must stay linear.
class CResultTexts {
public:
    explicit CResultTexts(_tScanResult& result) : m_result(result)
    {
        m_setRules.insert(result.vecRule.begin(), result.vecRule.end());
        m_setDetails.insert(result.vecDetail.begin(), result.vecDetail.end());
        m_setIllegalKeys.insert(result.illegal.vecKey.begin(), result.illegal.vecKey.end());
        m_setLegalKeys.insert(result.legal.vecKey.begin(), result.legal.vecKey.end());
    }
    bool AddRule(const std::string& sRule)
    {
        if (sRule.empty() || !m_setRules.insert(sRule).second) return false;
        m_result.vecRule.push_back(sRule);
        return true;
    }
    void AddDetail(std::string& sDetail)
    {
        for (char& c : sDetail)
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        if (sDetail.empty() || !m_setDetails.insert(sDetail).second) return;
        m_result.vecDetail.push_back(sDetail);
    }
    void AddKey(bool bLegal, const std::string& sKey)
    {
        if ((bLegal ? m_setLegalKeys : m_setIllegalKeys).insert(sKey).second)
            (bLegal ? m_result.legal : m_result.illegal).vecKey.push_back(sKey);
    }

private:
    _tScanResult& m_result;
    std::unordered_set<std::string> m_setRules, m_setDetails, m_setIllegalKeys, m_setLegalKeys;
};

#endif
