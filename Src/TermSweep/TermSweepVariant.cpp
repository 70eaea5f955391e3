// The rescans of a text whose direct scan kept no hit: after replacing
// variant character shapes ("[形变]" rules, by the mode-1 scan of the variant
// text), and in pinyin ("[音变]" rules).

#include <cstring>
#include <unordered_map>

#include "TermSweep/TermSweepScan.h"
#include "Utility/LexTable.h"
#include "Utility/Pinyin.h"

namespace {

const char kSoundMark[] = "[音变]";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string CTermSweep::Rescan(Context& ctx, const std::string& sCopy, _tScanResult& result, int nMode)
{
    const std::string* pText = &sCopy;
    std::string sVariant;
    if ((nMode == 0 || nMode == 3) && ctx.Global() && ctx.Global()->pXingZiTran) {
        std::string sSource = sCopy;
        std::vector<_TermPositionPair> vecPairs;
        if (ctx.Global()->pXingZiTran->Src2Dsn(sCopy.c_str(), sVariant, vecPairs)) {
            _tScanResult local;
            Detail(ctx, sVariant.c_str(), sSource, vecPairs, local, 1);
            if (local.illegal.hit_count > 0) {
                result.illegal = local.illegal;
                result.legal = local.legal;
                result.vecRule = local.vecRule;
                result.vecDetail = local.vecDetail;
                result.score = local.score;
                result.illegal.scan_val *= 2;
                if (sCopy.size() < kWholeDetail) {
                    std::string sDetail = sCopy;
                    result.AddDetail(sDetail);
                }
                return Json(ctx, result);
            }
            pText = &sVariant;
        }
    }
    if (nMode == 0 || nMode == 1 || nMode == 3) return Pinyin(ctx, pText->c_str(), result, nMode);
    return std::string();
}

const char* CTermSweep::ScanDetailPinyin(const char* sText, _tScanResult& result, int nMode)
{
    Context ctx(*m_pTermSweepData);
    return Keep(Pinyin(ctx, sText ? sText : "", result, nMode));
}

const char* CTermSweep::ScanPinyin(const char* sText, _tScanResult& result, int nMode)
{
    return ScanDetailPinyin(sText, result, nMode);
}

std::string CTermSweep::Pinyin(Context& ctx, const char* sText, _tScanResult& result, int nMode)
{
    const int nLineID = result.line_id;
    result.reset();
    result.line_id = nLineID;
    if (!ctx.sPinyinWithoutHit.empty() && ctx.sPinyinWithoutHit == sText) return std::string();
    const std::shared_ptr<CKeyTables>& pTables = ctx.set.Tables();
    if (!ctx.Global() || !ctx.Global()->pPinyin || !pTables || !pTables->m_pPY2Word || !pTables->m_pPY2Word->m_pSrcDict)
        return std::string();
    CKeyTables& t = *pTables;
    CStrTran& py2word = *t.m_pPY2Word;

    // Kept per thread across calls: fresh pages for every text cost more
    // than the conversion into them.
    thread_local std::string sPinyin, sInitials;
    thread_local std::vector<_TermPositionPair> vecPairs;
    thread_local std::vector<_stTermPosition> vecHits;
    const size_t nTextLen = std::strlen(sText);
    vecPairs.reserve(nTextLen);
    sPinyin.reserve(nTextLen * 3);
    ctx.Global()->pPinyin->Hanzi2Pinyin(sText, sPinyin, sInitials, vecPairs);
    vecHits.clear();
    py2word.m_pSrcDict->MMScanPosition(sPinyin.c_str(), vecHits, 2);
    if (vecHits.empty()) {
        ctx.sPinyinWithoutHit = sText;
        return std::string();
    }

    const bool bDetails = nMode != 3;
    const size_t nLen = sPinyin.size();
    CResultTexts texts(result);
    std::string sMapped, sDetail;
    // The test of a short form reads the whole text: once per form, so that
    // a long text with many short hits stays linear.
    std::unordered_map<std::string, bool> mapShortForms;
    // A short form must stand in the text itself: its first byte (in lower
    // case) is looked up here first, as most texts hold no Latin letter and
    // the short forms of the pinyin text hit everywhere.
    bool bInText[256] = {false};
    for (const char* p = sText; *p; ++p) bInText[static_cast<unsigned char>(LowerAscii(*p))] = true;
    for (size_t i = 0; i < vecHits.size(); ++i) {
        _stTermPosition& hit = vecHits[i];
        const char* sFormText = py2word.m_pSrcWordList->GetWord(hit.nHandle);
        if (hit.nWordLen < 4 && !bInText[static_cast<unsigned char>(sFormText[0])]) continue;
        const std::string sForm = sFormText;
        // A short form counts only where the text itself writes it apart.
        if (hit.nWordLen < 4) {
            auto it = mapShortForms.find(sForm);
            if (it == mapShortForms.end()) it = mapShortForms.emplace(sForm, IsValidPinyinAbbrev(sText, sForm.c_str())).first;
            if (!it->second) continue;
        }
        const std::string sKeyword = py2word.SrcID2Dsn(hit.nHandle);
        const int nID = t.m_pKeyDict ? t.m_pKeyDict->Find(sKeyword.c_str()) : -1;
        if (!GetMappedStr(vecPairs, hit, sText, sMapped) || sMapped.empty()) continue;
        // The text holds the keyword itself: the direct scan's business.
        if (sMapped.size() == sKeyword.size() && LexCaseCompare(sMapped.c_str(), sKeyword.c_str()) == 0) continue;
        const double fPunish = texts.AddRule(kSoundMark + sKeyword + "-->" + sMapped) ? 0.1 : 1.0;
        result.illegal.hit_count += 1;
        CountHit(pTables, nID);

        int nStart = 0, nEnd = 0;
        sDetail.clear();
        if (bDetails && nLen >= kTaggedDetail) {
            HitWindow(sPinyin, vecHits, i, nStart, nEnd);
            sDetail.assign(sPinyin, static_cast<size_t>(nStart), static_cast<size_t>(hit.iStartPos - nStart));
        }
        int nEntries = 0, nOpen = 0;
        const POS_info* pEntries = t.m_pKeyPOS ? t.m_pKeyPOS->GetPOS(nID, &nEntries) : nullptr;
        for (int e = 0; e < nEntries; ++e) {
            const int nWeight = pEntries[e].freq;
            if (nWeight == 0) continue;
            const char* sClass = t.m_pClassWordList->GetWord(pEntries[e].POS_id);
            if (bDetails && nLen >= kWholeDetail) {
                sDetail += ClassTag(sClass, nWeight);
                ++nOpen;
            }
            result.illegal.AddClass(sClass, 1);
            result.illegal.scan_val += nWeight * (sKeyword.size() / 6.0) * sForm.size() / 9.0 * fPunish;
        }
        if (bDetails && nLen >= kTaggedDetail) {
            sDetail.append(sPinyin, static_cast<size_t>(hit.iStartPos), static_cast<size_t>(hit.nWordLen));
            for (int k = 0; k < nOpen; ++k) sDetail += "</class>";
            const size_t nHitEnd = static_cast<size_t>(hit.iStartPos + hit.nWordLen);
            sDetail.append(sPinyin, nHitEnd, static_cast<size_t>(nEnd) - nHitEnd);
            if (!sDetail.empty() && sDetail.back() == '\r') sDetail.back() = '\n';
            texts.AddDetail(sDetail);
        }
    }
    result.illegal.scan_val *= 1.5;
    if (result.illegal.hit_count == 0) ctx.sPinyinWithoutHit = sText;
    return Json(ctx, result);
}
