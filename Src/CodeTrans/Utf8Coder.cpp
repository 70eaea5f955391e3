/*
 * Converts between UTF-8, wide characters and little-endian 16-bit units, and from those units to
 * GBK by table. unicode_to_utf8_one covers values up to 31 bits; the other coders handle code
 * points up to FFFF and drop or mark what lies beyond. DecodeUtf8 serves both utf8_to_unicode
 * overloads. utf8toGbk chains utf8tou, which produces the units, with utoGbk, which looks each one
 * up in CodeTable. That table is built on the first call and shared by all threads afterwards.
 */
#include "CodeTrans/Utf8Coder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CodeTrans/Iconv.h"

int unicode_to_utf8_one(unsigned long unic, unsigned char* pOutput, int outSize)
{
    // Six bytes are required whatever the value needs, so the branches below need no check of
    // their own. A result of 0 means nothing was written.
    if (!pOutput || outSize < 6) return 0;
    if (unic < 0x80) {
        pOutput[0] = static_cast<unsigned char>(unic);
        return 1;
    }
    int nBytes;
    unsigned char cLead;
    if (unic < 0x800) {
        nBytes = 2;
        cLead = 0xC0;
    } else if (unic < 0x10000) {
        nBytes = 3;
        cLead = 0xE0;
    } else if (unic < 0x200000) {
        nBytes = 4;
        cLead = 0xF0;
    } else if (unic < 0x4000000) {
        nBytes = 5;
        cLead = 0xF8;
    } else if (unic < 0x80000000UL) {
        nBytes = 6;
        cLead = 0xFC;
    } else {
        return 0;
    }
    // Filled from the last byte back, six bits at a time; what remains fits beside the lead's
    // marker bits. 0x20AC gives AC, then 82, and leaves 2 for the lead: E2 82 AC.
    for (int i = nBytes - 1; i > 0; --i) {
        pOutput[i] = static_cast<unsigned char>(0x80 | (unic & 0x3F));
        unic >>= 6;
    }
    pOutput[0] = static_cast<unsigned char>(cLead | unic);
    return nBytes;
}

namespace {

// BMP only: one to three bytes; anything else gives nothing.
size_t EncodeBmp(long nUnit, unsigned char* p)
{
    // With 0 returned, callers can add the result unchecked, and the next character takes the same
    // place.
    if (nUnit < 0 || nUnit > 0xFFFF) return 0;
    if (nUnit < 0x80) {
        p[0] = static_cast<unsigned char>(nUnit);
        return 1;
    }
    if (nUnit < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | (nUnit >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (nUnit & 0x3F));
        return 2;
    }
    p[0] = static_cast<unsigned char>(0xE0 | (nUnit >> 12));
    p[1] = static_cast<unsigned char>(0x80 | ((nUnit >> 6) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | (nUnit & 0x3F));
    return 3;
}

// Decodes one to three byte forms into units; returns the number of units.
size_t DecodeUtf8(const unsigned char* p, std::vector<wchar_t>& out)
{
    size_t nLen = std::strlen(reinterpret_cast<const char*>(p));
    size_t i = 0;
    while (i < nLen) {
        unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < nLen) {
            out.push_back(static_cast<wchar_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F)));
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < nLen) {
            out.push_back(static_cast<wchar_t>(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) |
                                               (p[i + 2] & 0x3F)));
            i += 3;
        } else {
            // A stray trail byte, a longer form's lead or a form cut by the end loses one byte
            // here. The four bytes F0 9F 98 80 are thus dropped one after another and give no
            // unit.
            i += 1;
        }
    }
    return out.size();
}

}  // namespace

size_t unicode_to_utf8(const wchar_t* in, size_t insize, char** out)
{
    // Three bytes is the longest EncodeBmp result, and one more holds the NUL. The block comes
    // from malloc: a caller that passes out owns it and must release it with free.
    unsigned char* pBuf = static_cast<unsigned char*>(std::malloc(3 * insize + 1));
    if (!pBuf) {
        if (out) *out = nullptr;
        return 0;
    }
    size_t n = 0;
    for (size_t i = 0; i < insize; ++i) n += EncodeBmp(static_cast<long>(in[i]), pBuf + n);
    pBuf[n] = 0;
    // With a null out only the length is wanted, so the buffer is released here.
    if (out)
        *out = reinterpret_cast<char*>(pBuf);
    else
        std::free(pBuf);
    return n;
}

std::string unicode_to_utf8(const std::wstring& sWStr)
{
    std::string sOut;
    sOut.reserve(sWStr.size() * 3);
    unsigned char buf[3];
    for (wchar_t w : sWStr) sOut.append(reinterpret_cast<char*>(buf), EncodeBmp(static_cast<long>(w), buf));
    return sOut;
}

size_t utf8_to_unicode(const char* in, wchar_t* out)
{
    if (!in || !out) return 0;
    // The units are gathered first and then copied, without knowing the size of out. It must hold
    // one wchar_t per input byte, the all-ASCII case, and two bytes more.
    std::vector<wchar_t> units;
    DecodeUtf8(reinterpret_cast<const unsigned char*>(in), units);
    if (!units.empty()) std::memcpy(out, units.data(), units.size() * sizeof(wchar_t));
    // Two zero bytes after the last unit; the caller's zero-filled array
    // supplies the rest of the terminating unit.
    std::memset(reinterpret_cast<char*>(out) + units.size() * sizeof(wchar_t), 0, 2);
    // A length in bytes, not characters: "ab" returns 8 where wchar_t has 4 bytes.
    return units.size() * sizeof(wchar_t);
}

std::wstring utf8_to_unicode(const char* sUTF8)
{
    if (!sUTF8) return std::wstring();
    std::vector<wchar_t> units;
    DecodeUtf8(reinterpret_cast<const unsigned char*>(sUTF8), units);
    return std::wstring(units.begin(), units.end());
}

std::wstring UtfStr2Unicode(const char* pText)
{
    // strncmp stops at a NUL, so a text shorter than the mark is not read past its end.
    if (pText && !std::strncmp(pText, "\xEF\xBB\xBF", 3)) pText += 3;
    return utf8_to_unicode(pText);
}

int UTF8Char_ToUnicode(const char* pcWord, int iWordLen, unsigned short& shUnicode)
{
    // FEFF stays as the answer for a malformed, cut or longer than three-byte form. The return
    // value is the length the lead byte announces, even when that exceeds iWordLen: a lone E4
    // returns 3, so a caller stepping by it must check its own end.
    shUnicode = 0xFEFF;
    if (iWordLen <= 0 || !pcWord) return 1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pcWord);
    unsigned char c = p[0];
    if (c < 0x80) {
        shUnicode = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) {
        if (iWordLen >= 2 && (p[1] & 0xC0) == 0x80)
            shUnicode = static_cast<unsigned short>(((c & 0x1F) << 6) + (p[1] & 0x3F));
        return 2;
    }
    if ((c & 0xF0) == 0xE0) {
        // The mask removes the lead's marker bits. For E4 B8 AD the sum is 0x4000 + 0xE00 + 0x2D =
        // 0x4E2D.
        if (iWordLen >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80)
            shUnicode = static_cast<unsigned short>(((c << 12) & 0xFFFF) + ((p[1] & 0x3F) << 6) + (p[2] & 0x3F));
        return 3;
    }
    if ((c & 0xF8) == 0xF0) return 4;
    if ((c & 0xFC) == 0xF8) return 5;
    if ((c & 0xFE) == 0xFC) return 6;
    return 1;
}

int utf8tou(const char* utf8string, unsigned char* unicode)
{
    if (!utf8string || !unicode) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8string);
    // A NUL is no continuation byte, so the && chains below stop at the terminator and never read
    // beyond it.
    auto isCont = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
    int nUnits = 0;
    unsigned char* pOut = unicode;
    while (*p) {
        unsigned int nValue;
        if (*p < 0x80) {
            nValue = *p;
            p += 1;
        } else if (*p >= 0xC0 && *p <= 0xDF && isCont(p[1])) {
            nValue = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (*p >= 0xE0 && *p <= 0xEF && isCont(p[1]) && isCont(p[2])) {
            nValue = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else if (*p >= 0xF0 && *p <= 0xF7 && isCont(p[1]) && isCont(p[2]) && isCont(p[3])) {
            p += 4;  // beyond one UTF-16 unit: dropped whole
            continue;
        } else {
            // A byte that starts no complete form is dropped alone, and decoding resumes at the
            // next one.
            p += 1;
            continue;
        }
        *pOut++ = static_cast<unsigned char>(nValue & 0xFF);
        *pOut++ = static_cast<unsigned char>(nValue >> 8);
        ++nUnits;
    }
    *pOut = 0;
    return nUnits;
}

const uint16_t* CodeTable()
{
    // Built once from glibc's GBK table, which is code page 936's mapping.
    static const std::vector<uint16_t> table = [] {
        // 0 stands for "no GBK form"; utoGbk relies on this.
        std::vector<uint16_t> t(65536, 0);
        for (unsigned u = 0; u < 0x80; ++u) t[u] = static_cast<uint16_t>(u);
        CIconv cd("GBK", "UCS-2LE");
        std::string sOut;
        for (unsigned u = 0x80; u < 0x10000; ++u) {
            // Surrogates are halves of a pair and no characters, so their entries stay 0.
            if (u >= 0xD800 && u < 0xE000) continue;  // lone surrogates
            unsigned char in[2] = {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>(u >> 8)};
            sOut.clear();
            // A replacement means the unit has no GBK form. The substitute is empty and the entry
            // stays 0.
            if (cd.Convert(reinterpret_cast<char*>(in), 2, sOut, std::string(), CIconv::kSkipUnit16) != 0)
                continue;
            // The lead byte goes into the high half: 4E2D, in GBK the bytes D6 D0, is stored as
            // 0xD6D0.
            if (sOut.size() == 2)
                t[u] = static_cast<uint16_t>((static_cast<unsigned char>(sOut[0]) << 8) |
                                             static_cast<unsigned char>(sOut[1]));
            else if (sOut.size() == 1)
                t[u] = static_cast<unsigned char>(sOut[0]);
        }
        return t;
    }();
    return table.data();
}

void utoGbk(const unsigned char* unicode, char* Gbkstring, int num)
{
    if (!Gbkstring) return;
    const uint16_t* pTable = CodeTable();
    unsigned char* pOut = reinterpret_cast<unsigned char*>(Gbkstring);
    for (int i = 0; unicode && i < num; ++i) {
        // Two bytes make at most 0xFFFF, so the index always lies within the 65,536 entries.
        unsigned nUnit = unicode[2 * i] | (unicode[2 * i + 1] << 8);
        uint16_t nCode = pTable[nUnit];
        // ASCII must be tested first: unit 0 has the table value 0, which the next branch would
        // take for a missing form.
        if (nUnit < 0x80) {
            *pOut++ = static_cast<unsigned char>(nUnit);
        } else if (nCode == 0) {
            *pOut++ = 0xA1;
            *pOut++ = 0xA1;
        } else if (nCode < 0x100) {
            *pOut++ = static_cast<unsigned char>(nCode);  // the euro sign
        } else {
            *pOut++ = static_cast<unsigned char>(nCode >> 8);
            *pOut++ = static_cast<unsigned char>(nCode & 0xFF);
        }
    }
    // Both NULs are written even when num is 0, so Gbkstring needs up to 2 * num + 2 bytes.
    pOut[0] = 0;
    pOut[1] = 0;
}

void utf8toGbk(const char* utf8string, char* Gbkstring)
{
    if (!Gbkstring) return;
    if (!utf8string) {
        Gbkstring[0] = Gbkstring[1] = 0;
        return;
    }
    // ASCII is the worst case: each byte becomes a two-byte unit, and utf8tou adds one zero byte,
    // so "abc" needs 7.
    std::vector<unsigned char> scratch(2 * std::strlen(utf8string) + 1, 0);
    int nUnits = utf8tou(utf8string, scratch.data());
    // The count marks the end, as the units themselves contain zero bytes: 'a' is 61 00.
    utoGbk(scratch.data(), Gbkstring, nUnits);
}

void dump_utf8(const char* utf8)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); p && *p; ++p) std::printf("%02X", *p);
    std::printf("\n");
}

void dump_unicode(const unsigned char* utf16, int size)
{
    // size counts bytes, not 16-bit units.
    for (int i = 0; utf16 && i < size; ++i) std::printf("%02X", utf16[i]);
    std::printf("\n");
}
