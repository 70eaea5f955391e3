/*
 * Exercises the shared last-error text as writers and readers use it: set, extended, cleared, read
 * back as stored or converted to UTF-8, and used from several threads at once. The tests write
 * g_sLastErrorMessage and read it through GetLastErrorMsg or GetLastErrorText. The first of these
 * also depends on g_nEncodeType and g_pBufManager, which are process globals like the message
 * itself. The fixture therefore puts all three back after a test, so the next one starts from the
 * same state.
 */
#include "Utility/BufferManager.h"
#include "Utility/Global.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class LastErrorTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that stops early still leaves no store or
    // encoding behind.
    void TearDown() override
    {
        g_nEncodeType = 0;
        g_sLastErrorMessage = "";
        delete g_pBufManager;
        g_pBufManager = nullptr;
    }
};

TEST_F(LastErrorTest, ReadsBackAsTextWithOrWithoutConversion)
{
    g_sLastErrorMessage = "打开失败";
    const char* p = GetLastErrorMsg();
    EXPECT_STREQ(p, "打开失败");  // GBK unchanged
    delete[] p;                   // no store: the caller owns the copy

    // With a store set, the converted text is counted there (Count() becomes 1) and is not deleted
    // by the reader, unlike the copy above.
    g_nEncodeType = 1;
    g_pBufManager = new CBufferManager;
    p = GetLastErrorMsg();
    EXPECT_STREQ(p, u8"打开失败");
    EXPECT_EQ(g_pBufManager->Count(), 1u);

    g_sLastErrorMessage = "";
    p = GetLastErrorMsg();
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "");
}

// A host's file name inside a GBK message keeps the host's own bytes
// whichever way the text is read back.
TEST_F(LastErrorTest, HostTextKeepsItsBytes)
{
    const std::string sUtf8Name = u8"/报告/合同.docx";
    g_sLastErrorMessage.SetWithHostText("打开失败 ", sUtf8Name, "，重试");
    EXPECT_EQ(g_sLastErrorMessage.str(), "打开失败 " + sUtf8Name + "，重试");
    EXPECT_EQ(GetLastErrorText(true), u8"打开失败 " + sUtf8Name + u8"，重试");
    // The appended text lands behind the host part, which must stay marked so that the conversion
    // still goes around it.
    g_sLastErrorMessage += "!";
    EXPECT_EQ(GetLastErrorText(true), u8"打开失败 " + sUtf8Name + u8"，重试!");

    const std::string sGbkName = "/报告/合同.docx";  // a GBK host's name
    g_sLastErrorMessage.SetWithHostText("打开失败 ", sGbkName);
    EXPECT_EQ(GetLastErrorText(false), "打开失败 " + sGbkName);

    // A plain text afterwards has no host part.
    g_sLastErrorMessage = "打开失败";
    EXPECT_EQ(GetLastErrorText(true), u8"打开失败");
    // clear() has to forget the host part along with the text, or the GBK word appended next would
    // not be converted from its first byte.
    g_sLastErrorMessage.SetWithHostText("", sUtf8Name);
    g_sLastErrorMessage.clear();
    g_sLastErrorMessage += "失败";
    EXPECT_EQ(GetLastErrorText(true), u8"失败");
}

TEST_F(LastErrorTest, StringLikeUse)
{
    g_sLastErrorMessage = std::string("Error read file ");
    g_sLastErrorMessage += "a.txt";
    EXPECT_TRUE(g_sLastErrorMessage == "Error read file a.txt");
    EXPECT_EQ(std::string(g_sLastErrorMessage.c_str()), "Error read file a.txt");
    std::string s = g_sLastErrorMessage;
    EXPECT_EQ(s.size(), g_sLastErrorMessage.size());
    g_sLastErrorMessage.clear();
    EXPECT_TRUE(g_sLastErrorMessage.empty());
}

TEST_F(LastErrorTest, ConcurrentWritersAndReadersDoNotCorrupt)
{
    // Lengths of 5 and 500 bytes make a half-finished write visible: the mixed text would equal
    // neither.
    const std::string sShort = "short";
    const std::string sLong(500, 'L');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                // Threads 0 and 2 write while 1 and 3 read. A reader may come before the first
                // write, so it also accepts the empty text.
                if (t % 2 == 0) {
                    g_sLastErrorMessage = (i % 2) ? sShort : sLong;
                } else {
                    std::string s = g_sLastErrorMessage.str();
                    ASSERT_TRUE(s.empty() || s == sShort || s == sLong);
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    // The writers have finished by now, so empty is no longer a valid result.
    std::string s = g_sLastErrorMessage;
    EXPECT_TRUE(s == sShort || s == sLong);
}

}  // namespace
