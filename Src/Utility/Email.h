#ifndef QV_UTILITY_EMAIL_H
#define QV_UTILITY_EMAIL_H

// E-mail addresses with their display names and direction, as written in
// mail headers and address lines ("收件人：张三<zs@example.com>;李四<...>").

#include <string>
#include <vector>

struct _email {
    std::string username;    // before the at sign, lower-cased
    std::string domainname;  // after it, lower-cased
    std::string cnName;      // Chinese display name before the address
    std::string enName;      // Latin display name before the address
    std::string direction;   // "send", "recv", "copy_to" or "secret_to"
};

// Clears vecEmail and appends one record per at sign of the GBK text, in
// order. The direction of every record comes from the text before the first
// at sign: 收 recv, else 抄 copy_to, else 密 secret_to, else send.
void ExtractEmail(const char* sLine, std::vector<_email>& vecEmail);

#endif
