/*
 * Keeps a dictionary of tagged words as a character tree and finds the longest word at the start
 * of a text. CTrie owns a CDynamicArry that holds the nodes in one block; nodes refer to each
 * other by index, with -1 for none, so the block can grow, be saved and be loaded without
 * adjusting links. AddTrie creates a word's path and gives its last node a handle, and the lookups
 * walk the same path through FindChild. A node with handle -1 is a mere prefix or a deleted word.
 * Load checks a file's nodes before they replace the current ones.
 */
#include "Utility/Trie.h"

#include <cstdio>
#include <cstring>

#include "Utility/BinaryFile.h"
#include "Utility/LexTable.h"
#include "Utility/StrUtility.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Start and length of the n-th (0-based) blank-separated token.
bool Token(const char* s, int n, const char*& pStart, int& nLen)
{
    while (true) {
        while (*s && IsBlank(*s)) ++s;
        if (!*s) return false;
        const char* p = s;
        while (*p && !IsBlank(*p)) ++p;
        if (n-- == 0) {
            pStart = s;
            nLen = static_cast<int>(p - s);
            return true;
        }
        s = p;
    }
}

// nLen must be below the size of sPos: the bytes cleared behind the tag are its terminating NUL.
// AddTrie refuses longer tags for that reason.
void SetTag(trie_elem& e, const char* sTag, size_t nLen)
{
    std::memset(e.sPos, 0, sizeof e.sPos);
    std::memcpy(e.sPos, sTag, nLen);
}

}  // namespace

// ---- CDynamicArry ----

// A store starts small: short-lived tries of a few words (the words of one
// segmentation call) are built often, and a step of zeroed nodes each time
// cost more than the segmentation itself.
CDynamicArry::CDynamicArry() : m_pData(kFirstSize), m_nTotalNum(kFirstSize)
{
    std::memset(m_pData.data(), 0, m_pData.size() * sizeof(trie_elem));
}

CDynamicArry::~CDynamicArry() = default;

// Returns the index of the new node, or -1 when memory runs out; the store is then unchanged, as
// the counts move after the resize. Growth may move the block, so references and pointers to nodes
// taken before this call are no longer valid.
int CDynamicArry::NewElem()
{
    if (Full()) {
        try {
            m_pData.resize(static_cast<size_t>(m_nTotalNum) + kGrowStep);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        std::memset(m_pData.data() + m_nTotalNum, 0, kGrowStep * sizeof(trie_elem));
        m_nTotalNum += kGrowStep;
    }
    return m_nElemNum++;
}

// The pointer handed out holds until the store next grows or is loaded; keep the index for longer
// use.
int CDynamicArry::GetElem(int iIndex, trie_elem*& pElem)
{
    if (!ValidateIndex(iIndex)) return 0;
    pElem = &m_pData[iIndex];
    return 1;
}

// Writes both counts but just the nodes in use; Load recreates the free ones as zeros.
int CDynamicArry::Save(CBinWriter* pWriter) const
{
    if (!pWriter) return 0;
    bool bOk = pWriter->Write<int32_t>(m_nElemNum) && pWriter->Write<int32_t>(m_nTotalNum) &&
               pWriter->WriteArray(m_pData.data(), m_nElemNum);
    return bOk ? 1 : 0;
}

int CDynamicArry::Load(CBinReader* pReader)
{
    if (!pReader) return 0;
    int32_t nElem = 0, nTotal = 0;
    if (!pReader->Read(nElem) || !pReader->Read(nTotal)) return 0;
    // The node count is held against the bytes left in the file before anything is allocated, so a
    // damaged count cannot ask for a huge block.
    if (nElem < 0 || nTotal < nElem || static_cast<size_t>(nElem) > pReader->Left() / sizeof(trie_elem))
        return 0;
    // A capacity far beyond the nodes would only cost memory; growth never
    // leaves more than one step free.
    if (nTotal > nElem + kGrowStep) nTotal = nElem + kGrowStep;
    std::vector<trie_elem> nodes;
    if (!pReader->ReadArray(nodes, nElem)) return 0;
    trie_elem zero;
    std::memset(&zero, 0, sizeof zero);
    nodes.resize(nTotal, zero);
    // Swapped in after every read has succeeded, so a failed load leaves the old nodes in place.
    m_pData.swap(nodes);
    m_nElemNum = nElem;
    m_nTotalNum = nTotal;
    return 1;
}

// ---- CTrie ----

CTrie::CTrie() : m_pDynamicArry(new CDynamicArry)
{
    std::memset(m_sCurPos, 0, sizeof m_sCurPos);
}

CTrie::~CTrie()
{
    delete m_pDynamicArry;
}

// children is the first child and nextNode links its siblings, so the cost grows with the number
// of children of the node.
int CTrie::FindChild(int nNode, uint32_t nCode) const
{
    for (int c = m_pDynamicArry->At(nNode).children; c != -1; c = m_pDynamicArry->At(c).nextNode)
        if (m_pDynamicArry->At(c).node == nCode) return c;
    return -1;
}

// With bWholeWord the whole line is the word, blanks included, and its tag is "n"; otherwise the
// first token is the word and the second its tag. When memory runs out midway, the nodes already
// made stay with handle -1, so lookups do not report them as words.
int CTrie::AddTrie(const char* sLine, bool bWholeWord)
{
    if (!sLine || std::strlen(sLine) >= static_cast<size_t>(kMaxLine)) return ADD_REFUSED;
    const char* pWord = sLine;
    int nWordLen = static_cast<int>(std::strlen(sLine));
    const char* pTag = "";
    int nTagLen = 0;
    if (!bWholeWord) {
        if (!Token(sLine, 0, pWord, nWordLen)) return ADD_REFUSED;
        if (!Token(sLine, 1, pTag, nTagLen)) nTagLen = 0;
    }
    if (nTagLen >= kPosSize) return ADD_REFUSED;
    if (nTagLen == 0) {
        pTag = "n";
        nTagLen = 1;
    }
    // The next handle must still be an int.
    if (nWordLen == 0 || m_nItemCount == INT32_MAX) return ADD_REFUSED;
    if (m_iHeadIndex == -1) {
        int nRoot = m_pDynamicArry->NewElem();
        if (nRoot < 0) return ADD_REFUSED;
        trie_elem& root = m_pDynamicArry->At(nRoot);
        root.node = 0;
        root.child_count = 0;
        // The links need an explicit -1, because 0 from the cleared memory would be a valid node
        // index.
        root.children = root.nextNode = root.handle = -1;
        m_iHeadIndex = nRoot;
    }

    int nCur = m_iHeadIndex;
    for (int i = 0; i < nWordLen;) {
        // GetCharCode moves i past the character, so the test for the last one has to follow it.
        // Single bytes come back lowered, which makes "AB" and "ab" the same word.
        uint32_t nCode = static_cast<uint32_t>(GetCharCode(pWord, i, nWordLen));
        const bool bLast = i >= nWordLen;
        int nChild = FindChild(nCur, nCode);
        if (nChild == -1) {
            nChild = m_pDynamicArry->NewElem();
            if (nChild < 0) return ADD_REFUSED;
            // NewElem may have moved the nodes: take references only now.
            trie_elem& e = m_pDynamicArry->At(nChild);
            e.node = nCode;
            e.child_count = 0;
            e.children = e.nextNode = -1;
            e.handle = -1;
            if (bLast) {
                e.handle = m_nItemCount++;
                SetTag(e, pTag, nTagLen);
                e.freq = 1;
            }
            trie_elem& parent = m_pDynamicArry->At(nCur);
            if (parent.children == -1) {
                parent.children = nChild;
            } else {
                // The new node goes to the end of the sibling chain, which gives Export its
                // creation order.
                int nSibling = parent.children;
                while (m_pDynamicArry->At(nSibling).nextNode != -1) nSibling = m_pDynamicArry->At(nSibling).nextNode;
                m_pDynamicArry->At(nSibling).nextNode = nChild;
            }
            if (parent.child_count < INT32_MAX) ++parent.child_count;
        } else if (bLast) {
            trie_elem& e = m_pDynamicArry->At(nChild);
            // The node was a prefix so far, or its word was deleted; either way it takes the next
            // unused handle. After "ab" (handle 0), adding "a" finds its node with freq 0 and
            // gives it handle 1.
            if (e.freq == 0 || e.handle == -1) e.handle = m_nItemCount++;
            SetTag(e, pTag, nTagLen);
            if (e.freq < INT32_MAX) ++e.freq;
        }
        nCur = nChild;
    }
    // A word's first addition leaves freq at 1, a second raises it to 2. DelTrie does not reset
    // freq, so a word deleted and added again counts as existing.
    return m_pDynamicArry->At(nCur).freq >= 2 ? ADD_EXISTING : ADD_NEW;
}

// Returns the node even if it is just a prefix of some word, so callers must still check its
// handle.
int CTrie::FindNode(const char* sWord, int nLen) const
{
    if (!sWord || nLen <= 0 || m_iHeadIndex == -1) return -1;
    int nCur = m_iHeadIndex;
    for (int i = 0; i < nLen && nCur != -1;) nCur = FindChild(nCur, static_cast<uint32_t>(GetCharCode(sWord, i, nLen)));
    return nCur;
}

int CTrie::Find(const char* sWord, int nLen) const
{
    int nNode = FindNode(sWord, nLen);
    return nNode == -1 ? -1 : m_pDynamicArry->At(nNode).handle;
}

// Looks up the first token alone: "ab cd" searches for "ab". A word that contains blanks needs the
// overload with a length.
int CTrie::Find(const char* sWordO) const
{
    if (!sWordO || std::strlen(sWordO) >= static_cast<size_t>(kMaxLine)) return -1;
    const char* pWord = nullptr;
    int nLen = 0;
    if (!Token(sWordO, 0, pWord, nLen)) return -1;
    return Find(pWord, nLen);
}

// The node stays, since longer words may run through it; just the handle is taken away.
// m_nItemCount does not go down, so the old handle is not given to another word.
int CTrie::DelTrie(const char* sWord)
{
    int nNode = sWord ? FindNode(sWord, static_cast<int>(std::strlen(sWord))) : -1;
    if (nNode == -1) return -1;
    trie_elem& e = m_pDynamicArry->At(nNode);
    if (e.handle == -1) return -1;
    int nOld = e.handle;
    e.handle = -1;
    if (m_nItemDelNum < INT32_MAX) ++m_nItemDelNum;
    return nOld;
}

// Leaves the word's tag in m_sCurPos for GetPos. When no word matches, the tag of an earlier call
// remains there.
int CTrie::GetMaxWord(const char* sLine, int* rtnHandle)
{
    return GetMaxWord(sLine, rtnHandle, m_sCurPos, kPosSize);
}

// Returns the word's length in bytes, 0 when no word starts here, or -1 without a root or
// rtnHandle. The walk goes on past a word in case a longer one follows: with "ab" and "abcd"
// stored, "abcx" notes length 2 at 'b', finds no child for 'x' and returns 2. This overload
// changes no member.
int CTrie::GetMaxWord(const char* sLine, int* rtnHandle, char* sPos, int nPosSize) const
{
    if (!rtnHandle || m_iHeadIndex == -1) return -1;
    *rtnHandle = -1;
    if (!sLine) return 0;
    // No word is longer than a line AddTrie takes, so the walk reads at most
    // that many bytes, and stops at the NUL without measuring the text first.
    const int nLimit = kMaxLine + 1;
    int nCur = m_iHeadIndex, nResult = 0;
    for (int i = 0; i < nLimit && sLine[i];) {
        // Offers GetCharCode the next byte as well, unless that is the NUL or lies beyond the
        // limit.
        const int nSize = (i + 1 < nLimit && sLine[i + 1]) ? i + 2 : i + 1;
        nCur = FindChild(nCur, static_cast<uint32_t>(GetCharCode(sLine, i, nSize)));
        if (nCur == -1) break;
        const trie_elem& e = m_pDynamicArry->At(nCur);
        if (e.handle != -1) {
            nResult = i;
            *rtnHandle = e.handle;
            // A buffer shorter than kPosSize gets the first nPosSize bytes, with no NUL added if
            // the tag fills them.
            if (sPos && nPosSize > 0) std::memcpy(sPos, e.sPos, nPosSize < kPosSize ? nPosSize : kPosSize);
        }
    }
    return nResult;
}

void CTrie::GetPos(char* sPos, int nSize) const
{
    if (!sPos || nSize <= 0) return;
    std::memcpy(sPos, m_sCurPos, nSize < kPosSize ? nSize : kPosSize);
}

// Tell a missing word by the result -1, not by nHandle: its 0 is also the handle of the first word
// added. Success replaces the tag that GetPos returns.
int CTrie::GetFreq(const char* sWord, int& nHandle)
{
    nHandle = 0;
    int nNode = sWord ? FindNode(sWord, static_cast<int>(std::strlen(sWord))) : -1;
    if (nNode == -1) return -1;
    const trie_elem& e = m_pDynamicArry->At(nNode);
    if (e.handle == -1) return -1;
    nHandle = e.handle;
    std::memcpy(m_sCurPos, e.sPos, sizeof m_sCurPos);
    return e.freq;
}

// The order of count, deletions, root and nodes is the one Load reads. A trie that has not been
// given any word is not written.
bool CTrie::Save(const char* sFileName) const
{
    if (m_nItemCount == 0) return false;
    CBinWriter writer;
    if (!writer.Open(sFileName)) return false;
    writer.Write<int32_t>(m_nItemCount);
    writer.Write<int32_t>(m_nItemDelNum);
    writer.Write<int32_t>(m_iHeadIndex);
    if (!m_pDynamicArry->Save(&writer)) return false;
    return writer.Commit();
}

// Walks from the root with its own stack, using depth both as the level and, while -1, as the mark
// of an unvisited node. A second visit means a cycle or a shared child and fails. nMaxHandle
// receives the highest handle met.
bool CTrie::Validate(int nItemCount, int iHead, CDynamicArry& nodes, int& nMaxHandle) const
{
    int nNum = 0;
    nodes.GetElemNum(nNum);
    nMaxHandle = -1;
    if (nNum == 0) return iHead == -1;
    if (!nodes.ValidateIndex(iHead)) return false;
    // Every node is reached at most once from the root, so lookups and
    // exports terminate; words are shorter than a line, so depth is bounded.
    std::vector<int> depth(nNum, -1);
    std::vector<int> stack{iHead};
    depth[iHead] = 0;
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        trie_elem& e = nodes.At(n);
        // Forces an end on a tag read from the file, because Export prints it as a C string.
        e.sPos[kPosSize - 1] = 0;
        if (e.handle < -1) return false;
        if (e.handle > nMaxHandle) nMaxHandle = e.handle;
        for (int c = e.children; c != -1; c = nodes.At(c).nextNode) {
            if (!nodes.ValidateIndex(c) || depth[c] != -1 || depth[n] >= kMaxLine) return false;
            depth[c] = depth[n] + 1;
            stack.push_back(c);
        }
    }
    return nItemCount > 0;
}

bool CTrie::Load(const char* sFileName)
{
    CBinReader reader;
    if (!reader.Open(sFileName)) return false;
    int32_t nItemCount = 0, nDelNum = 0, iHead = -1;
    if (!reader.Read(nItemCount) || !reader.Read(nDelNum) || !reader.Read(iHead))
        return LexTableFail("Damaged user dictionary", sFileName);
    if (nItemCount == 0) return false;
    CDynamicArry* pNodes = new CDynamicArry;
    int nMaxHandle = -1;
    // AtEnd refuses bytes left over after the nodes. A highest handle of INT32_MAX is refused
    // because the next one, computed below, would overflow.
    if (nItemCount < 0 || nDelNum < 0 || !pNodes->Load(&reader) || !reader.AtEnd() ||
        !Validate(nItemCount, iHead, *pNodes, nMaxHandle) || nMaxHandle == INT32_MAX) {
        delete pNodes;
        return LexTableFail("Damaged user dictionary", sFileName);
    }
    delete m_pDynamicArry;
    m_pDynamicArry = pNodes;
    // New words must never reuse a handle already in the file.
    m_nItemCount = nItemCount > nMaxHandle ? nItemCount : nMaxHandle + 1;
    m_nItemDelNum = nDelNum;
    m_iHeadIndex = iHead;
    return true;
}

int CTrie::Export(const char* sFile) const
{
    if (!sFile || m_iHeadIndex == -1) return 0;
    int nNum = 0, nLive = 0;
    m_pDynamicArry->GetElemNum(nNum);
    // Counted before the file is opened, so a trie without live words does not overwrite an
    // existing one.
    for (int n = 0; n < nNum; ++n)
        if (n != m_iHeadIndex && m_pDynamicArry->At(n).handle != -1) ++nLive;
    if (nLive == 0) return 0;
    FILE* fp = std::fopen(sFile, "wt");
    if (!fp) return 0;
    // Depth first, a word before its continuations, siblings in creation
    // order. One level per depth: the next sibling to visit and the length of
    // the word prefix shared by that level.
    struct Level {
        int nNext;
        size_t nPrefix;
    };
    std::vector<Level> stack{{m_pDynamicArry->At(m_iHeadIndex).children, 0}};
    std::string sWord;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.nNext == -1) {
            stack.pop_back();
            continue;
        }
        const trie_elem& e = m_pDynamicArry->At(level.nNext);
        // Moved on before the push_back below, which may relocate the stack and leave level
        // dangling.
        level.nNext = e.nextNode;
        sWord.resize(level.nPrefix);
        // A two-byte character is stored as lead * 256 + trail: code 0xB0A1 is written as the
        // bytes B0 and A1.
        if (e.node >= 256) sWord += static_cast<char>(e.node >> 8);
        sWord += static_cast<char>(e.node & 0xFF);
        if (e.handle != -1) std::fprintf(fp, "%s\t%s\n", sWord.c_str(), e.sPos);
        // A leaf pushes -1 as its first child, and the next round pops that level again.
        stack.push_back({e.children, sWord.size()});
    }
    bool bOk = !std::ferror(fp);
    // fclose writes out what is still buffered, so its failure counts as a failed export too.
    return (std::fclose(fp) == 0) && bOk ? 1 : 0;
}

// Takes the first token of each line and ignores the rest, so imported words get the tag "n"
// whatever a second column says. Returns m_nItemCount, which also covers words added earlier or
// deleted since, not the number imported.
int CTrie::Import(const char* sFilename, CPDAT*)
{
    FILE* fp = sFilename ? std::fopen(sFilename, "rb") : nullptr;
    if (!fp) return 0;
    char sLine[3072];
    while (std::fgets(sLine, sizeof sLine, fp)) {
        const char* pWord = nullptr;
        int nLen = 0;
        if (!Token(sLine, 0, pWord, nLen) || nLen >= kMaxLine) continue;
        std::string sWord(pWord, nLen);
        // Words already present are skipped, which keeps their tag and freq; a deleted one comes
        // back under a new handle.
        if (Find(sWord.c_str(), nLen) == -1) AddTrie(sWord.c_str(), true);
    }
    std::fclose(fp);
    return m_nItemCount;
}
