#include "MORVALE/Tagger/HMMTagger.h"

#include <cmath>

#include "MORVALE/System/SegGlobal.h"
#include "Utility/ContextStat.h"
#include "Utility/FSA.h"

CHMMTagger::CHMMTagger(CPOS* pPOSData, CContextStat* pContextData, double dTotalItemCount, int nDefaultPOS)
    : m_pPOSData(pPOSData), m_pContextData(pContextData), m_dTotalItemCount(dTotalItemCount),
      m_nDefaultPOS(nDefaultPOS)
{
    m_POSDefault.POS_id = static_cast<unsigned char>(nDefaultPOS);
    m_POSDefault.freq = 0;
    m_POSPunctuation.POS_id = kPunctuationPOS;
    m_POSPunctuation.freq = 0;
}

CHMMTagger::~CHMMTagger() = default;

const POS_info* CHMMTagger::Candidates(const word_t& word, int* pnCount) const
{
    int n = 0;
    const POS_info* pList = m_pPOSData ? m_pPOSData->GetPOS(word.handle, &n) : nullptr;
    if (pList && n > 0) {
        *pnCount = n;
        return pList;
    }
    *pnCount = 1;
    return (word.type >= 1 && word.type <= 4) ? &m_POSPunctuation : &m_POSDefault;
}

int CHMMTagger::Tagging(word_t* pWords, int nCount)
{
    if (!pWords || nCount <= 0) return 0;
    m_nItemCount = nCount;
    m_pCounter.assign(nCount, 0);
    m_pCandidatePOS.assign(nCount, nullptr);
    if (static_cast<int>(m_pWeight.size()) < nCount) {
        m_pWeight.resize(nCount);
        m_pPrevIdx.resize(nCount);
    }
    for (int i = 0; i < nCount; ++i) {
        m_pCandidatePOS[i] = Candidates(pWords[i], &m_pCounter[i]);
        m_pWeight[i].assign(m_pCounter[i], 0.0);
        m_pPrevIdx[i].assign(m_pCounter[i], 0);
    }

    auto transition = [&](unsigned char a, unsigned char b) {
        return m_pContextData ? m_pContextData->GetContextPossibility(a, b) : 0.00001;
    };
    auto tagCount = [&](unsigned char t) { return m_pContextData ? m_pContextData->GetFrequency(t) : 0; };

    for (int i = 1; i < nCount; ++i) {
        const POS_info* pCur = m_pCandidatePOS[i];
        const POS_info* pPrev = m_pCandidatePOS[i - 1];
        for (int j = 0; j < m_pCounter[i]; ++j) {
            const unsigned char t = pCur[j].POS_id;
            double& dBest = m_pWeight[i][j];
            for (int k = 0; k < m_pCounter[i - 1]; ++k) {
                const double v = std::log(transition(pPrev[k].POS_id, t)) + m_pWeight[i - 1][k];
                if (k == 0 || v > dBest) {
                    dBest = v;
                    m_pPrevIdx[i][j] = k;
                }
            }
            dBest += std::log(pCur[j].freq + 0.02) - std::log(tagCount(t) + 0.02 * m_dTotalItemCount);
        }
    }

    // The last word is the sentence-end marker: its first candidate.
    int k = 0;
    for (int i = nCount - 1; i >= 0; --i) {
        word_t& w = pWords[i];
        w.POS_id = m_pCandidatePOS[i][k].POS_id;
        if (gUnknown_nr_ID >= 0 && w.handle == gUnknown_nr_ID) {
            w.POS_id = w.type;
            w.type = kPersonNameType;
        }
        k = m_pPrevIdx[i][k];
    }
    return 0;
}

void RecognizePersonNames(CHMMTagger& roleTagger, const CFSA& personFSA, word_t* pWords, int& nCount)
{
    roleTagger.Tagging(pWords, nCount);
    std::vector<int> vecMerged;   // positions of the merged names; unused
    personFSA.MaxPR(pWords, nCount, gUnknown_nr_ID, vecMerged);
}
