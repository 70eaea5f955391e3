#ifndef QV_UTILITY_KEYWORDFINDER_H
#define QV_UTILITY_KEYWORDFINDER_H

// CKeyWordFinder: the statistics engine behind keywords, new words,
// summaries, fingerprints and document extraction. It is fed segmented and
// tagged GBK text and keeps one candidate record per distinct word: its tag,
// frequency, positions and left and right neighbours. A candidate's handle is
// at once its number in the registry m_trie and its index in m_vecWordAV.
// No lock: one thread uses a finder at a time.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MORVALE/System/SegGlobal.h"
#include "Utility/KeyWordRecords.h"

class CEnglish;
class CPDAT;
class CTrie;
class CUnigram;

class CKeyWordFinder {
public:
    // pUnigram: the core word frequencies (borrowed). sUserDefPos: the user
    // entity-type tags joined by "#", or null. nFuncRequired: function mask.
    CKeyWordFinder(CUnigram* pUnigram, const char* sUserDefPos, unsigned int nFuncRequired);
    ~CKeyWordFinder();
    CKeyWordFinder(const CKeyWordFinder&) = delete;
    CKeyWordFinder& operator=(const CKeyWordFinder&) = delete;

    unsigned int GetFuncRequired() const { return m_nFuncRequired; }

    // Mask bits.
    static const unsigned int kFuncPerson = 0x1;
    static const unsigned int kFuncPlace = 0x2;
    static const unsigned int kFuncOrg = 0x4;
    static const unsigned int kFuncKeyWords = 0x8;  // set in the engine's own finders
    static const unsigned int kFuncAuthor = 0x10;
    static const unsigned int kFuncGTags = 0x100;
    static const unsigned int kFuncSummary = 0x800;
    static const unsigned int kFuncSentiWords = 0x1000;
    static const unsigned int kFuncSentiScore = 0x2000;
    static const unsigned int kFuncTime = 0x4000;

    // A new batch: candidates, positions, sentences and the registry are
    // emptied; rankings, listed new words, texts and slots stay.
    void Reset();

    // ---- scanning (KeyWordScan.cpp) ----
    // One segmented GBK text; record offsets are bytes into sLine. Returns
    // the text's byte length, 0 for missing input, -1 at the position limit.
    int Scan(const char* sLine, int nCount, result_t* result);
    // One English text whose words are the parser's current result list.
    // Returns 1, 0 for missing input, -1 at the position limit.
    int Scan(const char* sLine, CEnglish* pEnglishParser);
    // Registers and counts word i; returns its handle (also in nCurHandle).
    // pWord (31 bytes or more) receives the word of a Chinese record.
    int GetWord(const char* sLine, int nCount, result_t* result, int i, char* pWord, int& nCurHandle);
    // Counts nHandle in a list kept ascending by handle; returns its index.
    static int Add(int nHandle, std::vector<_word_freq>& vecList);
    // Binary search; not found: nMid is where nHandle would go.
    static bool Find(int nHandle, const std::vector<_word_freq>& vecList, int& nMid);

    // ---- scoring (KeyWordScore.cpp) ----
    int GenerateNewWordList();
    int SetNewWord(int nPrev, int nNext, int nFreq);
    int ComputeKeyWord(std::vector<_tWordAV>& vecWordAV, std::vector<_tWordAVWeight>& vecWordAVWeight,
                       bool bNewWordExtract);
    bool IsExist(const std::vector<_tWordAV>& vecWord, const std::vector<_tWordAVWeight>& vecWordAVWeight,
                 int nCurIndex) const;
    void RecognizeAuthor(std::vector<_tWordAV>& vecWordAV, int i);
    int MergeEnglishSameWords(std::vector<_tWordAV>& vecWordAV, std::vector<_tWordAVWeight>& vecWordAVWeight);
    int ComputeSingleKeyWord(std::vector<_tWordAV>& vecWordAV, std::vector<_tWordAVWeight>& vecWordAVWeight);
    const char* GetKeyWordListEx(std::vector<_tWordAV>& vecWordAV, int nOutFormat, int nMaxLimt, bool bGetVector);
    const char* GetKeyWordList(int nOutFormat, int nMaxLim);
    const char* GetNewWordList(int nOutFormat, int nMaxLim);
    std::vector<_tWordAV>& GetNewWordListE(int nOutFormat, int nMaxLim);
    void ThresholdFilter();
    void ModifyWordList();

    // ---- result strings (KeyWordResult.cpp) ----
    // Format 0 text, 1 JSON, 2 CSV with header, other: CSV lines.
    const char* GenerateResultString(int nMaxLim, const std::vector<_tWordAV>& vecWordAV,
                                     const std::vector<_tWordAVWeight>& vecWordAVWeight,
                                     std::vector<_tWordAV>& vecWordAVResult, bool bGetVector, int nOutFormat);
    // Diagnostic dump of a candidate list and the sentences; 0 when the file
    // cannot be opened.
    int Export(const std::vector<_tWordAV>& vecList, const char* sFilename) const;

    // ---- summaries (KeyWordSummary.cpp) ----
    const char* GetSummary(int nLengthLimit, double dRation, int nSentCount, bool bSkip);
    int ComputeSentWeight(int nLenLimit);
    double GetSentWeight(_tSentenceInfo& sent) const;

    // ---- fingerprint and extraction (KeyWordFingerprint.cpp) ----
    // Hash of the words of the six best-ranked candidates; 0 without candidates.
    uint64_t FingerPrint() const;
    _tPageSiftData* PageDistill(bool bSummaryNeeded);
    const char* GetExtractElement(int nType) const;
    void SetExtractName(int nType, int nCurHandle, int nScore);

    // ---- state ----
    _tPageSiftData* m_pPageSiftData = nullptr;
    CPDAT* m_pUserDefPos = nullptr;
    int* m_pVecUserPosHandle = nullptr;
    unsigned int m_nFuncRequired;
    int64_t m_nCnWordThreshold = 0;
    int64_t m_nEnWordThreshold = 0;
    bool m_bEnglishText = false;
    std::vector<_tWordAV> m_vecWordAV;
    std::vector<_tWordAVWeight> m_vecWordAVWeight;
    CTrie* m_trie = nullptr;
    std::vector<int32_t> m_vecWordIDList;
    std::string m_sLine;
    std::vector<_tWordAV> m_vecNewWordInfo;
    std::vector<_tWordAVWeight> m_vecNewWordAVWeight;
    std::vector<_tWordAV> m_vecNewWordResult;
    CUnigram* m_pUnigram;
    std::vector<_tSentenceInfo> m_vecSentInfo;
    std::string m_sSummary;
    std::string m_sText;
    uint64_t m_nDocLength = 0;
    std::vector<int32_t> m_vecSelectedWordID;
    CEnglish* m_pEnglishParser = nullptr;

    static const size_t kMaxPositions = 30000000;
    static const size_t kMaxKeptText = 1024000;

private:
    // One word of the text being scanned (a Chinese record or an English
    // parser record), as GetWord reads it.
    struct ScanItem {
        std::string word;
        std::string original;
        std::string pos;
        int pos_id;
        int word_id;
        int start;
        int length;
    };

    int ScanWords(const char* sLine, int nCount, result_t* result, bool bEnglish);
    // GetWord with the text's length, measured once per scan.
    int GetWord(const char* sLine, size_t nLineLen, int nCount, result_t* result, int i, char* pWord,
                int& nCurHandle);
    int Register(const std::string& sWord, const std::string& sBase, const std::string& sPOS, int nPOSId,
                 int nWordId, int nRecordLen, bool bEnglish);
    // Handle of a registered word, -1 when new.
    int Lookup(const std::string& sWord) const;
    int AddToRegistry(const std::string& sWord);
    void ResetRegistry();
    static std::string RegistryKey(const std::string& sWord);
    // Restores every candidate's weight and frequency from its scan values.
    static void RestoreScanState(std::vector<_tWordAV>& vecWordAV);
    // A merged candidate of A and B from the current positions; false when
    // the two never stand next to each other.
    bool BuildMerged(int nPrev, int nNext, int nFreq, const std::string& sWord, const std::string& sBase,
                     _tWordAV& merged) const;
    // Rebuilds merged word nHandle of an earlier pass from the current
    // positions when A and B are the parts it was built from.
    void RefreshMerged(int nHandle, int nPrev, int nNext, int nFreq, const std::string& sWord,
                       const std::string& sBase);

    // Where the author test looks in the kept text: the character starts
    // and the markers, found once per scoring pass instead of once per name.
    struct KeptTextIndex {
        bool bBuilt = false;
        std::vector<char> vecCharStart;  // 1 where a GBK character starts
        size_t nReporter = std::string::npos, nAuthor = std::string::npos, nTrainee = std::string::npos;
        std::vector<size_t> vecPhoto;  // every "摄", ascending
        void Build(const std::string& sText);
        // First occurrence of sWord at or after nFrom that starts a character.
        size_t Find(const std::string& sText, const std::string& sWord, size_t nFrom = 0) const;
    };
    KeptTextIndex m_keptTextIndex;

    // The registry folds ASCII case; this index saves its walk per word.
    std::unordered_map<std::string, int> m_mapHandle;
    // Merged words tried without a common position; they take no handle.
    std::unordered_set<std::string> m_setTriedWords;
    // Where m_vecNewWordInfo holds the copy of a candidate, by handle: the
    // English capital-letter words and the merged words. A later pass
    // refreshes these copies, so texts added after a list count in the next.
    struct MergedCopy {
        size_t nCopy;  // index in m_vecNewWordInfo
        int nPrev, nNext;
    };
    std::unordered_map<int, size_t> m_mapCapitalCopy;
    std::unordered_map<int, MergedCopy> m_mapMergedCopy;
    // Merged words built or refreshed in the current pass: a pair reached
    // again from its other side keeps the count it was built with.
    std::unordered_set<int> m_setMergedThisPass;
    std::vector<ScanItem> m_vecEnglishItems;
};

#endif
