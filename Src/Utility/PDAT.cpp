/*
 * Builds, saves, loads and queries a double-array trie that maps words to integer ids. Words first
 * enter a linked build tree; completing the dictionary ranks the character codes by frequency,
 * packs the tree into the state array m_pData and frees the tree. A look-up then moves from state
 * to state by adding a character's trie code to the current base, and goes on only if the new
 * state's check names the state it came from. The calls for a build are therefore init, add words,
 * complete, and then look up or save; loading a file fills the state array directly. The import
 * helpers at the end turn the lines of a text list into entries for such a build.
 */
#include "Utility/PDAT.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <queue>

#include "CodeTrans/CodeTrans.h"
#include "Utility/BinaryFile.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/Progress.h"

namespace {

const size_t kCharCodes = 65536;
// A check of -1 matches no walk: walks start with a previous state of -2 and go on with state
// numbers from 0 up.
const CPDAT::state kFreeState = {-1, -1, -1};

bool IsBlankCode(int nCode) { return nCode == 32 || nCode == 9 || nCode == 13 || nCode == 10; }

bool IsDoubleByteSeparator(int nCode)
{
    switch (nCode) {
    case 0xA3DC: case 0xA3FC: case 0xA3AC: case 0xA3AE: case 0xA1A3:
    case 0xA1A2: case 0xA3AD: case 0xA1AA: case 0xAAA4:
        return true;
    default:
        return false;
    }
}

bool IsSingleByteSeparator(unsigned char c)
{
    // strchr also finds the terminating NUL of its string, so without the first test a zero byte
    // would count as a separator.
    return c != 0 && std::strchr(" \t\r\n,/_", c) != nullptr;
}

// Which states are free: a union-find "next free index" for jumps and a
// bitset (1 = free) to test 64 candidate bases at once. Indices past the
// end are free. A state is free until its check is set.
class CFreeSlots {
public:
    // Returns the smallest free index that is not below x. The first loop follows the links to the
    // end of the chain; the second points the visited entries straight at that end, so later calls
    // over the same taken run are short.
    int Find(int x)
    {
        Ensure(x);
        int r = x;
        while (m_next[r] != r) {
            Ensure(m_next[r]);
            r = m_next[r];
        }
        while (m_next[x] != r) {
            int n = m_next[x];
            m_next[x] = r;
            x = n;
        }
        return r;
    }
    void Take(int x)
    {
        // The link written next points at x + 1, so that entry has to exist too.
        Ensure(x + 1);
        m_next[x] = x + 1;
        m_bits[(size_t)x >> 6] &= ~(1ULL << (x & 63));
    }
    // Bit i tells whether state pos + i is free.
    uint64_t Free64(int64_t pos) const
    {
        // The 64 bits may straddle two words: pos = 70 gives word 1 and shift 6, so 58 bits come
        // from word 1 and the upper 6 from word 2. With shift 0 the second word is left out,
        // because shifting a 64-bit value by 64 is undefined.
        size_t w = (size_t)pos >> 6;
        unsigned nShift = (unsigned)(pos & 63);
        uint64_t lo = Word(w) >> nShift;
        if (nShift) lo |= Word(w + 1) << (64 - nShift);
        return lo;
    }

private:
    uint64_t Word(size_t w) const { return w < m_bits.size() ? m_bits[w] : ~0ULL; }
    void Ensure(int x)
    {
        if ((size_t)x < m_next.size()) return;
        size_t nOld = m_next.size();
        size_t nNew = std::max((size_t)x + 1, nOld * 2 + 1024);
        // Rounding up to a multiple of 64 makes m_next and m_bits cover exactly the same indices.
        // The first call with a small x yields 1024 links and 16 words.
        nNew = (nNew + 63) & ~(size_t)63;
        m_next.resize(nNew);
        // New entries point at themselves, which is how Find recognises a free index.
        std::iota(m_next.begin() + nOld, m_next.end(), (int)nOld);
        m_bits.resize(nNew / 64, ~0ULL);
    }
    std::vector<int> m_next;
    std::vector<uint64_t> m_bits;
};

}  // namespace

CPDAT::CPDAT(int nMode) : m_charset(kCharCodes, -1), m_nMode(nMode)
{
    AddWordInit();
}

CPDAT::~CPDAT() { std::free(m_sResult); }

int CPDAT::GetLowerBound() { return m_nLowerBound; }

int CPDAT::AddTrie(const char*) { return 1; }

void CPDAT::GetPos(char*, int) {}

// Starts a fresh build tree holding only the root. The packed states and m_charset are left alone,
// so look-ups still answer from the previous dictionary until AddWordComplete replaces them.
int CPDAT::AddWordInit()
{
    m_word_trie.assign(1, trie_elem());
    m_word_trie[0].check = 0;
    m_childIndex.clear();
    m_freq.assign(kCharCodes, 0);
    m_nItemCount = 0;
    m_bWordAddCompleted = false;
    return 1;
}

namespace {

// Whether byte j belongs to a text of nLen bytes; nLen < 0: a NUL-terminated
// text read from its start, whose bytes before j are known not to be NUL.
inline bool HasByte(const unsigned char* p, int j, int nLen) { return nLen < 0 ? p[j] != 0 : j < nLen; }

}  // namespace

bool CPDAT::IsSeparator(const unsigned char* p, int i, int nLen, int* pLen) const
{
    // A byte with the high bit set but no byte after it is read as a single byte, the same rule by
    // which GetTextCharCode splits characters.
    if ((p[i] & 0x80) && HasByte(p, i + 1, nLen)) {
        *pLen = 2;
        return IsDoubleByteSeparator(p[i] * 256 + p[i + 1]);
    }
    *pLen = 1;
    return IsSingleByteSeparator(p[i]);
}

int CPDAT::GetTextCharCode(const char* sText, int i, int nLen, int* pCharLen) const
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sText);
    int nCode, k;
    if ((p[i] & 0x80) && HasByte(p, i + 1, nLen)) {
        nCode = p[i] * 256 + p[i + 1];
        k = 2;
    } else {
        nCode = p[i];
        k = 1;
    }
    // The folds give several spellings one code, so a word and a text that differ only in these
    // forms follow the same path. For example, 0xA3B5 becomes '0' + 5 = '5', and both 0xA3C1 and
    // 0xA3E1 become 'a'.
    if (m_nMode == MODE_NORMALISED) {
        if (nCode == 0xA3A8 || nCode == 0xA1BE) {
            nCode = '(';
        } else if (nCode == 0xA3A9 || nCode == 0xA1BF) {
            nCode = ')';
        } else if (nCode == 0xA1B0 || nCode == 0xA1B1 || nCode == 0xA1AE || nCode == 0xA3A7) {
            nCode = '"';
        } else if (nCode >= 0xA3B0 && nCode <= 0xA3B9) {
            nCode = '0' + (nCode - 0xA3B0);
        } else if (nCode >= 0xA3C1 && nCode <= 0xA3DA) {
            nCode = 'a' + (nCode - 0xA3C1);
        } else if (nCode >= 0xA3E1 && nCode <= 0xA3FA) {
            nCode = 'a' + (nCode - 0xA3E1);
        } else if (k == 2 ? IsDoubleByteSeparator(nCode) : IsSingleByteSeparator((unsigned char)nCode)) {
            // A run of separators reads as one tab.
            int j = i, nRun = 0, nOne = 0;
            // Single-byte and double-byte separators may mix in one run. For "a, b" read at offset
            // 1, the comma and the blank give code 9 with length 2, so the caller's next read
            // starts at 'b'.
            while (HasByte(p, j, nLen) && IsSeparator(p, j, nLen, &nOne)) {
                j += nOne;
                nRun += nOne;
            }
            nCode = 9;
            k = nRun;
        } else if (nCode >= 'A' && nCode <= 'Z') {
            nCode += 32;
        }
    }
    if (pCharLen) *pCharLen = k;
    return nCode;
}

int CPDAT::Locate(int nNode, uint32_t nCode) const
{
    auto it = m_childIndex.find(((uint64_t)nNode << 32) | nCode);
    return it == m_childIndex.end() ? -1 : it->second;
}

int CPDAT::AppendChild(int nNode, uint32_t nCode)
{
    int nChild = (int)m_word_trie.size();
    m_word_trie.emplace_back();
    m_word_trie[nChild].node = nCode;
    // This reference is taken only after emplace_back, which may move the nodes. Going through
    // last_child makes appending constant time and keeps siblings in order of first addition.
    trie_elem& parent = m_word_trie[nNode];
    if (parent.last_child < 0)
        parent.first_child = nChild;
    else
        m_word_trie[parent.last_child].next_sibling = nChild;
    parent.last_child = nChild;
    parent.child_count++;
    m_childIndex.emplace(((uint64_t)nNode << 32) | nCode, nChild);
    return nChild;
}

// Walks the build tree along sWord, adding missing nodes, and returns the id at the last
// character. A word already present keeps its old id and nHandle is ignored. With bSearch no node
// is added and an unknown word gives -1.
int CPDAT::BuildTRIE(const char* sWord, int nHandle, bool bCounting, bool bSearch)
{
    // The build tree is gone once the dictionary is completed.
    if (!sWord || m_word_trie.empty()) return -1;
    // A negative handle marks a node where no word ends, so it cannot be stored as an id.
    if (!bSearch && nHandle < 0) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sWord);
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
    const char* sText = reinterpret_cast<const char*>(p);
    int nLen = (int)std::strlen(sText);

    if (m_nMode == MODE_NORMALISED) {
        // Trailing separators are dropped before the walk, so that the last real character is the
        // one that receives the handle: "ab, " shrinks from 4 bytes to 3 and then to 2.
        while (nLen >= 2) {
            if (p[nLen - 1] < 0x80 && IsSingleByteSeparator(p[nLen - 1]))
                nLen -= 1;
            else if (IsDoubleByteSeparator(p[nLen - 2] * 256 + p[nLen - 1]))
                nLen -= 2;
            else
                break;
        }
    }

    int nNode = 0, nResult = -1;
    for (int i = 0; i < nLen;) {
        int k = 1;
        int nCode = GetCharCode(sText, i, nLen, &k);
        i += k;
        if (nCode == 9) continue;
        bool bLast = i >= nLen;
        m_freq[nCode]++;
        m_LowerChar = std::min(m_LowerChar, nCode);
        m_UpperChar = std::max(m_UpperChar, nCode);

        int nChild = Locate(nNode, (uint32_t)nCode);
        if (nChild < 0) {
            if (bSearch) return -1;
            nChild = AppendChild(nNode, (uint32_t)nCode);
        }
        // Taken after AppendChild, since growing the tree would invalidate an earlier reference.
        trie_elem& child = m_word_trie[nChild];
        if (bLast) {
            int h = child.handle;
            if (h >= 0) {
                if (bSearch) return h;
                // m_vecTermFreq is indexed by handle. That fits only if counted words get ids from
                // 0 in order of first addition, because a new word is simply appended below.
                // Negative counts belong to filter words and are not raised.
                if (bCounting && (size_t)h < m_vecTermFreq.size() && m_vecTermFreq[h].freq >= 0)
                    m_vecTermFreq[h].freq++;
                nResult = h;
            } else {
                if (bSearch) return -1;
                child.handle = nHandle;
                nResult = nHandle;
                m_nItemCount++;
                if (bCounting) m_vecTermFreq.emplace_back(std::string(sText));
            }
        } else if (bCounting && !bSearch) {
            int h = child.handle;
            // A filter word is a prefix of this one.
            if (h >= 0 && (size_t)h < m_vecTermFreq.size() && m_vecTermFreq[h].freq < 0) return -1;
        }
        nNode = nChild;
    }
    return nResult;
}

int CPDAT::AddWord(const char* sWord, bool bCounting)
{
    // The next id is the number of distinct words so far. A repeated word does not raise that
    // number, so ids given out this way stay dense.
    return BuildTRIE(sWord, (int)m_nItemCount, bCounting, false);
}

int CPDAT::AddWord(const char* sWord, int nHandle, bool bCounting)
{
    return BuildTRIE(sWord, nHandle, bCounting, false);
}

int CPDAT::AddFilterWord(const char* sWord)
{
    int h = AddWord(sWord, true);
    if (h >= 0 && (size_t)h < m_vecTermFreq.size()) m_vecTermFreq[h].freq = -1;
    return h;
}

int CPDAT::FindWord(const char* sWord) { return BuildTRIE(sWord, -1, false, true); }

// Gives each character code in use a dense trie code by rank: counts a:5, b:9, c:5 give b = 0, a =
// 1, c = 2. Frequent characters thus get small offsets from a base. With no words added,
// m_LowerChar lies above m_UpperChar and the map stays at -1.
void CPDAT::GetCharMap()
{
    m_charset.assign(kCharCodes, -1);
    m_charsetfreq.assign(kCharCodes, 0);
    std::vector<std::pair<int, int>> vecCodes;  // (count, code)
    for (int c = m_LowerChar; c <= m_UpperChar && c < (int)kCharCodes; c++)
        if (m_freq[c] >= 1) vecCodes.emplace_back(m_freq[c], c);
    // Most frequent first; equal counts by smaller code.
    std::sort(vecCodes.begin(), vecCodes.end(), [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (size_t i = 0; i < vecCodes.size(); i++) {
        int c = vecCodes[i].second;
        m_charset[c] = (int)i;
        m_charsetfreq[c] = vecCodes[i].first;
        m_freq[c] = -1;
    }
    m_charsetSize = (int)vecCodes.size();
}

// Packs the build tree into m_pData. For the single word "ab", 'a' has trie code 0 and 'b' has 1:
// 'a' sits at state 0, gets base 1, and 'b' lands at 1 + 1 = 2 with check 0 and base -2.
int CPDAT::AddWordComplete()
{
    // The tree is gone after the first completion, so a second call must not reach the code below.
    if (m_bWordAddCompleted) return 1;
    size_t nAlloc = std::max<size_t>(1, (size_t)(m_nItemCount * 1.5));
    m_pData.assign(nAlloc, kFreeState);
    m_nLowerBound = 0;
    GetCharMap();

    CFreeSlots free;
    // Reserves a state and raises the lower bound, but leaves base, check and handle to the
    // caller. It may resize m_pData, so references into that array must not be held across a call.
    auto place = [&](int nPos) {
        if ((size_t)nPos >= m_pData.size())
            m_pData.resize(std::max((size_t)nPos + 100, m_pData.size() + m_pData.size() / 2), kFreeState);
        free.Take(nPos);
        m_nLowerBound = std::max(m_nLowerBound, nPos);
    };

    // Work list ordered by (most children, earliest in list); the first
    // child of a placed node inherits its list key, later children are
    // appended with new keys. Childless nodes never enter it.
    struct Work {
        int nChildren;
        long long nKey;
        int nNode;
    };
    auto cmp = [](const Work& a, const Work& b) {
        return a.nChildren != b.nChildren ? a.nChildren < b.nChildren : a.nKey > b.nKey;
    };
    std::priority_queue<Work, std::vector<Work>, decltype(cmp)> work(cmp);
    long long nNextKey = 0;

    for (int c = m_word_trie[0].first_child; c >= 0; c = m_word_trie[c].next_sibling) {
        trie_elem& e = m_word_trie[c];
        // Root children sit at their own trie code, as if the root had base 0, and carry check -2.
        // These are the values every walk here starts with. Trie codes are distinct, so these
        // slots cannot collide, and they are taken before other nodes are placed.
        e.position = m_charset[e.node];
        place(e.position);
        m_pData[e.position].check = -2;
        if (e.child_count == 0) {
            // A childless node's base is its own index negated. IsLeaf recognises it by that, and
            // a walk can stop there.
            m_pData[e.position].base = -e.position;
            m_pData[e.position].handle = e.handle;
        } else {
            work.push({e.child_count, nNextKey, c});
        }
        nNextKey++;
    }

    std::vector<int> vecCodes;
    while (!work.empty()) {
        Work w = work.top();
        work.pop();
        trie_elem& e = m_word_trie[w.nNode];
        vecCodes.clear();
        for (int c = e.first_child; c >= 0; c = m_word_trie[c].next_sibling)
            vecCodes.push_back(m_charset[m_word_trie[c].node]);

        // Smallest b >= 1 whose child slots are all free (and, at a word
        // end, b differs from the node's own index). No b below the first
        // free slot of any child can fit; then 64 candidates are tested per
        // step, jumping over runs where the first child's slot is taken.
        bool bWordEnd = e.handle >= 0;
        int b = 1;
        // Find(1 + t) - t is the smallest base that gives child t a free slot, so the largest of
        // these is a lower bound for b. With slots 0 to 4 taken and child codes 0 and 3, the
        // values are 5 and 2, and the search starts at 5.
        for (int t : vecCodes) b = std::max(b, free.Find(1 + t) - t);
        for (;;) {
            uint64_t nMask = ~0ULL;
            for (int t : vecCodes) {
                // Bit i stands for the candidate b + i and survives only if that base leaves a
                // free slot for each child.
                nMask &= free.Free64((int64_t)b + t);
                if (!nMask) break;
            }
            // A word end with children whose base equalled its own index would look like a leaf,
            // and GetMaxWord would miss longer words. At position 7 with b = 5, bit 2 is cleared.
            // Other nodes need no such care, because GetMaxWord asks IsLeaf only after WordEnd.
            if (nMask && bWordEnd && e.position >= b && e.position - b < 64)
                nMask &= ~(1ULL << (e.position - b));
            if (nMask) {
                b += __builtin_ctzll(nMask);
                break;
            }
            b = std::max(b + 64, free.Find(b + 64 + vecCodes[0]) - vecCodes[0]);
        }

        if (bWordEnd) {
            // The sign tells the two kinds of inner node apart: negative where a word ends,
            // positive where one only passes through. This works because b is at least 1; WalkStep
            // takes the absolute value at word ends.
            m_pData[e.position].base = -b;
            m_pData[e.position].handle = e.handle;
        } else {
            m_pData[e.position].base = b;
        }
        bool bFirst = true;
        for (int c = e.first_child; c >= 0; c = m_word_trie[c].next_sibling) {
            trie_elem& ch = m_word_trie[c];
            ch.position = b + m_charset[ch.node];
            ch.check = e.position;
            place(ch.position);
            // The parent's state number is what Step compares, so a slot lying in another node's
            // range is not mistaken for a child.
            m_pData[ch.position].check = e.position;
            if (ch.child_count == 0) {
                m_pData[ch.position].base = -ch.position;
                m_pData[ch.position].handle = ch.handle;
            }
            long long nKey = bFirst ? w.nKey : nNextKey++;
            bFirst = false;
            if (ch.child_count > 0) work.push({ch.child_count, nKey, c});
        }
    }

    m_nLength = (int)m_pData.size();
    // Swapping with temporaries releases the memory, which clear() would not do. The empty tree
    // also makes later AddWord and FindWord calls return -1.
    std::vector<trie_elem>().swap(m_word_trie);
    std::unordered_map<uint64_t, int>().swap(m_childIndex);
    m_bWordAddCompleted = true;
    return 1;
}

int CPDAT::Find(const char* sWord)
{
    if (!sWord) return -1;
    return Find(sWord, (unsigned int)std::strlen(sWord));
}

int CPDAT::Find(const char* sWord, unsigned int nLength)
{
    if (!sWord || m_pData.empty()) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sWord);
    int64_t n = nLength;
    if (n > 2 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        n -= 3;
    }
    // One enclosing pair of quotes is ignored. A text of just two quotes becomes empty, s stays -1
    // and the result is -1.
    if (n >= 2 && p[0] == '"' && p[n - 1] == '"') {
        p++;
        n -= 2;
    }
    if (n > INT32_MAX) return -1;
    const char* sText = reinterpret_cast<const char*>(p);
    int nPrev = -2, nBase = 0, s = -1;
    bool bPrevBlank = false;
    for (int i = 0; i < (int)n;) {
        int k = 1;
        int nCode = GetCharCode(sText, i, (int)n, &k);
        i += k;
        if (IsBlankCode(nCode)) {
            // A run of blanks takes a single step with code 32, so "a  b" finds the word "a b".
            if (bPrevBlank) continue;
            nCode = 32;
            bPrevBlank = true;
        } else {
            bPrevBlank = false;
        }
        s = WalkStep(nBase, nPrev, TrieCode(nCode));
        if (s < 0) return -1;
    }
    // A positive base means the text is only a prefix of longer words. A state with no word keeps
    // the handle -1 it got from kFreeState.
    if (s < 0 || m_pData[s].base > 0) return -1;
    return m_pData[s].handle;
}

int CPDAT::GetMaxWord(const char* sText, int* pHandle, bool* pbBlank)
{
    if (pbBlank) *pbBlank = false;
    int nResult = 0, nId = -1;
    if (sText && !m_pData.empty()) {
        // The walk reads up to the NUL itself: no strlen over the rest of a
        // long text for every word looked up in it.
        int nPrev = -2, nBase = 0;
        bool bPrevBlank = false, bBlankSeen = false;
        for (int i = 0; sText[i];) {
            int k = 1;
            int nCode = GetCharCode(sText, i, -1, &k);
            i += k;
            if (IsBlankCode(nCode)) {
                bBlankSeen = true;
                if (bPrevBlank) continue;
                nCode = 32;
                bPrevBlank = true;
            } else {
                bPrevBlank = false;
            }
            int s = WalkStep(nBase, nPrev, TrieCode(nCode));
            if (s < 0) break;
            if (!WordEnd(s)) continue;
            nId = m_pData[s].handle;
            // Each word end overwrites the one before, so the longest match remains when the walk
            // stops: with "ab" and "abcd" known, "abcx" gives 2. Skipped blanks count in the
            // length, so "a  b" matching "a b" gives 4.
            nResult = i;
            if (bBlankSeen && pbBlank) *pbBlank = true;
            if (IsLeaf(s)) break;
        }
    }
    if (pHandle) *pHandle = nId;
    return nResult;
}

bool CPDAT::Save(const char* sFilename)
{
    if (!sFilename) return false;
    CBinWriter w;
    if (!w.Open(sFilename)) return false;
    // Only the states up to the lower bound are written; what m_pData holds beyond it is spare
    // room from growth.
    int32_t nLower = m_pData.empty() ? 0 : m_nLowerBound;
    w.WriteArray(m_charset.data(), kCharCodes);
    w.Write(nLower);
    w.Write((uint32_t)m_nItemCount);
    // A dictionary never built or loaded still writes one free state, so that
    // its file loads as an empty dictionary.
    if (m_pData.empty())
        w.Write(kFreeState);
    else
        w.WriteArray(m_pData.data(), (size_t)nLower + 1);
    w.Write((int32_t)m_nMode);
    return w.Commit();
}

bool CPDAT::Load(const char* sFilename)
{
    if (!sFilename) return false;
    std::string sName;
    if (GetAnsiFilename(sFilename, sName)) {
        g_sLastErrorMessage.SetWithHostText("Changed utf-8 file name ", sFilename);
        WriteLog(g_sLastErrorMessage.str());
    }
    CBinReader r;
    if (!r.Open(sName.c_str())) {
        FailWithHostText("Fail read file ", sFilename);
        return false;
    }

    // Everything is read into locals and swapped in after the checks, so a failed load leaves the
    // current dictionary as it was.
    std::vector<int32_t> vecCharset;
    std::vector<state> vecStates;
    int32_t nLower = -1, nMode = -1;
    uint32_t nCount = 0;
    // The order matters: nLower is known to be non-negative before it enters the size calculation,
    // and the remaining size must match exactly before the states are read. For nLower = 0, 12
    // bytes of state and 4 of mode must be left.
    bool bOk = r.ReadArray(vecCharset, kCharCodes) && r.Read(nLower) && r.Read(nCount) && nLower >= 0 &&
               r.Left() == ((size_t)nLower + 1) * sizeof(state) + sizeof(int32_t) &&
               r.ReadArray(vecStates, (size_t)nLower + 1) && r.Read(nMode) && nMode >= 0 && nMode <= 2 &&
               nCount <= (uint32_t)nLower + 1;
    // Every index a walk can compute must stay inside the states.
    for (size_t c = 0; bOk && c < kCharCodes; c++)
        bOk = vecCharset[c] >= -1 && vecCharset[c] < (int32_t)kCharCodes;
    for (size_t s = 0; bOk && s < vecStates.size(); s++) {
        const state& st = vecStates[s];
        // A leaf at the highest state has base -nLower, which sets the negative limit. The limit
        // is at least 1 so that the free state with base -1, saved for an empty dictionary, still
        // passes.
        bOk = st.base >= -std::max(nLower, 1) && st.base <= nLower && st.check >= -2 && st.check <= nLower && st.handle >= -1;
    }
    if (!bOk) {
        FailWithHostText("Invalid dictionary file ", sFilename);
        return false;
    }

    m_charset.swap(vecCharset);
    m_charsetSize = (int)std::count_if(m_charset.begin(), m_charset.end(), [](int32_t t) { return t >= 0; });
    m_pData.swap(vecStates);
    m_nLength = (int)m_pData.size();
    m_nLowerBound = nLower;
    m_nItemCount = nCount;
    m_nMode = nMode;
    return true;
}

int CPDAT::Import(const char* sFilename, CPDAT* pFilter)
{
    CDictListFiles files(sFilename, "_export.txt");
    // Returning before AddWordInit leaves the existing dictionary untouched when a file cannot be
    // opened.
    if (!files.IsOpen()) return 0;
    AddWordInit();
    char sLine[3072];
    std::string sEntry;
    while (std::fgets(sLine, sizeof(sLine), files.List())) {
        if (!GetDictListEntry(sLine, sEntry, m_nMode != MODE_BYTE)) continue;
        // The export file receives the entry before the filter is asked, so filtered words and
        // duplicates appear there too.
        WriteDictListEntry(files.Export(), sEntry);
        if (pFilter && pFilter->Find(sEntry.c_str()) >= 0) continue;
        AddWord(sEntry.c_str(), false);
        if (m_nItemCount % 100 == 0) ImportProgress("%u\t%s Completed!\r", m_nItemCount, sEntry.c_str());
    }
    AddWordComplete();
    return (int)m_nItemCount;
}

int CPDAT::Export(const char* sFilename)
{
    if (!sFilename) return 0;
    FILE* fp = std::fopen(sFilename, "wt");
    if (!fp) return 0;

    // Trie code -> character text.
    std::vector<std::string> vecChar(kCharCodes);
    for (size_t c = 0; c < kCharCodes; c++) {
        int t = m_charset[c];
        if (t < 0) continue;
        if (c == 0)
            vecChar[t].clear();
        else if (c < 256)
            vecChar[t] = std::string(1, (char)c);
        else
            vecChar[t] = std::string({(char)(c / 256), (char)(c % 256)});
    }
    auto charOf = [&](int64_t t) -> const std::string& {
        static const std::string sNone;
        return (t >= 0 && t < (int64_t)kCharCodes) ? vecChar[t] : sNone;
    };

    // Rebuilds each word backwards from its last state by following check to the parent, until a
    // negative check shows that a root child is reached.
    for (int s = 0; s <= m_nLowerBound && (size_t)s < m_pData.size(); s++) {
        if (!WordEnd(s) || m_pData[s].handle < 0) continue;
        std::string sWord;
        int nCur = s, nParent = m_pData[s].check;
        // A path is never longer than the number of states.
        for (int nSteps = 0; nParent >= 0 && nSteps <= m_nLowerBound; nSteps++) {
            // State number minus the parent's |base| gives back the trie code. In the "ab"
            // example, state 2 with parent base 1 gives code 1, which is 'b'.
            sWord.insert(0, charOf((int64_t)nCur - std::abs(m_pData[nParent].base)));
            nCur = nParent;
            nParent = m_pData[nCur].check;
        }
        // A root child's state number is itself the trie code, since the root's base counts as 0.
        sWord.insert(0, charOf(nCur));
        // The rebuilt word is looked up again as a check on the states. A mismatch is only logged;
        // the word is written all the same.
        if (Find(sWord.c_str()) != m_pData[s].handle) {
            // The word itself stays out of the log.
            char sMsg[96];
            std::snprintf(sMsg, sizeof(sMsg), "state %d id %d handle error", s, m_pData[s].handle);
            WriteLog(sMsg);
        }
        std::fprintf(fp, "%s\n", sWord.c_str());
    }
    // The error flag must be read while the stream is open. Below, fclose stands first in the
    // condition so that it runs even after a write error.
    bool bOk = !std::ferror(fp);
    return (std::fclose(fp) == 0) && bOk ? 1 : 0;
}

int CPDAT::SetEmpty()
{
    // Trie codes and states stay allocated; a lower bound of 0 with a free
    // state 0 answers every look-up with -1.
    m_nLowerBound = 0;
    m_nItemCount = 0;
    if (!m_pData.empty()) m_pData[0] = kFreeState;
    return 1;
}

bool CPDAT::IsEmpty() const
{
    // Empty means no look-up can succeed: a one-word dictionary whose word
    // sits at state 0 is not empty.
    if (m_pData.empty() || m_nLowerBound > 0) return m_pData.empty();
    // With lower bound 0 only state 0 can be reached, so that state alone decides.
    return !(WordEnd(0) && m_pData[0].handle >= 0);
}

CDictListFiles::CDictListFiles(const char* sFilename, const char* sExportSuffix)
{
    if (!sFilename) return;
    m_fpList = std::fopen(sFilename, "rb");
    // The export file is opened only if the list could be, so a missing list creates no export
    // file and truncates no existing one.
    if (m_fpList) m_fpExport = std::fopen((std::string(sFilename) + sExportSuffix).c_str(), "wb");
}

CDictListFiles::~CDictListFiles()
{
    if (m_fpList) std::fclose(m_fpList);
    if (m_fpExport) std::fclose(m_fpExport);
}

FILE* CDictListFiles::TakeList()
{
    FILE* fp = m_fpList;
    // Clearing the pointer keeps the destructor from closing a list that now belongs to the
    // caller. IsOpen is false from here on.
    m_fpList = nullptr;
    return fp;
}

const char* DictListClose(const char* sOpen, bool bGBK)
{
    if (!bGBK) return std::strchr(sOpen, ']');
    for (const char* p = sOpen + 1; *p; p += GBKCharLength(p))
        if (*p == ']') return p;
    return nullptr;
}

// Cuts one list line down to its entry: "new_york 3" gives "new york", and "[new york] 3" gives
// "[new york" with the opening bracket kept. If no closing bracket is found, the rest of the line
// is taken, line end included.
bool GetDictListEntry(const char* sLine, std::string& sEntry, bool bGBK)
{
    sEntry.clear();
    if (!sLine) return false;
    auto isBlank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sLine);
    while (*p && isBlank(*p)) p++;
    if (!*p) return false;
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        p += 3;
        if (!*p || isBlank(*p)) return false;
    }
    const char* sStart = reinterpret_cast<const char*>(p);
    if (*p == '[') {
        // The opening bracket stays; the closing one and what follows go.
        const char* sClose = DictListClose(sStart, bGBK);
        sEntry = sClose ? std::string(sStart, sClose) : std::string(sStart);
    } else {
        const unsigned char* q = p;
        while (*q && !isBlank(*q)) q++;
        sEntry.assign(sStart, reinterpret_cast<const char*>(q));
    }
    // sEntry holds at least one byte here, because p stands on a character that is neither NUL nor
    // blank. Entries starting with a high byte keep their underscores.
    if ((unsigned char)sEntry[0] < 0x80) {
        // Only a whole "_": the second byte of a GBK character may be 5F.
        for (size_t i = 0; i < sEntry.size(); i += bGBK ? GBKCharLength(&sEntry[i]) : 1)
            if (sEntry[i] == '_') sEntry[i] = ' ';
    }
    return true;
}

void WriteDictListEntry(FILE* fp, const std::string& sEntry)
{
    if (!fp) return;
    unsigned char c = sEntry.empty() ? 0 : (unsigned char)sEntry[0];
    // Without the brackets, GetDictListEntry would cut such an entry at its first blank when the
    // exported list is read again.
    if (c != 0 && c < 0x80 && sEntry.find_first_of(" \t") != std::string::npos)
        std::fprintf(fp, "[%s]\n", sEntry.c_str());
    else
        std::fprintf(fp, "%s\n", sEntry.c_str());
}
