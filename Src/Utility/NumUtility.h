#ifndef QV_UTILITY_NUMUTILITY_H
#define QV_UTILITY_NUMUTILITY_H

// Number words and amounts: Chinese numerals (simple 一二三 and financial
// 壹贰叁 forms) to values and back, decimals with 点, amounts in 元/圆, 角
// and 分, and the shape of digit strings. All texts are GBK; functions with
// a bUTF8 flag convert their input from UTF-8 first.
//
// The heading-number reader CNumUtility, which reads numerals with these
// functions, is declared with the heading records in its own header.

#include <cstddef>
#include <cstdint>
#include <string>

// The value of one numeral character (零 ○ 一 壹 二 两 贰 ... 十 拾 百 佰 千 仟
// 万 亿); -2 when the text is not exactly one of them.
int ChineseNum2Digit(const char* sChineseNum);

// The integer a numeral word denotes. Runs of ASCII or full-width digits
// count as one digit value, so 300, 3万 and 三百 all read. -1 with the last
// error set (and an error-file line) for a text that is no number word.
int64_t Str2Integer(const char* sStrO, bool bUTF8 = false);

// The numeral word of a number, simple or financial (bClassic) style, into
// sStr; returns its text. The text form reads the text's leading decimal
// digits (0 when there are none). Pass size_t(0), not a bare 0, for zero.
const char* Integer2Str(size_t nNum, std::string& sStr, bool bClassic = false);
const char* Integer2Str(const char* sNum, std::string& sStr, bool bClassic = false);

// A numeral word with an optional 点 part as decimal digits into sDouble.
// A failed integer part gives "-1"; a bad fraction character stops the
// fraction (the text so far is kept) and sets the last error.
const char* Str2Double(const char* sStrO, std::string& sDouble, bool bUTF8 = false);
// The same as a number; 0.0 when the text cannot be read whole.
double Str2Double(const char* sStr, bool bUTF8 = false);

// A decimal number ("12.05") as numeral words with 点 ("十二点零五").
const char* Double2Str(const char* sDouble, std::string& sStr, bool bClassic = false);

// An amount ("三百元二角五分", "300.25元", "五元整") as decimal digits
// ("300.25"); "-1" when the yuan part is no number word.
const char* Str2Money(const char* sStrO, std::string& sDouble, bool bUTF8 = false);

// The leading decimal number of the text, divided by 100 when the text holds
// a "%" anywhere; 0 when none can be read.
float Str2Float(const char* sStr);

// Whether a character may follow a heading number: ")", ".", ":", "]",
// 章, 节, ）, 、, ：, 】, or the empty text.
bool IsValidNumPostfix(const char* sChar);

// The kind of a digit string as a tag id of the segmenter's tag set: 52 a
// date-like number, 100 a telephone-like number, 101 a valid resident ID
// number, -1 otherwise. size 0 means up to the NUL.
int GetNumType(const char* sLine, size_t size = 0);

#endif
