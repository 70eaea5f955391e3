#ifndef QV_UTILITY_JSONWRITER_H
#define QV_UTILITY_JSONWRITER_H

// The one place where JSON text is written and read. String bytes pass through
// unchanged (GBK stays GBK); only the quote, the backslash and control
// characters are escaped.

#include <json/json.h>

#include <string>

// Tab-indented, " : " between name and value, members in byte order of their
// names, 17 significant digits, no line feed at the end.
std::string WriteJson2Str(const Json::Value& value);

// The same on one line with no blanks, followed by a line feed.
std::string WriteJson2StrCompact(const Json::Value& value);

// Pieces of compact JSON text appended in place, the bytes WriteJson2StrCompact
// gives for the same value: for records written by the thousand, where
// building the jsoncpp value costs more than the text.
// A quoted string.
void JsonAppendString(std::string& sOut, const std::string& s);
// A real: 17 significant digits, ".0" when that reads as an integer.
void JsonAppendReal(std::string& sOut, double d);

// GBK JSON text from the writers above made ready for a code translator,
// which reads GBK pair by pair: the doubled "\" of a character's second
// byte is written once, and bytes that start no GBK pair, and pairs ending
// in "\" that are no character, become "?", so no pair swallows a quote or
// an escape.
void JsonPrepareForTranslator(std::string& sJson);

// Parses [pBegin, pEnd) as one JSON value with jsoncpp's default reader
// settings; false (root unspecified, the reader's message in pErrors when
// given) when the text is not JSON.
bool ParseJsonStr(const char* pBegin, const char* pEnd, Json::Value& root, std::string* pErrors = nullptr);

#endif
