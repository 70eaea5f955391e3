// Classifying one document: one dictionary scan of title and content,
// counts per (word, sub-rule) pair, sub-rules, rules with their NEAR
// distances, class scores and the class list.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classifier/API/TextParser.h"
#include "Utility/StrUtility.h"

namespace {

constexpr size_t kSeparatorLen = 8;  // "分割符号" in GBK
// In NEAR distances the title and the content are 20 bytes apart and a line
// break counts 10.
constexpr long long kSeparatorSpan = 20;
constexpr long long kLineBreakSpan = 10;

// The near distance of a top operator: every "NEAR" removed, the rest read
// as a decimal number (0 without digits).
long long NearDistance(std::string sTop)
{
    gfn_vReplaceSubstr(sTop, "NEAR", "");
    return std::strtoll(sTop.c_str(), nullptr, 10);
}

}  // namespace

bool CTextParser::fn_bResetResult()
{
    m_sResult.clear();
    m_sDetail.clear();
    std::fill(m_vecPairHit.begin(), m_vecPairHit.end(), 0);
    m_vecSubRuleResult = m_vecSubRuleResultInit;
    m_vecRuleResult = m_vecRuleResultInit;
    return true;
}

void CTextParser::ScanPiece(size_t nFrom, size_t nTo, size_t nTitleLen)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(m_sText.c_str());
    auto charLen = [&](size_t i) -> size_t { return (p[i] & 0x80) && i + 1 < nTo ? 2 : 1; };
    // An ASCII word or digit run is never cut: two single-byte characters
    // that are both letters or both digits belong together.
    auto joined = [](unsigned char x, unsigned char y) {
        auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
        return (letter(x) && letter(y)) || (digit(x) && digit(y));
    };
    size_t nPrev = nTo;  // start of the character before i, nTo at the piece's start
    for (size_t i = nFrom; i < nTo; nPrev = i, i += charLen(i)) {
        int nCount = 0;
        m_pWordDict->GetWords(m_sText.c_str() + i, &m_pHandles, &m_pEnds, &m_nScanCap, &nCount, 0);
        if (nCount == 0) continue;
        const bool bAsciiBefore = nPrev + 1 == i && p[nPrev] < 0x80;
        for (int j = 0; j < nCount; ++j) {
            const size_t nEnd = i + m_pEnds[j];
            const int h = m_pHandles[j];
            // A hit overlapping the separator belongs to neither part.
            const bool bTitle = nEnd <= nTitleLen;
            const bool bContent = i >= nTitleLen + kSeparatorLen;
            if ((!bTitle && !bContent) || h < 0 || h >= m_nRuleWords || nEnd > nTo) continue;
            if (bAsciiBefore && joined(p[nPrev], p[i])) continue;
            size_t nLast = i;
            while (nLast + charLen(nLast) < nEnd) nLast += charLen(nLast);
            if (nLast + charLen(nLast) != nEnd) continue;  // ends inside a character
            if (nLast + 1 == nEnd && nEnd < nTo && p[nEnd] < 0x80 && joined(p[nLast], p[nEnd])) continue;
            for (int k = m_vecPairStart[h]; k < m_vecPairStart[h + 1]; ++k) {
                const WordPair& pair = m_vecPair[static_cast<size_t>(k)];
                if (bTitle ? pair.bTitle : pair.bContent) m_vecPairHit[static_cast<size_t>(k)] += pair.nWeight;
            }
            if (m_bHasNear) m_vecHit.push_back({h, static_cast<int>(i), static_cast<int>(nEnd - i)});
        }
    }
}

void CTextParser::ScanText(size_t nTitleLen)
{
    m_vecHit.clear();
    m_bOccurrencesBuilt = false;
    m_nTitleLen = nTitleLen;
    ScanPiece(0, nTitleLen, nTitleLen);
    ScanPiece(nTitleLen + kSeparatorLen, m_sText.size(), nTitleLen);
}

bool CTextParser::fn_bDoSubRule(int index)
{
    const _stSubRule& sub = m_vecSubRule[static_cast<size_t>(index)];
    const std::vector<int>& vecSlot = m_vecSubRuleSlot[static_cast<size_t>(index)];
    std::string& sDetail = m_vecSubRuleResult[static_cast<size_t>(index)].sDetail;
    auto count = [&](size_t k) -> int64_t {
        return k < vecSlot.size() && vecSlot[k] >= 0 ? m_vecPairHit[static_cast<size_t>(vecSlot[k])] : 0;
    };
    auto report = [&](size_t k, int64_t c) { sDetail += sub.vecWord[k] + " " + std::to_string(c) + "\t"; };

    if (sub.sOperator == "AND") {
        int64_t nMin = INT64_MAX;
        for (size_t k = 0; k < sub.vecWord.size(); ++k) {
            const int64_t c = count(k);
            if (c == 0) return false;
            report(k, c);
            nMin = std::min(nMin, c);
        }
        return nMin >= sub.nFreq;
    }
    const bool bOr = sub.sOperator == "OR";
    if (!bOr && sub.sOperator != "NOT") return false;
    int64_t nSum = 0;
    for (size_t k = 0; k < sub.vecWord.size(); ++k) {
        const int64_t c = count(k);
        if (c > 0) report(k, c);
        nSum += c;
    }
    return bOr ? nSum > 0 && nSum >= sub.nFreq : nSum == 0 || nSum < sub.nFreq;
}

void CTextParser::BuildOccurrences()
{
    m_bOccurrencesBuilt = true;
    m_vecOccStart.assign(static_cast<size_t>(m_nRuleWords) + 1, 0);
    for (const Hit& hit : m_vecHit) m_vecOccStart[static_cast<size_t>(hit.nWord) + 1]++;
    for (size_t w = 1; w < m_vecOccStart.size(); ++w) m_vecOccStart[w] += m_vecOccStart[w - 1];
    m_vecOccPos.assign(m_vecHit.size(), 0);
    std::vector<int> vecFill(m_vecOccStart.begin(), m_vecOccStart.end() - 1);
    // Hits come in text order, so one sweep counts the line breaks before
    // each and every word's list comes out sorted.
    const char* p = m_sText.data();
    long long nBreaks = 0;
    size_t nSwept = 0;
    for (const Hit& hit : m_vecHit) {
        for (; nSwept < static_cast<size_t>(hit.nStart); ++nSwept) nBreaks += p[nSwept] == '\n';
        long long nPos = hit.nStart + nBreaks * (kLineBreakSpan - 1);
        if (static_cast<size_t>(hit.nStart) >= m_nTitleLen + kSeparatorLen)
            nPos += kSeparatorSpan - static_cast<long long>(kSeparatorLen);
        m_vecOccPos[static_cast<size_t>(vecFill[static_cast<size_t>(hit.nWord)]++)] = nPos;
    }
}

bool CTextParser::PairNear(int nSubA, int nSubB, long long nDistance)
{
    const std::vector<int>& vecIdA = m_vecSubRuleWordId[static_cast<size_t>(nSubA)];
    const std::vector<int>& vecIdB = m_vecSubRuleWordId[static_cast<size_t>(nSubB)];
    const std::vector<int>& vecSlotA = m_vecSubRuleSlot[static_cast<size_t>(nSubA)];
    const std::vector<int>& vecSlotB = m_vecSubRuleSlot[static_cast<size_t>(nSubB)];
    auto found = [&](const std::vector<int>& vecSlot, size_t k) {
        return vecSlot[k] >= 0 && m_vecPairHit[static_cast<size_t>(vecSlot[k])] > 0;
    };
    for (size_t kb = 0; kb < vecIdB.size(); ++kb) {
        if (!found(vecSlotB, kb)) continue;
        const int wb = vecIdB[kb];
        const long long nLenB = static_cast<long long>(m_vecSubRule[static_cast<size_t>(nSubB)].vecWord[kb].size());
        const long long* pB = m_vecOccPos.data() + m_vecOccStart[static_cast<size_t>(wb)];
        const long long* pBEnd = m_vecOccPos.data() + m_vecOccStart[static_cast<size_t>(wb) + 1];
        for (size_t ka = 0; ka < vecIdA.size(); ++ka) {
            if (!found(vecSlotA, ka)) continue;
            const int wa = vecIdA[ka];
            const long long nLenA =
                static_cast<long long>(m_vecSubRule[static_cast<size_t>(nSubA)].vecWord[ka].size());
            const long long* pA = m_vecOccPos.data() + m_vecOccStart[static_cast<size_t>(wa)];
            const long long* pAEnd = m_vecOccPos.data() + m_vecOccStart[static_cast<size_t>(wa) + 1];
            for (const long long* q = pB; q != pBEnd; ++q) {
                const long long nAfter = *q + nLenB;
                const long long* pNext = std::lower_bound(pA, pAEnd, nAfter);
                if (pNext != pAEnd && *pNext - nAfter <= nDistance) return true;
                const long long* pPrev = std::upper_bound(pA, pAEnd, *q);
                if (pPrev != pA && *q - (pPrev[-1] + nLenA) <= nDistance) return true;
            }
        }
    }
    return false;
}

bool CTextParser::DoNearRule(const _stRule& rule)
{
    const std::vector<int>& vecSub = rule.vecSubRuleID;
    if (vecSub.size() < 2) return false;
    for (int i : vecSub)
        if (!m_vecSubRuleResult[static_cast<size_t>(i)].bHit) return false;
    std::vector<int> vecPositional;
    for (int i : vecSub) {
        const _stSubRule& sub = m_vecSubRule[static_cast<size_t>(i)];
        if (sub.sOperator != "NOT" && !m_vecSubRuleSlot[static_cast<size_t>(i)].empty()) vecPositional.push_back(i);
    }
    if (!m_bOccurrencesBuilt) BuildOccurrences();
    const long long nDistance = NearDistance(rule.sTopRule);
    for (size_t a = 0; a < vecPositional.size(); ++a)
        for (size_t b = a + 1; b < vecPositional.size(); ++b)
            if (!PairNear(vecPositional[a], vecPositional[b], nDistance)) return false;
    return true;
}

bool CTextParser::fn_bDoRule(int index)
{
    const _stRule& rule = m_vecRule[static_cast<size_t>(index)];
    const std::vector<int>& vecSub = rule.vecSubRuleID;
    auto hit = [&](size_t k) { return m_vecSubRuleResult[static_cast<size_t>(vecSub[k])].bHit; };
    const std::string& sTop = rule.sTopRule;
    if (sTop == "AND") {
        for (size_t k = 0; k < vecSub.size(); ++k)
            if (!hit(k)) return false;
        return true;
    }
    if (sTop == "OR") {
        for (size_t k = 0; k < vecSub.size(); ++k)
            if (hit(k)) return true;
        return false;
    }
    if (sTop == "NOT") return (vecSub.size() == 1 && !hit(0)) || (vecSub.size() == 2 && hit(0) && !hit(1));
    if (sTop == "YES") return vecSub.size() == 1 && hit(0);
    if (sTop.find("NEAR") != std::string::npos) return DoNearRule(rule);
    return false;
}

bool CTextParser::fn_bClassify(_stDoc& doc, int nResultType)
{
    if (!IsLoaded()) {
        m_sResult.clear();
        m_sDetail.clear();
        return false;
    }
    fn_bResetResult();
    m_sText.clear();
    m_sText.reserve(doc.sTitle.size() + kSeparatorLen + doc.sContent.size());
    m_sText.append(doc.sTitle).append(g_sSeparatorWord).append(doc.sContent);
    ScanText(doc.sTitle.size());

    for (size_t i = 0; i < m_vecSubRule.size(); ++i) {
        const _stSubRule& sub = m_vecSubRule[i];
        _stSubRuleResult& result = m_vecSubRuleResult[i];
        const std::string* pValue = nullptr;
        const char* sLabel = nullptr;
        if (sub.sField == "AUTHOR") {
            pValue = &doc.sAuthor;
            sLabel = "作者:";
        } else if (sub.sField == "BOARD") {
            pValue = &doc.sBoard;
            sLabel = "频道:";
        } else if (sub.sField == "DATATYPE") {
            pValue = &doc.sDataType;
            sLabel = "通道:";
        }
        if (!pValue) {
            result.bHit = fn_bDoSubRule(static_cast<int>(i));
            continue;
        }
        result.bHit = false;
        for (const std::string& w : sub.vecWord) {
            if (w != *pValue) continue;
            result.bHit = true;
            result.sDetail = sLabel + *pValue;
            break;
        }
    }

    std::map<std::string, float> mapClassScore;
    for (size_t r = 0; r < m_vecRule.size(); ++r) {
        const _stRule& rule = m_vecRule[r];
        _stRuleResult& result = m_vecRuleResult[r];
        const bool h = fn_bDoRule(static_cast<int>(r));
        result.bHit = h;
        if (!h && m_fCertainty > 0) continue;
        // No similarity model: the similarity is 0 and its term adds
        // nothing (it is not computed, so a divisor of 0 gives no NaN).
        const float s = 0.0f;
        result.fSim = s;
        float fScore = h ? rule.fEffectValue : 0.0f;
        if (s != 0.0f) fScore += s / (rule.fPerfectVSMSim + 0.000005f) * (1 - rule.fEffectValue);
        if (!(fScore >= m_fCertainty)) continue;
        if (fScore > 1.0f) fScore = 1.0f;
        auto it = mapClassScore.find(rule.sClassID);
        if (it == mapClassScore.end())
            mapClassScore.emplace(rule.sClassID, fScore);
        else
            it->second = std::max(it->second, fScore);
        result.bHit = true;
    }
    fn_vGetClassification(mapClassScore, nResultType);
    return true;
}

void CTextParser::fn_vGetClassification(std::map<std::string, float> mapClassScore, int nResultType)
{
    std::vector<_stResult> vecResult;
    vecResult.reserve(mapClassScore.size());
    for (const auto& entry : mapClassScore) vecResult.push_back({entry.first, entry.second});
    std::stable_sort(vecResult.begin(), vecResult.end(), CClasLess());
    if (m_fCertainty < 0 && !vecResult.empty()) {
        size_t nKeep = 1;
        for (size_t k = 1; k < 3 && k < vecResult.size(); ++k) {
            const float fPrev = vecResult[k - 1].fScore, fScore = vecResult[k].fScore;
            if ((fPrev - fScore > 0.15f && fScore < 0.8f) || fScore < 0.5f) break;
            nKeep = k + 1;
        }
        vecResult.resize(nKeep);
    }
    if (nResultType != 0 && nResultType != 1) return;
    for (const _stResult& result : vecResult) {
        m_sResult += result.sClassID;
        if (nResultType == 1) {
            char sScore[64];
            std::snprintf(sScore, sizeof(sScore), " %.4f", result.fScore);
            m_sResult += sScore;
        }
        m_sResult += '\t';
    }
}
