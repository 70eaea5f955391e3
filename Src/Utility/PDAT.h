#ifndef QV_UTILITY_PDAT_H
#define QV_UTILITY_PDAT_H

// CPDAT: the static double-array dictionary trie. Words (GBK text or byte
// strings) map to dense ids; a dictionary is built once, saved as a ".pdat"
// file and then loaded and queried read-only.
//
// ".pdat" layout (little-endian, no magic):
//   int32[65536]  trie code of each character code, -1 = absent
//   int32         lower bound L (highest state in use)
//   uint32        item count
//   state[L + 1]  {int32 base, int32 check, int32 handle}
//   int32         character mode

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

// One dictionary word found in a text.
struct _stTermPosition {
    int nHandle = -1;
    int iStartPos = -1;   // byte offset in the text
    int nWordLen = -1;    // bytes
    double weight = 0.0;

    bool operator<(const _stTermPosition& other) const { return nHandle < other.nHandle; }
};

// One token of forward maximum matching: byte offset, byte length and the
// dictionary id (-1 for a token that is no word).
struct _stSegToken {
    int nOffset;
    int nLen;
    int nId;
};

// A term with a count; -1 marks a filter word or a term already taken.
struct _stTermFreq {
    std::string word;
    int freq = 0;

    _stTermFreq() = default;
    explicit _stTermFreq(const std::string& sWord) : word(sWord), freq(1) {}

    // Descending frequency.
    bool operator<(const _stTermFreq& other) const { return freq > other.freq; }
    bool operator==(const _stTermFreq& other) const { return word == other.word; }
};

// A term present in two counted lists.
struct _stSameTermFreq : public _stTermFreq {
    int freq2 = 0;
    int total_freq = 0;

    // Descending sum.
    bool operator<(const _stSameTermFreq& other) const { return total_freq > other.total_freq; }
};

class CPDAT {
public:
    struct state {
        int32_t base;
        int32_t check;
        int32_t handle;
    };

    // Character modes.
    enum { MODE_GBK = 0, MODE_BYTE = 1, MODE_NORMALISED = 2 };

    explicit CPDAT(int nMode = 0);
    CPDAT(const CPDAT&) = delete;
    CPDAT& operator=(const CPDAT&) = delete;

    // Virtual slots in this order.
    virtual int GetLowerBound();
    // Byte length of the longest word that begins sText (0 when none); its
    // id through pHandle (-1 when none); *pbBlank set when the match ran
    // across white space. Either pointer may be null.
    virtual int GetMaxWord(const char* sText, int* pHandle = nullptr, bool* pbBlank = nullptr);
    virtual int Find(const char* sWord);
    virtual int Find(const char* sWord, unsigned int nLen);
    virtual bool Load(const char* sFilename);
    virtual bool Save(const char* sFilename);
    // Builds from a dictionary text list; words the filter dictionary knows
    // are left out. Returns the number of distinct words, 0 on open failure.
    virtual int Import(const char* sFilename, CPDAT* pFilter = nullptr);
    virtual ~CPDAT();
    virtual int AddTrie(const char* sWord);          // no effect, returns 1
    virtual void GetPos(char* sBuffer, int nSize);   // no effect

    // Building.
    int AddWordInit();
    int AddWord(const char* sWord, bool bCounting = false);
    int AddWord(const char* sWord, int nHandle, bool bCounting);
    int AddFilterWord(const char* sWord);
    int FindWord(const char* sWord);   // in the build tree, before completion
    int AddWordComplete();

    // Id of the one-character word with that character code, or -1.
    int Find(int nCharCode) const
    {
        const int t = TrieCode(nCharCode);
        if (t < 0 || t > m_nLowerBound || static_cast<size_t>(t) >= m_pData.size()) return -1;
        if (m_pData[t].check != -2 || !WordEnd(t)) return -1;
        return m_pData[t].handle;
    }
    // Character code at byte i of a text of nLen bytes (nLen < 0: read up to
    // the NUL, the bytes before i being none), with its byte length.
    // Byte mode, the translators' mode, and GBK mode, the dictionaries'
    // mode, are read inline on every walk step.
    int GetCharCode(const char* sText, int i, int nLen, int* pCharLen) const
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(sText) + i;
        if (m_nMode == MODE_BYTE) {
            if (pCharLen) *pCharLen = 1;
            return p[0];
        }
        if (m_nMode != MODE_GBK) return GetTextCharCode(sText, i, nLen, pCharLen);
        if ((p[0] & 0x80) && (nLen < 0 ? p[1] != 0 : i + 1 < nLen)) {
            if (pCharLen) *pCharLen = 2;
            return p[0] * 256 + p[1];
        }
        if (pCharLen) *pCharLen = 1;
        return (p[0] >= 'A' && p[0] <= 'Z') ? p[0] + 32 : p[0];
    }

    // Brings the state that a walk from sText reaches with its second
    // character towards the cache: scans that walk at one position after
    // another call it some positions ahead, so that the misses overlap.
    void PrefetchWalk(const char* sText) const
    {
        if (m_pData.empty() || !sText[0]) return;
        int k = 1, nBase = 0, nPrev = -2;
        if (WalkStep(nBase, nPrev, TrieCode(GetCharCode(sText, 0, -1, &k))) < 0 || !sText[k]) return;
        int nSecond = 1;
        const int t = TrieCode(GetCharCode(sText, k, -1, &nSecond));
        const int64_t s = static_cast<int64_t>(nBase) + t;
        if (t >= 0 && s >= 0 && static_cast<size_t>(s) < m_pData.size()) __builtin_prefetch(&m_pData[s]);
    }

    int Export(const char* sFilename);
    int SetEmpty();
    unsigned int GetItemCount() const { return m_nItemCount; }
    bool IsEmpty() const;
    int GetMode() const { return m_nMode; }

    // ---- scans (DictScan.cpp) ----

    // Every word that begins sText and ends after byte nMinEnd: ids and end
    // offsets appended to *ppHandles / *ppEnds (grown with realloc in steps of
    // 5; the caller frees them with free()). Returns the end of the longest
    // word found at the start, 0 when none.
    int GetWords(const char* sText, int** ppHandles, unsigned int** ppEnds,
                 int* pnCapacity, int* pnCount, int nMinEnd);

    // Forward maximum matching. *ppResult (capacity *pnResultCap) and
    // *ppIDs (capacity *pnIDCap, may be null) are grown with realloc when
    // too small; the caller frees them with free(). nLenLimit <= 0: none.
    // Returns the number of ids written.
    int MMSegment(const char* sText, int** ppIDs, int* pnIDCap, char** ppResult,
                  int* pnResultCap, bool bSearch, bool bStoreAllIDs, int nLenLimit,
                  char cSeparator);
    // Into the dictionary's own result buffer.
    const char* MMSegment(const char* sText, int nLenLimit, char cSeparator);
    // The tokens of MMSegment without a length limit, as offsets into the
    // first nLen bytes of sText, for callers that look at each token.
    void MMTokens(const char* sText, int nLen, std::vector<_stSegToken>& vecTokens) const;
    // Thousands of bytes per second; 0 on failure.
    float FileSegment(const char* sSrcFile, const char* sDsnFile);

    // Valid longest matches, each followed by a blank. With pbExists the scan
    // stops at the first word and sets the flag.
    char* MMScan(const char* sText, char** ppResult, int* pnCapacity, bool* pbExists);
    const char* MMScan(const char* sText, bool* pbExists);
    // Words at every position, overlapping ones included.
    const char* MMFullScan(const char* sText);
    // nMode 1: admitted characters only, overlapping; 2: no validity test;
    // 3: at the start of every GBK double-byte character and of every byte a
    // normalised keyword can hold (a-z, 0-9, '-', '{', '}', ';', blank), the
    // longest word that cuts no ASCII word or number;
    // other: non-overlapping longest matches.
    void MMScanPosition(const char* sText, std::vector<_stTermPosition>& vecResult, int nMode);
    // Bits that spare a mode-3 scan its walk at most characters: one per
    // character code where a word may begin (the root has it and the scan
    // admits it), one per code that is a word by itself, and a 16-bit hash
    // of the first two characters of every word; empty for a dictionary of
    // another mode than GBK. A dictionary that is only read from then on
    // keeps them for ScanEveryStart.
    std::vector<uint64_t> EveryStartFirsts() const;
    // MMScanPosition's mode 3 over the first n bytes, with the bits of
    // EveryStartFirsts or none.
    void ScanEveryStart(const char* sText, int n, std::vector<_stTermPosition>& vecResult,
                        const std::vector<uint64_t>& vecFirsts) const;
    // False when [a, b) cuts an ASCII word or number of a text of n bytes.
    static bool IsValidString(const char* sText, int a, int b, int n);

    // Term counting on the build tree.
    void ResetFreq();
    int WordFreq(const std::vector<std::string>& vecTerms);
    std::vector<_stTermFreq>& GetTopWordVector();
    const char* GetTopWords(int nCount);

    std::vector<_stTermFreq>& TermFreqs() { return m_vecTermFreq; }
    const state* States() const { return m_pData.data(); }

private:
    // Build-tree node; children in order of first addition.
    struct trie_elem {
        uint32_t node = 0;
        int child_count = 0;
        int first_child = -1;
        int last_child = -1;
        int next_sibling = -1;
        int position = 0;
        int check = -1;
        int handle = -1;
    };

    // ScanEveryStart with or without the first-character bits.
    template <bool kFirstBits>
    void EveryStartWalk(const char* sText, int n, std::vector<_stTermPosition>& vecResult,
                        const uint64_t* pFirsts) const;

    // The forward maximum matching walk: emit(offset, length, id) for each
    // token in text order, id -1 for a token that is no word.
    template <typename Emit>
    void MMWalk(const char* sText, int n, int nLenLimit, Emit&& emit) const;

    // GetCharCode of the normalised mode (the others are read inline).
    int GetTextCharCode(const char* sText, int i, int nLen, int* pCharLen) const;

    int BuildTRIE(const char* sWord, int nHandle, bool bCounting, bool bSearch);
    int Locate(int nNode, uint32_t nCode) const;
    int AppendChild(int nNode, uint32_t nCode);
    void GetCharMap();
    bool IsSeparator(const unsigned char* p, int i, int nLen, int* pLen) const;
    // A word ends where the base is not positive and a handle is set. The
    // childless state left by a word whose last character was skipped (a
    // trailing tab) has a negative base but no handle: it ends no word.
    static bool IsWordEnd(const state& st) { return st.base <= 0 && st.handle >= 0; }
    bool WordEnd(int s) const { return IsWordEnd(m_pData[s]); }
    // Next walk state from prev with trie code t, -1 when the walk stops.
    int Step(int nBase, int nPrev, int t) const {
        if (t < 0) return -1;
        int64_t s = (int64_t)nBase + t;
        if (s < 0 || s > m_nLowerBound || (size_t)s >= m_pData.size()) return -1;
        return m_pData[s].check == nPrev ? (int)s : -1;
    }
    // Moves a walk on by trie code t; the state reached, or -1 when the walk
    // stops. A word end's base is read as |base|.
    int WalkStep(int& nBase, int& nPrev, int t) const {
        int x = Step(nBase, nPrev, t);
        if (x >= 0) {
            nPrev = x;
            nBase = WordEnd(x) ? std::abs(m_pData[x].base) : m_pData[x].base;
        }
        return x;
    }
    bool IsLeaf(int x) const { return std::abs(m_pData[x].base) == x; }
    int TrieCode(int nCharCode) const {
        return (nCharCode >= 0 && nCharCode < 65536) ? m_charset[nCharCode] : -1;
    }

    std::vector<trie_elem> m_word_trie;   // node 0 is the root; empty once completed
    std::unordered_map<uint64_t, int> m_childIndex;   // (parent << 32 | code) -> child

    std::vector<state> m_pData;
    int m_nLength = 0;
    int m_nLowerBound = 0;
    unsigned int m_nItemCount = 0;
    char* m_sResult = nullptr;   // malloc'ed: the scans grow it with realloc
    int m_nResultLen = 0;
    std::vector<int32_t> m_charset;
    int m_charsetSize = 0;
    std::vector<int32_t> m_charsetfreq;
    std::vector<int32_t> m_freq;
    int m_LowerChar = 65536;
    int m_UpperChar = 0;
    std::vector<_stTermFreq> m_vecTermFreq;
    int m_nMode = 0;
    std::string m_sTopWords;
    bool m_bWordAddCompleted = false;
};

// The dictionary text list shared by the lexicon imports: the entry of one
// line (its first token, or a bracketed text that may hold blanks; '_' reads
// as a blank in entries that start with an ASCII byte). False when the line
// holds no token. bGBK: the line is GBK text (a dictionary that is not in
// byte mode), where "]" and "_" count only on a character boundary.
bool GetDictListEntry(const char* sLine, std::string& sEntry, bool bGBK = true);
// The "]" that closes the bracket at sOpen, or null. In GBK text the second
// byte of a double-byte character may be that byte (E9 5D is one character).
const char* DictListClose(const char* sOpen, bool bGBK);
// Writes the entry's normalised line to an import's export file.
void WriteDictListEntry(FILE* fp, const std::string& sEntry);

// The two files of a dictionary-list import: the list, read "rb", and its
// export file "<list><sExportSuffix>", written "wb". Open only when both
// are; whatever is open is closed on destruction.
class CDictListFiles {
public:
    CDictListFiles(const char* sFilename, const char* sExportSuffix);
    ~CDictListFiles();
    CDictListFiles(const CDictListFiles&) = delete;
    CDictListFiles& operator=(const CDictListFiles&) = delete;
    bool IsOpen() const { return m_fpList && m_fpExport; }
    FILE* List() const { return m_fpList; }
    FILE* Export() const { return m_fpExport; }
    // Hands the list over to a caller that closes it.
    FILE* TakeList();

private:
    FILE* m_fpList = nullptr;
    FILE* m_fpExport = nullptr;
};

// Compares two counted lists: the 10 top common terms, and the 10 top terms
// found only in each list.
void WordTermCompare(CPDAT* pFirst, CPDAT* pSecond, std::string& sCommon,
                     std::string& sOnlyFirst, std::string& sOnlySecond);

#endif
