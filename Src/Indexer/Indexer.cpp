/*
 * Keeps an inverted index, a sorted list of (document, position) postings for each term id, in one
 * of two states. While dynamic, terms have growing lists of their own; once static, the lists lie
 * end to end in m_vecPostList with a start and count per term, in ascending id order.
 * Dynamic2Static makes the change, also on behalf of Save and Export, while Load and MergeBlocks
 * fill the static arrays directly. m_slots maps a term id to its place in the arrays of the
 * current state and must be rebuilt when they change. Queries need the static state and drop
 * results by setting their document id to -1, which ResultErase later removes.
 */
#include "Indexer/Indexer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Utility/BinaryFile.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

// An id already present keeps its old slot, which is returned in place of nSlot.
int32_t CTermSlots::Insert(int32_t nID, int32_t nSlot)
{
    // Keeps at least half the table empty, so the unbounded probe below is sure to meet a free
    // entry. A table of 64 takes 32 ids and doubles on the 33rd; the first insert makes the table.
    if ((m_nUsed + 1) * 2 > m_vecTable.size()) Grow();
    for (size_t i = Hash(nID);; i = (i + 1) & m_nMask) {
        Entry& e = m_vecTable[i];
        if (e.nID == nID) return e.nSlot;
        if (e.nID == kEmpty) {
            e = {nID, nSlot};
            ++m_nUsed;
            return nSlot;
        }
    }
}

void CTermSlots::Grow()
{
    std::vector<Entry> vecOld;
    vecOld.swap(m_vecTable);
    const size_t nSize = vecOld.empty() ? 64 : vecOld.size() * 2;
    m_vecTable.assign(nSize, Entry{kEmpty, -1});
    // Works as a mask because the size starts at 64 and only doubles, so it stays a power of two.
    m_nMask = nSize - 1;
    for (const Entry& e : vecOld) {
        if (e.nID == kEmpty) continue;
        // Entries must be placed anew because their home position depends on the mask. m_nUsed
        // stays, as the same entries return.
        size_t i = Hash(e.nID);
        while (m_vecTable[i].nID != kEmpty) i = (i + 1) & m_nMask;
        m_vecTable[i] = e;
    }
}

// Returns whether a posting was added. With bAppend neither order nor duplicates are checked, so
// the caller must deliver postings in increasing order; otherwise a late posting is inserted at
// its place and a repeated one is refused.
bool AddIndex(std::vector<tINDEX_STRUCTURE>& vecList, int32_t nDocID, int32_t nPos, bool bAppend)
{
    const tINDEX_STRUCTURE post{nDocID, nPos};
    if (bAppend || vecList.empty() || vecList.back() < post) {
        vecList.push_back(post);
        return true;
    }
    auto it = std::lower_bound(vecList.begin(), vecList.end(), post);
    if (it != vecList.end() && *it == post) return false;
    vecList.insert(it, post);
    return true;
}

// Leaves one entry per run of neighbours with the same document, with position 0, and drops marked
// ones. Documents 3, 3, -1, 5 become 3, 5 and the result is 2. Writing in place works because
// nKept never passes i.
int32_t ResultErase(std::vector<tINDEX_STRUCTURE>& vecResult)
{
    size_t nKept = 0;
    for (size_t i = 0; i < vecResult.size(); ++i) {
        const int32_t nDoc = vecResult[i].nDocID;
        if (nDoc == -1) continue;
        if (i + 1 < vecResult.size() && vecResult[i + 1].nDocID == nDoc) continue;
        vecResult[nKept++] = {nDoc, 0};
    }
    vecResult.resize(nKept);
    return static_cast<int32_t>(nKept);
}

CIndexer::CIndexer(CPDAT* pDict, bool bStatic, bool bAppend)
    : m_pDict(pDict), m_bStatic(bStatic), m_bAppend(bAppend)
{
    // The dictionary's ids are dense: 0 to its item count - 1.
    m_IDCount = pDict ? static_cast<int32_t>(pDict->GetItemCount()) : 0;
}

// The segmenter's buffers are released with free; the dictionary belongs to the caller and is left
// alone.
CIndexer::~CIndexer()
{
    std::free(m_pIDs);
    std::free(m_pSegBuf);
}

// False means the index is static or the id is out of range. A repeated posting still gives true,
// but is not counted again.
bool CIndexer::termid_indexing(int32_t nTermID, int32_t nDocID, int32_t nPos)
{
    if (m_bStatic || nTermID < 0 || nTermID >= m_IDCount) return false;
    int32_t nSlot = m_slots.Find(nTermID);
    if (nSlot < 0) {
        // The new slot number is the current size of m_vecDynamic, so the slot table and both
        // vectors must grow together.
        nSlot = m_slots.Insert(nTermID, static_cast<int32_t>(m_vecDynamic.size()));
        m_vecDynamicID.push_back(nTermID);
        m_vecDynamic.emplace_back();
    }
    tID_INDEX_DYNAMIC& entry = m_vecDynamic[nSlot];
    if (AddIndex(entry.vecPost, nDocID, nPos, m_bAppend)) {
        ++entry.nCount;
        ++m_nPostCount;
    }
    return true;
}

bool CIndexer::term_indexing(const char* sTerm, int32_t nDocID, int32_t nPos)
{
    if (m_bStatic || !sTerm || !m_pDict) return false;
    // A term that yields an id outside the dictionary's range is refused by termid_indexing.
    return termid_indexing(m_pDict->Find(sTerm), nDocID, nPos);
}

// The ids land in m_pIDs, which is reused: the next call overwrites them, so a caller must finish
// with them first.
int CIndexer::SegmentIDs(const char* sText)
{
    if (!m_pDict || !sText) return 0;
    return m_pDict->MMSegment(sText, &m_pIDs, &m_nIDCapacity, &m_pSegBuf, &m_nSegBufSize, false, false, -1, '\t');
}

bool CIndexer::line_indexing(const char* sLine, int32_t nLineID, unsigned char nField)
{
    if (m_bStatic) return false;
    const int n = SegmentIDs(sLine);
    // Positions of a field start at its number times 256, so word 3 of field 2 gets 515; 255
    // stands for no field and starts at 0. Fields stay apart as long as none holds more than 256
    // words.
    const int32_t nBase = nField == 255 ? 0 : nField * 256;
    // A refused id still uses up its position, so the distances between the other words stay true.
    for (int i = 0; i < n; ++i) termid_indexing(m_pIDs[i], nLineID, nBase + i);
    return true;
}

// Swapping with empty vectors gives the memory back, which clear() would not. The slots go too, as
// they would point into arrays that are gone.
void CIndexer::ClearStatic()
{
    std::vector<int32_t>().swap(m_vecStaticID);
    std::vector<tID_INDEX_STATIC>().swap(m_vecStatic);
    std::vector<tINDEX_STRUCTURE>().swap(m_vecPostList);
    m_slots.Clear();
}

void CIndexer::IndexStatic()
{
    m_slots.Clear();
    for (size_t i = 0; i < m_vecStaticID.size(); ++i) m_slots.Insert(m_vecStaticID[i], static_cast<int32_t>(i));
}

// Works once: a static index gives false and takes no more postings.
bool CIndexer::Dynamic2Static()
{
    if (m_bStatic) return false;
    std::vector<int32_t> vecOrder(m_vecDynamic.size());
    for (size_t i = 0; i < vecOrder.size(); ++i) vecOrder[i] = static_cast<int32_t>(i);
    // Sorts slot numbers rather than the lists themselves: ids 7, 2, 5 in slots 0, 1, 2 give the
    // order 1, 2, 0. Ascending ids are what Save and GetStaticEntry rely on.
    std::sort(vecOrder.begin(), vecOrder.end(),
              [&](int32_t a, int32_t b) { return m_vecDynamicID[a] < m_vecDynamicID[b]; });

    ClearStatic();
    m_vecStaticID.reserve(vecOrder.size());
    m_vecStatic.reserve(vecOrder.size());
    m_vecPostList.reserve(static_cast<size_t>(m_nPostCount));
    for (int32_t nSlot : vecOrder) {
        tID_INDEX_DYNAMIC& entry = m_vecDynamic[nSlot];
        m_vecStaticID.push_back(m_vecDynamicID[nSlot]);
        // The size before the insert is this term's start, so the entry must be pushed ahead of
        // its postings.
        m_vecStatic.push_back({entry.nCount, static_cast<int32_t>(m_vecPostList.size())});
        m_vecPostList.insert(m_vecPostList.end(), entry.vecPost.begin(), entry.vecPost.end());
        // Frees each list as soon as it is copied, so that the whole index is not held twice.
        std::vector<tINDEX_STRUCTURE>().swap(entry.vecPost);
    }
    std::vector<tID_INDEX_DYNAMIC>().swap(m_vecDynamic);
    std::vector<int32_t>().swap(m_vecDynamicID);
    // Needed because m_slots was emptied and must now lead to places in the static arrays.
    IndexStatic();
    m_bStatic = true;
    return true;
}

bool CIndexer::Save(const char* sFilename)
{
    CBinWriter writer;
    if (!sFilename || !writer.Open(sFilename)) {
        printf("Error Write %s\n", sFilename ? sFilename : "");
        return false;
    }
    // Comes after the file was opened, so a bad path leaves a dynamic index open for more
    // postings. From here on it is static.
    Dynamic2Static();
    // Every id below the id count, those without postings included.
    std::vector<tID_INDEX_STATIC> vecTable(static_cast<size_t>(std::max(m_IDCount, 0)));
    int32_t nPlaced = 0;
    size_t k = 0;
    // Spreads the terms over a table with one row per id; an id without postings gets count 0 and
    // the end of the list before it. With five ids, of which 1 has 2 postings and 3 has 4, the
    // (count, start) rows are (0,0), (2,0), (0,2), (4,2), (0,6).
    for (int32_t id = 0; id < m_IDCount; ++id) {
        if (k < m_vecStaticID.size() && m_vecStaticID[k] == id) {
            vecTable[id] = m_vecStatic[k++];
            nPlaced = vecTable[id].nStart + vecTable[id].nCount;
        } else {
            vecTable[id] = {0, nPlaced};
        }
    }
    writer.Write(m_IDCount);
    writer.WriteArray(vecTable.data(), vecTable.size());
    writer.Write(m_nPostCount);
    writer.WriteArray(m_vecPostList.data(), m_vecPostList.size());
    if (!writer.Commit()) {
        printf("Error Write %s\n", sFilename);
        return false;
    }
    return true;
}

// Reads into local vectors and swaps them in after the last check, so a damaged file leaves the
// present index as it was.
bool CIndexer::Load(const char* sFilename)
{
    CBinReader reader;
    if (!sFilename || !reader.Open(sFilename)) {
        printf("Error Open %s\n", sFilename ? sFilename : "");
        return false;
    }
    int32_t nIDCount = 0, nPostCount = 0;
    std::vector<tID_INDEX_STATIC> vecTable;
    std::vector<tINDEX_STRUCTURE> vecPosts;
    bool bOk = reader.ReadCount(nIDCount, sizeof(tID_INDEX_STATIC)) && reader.ReadArray(vecTable, nIDCount) &&
               reader.ReadCount(nPostCount, sizeof(tINDEX_STRUCTURE)) && reader.ReadArray(vecPosts, nPostCount);
    std::vector<int32_t> vecIDs;
    std::vector<tID_INDEX_STATIC> vecEntries;
    for (int32_t id = 0; bOk && id < nIDCount; ++id) {
        const tID_INDEX_STATIC& e = vecTable[id];
        // Rows without postings are not kept in memory; GetStaticEntry works their start out
        // again.
        if (e.nCount == 0) continue;
        // Written as a subtraction because nStart + nCount could overflow on a damaged file. With
        // 10 postings in all, a list of 4 may start at 6 but not at 7.
        bOk = e.nCount > 0 && e.nStart >= 0 && e.nStart <= nPostCount - e.nCount;
        vecIDs.push_back(id);
        vecEntries.push_back(e);
    }
    if (!bOk) {
        printf("Error Read %s\n", sFilename);
        WriteError(std::string("Damaged index file ") + sFilename);
        return false;
    }
    // Postings collected so far are dropped, as the loaded index replaces them.
    std::vector<tID_INDEX_DYNAMIC>().swap(m_vecDynamic);
    std::vector<int32_t>().swap(m_vecDynamicID);
    m_IDCount = nIDCount;
    m_nPostCount = nPostCount;
    m_vecStaticID.swap(vecIDs);
    m_vecStatic.swap(vecEntries);
    m_vecPostList.swap(vecPosts);
    IndexStatic();
    m_bStatic = true;
    return true;
}

bool CIndexer::Export(const char* sFilename, const CWordList* pWordList)
{
    FILE* fp = sFilename ? fopen(sFilename, "wb") : nullptr;
    if (!fp) {
        printf("Error Write %s\n", sFilename ? sFilename : "");
        return false;
    }
    // Exporting, like saving, ends the collecting of postings.
    Dynamic2Static();
    auto word = [&](int32_t id) { return pWordList ? pWordList->GetWord(id) : ""; };
    fprintf(fp, "m_IDCount=%d m_nPostCount=%d\n", m_IDCount, m_nPostCount);
    for (size_t k = 0; k < m_vecStaticID.size(); ++k) {
        const tID_INDEX_STATIC& e = m_vecStatic[k];
        fprintf(fp, "\nID=%d(%s)\tPostCount=%d\n", m_vecStaticID[k], word(m_vecStaticID[k]), e.nCount);
        for (int32_t i = 0; i < e.nCount; ++i) {
            const tINDEX_STRUCTURE& p = m_vecPostList[e.nStart + i];
            fprintf(fp, "%d\t%d(%s)\t", p.nDocID, p.nPos, word(p.nPos));
        }
    }
    // Buffered output may be written only at closing, so a full disk can show up first here.
    const bool bOk = fclose(fp) == 0;
    return bOk;
}

// Counts postings, not documents: a term at three positions of one document gives 3. It is the
// length of the list that GetPostList returns.
int32_t CIndexer::GetDF(int32_t nTermID) const
{
    if (!m_bStatic) return 0;
    const int32_t k = m_slots.Find(nTermID);
    return k < 0 ? 0 : m_vecStatic[k].nCount;
}

// Points into m_vecPostList, so it is valid until Load or MergeBlocks replaces the index. Null
// means no postings or an index that is not yet static.
const tINDEX_STRUCTURE* CIndexer::GetPostList(int32_t nTermID) const
{
    if (!m_bStatic) return nullptr;
    const int32_t k = m_slots.Find(nTermID);
    return k < 0 ? nullptr : m_vecPostList.data() + m_vecStatic[k].nStart;
}

tID_INDEX_STATIC CIndexer::GetStaticEntry(int32_t nTermID) const
{
    const int32_t k = m_bStatic ? m_slots.Find(nTermID) : -1;
    if (k >= 0) return m_vecStatic[k];
    // An id without postings gets count 0 and the start of the next higher id's list, or the end
    // of the postings, the same row that Save writes for it.
    auto it = std::lower_bound(m_vecStaticID.begin(), m_vecStaticID.end(), nTermID);
    const int32_t nStart = it == m_vecStaticID.end() ? m_nPostCount : m_vecStatic[it - m_vecStaticID.begin()].nStart;
    return {0, nStart};
}

// Finds the text as a phrase. Results keep the position of the first word, so word i must stand
// exactly i places after it. A vecResult that is not empty on entry limits the search to its
// entries' documents. Dropped entries stay in the vector with document id -1.
bool CIndexer::Find(const char* sText, std::vector<tINDEX_STRUCTURE>& vecResult)
{
    if (!m_bStatic) return false;
    const int n = SegmentIDs(sText);
    for (int i = 0; i < n; ++i) {
        const int32_t nID = m_pIDs[i];
        const tINDEX_STRUCTURE* pList = GetPostList(nID);
        const int32_t nCount = pList ? GetDF(nID) : 0;
        if (i == 0)
            Conversion(pList, nCount, vecResult);
        else
            InterSection(pList, nCount, vecResult, i, false, false);
    }
    return true;
}

// Starts a result from a list, or narrows an existing one by document. When narrowing, positions
// are replaced by the new word's, so that later distances are counted from it. Returns the length
// of the list, not of the result.
int32_t CIndexer::Conversion(const tINDEX_STRUCTURE* pList, int32_t nCount, std::vector<tINDEX_STRUCTURE>& vecResult)
{
    if (!vecResult.empty())
        InterSection(pList, nCount, vecResult, 0, true, true);
    else if (pList && nCount > 0)
        vecResult.assign(pList, pList + nCount);
    return nCount;
}

// Pairs postings of two sorted lists where b lies in the same document at least nDistance after a,
// and writes out the a of each pair. A posting is used at most once, so pOut needs room for the
// shorter list. With a at 2 and 10, b at 3 and 5 and distance 1, a at 2 pairs with 3 and a at 10
// finds nothing.
int32_t CIndexer::InterSection(const tINDEX_STRUCTURE* pA, int32_t nA, int32_t nDistance, const tINDEX_STRUCTURE* pB,
                               int32_t nB, tINDEX_STRUCTURE* pOut)
{
    int32_t i = 0, j = 0, nOut = 0;
    while (i < nA && j < nB) {
        const tINDEX_STRUCTURE& a = pA[i];
        const tINDEX_STRUCTURE& b = pB[j];
        if (a.nDocID == b.nDocID && b.nPos >= a.nPos + nDistance) {
            pOut[nOut++] = a;
            ++i;
            ++j;
        } else if (b.nDocID <= a.nDocID) {
            // Also taken when b is in the same document but too early: it would be too early for
            // the later postings of a as well.
            ++j;
        } else {
            ++i;
        }
    }
    return nOut;
}

int32_t CIndexer::InterSection(const tID_INDEX_STATIC& a, int32_t nDistance, const tID_INDEX_STATIC& b,
                               std::vector<tINDEX_STRUCTURE>& vecOut) const
{
    vecOut.clear();
    auto valid = [&](const tID_INDEX_STATIC& e) {
        return e.nCount > 0 && e.nStart >= 0 && e.nStart <= m_nPostCount - e.nCount;
    };
    // Entries come from the caller, so their range is checked against this index before it is
    // turned into pointers.
    if (!m_bStatic || !valid(a) || !valid(b)) return 0;
    vecOut.resize(static_cast<size_t>(std::min(a.nCount, b.nCount)));
    const int32_t n = InterSection(m_vecPostList.data() + a.nStart, a.nCount, nDistance,
                                   m_vecPostList.data() + b.nStart, b.nCount, vecOut.data());
    vecOut.resize(static_cast<size_t>(n));
    return n;
}

// An id in range but without postings arrives as an entry with count 0 and so also gives an empty
// result.
int32_t CIndexer::InterSection(int32_t nIDA, int32_t nDistance, int32_t nIDB,
                               std::vector<tINDEX_STRUCTURE>& vecOut) const
{
    vecOut.clear();
    if (nIDA < 0 || nIDA >= m_IDCount || nIDB < 0 || nIDB >= m_IDCount) return 0;
    return InterSection(GetStaticEntry(nIDA), nDistance, GetStaticEntry(nIDB), vecOut);
}

// Narrows vecResult in place and returns how many entries it marked, not how many remain. Without
// bDocOnly a posting must stand exactly nDistance after the result: for a result at 4 and distance
// 1, a posting at 3 is passed over and one at 5 matches.
int32_t CIndexer::InterSection(const tINDEX_STRUCTURE* pA, int32_t nA, std::vector<tINDEX_STRUCTURE>& vecResult,
                               int32_t nDistance, bool bDocOnly, bool bUpdatePos)
{
    int32_t i = 0, nMarks = 0;
    size_t j = 0;
    while (i < nA && j < vecResult.size()) {
        tINDEX_STRUCTURE& r = vecResult[j];
        // Entries marked by an earlier round are skipped and not counted again.
        if (r.nDocID == -1) {
            ++j;
            continue;
        }
        const tINDEX_STRUCTURE& a = pA[i];
        const bool bSameDoc = a.nDocID == r.nDocID;
        if (a.nDocID < r.nDocID || (!bDocOnly && bSameDoc && a.nPos < r.nPos + nDistance)) {
            ++i;
        } else if (r.nDocID < a.nDocID || (!bDocOnly && bSameDoc && a.nPos > r.nPos + nDistance)) {
            r.nDocID = -1;
            ++nMarks;
            ++j;
        } else {
            // A match uses up both the posting and the result, so two results in one document need
            // two postings to survive.
            if (bUpdatePos) r.nPos = a.nPos;
            ++i;
            ++j;
        }
    }
    // The list has run out, so the remaining results cannot match. A null list with count 0 comes
    // straight here and marks whatever was not marked before.
    for (; j < vecResult.size(); ++j) {
        vecResult[j].nDocID = -1;
        ++nMarks;
    }
    return nMarks;
}

// Merges two lists sorted by document into one entry per document. Results (1,4), (3,0) and a list
// (1,9), (2,7) give (1,4), (2,7), (3,0): on a tie the result goes first and keeps its position.
// Marked results are dropped on the way.
int32_t CIndexer::Union(std::vector<tINDEX_STRUCTURE>& vecResult, const tINDEX_STRUCTURE* pList, int32_t nCount)
{
    std::vector<tINDEX_STRUCTURE> vecMerged;
    vecMerged.reserve(vecResult.size() + static_cast<size_t>(std::max(nCount, 0)) + 100);
    size_t j = 0;
    int32_t i = 0;
    auto append = [&](const tINDEX_STRUCTURE& p) {
        if (p.nDocID == -1) return;
        if (vecMerged.empty() || vecMerged.back().nDocID != p.nDocID) vecMerged.push_back(p);
    };
    while (j < vecResult.size() || i < nCount) {
        if (i >= nCount || (j < vecResult.size() && vecResult[j].nDocID <= pList[i].nDocID))
            append(vecResult[j++]);
        else
            append(pList[i++]);
    }
    vecResult.swap(vecMerged);
    return static_cast<int32_t>(vecResult.size());
}

// Replaces this index by the blocks' union. A term's lists are joined in block order without
// sorting, so the blocks must come in ascending document order. This object must not be one of
// them, as it is emptied before they are read.
void CIndexer::MergeBlocks(const std::vector<const CIndexer*>& vecBlocks)
{
    // Every block is static; its ids are increasing, so the union of their
    // ids is made by one sort of the concatenation.
    std::vector<int32_t> vecIDs;
    int64_t nTotal = 0;
    int32_t nIDCount = m_IDCount;
    for (const CIndexer* pBlock : vecBlocks) {
        vecIDs.insert(vecIDs.end(), pBlock->m_vecStaticID.begin(), pBlock->m_vecStaticID.end());
        nTotal += pBlock->m_nPostCount;
        nIDCount = std::max(nIDCount, pBlock->m_IDCount);
    }
    std::sort(vecIDs.begin(), vecIDs.end());
    vecIDs.erase(std::unique(vecIDs.begin(), vecIDs.end()), vecIDs.end());

    std::vector<tID_INDEX_DYNAMIC>().swap(m_vecDynamic);
    std::vector<int32_t>().swap(m_vecDynamicID);
    ClearStatic();
    m_vecPostList.reserve(static_cast<size_t>(std::min<int64_t>(nTotal, INT32_MAX)));
    m_vecStatic.reserve(vecIDs.size());
    for (int32_t id : vecIDs) {
        // An id with 2 postings in one block and 3 in the next gets one entry with count 5.
        tID_INDEX_STATIC entry{0, static_cast<int32_t>(m_vecPostList.size())};
        for (const CIndexer* pBlock : vecBlocks) {
            const int32_t k = pBlock->m_slots.Find(id);
            if (k < 0) continue;
            const tID_INDEX_STATIC& e = pBlock->m_vecStatic[k];
            const tINDEX_STRUCTURE* p = pBlock->m_vecPostList.data() + e.nStart;
            // Starts and counts are 32-bit, so a list that would take the total past INT32_MAX is
            // not added, nor are this id's lists in later blocks.
            if (m_vecPostList.size() + e.nCount > static_cast<size_t>(INT32_MAX)) break;
            m_vecPostList.insert(m_vecPostList.end(), p, p + e.nCount);
            entry.nCount += e.nCount;
        }
        m_vecStatic.push_back(entry);
    }
    // Waits until here because the loop above runs over vecIDs; IndexStatic below needs the ids in
    // place.
    m_vecStaticID.swap(vecIDs);
    m_IDCount = nIDCount;
    m_nPostCount = static_cast<int32_t>(m_vecPostList.size());
    IndexStatic();
    m_bStatic = true;
}
