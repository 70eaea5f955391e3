#ifndef QV_INDEXER_INDEXERCONTROL_H
#define QV_INDEXER_INDEXERCONTROL_H

// CIndexerControl: builds a CIndexer of any size in bounded memory. Postings
// go into one block index at a time; a block that reaches the block size is
// saved as "block.idx<k>" in a private folder of the control and a fresh one
// started. MergeIndex loads the blocks back, joins them into one static
// index (each term's postings in the order they were added) and deletes the
// files. A block that cannot be written stays in memory, with an error line,
// so that no posting is lost.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Indexer/Indexer.h"
#include "Utility/PrivateDir.h"

class CPDAT;
class CWordList;

class CIndexerControl {
public:
    CIndexerControl(CPDAT* pDict, bool bStatic, bool bAppend, int32_t nBlockSize, CWordList* pWordList);
    virtual ~CIndexerControl();
    CIndexerControl(const CIndexerControl&) = delete;
    CIndexerControl& operator=(const CIndexerControl&) = delete;

    // One posting, after spilling the current block when it is full. False
    // once merged, and as CIndexer's adding otherwise.
    bool indexing(const char* sTerm, int32_t nDocID, int32_t nPos);
    bool indexing(int32_t nTermID, int32_t nDocID, int32_t nPos);
    // A whole line (CIndexer::line_indexing), with no block-size test.
    bool indexing(const char* sLine, int32_t nLineID, unsigned char nField);

    // Spills the current block and starts a fresh one.
    void BlockSave();
    // Loads block k into pTarget and deletes its file; the deletion's result.
    int BlockLoad(int32_t k, CIndexer& target);
    // Joins every spilled block and the current one into the current index
    // (static). Does nothing when no block was spilled. Always true.
    bool MergeIndex();

    bool Save(const char* sFilename);
    bool Load(const char* sFilename);
    bool Export(const char* sFilename, const CWordList* pWordList);
    int32_t GetDF(int32_t nTermID) const { return m_pCurIndexer->GetDF(nTermID); }
    const tINDEX_STRUCTURE* GetPostList(int32_t nTermID) const { return m_pCurIndexer->GetPostList(nTermID); }
    bool Find(const char* sText, std::vector<tINDEX_STRUCTURE>& vecResult)
    {
        return m_pCurIndexer->Find(sText, vecResult);
    }

    // The current block; after a merge, the whole index.
    CIndexer& Indexer() { return *m_pCurIndexer; }
    int32_t GetBlockCount() const { return m_nBlockCount; }
    // The folder of the spill files; empty before the first spill and after
    // a merge.
    const std::string& SpillFolder() const { return m_spillDir.Path(); }
    CWordList* WordList() const { return m_pWordList; }

private:
    std::string BlockFile(int32_t k) const { return m_spillDir.File(m_sBlockName + std::to_string(k)); }
    void NewBlock();

    std::unique_ptr<CIndexer> m_pCurIndexer;
    CPDAT* m_pDict;
    bool m_bStatic;
    bool m_bAppend;
    int32_t m_nBlockSize;
    int32_t m_nBlockCount = 0;
    std::string m_sBlockName = "block.idx";
    CWordList* m_pWordList;
    CPrivateDir m_spillDir;
    // Per spilled block: null when it lies in its file, else the block
    // itself, which could not be written.
    std::vector<std::unique_ptr<CIndexer>> m_vecKept;
};

#endif
