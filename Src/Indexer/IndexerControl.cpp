/*
 * Splits a growing index into blocks and joins them again. The id and term forms of indexing fill
 * the current block and call BlockSave first when it is full; BlockSave writes the block or keeps
 * it in m_vecKept, then opens a fresh one. Save and Export run MergeIndex beforehand, so they
 * cover the spilled blocks too.
 */
#include "Indexer/IndexerControl.h"

#include <unistd.h>

#include <cstdio>

#include "Utility/Log.h"

// A block size below 1 becomes 1: with 0 the fullness test would hold even for an empty block, and
// each posting would spill first.
CIndexerControl::CIndexerControl(CPDAT* pDict, bool bStatic, bool bAppend, int32_t nBlockSize, CWordList* pWordList)
    : m_pDict(pDict), m_bStatic(bStatic), m_bAppend(bAppend), m_nBlockSize(nBlockSize > 0 ? nBlockSize : 1),
      m_pWordList(pWordList)
{
    NewBlock();
}

CIndexerControl::~CIndexerControl() = default;

void CIndexerControl::NewBlock()
{
    m_pCurIndexer = std::make_unique<CIndexer>(m_pDict, m_bStatic, m_bAppend);
}

bool CIndexerControl::indexing(int32_t nTermID, int32_t nDocID, int32_t nPos)
{
    // A merged index takes nothing more; without this test a full one would
    // be spilled as a new block.
    if (m_pCurIndexer->IsStatic()) return false;
    // Tested before adding: with a block size of 3, the fourth posting spills the first three and
    // lands in the fresh block.
    if (m_pCurIndexer->GetPostCount() >= m_nBlockSize) BlockSave();
    return m_pCurIndexer->termid_indexing(nTermID, nDocID, nPos);
}

bool CIndexerControl::indexing(const char* sTerm, int32_t nDocID, int32_t nPos)
{
    if (m_pCurIndexer->IsStatic()) return false;
    if (m_pCurIndexer->GetPostCount() >= m_nBlockSize) BlockSave();
    return m_pCurIndexer->term_indexing(sTerm, nDocID, nPos);
}

bool CIndexerControl::indexing(const char* sLine, int32_t nLineID, unsigned char nField)
{
    return m_pCurIndexer->line_indexing(sLine, nLineID, nField);
}

void CIndexerControl::BlockSave()
{
    const int32_t k = m_nBlockCount++;
    bool bSaved = false;
    if (m_spillDir.Exists() || m_spillDir.Create()) {
        const std::string sFile = BlockFile(k);
        bSaved = m_pCurIndexer->Save(sFile.c_str());
        if (bSaved) printf("Save block %s\n", sFile.c_str());
    }
    if (bSaved) {
        // Both paths push exactly one entry, so m_vecKept[k] exists for each block number
        // MergeIndex visits.
        m_vecKept.emplace_back();
    } else {
        WriteError("Index block " + std::to_string(k) + " cannot be written; it stays in memory");
        // Needed when no folder could be made, since Save, which also converts, never ran then.
        m_pCurIndexer->Dynamic2Static();
        m_vecKept.push_back(std::move(m_pCurIndexer));
    }
    NewBlock();
}

int CIndexerControl::BlockLoad(int32_t k, CIndexer& target)
{
    const std::string sFile = BlockFile(k);
    target.Load(sFile.c_str());
    return unlink(sFile.c_str());
}

bool CIndexerControl::MergeIndex()
{
    if (m_nBlockCount == 0) return true;
    // Spilling the current block too gives it the last number and leaves an empty index to merge
    // into.
    BlockSave();
    std::vector<std::unique_ptr<CIndexer>> vecLoaded;
    std::vector<const CIndexer*> vecBlocks;
    for (int32_t k = 0; k < m_nBlockCount; ++k) {
        if (m_vecKept[k]) {
            vecBlocks.push_back(m_vecKept[k].get());
            continue;
        }
        vecLoaded.push_back(std::make_unique<CIndexer>(m_pDict, true, m_bAppend));
        BlockLoad(k, *vecLoaded.back());
        vecBlocks.push_back(vecLoaded.back().get());
    }
    m_pCurIndexer->MergeBlocks(vecBlocks);
    // Kept blocks are freed only now, because vecBlocks pointed into them during the merge.
    m_vecKept.clear();
    m_nBlockCount = 0;
    m_spillDir.Remove();
    return true;
}

bool CIndexerControl::Save(const char* sFilename)
{
    MergeIndex();
    return m_pCurIndexer->Save(sFilename);
}

bool CIndexerControl::Load(const char* sFilename)
{
    return m_pCurIndexer->Load(sFilename);
}

bool CIndexerControl::Export(const char* sFilename, const CWordList* pWordList)
{
    MergeIndex();
    return m_pCurIndexer->Export(sFilename, pWordList);
}
