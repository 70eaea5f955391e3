#ifndef QV_UTILITY_PINYIN_H
#define QV_UTILITY_PINYIN_H

// CPinyin: Chinese text to pinyin. Every GBK character with a reading becomes
// its syllable, ASCII letters are kept, everything else is dropped; the first
// letters form a second, abbreviated string. Files of the data folder:
// "pinyin.pdat", "pinyin.wordlist", "hanzi.pdat", "hanzi.wordlist" (both
// lists enciphered) and "hanzi2pinyin.map".

#include <string>
#include <vector>

#include "Utility/StrTran.h"

class CPDAT;
class CWordList;
class CIDMaps;

// One line of the import file.
struct pinyin_hanzi {
    std::string pinyin;
    std::string hanzi;
};

class CPinyin {
public:
    // Null or empty: the working folder.
    explicit CPinyin(const char* sDataPath);
    ~CPinyin();
    CPinyin(const CPinyin&) = delete;
    CPinyin& operator=(const CPinyin&) = delete;

    void Clear();
    // 1, or 0 with the last error naming the file that failed.
    int Load();
    // 1, or -1 .. -5 for the first table (in file order) missing or unsaved.
    int Save();

    // Full pinyin into sResult (returned), initials into sInitialChar; one
    // position pair per syllable or letter written.
    const char* Hanzi2Pinyin(const char* sHanziLine, std::string& sResult, std::string& sInitialChar,
                             std::vector<_TermPositionPair>& vecHanzi2Pinyin);
    const char* Hanzi2Pinyin(const char* sHanziLine, std::string& sResult, std::string& sInitialChar);

    // Builds every table from "character syllable" lines and saves them: 1,
    // 0 when no pair was taken or saving failed, -1 when the file cannot be
    // opened.
    int ImportPinyin2Hanzi(const char* sFilename);
    // "单音字.txt" and "多音字.txt" in the working folder; 0 when either
    // cannot be created.
    int ExportHanzi2Pinyin();

private:
    CPDAT* m_pPinyinDict = nullptr;
    CWordList* m_pPinyinWordList = nullptr;
    CPDAT* m_pHanziDict = nullptr;
    CWordList* m_pHanziWordList = nullptr;
    CIDMaps* m_pPinyin2Hanzi = nullptr;  // nothing builds it; stays empty
    CIDMaps* m_pHanzi2Pinyin = nullptr;
    // The syllable of every two-byte character, looked up once per table
    // load: index (lead & 0x7F) << 8 | trail into m_vecSyllables, -1 none.
    void BuildCharTable();
    std::vector<short> m_vecCharSyllable;
    std::vector<std::string> m_vecSyllables;
    std::string m_sResult;
    std::string m_sDataPath;  // ends with "/"
};

// Whether an abbreviation hit stands as a word of its own in the content:
// its first occurrence in the lower-cased content is bounded by white space,
// a non-ASCII byte or an end of the text.
bool IsValidPinyinAbbrev(const char* sContent, const char* sPinyinHit);

#endif
