#ifndef QV_TERMSWEEP_TERMSWEEP_H
#define QV_TERMSWEEP_TERMSWEEP_H

// CTermSweep: one scanner instance on a keyword set. A scan normalises the
// text, finds the keywords in it, keeps those the segmenter cuts out as words
// of their own, and scores their classes; when no keyword is found it scans
// again after replacing variant character shapes and after turning the text
// into pinyin. Texts inside are GBK; only the text of a call (modes 0 and 3)
// and the returned text pass through the code translator.
//
// Modes of ScanDetail: 0 the ordinary scan; 1 a direct scan with a pinyin
// fallback, as the shape-variant rescan runs it on the variant text; 3 only
// the rescans; any other a direct scan with no conversion and no rescans.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TermSweep/ScanResult.h"
#include "TermSweep/TermSweepData.h"
#include "Utility/StrTran.h"
#include "Utility/Unigram.h"

struct CTermSweepTables;

class CTermSweep {
public:
    explicit CTermSweep(CTermSweepData* pTermSweepData);
    ~CTermSweep();
    CTermSweep(const CTermSweep&) = delete;
    CTermSweep& operator=(const CTermSweep&) = delete;

    // The returned texts stay valid until the calling thread's next call on
    // this instance: threads that share an instance never see each other's.

    // The illegal classes as "name/count#" each; "" when none.
    const char* Scan(const char* sText, _tScanResult& result);
    // The JSON text of the result, "" when nothing was found.
    const char* ScanDetail(const char* sText, _tScanResult& result, int nMode);
    // sSource and vecPairs carry the shape-variant mapping into the scan of
    // a variant text (mode 1).
    const char* ScanDetail(const char* sText, std::string& sSource, std::vector<_TermPositionPair>& vecPairs,
                           _tScanResult& result, int nMode);
    // As Scan and ScanDetail for a text that is GBK already, whatever the
    // caller's encoding: a file's extracted text, which the caller's
    // encoding may not hold (Big5 has no simplified characters).
    const char* ScanGBK(const char* sGBK, _tScanResult& result);
    const char* ScanDetailGBK(const char* sGBK, _tScanResult& result, int nMode);
    // Clears the result's hit data and runs the pinyin rescan.
    const char* ScanDetailPinyin(const char* sText, _tScanResult& result, int nMode);
    const char* ScanPinyin(const char* sText, _tScanResult& result, int nMode);
    // "" when neither side has a hit; else the result's JSON in the caller's encoding.
    const char* WriteJson(_tScanResult& result);
    // Adds the other instance's hit counts (by keyword) and statistics to this one's.
    bool AddFreqStatfromInstance(CTermSweep* pOther);

    // The keywords hit, by descending count (ties by id), each with the class
    // and weight of its first class entry; keywords without one left out.
    struct KeyFreq {
        int nID;
        std::string sKeyword, sClass;   // GBK
        int nWeight;
        int nCount;
    };
    std::vector<KeyFreq> KeyFreqList();

    // The hit count of a keyword (GBK, as stored) on the set's present tables.
    int GetKeyFreq(const char* sKeyword);

    CTermSweepData* m_pTermSweepData;   // borrowed
    std::atomic<size_t> m_nLineCount{0};
    std::atomic<size_t> m_nFileCount{0};
    std::atomic<size_t> m_nHitCount{0};
    std::atomic<size_t> m_nScanSize{0};
    // Wall-clock times of the statistics report: from the instance's creation
    // to the last report.
    std::chrono::steady_clock::time_point m_lStart;
    std::chrono::steady_clock::time_point m_lEnd;
    std::string m_sGlobalResult;

private:
    struct Context;

    std::string Detail(Context& ctx, const char* sText, std::string& sSource, std::vector<_TermPositionPair>& vecPairs,
                       _tScanResult& result, int nMode);
    std::string Rescan(Context& ctx, const std::string& sCopy, _tScanResult& result, int nMode);
    std::string Pinyin(Context& ctx, const char* sText, _tScanResult& result, int nMode);
    std::string Json(Context& ctx, _tScanResult& result);
    // The text is the caller's, or GBK already when bGBK.
    const char* ScanAs(const char* sText, bool bGBK, _tScanResult& result);
    const char* ScanDetailAs(const char* sText, bool bGBK, std::string& sSource, std::vector<_TermPositionPair>& vecPairs,
                             _tScanResult& result, int nMode);
    // Counts a text of a call as one record; the rescans of a text are not records.
    void CountText(const char* sText);
    // Keeps the text as this thread's last result of the instance.
    const char* Keep(std::string sText);
    void CountHit(const std::shared_ptr<CKeyTables>& pTables, int nID);
    // Moves the counts to the given tables' ids (m_mutex held).
    void Recount(const std::shared_ptr<CKeyTables>& pTables);

    // Hit counts by keyword id of m_pCountedTables; both guarded by m_mutex.
    std::unique_ptr<CUnigram> m_pKeyFreq;
    std::shared_ptr<CKeyTables> m_pCountedTables;
    std::mutex m_mutex;
};

// The direct hits of a normalised GBK text: at every character the longest
// keyword (mode 3 of the dictionary scan), single Chinese characters left out.
// vecFirsts: the dictionary's EveryStartFirsts, or empty.
void FindDirectHits(const CPDAT& dict, const std::vector<uint64_t>& vecFirsts, const std::string& sText,
                    std::vector<_stTermPosition>& vecHits);

// The part of the source text that a hit of the converted text covers, into
// sOut; null when the hit starts or ends inside a converted piece.
const char* GetMappedStr(std::vector<_TermPositionPair>& vecPairs, _stTermPosition& hit, const char* sSource,
                         std::string& sOut);

#endif
