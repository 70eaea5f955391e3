/*
 * Tests pulling addresses out of a mail header line. Each address becomes a record with the user
 * and domain in lower case, a Chinese or Latin display name, and the direction of the line. The
 * direction is worked out from the text before the first address and shared by the records of that
 * line.
 */
#include "Utility/Email.h"

#include <gtest/gtest.h>

TEST(Email, HeaderLineWithChineseNames)
{
    std::vector<_email> mails;
    ExtractEmail("收件人：张三<ZhangSan@Example.COM>;李四<LiSi@Mail.Example.com>", mails);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].username, "zhangsan");
    EXPECT_EQ(mails[0].domainname, "example.com");
    EXPECT_EQ(mails[0].cnName, "张三");
    EXPECT_EQ(mails[0].enName, "");
    EXPECT_EQ(mails[1].username, "lisi");
    EXPECT_EQ(mails[1].domainname, "mail.example.com");
    EXPECT_EQ(mails[1].cnName, "李四");
    for (const _email& m : mails) EXPECT_EQ(m.direction, "recv");
}

// "send" is also the answer when no label comes before the address, as in the third case.
TEST(Email, DirectionComesFromTheTextBeforeTheFirstAddress)
{
    struct Case {
        const char* sLine;
        const char* sDirection;
    };
    const Case cases[] = {
        {"抄送：a@b.com", "copy_to"},
        {"密送：a@b.com", "secret_to"},
        {"a@b.com 密送", "send"},
        {"发件人：a@b.com", "send"},
    };
    for (const Case& c : cases) {
        std::vector<_email> mails;
        ExtractEmail(c.sLine, mails);
        ASSERT_EQ(mails.size(), 1u) << c.sLine;
        EXPECT_EQ(mails[0].direction, c.sDirection) << c.sLine;
    }
}

TEST(Email, LatinNamesAndQuotedAddresses)
{
    // Starts with one stale record: two at the end show that the list is emptied first.
    std::vector<_email> mails{_email()};
    ExtractEmail("\"John Smith\" <JS@x.org>, Mary-Ann <m_a@y.net>", mails);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].enName, "John Smith");
    EXPECT_EQ(mails[0].username, "js");
    EXPECT_EQ(mails[1].enName, "Mary-Ann");
    EXPECT_EQ(mails[1].username, "m_a");
    EXPECT_EQ(mails[1].domainname, "y.net");

    ExtractEmail("没有地址", mails);
    EXPECT_TRUE(mails.empty());
}
