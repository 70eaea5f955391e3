/*
 * Splits a GBK address line into records of user, domain, Chinese name and Latin name.
 * ExtractEmail goes from at sign to at sign, reads the domain forward, then the user, Latin name
 * and Chinese name backward, each step starting where the one before stopped. The backward steps
 * do not pass nSegStart, the point where the previous address ended, so neighbours do not mix. One
 * direction is worked out before the loop and shared by all records.
 */
#include "Utility/Email.h"

#include <cstring>

#include "Utility/TextMatch.h"

namespace {

bool IsAddressChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool IsLatinNameChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("\", -._\t", c) != nullptr;
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Trim(const std::string& s, const char* sChars)
{
    size_t b = s.find_first_not_of(sChars);
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(sChars);
    return s.substr(b, e - b + 1);
}

const char* Direction(const std::string& sHead)
{
    if (GBKFind(sHead, "收") != std::string::npos) return "recv";
    if (GBKFind(sHead, "抄") != std::string::npos) return "copy_to";
    if (GBKFind(sHead, "密") != std::string::npos) return "secret_to";
    return "send";
}

// The Chinese name ends at the byte nEnd and runs back over whole GBK
// characters, not past nSegStart, to a ':', ';', ',', "：", "。" or "，".
std::string ChineseName(const std::string& s, size_t nSegStart, size_t nEnd)
{
    // Character boundaries are only known going forward from a boundary.
    std::vector<size_t> starts;
    for (size_t i = nSegStart; i < nEnd;) {
        starts.push_back(i);
        i += (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
    }
    // In "收件人：张三<" the characters start at bytes 0, 2, 4, 6, 8 and 10. Walking back from 12 stops
    // at the "：" at 6, which leaves bytes 8 to 11 as the name.
    size_t nBegin = nEnd;
    for (size_t k = starts.size(); k-- > 0;) {
        size_t i = starts[k];
        size_t n = nBegin - i;
        std::string c = s.substr(i, n);
        if (c == ":" || c == ";" || c == "," || c == "：" || c == "。" || c == "，") break;
        nBegin = i;
    }
    return Trim(s.substr(nBegin, nEnd - nBegin), " \t");
}

}  // namespace

void ExtractEmail(const char* sLine, std::vector<_email>& vecEmail)
{
    vecEmail.clear();
    if (sLine == nullptr) return;
    const std::string s = sLine;
    size_t nFirstAt = s.find('@');
    if (nFirstAt == std::string::npos) return;
    const char* sDirection = Direction(s.substr(0, nFirstAt));

    size_t nSegStart = 0;
    for (size_t nAt = nFirstAt; nAt != std::string::npos; nAt = s.find('@', nSegStart)) {
        _email mail;
        mail.direction = sDirection;

        size_t e = nAt + 1;
        while (e < s.size() && IsAddressChar(s[e])) mail.domainname += Lower(s[e++]);
        bool bLast = false;
        if (e < s.size() && s[e] == '"') {
            size_t nClose = s.find('>', e);
            if (nClose == std::string::npos) bLast = true;
            else e = nClose;
        }
        while (e < s.size() && std::strchr(" \t\r\n>;,", s[e]) != nullptr) ++e;

        size_t u = nAt;
        while (u > nSegStart && IsAddressChar(s[u - 1]) && static_cast<unsigned char>(s[u - 1]) < 0x80) --u;
        for (size_t i = u; i < nAt; ++i) mail.username += Lower(s[i]);

        size_t k = u;
        while (k > nSegStart && std::strchr("<\" \t", s[k - 1]) != nullptr && s[k - 1] != 0) --k;
        size_t nNameEnd = k;
        while (k > nSegStart && static_cast<unsigned char>(s[k - 1]) < 0x80 && IsLatinNameChar(s[k - 1])) --k;
        // Quotes around a display name ("John Smith") are not part of it.
        mail.enName = Trim(s.substr(k, nNameEnd - k), "\", -\t");

        while (k > nSegStart && std::strchr("\" \t", s[k - 1]) != nullptr && s[k - 1] != 0) --k;
        mail.cnName = ChineseName(s, nSegStart, k);

        vecEmail.push_back(mail);
        if (bLast || e >= s.size()) break;
        nSegStart = e;
    }
}
