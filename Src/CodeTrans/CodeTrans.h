#ifndef QV_CODETRANS_CODETRANS_H
#define QV_CODETRANS_CODETRANS_H

// Conversions between GBK, wide characters and UTF-8, and the rule by which
// a file name given in UTF-8 becomes the GBK name under which it exists.
// This header also brings in the built-in coders (Utf8Coder.h), the model
// based detection and conversions (CodeDetect.h) and the HTML, URL and
// search-string helpers (HtmlText.h).
//
// A character that has no form in the target encoding (or an invalid input
// sequence) becomes '?' and the conversion goes on, so no text is lost after
// it; the size_t results then report (size_t)-1 as the platform conversions do.

#include <cstddef>
#include <string>
#include <string_view>

#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/HtmlText.h"
#include "CodeTrans/Utf8Coder.h"

// GBK (NUL-terminated) to wide characters. Returns the number of wide
// characters, or (size_t)-1 when a byte sequence was not GBK.
size_t ANSIToUnicode(const char* Str, std::wstring& wStr);
// Wide text (up to its first NUL) to GBK. Returns the GBK length, or
// (size_t)-1 when a character had no GBK form.
size_t UnicodeToANSI(const std::wstring& wStr, std::string& Str);
// GBK (NUL-terminated) to UTF-8. Returns the UTF-8 length.
size_t ANSIToUTF8(const char* Str, std::string& sUTF8Str);
// UTF-8 (NUL-terminated, a leading byte-order mark skipped) to GBK. Returns 1.
int UTF8ToANSI(const char* sUTF8StrO, std::string& sAnsiStr);
// The same two conversions over the whole view, returning the text, for
// messages and keys built in one expression.
std::string GbkFromUtf8(std::string_view sUtf8);
std::string Utf8FromGbk(std::string_view sGbk);

// The name under which a file or folder can be opened: sFilename itself when
// it exists (false); else its UTF-8-to-GBK form when that exists or bUTF8 is
// set (true); else sFilename (false). A name that does not convert exactly is
// never replaced, so a path never turns into a different one.
bool GetAnsiFilename(const char* sFilename, std::string& sAnsi, bool bUTF8 = false);

// Sets g_sDefaultDir to sPath (through GetAnsiFilename), or to the working
// folder when sPath is null or empty, and returns its text.
const char* GetDefaultPath(const char* sPath);

#endif
