/*
 * Thin wrappers that pass GBK, wide and UTF-8 text to IconvConvert, plus file-name resolution
 * built on the UTF-8 to GBK step. IconvConvert appends to its output, so the wrappers hand it a
 * cleared or new string. The replacement count it returns becomes (size_t)-1 in the wide
 * conversions and makes GetAnsiFilename refuse an inexact name. GetDefaultPath keeps its result in
 * the shared g_sDefaultDir.
 */
#include "CodeTrans/CodeTrans.h"

#include <unistd.h>

#include <cstring>

#include "CodeTrans/Iconv.h"
#include "Utility/Global.h"
#include "Utility/PathUtility.h"

size_t ANSIToUnicode(const char* Str, std::wstring& wStr)
{
    wStr.clear();
    if (!Str) return 0;
    // iconv delivers bytes; dividing by sizeof(wchar_t) below gives characters, so 8 bytes are 2
    // characters where wchar_t has 4.
    std::string sWide;
    size_t nBad = IconvConvert("WCHAR_T", "GBK", Str, std::strlen(Str), sWide);
    wStr.assign(reinterpret_cast<const wchar_t*>(sWide.data()), sWide.size() / sizeof(wchar_t));
    return nBad ? static_cast<size_t>(-1) : wStr.size();
}

size_t UnicodeToANSI(const std::wstring& wStr, std::string& Str)
{
    Str.clear();
    size_t nLen = wStr.find(L'\0');
    if (nLen == std::wstring::npos) nLen = wStr.size();
    size_t nBad = IconvConvert("GBK", "WCHAR_T", reinterpret_cast<const char*>(wStr.data()),
                               nLen * sizeof(wchar_t), Str);
    return nBad ? static_cast<size_t>(-1) : Str.size();
}

size_t ANSIToUTF8(const char* Str, std::string& sUTF8Str)
{
    sUTF8Str = Str ? Utf8FromGbk(Str) : std::string();
    return sUTF8Str.size();
}

namespace {

// UTF-8 (a leading byte-order mark skipped) to GBK; returns the number of
// characters that did not convert.
size_t Utf8ToGbk(std::string_view sUTF8, std::string& sAnsi)
{
    sAnsi.clear();
    if (sUTF8.substr(0, 3) == "\xEF\xBB\xBF") sUTF8.remove_prefix(3);
    return IconvConvert("GBK", "UTF-8", sUTF8.data(), sUTF8.size(), sAnsi);
}

bool PathExists(const std::string& sPath) { return access(sPath.c_str(), F_OK) == 0; }

}  // namespace

int UTF8ToANSI(const char* sUTF8StrO, std::string& sAnsiStr)
{
    Utf8ToGbk(sUTF8StrO ? sUTF8StrO : "", sAnsiStr);
    return 1;
}

std::string GbkFromUtf8(std::string_view sUtf8)
{
    std::string sGbk;
    Utf8ToGbk(sUtf8, sGbk);
    return sGbk;
}

std::string Utf8FromGbk(std::string_view sGbk)
{
    std::string sUtf8;
    IconvConvert("UTF-8", "GBK", sGbk.data(), sGbk.size(), sUtf8);
    return sUtf8;
}

bool GetAnsiFilename(const char* sFilename, std::string& sAnsi, bool bUTF8)
{
    std::string sName = sFilename ? sFilename : "";
    if (PathExists(sName)) {
        sAnsi = sName;
        return false;
    }
    std::string sConverted;
    // The count must be 0, since a name with '?' put in could match another file. bUTF8 skips the
    // existence test, so a file still to be created gets its GBK name too.
    if (Utf8ToGbk(sName.c_str(), sConverted) == 0 && (bUTF8 || PathExists(sConverted))) {
        sAnsi = sConverted;
        return true;
    }
    sAnsi = sName;
    return false;
}

const char* GetDefaultPath(const char* sPath)
{
    if (sPath && *sPath) {
        std::string sAnsi;
        GetAnsiFilename(sPath, sAnsi, false);
        g_sDefaultDir = sAnsi;
    } else {
        g_sDefaultDir = WorkingFolder();
    }
    // The pointer belongs to g_sDefaultDir and may dangle once that string is assigned again.
    return g_sDefaultDir.c_str();
}
