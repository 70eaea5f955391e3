#include "CodeTrans/CodeDetect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../Tools/CodeTransModel/ManCorpus.h"
#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "TestSupport.h"
#include "Utility/BinaryFile.h"

namespace {

const char kManDir[] = "/usr/share/man";

std::string ModelPath() { return qvtest::BinaryDir() + "/Data/CodeTrans.model"; }

class BuiltModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CodeTrans_Initialize(ModelPath().c_str()), 0) << "run the default build to make " << ModelPath();
    }
    void TearDown() override { CodeTrans_Destroy(); }
};

// Windows of about 300 bytes of each held-out page that carry some Chinese
// text (at least 30 high bytes), at most 20 per page.
std::vector<std::string> HeldOutSamples(const char* sLang, const char* sEncoding)
{
    std::vector<std::string> vecSamples;
    const std::string sDir = std::string(kManDir) + "/" + sLang;
    for (const std::string& sPage : mancorpus::ListPages(sDir)) {
        if (!mancorpus::IsHeldOut(sPage)) continue;
        std::string sText = mancorpus::ReadPage(sDir + "/" + sPage), sBytes;
        if (!std::strcmp(sEncoding, "UTF-8"))
            sBytes = sText;
        else
            IconvConvert(sEncoding, "UTF-8", sText.data(), sText.size(), sBytes);
        int nTaken = 0;
        for (size_t nAt = 0; nAt + 300 <= sBytes.size() && nTaken < 20; nAt += 300) {
            std::string sWindow = sBytes.substr(nAt, 300);
            int nHigh = 0;
            for (unsigned char c : sWindow) nHigh += c >= 0x80;
            if (nHigh < 30) continue;
            vecSamples.push_back(sWindow);
            ++nTaken;
        }
    }
    return vecSamples;
}

TEST_F(BuiltModel, DetectsHeldOutManualPages)
{
    if (mancorpus::ListPages(std::string(kManDir) + "/zh_CN").empty()) GTEST_SKIP() << "manpages-zh is not installed";
    struct Case {
        const char* sName;
        const char* sLang;
        const char* sEncoding;
        int nCode;
    } cases[] = {
        {"GBK", "zh_CN", "GBK", CODETRANS_GBK},
        {"UTF-8", "zh_CN", "UTF-8", CODETRANS_UTF8},
        {"UTF-8 (traditional)", "zh_TW", "UTF-8", CODETRANS_UTF8},
        {"Big5", "zh_TW", "BIG5", CODETRANS_BIG5},
    };
    for (const Case& c : cases) {
        std::vector<std::string> vecSamples = HeldOutSamples(c.sLang, c.sEncoding);
        ASSERT_GT(vecSamples.size(), 100u) << c.sName;
        size_t nRight = 0;
        int nWrong[16] = {0};
        for (const std::string& s : vecSamples) {
            int nCode = CodeTrans_CodeDetect(s.data(), s.size());
            if (nCode == c.nCode)
                ++nRight;
            else
                ++nWrong[nCode & 15];
        }
        double dAccuracy = 100.0 * nRight / vecSamples.size();
        std::printf("%-20s %5zu samples of 300 bytes, %.2f%% right (undecided %d, GBK %d, UTF-8 %d, Big5 %d)\n",
                    c.sName, vecSamples.size(), dAccuracy, nWrong[0], nWrong[2], nWrong[1], nWrong[3]);
        EXPECT_GE(dAccuracy, 98.0) << c.sName;
    }
}

}  // namespace
