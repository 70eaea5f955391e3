// The generated shape-variant table on real text: on the Han characters of
// the traditional Chinese manual pages it agrees with OpenCC's own
// traditional-to-simplified conversion, and it changes nothing of the
// simplified pages.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Corpus.h"
#include "CodeTrans/Iconv.h"
#include "TestSupport.h"
#include "Utility/Process.h"
#include "Utility/StrTran.h"

namespace {

// The code points of the Han characters of a UTF-8 text.
std::vector<uint32_t> HanCharacters(const std::string& s)
{
    std::vector<uint32_t> vec;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if ((cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || cp >= 0x20000) vec.push_back(cp);
        i += n;
    }
    return vec;
}

// The text lines of the pages that GBK can hold, with Han characters, UTF-8
// (roff comments are no text of a page).
std::vector<std::string> PageLines(const std::string& sDir)
{
    std::vector<std::string> vecLines;
    for (const std::string& sPage : corpus::ListPages(sDir)) {
        std::istringstream in(corpus::ReadPage(sDir + "/" + sPage));
        std::string sLine, sGBK;
        while (std::getline(in, sLine)) {
            if (sLine.compare(0, 3, ".\\\"") == 0 || sLine.compare(0, 3, "'\\\"") == 0) continue;
            sGBK.clear();
            if (!HanCharacters(sLine).empty() && IconvConvert("GBK", "UTF-8", sLine.data(), sLine.size(), sGBK) == 0)
                vecLines.push_back(sLine);
        }
    }
    return vecLines;
}

// The table's conversion of a UTF-8 line, UTF-8 again; false when nothing changed.
bool Convert(CStrTran& table, const std::string& sLine, std::string& sOut)
{
    std::string sGBK, sResult;
    sOut.clear();
    IconvConvert("GBK", "UTF-8", sLine.data(), sLine.size(), sGBK);
    const bool bChanged = table.Src2Dsn(sGBK.c_str(), sResult) != nullptr;
    IconvConvert("UTF-8", "GBK", bChanged ? sResult.data() : sGBK.data(), bChanged ? sResult.size() : sGBK.size(), sOut);
    return bChanged;
}

class XingZiData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(table.Load()) << "no shape-variant table in " << qvtest::BinaryDir() << "/Data";
    }
    CStrTran table{(qvtest::BinaryDir() + "/Data/").c_str(), "Xing", "Zi", ""};
};

TEST_F(XingZiData, AgreesWithOpenccOnTraditionalPages)
{
    const std::vector<std::string> vecLines = PageLines("/usr/share/man/zh_TW");
    ASSERT_GT(vecLines.size(), 1000u);
    qvtest::TempDir dir;
    std::string sAll;
    for (const std::string& s : vecLines) sAll += s + "\n";
    qvtest::WriteAll(dir.File("in.txt"), sAll);
    ASSERT_EQ(system_run({"opencc", "-c", "t2s.json", "-i", dir.File("in.txt"), "-o", dir.File("out.txt")}), 1);
    std::istringstream peer(qvtest::ReadAll(dir.File("out.txt")));
    size_t nChars = 0, nSame = 0, nCharsChanged = 0;
    std::string sPeer, sOurs;
    for (const std::string& sLine : vecLines) {
        ASSERT_TRUE(static_cast<bool>(std::getline(peer, sPeer)));
        Convert(table, sLine, sOurs);
        const std::vector<uint32_t> ours = HanCharacters(sOurs), theirs = HanCharacters(sPeer),
                                    orig = HanCharacters(sLine);
        nChars += theirs.size();
        if (ours.size() != theirs.size()) continue;
        for (size_t i = 0; i < ours.size(); ++i) {
            nSame += ours[i] == theirs[i];
            nCharsChanged += i < orig.size() && orig[i] != theirs[i];
        }
    }
    const double dAgreement = static_cast<double>(nSame) / nChars;
    RecordProperty("agreement", std::to_string(dAgreement));
    EXPECT_GE(dAgreement, 0.999) << nSame << " of " << nChars;
    // The pages are traditional text: a good share of their characters change.
    EXPECT_GT(nCharsChanged, nChars / 20);
}

TEST_F(XingZiData, LeavesSimplifiedPagesAlone)
{
    const std::vector<std::string> vecLines = PageLines("/usr/share/man/zh_CN");
    ASSERT_GT(vecLines.size(), 1000u);
    std::string sOut;
    size_t nChanged = 0;
    std::string sFirst;
    for (const std::string& sLine : vecLines)
        if (Convert(table, sLine, sOut) && nChanged++ < 5) sFirst += sLine + " -> " + sOut + "\n";
    EXPECT_EQ(nChanged, 0u) << sFirst;
}

}  // namespace
