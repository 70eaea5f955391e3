#ifndef QV_UTILITY_TRIE_H
#define QV_UTILITY_TRIE_H

// CTrie: the editable character trie of the user dictionary ("UserDict.pdat")
// and the keyword finder's word registry. Words are added and deleted one at
// a time; each has a handle (insertion number), a tag text and a count.
// Characters: a GBK pair is one code (lead x 256 + trail); one-byte codes
// fold ASCII capitals, so the trie ignores ASCII case.
//
// File: int32 item count (never 0), int32 deletions, int32 root index,
// int32 node count N, int32 capacity, then N nodes of 64 bytes.

#include <cstdint>
#include <string>
#include <vector>

class CBinReader;
class CBinWriter;
class CPDAT;

// One node, the same 64 bytes in memory and in the file.
struct trie_elem {
    uint32_t node;        // code of the edge into this node, 0 for the root
    int32_t child_count;
    int32_t children;     // first child, -1 when none
    int32_t handle;       // word id when a live word ends here, else -1
    char sPos[40];        // tag text, NUL-terminated
    int32_t nextNode;     // next sibling, -1 when none
    int32_t freq;         // times the word was added; 0 if never a word end
};
static_assert(sizeof(trie_elem) == 64, "trie_elem is the 64-byte file record");

// Node store; nodes are never freed, so an index stays valid, but addresses
// move when the store grows.
class CDynamicArry {
public:
    CDynamicArry();
    ~CDynamicArry();

    // Index of a fresh zeroed node, -1 when memory cannot be had.
    int NewElem();
    int GetElem(int iIndex, trie_elem*& pElem);
    // The node at a valid index (callers check the index first).
    const trie_elem& At(int iIndex) const { return m_pData[iIndex]; }
    trie_elem& At(int iIndex) { return m_pData[iIndex]; }
    bool ValidateIndex(int iIndex) const { return iIndex >= 0 && iIndex < m_nElemNum; }
    bool Empty() const { return m_nElemNum == 0; }
    bool Full() const { return m_nElemNum >= m_nTotalNum; }
    void GetBufPoint(void*& pBuf) { pBuf = m_pData.data(); }
    void GetBufSize(int& nSize) const { nSize = m_nElemNum * static_cast<int>(sizeof(trie_elem)); }
    void GetElemNum(int& nNum) const { nNum = m_nElemNum; }

    // Node count, capacity, nodes. 0 for a null stream or a failed write.
    int Save(CBinWriter* pWriter) const;
    // 0 for a null stream or counts the file cannot hold (capacity below the
    // node count, nodes beyond the file's end).
    int Load(CBinReader* pReader);

    static const int kGrowStep = 10000;
    static const int kFirstSize = 64;

private:
    std::vector<trie_elem> m_pData;
    int m_nElemNum = 0;
    int m_nTotalNum = 0;
};

class CTrie {
public:
    CTrie();
    virtual ~CTrie();
    CTrie(const CTrie&) = delete;
    CTrie& operator=(const CTrie&) = delete;

    enum { ADD_NEW = 1, ADD_EXISTING = 2, ADD_REFUSED = -1 };
    // Adds "word tag" (or, with bWholeWord, the whole text with tag "n").
    // ADD_NEW for a word that got a new handle, ADD_EXISTING for one added
    // before (a deleted word added again gets a new handle and also counts as
    // existing), ADD_REFUSED for an empty word, a text of 1024 bytes or more,
    // a tag of 40 bytes or more or no memory.
    int AddTrie(const char* sLine, bool bWholeWord = false);
    // Handle of the first blank-separated token, -1 when none.
    int Find(const char* sWordO) const;
    // Handle of exactly the first nLen bytes, -1 when absent or deleted.
    int Find(const char* sWord, int nLen) const;
    // The old handle, -1 when absent; node, tag and count stay.
    int DelTrie(const char* sWord);
    // Byte length of the longest word that begins the text (0 when none),
    // its handle (-1 when none) and its tag kept for GetPos; -1 when the trie
    // is empty or rtnHandle is null.
    int GetMaxWord(const char* sLine, int* rtnHandle);
    // The same walk without touching the trie: the tag of the match is
    // copied into sPos (nPosSize bytes, at most kPosSize), so readers may
    // share the trie.
    int GetMaxWord(const char* sLine, int* rtnHandle, char* sPos, int nPosSize) const;
    void GetPos(char* sPos, int nSize) const;
    // Count of the word (its handle into nHandle, its tag kept), -1 when absent.
    int GetFreq(const char* sWord, int& nHandle);
    int GetLowerBound() const { return m_nItemCount; }
    int GetWordNum() const { return m_nItemCount + 1; }

    bool Save(const char* sFileName) const;
    // False, trie kept, when the file cannot be read, its item count is 0 or
    // it is damaged (counts, node links or a cycle).
    bool Load(const char* sFileName);
    // Every live word "%s\t%s\n" (word, tag), depth first; 0 on failure.
    int Export(const char* sFile) const;
    // Adds the first token of each line (tag "n") unless present; returns
    // the item count. Handles keep counting from the words already present.
    int Import(const char* sFilename, CPDAT* pCoreDict = nullptr);

    static const int kMaxLine = 1024;
    static const int kPosSize = 40;

private:
    int FindNode(const char* sWord, int nLen) const;
    int FindChild(int nNode, uint32_t nCode) const;
    bool Validate(int nItemCount, int iHead, CDynamicArry& nodes, int& nMaxHandle) const;

    int m_nItemCount = 0;
    int m_nItemDelNum = 0;
    char m_sCurPos[kPosSize];
    CDynamicArry* m_pDynamicArry;
    int m_iHeadIndex = -1;
};

#endif
