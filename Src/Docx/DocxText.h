#ifndef QV_DOCX_DOCXTEXT_H
#define QV_DOCX_DOCXTEXT_H

// Text of the model written into markup. Model texts keep the package's
// entities ("&amp;", "&lt;"), so an "&" that starts a predefined entity or a
// character reference is already markup and stays; any other "&", "<" and
// ">" (and in attribute values the double quote) is escaped, and control
// characters become blanks, so every file we write is well formed.

#include <cstdint>
#include <string>

namespace docx {

std::string MarkupEscape(const std::string& sText, bool bAttribute = false);

// A file of the document: the unpack folder's parent (taken lexically, so
// that it need not exist), "/", the document name and the suffix.
std::string DocFile(const std::string& sUnpackFolder, const std::string& sName, const std::string& sSuffix);

// A text of unknown encoding in UTF-8. A byte-order mark (UTF-8, UTF-16LE
// or BE) decides the encoding and is dropped; else the detection does (its
// wide texts are UTF-16LE), and a text whose detection is undecided is taken
// as UTF-8 when it is valid UTF-8, else as GBK, so that no text is lost. NULs
// become blanks and bytes that are no UTF-8 in a text taken as UTF-8 "?".
// Returns the UTF-8 length.
size_t TextToUtf8(const char* pText, size_t nLen, std::string& sUtf8);

// At most nMax bytes of a UTF-8 text, cut on a character boundary (0: all).
std::string Utf8Prefix(const std::string& sText, size_t nMax);

// "%08X" of a paragraph id.
std::string HexId(uint32_t id);

}  // namespace docx

#endif
