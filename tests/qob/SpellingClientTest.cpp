// The spelling-service client with real libcurl against a loopback
// stand-in: the request byte for byte, replies whole, in pieces and
// chunked, failures of every kind within the time bounds and the reply cap,
// and many threads at once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "CodeTrans/CodeTrans.h"
#include "LoopbackService.h"
#include "QOBFixture.h"
#include "Utility/PathUtility.h"
#include "Utility/Global.h"
#include "Utility/Settings.h"
#include "VexloChecker/Checker/SpellingChecker.h"

namespace {

using qvtest::LoopbackService;
using qvtest::ServiceFraming;
using qvtest::ServiceReply;

// The tests here drive SpellingChecker through real libcurl against a loopback HTTP service that
// each test scripts with the replies it wants. The fixture points the process-wide host setting at
// that service, shortens the client's time limits and sends the error log to a temporary folder,
// so a test can check the returned value, the request bytes received and the logged errors
// together. A reply has to be scripted, or a handler set, before the call that consumes it.
// Because the settings are globals, they are put back after each test.
const char kTwoSentences[] =
    u8R"({"pred_sentences":[{"detail":[{"org":"按装","revise":"安装","start":2,"end":4},)"
    u8R"({"org":"既使","revise":"即使","start":7,"end":9}]},{"detail":[{"org":"x","revise":"y"}]}]})";

class SpellingClient : public ::testing::Test {
protected:
    // The old values are saved before anything is overwritten, since TearDown restores from them.
    // The host is written as host:port without a scheme, the form that RequestByteForByte later
    // compares with the Host header.
    void SetUp() override
    {
        sHostBefore = g_sSpellingHostIP;
        g_sSpellingHostIP = std::string(service.Host()) + ":" + std::to_string(service.Port());
        SpellingClientLimits limits;
        limits.nConnectTimeoutMs = 500;
        limits.nCallTimeoutMs = 1000;
        SetSpellingClientLimits(limits);
        // The error file goes to this test's folder.
        bLogBefore = g_bLog;
        sLogBefore = g_sLogPath;
        g_bLog = true;
        g_sLogPath = dir.Path();
    }
    void TearDown() override
    {
        service.Stop();
        g_sSpellingHostIP = sHostBefore;
        // The limits are not saved in SetUp; they go back to the values of a default-constructed
        // SpellingClientLimits.
        SetSpellingClientLimits(SpellingClientLimits());
        g_bLog = bLogBefore;
        g_sLogPath = sLogBefore;
    }
    // Every error line written so far.
    std::string Errors() const
    {
        // Directory iteration has no fixed order and the text covers the whole test so far, so
        // callers search it for substrings and do not compare it as a whole.
        std::string s;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            if (e.path().extension() == ".err") s += qvtest::ReadAll(e.path().string());
        return s;
    }

    qvtest::TempDir dir;
    LoopbackService service{ServiceFraming::kHttp, 60};
    std::string sHostBefore, sLogBefore;
    bool bLogBefore = false;
};

TEST_F(SpellingClient, RequestByteForByte)
{
    service.Script({ServiceReply::Http(200, "{}")});
    const std::string sSentence = u8"a&b+c%d=e 按装";
    // With 1 as the second argument the text goes out as the UTF-8 it already is. The reply is an
    // array the caller owns and must release with delete[].
    char* p = SpellingChecker(sSentence.c_str(), 1);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("{}", p);
    delete[] p;
    const std::vector<std::string> vecRequests = service.Requests();
    ASSERT_EQ(1u, vecRequests.size());
    const std::string& r = vecRequests[0];
    EXPECT_EQ(0u, r.find("POST /get_maybe_sentence HTTP/1.1\r\n")) << r;
    // The sentence is expected raw, so &, +, % and = arrive unescaped in spite of the form content
    // type. Here the body is 9 bytes of "sentence=" plus 16 of text, giving a Content-Length of
    // 25.
    const std::string sBody = "sentence=" + sSentence;
    EXPECT_EQ(sBody, qvtest::HttpBody(r));
    EXPECT_EQ(std::to_string(sBody.size()), qvtest::HttpHeader(r, "Content-Length"));
    EXPECT_EQ("application/x-www-form-urlencoded", qvtest::HttpHeader(r, "Content-Type"));
    EXPECT_EQ(g_sSpellingHostIP, qvtest::HttpHeader(r, "Host"));
}

TEST_F(SpellingClient, GbkOutAsUtf8AndBack)
{
    service.Script({ServiceReply::Http(200, u8"安装")});
    // With 0 as the second argument the caller works in GBK: the text is converted to UTF-8 for
    // the request and the reply is converted back, so the service sees only UTF-8 in both
    // directions.
    char* p = SpellingChecker(qobtest::Gbk(u8"按装").c_str(), 0);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(qobtest::Gbk(u8"安装"), p);
    delete[] p;
    EXPECT_EQ(u8"sentence=按装", qvtest::HttpBody(service.Requests().at(0)));
}

TEST_F(SpellingClient, SchemeOfTheSetting)
{
    EXPECT_EQ("http://10.0.0.5:8080/get_maybe_sentence", SpellingServiceUrl("10.0.0.5:8080"));
    EXPECT_EQ("https://spell.example/get_maybe_sentence", SpellingServiceUrl("https://spell.example"));
    EXPECT_EQ("http://h/get_maybe_sentence", SpellingServiceUrl("http://h"));
    // Written with its scheme, the setting reaches the stand-in as well.
    g_sSpellingHostIP = "http://" + g_sSpellingHostIP;
    service.Script({ServiceReply::Http(200, "{}")});
    char* p = SpellingChecker("x", 1);
    EXPECT_NE(nullptr, p);
    delete[] p;
}

TEST_F(SpellingClient, RepliesParsed)
{
    struct Case {
        ServiceReply reply;
        // True as soon as pred_sentences holds one entry, even one without usable details, so a
        // true result can come with an empty vector.
        bool bResult;
        // Orig and revise of each result, flattened in turn. Only the first sentence's details are
        // reported: kTwoSentences also has an x/y pair in its second sentence, and it is absent
        // from the expected lists.
        std::vector<std::string> vecOrigRevise;
    } cases[] = {
        {ServiceReply::Http(200, "{}"), false, {}},
        {ServiceReply::Http(200, R"({"pred_sentences":[]})"), false, {}},
        {ServiceReply::Http(200, R"({"pred_sentences":[{}]})"), true, {}},
        {ServiceReply::Http(200, kTwoSentences), true, {u8"按装", u8"安装", u8"既使", u8"即使"}},
        // Pieces of three bytes with pauses, and chunks, join into one document.
        {ServiceReply::Http(200, kTwoSentences).InPieces(3, 1), true, {u8"按装", u8"安装", u8"既使", u8"即使"}},
        {ServiceReply::HttpChunked(kTwoSentences, 7), true, {u8"按装", u8"安装", u8"既使", u8"即使"}},
        // Members of unexpected types read as missing.
        {ServiceReply::Http(200, R"({"pred_sentences":[{"detail":[{"org":5,"revise":"r","start":"x"},7]}]})"), true,
         {"", "r"}},
        {ServiceReply::Http(200, R"({"pred_sentences":[{"detail":"none"}]})"), true, {}},
        {ServiceReply::Http(200, "[1,2]"), false, {}},
    };
    for (Case& c : cases) {
        service.Script({c.reply});
        // Entries left over from before the call would show up in got as extra empty strings and
        // fail the comparison.
        std::vector<_spell_check_result> vec(3);  // emptied by every call
        EXPECT_EQ(c.bResult, SpellingChecker(u8"按装好了", vec));
        std::vector<std::string> got;
        for (const _spell_check_result& r : vec) {
            got.push_back(r.orig);
            got.push_back(r.revise);
        }
        EXPECT_EQ(c.vecOrigRevise, got) << c.reply.sBytes;
    }
    service.Script({ServiceReply::Http(200, kTwoSentences)});
    std::vector<_spell_check_result> vec;
    ASSERT_TRUE(SpellingChecker("x", vec));
    // Offsets come straight from the reply: 2 and 9 are returned although the text sent is a
    // single character.
    EXPECT_EQ(2u, vec[0].start);
    EXPECT_EQ(9u, vec[1].end);
}

TEST_F(SpellingClient, EmptyTextSendsNothing)
{
    // Starts with one element to show that the vector is cleared even when no request is made.
    std::vector<_spell_check_result> vec(1);
    EXPECT_EQ(nullptr, SpellingChecker("", 1));
    EXPECT_EQ(nullptr, SpellingChecker(static_cast<const char*>(nullptr), 1));
    EXPECT_FALSE(SpellingChecker("", vec));
    EXPECT_TRUE(vec.empty());
    EXPECT_EQ(0u, service.Connections());
}

TEST_F(SpellingClient, FailuresAreClearAndBounded)
{
    // Long enough that the error log has to shorten it; the checks after the loop rely on that.
    const std::string sPage(3000, 'h');
    // The two 10 MiB cases end differently. With a Content-Length the size is known up front and
    // the transfer itself fails; chunked data announces no total, so the client counts what
    // arrives and stops above 1048576 bytes.
    struct Case {
        const char* sName;
        std::vector<ServiceReply> script;
        const char* sError;
    } cases[] = {
        {"error page", {ServiceReply::Http(500, "<html>" + sPage + u8"é</html>", "text/html")}, "status 500"},
        {"not JSON", {ServiceReply::Http(200, "<html>" + sPage + "</html>", "text/html")}, "parse json string failed:"},
        {"never answers", {ServiceReply::Hang()}, "curl_easy_perform() failed"},
        {"closes at once", {ServiceReply::Close()}, "curl_easy_perform() failed"},
        {"claims more than it sends",
         {ServiceReply::SendThenHang("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{}")},
         "curl_easy_perform() failed"},
        {"closes short of its claim",
         {ServiceReply::Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{}")},
         "curl_easy_perform() failed"},
        {"10 MiB announced", {ServiceReply::Http(200, std::string(10u << 20, ' '))}, "curl_easy_perform() failed"},
        {"10 MiB chunked", {ServiceReply::HttpChunked(std::string(10u << 20, ' '), 65536)}, "reply above 1048576 bytes"},
    };
    // A library does not trace transfers on the host's standard error.
    testing::internal::CaptureStderr();
    for (Case& c : cases) {
        SCOPED_TRACE(c.sName);
        service.Script(c.script);
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<_spell_check_result> vec;
        EXPECT_FALSE(SpellingChecker("x", vec));
        // The call limit set in SetUp is one second; the wider bound leaves room for a slow
        // machine while still catching a call that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        EXPECT_NE(std::string::npos, Errors().find(c.sError)) << Errors();
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    // A logged reply is cut on a character boundary.
    const std::string sErrors = Errors();
    // Matches only if the page of the "not JSON" case was logged in full, as the error page has
    // another character before its closing tag.
    EXPECT_EQ(std::string::npos, sErrors.find(sPage + "</html>"));
    EXPECT_TRUE(IsValidUtf8(sErrors.data(), sErrors.size()));

    // A claim of fewer bytes than sent: the claimed ones are the reply.
    service.Script({ServiceReply::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}garbage")});
    char* p = SpellingChecker("x", 1);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("{}", p);
    delete[] p;
}

TEST_F(SpellingClient, RefusedPortAndNoHost)
{
    // Starting a service and stopping it yields a port number that was just free, so nothing
    // should be listening there when the client connects.
    LoopbackService closed(ServiceFraming::kHttp, 1);
    const std::string sClosed = std::string(closed.Host()) + ":" + std::to_string(closed.Port());
    closed.Stop();
    std::vector<_spell_check_result> vec;
    for (const std::string& sHost : {sClosed, std::string()}) {
        g_sSpellingHostIP = sHost;
        EXPECT_FALSE(SpellingChecker("x", vec));
        EXPECT_EQ(nullptr, SpellingChecker("x", 1));
    }
    EXPECT_NE(std::string::npos, Errors().find("curl_easy_perform() failed: "));
}

TEST_F(SpellingClient, LargeRequestAfterContinue)
{
    // libcurl asks leave for a large body first.
    service.Script({ServiceReply::Http(200, R"({"pred_sentences":[{}]})")});
    // At 2097152 bytes the text is twice the reply cap, which shows that the cap does not apply to
    // requests.
    const std::string sLong(2u << 20, 'a');
    std::vector<_spell_check_result> vec;
    EXPECT_TRUE(SpellingChecker(sLong.c_str(), vec));
    const std::string r = service.Requests().at(0);
    EXPECT_EQ("sentence=" + sLong, qvtest::HttpBody(r));
}

TEST_F(SpellingClient, ConcurrentCallsEachGetTheirOwnReply)
{
    service.SetHandler([](const std::string& sRequest) {
        // Skips the 9 characters of "sentence=", leaving the caller's word. Thread 7 sends w7 and
        // must get back w7 and w7!, so a reply delivered to the wrong thread is noticed.
        const std::string sWord = qvtest::HttpBody(sRequest).substr(9);
        return ServiceReply::Http(
            200, R"({"pred_sentences":[{"detail":[{"org":")" + sWord + R"(","revise":")" + sWord + R"(!"}]}]})");
    });
    std::vector<std::thread> threads;
    // Ints rather than bools, because vector<bool> packs its elements and neighbouring writes from
    // different threads would race. The size is fixed before the threads start, so no element
    // moves.
    std::vector<int> vecOk(16, 0);
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([t, &vecOk] {
            const std::string sWord = "w" + std::to_string(t);
            std::vector<_spell_check_result> vec;
            vecOk[static_cast<size_t>(t)] =
                SpellingChecker(sWord.c_str(), vec) && vec.size() == 1 && vec[0].orig == sWord && vec[0].revise == sWord + "!";
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(std::vector<int>(16, 1), vecOk);
    // Each call opens a connection of its own; sharing or reusing connections between calls would
    // lower this count.
    EXPECT_EQ(16u, service.Connections());
}

}  // namespace
