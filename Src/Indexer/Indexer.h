#ifndef QV_INDEXER_INDEXER_H
#define QV_INDEXER_INDEXER_H

// CIndexer: an inverted index from dictionary term ids to posting lists.
// The dynamic form grows one list per term; the static form holds every
// list back to back in one flat array, and is what is saved, loaded,
// exported and queried.
//
// Index file (little-endian, no header):
//   int32                        N, the id count
//   N x {int32 nCount, int32 nStart}
//   int32                        P, the posting count
//   P x {int32 nDocID, int32 nPos}
//
// Only the terms that have postings are held in memory, so an index costs
// in proportion to what it holds, not to the dictionary; the file still
// lists every id below N.

#include <cstddef>
#include <cstdint>
#include <vector>

class CPDAT;
class CWordList;

// One posting: (document or line id, position). The clustering core stores
// (token position, id of the following token) in it.
struct tINDEX_STRUCTURE {
    int32_t nDocID;
    int32_t nPos;

    bool operator<(const tINDEX_STRUCTURE& o) const
    {
        return nDocID < o.nDocID || (nDocID == o.nDocID && nPos < o.nPos);
    }
    bool operator==(const tINDEX_STRUCTURE& o) const { return nDocID == o.nDocID && nPos == o.nPos; }
};

struct tID_INDEX_DYNAMIC {
    int32_t nCount = 0;
    std::vector<tINDEX_STRUCTURE> vecPost;
};

struct tID_INDEX_STATIC {
    int32_t nCount = 0;
    int32_t nStart = -1;
};

// Term id -> slot, by open addressing with linear probing.
class CTermSlots {
public:
    int32_t Find(int32_t nID) const
    {
        if (m_vecTable.empty()) return -1;
        for (size_t i = Hash(nID);; i = (i + 1) & m_nMask) {
            const Entry& e = m_vecTable[i];
            if (e.nID == nID) return e.nSlot;
            if (e.nID == kEmpty) return -1;
        }
    }
    // The slot of the id, after giving it nSlot when it had none.
    int32_t Insert(int32_t nID, int32_t nSlot);
    void Clear()
    {
        m_vecTable.clear();
        m_nUsed = 0;
        m_nMask = 0;
    }

private:
    static constexpr int32_t kEmpty = INT32_MIN;
    struct Entry {
        int32_t nID;
        int32_t nSlot;
    };
    size_t Hash(int32_t nID) const { return (static_cast<uint32_t>(nID) * 2654435761u) & m_nMask; }
    void Grow();

    std::vector<Entry> m_vecTable;
    size_t m_nUsed = 0;
    size_t m_nMask = 0;
};

// Adds (nDocID, nPos) to the list. bAppend: at the end, no questions asked;
// otherwise in order, and false when the posting is there already.
bool AddIndex(std::vector<tINDEX_STRUCTURE>& vecList, int32_t nDocID, int32_t nPos, bool bAppend);

// Compacts a query's result list to its document ids: an entry stays when it
// is not struck out (-1) and the entry after it has another document. Returns
// the new count.
int32_t ResultErase(std::vector<tINDEX_STRUCTURE>& vecResult);

class CIndexer {
public:
    // pDict gives the id range: ids 0 to its item count - 1.
    CIndexer(CPDAT* pDict, bool bStatic, bool bAppend);
    virtual ~CIndexer();
    CIndexer(const CIndexer&) = delete;
    CIndexer& operator=(const CIndexer&) = delete;

    // Adding, dynamic form only. False in the static form or for an id out of
    // range; true when the posting was added or was there already.
    bool term_indexing(const char* sTerm, int32_t nDocID, int32_t nPos);
    bool termid_indexing(int32_t nTermID, int32_t nDocID, int32_t nPos);
    // The i-th dictionary word of the line at position field * 256 + i
    // (field 255: i).
    bool line_indexing(const char* sLine, int32_t nLineID, unsigned char nField);

    // False when static already.
    bool Dynamic2Static();

    // False, with "Error Write"/"Error Open" and the path on standard output,
    // when the file cannot be made or opened. Load also refuses a file whose
    // counts do not match its length ("Error Read"), keeping the index as it
    // was. Save and Export convert to the static form.
    bool Save(const char* sFilename);
    bool Load(const char* sFilename);
    // Text report; words of ids and of following ids from pWordList.
    bool Export(const char* sFilename, const CWordList* pWordList);

    // Static form.
    int32_t GetDF(int32_t nTermID) const;
    // The id's first posting; null when it has none.
    const tINDEX_STRUCTURE* GetPostList(int32_t nTermID) const;
    // The id's entry; an id without postings has count 0 and, as its start,
    // the number of postings of the lower ids.
    tID_INDEX_STATIC GetStaticEntry(int32_t nTermID) const;
    // The ids that have postings, increasing.
    const std::vector<int32_t>& GetTermIDs() const { return m_vecStaticID; }

    // Phrase query: vecResult keeps the (document, position) starts where the
    // text's words follow each other; struck-out entries hold -1 in nDocID.
    // False when not static.
    bool Find(const char* sText, std::vector<tINDEX_STRUCTURE>& vecResult);
    // Copies the list into an empty result, else keeps the result's documents
    // that the list has too. Returns nCount.
    int32_t Conversion(const tINDEX_STRUCTURE* pList, int32_t nCount, std::vector<tINDEX_STRUCTURE>& vecResult);

    // Postings a of A with a posting b of B in the same document at a
    // position >= a's + nDistance, into vecOut. Returns their number.
    int32_t InterSection(int32_t nIDA, int32_t nDistance, int32_t nIDB, std::vector<tINDEX_STRUCTURE>& vecOut) const;
    int32_t InterSection(const tID_INDEX_STATIC& a, int32_t nDistance, const tID_INDEX_STATIC& b,
                         std::vector<tINDEX_STRUCTURE>& vecOut) const;
    // pOut has room for min(nA, nB) postings.
    static int32_t InterSection(const tINDEX_STRUCTURE* pA, int32_t nA, int32_t nDistance,
                                const tINDEX_STRUCTURE* pB, int32_t nB, tINDEX_STRUCTURE* pOut);
    // Strikes out the result entries that no posting of A matches at
    // nDistance (document only with bDocOnly); bUpdatePos moves a matched
    // entry to the posting's position. Returns the marks written.
    static int32_t InterSection(const tINDEX_STRUCTURE* pA, int32_t nA, std::vector<tINDEX_STRUCTURE>& vecResult,
                                int32_t nDistance, bool bDocOnly, bool bUpdatePos);
    // Merges the documents of a list sorted by document into a result of
    // document ids sorted the same way; a document already there is kept
    // once. Returns the new count.
    static int32_t Union(std::vector<tINDEX_STRUCTURE>& vecResult, const tINDEX_STRUCTURE* pList, int32_t nCount);

    // Replaces this index by the static join of the blocks: each id's
    // postings block after block, in their stored order.
    void MergeBlocks(const std::vector<const CIndexer*>& vecBlocks);

    bool IsStatic() const { return m_bStatic; }
    bool IsAppend() const { return m_bAppend; }
    int32_t GetIDCount() const { return m_IDCount; }
    int32_t GetPostCount() const { return m_nPostCount; }

private:
    // The word ids of a text (dictionary words only), into m_pIDs.
    int SegmentIDs(const char* sText);
    void ClearStatic();
    void IndexStatic();  // slots of m_vecStaticID

    CPDAT* m_pDict;
    bool m_bStatic;
    bool m_bAppend;
    // Dynamic form: one entry per id with postings, in first-use order.
    std::vector<int32_t> m_vecDynamicID;
    std::vector<tID_INDEX_DYNAMIC> m_vecDynamic;
    int32_t m_IDCount = 0;
    // Static form: the ids with postings, increasing, and their entries.
    std::vector<int32_t> m_vecStaticID;
    std::vector<tID_INDEX_STATIC> m_vecStatic;
    CTermSlots m_slots;  // id -> index into the form's entries
    int32_t m_nPostCount = 0;
    std::vector<tINDEX_STRUCTURE> m_vecPostList;
    // Segmentation buffers (grown by CPDAT::MMSegment with realloc).
    int* m_pIDs = nullptr;
    int m_nIDCapacity = 0;
    char* m_pSegBuf = nullptr;
    int m_nSegBufSize = 0;
};

#endif
