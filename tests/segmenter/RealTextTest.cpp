// Real sentences on the generated data folder (<build>/Data): news, speech,
// business and technical prose, names, dates, numbers and addresses. Each
// sentence lists the items a Chinese reader expects where the text leaves
// no doubt ("word" or "word/tag"), at the granularity of the segmentation
// standard (tests/data/gold/README.md: compounds of two words split); the
// rest of the line is not pinned, since the tables decide it. The same sentences under encoding codes 0, 1 and -1
// give the same items, and 16 threads give what one thread gives while user
// words come and go (run under ThreadSanitizer in CI: "*Concurrent*").

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "TestSupport.h"

namespace {

struct Sentence {
    const char* sText;
    std::vector<std::string> items;
};

const std::vector<Sentence>& Sentences()
{
    static const std::vector<Sentence> sentences = {
        // news
        {"新华社北京十二月十八日电，国家统计局今天发布数据，全国粮食总产量再创新高。",
         {"新华社/nt", "北京/ns", "国家", "统计局/nt", "今天/t", "发布/v", "数据/n", "全国", "粮食/n", "，/wd", "。/wj"}},
        {"外交部发言人在例行记者会上回答了记者的提问。",
         {"外交部/nt", "发言人", "在/p", "记者会/n", "回答/v", "了/ule", "记者/n", "的/ude1"}},
        // speech
        {"同志们，我们要坚持改革开放，努力建设社会主义现代化国家。",
         {"我们/r", "要", "坚持/v", "改革", "开放", "努力", "建设", "社会", "主义", "现代化", "国家/n"}},
        {"女士们、先生们，欢迎大家参加今天的会议。",
         {"女士", "先生", "、/wn", "欢迎/v", "大家", "参加/v", "今天/t", "的/ude1", "会议/n"}},
        // business
        {"公司第三季度营业收入同比增长百分之十五，净利润达到三亿元。",
         {"公司/n", "营业", "收入", "增长/v", "百分之十五/m", "净利润/n", "达到/v"}},
        {"这家银行宣布下调贷款利率，以支持中小企业发展。",
         {"银行/n", "宣布/v", "下调/v", "贷款/n", "利率/n", "支持/v", "发展"}},
        // technical
        {"操作系统通过内存管理模块为应用程序分配虚拟地址空间。",
         {"操作", "系统", "通过/p", "内存/n", "管理", "模块/n", "应用", "程序/n", "分配", "空间/n"}},
        {"用户可以在浏览器中输入网址访问服务器上的数据库。",
         {"用户/n", "可以", "浏览器/n", "输入/v", "网址/n", "访问", "服务器/n", "数据库/n"}},
        // names, dates, numbers, addresses
        {"李明昨天在上海参加了国际会议。", {"李明/nr", "昨天/t", "上海/ns", "参加/v", "会议/n"}},
        {"张伟在北京大学读书，他每天早上七点去图书馆学习英语和数学。",
         {"张伟/nr", "北京", "大学", "他/r", "早上/t", "图书馆/n", "学习/v", "英语", "和/c", "数学/n"}},
        {"我们在2026年12月18日下午3点召开了第一次项目会议。",
         {"2026年12月18日/t", "下午/t", "3点/t", "召开/v", "项目/n", "会议/n"}},
        {"请拨打13912345678或发邮件到test@example.com联系我们。",
         {"13912345678/mtel", "test@example.com/xe", "联系", "我们/r"}},
        // a unit sign stays with its number, brackets keep to themselves
        {"（1）室温保持在25℃，湿度为60%（2024年6月）。",
         {"（/wkz", "1/m", "）/wky", "25℃/m", "60%/m", "2024年6月/t"}},
        // capital amounts are one number each
        {"合同金额为人民币捌拾伍万元整，另付贰拾壹万元。", {"捌拾伍万/m", "贰拾壹万/m", "人民币/n"}},
        {"月租金人民币叁佰陆拾元整，押金壹佰零伍元。", {"叁佰陆拾/m", "壹佰零伍/m", "元/q"}},
        // a thousands separator joins groups of three digits, nothing else
        {"合同金额1,500,000.00元，共3,200台，编号12,34。", {"1,500,000.00/m", "3,200/m", "12/m", "34/m"}},
        {"详情请访问http://www.example.com/index.html查看。", {"http://www.example.com/index.html/xu", "查看/v"}},
        {"The company reported strong growth in the third quarter.", {"The", "company", "growth", "third"}},
    };
    return sentences;
}

std::string Utf8(const std::string& sGBK)
{
    std::string s;
    ANSIToUTF8(sGBK.c_str(), s);
    return s;
}

std::string Gbk(const std::string& sUtf8)
{
    std::string s;
    UTF8ToANSI(sUtf8.c_str(), s);
    return s;
}

std::vector<std::string> Items(const std::string& sTagged)
{
    std::vector<std::string> items;
    std::istringstream in(sTagged);
    for (std::string s; in >> s;) items.push_back(s);
    return items;
}

// "word/tag" items; an expected item without a tag matches the word alone.
bool HasItem(const std::vector<std::string>& items, const std::string& sWanted)
{
    for (const std::string& item : items) {
        if (item == sWanted) return true;
        if (item.rfind('/') == sWanted.size() && item.compare(0, sWanted.size(), sWanted) == 0) return true;
    }
    return false;
}

// The records of a text as "word/tag" in GBK.
std::vector<std::string> RecordItems(const std::string& sHost, bool bUtf8)
{
    int n = 0;
    const result_t* p = KALPE_ParagraphProcessA(sHost.c_str(), &n, true);
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i) {
        const std::string sWord = sHost.substr(p[i].start, p[i].length);
        items.push_back((bUtf8 ? Gbk(sWord) : sWord) + "/" + p[i].sPOS);
    }
    return items;
}

class RealText : public ::testing::Test {
protected:
    void Start(int nCode)
    {
        ASSERT_EQ(KALPE_Init(qvtest::BinaryDir().c_str(), nCode), 1) << g_sLastErrorMessage.str();
        g_bLog = false;
    }
    void TearDown() override { KALPE_Exit(); }
};

TEST_F(RealText, SentencesSegmentAndTagAsAReaderExpects)
{
    Start(0);
    for (const Sentence& s : Sentences()) {
        const std::string sTagged = KALPE_ParagraphProcess(s.sText, 1);
        const std::vector<std::string> items = Items(sTagged);
        for (const std::string& sWanted : s.items)
            EXPECT_TRUE(HasItem(items, sWanted)) << Utf8(sWanted) << " in " << Utf8(sTagged);
        // Untagged output holds the same words.
        std::vector<std::string> words;
        for (const std::string& item : items) words.push_back(item.substr(0, item.rfind('/')));
        EXPECT_EQ(Items(KALPE_ParagraphProcess(s.sText, 0)), words) << Utf8(sTagged);
    }
}

TEST_F(RealText, OnlyDigitsMakeTelephoneNumbers)
{
    Start(0);
    const std::vector<std::string> items =
        Items(KALPE_ParagraphProcess("我们的software和hardware很好，请打62345678。", 1));
    for (const char* sWord : {"software", "hardware"}) {
        EXPECT_TRUE(HasItem(items, sWord)) << sWord;
        EXPECT_FALSE(HasItem(items, std::string(sWord) + "/mtel")) << sWord;
    }
    EXPECT_TRUE(HasItem(items, "62345678/mtel"));
}

TEST_F(RealText, EveryEncodingCodeGivesTheSameItemsAtTheCallersOffsets)
{
    std::vector<std::vector<std::string>> expected;
    Start(0);
    for (const Sentence& s : Sentences()) expected.push_back(RecordItems(s.sText, false));
    KALPE_Exit();

    struct Case {
        int nCode;
        bool bUtf8;
    } cases[] = {{1, true}, {-1, true}, {-1, false}};
    for (const Case& c : cases) {
        Start(c.nCode);
        for (size_t i = 0; i < Sentences().size(); ++i) {
            const std::string sGBK = Sentences()[i].sText;
            const std::string sHost = c.bUtf8 ? Utf8(sGBK) : sGBK;
            EXPECT_EQ(RecordItems(sHost, c.bUtf8), expected[i]) << c.nCode << ": " << Utf8(sGBK);
            // Tagged text comes back in UTF-8 under both codes; blank runs
            // are items without a tag.
            const std::string sTagged = KALPE_ParagraphProcess(sHost.c_str(), 1);
            std::vector<std::string> items;
            for (const std::string& item : expected[i])
                if (item[0] != ' ') items.push_back(item.back() == '/' ? item.substr(0, item.size() - 1) : item);
            EXPECT_EQ(Items(Gbk(sTagged)), items) << c.nCode << ": " << sTagged;
        }
        KALPE_Exit();
    }
}

// The tagged text, and the records as one string: two calls, each of
// which may see the user words in a different state.
std::vector<std::string> Segmented(const std::string& sText)
{
    std::string sRecords;
    int n = 0;
    const result_t* p = KALPE_ParagraphProcessA(sText.c_str(), &n, true);
    for (int i = 0; i < n; ++i) sRecords += std::to_string(p[i].start) + "+" + std::to_string(p[i].length) + p[i].sPOS + "|";
    return {std::string("text ") + KALPE_ParagraphProcess(sText.c_str(), 1), "records " + sRecords};
}

TEST_F(RealText, ConcurrentSegmentationMatchesSingleThreadedRunsWhileUserWordsChange)
{
    Start(0);
    std::vector<std::string> texts;
    for (const Sentence& s : Sentences()) texts.push_back(s.sText);
    texts.push_back("他说：“我们明天去北京。”");
    texts.push_back("价格是3.5元，涨幅为-2.3%，成交量放大。");
    ASSERT_EQ(texts.size(), 20u);
    // Names the renderer learns are in place after a first pass.
    for (const std::string& t : texts) Segmented(t);

    // Each word joins two words of one text only.
    const char* const sUserWords[] = {"粮食总产量 nz", "虚拟地址空间 nz"};
    std::vector<std::set<std::string>> allowed(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        for (const std::string& r : Segmented(texts[i])) allowed[i].insert(r);
    for (const char* w : sUserWords) ASSERT_EQ(KALPE_AddUserWord(w), 1);
    size_t nChanged = 0;
    for (size_t i = 0; i < texts.size(); ++i)
        for (const std::string& r : Segmented(texts[i])) nChanged += allowed[i].insert(r).second;
    EXPECT_EQ(nChanged, 4u);
    for (const char* w : {"粮食总产量", "虚拟地址空间"}) EXPECT_GE(KALPE_DelUsrWord(w), 0);

    std::atomic<bool> bStop{false};
    std::atomic<int> nWrong{0};
    std::thread writer([&] {
        while (!bStop) {
            for (const char* w : sUserWords) KALPE_AddUserWord(w);
            KALPE_DelUsrWord("粮食总产量");
            KALPE_DelUsrWord("虚拟地址空间");
        }
    });
    std::vector<std::thread> threads;
    for (size_t t = 0; t < texts.size(); ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 40; ++k) {
                for (const std::string& r : Segmented(texts[t]))
                    if (!allowed[t].count(r)) ++nWrong;
                KALPE_IsUserWord("粮食总产量", true);
            }
        });
    for (auto& th : threads) th.join();
    bStop = true;
    writer.join();
    EXPECT_EQ(nWrong.load(), 0);
}

}  // namespace
