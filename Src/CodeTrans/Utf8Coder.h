#ifndef QV_CODETRANS_UTF8CODER_H
#define QV_CODETRANS_UTF8CODER_H

// Built-in UTF-8, UTF-16 and GBK coders that need no locale and no model.
// Wide characters are the platform's 32-bit wchar_t; "units" are UTF-16
// little-endian code units stored as two bytes each.

#include <cstddef>
#include <cstdint>
#include <string>

// One code point in the 31-bit UTF-8 scheme (1 to 6 bytes). 0 when pOutput is
// null, outSize is below 6 or the value is 2^31 or more.
int unicode_to_utf8_one(unsigned long unic, unsigned char* pOutput, int outSize);

// Encodes insize wide characters (BMP only: a unit above 0xFFFF or negative is
// dropped) into a malloc'ed, NUL-terminated buffer of 3 * insize + 1 bytes
// stored in *out (the caller frees it). Returns the bytes written.
size_t unicode_to_utf8(const wchar_t* in, size_t insize, char** out);
std::string unicode_to_utf8(const std::wstring& sWStr);

// Decodes NUL-terminated UTF-8 (one to three byte forms; anything else is
// skipped) into 32-bit units, followed by two zero bytes. out needs 4 bytes
// per input byte plus 2. Returns the bytes written (4 per character).
size_t utf8_to_unicode(const char* in, wchar_t* out);
std::wstring utf8_to_unicode(const char* sUTF8);
// The same after skipping a leading byte-order mark.
std::wstring UtfStr2Unicode(const char* pText);

// The one UTF-8 character at pcWord; returns its length in bytes and sets
// shUnicode (0xFEFF when the value cannot be given).
int UTF8Char_ToUnicode(const char* pcWord, int iWordLen, unsigned short& shUnicode);

// NUL-terminated UTF-8 to UTF-16LE units followed by one zero byte; four-byte
// forms and stray bytes are dropped. Returns the number of units.
int utf8tou(const char* utf8string, unsigned char* unicode);
// num UTF-16LE units to GBK through CodeTable, followed by two zero bytes; a
// unit without a GBK form gives the full-width blank A1 A1. Needs 2 * num + 2.
void utoGbk(const unsigned char* unicode, char* Gbkstring, int num);
// UTF-8 to GBK without the locale (utf8tou, then utoGbk). Gbkstring needs the
// input length plus 2 bytes.
void utf8toGbk(const char* utf8string, char* Gbkstring);

// Unicode-to-GBK: 65,536 entries indexed by a UTF-16 unit, the GBK code with
// the lead byte in the high half, 0 for no GBK form; ASCII maps to itself and
// the euro sign to 0x0080 (its single-byte form).
const uint16_t* CodeTable();

// Diagnostics: each byte as "%02X", then a newline, on standard output.
void dump_utf8(const char* utf8);
void dump_unicode(const unsigned char* utf16, int size);

#endif
