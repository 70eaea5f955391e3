/*
 * Converts texts for XML in both directions by copying plain runs whole and replacing single
 * characters between them. XmlChars is a separate step that replaces what XML cannot hold and does
 * no escaping, so a raw text needs both.
 */
#include "Utility/XmlEscape.h"

#include <cstring>

#include "Utility/PathUtility.h"

// "a<b" is appended as "a", "&lt;" and "b". The source must not lie inside sOut, because growing
// sOut may move its memory.
void XmlEscapeAppend(std::string& sOut, const char* pText, size_t nLen)
{
    const char* pEnd = pText + nLen;
    while (pText < pEnd) {
        const char* p = pText;
        while (p < pEnd && *p != '&' && *p != '<' && *p != '>' && *p != '\r') ++p;
        sOut.append(pText, p - pText);
        if (p == pEnd) break;
        sOut += *p == '&' ? "&amp;" : *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : "&#13;";
        pText = p + 1;
    }
}

void XmlEscapeAppend(std::string& sOut, const std::string& s)
{
    XmlEscapeAppend(sOut, s.data(), s.size());
}

std::string XmlEscape(const std::string& s)
{
    std::string sOut;
    sOut.reserve(s.size());
    XmlEscapeAppend(sOut, s);
    return sOut;
}

std::string XmlUnescape(const char* pText, size_t nLen)
{
    static const struct {
        const char* sEntity;
        size_t nLen;
        char c;
    } entities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}, {"&#13;", 5, '\r'}};
    std::string sOut;
    sOut.reserve(nLen);
    const char* pEnd = pText + nLen;
    while (pText < pEnd) {
        const char* p = static_cast<const char*>(memchr(pText, '&', pEnd - pText));
        if (!p) p = pEnd;
        sOut.append(pText, p - pText);
        if (p == pEnd) break;
        char c = '&';
        size_t nTaken = 1;
        // The length test keeps memcmp inside the text, so a cut-off "&am" passes as it is.
        // Replaced text is not scanned again: "&amp;lt;" becomes "&lt;", not "<".
        for (const auto& e : entities)
            if (static_cast<size_t>(pEnd - p) >= e.nLen && memcmp(p, e.sEntity, e.nLen) == 0) {
                c = e.c;
                nTaken = e.nLen;
                break;
            }
        sOut += c;
        pText = p + nTaken;
    }
    return sOut;
}

std::string XmlUnescape(const std::string& s)
{
    return XmlUnescape(s.data(), s.size());
}

std::string XmlChars(const std::string& sText)
{
    std::string s;
    s.reserve(sText.size());
    for (size_t i = 0; i < sText.size();) {
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        if (c < 0x80) {
            s += c < 0x20 && c != '\t' && c != '\n' && c != '\r' ? ' ' : static_cast<char>(c);
            ++i;
            continue;
        }
        // Lead bytes C0, C1 and F5 upwards cannot start valid UTF-8, and 80 to BF only continue a
        // character; all get length 0.
        const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        const bool bNonChar = n == 3 && sText.compare(i, 2, "\xEF\xBF") == 0 &&
                              (sText[i + 2] == '\xBE' || sText[i + 2] == '\xBF');
        if (n && i + n <= sText.size() && !bNonChar && IsValidUtf8(sText.data() + i, n)) {
            s.append(sText, i, n);
            i += n;
        } else {
            // Moves on by one byte only, so a good character after a broken one survives: E4
            // followed by "A" gives U+FFFD and "A".
            s += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return s;
}
