#ifndef QV_UTILITY_XMLESCAPE_H
#define QV_UTILITY_XMLESCAPE_H

// The reversible escape of texts written into XML elements: "&", "<" and ">"
// become entities, so a text can neither end nor open markup, and a carriage
// return becomes "&#13;", which XML parsers would otherwise read as a line
// feed. XmlUnescape(XmlEscape(s)) == s for every s.

#include <string>

std::string XmlEscape(const std::string& s);
// Appends the escaped text to sOut (no temporary for long reports).
void XmlEscapeAppend(std::string& sOut, const char* pText, size_t nLen);
void XmlEscapeAppend(std::string& sOut, const std::string& s);

// Undoes XmlEscape; "&quot;" and "&apos;" are read too. Any other "&"
// passes unchanged, so texts written before they were escaped still read as
// they were.
std::string XmlUnescape(const std::string& s);
std::string XmlUnescape(const char* pText, size_t nLen);

// A text as an XML file can hold it: bytes that are no UTF-8 (a character
// cut short, GBK read back as UTF-8) and U+FFFE/U+FFFF become U+FFFD,
// control characters blanks. Any other text passes unchanged.
std::string XmlChars(const std::string& sText);

#endif
