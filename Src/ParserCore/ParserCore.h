#ifndef QV_PARSERCORE_PARSERCORE_H
#define QV_PARSERCORE_PARSERCORE_H

// CParserCore: the phrase-discovery engine of the clustering library. Texts
// are segmented into term ids with the engine's own dictionary and kept in
// one token buffer (the batch); every indexable token goes to a block index
// as (position, id of the following token). A discovery run finds the
// phrases that recur across the batch with varied neighbours, weighs them,
// gives each the documents that hold it, merges them into the kept results
// and prunes those.
//
// Data files of the folder given to fn_bInit: "Dict.pdat" (word -> id),
// "Dict.wordlist" (id -> word), "stop.ung" (id -> word class) and
// "userfilterword.txt" (phrases never reported, GBK, each line ended by
// CR LF; the file must not be empty).
//
// Word classes: 1 stop word (keeps its position, never indexed, never in a
// phrase); 2 never starts a phrase; 3 weakens a phrase that ends with it;
// 4 both of 2 and 3; 5 multiplies a phrase's weight by 30.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Indexer/IndexerControl.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

// One signed document of the batch: it owns the positions after the
// previous document's nOffset up to and including its own.
struct _st_DocOffset {
    std::string sSignature;
    int32_t nOffset = -1;
};

struct _st_SelectedNeibor {
    int32_t nTermID = 0;
    int32_t nFreq = 0;  // occurrences of the phrase it follows
};

constexpr int kMaxPhraseTerms = 50;

// A phrase under discovery. Its occurrences, in increasing position, hold the
// position of the phrase's last token and the id of the token after it.
struct _st_candicate_item {
    int32_t nTermID[kMaxPhraseTerms] = {};
    int32_t nTermCount = 0;
    int32_t nDF = 0;
    // A one-term candidate reads its term's list in the frozen index; a
    // longer one owns the list that COMBINE made.
    const tINDEX_STRUCTURE* pPostList = nullptr;
    std::vector<tINDEX_STRUCTURE> vecOwned;
    bool bOwned = false;
    std::vector<_st_SelectedNeibor> vecNeibor;
    int32_t nLeftAV = 0;
    int32_t nRightAV = 0;
    float fWeight = 0;

    const tINDEX_STRUCTURE* Posts() const { return bOwned ? vecOwned.data() : pPostList; }
    void ReleasePosts()
    {
        std::vector<tINDEX_STRUCTURE>().swap(vecOwned);
        nDF = 0;
    }
};

struct _st_sort_item {
    int32_t nIndex = 0;
    float fWeight = 0;
};

struct _st_Doc {
    int32_t nFreq = 0;
    std::vector<int32_t> vecTermID;  // the document's tokens (main core only)
};

struct _st_remain_item {
    std::string sItem;  // GBK words joined
    float fWeight = 0;
    std::map<std::string, _st_Doc> mapDoc;  // by signature bytes
};

struct _st_DocDf {
    std::string sDoc;
    int32_t nDf = 0;
};

// Heavier first, weights within 0.000005 by greater index first; documents
// by greater count, equal counts of two numeric signatures by greater
// number. Neither is a strict weak order: sort with std::stable_sort.
struct CClasLess {
    bool operator()(const _st_sort_item& a, const _st_sort_item& b) const;
    bool operator()(const _st_DocDf& a, const _st_DocDf& b) const;
};

class CParserCore {
public:
    CParserCore() = default;
    ~CParserCore();
    CParserCore(const CParserCore&) = delete;
    CParserCore& operator=(const CParserCore&) = delete;

    // Loads the four data files of sFolder (null or empty: the working
    // folder); false with the failure in m_sErrorMsg. An earlier load is
    // released first.
    bool fn_bInit(const char* sFolder);
    // Adds a text to the batch. The text is converted to GBK through
    // g_pCodeTranslator unless bGBK; the signature is kept as given, and an
    // empty one lets the tokens belong to the next signed text.
    bool fn_bAddContent(const char* sText, const char* sSignature, bool bGBK);
    // The first document at index nStart or later whose nOffset is at least
    // nPos: into doc, its index into nStart. False when there is none.
    bool fn_bBinaryFindDoc(int32_t nPos, int32_t& nStart, _st_DocOffset& doc) const;

    // Discovery over the batch, which it consumes. False with "no content
    // being added!" when there is no batch.
    bool fn_bDoParser();
    // Forgets the results and the batch; the dictionaries stay.
    void fn_vResetResult();
    // Releases everything; fn_bInit may load again.
    void fn_vExit();

    // Steps of a discovery run.
    int32_t ComputAvgDF() const;
    bool ComputAV(_st_candicate_item& c, int32_t nMinCount);
    void ComputWeight(_st_candicate_item& c) const;
    // The occurrences of B right after an occurrence of A, at most nCount of
    // them, into vecOut; nCount becomes their number. False when nCount is 0
    // or memory runs out.
    static bool COMBINE(const tINDEX_STRUCTURE* pA, int32_t nA, const tINDEX_STRUCTURE* pB, int32_t nB,
                        int32_t& nCount, std::vector<tINDEX_STRUCTURE>& vecOut);
    void CombineMiddleResult(const _st_candicate_item& c, std::unordered_map<std::string, size_t>& mapIndex);
    void CutRedundantItem();

    bool IsLoaded() const { return m_pDict && m_pWordList && m_pStopUnigram; }
    bool HasBatch() const { return m_pIndexer != nullptr; }
    // Small while the token buffer keeps its first capacity.
    bool IsLargeBatch() const { return m_nTokenCapacity > kFirstTokenCapacity; }
    int WordClass(int32_t nTermID) const;
    // The GBK words of the phrase joined.
    std::string PhraseText(const _st_candicate_item& c) const;
    bool IsFiltered(const std::string& sPhrase) const;
    const std::vector<int32_t>& Tokens() const { return m_vecTokens; }

    static constexpr int32_t kFirstTokenCapacity = 10000;
    static constexpr int32_t kBlockSize = 800000;
    static constexpr int32_t kAutoRunTokens = 50000000;
    static constexpr size_t kMaxDocTerms = 10002;

    std::vector<_st_remain_item> m_vecRemainItem;
    std::string m_sErrorMsg;  // at most 9,999 bytes
    std::unique_ptr<CWordList> m_pWordList;
    int32_t m_nMaxClus = 2000;
    int32_t m_nMaxDoc = 2000;
    bool m_bPrimaryCore = false;
    std::unique_ptr<CPDAT> m_pDict;
    std::unique_ptr<CUnigram> m_pStopUnigram;
    int m_nIDCapacity = 0;
    int* m_pIDs = nullptr;  // grown by CPDAT::MMSegment with realloc
    int m_nSegBufSize = 0;
    char* m_pSegBuf = nullptr;
    std::unique_ptr<CIndexerControl> m_pIndexer;
    int32_t m_nTokenCapacity = kFirstTokenCapacity;
    int32_t m_nTokenCount = 0;
    std::vector<_st_DocOffset> m_vecDocOffset;
    std::map<std::string, int32_t> m_mapDocUsed;
    // "\r\n", the filter file, "\r\n": a phrase is filtered when it stands
    // between two CR LF there, so lines ended by LF alone filter nothing.
    std::string m_sFilterText;
    // The texts between consecutive CR LF of m_sFilterText, for the look-up.
    std::unordered_set<std::string> m_setFilterWord;
    // Postings per spilled block (tests make it small).
    int32_t m_nBlockSize = kBlockSize;

private:
    void SetError(const std::string& sMessage);
    void ReleaseBatch();

    std::vector<int32_t> m_vecTokens;  // the batch's term ids, -1 for no word
    std::vector<int32_t> m_vecLeft, m_vecRight;  // ComputAV's scratch
};

#endif
