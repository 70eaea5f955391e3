#pragma once

// GBK and UTF-8 forms of test texts, through the system's own converters.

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

}  // namespace qvtest
