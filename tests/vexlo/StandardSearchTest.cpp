// The cited-standard checks' queries to the search service, against the
// loopback stand-in.

#include <gtest/gtest.h>

#include <memory>

#include "LoopbackService.h"
#include "Socket/Socket.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "VexloChecker/Checker/StandardSearch.h"
#include "quicklz/quicklz.h"

namespace {

using qvtest::LoopbackService;
using qvtest::ServiceReply;

std::string BE32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Takes the finished text and returns the plain bytes, length first; the test wraps them in a
// ServiceReply itself.
std::string Answer(const std::string& sText) {
    std::unique_ptr<qlz_state_compress> state(new qlz_state_compress);
    std::string block(sText.size() + QLZ_BUFFER_PADDING, '\0');
    block.resize(qlz_compress(sText.data(), &block[0], sText.size(), state.get()));
    return BE32(static_cast<uint32_t>(block.size())) + block;
}

// Moves just the log path. The functions tested here get host, port and settings folder as
// arguments, so no data path has to be replaced.
class StandardSearch : public ::testing::Test {
protected:
    void SetUp() override {
        m_sOldLogPath = g_sLogPath;
        g_sLogPath = m_logs.Path();
    }
    void TearDown() override {
        g_sLogPath = m_sOldLogPath;
        SetSocketTimeout(10);
    }
    std::string m_sOldLogPath;
    qvtest::TempDir m_logs;
};

// Each square bracket in document text becomes a space: "[or]" turns into " or ", and "[field]"
// after the form's own space gives two spaces in a row. The title brackets 《》 stay, since taking
// them off is not done at this level.
TEST_F(StandardSearch, QueriesCarryOnlyTheirOwnOperators) {
    EXPECT_EQ(u8"[field] Safety_Tiaowen [whole] 《建筑设计防火规范》", StandardNumberQuery(u8"《建筑设计防火规范》"));
    EXPECT_EQ("[field] Safety_Tiaowen [whole]  field  x  whole  y", StandardNumberQuery("[field] x [whole] y"));
    EXPECT_EQ(u8"[field] file_name [and]  and  T [field] section_no [whole] 5.1 or ", StandardArgumentQuery("[and] T", "5.1[or]"));
}

TEST_F(StandardSearch, AnswerDownServiceAndSilence) {
    LoopbackService service;
    const std::string sReply = "<Total-Number>1</Total-Number><Return-Number>1</Return-Number><Document>"
                               "<Safety_Tiaowenhao>GB 50016-2014</Safety_Tiaowenhao></Document>";
    // One reply for each of the first three calls, in this order. The last call has no host and
    // needs none.
    service.Script({ServiceReply::Answer(Answer(sReply)), ServiceReply::Close(), ServiceReply::Hang()});
    std::string sQuery = StandardNumberQuery("[field] x [whole] y"), sGot;
    ASSERT_TRUE(AskSearchService(sQuery, 0, 10, service.Host(), service.Port(), sGot));
    EXPECT_EQ(sReply, sGot);
    ASSERT_EQ(1u, service.Requests().size());
    // Start 0, 10 a page, then the query; its only operators are the form's.
    const std::string sRequest = service.Requests()[0];
    // The query starts after 16 bytes of header and must arrive unchanged.
    EXPECT_EQ(sQuery, sRequest.substr(16));
    // Counts over the whole request, header included, so a bracket added anywhere would show.
    EXPECT_EQ(2u, [&] {
        size_t n = 0;
        for (size_t p = sRequest.find('['); p != std::string::npos; p = sRequest.find('[', p + 1)) ++n;
        return n;
    }());

    EXPECT_FALSE(AskSearchService(sQuery, 0, 10, service.Host(), service.Port(), sGot));
    // A connection closed without an answer is reported with the same message as a server that
    // cannot be reached.
    EXPECT_EQ("Cannot connect server @127.0.0.1", std::string(g_sLastErrorMessage));
    // Set just before the call that gets no answer, so that the test does not sit through the
    // normal timeout.
    SetSocketTimeout(1);
    EXPECT_FALSE(AskSearchService(sQuery, 0, 10, service.Host(), service.Port(), sGot));  // never answers
    EXPECT_FALSE(AskSearchService(sQuery, 0, 10, "", 0, sGot));  // no settings
}

TEST_F(StandardSearch, SettingsFile) {
    qvtest::TempDir data;
    // Odd starting values, so that a result left untouched by a successful read would be noticed.
    std::string sHost = "x";
    int nPort = 7;
    EXPECT_FALSE(ReadSearchAgentSettings(data.Path(), "TiaowenServerIP", "TiaowenPort", sHost, nPort));
    EXPECT_EQ("Failed reading file " + data.File("SearchAgent.xml"), std::string(g_sLastErrorMessage));
    // ArgumentPort is left out on purpose, for the last check below.
    qvtest::WriteAll(data.File("SearchAgent.xml"),
                     "<TiaowenServerIP>search.example</TiaowenServerIP><TiaowenPort>8808</TiaowenPort>"
                     "<ArgumentServerIP>10.0.0.2</ArgumentServerIP>");
    ASSERT_TRUE(ReadSearchAgentSettings(data.Path(), "TiaowenServerIP", "TiaowenPort", sHost, nPort));
    EXPECT_EQ("search.example", sHost);
    EXPECT_EQ(8808, nPort);
    ASSERT_TRUE(ReadSearchAgentSettings(data.Path(), "ArgumentServerIP", "ArgumentPort", sHost, nPort));
    EXPECT_EQ("10.0.0.2", sHost);
    // A missing port reads as 0 and does not keep the 8808 of the call before. The call still
    // succeeds, so a caller has to expect port 0.
    EXPECT_EQ(0, nPort);
}

}  // namespace
