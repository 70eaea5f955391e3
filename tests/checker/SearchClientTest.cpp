// The search-service client against a loopback stand-in service.

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include "LoopbackService.h"
#include "PXSearch/QVSearchAgentAPI/QVSearchAgentAPI.h"
#include "Socket/Socket.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "quicklz/quicklz.h"

namespace {

using qvtest::LoopbackService;
using qvtest::ServiceReply;

// Runs pxsearch_query_client against a service on the loopback interface that the test scripts. A
// request is four big-endian 32-bit fields followed by the query; a reply is a length and a
// QuickLZ block, which the client unpacks into the returned string. Null means failure, while an
// empty answer is an empty string. Returned strings last until pxsearch_query_client_exit, which
// the fixture calls after each test. Timeout, reply cap and log path are process-wide, so the
// fixture sets them before a test and puts them back afterwards.
std::string BE32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Compress(const std::string& text)
{
    std::unique_ptr<qlz_state_compress> state(new qlz_state_compress);
    // QuickLZ may write more than it reads when data does not shrink, so the buffer gets the
    // library's padding and is then cut to the size returned.
    std::string out(text.size() + QLZ_BUFFER_PADDING, '\0');
    out.resize(qlz_compress(text.data(), &out[0], text.size(), state.get()));
    return out;
}

// The reply: the block's length (negated when asked), then the block.
std::string Reply(const std::string& block, bool bNegative = false)
{
    // The length is signed so that it can be negated; BE32 then sends the two's complement, for
    // example 0xFFFFFFF8 for -8.
    int32_t n = static_cast<int32_t>(block.size());
    return BE32(static_cast<uint32_t>(bNegative ? -n : n)) + block;
}

std::string AnswerTo(const std::string& sRequest)
{
    // Skips the four header fields. The answer depends on the query alone, so a test can work out
    // what to expect and notice an answer meant for another request.
    std::string sQuery = sRequest.size() > 16 ? sRequest.substr(16) : std::string();
    std::string sAnswer = u8"检索结果：" + sQuery + " ";
    while (sAnswer.size() < 3000) sAnswer += u8"国家标准现行有效，";
    return sAnswer;
}

class SearchClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sOldLogPath = g_sLogPath;
        // A log folder of its own lets ErrorLines see only what this test has logged.
        g_sLogPath = m_logs.Path();
        SetSocketTimeout(10);
        SetSearchReplyCap(64u << 20);
    }
    void TearDown() override
    {
        // Frees the answers, so no pointer from a query may be used after this.
        pxsearch_query_client_exit();
        SetSocketTimeout(10);
        SetSearchReplyCap(64u << 20);
        g_sLogPath = m_sOldLogPath;
    }

    const char* Query(LoopbackService& service, const char* sQuery = "ab")
    {
        return pxsearch_query_client(sQuery, 0, 10, service.Host(), service.Port());
    }

    std::string ErrorLines() const
    {
        std::string sAll;
        DIR* dir = opendir(m_logs.Path().c_str());
        // If the folder could not be opened, the loop ends at once and the result is empty. The
        // length check below skips a file named just ".err".
        while (dirent* e = dir ? readdir(dir) : nullptr) {
            std::string sName = e->d_name;
            if (sName.size() > 4 && sName.compare(sName.size() - 4, 4, ".err") == 0)
                sAll += qvtest::ReadAll(m_logs.File(sName));
        }
        if (dir) closedir(dir);
        return sAll;
    }

    qvtest::TempDir m_logs;
    std::string m_sOldLogPath;
};

}  // namespace

TEST_F(SearchClient, RequestBytesAndAnswers)
{
    LoopbackService service;
    service.SetHandler([](const std::string& r) { return ServiceReply::Answer(Reply(Compress(AnswerTo(r)))); });
    const char* sFirst = Query(service);
    ASSERT_NE(nullptr, sFirst);
    ASSERT_EQ(1u, service.Requests().size());
    // The first field counts what follows it: three fields of 4 bytes and "ab" make 14, or 0x0E.
    // The size 18 is given because the text contains zero bytes, and the literal is split so that
    // "ab" is not read as part of the hex escape.
    EXPECT_EQ(std::string("\0\0\0\x0E\0\0\0\0\0\0\0\x0A\0\0\0\x02" "ab", 18), service.Requests()[0]);

    const char* sSecond = pxsearch_query_client(u8"GB/T 1.1-2020 标准化工作导则", -1, 20, "localhost", service.Port());
    ASSERT_NE(nullptr, sSecond);
    const std::string sRequest = service.Requests().at(1);
    // 35 is the query's length in UTF-8 bytes: 14 ASCII characters and 7 Chinese ones of 3 bytes
    // each. The start of -1 goes out as 0xFFFFFFFF.
    EXPECT_EQ(BE32(12 + 35) + BE32(0xFFFFFFFF) + BE32(20) + BE32(35), sRequest.substr(0, 16));
    // Both answers stay valid until the exit.
    EXPECT_EQ(AnswerTo(sRequest), sSecond);
    EXPECT_EQ(AnswerTo(service.Requests()[0]), sFirst);
    EXPECT_EQ("", ErrorLines());
}

TEST_F(SearchClient, NegativeLengthsStoredAndEmptyAnswers)
{
    LoopbackService service;
    // The scripted replies are used in order, one per query. The sign of the length makes no
    // difference to the answer.
    service.Script({ServiceReply::Answer(Reply(Compress("hello"), true)),
                    ServiceReply::Answer(Reply(Compress(AnswerTo("x")), true)),
                    ServiceReply::Answer(Reply(Compress(""))),
                    ServiceReply::Answer(BE32(static_cast<uint32_t>(-8)) + "\x44\x08\x05" "hello")});
    const char* s = Query(service);
    EXPECT_STREQ("hello", s);
    s = Query(service);
    // Comparing a std::string with a null pointer is undefined, so a failed query is turned into
    // text first.
    EXPECT_EQ(AnswerTo("x"), s ? s : "(null)");
    s = Query(service);
    EXPECT_STREQ("", s);
    s = Query(service);
    // The last reply is a stored block: 3 header bytes and 5 of text make the 8 that its length
    // announces.
    EXPECT_STREQ("hello", s);
}

TEST_F(SearchClient, InvalidArgumentsConnectNowhere)
{
    LoopbackService service;
    EXPECT_EQ(nullptr, pxsearch_query_client("ab", 0, 10, service.Host(), -1));
    EXPECT_EQ(nullptr, pxsearch_query_client("ab", 0, 10, nullptr, service.Port()));
    EXPECT_EQ(nullptr, pxsearch_query_client(nullptr, 0, 10, service.Host(), service.Port()));
    // Bad arguments are refused before any connection is opened.
    EXPECT_EQ(0u, service.Connections());
    EXPECT_NE(std::string::npos, ErrorLines().find("\tHost IP or Port ID is invalid!\n"));

    // The port is read while the service still runs, then used once nothing listens on it.
    int nPort = service.Port();
    service.Stop();
    EXPECT_EQ(nullptr, pxsearch_query_client("ab", 0, 10, "127.0.0.1", nPort));  // nobody listens
    // The .invalid domain is reserved and never resolves, so this covers a failed name look-up.
    EXPECT_EQ(nullptr, pxsearch_query_client("ab", 0, 10, "no-such-host.invalid", 80));
}

TEST_F(SearchClient, HostileRepliesGiveNoAnswer)
{
    const std::string good = Compress(AnswerTo("x"));
    std::string disagrees = good;
    // Byte 1 is the lowest byte of the compressed size in the header.
    disagrees[1] = static_cast<char>(disagrees[1] + 1);  // long header: its size is off by one
    const std::string tail = "0123456789";
    const std::string beforeStart = std::string("\x45\x16\x13\x01\x00\x00\x80\x74\x45", 9) + "abcdefghijklm";
    std::string bigAnswer = std::string("\x47", 1) + std::string(8, '\0');
    // The block really is 17 bytes long, as its header says, so only the announced answer size of
    // 0x7FFFFFF0 can trip the cap.
    uint32_t nBlock = 9 + 8, nHuge = 0x7FFFFFF0;
    memcpy(&bigAnswer[1], &nBlock, 4);
    memcpy(&bigAnswer[5], &nHuge, 4);
    bigAnswer += std::string(8, '\0');

    struct Case {
        const char* sWhat;
        ServiceReply reply;
        const char* sLogged;  // part of the error line, or null for none
    };
    // Rows cover the connection, the length, the block's header and its content in turn.
    // 0x80000000 has its own row because INT_MIN has no positive counterpart in 32 bits.
    const Case cases[] = {
        {"closes before the length", ServiceReply::Close(), nullptr},
        {"closes after the length", ServiceReply::Answer(BE32(100)), nullptr},
        {"closes inside the body", ServiceReply::Answer(BE32(good.size()) + good.substr(0, good.size() / 2)), nullptr},
        {"huge length", ServiceReply::Answer(BE32(0x7FFFFFFF) + good), "above the cap"},
        {"INT_MIN", ServiceReply::Answer(BE32(0x80000000u) + good), "INT_MIN"},
        {"empty body", ServiceReply::Answer(BE32(0)), "body of 0 bytes"},
        {"header disagrees", ServiceReply::Answer(Reply(disagrees)), "disagrees"},
        {"stored sizes disagree", ServiceReply::Answer(Reply(std::string("\x44\x09\x05", 3) + "hello!")),
         "damaged"},
        {"match before the output", ServiceReply::Answer(Reply(beforeStart)), "damaged"},
        {"truncated block", ServiceReply::Answer(Reply(good.substr(0, good.size() - 40))), "disagrees"},
        {"answer above the cap", ServiceReply::Answer(Reply(bigAnswer)), "above the cap"},
    };
    SetSearchReplyCap(1u << 20);
    for (const Case& c : cases) {
        LoopbackService service;
        service.Script({c.reply});
        const std::string sBefore = ErrorLines();
        EXPECT_EQ(nullptr, Query(service)) << c.sWhat;
        // Drops what earlier rows logged, so each row is matched against its own lines only.
        const std::string sLines = ErrorLines().substr(sBefore.size());
        if (c.sLogged) {
            EXPECT_NE(std::string::npos, sLines.find(c.sLogged)) << c.sWhat << ": " << sLines;
        }
        // A new service per row starts its count at zero; 1 means that a bad reply is not asked
        // for again.
        EXPECT_EQ(1u, service.Connections()) << c.sWhat;
    }
}

TEST_F(SearchClient, SilentPeerTimesOut)
{
    SetSocketTimeout(1);
    LoopbackService service;
    // One reply never starts, the other stops after announcing 100 bytes, so both the wait for the
    // length and the wait for the body must time out.
    service.Script({ServiceReply::Hang(), ServiceReply::SendThenHang(BE32(100))});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr, Query(service));
    EXPECT_EQ(nullptr, Query(service));  // the length, then silence
    // Two waits of about a second fit well within 8 seconds, which leaves room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    service.Stop();
}

TEST_F(SearchClient, ConcurrentQueries)
{
    LoopbackService service;
    service.SetHandler([](const std::string& r) { return ServiceReply::Answer(Reply(Compress(AnswerTo(r)))); });
    std::vector<std::thread> threads;
    std::vector<int> vecGood(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                std::string sQuery = "q" + std::to_string(t) + "-" + std::to_string(i);
                const char* s = pxsearch_query_client(sQuery.c_str(), i, 10, service.Host(), service.Port());
                // The 16 zero bytes take the place of the request header that AnswerTo skips. Each
                // thread checks its answers while others are querying, and counts in its own
                // element.
                if (s && AnswerTo(std::string(16, '\0') + sQuery) == s) ++vecGood[t];
            }
        });
    for (auto& t : threads) t.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(8, vecGood[t]) << t;
    // Six threads with eight queries each make 48, one connection per query.
    EXPECT_EQ(48u, service.Connections());
}
