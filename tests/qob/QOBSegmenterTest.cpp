// Compilation feeds the rule words to the segmenter's field dictionary:
// through a private file (never one in the working folder), as GBK whatever
// code the segmenter was started with, one compilation at a time (the
// concurrent compilations run under ThreadSanitizer in CI).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "QOB/QOB_API.h"
#include "QOBFixture.h"
#include "MORVALE/API/KALPE_Shared.h"

namespace {

namespace fs = std::filesystem;

// Runs a test in a working folder of its own.
class WorkingFolder {
public:
    WorkingFolder() : m_sOld(fs::current_path().string()) { fs::current_path(dir.Path()); }
    ~WorkingFolder() { fs::current_path(m_sOld); }
    const std::string& Path() const { return dir.Path(); }

private:
    qvtest::TempDir dir;
    std::string m_sOld;
};

bool HasToken(const std::string& sTaggedGBK, const std::string& sWordUtf8)
{
    return sTaggedGBK.find(qobtest::Gbk(sWordUtf8) + "/") != std::string::npos;
}

TEST(RuleWords, StayOneTokenWhateverTheStartCode)
{
    for (int nCode : {0, 1}) {
        qobtest::RealDataRoot root;
        WorkingFolder work;
        qvtest::WriteAll(work.Path() + "/target.txt", "keep");
        ASSERT_EQ(0, symlink((work.Path() + "/target.txt").c_str(), "qob_userdict.txt"));

        ASSERT_EQ(1, KALPE_Init(root.Path().c_str(), nCode)) << g_sLastErrorMessage;
        ASSERT_EQ(1, QOB_Init(root.Path().c_str()));
        EXPECT_EQ(nCode, g_nEncodeType);
        const std::string sSentence = u8"我们和甲乙丙丁科技签订了戊己庚辛协议";
        EXPECT_FALSE(HasToken(SegmentTextGBK(qobtest::Gbk(sSentence).c_str(), 1), u8"甲乙丙丁科技"));

        CQOB set(root.Data().c_str(), 3);
        ASSERT_EQ(1, qobtest::Import(set, u8"<item><no>1</no><rule>{[甲乙丙丁科技;戊己庚辛协议]}</rule>"
                                          u8"<action>extract</action><argument>party</argument></item>",
                                     true));
        const std::string sTagged = SegmentTextGBK(qobtest::Gbk(sSentence).c_str(), 1);
        EXPECT_TRUE(HasToken(sTagged, u8"甲乙丙丁科技")) << nCode << ": " << qobtest::Utf8(sTagged);
        EXPECT_TRUE(HasToken(sTagged, u8"戊己庚辛协议")) << nCode;
        // The host's own calls see it in their encoding.
        const std::string sHost = nCode == 1 ? sSentence : qobtest::Gbk(sSentence);
        const std::string sHostTagged = KALPE_ParagraphProcess(sHost.c_str(), 1);
        EXPECT_NE(std::string::npos, sHostTagged.find(nCode == 1 ? u8"甲乙丙丁科技/" : qobtest::Gbk(u8"甲乙丙丁科技/")));

        // Nothing was written in the working folder; the planted link is untouched.
        EXPECT_TRUE(fs::is_symlink("qob_userdict.txt"));
        EXPECT_EQ("keep", qvtest::ReadAll(work.Path() + "/target.txt"));
        for (const fs::directory_entry& e : fs::directory_iterator(work.Path()))
            EXPECT_TRUE(e.path().filename() == "qob_userdict.txt" || e.path().filename() == "target.txt") << e.path();
        QOB_Exit();
        KALPE_Exit();
    }
}

TEST(RuleWords, TwoSetsCompiledConcurrently)
{
    qobtest::RealDataRoot root;
    ASSERT_EQ(1, QOB_Init(root.Path().c_str()));
    const std::vector<std::string> vecWords = {u8"子丑寅卯集团", u8"辰巳午未工程"};
    std::vector<int> vecResults(2, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            CQOB set(root.Data().c_str(), static_cast<int>(10 + i));
            vecResults[i] = qobtest::Import(
                set, "<item><no>1</no><rule>{[" + vecWords[i] + "]}</rule><action>extract</action></item>", true);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ((std::vector<int>{1, 1}), vecResults);
    const std::string sTagged = SegmentTextGBK(qobtest::Gbk(u8"子丑寅卯集团承建辰巳午未工程").c_str(), 1);
    for (const std::string& sWord : vecWords) EXPECT_TRUE(HasToken(sTagged, sWord)) << qobtest::Utf8(sTagged);
    QOB_Exit();
}

}  // namespace
