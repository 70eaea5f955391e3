// Text helpers shared by the document writers and the importers.

#include "Docx/DocxText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "Utility/PathUtility.h"

namespace {

// Code points an XML 1.0 file may hold.
bool IsXmlChar(unsigned long u) {
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

// An "&" that starts a reference every reader knows: one of the five
// predefined entities (a package part declares no others) or a character
// reference to an XML character. Any other "&name;" is text.
bool IsEntityAt(const std::string& s, size_t i) {
    size_t j = i + 1;
    if (j < s.size() && s[j] == '#') {
        ++j;
        bool bHex = j < s.size() && (s[j] == 'x' || s[j] == 'X');
        if (bHex) ++j;
        size_t nStart = j;
        unsigned long u = 0;
        while (j < s.size() && j - nStart < 8 &&
               (bHex ? isxdigit(static_cast<unsigned char>(s[j])) : isdigit(static_cast<unsigned char>(s[j])))) {
            char c = static_cast<char>(tolower(static_cast<unsigned char>(s[j])));
            u = u * (bHex ? 16 : 10) + static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
            ++j;
        }
        return j > nStart && j < s.size() && s[j] == ';' && IsXmlChar(u);
    }
    static const char* const kNames[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    for (const char* sName : kNames)
        if (s.compare(j, strlen(sName), sName) == 0) return true;
    return false;
}

}  // namespace

namespace docx {

std::string MarkupEscape(const std::string& sText, bool bAttribute) {
    std::string sOut;
    sOut.reserve(sText.size());
    for (size_t i = 0; i < sText.size(); ++i) {
        char c = sText[i];
        if (c == '<') sOut += "&lt;";
        else if (c == '>') sOut += "&gt;";
        else if (c == '&' && !IsEntityAt(sText, i)) sOut += "&amp;";
        else if (c == '"' && bAttribute) sOut += "&quot;";
        // Control characters cannot stand in an XML file, not even as
        // references; a blank keeps the words apart.
        else if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') sOut += ' ';
        else sOut += c;
    }
    return sOut;
}

std::string DocFile(const std::string& sUnpackFolder, const std::string& sName, const std::string& sSuffix) {
    size_t nCut = sUnpackFolder.find_last_of("/\\");
    std::string sFolder = nCut == std::string::npos ? "." : nCut == 0 ? "/" : sUnpackFolder.substr(0, nCut);
    if (sFolder.back() != '/') sFolder += '/';
    return sFolder + sName + sSuffix;
}

std::string HexId(uint32_t id) {
    char sId[16];
    snprintf(sId, sizeof(sId), "%08X", id);
    return sId;
}

}  // namespace docx

namespace docx {

size_t TextToUtf8(const char* pText, size_t nLen, std::string& sUtf8) {
    sUtf8.clear();
    if (!pText || nLen == 0) return 0;
    // A byte-order mark names the encoding and is no text.
    const char* sUtf16 = nLen >= 2 && !memcmp(pText, "\xFF\xFE", 2)   ? "UTF-16LE"
                         : nLen >= 2 && !memcmp(pText, "\xFE\xFF", 2) ? "UTF-16BE"
                                                                      : nullptr;
    int nCode = CODETRANS_UTF8;
    if (sUtf16) {
        pText += 2;
        nLen -= 2;
    } else if (nLen >= 3 && !memcmp(pText, "\xEF\xBB\xBF", 3)) {
        pText += 3;
        nLen -= 3;
    } else {
        nCode = CodeTrans_CodeDetect(pText, nLen);
        if (nCode != CODETRANS_UTF8 && nCode != CODETRANS_GBK && nCode != CODETRANS_BIG5 && nCode != CODETRANS_WIDE)
            nCode = IsValidUtf8(pText, nLen) ? CODETRANS_UTF8 : CODETRANS_GBK;
        // The detector's wide texts are UTF-16LE (wchar_t here has 32 bits).
        if (nCode == CODETRANS_WIDE) sUtf16 = "UTF-16LE";
    }
    if (sUtf16) {
        IconvConvert("UTF-8", sUtf16, pText, nLen, sUtf8);
        // Readers take the text as a C string; a NUL would end it.
        std::replace(sUtf8.begin(), sUtf8.end(), '\0', ' ');
        return sUtf8.size();
    }
    // The conversions end a text at its first NUL; a blank keeps the rest.
    std::string sBytes(pText, nLen);
    std::replace(sBytes.begin(), sBytes.end(), '\0', ' ');
    std::vector<char> buf(4 * nLen + 1);
    size_t nOut = buf.size();
    CodeTrans_ToUtf8(nCode, sBytes.data(), nLen, buf.data(), nOut);
    sUtf8.assign(buf.data(), nOut);
    // A text taken as UTF-8 may hold bytes that are none: each becomes "?".
    if (nCode == CODETRANS_UTF8 && !IsValidUtf8(sUtf8.data(), sUtf8.size())) {
        std::string sValid;
        IconvConvert("UTF-8", "UTF-8", sUtf8.data(), sUtf8.size(), sValid);
        sUtf8.swap(sValid);
    }
    return sUtf8.size();
}

std::string Utf8Prefix(const std::string& sText, size_t nMax) {
    if (nMax == 0 || sText.size() <= nMax) return sText;
    size_t n = nMax;
    // Never cut inside a character.
    while (n > 0 && (static_cast<unsigned char>(sText[n]) & 0xC0) == 0x80) --n;
    return sText.substr(0, n);
}

}  // namespace docx
