#ifndef QV_UTILITY_WORDLIST_H
#define QV_UTILITY_WORDLIST_H

// CWordList: the reverse of a CPDAT, id -> text. All texts sit NUL-terminated
// in one buffer addressed by offsets.
//
// ".wordlist" layout (little-endian, no magic; B = id bound, D = buffer size):
//   uint32        number of texts
//   int32         B
//   int32[B + 1]  offset of each id's text; entry B is reserved (0)
//   int32         D
//   char[D]       the texts, XOR-enciphered when the list is enciphered
// Whether a file is enciphered is not stored: read it with the flag it was
// written with.

#include <cstdint>
#include <string>
#include <vector>

class CPDAT;

// One dictionary line.
struct WORD_INFO {
    std::string word;
    std::string store_info;   // the text kept for the word (a tag or class)
    int32_t weight = 0;
};

class CWordList {
public:
    explicit CWordList(bool bEncript = false, CPDAT* pDict = nullptr);
    virtual ~CWordList();
    CWordList(const CWordList&) = delete;
    CWordList& operator=(const CWordList&) = delete;

    bool Load(const char* sFilename);
    bool Save(const char* sFilename);

    // The text of the id; "" for an id outside 0..bound-1. Valid until the
    // list changes.
    const char* GetWord(int nId) const;
    unsigned int GetItemCount() const { return m_nSize; }
    int GetBound() const { return m_nBound; }

    int AddWordInit();
    // Stores the text for the id (a negative id stores nothing); returns 1.
    int AddWord(const char* sText, int nId);
    // The id is the list's dictionary's id of the word.
    int AddWord(const char* sWord);
    int AddWordComplete();

    // From a dictionary text list; the number of texts stored, 0 when a file
    // cannot be opened.
    int Import(const char* sFilename, CPDAT* pDict);
    // From records the dictionary knows: store_info (bKeepInfo) or the word.
    int Import(const std::vector<WORD_INFO>& vecWords, CPDAT* pDict, bool bKeepInfo);
    // The text of every id of the dictionary except the filter file's GBK
    // tokens; 0 on success, 1 when the file cannot be created.
    int Export(const char* sFilename, CPDAT* pDict, const char* sFilterFile = nullptr);

private:
    struct word_elem {
        int32_t handle;
        int32_t nWordIndex;
    };

    void Append(const char* sText, int nId, std::vector<word_elem>& vecPairs);
    void BuildOffsets(const std::vector<word_elem>& vecPairs);

    unsigned int m_nSize = 0;
    int m_nBound = 0;
    std::vector<int32_t> m_pData;          // bound + 1 offsets
    std::vector<char> m_pWordListBuf;      // size() is the capacity
    int m_nWordListDataSize = 0;
    std::vector<word_elem> m_vecPair;
    CPDAT* m_pDict = nullptr;
    bool m_bEncript = false;
    bool m_bAddCompleted = false;
};

#endif
