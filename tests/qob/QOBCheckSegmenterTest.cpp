// The checks on text the real segmenter tags: words of the generated
// spelling-error dictionary come back tagged "/srclist" and are corrected,
// unknown Latin words and doubled words in English paragraphs, a frequent
// pair of single characters asks the service nothing.

#include <gtest/gtest.h>

#include <fstream>

#include "LoopbackService.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOBFixture.h"
#include "QOB/QOBAgent.h"
#include "Utility/QueryExpand.h"
#include "Utility/Settings.h"

namespace {

using qvtest::LoopbackService;
using qvtest::ServiceFraming;
using qvtest::ServiceReply;

class SegmentedCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pRoot = new qobtest::RealDataRoot;
        ASSERT_EQ(1, SegmenterUse(pRoot->Path().c_str()));
        pDict = new CQueryExpand(pRoot->Data().c_str(), "SpellError");
        // What the report checker's start does with the dictionary's list.
        std::ifstream in(pRoot->Data() + "/SpellError_userdict.txt");
        std::string sLine;
        while (std::getline(in, sLine))
            if (!sLine.empty()) AddUserWordGBK(sLine.c_str());
    }
    static void TearDownTestSuite()
    {
        delete pDict;
        SegmenterRelease();
        delete pRoot;
    }
    void SetUp() override
    {
        sHostBefore = g_sSpellingHostIP;
        g_sSpellingHostIP = std::string(service.Host()) + ":" + std::to_string(service.Port());
        service.SetHandler([](const std::string&) { return ServiceReply::Http(200, R"({"pred_sentences":[{}]})"); });
        g_pSpellCheckDict = pDict;
        g_bSpellingCheck = true;
        g_bPunctionCheck = true;
    }
    void TearDown() override
    {
        service.Stop();
        g_sSpellingHostIP = sHostBefore;
        g_pSpellCheckDict = nullptr;
        g_bSpellingCheck = false;
    }
    // (finding id, old text, correction) of each finding.
    std::vector<std::string> Check(const std::string& sText)
    {
        agent.Reset();
        agent.ScanText(sText.c_str(), 1, 0);
        std::vector<std::string> v;
        for (const _tQOB_Result& r : agent.m_vecQOBResult)
            v.push_back(r.arguments.back() + " " + r.vecSelected[0] + " -> " + (r.arguments.size() > 1 ? r.arguments[0] : ""));
        return v;
    }

    static qobtest::RealDataRoot* pRoot;
    static CQueryExpand* pDict;
    CQOB set{nullptr, 9};
    CQOBAgent agent{&set};
    LoopbackService service{ServiceFraming::kHttp, 60};
    std::string sHostBefore;
};

qobtest::RealDataRoot* SegmentedCheck::pRoot = nullptr;
CQueryExpand* SegmentedCheck::pDict = nullptr;

TEST_F(SegmentedCheck, DictionaryWordsAreTaggedAndCorrected)
{
    ASSERT_TRUE(pDict->IsValidStatus());
    const std::string sTagged = SegmentTextGBK(qobtest::Gbk(u8"请按装软件后再接再励").c_str(), 1);
    EXPECT_NE(std::string::npos, sTagged.find(qobtest::Gbk(u8"按装/srclist"))) << qobtest::Utf8(sTagged);
    const std::vector<std::string> got = Check(u8"请按装软件后再接再励。");
    EXPECT_NE(got.end(), std::find(got.begin(), got.end(), u8"1.5.2 按装 -> 安装")) << ::testing::PrintToString(got);
    EXPECT_NE(got.end(), std::find(got.begin(), got.end(), u8"1.5.2 再接再励 -> 再接再厉"));
}

TEST_F(SegmentedCheck, LatinParagraphs)
{
    EXPECT_EQ((std::vector<std::string>{"1.5.5 teh -> ??"}), Check("This is teh best plan"));
    // Next to a number or a mark it is skipped, and the rest is still checked.
    EXPECT_EQ((std::vector<std::string>{"1.5.3 the the -> the"}), Check("Version teh 2.5 of the the plan"));
    EXPECT_EQ((std::vector<std::string>{}), Check("See teh, then go"));
}

TEST_F(SegmentedCheck, FrequentPairAsksNothing)
{
    // 我 的 is one of the most frequent pairs of the word-pair table.
    Check(u8"我的书");
    EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
