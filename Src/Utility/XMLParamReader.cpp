/*
 * Looks up values in a tagged text by narrowing a byte range, one key segment at a time, until the
 * range is the wanted element's content. Both constructors leave an owned copy of the text that
 * the lookups do not change; the numeric getters convert what getParamString returns. Lookups also
 * update a remembered first element and the error text, so threads sharing a reader need their own
 * lock.
 */
#include "Utility/XMLParamReader.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Utility/FileUtility.h"
#include "Utility/StrUtility.h"

namespace {

// First occurrence of a byte string in [p, p + n), or null.
const char* FindBytes(const char* p, size_t n, const std::string& sNeedle)
{
    if (sNeedle.size() > n) return nullptr;
    // memmem works with lengths, so a NUL byte inside the text does not end the search as it would
    // with strstr.
    return static_cast<const char*>(memmem(p, n, sNeedle.data(), sNeedle.size()));
}

}  // namespace

CXMLParamReader::CXMLParamReader(const char* sFileName)
{
    m_sErrMsg[0] = '\0';
    char* pBuf = nullptr;
    const size_t nRead = sFileName ? ReadFile(sFileName, &pBuf) : 0;
    // The destructor frees this with delete[], so ReadFile has to hand over a new[] buffer.
    m_sParamBuf = pBuf;
    m_nParamLen = pBuf ? nRead : 0;
    if (m_nParamLen == 0) SetError("Can't open the param file: %s", sFileName ? sFileName : "");
}

CXMLParamReader::CXMLParamReader(const char* sParamBuf, int nBufLen)
{
    m_sErrMsg[0] = '\0';
    const size_t n = sParamBuf && nBufLen > 0 ? static_cast<size_t>(nBufLen) : 0;
    m_sParamBuf = new char[n + 1];
    if (n > 0) std::memcpy(m_sParamBuf, sParamBuf, n);
    m_sParamBuf[n] = '\0';
    m_nParamLen = n;
}

CXMLParamReader::~CXMLParamReader() { delete[] m_sParamBuf; }

void CXMLParamReader::SetError(const char* sFormat, const std::string& sArg)
{
    std::snprintf(m_sErrMsg, sizeof(m_sErrMsg), sFormat, sArg.c_str());
}

bool CXMLParamReader::getParamString(const char* sKey, std::string& sValue)
{
    sValue.clear();
    if (!sKey || !m_sParamBuf || m_nParamLen == 0) return false;

    // The element the previous segment found: [pBegin, pEnd).
    const char* pBegin = m_sParamBuf;
    const char* pEnd = m_sParamBuf + m_nParamLen;
    const char* pKey = sKey;
    // For "rules.rulenum" in "<rules><rulenum> 12 </rulenum></rules>" the first pass narrows the
    // range to offsets 7..30, the second to 16..20, and trimming leaves "12".
    for (;;) {
        const char* pDot = std::strchr(pKey, '.');
        const std::string sSegment(pKey, pDot ? static_cast<size_t>(pDot - pKey) : std::strlen(pKey));
        // Member appends only: the library exports this class, and a free
        // operator+ would be instantiated into its exported symbols.
        const std::string sOpen = std::string("<").append(sSegment).append(">");
        if (sSegment.size() > kMaxSegment) {
            SetError("The key segment is too long: %s", sOpen);
            return false;
        }
        const bool bFirst = pKey == sKey;
        // The remembered range is kept as offsets into a buffer that does not change, so it stays
        // valid between calls. An empty name means nothing is remembered yet.
        if (bFirst && !m_sFirstSegment.empty() && sSegment == m_sFirstSegment) {
            pBegin = m_sParamBuf + m_nFirstBegin;
            pEnd = m_sParamBuf + m_nFirstEnd;
            if (!pDot) break;
            pKey = pDot + 1;
            continue;
        }
        // The segment rule id="3" opens with its attribute but closes with </rule>. Without a
        // blank, find gives npos and the whole segment is taken.
        const std::string sClose = std::string("</").append(sSegment, 0, sSegment.find(' ')).append(">");
        const char* pOpen = FindBytes(pBegin, static_cast<size_t>(pEnd - pBegin), sOpen);
        if (!pOpen) {
            SetError("Can't find the tag: %s", sOpen);
            return false;
        }
        const char* pInside = pOpen + sOpen.size();
        const char* pClose = FindBytes(pInside, static_cast<size_t>(pEnd - pInside), sClose);
        if (!pClose) {
            SetError("Can't find the tag: %s", sOpen);
            return false;
        }
        pBegin = pInside;
        pEnd = pClose;
        // Stored before the later segments are searched, so it is kept even if one of them is
        // missing.
        if (bFirst) {
            m_sFirstSegment = sSegment;
            m_nFirstBegin = static_cast<size_t>(pBegin - m_sParamBuf);
            m_nFirstEnd = static_cast<size_t>(pEnd - m_sParamBuf);
        }
        if (!pDot) break;
        pKey = pDot + 1;
    }

    sValue.assign(pBegin, static_cast<size_t>(pEnd - pBegin));
    size_t n = sValue.size();
    // Each pass returns the shortened length, which the next one starts from; the string itself is
    // cut only afterwards.
    for (char c : {'\r', '\n', '\t'}) n = deleteChar(&sValue[0], n, c);
    sValue.resize(n);
    trim(sValue, ' ');
    return true;
}

bool CXMLParamReader::getParamInt(const char* sKey, int& nValue)
{
    std::string sValue;
    if (!getParamString(sKey, sValue)) return false;
    const long n = std::strtol(sValue.c_str(), nullptr, 10);
    // Out of range reads as the nearest int rather than wrapping.
    nValue = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return true;
}

bool CXMLParamReader::getParamFloat(const char* sKey, float& fValue)
{
    std::string sValue;
    if (!getParamString(sKey, sValue)) return false;
    fValue = std::strtof(sValue.c_str(), nullptr);
    return true;
}

bool CXMLParamReader::getParamDouble(const char* sKey, double& dValue)
{
    std::string sValue;
    if (!getParamString(sKey, sValue)) return false;
    dValue = std::strtod(sValue.c_str(), nullptr);
    return true;
}
