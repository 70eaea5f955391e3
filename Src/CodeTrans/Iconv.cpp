#include "CodeTrans/Iconv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "Utility/GBKChar.h"

CIconv::CIconv(const char* sTo, const char* sFrom) : m_cd(iconv_open(sTo, sFrom)) {}

CIconv::~CIconv()
{
    if (Valid()) iconv_close(m_cd);
}

namespace {

// Input bytes per call; longer than any character of any encoding.
constexpr size_t kWindow = 1024;

size_t SkipLength(const unsigned char* p, size_t nLeft, CIconv::SkipRule eSkip)
{
    switch (eSkip) {
    case CIconv::kSkipGbkChar:
        if (nLeft >= 2 && IsGBKPair(p[0], p[1])) return 2;
        return 1;
    case CIconv::kSkipWide:
        return nLeft < 4 ? nLeft : 4;
    case CIconv::kSkipUnit16:
        return nLeft < 2 ? nLeft : 2;
    case CIconv::kSkipUtf8Char: {
        size_t n = 1;
        if (p[0] >= 0xC0)
            while (n < nLeft && n < 6 && (p[n] & 0xC0) == 0x80) ++n;
        return n;
    }
    case CIconv::kSkipByte:
        break;
    }
    return 1;
}

}  // namespace

size_t CIconv::Convert(const char* pIn, size_t nLen, std::string& sOut, const std::string& sSubst,
                       SkipRule eSkip)
{
    if (!Valid()) {
        sOut.append(pIn, nLen);
        return 0;
    }
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    size_t nReplaced = 0;
    char* pCur = const_cast<char*>(pIn);
    size_t nLeft = nLen;
    char buf[4096];
    while (nLeft > 0) {
        // Fed a window at a time: glibc converts ahead through the whole
        // input it is given before the step that fails, so a text with
        // many characters the target lacks would be read again after each.
        const size_t nWindow = std::min(nLeft, kWindow);
        size_t nWindowLeft = nWindow;
        char* pOut = buf;
        size_t nRoom = sizeof(buf);
        size_t r = iconv(m_cd, &pCur, &nWindowLeft, &pOut, &nRoom);
        nLeft -= nWindow - nWindowLeft;
        sOut.append(buf, static_cast<size_t>(pOut - buf));
        if (r != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // A character cut by the window's end is read whole by the next.
        if (errno == EINVAL && nWindowLeft < nLeft) continue;
        // EILSEQ (invalid, or no form in the target) or EINVAL (cut short).
        size_t nSkip = SkipLength(reinterpret_cast<unsigned char*>(pCur), nLeft, eSkip);
        pCur += nSkip;
        nLeft -= nSkip;
        sOut += sSubst;
        ++nReplaced;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none of our encodings have one, but be complete).
    char* pOut = buf;
    size_t nRoom = sizeof(buf);
    iconv(m_cd, nullptr, nullptr, &pOut, &nRoom);
    sOut.append(buf, static_cast<size_t>(pOut - buf));
    return nReplaced;
}

CIconv& ThreadIconv(const char* sTo, const char* sFrom)
{
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<CIconv>> cache;
    auto& slot = cache[{sTo, sFrom}];
    if (!slot) slot.reset(new CIconv(sTo, sFrom));
    return *slot;
}

size_t IconvConvert(const char* sTo, const char* sFrom, const char* pIn, size_t nLen,
                    std::string& sOut)
{
    CIconv::SkipRule eSkip = CIconv::kSkipByte;
    if (!std::strcmp(sFrom, "GBK") || !std::strcmp(sFrom, "BIG5"))
        eSkip = CIconv::kSkipGbkChar;
    else if (!std::strcmp(sFrom, "WCHAR_T"))
        eSkip = CIconv::kSkipWide;
    else if (!std::strcmp(sFrom, "UCS-2LE") || !std::strcmp(sFrom, "UTF-16LE") || !std::strcmp(sFrom, "UTF-16BE"))
        eSkip = CIconv::kSkipUnit16;
    else if (!std::strcmp(sFrom, "UTF-8"))
        eSkip = CIconv::kSkipUtf8Char;

    std::string sSubst;
    if (!std::strcmp(sTo, "WCHAR_T")) {
        wchar_t q = L'?';
        sSubst.assign(reinterpret_cast<const char*>(&q), sizeof q);
    } else if (!std::strcmp(sTo, "UCS-2LE") || !std::strcmp(sTo, "UTF-16LE")) {
        sSubst.assign("?\0", 2);
    } else {
        sSubst = "?";
    }
    return ThreadIconv(sTo, sFrom).Convert(pIn, nLen, sOut, sSubst, eSkip);
}
