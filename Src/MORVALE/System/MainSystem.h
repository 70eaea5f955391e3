#ifndef QV_MORVALE_MAINSYSTEM_H
#define QV_MORVALE_MAINSYSTEM_H

// CMainSystem: one segmentation engine. It turns a text into tagged words
// (atoms and word graph, best path, person names, tags) and renders them as
// tagged text and as result_t records. It owns only its working objects and
// buffers; the tables it reads are the segmenter's process-wide state. One
// engine serves one call at a time.
//
// Results stay valid until the next processing call on the same engine:
// short texts (up to 100 bytes) leave them in m_sResult / m_pVecResult, long
// texts, cut into lines, in m_sOutput / m_pVecOut (m_bLongText tells which).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MORVALE/System/SegGlobal.h"
#include "Utility/KeyWordRecords.h"

class CEnglish;
class CHMMTagger;
class CKeyWordFinder;
class CPreProcess;
class CSegment;
class CUnigram;

// Whether texts of the host are UTF-8: detection mode, or a UTF-8
// translator in force.
bool HostTextIsUTF8();

class CMainSystem {
public:
    CMainSystem();
    virtual ~CMainSystem();
    CMainSystem(const CMainSystem&) = delete;
    CMainSystem& operator=(const CMainSystem&) = delete;

    // ---- pipeline ----
    // One GBK text (a short text or one line) into m_sResult / m_pVecResult;
    // returns the record count (0 after a buffer failure).
    int ProcessAtom(const char* sLine, bool bPOStagged, bool bUserDict);
    // Short texts go to ProcessAtom, longer ones line by line (bStrOut: text
    // into m_sOutput, else records into m_pVecOut). Returns the last
    // ProcessAtom count, 0 for an empty text or a buffer failure.
    int ProcessAtomEx(const char* sLine, bool bPOStagged, bool bUserDict, bool bStrOut);
    // Text in the caller's encoding to tagged text in the caller's encoding,
    // in the engine's own buffer; null only after a buffer failure.
    const char* Process(const char* sLineOrig, int bPOStagged, bool bUserDict);
    // Array form; returns the record count (GetResult gives the records).
    // sLineTrans receives the GBK text when the input was converted. Unless
    // bKeyWordExtract, record offsets refer to the caller's own text.
    int ProcessA(const char* sLineOrig, std::string& sLineTrans, bool bPOStagged, bool bUserDict,
                 bool bKeyWordExtract);
    result_t* GetResult(int* p_nCount);
    // The two forms on a GBK text whatever the start-up code: no conversion,
    // record offsets are bytes of sText, the tagged text is GBK (its length
    // through nLen; null only after a buffer failure).
    int ProcessAGBK(const char* sText, bool bPOStagged, bool bUserDict);
    const char* ProcessGBK(const char* sText, int bPOStagged, bool bUserDict, size_t& nLen);
    // Appends one verbatim piece of a long text (a line break) to the
    // long-text results; returns the new m_nVecOutLen. handle and
    // nOutputStyle have no effect.
    int SetOutput(const char* pLine, int nStartLen, int nWordLen, int handle, int nOutputStyle, bool bOut);
    // Segments a file line by line into another file; kilobytes per second,
    // 0 on failure (also when the destination is the source).
    double FileProcess(const char* sSrcFilename, const char* sDsnFilename, int bPOStagged);

    // ---- rendering (ResultOutput.cpp) ----
    // Appends the items of a word list to m_sResult and m_pVecResult; returns
    // m_nVecResultLen. May change type, handle and POS_id of an item's first
    // word.
    int Output(const char* pLine, word_t* pWords, int nWordCount, int nStartLen, int bPOStagged, bool bUserDict);

    // ---- word queries and dictionary hooks ----
    // Callers of the three that change the user dictionary hold the writer
    // role of g_hUserDictLock (AddUserWordO takes it itself).
    bool SetUserDict(CTrie* pUserDict);
    bool SetFieldPOS(CWordList* pFieldPOS);
    int AddUsrWord(const char* sEntry);
    int DelUsrWord(const char* sWord);
    bool SetPOSmap(int nPOSmap);
    int GetPosmap() const { return m_nPOSmap.load(std::memory_order_relaxed); }
    bool IsWord(const char* sWord) const;
    // Smoothed unigram probability (f + 0.05) / (T + N x 0.05): English
    // tables for a word that begins with an ASCII letter, else the core ones.
    double GetUniProb(const char* sWord) const;
    double GetUniProb(int handle) const;
    bool IsFreqAssociate(const char* sWord1, const char* sWord2) const;
    // Adds the words of pWords named by vecIndex ("word tag", the tag of the
    // word's type in tag map 0) with AddUserWordO; returns the index count.
    int AddUserWord(const char* sText, const word_t* pWords, const std::vector<int>& vecIndex);
    // Adds "word tag" unless the word is a user word already (0); creates
    // and binds an empty user dictionary when there is none.
    int AddUserWordO(const char* sEntry);
    // Merges runs of words that together form one word of pDict into one
    // word of nType (tag from pPOSTable when tags are on); the first and last
    // words (markers) are kept. The merged list is m_pVecField, through
    // pWordsOut; returns its count.
    int FieldDic(const char* sLine, const word_t* pWordsIn, int nCount, word_t*& pWordsOut, int& nCountOut,
                 CPDAT* pDict, CWordList* pPOSTable, unsigned char nType);

    // ---- keyword, summary and new-word services (MainSystemKeyword.cpp) ----
    // Texts and file names in the caller's encoding; lists (nFormat 0 text,
    // 1 JSON, 2 CSV) come back in it, in m_sResult, null when it cannot grow.
    // A host's file name as given when that file exists (file systems name
    // files in the host's encoding), else its GBK form.
    static std::string GBKFileName(const char* sFilenameO);
    int Scan(const char* sLineO, CKeyWordFinder* pKeyWordFinder, bool bEnglishRecognized, bool bUserDict,
             bool bHtmlTagRemove);
    const char* GetKeyWordsEx(const char* sLine, std::vector<_tWordAV>& vecWordAVResult, int nMaxKeyLimit,
                              int nFormat, bool bGetVector);
    const char* GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat);
    const char* GetFileKeyWords(const char* sFilenameO, int nMaxKeyLimit, int nFormat);
    // Progress on standard output while a file is read: none, "Line %d\r"
    // with the count done before each thousandth piece (0, 1000, ...), or
    // after every piece with the count so far.
    enum class LineProgress { kNone, kEveryThousand, kEveryLine };
    // A finder fed every line piece of fp, which it closes.
    std::unique_ptr<CKeyWordFinder> ScanFileLines(FILE* fp, LineProgress progress, bool bHtmlTagRemove);
    const char* GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat);
    const char* GetFileNewWords(const char* sFilenameO, int nMaxKeyLimit, int nFormat);
    const char* GetSummary(const char* sText, int nLengthLimit, double fRatio, int nSentCount, bool bHtmlTagRemove);
    const char* GetFileSummary(const char* sFilenameO, int nLengthLimit, double fRatio, int nSentCount,
                               bool bHtmlTagRemove);
    uint64_t GetFinger(const char* sLine);
    // The batch on m_pKeyWordFinder.
    int NWI_Start();
    int NWI_AddMem(const char* sText);
    // The file's size; 0 when it cannot be opened or sized, -1 when a
    // piece's scan gave 0.
    int64_t NWI_AddFile(const char* sFilenameO);
    int NWI_Complete();
    const char* NWI_GetKeyWordResult(int nMaxKeyLimt, int nFormat);
    const char* NWI_GetResult(int nFormat);
    // The listed new words (GBK), valid until the finder's next list.
    std::vector<_tWordAV>& NWI_Result2UserDict();
    // A finder the caller owns and deletes; its slots hold the result.
    CKeyWordFinder* ParseDoc(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                             unsigned int nFuncRequired);
    // "term/frequency#" by descending frequency, in m_sOutput.
    const char* WordFreqStat(const char* sLine, bool bStopRemove);
    // "word/tag" strings of the text; their number.
    int GetWordVector(const char* sLine, std::vector<std::string>& vecTerm, bool bStopRemove);

    // ---- fields ----
    bool m_bEnglishText = false;
    CKeyWordFinder* m_pKeyWordFinder = nullptr;
    CPreProcess* m_pPreProcess = nullptr;
    CSegment* m_pSegmenter = nullptr;
    CHMMTagger* m_pTagger = nullptr;
    CHMMTagger* m_pPERTagger = nullptr;
    CEnglish* m_pEnglishParser = nullptr;
    char* m_sResult = nullptr;        // malloc'ed, NUL-terminated
    size_t m_nResultMemSize = 0;
    size_t m_nResultLen = 0;
    std::string m_sOutput;
    int m_nVecResultLen = 0;
    result_t* m_pVecResult = nullptr;
    int m_nVecResultMemSize = 0;
    int m_nVecOutLen = 0;
    result_t* m_pVecOut = nullptr;
    int m_nVecOutMemSize = 0;
    bool m_bLongText = false;
    int m_nFiledMemSize = 0;
    word_t* m_pVecField = nullptr;
    // Set for every engine by one thread while others tag with theirs.
    std::atomic<int> m_nPOSmap{0};

private:
    // Working storage kept from call to call: the words of a line, the copy
    // of a long text, a text in GBK and a result in the caller's encoding.
    std::vector<word_t> m_vecLineWords;
    std::string m_sLineCopy;
    std::string m_sTextGBK;
    std::string m_sTextOut;

    void ResetResult();
    // Room for nBytes more text after m_nResultLen (NUL included).
    bool ReserveResult(size_t nBytes);
    bool AppendResult(const char* sText, size_t nLen);
    bool AppendResult(char ch) { return AppendResult(&ch, 1); }
    bool ReserveRecords(result_t*& pRecords, int& nCapacity, int nNeeded);
    // Copies a text into m_sResult, growing it to the text's length + 1024.
    const char* SetResultText(const char* sText, size_t nLen);
    // The caller's text as GBK: the text itself, or sGBK when converted.
    const char* ToGBK(const char* sLineOrig, std::string& sGBK, bool& bConverted) const;
    // Record offsets from the GBK text back into the caller's text.
    void MapOffsets(const char* sLineOrig, const std::string& sGBK, result_t* pRecords, int nCount) const;
    // The caller's encoding form of a GBK piece (empty when unconvertible).
    std::string FromGBK(const char* sGBK, size_t nLen, int nDetected) const;
    void WriteBufferError(const char* sMessage) const;
    // A finder's GBK list in the caller's encoding, in m_sResult (nFormat 1:
    // the list is JSON).
    const char* ReturnList(const char* sGBK, int nFormat);
    // The English parser's words of a text judged English.
    int ProcessEnglish(const char* sLine, bool bPOStagged);

    // Rendering helpers (ResultOutput.cpp).
    int ItemLength(const word_t* pWords, int nWordCount, int i, int nStep) const;
    int DictionaryMerge(const char* pLine, word_t* pWords, int nWordCount, int i, bool bTagsOn,
                        result_t& r, bool& bBracket, bool& bUserTag);
    // Pieces of the item at nStart (record start nItemStart) of pLine.
    void AddFinerItems(const char* pLine, int nItemStart, int nStart, int nLen, bool bTagsOn);
    const char* TagName(unsigned char nPOS) const;
    // Per word, (int)(-1000 x ln p) of its unigram probability, 0 when p is
    // 0, into m_vecWordWeight; remembered per frequency while the unigram
    // table's totals stay.
    void WordWeights(const word_t* pWords, int nCount);
    std::vector<int> m_vecWordWeight;
    struct WeightEntry {
        int32_t nFreq = -1;  // -1: empty
        int32_t nWeight = 0;
    };
    static const int kWeightCacheSize = 4096;
    std::vector<WeightEntry> m_vecWeight;
    const CUnigram* m_pWeightTable = nullptr;
    int m_nWeightTotal = 0;
    int m_nWeightItems = 0;
    // Tag id of an English item from the English parser; 93 when it has none.
    unsigned char EnglishWordPOS(const char* sWord, int nLen) const;
    unsigned char TagId(const char* sPOS) const;
};

#endif
