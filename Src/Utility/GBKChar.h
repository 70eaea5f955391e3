#ifndef QV_UTILITY_GBKCHAR_H
#define QV_UTILITY_GBKCHAR_H

// GBK character access, word classes, normalisation and sorted-table search.
// A character is a high-bit byte followed by a non-NUL byte (two bytes), or
// any other single byte. Character sets are GBK strings of two-byte
// characters. Functions marked UTF-8 take UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Eight bytes are read as one word where the first byte is the lowest.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
// Of eight bytes read as one such word, those below "!" (blanks and control
// bytes) have their top bit set in the result, 0 when none: the lowest mark
// is exact, a mark above it may be a borrow's.
inline uint64_t BytesBelowBang(uint64_t x) { return (x - 0x2121212121212121ull) & ~x & 0x8080808080808080ull; }

// Whether two bytes can be one GBK double-byte character: a first byte
// 0x81-0xFE and a second 0x40-0xFE but 0x7F.
inline bool IsGBKPair(unsigned char c, unsigned char t)
{
    return c >= 0x81 && c <= 0xFE && t >= 0x40 && t <= 0xFE && t != 0x7F;
}

// Length of the character at p in NUL-terminated text: 2 for a GBK pair,
// else 1 (a lead byte before the NUL is one byte).
inline size_t GBKCharLength(const char* p)
{
    return IsGBKPair(static_cast<unsigned char>(p[0]), static_cast<unsigned char>(p[1])) ? 2 : 1;
}

// Character access.
// Copies the character at sBuffer into sChar (3 bytes) with a NUL; returns its
// length, 0 at the NUL.
int Getchar(const char* sBuffer, char* sChar);
// Length 0, 1 or 2; *npCharCode is -1 at the NUL, the byte for ASCII,
// lead * 256 + trail for a pair, the signed byte for a high byte that ends the text.
int Getchar(const char* sBuffer, int* npCharCode);
// UTF-8: the character at sBuffer (1 to 6 bytes by its lead, cut to the text)
// into sChar (7 bytes) with a NUL; returns its length, 0 at the NUL.
int GetUTF8Char(const char* sBuffer, char* sChar);
// Length of the longest prefix of s (nLen bytes) that has at most nMax bytes
// and ends on a character boundary, so that a cut never splits a pair.
size_t GBKPrefixLength(const char* s, size_t nLen, size_t nMax);
int Str2CharVector(const char* sStr, std::vector<std::string>& vecStr, bool bUTF8);
// The character strCharSet in the set string: its position when the first
// occurrence is at an even offset, else null.
const char* CC_Find(const char* string, const char* strCharSet);
// Characters of the first nLen bytes (0: all) of sWord that are in sCharSet.
int GetCharCount(const char* sCharSet, const char* sWord, size_t nLen = 0);
// Bytes of GB2312 Chinese characters at the start.
int GetCCPrefix(const char* sSentence);
int MaxPrefix(const char* sWord1, const char* sWord2);
// Copies the line at sBuffer into sLine and returns the start of the next
// line, or null at the end of the text.
const char* sgets(const char* sBuffer, char* sLine);

// Classes; an empty text is in a class unless noted.
bool IsAllChinese(const char* sString);
bool IsAllNonChinese(const char* sString);
bool IsAllSingleByte(const char* sString, size_t length = 0);
bool IsAllIndex(const char* sString);
bool IsAllLetter(const char* sString);
bool IsAllDelimiter(const char* sString);
bool IsDelimiter(const char* sString);
bool IsAllNum(const char* sString, size_t nLen = 0);
bool IsAllChineseNum(const char* sWord, size_t nLen = 0);
bool IsForeign(const char* sWord);
bool IsAllForeign(const char* sWord);
int GetForeignCharCount(const char* sWord);
// 0 Western, 1 Russian, 2 Japanese.
int GetForeignType(const char* sWord);
bool IsYearTime(const char* sNum, size_t length = 0);  // an empty text is not a year
bool IsDayTime(const char* sNum, size_t nLen = 0);

// Normalisation, in place unless noted; the result is the argument.
char* WordStandard(char* sWord);
// Returns 1 when anything was converted.
int QuanJiao2BanJiao(char* sLine);
char* StrNormalize(char* sStr);
const char* TextStandard(const char* sText, std::string& sTextStand);
// 1 and the dictionary (full-width) form for one of . , ; : ? ! % ( ) { + } [ ] / =,
// else 0 and the character itself. sWordRet holds 3 bytes.
int Delimiter2DictFormat(char cDelemiter, char* sWordRet);
// Splits a place name into name and postfix; both buffers hold the word.
int PostfixSplit(const char* sWord, char* sWordRet, char* sPostfix);
int CharStat(const char* sText, int& nSingleCharCount, int& nMultiCharCount, bool bUTF8);
int IsValidTitle(const char* sLine);     // UTF-8
int IsValidSentence(const char* sLine);  // UTF-8

// Searching sorted tables (index ranges are inclusive).
int BinarySearch(int nVal, const int* nTable, int nTableLen);
int BinarySearch(double nVal, const std::vector<double>& vecTable);
// Strings compared without regard to ASCII case.
int BinarySearch(const char* sVal, const char* const* sTable, int nTableLen);
int BinarySearch(const char* sVal, const std::vector<std::string>& vecTable);
// The shortest entry sharing the first nWordLen bytes of sWord, or -1.
int BinaryPrefixSearch(const char* sWord, int nWordLen, const char* const* pWordList, int nStartPos, int nEndPos);
// Length of the longest entry that is a prefix of sLine (its index in
// *pRuleId), 0 and -1 when none.
int MaxMatching(const char* sLine, const char* const* pWordList, int nListSize, int* pRuleId);
bool IsExists(const char* sElement, const char* const* pList, int nSize);
bool IsExists(int id, const std::vector<int>& vecList);

// ASCII letters and platform-style string functions.
char GetUpperLetter(char ch);
char GetLowerLetter(char ch);
char* strlwr(char* _src);
char* strupr(char* _src);
// Octal for radix 8, lower-case hexadecimal for 16, decimal otherwise.
char* itoa(int value, char* str, int radix);
// Reverses the bytes in place.
char* strrev(char* szt);

// "%c%c,%d,%d\n" for every pair of lead A1..FE (B0..FE for CC_Generate) and
// trail A1..FE. 1, or 0 when the file cannot be created.
int GB2312_Generate(const char* sFileName);
int CC_Generate(const char* sFileName);

#endif
