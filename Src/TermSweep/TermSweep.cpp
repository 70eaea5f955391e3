/*
 * Scans a text for dictionary keywords and fills a record with classes, scores, rule texts and
 * details. The text is converted to GBK where needed, normalised, searched, and its hits checked
 * against the segmentation. Hits with a weighted class are then scored; only when there are none
 * are the AND/NOT rules tried, and a text without direct hits goes to Rescan. A Context holds the
 * tables for a whole call, while keyword counts are shared under m_mutex and follow the words when
 * tables change. Returned texts sit in a per-thread slot that the next call on the instance
 * overwrites.
 */
#include "TermSweep/TermSweep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "MORVALE/API/KALPE_Shared.h"
#include "TermSweep/TermSweepScan.h"
#include "TermSweep/TermSweepTables.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/StrUtility.h"

namespace {

// Clause ends of a normalised text (full stop, exclamation and question
// marks, comma, enumeration comma, colon, ';' and line breaks), where the
// segmentation check cuts it into pieces: the segmenter keeps no word
// across them.
bool IsSentenceEndAt(const std::string& s, size_t i, size_t* pLen)
{
    // The text has to be walked by whole characters, because the second byte of one and the first
    // byte of the next can together look like a punctuation pair. A high byte at the very end has
    // no partner and counts as one byte. *pLen is set whatever the answer, as the caller steps by
    // it.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    *pLen = (c & 0x80) && i + 1 < s.size() ? 2 : 1;
    if (*pLen == 1) return c == ';' || c == '\n' || c == '\r';
    const unsigned char t = static_cast<unsigned char>(s[i + 1]);
    return (c == 0xA1 && (t == 0xA3 || t == 0xA2)) || (c == 0xA3 && (t == 0xA1 || t == 0xBF || t == 0xAC || t == 0xBA));
}

// The sentences of the text, as the ascending offsets where each begins.
std::vector<size_t> SentenceStarts(const std::string& s)
{
    // Offset 0 is in the list even for an empty text, so looking for the last start at or before a
    // hit always succeeds. "ab;cd" gives 0 and 3; a mark at the very end, as in "ab;", opens no
    // further sentence.
    std::vector<size_t> vecStarts(1, 0);
    for (size_t i = 0, n = 1; i < s.size(); i += n)
        if (IsSentenceEndAt(s, i, &n) && i + n < s.size()) vecStarts.push_back(i + n);
    return vecStarts;
}

// Keeps the hits that the segmenter cuts out exactly, each at its own
// place. The text is segmented sentence by sentence, only where hits are,
// with the hit keywords as words of this call.
void SegmentCheck(const std::string& sCopy, std::vector<_stTermPosition>& vecHits, CWordList& keyWords)
{
    // The hits must come in ascending order of start: both the grouping and the walk over the
    // words only move forward.
    const std::vector<size_t> vecStarts = SentenceStarts(sCopy);
    std::vector<_stTermPosition> vecKept;
    std::vector<result_t> vecWords;
    std::vector<std::string> vecCallWords;
    size_t h = 0;
    while (h < vecHits.size()) {
        // The sentences from the one of hit h to the one where the last
        // overlapping hit ends.
        auto itFirst = std::upper_bound(vecStarts.begin(), vecStarts.end(), static_cast<size_t>(vecHits[h].iStartPos));
        const size_t nFrom = *(itFirst - 1);
        size_t nTo = sCopy.size(), e = h;
        // lower_bound keeps a hit that ends exactly on a boundary inside its own sentence. With
        // starts 0, 3 and 6, a hit from 3 to 5 gives 6, and so does one from 3 to 6.
        auto sentenceEnd = [&](size_t nEnd) {
            auto it = std::lower_bound(vecStarts.begin(), vecStarts.end(), nEnd);
            return it == vecStarts.end() ? sCopy.size() : *it;
        };
        nTo = sentenceEnd(static_cast<size_t>(vecHits[h].iStartPos + vecHits[h].nWordLen));
        // Hits that begin before nTo join the group, and one that crosses a boundary pushes nTo
        // further, so the edge of the piece cuts no hit in two.
        while (e + 1 < vecHits.size() && static_cast<size_t>(vecHits[e + 1].iStartPos) < nTo) {
            ++e;
            nTo = std::max(nTo, sentenceEnd(static_cast<size_t>(vecHits[e].iStartPos + vecHits[e].nWordLen)));
        }
        vecCallWords.clear();
        for (size_t j = h; j <= e; ++j) vecCallWords.push_back(keyWords.GetWord(vecHits[j].nHandle));
        // Sorting brings equal words together for unique, so a keyword hit ten times is passed
        // once.
        std::sort(vecCallWords.begin(), vecCallWords.end());
        vecCallWords.erase(std::unique(vecCallWords.begin(), vecCallWords.end()), vecCallWords.end());
        const std::string sPiece = sCopy.substr(nFrom, nTo - nFrom);
        vecWords.clear();
        // Only the cuts are looked at: no tagging.
        if (SegmentGBK(sPiece.c_str(), vecWords, false, &vecCallWords)) {
            // Words come in text order: one walk meets every hit.
            size_t w = 0;
            for (size_t j = h; j <= e; ++j) {
                // Word offsets count from the piece, hit offsets from the whole text: a hit at 20
                // in a piece that begins at 12 is looked for at 8.
                const int nStart = vecHits[j].iStartPos - static_cast<int>(nFrom);
                while (w < vecWords.size() && vecWords[w].start < nStart) ++w;
                // w stays on the word after a match, so several hits with the same start are each
                // compared with it, and only one of the word's own length is kept.
                if (w < vecWords.size() && vecWords[w].start == nStart && vecWords[w].length == vecHits[j].nWordLen)
                    vecKept.push_back(vecHits[j]);
            }
        }
        // The next hit starts at or beyond nTo, so no sentence is segmented twice. Hits of a piece
        // for which SegmentGBK returns false are not kept.
        h = e + 1;
    }
    vecHits.swap(vecKept);
}

// The thread's last result text of each instance.
thread_local std::unordered_map<const void*, std::string> t_mapResults;

const char kShapeMark[] = "[形变]";

}  // namespace

void FindDirectHits(const CPDAT& dict, const std::vector<uint64_t>& vecFirsts, const std::string& sText,
                    std::vector<_stTermPosition>& vecHits)
{
    vecHits.clear();
    dict.ScanEveryStart(sText.c_str(), static_cast<int>(sText.size()), vecHits, vecFirsts);
    // A single Chinese character is never a hit.
    vecHits.erase(std::remove_if(vecHits.begin(), vecHits.end(),
                                 [&](const _stTermPosition& hit) {
                                     // Two bytes with a high first byte are one GBK character; a
                                     // keyword of two ASCII letters has the same length but stays.
                                     return hit.nWordLen == 2 &&
                                            static_cast<unsigned char>(sText[hit.iStartPos]) >= 0x80;
                                 }),
                  vecHits.end());
}

// Traces a hit in the converted text back to its source bytes. vecPairs must be ordered by
// first.iStartPos, and the hit has to begin where one piece begins and end where one ends;
// otherwise the result is nullptr and sOut is empty. With pieces 0-2, 2-4 and 4-6 mapped to source
// 0-1, 1-4 and 4-6, a hit at 2 of length 4 gives the source bytes from 1 up to 6.
const char* GetMappedStr(std::vector<_TermPositionPair>& vecPairs, _stTermPosition& hit, const char* sSource,
                         std::string& sOut)
{
    sOut.clear();
    if (!sSource) return nullptr;
    auto it = std::lower_bound(vecPairs.begin(), vecPairs.end(), hit.iStartPos,
                               [](const _TermPositionPair& p, int nPos) { return p.first.iStartPos < nPos; });
    if (it == vecPairs.end() || it->first.iStartPos != hit.iStartPos) return nullptr;
    const int nSrcStart = it->second.iStartPos;
    const int nHitEnd = hit.iStartPos + hit.nWordLen;
    while (it != vecPairs.end() && it->first.iStartPos + it->first.nWordLen < nHitEnd) ++it;
    if (it == vecPairs.end() || it->first.iStartPos + it->first.nWordLen != nHitEnd) return nullptr;
    const int nSrcEnd = it->second.iStartPos + it->second.nWordLen;
    // The pieces come from converting this text: only the mapped bytes are
    // checked, as a text may be long and have many hits.
    if (nSrcStart < 0 || nSrcEnd < nSrcStart ||
        strnlen(sSource + nSrcStart, static_cast<size_t>(nSrcEnd - nSrcStart)) != static_cast<size_t>(nSrcEnd - nSrcStart))
        return nullptr;
    sOut.assign(sSource + nSrcStart, static_cast<size_t>(nSrcEnd - nSrcStart));
    return sOut.c_str();
}

CTermSweep::Context::Context(const CTermSweepData& data) : set(data) {}

const CTermSweepTables* CTermSweep::Context::Global()
{
    // The flag is separate because null is a possible answer that should not be asked for again.
    // One snapshot serves the whole call, so text is converted in and out by the same tables.
    if (!m_bGlobalTaken) {
        m_pGlobal = TermSweepTables();
        m_bGlobalTaken = true;
    }
    return m_pGlobal.get();
}

// Makes the opening tag only; Detail adds a closing one for each after the keyword. sClass must
// not be null.
std::string ClassTag(const char* sClass, int nWeight)
{
    return std::string("<class name=\"") + sClass + "\" weight=" + std::to_string(nWeight) + ">";
}

// Cuts the excerpt around hit i so that it shares no text with its neighbours' hits. For hits
// 10-14 and 20-24 in a sentence from 0 to 40, the first window is 0-14, as the next hit lies
// before 40, and the second is 20-40, as its sentence start lies before 14.
void HitWindow(const std::string& sText, const std::vector<_stTermPosition>& vecHits, size_t i, int& nStart, int& nEnd)
{
    const _stTermPosition& hit = vecHits[i];
    nStart = FindSentenceStart(sText.c_str(), hit.iStartPos, kWindowLimit);
    if (i > 0 && nStart < vecHits[i - 1].iStartPos + vecHits[i - 1].nWordLen) nStart = hit.iStartPos;
    nEnd = FindSentenceEnd(sText.c_str(), static_cast<int>(sText.size()), hit.iStartPos + hit.nWordLen, kWindowLimit);
    if (i + 1 < vecHits.size() && vecHits[i + 1].iStartPos < nEnd) nEnd = hit.iStartPos + hit.nWordLen;
    // The window has to contain the hit: Detail turns the distances from nStart to the hit and
    // from the hit's end to nEnd into unsigned lengths, where a negative one would become huge.
    nStart = std::min(nStart, hit.iStartPos);
    nEnd = std::max(nEnd, hit.iStartPos + hit.nWordLen);
}

CTermSweep::CTermSweep(CTermSweepData* pTermSweepData)
    : m_pTermSweepData(pTermSweepData), m_lStart(std::chrono::steady_clock::now()), m_lEnd(m_lStart)
{
}

CTermSweep::~CTermSweep() { t_mapResults.erase(this); }

// Threads that share an instance each have their own slot, so they do not overwrite each other's
// text. The pointer holds until this thread's next Keep on the same instance; adding entries for
// other instances does not move it.
const char* CTermSweep::Keep(std::string sText)
{
    std::string& sSlot = t_mapResults[this];
    sSlot = std::move(sText);
    return sSlot.c_str();
}

// Moves the counter over to pTables. The caller must hold m_mutex.
void CTermSweep::Recount(const std::shared_ptr<CKeyTables>& pTables)
{
    // The second test covers the first call, when both table pointers can be null and there is no
    // counter yet.
    if (m_pCountedTables == pTables && m_pKeyFreq) return;
    const int nBound = pTables && pTables->m_pKeyDict ? static_cast<int>(pTables->m_pKeyDict->GetItemCount()) : 0;
    std::unique_ptr<CUnigram> pNew(new CUnigram(nBound));
    if (m_pKeyFreq && m_pCountedTables && pTables && pTables->m_pKeyDict) {
        // The counts follow the keyword, not its id.
        std::vector<unigram_elem> vecOld;
        m_pKeyFreq->OutputFreq(vecOld);
        // m_pCountedTables still holds the old word list here, which is why it is replaced last. A
        // keyword counted 3 times under id 5 that now has id 2 takes its 3 along to id 2.
        for (const unigram_elem& e : vecOld)
            pNew->AddFreq(pTables->m_pKeyDict->Find(m_pCountedTables->m_pKeyWordList->GetWord(e.handle)), e.freq);
    }
    m_pKeyFreq = std::move(pNew);
    m_pCountedTables = pTables;
}

void CTermSweep::CountHit(const std::shared_ptr<CKeyTables>& pTables, int nID)
{
    if (nID < 0) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // nID is an id of pTables, so the counter has to be on those tables before the id is used.
    Recount(pTables);
    m_pKeyFreq->AddFreq(nID, 1);
}

int CTermSweep::GetKeyFreq(const char* sKeyword)
{
    // The tables are taken before m_mutex, as in a scan and in KeyFreqList; new code should keep
    // to this order.
    CTermSweepData::CReader set(*m_pTermSweepData);
    if (!set.Tables() || !set->m_pKeyDict) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    Recount(set.Tables());
    return m_pKeyFreq->GetFreq(set->m_pKeyDict->Find(sKeyword));
}

std::vector<CTermSweep::KeyFreq> CTermSweep::KeyFreqList()
{
    std::vector<KeyFreq> vecRows;
    CTermSweepData::CReader set(*m_pTermSweepData);
    if (!set.Tables() || !set->m_pKeyDict) return vecRows;
    std::vector<unigram_elem> vecCounts;
    {
        // The lock covers just the copying of the counts. The rows are built after it, and the ids
        // still fit because set is held to the end.
        std::lock_guard<std::mutex> lock(m_mutex);
        Recount(set.Tables());
        m_pKeyFreq->OutputFreq(vecCounts);
    }
    for (const unigram_elem& e : vecCounts) {
        int nEntries = 0;
        const POS_info* pEntries = set->m_pKeyPOS->GetPOS(e.handle, &nEntries);
        if (!pEntries || nEntries <= 0) continue;
        // A row shows the class and weight of the first entry, even when the keyword has several.
        vecRows.push_back({e.handle, set->m_pKeyWordList->GetWord(e.handle),
                           set->m_pClassWordList->GetWord(pEntries[0].POS_id), pEntries[0].freq, e.freq});
    }
    return vecRows;
}

bool CTermSweep::AddFreqStatfromInstance(CTermSweep* pOther)
{
    // Merging an instance with itself would lock one mutex twice and double the counts.
    if (!pOther || pOther == this) return true;
    // scoped_lock takes both mutexes without deadlock, even when two instances merge into each
    // other at the same time.
    std::scoped_lock lock(m_mutex, pOther->m_mutex);
    if (pOther->m_pKeyFreq && pOther->m_pCountedTables) {
        // An instance without counted tables adopts the other's. Otherwise ids may differ between
        // the two, so counts are carried over by word. The other keeps its counts, and a second
        // merge would add them again.
        if (!m_pCountedTables) Recount(pOther->m_pCountedTables);
        std::vector<unigram_elem> vecOther;
        pOther->m_pKeyFreq->OutputFreq(vecOther);
        for (const unigram_elem& e : vecOther) {
            const char* sWord = pOther->m_pCountedTables->m_pKeyWordList->GetWord(e.handle);
            m_pKeyFreq->AddFreq(m_pCountedTables->m_pKeyDict->Find(sWord), e.freq);
        }
    }
    m_nLineCount += pOther->m_nLineCount;
    m_nScanSize += pOther->m_nScanSize;
    m_nHitCount += pOther->m_nHitCount;
    m_nFileCount += pOther->m_nFileCount;
    return true;
}

// Runs before the search, so texts without a hit count as well. The size is in bytes as given,
// before conversion; a null text adds a line of 0 bytes.
void CTermSweep::CountText(const char* sText)
{
    m_nLineCount += 1;
    m_nScanSize += sText ? std::strlen(sText) : 0;
}

const char* CTermSweep::ScanDetail(const char* sText, _tScanResult& result, int nMode)
{
    std::string sSource;
    // No pairs reach Detail from here, so even in mode 1 the rule text of a direct hit is the
    // plain keyword.
    std::vector<_TermPositionPair> vecPairs;
    return ScanDetailAs(sText, false, sSource, vecPairs, result, nMode);
}

const char* CTermSweep::ScanDetailGBK(const char* sGBK, _tScanResult& result, int nMode)
{
    std::string sSource;
    std::vector<_TermPositionPair> vecPairs;
    return ScanDetailAs(sGBK, true, sSource, vecPairs, result, nMode);
}

const char* CTermSweep::ScanDetail(const char* sText, std::string& sSource, std::vector<_TermPositionPair>& vecPairs,
                                   _tScanResult& result, int nMode)
{
    return ScanDetailAs(sText, false, sSource, vecPairs, result, nMode);
}

const char* CTermSweep::ScanDetailAs(const char* sText, bool bGBK, std::string& sSource,
                                     std::vector<_TermPositionPair>& vecPairs, _tScanResult& result, int nMode)
{
    Context ctx(*m_pTermSweepData);
    ctx.bTextIsGBK = bGBK;
    CountText(sText);
    return Keep(Detail(ctx, sText, sSource, vecPairs, result, nMode));
}

const char* CTermSweep::Scan(const char* sText, _tScanResult& result) { return ScanAs(sText, false, result); }

const char* CTermSweep::ScanGBK(const char* sGBK, _tScanResult& result) { return ScanAs(sGBK, true, result); }

const char* CTermSweep::ScanAs(const char* sText, bool bGBK, _tScanResult& result)
{
    Context ctx(*m_pTermSweepData);
    ctx.bTextIsGBK = bGBK;
    std::string sSource;
    std::vector<_TermPositionPair> vecPairs;
    CountText(sText);
    // The returned JSON is dropped; the call is made for what it puts into result.
    Detail(ctx, sText, sSource, vecPairs, result, 0);
    std::string sList;
    // Each entry ends with "#", the last one too, as in "A/3#B/1#", and legal classes are not
    // listed.
    for (const _stTermFreq& c : result.illegal.vecClass) sList += c.word + "/" + std::to_string(c.freq) + "#";
    return Keep(ctx.Global() ? ctx.Global()->FromGBK(sList) : sList);
}

const char* CTermSweep::WriteJson(_tScanResult& result)
{
    Context ctx(*m_pTermSweepData);
    return Keep(Json(ctx, result));
}

std::string CTermSweep::Json(Context& ctx, _tScanResult& result)
{
    // A record without hits gives an empty text, not a JSON object with zeros.
    if (result.illegal.hit_count == 0 && result.legal.hit_count == 0) return std::string();
    std::string sJson;
    result.WriteJson(sJson);
    const CTermSweepTables* pGlobal = ctx.Global();
    if (!pGlobal || !pGlobal->pTermSweepCodeTranslator) return sJson;
    // A text scanned without conversion (modes 1 and 2) need not be GBK.
    JsonPrepareForTranslator(sJson);
    return pGlobal->FromGBK(sJson);
}

// Hits are added to what result already holds, so a record reused for another text has to be reset
// first. An empty return covers a missing dictionary, which also sets the last error, as well as a
// text with nothing found.
std::string CTermSweep::Detail(Context& ctx, const char* sText, std::string& sSource,
                               std::vector<_TermPositionPair>& vecPairs, _tScanResult& result, int nMode)
{
    if (!sText) sText = "";
    const size_t nText = std::strlen(sText);
    const std::shared_ptr<CKeyTables>& pTables = ctx.set.Tables();
    if (!pTables || !pTables->m_pKeyDict) {
        g_sLastErrorMessage = "Keyword Dictionary is Empty!";
        return std::string();
    }
    CKeyTables& t = *pTables;
    // Modes 0 and 3 convert the text to GBK unless it is marked as GBK already; the other modes
    // take it as it comes.
    std::string sCopy = (nMode == 0 || nMode == 3) && !ctx.bTextIsGBK && ctx.Global() ? ctx.Global()->ToGBK(sText)
                                                                                       : std::string(sText, nText);
    if (IsEnglishText(sCopy.c_str())) return std::string();
    const size_t nLen = sCopy.size();
    // Normalising works in place and can shorten the text, hence the resize to the new end. From
    // here on hit positions refer to sCopy, while nLen keeps the earlier length and decides the
    // form of the details.
    WordStandard(&sCopy[0]);
    sCopy.resize(std::strlen(sCopy.c_str()));

    std::vector<_stTermPosition> vecHits;
    if (nMode != 3) FindDirectHits(*t.m_pKeyDict, t.m_vecFirsts, sCopy, vecHits);
    // Mode 3 skips the search and so always arrives here. Hits that the segmentation check removes
    // afterwards do not lead to Rescan; the scan then ends empty.
    if (vecHits.empty()) return Rescan(ctx, sCopy, result, nMode);
    SegmentCheck(sCopy, vecHits, *t.m_pKeyWordList);
    if (vecHits.empty()) return std::string();

    CResultTexts texts(result);
    bool bSimpleFilter = false;
    std::string sDetail, sMapped;
    for (size_t i = 0; i < vecHits.size(); ++i) {
        _stTermPosition& hit = vecHits[i];
        int nEntries = 0;
        const POS_info* pEntries = t.m_pKeyPOS->GetPOS(hit.nHandle, &nEntries);
        bool bPlain = false;
        for (int e = 0; e < nEntries; ++e) bPlain = bPlain || pEntries[e].freq != 0;
        // A keyword with no weighted class is a word of the rules only.
        if (!bPlain) continue;
        // One weighted hit anywhere in the text is enough to leave the AND/NOT rules untried.
        bSimpleFilter = true;
        const std::string sKeyword = t.m_pKeyWordList->GetWord(hit.nHandle);
        double fPunish = 1.0;
        std::string sRule = sKeyword;
        if (nMode == 1 && GetMappedStr(vecPairs, hit, sSource.c_str(), sMapped) && !sMapped.empty())
            sRule = kShapeMark + sKeyword + "-->" + sMapped;
        if (!texts.AddRule(sRule)) fPunish = 0.1;
        CountHit(pTables, hit.nHandle);

        int nStart = 0, nEnd = 0;
        if (nLen < kWholeDetail) {
            sDetail = sCopy;
        } else {
            HitWindow(sCopy, vecHits, i, nStart, nEnd);
            sDetail.assign(sCopy, static_cast<size_t>(nStart), static_cast<size_t>(hit.iStartPos - nStart));
        }
        int nOpen = 0;
        for (int e = 0; e < nEntries; ++e) {
            const int nWeight = pEntries[e].freq;
            if (nWeight == 0) continue;
            const char* sClass = t.m_pClassWordList->GetWord(pEntries[e].POS_id);
            // Only positive weights are tagged, and nOpen counts them so that the closing tags
            // match.
            if (nLen >= kTaggedDetail && nWeight > 0) {
                sDetail += ClassTag(sClass, nWeight);
                ++nOpen;
            }
            const bool bLegal = nWeight < 0;
            _tScanResultBasic& side = bLegal ? result.legal : result.illegal;
            // Counted once for each weighted class: a keyword with weights 5 and -2 adds a hit to
            // both sides, although CountHit ran once for it.
            side.hit_count += 1;
            side.AddClass(sClass, 1);
            texts.AddKey(bLegal, sKeyword);
            // The weight is scaled by the keyword's length, 6 bytes (three GBK characters)
            // counting as 1. Weight 4 with 12 bytes adds 4 x 2 = 8, or 0.8 when AddRule turned the
            // rule text away and fPunish is 0.1.
            side.scan_val += nWeight * (sKeyword.size() / 6.0) * fPunish;
        }
        if (nLen >= kTaggedDetail) {
            sDetail.append(sCopy, static_cast<size_t>(hit.iStartPos), static_cast<size_t>(hit.nWordLen));
            for (int k = 0; k < nOpen; ++k) sDetail += "</class>";
            const size_t nHitEnd = static_cast<size_t>(hit.iStartPos + hit.nWordLen);
            sDetail.append(sCopy, nHitEnd, static_cast<size_t>(nEnd) - nHitEnd);
        }
        texts.AddDetail(sDetail);
    }

    // The loop skipped unweighted hits without removing them, so vecHits still holds every word
    // the rules need.
    if (!bSimpleFilter) {
        std::string sClasses, sRules;
        std::vector<std::string> vecFired;
        int nMaxWeight = 0;
        const int nFired = t.m_pComplexFilter
                               ? t.m_pComplexFilter->Filter(vecHits, t.m_pClassWordList.get(), sClasses, sRules,
                                                            nMaxWeight, &vecFired)
                               : 0;
        // Set rather than added: the value is the highest weight of the fired rules, with no
        // length factor. hit_count becomes the number of fired rules, and being above zero it
        // makes Json write the record.
        result.illegal.scan_val = nMaxWeight;
        result.illegal.hit_count = nFired;
        if (nFired == 0) return std::string();
        for (const std::string& sFired : vecFired) texts.AddRule(sFired);
    }
    return Json(ctx, result);
}
