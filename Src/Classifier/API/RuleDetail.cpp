// The details of one class: its rules that matched the last document and
// what each of their sub-rules found.

#include <cstdio>

#include "Classifier/API/TextParser.h"
#include "Utility/GBKChar.h"

// Rebuilds m_sDetail from the results of the last classified document.
void CTextParser::fn_vGetDetail(std::string sClassName)
{
    m_sDetail.clear();
    // Classification leaves the found words unwritten; they are filled in at the first request for
    // details.
    WriteSubRuleWords();
    char sNumber[16];
    for (size_t r = 0; r < m_vecRule.size() && r < m_vecRuleResult.size(); ++r) {
        const _stRule& rule = m_vecRule[r];
        if (rule.sClassID != sClassName || !m_vecRuleResult[r].bHit) continue;
        m_sDetail += std::string("RULE") + itoa(static_cast<int>(r), sNumber, 10) + ":\n";
        for (size_t j = 0; j < rule.vecSubRuleID.size(); ++j) {
            const size_t nSub = static_cast<size_t>(rule.vecSubRuleID[j]);
            // Sub-rules are numbered from 1 within their rule, while rules carry their index from
            // 0, so the first lines may read "RULE0:" and "SUBRULE1: ".
            m_sDetail += std::string("SUBRULE") + itoa(static_cast<int>(j + 1), sNumber, 10) + ": ";
            if (nSub < m_vecSubRuleResult.size()) m_sDetail += m_vecSubRuleResult[nSub].sDetail;
            m_sDetail += "\n";
        }
        if (rule.fEffectValue < 1.0f) {
            char sSim[64];
            std::snprintf(sSim, sizeof(sSim), "Sim: %.4f\n", m_vecRuleResult[r].fSim);
            m_sDetail += sSim;
        }
    }
}
