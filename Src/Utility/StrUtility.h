#ifndef QV_UTILITY_STRUTILITY_H
#define QV_UTILITY_STRUTILITY_H

// Byte-level string, token and list helpers. Where a helper steps over
// characters, a high-bit byte and the byte after it form one GBK character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// In-place tokeniser: each token is cut with a NUL that the next call puts
// back. The caller keeps the line in place and unchanged between calls.
class CStrToken {
public:
    explicit CStrToken(bool bEnglish = false) : m_bEnglish(bEnglish) {}

    // pStart: a new line, or null to go on; pEnd: end of the line (exclusive),
    // or null for its NUL. Blanks, tabs, CR and delimiter bytes are skipped
    // before a token. Null when no token is left.
    char* GetToken(char* pStart, char* pEnd, const char* sDelimiter);

    bool m_bEnglish;                 // '.' (and ',' between digits) may stay in a token
    bool m_bOutputSep = false;       // the last token ran to the end of the line
    char* m_pLineStart = nullptr;
    char* m_pLineEnd = nullptr;
    char m_cSep = 0;                 // byte under the NUL that ended the last token
    std::vector<char> m_vecSep;      // m_cSep, then the separator run after it
    char* m_pTokenEnd = nullptr;     // cursor: where the last token ended
};

// Tokens of a copy of the line, trailing CR and LF cut, empty ones dropped.
int GetStrVector(const char* sLine, const char* pDelimiter, std::vector<std::string>& vecResult);
// Cuts the next token at a separator byte; pUnitNext is the byte after it,
// or null when the line ended.
char* StrToken(char* sLine, const char* pSeperator, char*& pUnitNext);
// The next line of a buffer, cut in place; the caller puts chSep back at
// pNextRet before asking for the following line. With bInvalidCharConsidered
// a block between two "^^" marks is one line (n_pStatus 1).
char* StrLine(char* pCur, char*& pNextRet, char& chSep, int* n_pStatus = nullptr,
              bool bInvalidCharConsidered = false);
// Pieces between occurrences of a whole delimiter string.
bool gfn_bSplit(const char* lpszText, std::vector<std::string>& vResult, const char* lpszDelimiter);
// Pieces of the first 10,000 bytes between any of the delimiter bytes.
bool gfn_bSplitOR(const char* lpszText, std::vector<std::string>& vResult, const char* lpszDelimiter);
const char* Vector2Str(const std::vector<std::string>& vecResult, const char* pDelimiter,
                       std::string& sResult);

// Trims blanks, tabs, CR, LF and the GBK spaces A1A1 and A3A0 at both ends.
bool gfn_bTrimWord(std::string& sWord);
void trim(std::string& s, char ch);
int gfn_vReplaceSubstr(std::string& sString, const char* sSubOld, const char* sSubNew);
inline int gfn_vReplaceSubstr(std::string& sString, const std::string& sSubOld, const std::string& sSubNew)
{
    return gfn_vReplaceSubstr(sString, sSubOld.c_str(), sSubNew.c_str());
}
// A CSV field: quoted, inner quotes doubled, when it holds the separator, a
// quote or a line break, or always with bAlwaysQuote.
std::string CsvField(const std::string& s, bool bAlwaysQuote = false);
std::string replaceChar(const std::string& src, char ch, const std::string& s);
size_t deleteChar(char* source, size_t nLen, char ch);
void toLower(std::string& s);
void toLower(char* s, size_t nLen);
bool isLetter(char ch);
bool isDigit(char ch);
// Characters of the first nLen bytes whose code (signed lead * 256 + signed
// trail, or the signed byte) equals ch.
int countChar(const char* s, size_t nLen, int ch);
// Code of the character at byte i (lead * 256 + trail, or the lowered byte);
// moves i past it.
int GetCharCode(const char* sLine, int& i, int nSize);
bool gfn_bGetWordPos(const std::string& sEntry, std::string& sWord, std::string& sPos,
                     const char* sDelimiter);
void TextIndent(std::string& sResult, int nCount, char ch);
size_t strlen_nospace(const char* sStr);
bool IsInRange(const std::string& sText, const std::string& range_start, const std::string& range_end,
               size_t nLoc);

// Compact big-endian integer code for 0 .. 2^30 - 1; the two top bits of the
// first byte give the length minus one.
int int_compress(int iVal, unsigned char* sVal);
int int_uncompress(const unsigned char* sVal, int* p_iVal);
// Appends a 4-byte int to a buffer made with new char[], growing it by 1,024
// bytes when fewer than 10 are free.
size_t WriteBuf(char*& pBuf, size_t nBufSize, size_t& nBufMaxSize, int nVal, bool bNet);

struct _index_digit {
    int index;
    int digit;
    bool operator<(const _index_digit& other) const { return digit < other.digit; }
};

int GetMaxIndex(const std::vector<float>& vecFloat);
int LocateIndex(int nDocID, const std::vector<int>& vecMaxDocID);
size_t Intersection(const std::vector<int>& vecPrevList, const std::vector<int>& vecNextList, int nDist,
                    std::vector<int>& vecIntersectList);
bool Not(std::vector<int>& vecListA, const std::vector<int>& vecListB);
void SortByNumber(std::vector<std::string>& vecLines, const char* sPrefix);
bool IsBalancedValue(uint64_t nVal1, uint64_t nVal2);
// Start of the longest run of consecutive lengths that may be merged; its
// length goes to nSize.
size_t MergeSelect(const std::vector<uint64_t>& vecLength, size_t& nSize, bool bBalanced);

// Offset just after the first sentence end at or after nLocatePos; the text's
// length when none comes within nLimited bytes (negative: no limit).
int FindSentenceEnd(const char* sLine, int nLocatePos, int nLimited);
// The same on a text of nLen bytes: scans of long texts call it per hit.
int FindSentenceEnd(const char* sLine, int nLen, int nLocatePos, int nLimited);
// Offset just after the nearest sentence end before nLocatePos; 0 when none
// comes within nLimited bytes (negative: no limit).
int FindSentenceStart(const char* sLine, int nLocatePos, int nLimited);

#endif
