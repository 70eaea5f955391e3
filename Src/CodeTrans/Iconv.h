#ifndef QV_CODETRANS_ICONV_H
#define QV_CODETRANS_ICONV_H

// One glibc iconv descriptor. Used in place of the process locale so that
// conversions neither change the host's locale nor depend on an installed
// "zh_CN.gbk" locale, and are safe from several threads (one descriptor per
// thread, see ThreadIconv).

#include <iconv.h>

#include <cstddef>
#include <string>

class CIconv {
public:
    // How far to step over an input sequence that cannot be converted.
    enum SkipRule {
        kSkipGbkChar,   // a lead byte with a valid trail byte is skipped as a pair
        kSkipWide,      // one 32-bit wide character
        kSkipUnit16,    // one 16-bit unit
        kSkipUtf8Char,  // a lead byte and its continuation bytes
        kSkipByte
    };

    CIconv(const char* sTo, const char* sFrom);
    ~CIconv();
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Appends the conversion of nLen bytes to sOut. An input sequence that is
    // invalid, or whose character has no form in the target, is replaced by
    // sSubst and the conversion goes on. Returns the number of replacements.
    size_t Convert(const char* pIn, size_t nLen, std::string& sOut, const std::string& sSubst,
                   SkipRule eSkip);

private:
    iconv_t m_cd;
};

// The calling thread's descriptor for one direction, opened on first use.
// Names are iconv's ("GBK", "BIG5", "WCHAR_T", "UTF-8", "UCS-2LE").
CIconv& ThreadIconv(const char* sTo, const char* sFrom);

// Whole-text helpers over ThreadIconv; '?' replaces what cannot be converted.
// Return the number of replacements.
size_t IconvConvert(const char* sTo, const char* sFrom, const char* pIn, size_t nLen,
                    std::string& sOut);

#endif
