/*
 * Reads and changes single entries of a key file by going through its lines afresh on each call;
 * the object keeps just the path. The read functions go through Find and fall back to the default,
 * and the write functions format a full line and pass it to Write. Both sides use the same helpers
 * to recognise headers and split entries, so a change to those affects reading and writing alike.
 */
#include "Utility/Profile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string WithoutSpace(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (!IsSpace(c)) out += c;
    return out;
}

// The minimum of two characters refuses a lone "[" and keeps the length that HeaderName subtracts
// from from going below zero.
bool IsHeader(const std::string& sTrimmed)
{
    return sTrimmed.size() >= 2 && sTrimmed.front() == '[' && sTrimmed.back() == ']';
}

// The header's name without its brackets and white space.
std::string HeaderName(const std::string& sTrimmed)
{
    return WithoutSpace(sTrimmed.substr(1, sTrimmed.size() - 2));
}

// Key and value of an entry line; false when the line holds neither "=" nor ":".
bool SplitEntry(const std::string& sTrimmed, std::string& sKey, std::string& sValue)
{
    // An equals sign wins over a colon wherever it stands, so "a:b = c" has the key a:b. Space
    // inside the key is removed as well: "a b = 1" is found as ab.
    size_t n = sTrimmed.find('=');
    if (n == std::string::npos) n = sTrimmed.find(':');
    if (n == std::string::npos) return false;
    sKey = WithoutSpace(sTrimmed.substr(0, n));
    sValue = Trimmed(sTrimmed.substr(n + 1));
    return true;
}

// The file's lines, each with its own line end.
bool ReadLines(const std::string& sPath, std::vector<std::string>& vecLines)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in) return false;
    std::string sLine;
    char c;
    while (in.get(c)) {
        sLine += c;
        if (c == '\n') {
            // The line ends stay on, so joining the lines gives back the file's exact bytes.
            vecLines.push_back(std::move(sLine));
            sLine.clear();
        }
    }
    if (!sLine.empty()) vecLines.push_back(std::move(sLine));
    return true;
}

}  // namespace

Profile::Profile(const char* sPath) : m_sPath(sPath ? sPath : "") {}

bool Profile::Find(const char* sSection, const char* sKey, std::string& sValue) const
{
    if (!sKey || m_sPath.empty()) return false;
    std::vector<std::string> vecLines;
    if (!ReadLines(m_sPath, vecLines)) return false;
    // A null section counts as being inside from the start, and headers then do not change that.
    bool bInside = !sSection;
    for (const std::string& sRaw : vecLines) {
        const std::string sLine = Trimmed(sRaw);
        if (IsHeader(sLine)) {
            if (sSection) bInside = HeaderName(sLine) == sSection;
            continue;
        }
        if (!bInside || sLine.empty() || sLine[0] == ';' || sLine[0] == '#') continue;
        std::string sName;
        // sValue is filled by entries that do not match, too, so callers may use it only when the
        // result is true.
        if (SplitEntry(sLine, sName, sValue) && sName == sKey) return true;
    }
    return false;
}

int Profile::fn_iReadInt(const char* sSection, const char* sKey, int nDefault) const
{
    std::string sValue;
    if (!Find(sSection, sKey, sValue) || sValue.empty()) return nDefault;
    // Parsing stops at the first character that is not part of a number: "12px" gives 12, and a
    // text without digits gives 0, not the default.
    return static_cast<int>(strtol(sValue.c_str(), nullptr, 10));
}

float Profile::fn_fReadFloat(const char* sSection, const char* sKey, float fDefault) const
{
    std::string sValue;
    if (!Find(sSection, sKey, sValue) || sValue.empty()) return fDefault;
    return strtof(sValue.c_str(), nullptr);
}

int Profile::fn_iReadString(const char* sSection, const char* sKey, const char* sDefault, char* sOut,
                            int nSize) const
{
    if (!sOut || nSize <= 0 || !sDefault) return 0;
    std::string sValue;
    if (!Find(sSection, sKey, sValue) || sValue.empty()) sValue = sDefault;
    // One byte is kept for the terminator: with nSize 4 the value hello becomes "hel" and the
    // result is 3.
    const size_t n = std::min(sValue.size(), static_cast<size_t>(nSize - 1));
    memcpy(sOut, sValue.data(), n);
    sOut[n] = 0;
    return static_cast<int>(n);
}

int Profile::Write(const char* sSection, const char* sKey, const std::string& sEntryLine) const
{
    if (!sKey || m_sPath.empty()) return 0;
    std::vector<std::string> vecLines;
    if (!ReadLines(m_sPath, vecLines)) {
        // A missing file is created; one that exists but cannot be read is kept.
        if (access(m_sPath.c_str(), F_OK) == 0) return 0;
    }
    std::string sOut;
    // bInside follows the current section, bSectionFound remembers that its header was seen, and
    // bPlaced makes the remaining lines pass through untouched. With a null section the first two
    // start true.
    bool bPlaced = false, bInside = !sSection, bSectionFound = !sSection;
    for (const std::string& sRaw : vecLines) {
        if (bPlaced) {
            sOut += sRaw;
            continue;
        }
        const std::string sLine = Trimmed(sRaw);
        if (IsHeader(sLine)) {
            if (sSection && bInside) {
                // The wanted section ends here: the entry goes before this header.
                sOut += sEntryLine;
                bPlaced = true;
            } else if (sSection && HeaderName(sLine) == sSection) {
                bInside = bSectionFound = true;
            }
            sOut += sRaw;
            continue;
        }
        std::string sName, sValue;
        // Comment lines need no test of their own: "; a = 1" splits into the key ;a, which differs
        // from a.
        if (bInside && SplitEntry(sLine, sName, sValue) && sName == sKey) {
            sOut += sEntryLine;
            bPlaced = true;
            continue;
        }
        sOut += sRaw;
    }
    if (!bPlaced) {
        // A last line without its end gets one before the new lines.
        if (!sOut.empty() && sOut.back() != '\n') sOut += "\r\n";
        // A null section has bSectionFound set from the start, so no string is built from a null
        // pointer here.
        if (!bSectionFound) sOut += "[" + std::string(sSection) + "]\r\n";
        sOut += sEntryLine;
    }
    // The temporary file lies beside the target, as rename cannot cross file systems; the process
    // id keeps two processes from sharing one name.
    const std::string sTemp = m_sPath + ".tmp" + std::to_string(getpid());
    FILE* fp = fopen(sTemp.c_str(), "wb");
    if (!fp) return 0;
    const bool bWritten = fwrite(sOut.data(), 1, sOut.size(), fp) == sOut.size();
    // fclose is checked because buffered bytes may fail to reach the disk only then; the rename
    // happens just after a complete write.
    if (fclose(fp) != 0 || !bWritten || rename(sTemp.c_str(), m_sPath.c_str()) != 0) {
        unlink(sTemp.c_str());
        return 0;
    }
    return 1;
}

int Profile::fn_iWriteInt(const char* sSection, const char* sKey, int nValue) const
{
    // Write checks the key too, but the string built from it for the call would already need a
    // valid pointer.
    if (!sKey) return 0;
    return Write(sSection, sKey, std::string(sKey) + " = " + std::to_string(nValue) + "\r\n");
}

int Profile::fn_iWriteFloat(const char* sSection, const char* sKey, float fValue) const
{
    if (!sKey) return 0;
    char s[64];
    snprintf(s, sizeof s, "%f", fValue);
    return Write(sSection, sKey, std::string(sKey) + " = " + s + "\r\n");
}

int Profile::fn_iWriteString(const char* sSection, const char* sKey, const char* sValue) const
{
    if (!sKey) return 0;
    return Write(sSection, sKey, std::string(sKey) + " = " + (sValue ? sValue : "") + "\r\n");
}

void Profile::fn_vFilterLRSpace(char* s)
{
    if (!s) return;
    const std::string t = Trimmed(s);
    // The trimmed text is never longer than the original, so it fits back with its null.
    memcpy(s, t.c_str(), t.size() + 1);
}

void Profile::fn_vFilterSpace(char* s)
{
    if (!s) return;
    const std::string t = WithoutSpace(s);
    memcpy(s, t.c_str(), t.size() + 1);
}

void Profile::fn_vReverse(char* s)
{
    if (!s) return;
    // j stands one past the right-hand character, which keeps the unsigned index from going below
    // zero on an empty text. For "abc" just s[0] and s[2] are swapped.
    for (size_t i = 0, j = strlen(s); j > i + 1; ++i, --j) std::swap(s[i], s[j - 1]);
}

int Profile::fn_pIntToString(int nValue, char* sOut, int nBase)
{
    if (!sOut || nBase < 2 || nBase > 36) return 0;
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The magnitude as unsigned, so the most negative int has one.
    unsigned int n = nValue < 0 ? 0u - static_cast<unsigned int>(nValue) : static_cast<unsigned int>(nValue);
    // Base 2 needs the most digits, 32. They come out lowest first and are copied backwards; the
    // loop runs at least once, so 0 gives "0".
    char sDigits[40];
    int k = 0;
    do {
        sDigits[k++] = kDigits[n % static_cast<unsigned int>(nBase)];
        n /= static_cast<unsigned int>(nBase);
    } while (n);
    char* p = sOut;
    if (nValue < 0) *p++ = '-';
    while (k) *p++ = sDigits[--k];
    *p = 0;
    return 1;
}

int Profile::fn_pFloatToString(float fValue, char* sOut)
{
    if (!sOut) return 0;
    // The longest finite value takes a sign, 39 digits, a point, 6 decimals and the null, which is
    // exactly 48 bytes.
    snprintf(sOut, 48, "%f", static_cast<double>(fValue));
    return 1;
}
