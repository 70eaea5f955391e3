#ifndef QV_UTILITY_ITEMVALUE_H
#define QV_UTILITY_ITEMVALUE_H

// Single values read out of XML and JSON texts by plain search, without
// parsing: no entity or escape is decoded. Each clears its output first.

#include <cstddef>
#include <string>

// Text between the first "<item>" and the next "</item>" (to the end of the
// text when the closing tag is missing). Returns the closing tag's position,
// null when either tag is missing.
const char* GetXMLItemValue(const char* sLine, const char* sItemName, std::string& sVal);
// The same into a buffer of nValueSize bytes (cut to fit, always
// NUL-terminated); 1 when the opening tag was found, else 0.
int GetXMLItemValue(const char* sLine, const char* sItemName, char* sValue, size_t nValueSize);
int GetXMLItemInt(const char* sLine, const char* sItemName);
// The value of the first name="..." (the name may hold a blank, as in
// "w:numId w:val"); missing when the match starts after a non-null sLineEnd.
// Returns the closing quote, null when missing or unterminated.
const char* GetXMLPropertyValue(const char* sLine, const char* sItemName, std::string& sVal,
                                const char* sLineEnd = nullptr);
// After the first "name": the next double-quoted text (to the end when
// unclosed). Returns the closing quote, or null; a null sLine leaves sVal alone.
const char* GetJsonItemValue(const char* sLine, const char* sItemName, std::string& sVal);
int GetJsonItemInt(const char* sLine, const char* sItemName);

#endif
