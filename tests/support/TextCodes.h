#pragma once

// GBK and UTF-8 forms of test texts, through the system's own converters,
// and texts in other encodings through glibc's iconv.

#include <iconv.h>

#include <cerrno>
#include <string>

#include "CodeTrans/CodeTrans.h"

namespace qvtest {

inline std::string Gbk(const std::string& sUtf8)
{
    std::string s;
    UTF8ToANSI(sUtf8.c_str(), s);
    return s;
}

inline std::string Utf8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

// s from one encoding into another (iconv's names), independent of the
// converters under test; each byte iconv cannot take gives sMissing.
inline std::string Recoded(const char* sTo, const char* sFrom, const std::string& s, const char* sMissing = "")
{
    iconv_t cd = iconv_open(sTo, sFrom);
    if (cd == reinterpret_cast<iconv_t>(-1)) return s;
    std::string sIn = s, sOut;
    char* pIn = &sIn[0];
    size_t nIn = sIn.size();
    char buf[4096];
    while (nIn > 0) {
        char* pOut = buf;
        size_t nOut = sizeof buf;
        const size_t r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
        sOut.append(buf, static_cast<size_t>(pOut - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            sOut += sMissing;
            ++pIn;
            --nIn;
        }
    }
    iconv_close(cd);
    return sOut;
}

}  // namespace qvtest
