#ifndef QV_ENGLISHPARSER_ENGLISH_H
#define QV_ENGLISHPARSER_ENGLISH_H

// CEnglish: the English tokenizer and tagger of one engine. A text is cut at
// a fixed set of delimiter bytes, every token is looked up in the English
// dictionary, tagged from the English tag table (through the regular form of
// an irregular word when the word's own tags are weak), classified by form,
// and rendered as tagged text with field and user dictionary phrases merged.
//
// Every English table is optional: the segmenter has a build without its
// English part, where all of them are null and tokens still come out, tagged
// from their form alone.

#include <cstddef>
#include <string>
#include <vector>

#include "EnglishParser/EnglishWordCache.h"
#include "MORVALE/System/SegGlobal.h"

// One English token. A new record has iPOS -1, word_ID -1, word_type 0,
// unit_count 1, start, length and weight 0 and empty texts.
struct english_term_result : public result_t {
    english_term_result();

    std::string word;           // the token
    std::string original_word;  // its base form, else the token
    int unit_count;             // tokens the record stands for (more after entity grouping)
};

class CEnglish {
public:
    CEnglish();
    virtual ~CEnglish();

    // Tokenises and tags the text into m_vecResult (cleared first).
    std::vector<english_term_result>& ProcessA(const char* sLineOrig);
    // Tags the record and appends it to m_vecResult; returns its word_ID.
    int AddWord(english_term_result& term);
    // Form class: 1 capitalised, 3 all capitals, 7 lower case, 6 number,
    // 4 letters mixed with digits, 2 capitals after a non-letter start,
    // 8 quote or separator, 100 sentence end. May set iPOS to 1 (line break)
    // or 18 (number).
    int GetWordType(english_term_result& term);
    // Tag id of the first nLen bytes of sWord (255 when the dictionary does
    // not know them or gives no tag); handle gets the dictionary id used
    // (the regular form's when that supplied the tag).
    unsigned char GetWordPos(const char* sWord, unsigned int nLen, int& handle);
    // Tagged text of the records of pLine, field and user dictionary phrases
    // merged (merged records are erased from vecItems). Valid until the next
    // call.
    const char* GetResultString(const char* pLine, std::vector<english_term_result>& vecItems,
                                bool bPOStagged);
    // ProcessA, then GetResultString over m_vecResult.
    const char* Process(const char* sLine, int bPOStagged);
    // Groups runs of entity words in m_vecResult into one record each.
    int NER();
    // Entity tag id of nCount records from iterStart, 0 for none.
    int RecognizeNEType(std::vector<english_term_result>::iterator iterStart, int nCount);

    std::vector<english_term_result> m_vecResult;
    std::string m_sResult;
    int m_nTheHandle;
    int m_nOfHandle;
    int m_nInHandle;
    int m_nAndHandle;

private:
    // The tag of a dictionary id from its candidates (tag id, frequency),
    // falling back on the regular form when the word's own list is empty or
    // its best frequency below 3. 255 when nothing was chosen; nHandle is
    // moved to the regular id when that supplied the tag.
    unsigned char ChooseTag(char cFirst, int& nHandle) const;
    // Analysis of the nLen bytes at sWord with their dictionary id, kept for
    // the next time the engine meets them.
    CEnglishWordCache::WordInfo LookUp(const char* sWord, size_t nLen, size_t nHash);
    CEnglishWordCache::WordInfo LookUp(const char* sWord, size_t nLen)
    {
        return LookUp(sWord, nLen, CEnglishWordCache::Hash(sWord, nLen));
    }
    // What AddWord settles from a word's bytes and dictionary id alone: the
    // tag choice, the form class and the tag before the tag map and the
    // field dictionary.
    void AnalyseWord(const char* sWord, size_t nLen, int nId, CEnglishWordCache::WordInfo& info) const;
    // AddWord's tagging of a record from the analysis of its word.
    void TagRecord(english_term_result& term, const CEnglishWordCache::WordInfo& info);
    // GetWordType on nLen bytes; nPOS as GetWordType sets iPOS.
    static int WordForm(const char* sWord, size_t nLen, int& nPOS);
    // Makes the record of nLen bytes at nOffset of sText and adds it.
    void AddToken(const char* sText, size_t nOffset, size_t nLen);

    // A token of the text ProcessA works on: its bytes and their hash.
    struct TokenSpan {
        const char* pStart;
        const char* pEnd;
        size_t nHash;
    };
    std::vector<TokenSpan> m_vecTokens;
    CEnglishWordCache m_wordCache;
    // The tables the cache's answers came from; others clear it.
    const void* m_pCachedDict = nullptr;
    const void* m_pCachedPOS = nullptr;
    const void* m_pCachedIrre2Reg = nullptr;
};

// The regular form of an English word (text owned by the English word
// list), or sWord itself.
const char* GetEngWordOrign(const char* sWord);
// 1 when the token passes as English: short, known (also when stripped of a
// common ending), or holding bytes other than letters; 0 otherwise.
int IsEnglishWord(const char* sWord);

#endif
