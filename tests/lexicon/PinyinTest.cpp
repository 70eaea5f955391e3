/*
 * Checks the turning of Chinese text into pinyin, initials and position pairs, and the rule by
 * which a pinyin abbreviation counts as a hit in a text. The first two tests import a small text
 * list into a temporary folder; the import also leaves the table on disk, so another object on
 * that folder can load it. The last test loads the table in the Data folder under
 * qvtest::BinaryDir(), which has to be there before it runs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/Pinyin.h"

TEST(Pinyin, SyllablesInitialsAndPositions)
{
    qvtest::TempDir tmp;
    // 行 has two readings; "xing" comes first in the file, so it has the
    // smaller pinyin id and wins.
    qvtest::WriteAll(tmp.File("list.txt"), "中 zhong\n国 guo\n行 xing\n行 hang\nbad\n");
    CPinyin pinyin(tmp.Path().c_str());
    // The import returns 1 for success, not a count: the list holds four readings, and the
    // one-word line does not make it fail.
    ASSERT_EQ(pinyin.ImportPinyin2Hanzi(tmp.File("list.txt").c_str()), 1);

    std::string sFull, sInitials;
    std::vector<_TermPositionPair> vecPairs;
    EXPECT_STREQ(pinyin.Hanzi2Pinyin("中国A1b", sFull, sInitials, vecPairs), "zhongguoAb");
    EXPECT_EQ(sInitials, "zgAb");
    // Each row is pinyin start, pinyin length, source start, source length, in bytes, with two
    // bytes for a Chinese character. The digit at source byte 5 is skipped, so "b" pairs pinyin
    // offset 9 with source offset 6.
    const int kExpected[4][4] = {{0, 5, 0, 2}, {5, 3, 2, 2}, {8, 1, 4, 1}, {9, 1, 6, 1}};
    ASSERT_EQ(vecPairs.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vecPairs[i].first.iStartPos, kExpected[i][0]);
        EXPECT_EQ(vecPairs[i].first.nWordLen, kExpected[i][1]);
        EXPECT_EQ(vecPairs[i].second.iStartPos, kExpected[i][2]);
        EXPECT_EQ(vecPairs[i].second.nWordLen, kExpected[i][3]);
    }
    // Unknown characters, digits and punctuation add nothing.
    EXPECT_STREQ(pinyin.Hanzi2Pinyin("人行，", sFull, sInitials, vecPairs), "xing");
    // One pair, not five: the call replaces the four pairs of the call before.
    EXPECT_EQ(vecPairs.size(), 1u);
    EXPECT_STREQ(pinyin.Hanzi2Pinyin("", sFull, sInitials, vecPairs), "");
    EXPECT_EQ(sInitials, "");
    EXPECT_TRUE(vecPairs.empty());

    {
        // The export takes no path and writes to the working folder, so that has to be the
        // temporary folder before the files can be read back from it.
        qvtest::InFolder in(tmp.Path());
        EXPECT_EQ(pinyin.ExportHanzi2Pinyin(), 1);
        // The number of readings decides the file: 行 has two, so it is missing here and gets one
        // line for each reading in the other file.
        EXPECT_EQ(qvtest::ReadAll(tmp.File("单音字.txt")), "中\tzhong\n国\tguo\n");
        EXPECT_EQ(qvtest::ReadAll(tmp.File("多音字.txt")), "行\txing\n行\thang\n");
        // Without a folder the files come from the working folder.
        CPinyin here(nullptr);
        EXPECT_EQ(here.Load(), 1);
        EXPECT_STREQ(here.Hanzi2Pinyin("国", sFull, sInitials), "guo");
    }
}

TEST(Pinyin, LoadAndImportFailures)
{
    qvtest::TempDir tmp;
    qvtest::WriteAll(tmp.File("list.txt"), "中 zhong\n");
    CPinyin pinyin(tmp.Path().c_str());
    ASSERT_EQ(pinyin.ImportPinyin2Hanzi(tmp.File("list.txt").c_str()), 1);
    std::filesystem::remove(tmp.File("hanzi.pdat"));
    // The import had filled this object, but a failed load does not fall back on that table: the
    // Save below gives -1 as well.
    EXPECT_EQ(pinyin.Load(), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Fail Open file " + tmp.Path() + "//hanzi.pdat");
    EXPECT_EQ(pinyin.Save(), -1);

    EXPECT_EQ(pinyin.ImportPinyin2Hanzi(tmp.File("missing.txt").c_str()), -1);
    qvtest::WriteAll(tmp.File("none.txt"), "oneword\n");
    // A list without a usable line gives 0, while a list that cannot be opened gives -1.
    EXPECT_EQ(pinyin.ImportPinyin2Hanzi(tmp.File("none.txt").c_str()), 0);
}

TEST(Pinyin, AbbreviationMustStandAlone)
{
    struct Case {
        const char* sContent;
        const char* sHit;
        bool bValid;
    } kCases[] = {
        {"ABC zg def", "zg", true},  {"xzgy", "zg", false},  {"abc zg", "zg", true},
        {"ZG", "ZG", false},         {"中zg国", "zg", true}, {"zg1", "zg", false},
        {"a\tzg\r\n", "zg", true},   {"", "zg", false},
    };
    // Blanks, line ends, the edges of the text and Chinese characters may border a hit, so "中zg国"
    // passes. A letter beside it ("xzgy") or a digit ("zg1") rejects it, and so does a hit in
    // capitals even when it stands alone.
    for (const Case& c : kCases) EXPECT_EQ(IsValidPinyinAbbrev(c.sContent, c.sHit), c.bValid) << c.sContent;
    EXPECT_FALSE(IsValidPinyinAbbrev(nullptr, "zg"));
    EXPECT_FALSE(IsValidPinyinAbbrev("zg", nullptr));
}

TEST(Pinyin, GeneratedTableGivesTheUsualReadings)
{
    CPinyin pinyin((qvtest::BinaryDir() + "/Data").c_str());
    ASSERT_EQ(pinyin.Load(), 1);
    // The samples hold characters with several readings, such as 长, 重 and 乐. The table has to rank
    // the expected one first, as the list above does for 行.
    struct Case {
        const char* sText;
        const char* sFull;
        const char* sInitials;
    } kCases[] = {
        {"中华人民共和国", "zhonghuarenmingongheguo", "zhrmghg"},
        {"我们的长城很重要。", "womendechangchenghenzhongyao", "wmdcchzy"},
        {"他觉得快乐了", "tajuedekuailele", "tjdkll"},
        {"用GBK写的", "yongGBKxiede", "yGBKxd"},
    };
    std::string sFull, sInitials;
    for (const Case& c : kCases) {
        EXPECT_STREQ(pinyin.Hanzi2Pinyin(c.sText, sFull, sInitials), c.sFull);
        EXPECT_EQ(sInitials, c.sInitials);
    }
}
