#include "Utility/GBKChar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

TEST(GBKChar, CharacterAccess)
{
    char sChar[8];
    EXPECT_EQ(Getchar("中a", sChar), 2);
    EXPECT_STREQ(sChar, "中");
    EXPECT_EQ(Getchar("\xB0", sChar), 1);  // a lead byte that ends the text
    EXPECT_EQ(Getchar("", sChar), 0);

    int nCode = 0;
    EXPECT_EQ(Getchar("啊", &nCode), 2);
    EXPECT_EQ(nCode, 0xB0A1);
    EXPECT_EQ(Getchar("\xB0", &nCode), 1);
    EXPECT_EQ(nCode, -0x50);
    EXPECT_EQ(Getchar("", &nCode), 0);
    EXPECT_EQ(nCode, -1);

    EXPECT_EQ(GetUTF8Char(u8"中x", sChar), 3);
    EXPECT_STREQ(sChar, u8"中");
    EXPECT_EQ(GetUTF8Char("\xF0\x9F", sChar), 2);  // cut to the text

    std::vector<std::string> vec;
    EXPECT_EQ(Str2CharVector("a中b", vec, false), 3);
    EXPECT_EQ(vec[1], "中");
    EXPECT_EQ(Str2CharVector(u8"a中", vec, true), 2);
    EXPECT_EQ(vec[1], u8"中");

    EXPECT_EQ(GetCCPrefix("中国abc"), 4);
    EXPECT_EQ(MaxPrefix("abcd", "abx"), 2);
    char sLine[16];
    const char* pNext = sgets("one\r\n\ntwo", sLine);
    EXPECT_STREQ(sLine, "one");
    EXPECT_STREQ(pNext, "two");
    EXPECT_EQ(sgets(pNext, sLine), nullptr);
    EXPECT_STREQ(sLine, "two");
}

TEST(GBKChar, SetLookupCountsOnlyWholeCharacters)
{
    const char sSet[] = "百千万十";
    EXPECT_EQ(CC_Find(sSet, "十"), sSet + 6);
    // 啊 is B0 A1; "\xA1\xB0" first occurs across the characters of 啊啊.
    EXPECT_EQ(CC_Find("啊啊\xA1\xB0", "\xA1\xB0"), nullptr);
    EXPECT_EQ(CC_Find(sSet, ""), nullptr);
    EXPECT_EQ(GetCharCount("一二三abc", "一x二a"), 3);
    EXPECT_EQ(GetCharCount("一二三", "一二三", 2), 1);
}

TEST(GBKChar, WordClasses)
{
    EXPECT_TRUE(IsAllChinese("中国"));
    EXPECT_FALSE(IsAllChinese("中a"));
    EXPECT_TRUE(IsAllNonChinese("abc，"));
    EXPECT_FALSE(IsAllNonChinese("a中"));
    EXPECT_TRUE(IsAllSingleByte("abc"));
    EXPECT_TRUE(IsAllSingleByte("ab中", 2));
    EXPECT_FALSE(IsAllSingleByte("ab中"));
    EXPECT_TRUE(IsAllIndex("⑴Ⅱab"));
    EXPECT_FALSE(IsAllIndex("ab⑴"));
    EXPECT_TRUE(IsAllLetter("ＡＢｃ"));
    EXPECT_FALSE(IsAllLetter("Ａ１"));
    EXPECT_TRUE(IsAllDelimiter("，。１"));
    EXPECT_FALSE(IsAllDelimiter("，a"));
    EXPECT_TRUE(IsDelimiter("#"));
    EXPECT_FALSE(IsDelimiter("##"));
    EXPECT_FALSE(IsDelimiter("a"));
}

TEST(GBKChar, Numbers)
{
    for (const char* s : {"2024", "-12.5%", "12.5", "3万亿", "+.5", "＋", "", "第3", "50％", "1/2"})
        EXPECT_TRUE(IsAllNum(s)) << s;
    for (const char* s : {"12.5a", ".5", "3万元", "１２", "a1"}) EXPECT_FALSE(IsAllNum(s)) << s;
    EXPECT_TRUE(IsAllNum("12ab", 2));

    for (const char* s : {"三百二十", "第一", "三分之一", "五点五", "几十"}) EXPECT_TRUE(IsAllChineseNum(s)) << s;
    for (const char* s : {"一个", "数数", "一第"}) EXPECT_FALSE(IsAllChineseNum(s)) << s;

    for (const char* s : {"1998", "98", "二〇〇八", "一九九八", "千", "199801", "二千零八"})
        EXPECT_TRUE(IsYearTime(s)) << s;
    for (const char* s : {"45", "", "九"}) EXPECT_FALSE(IsYearTime(s)) << s;

    for (const char* s : {"12", "十二", "３１"}) EXPECT_TRUE(IsDayTime(s)) << s;
    for (const char* s : {"365", "十二日"}) EXPECT_FALSE(IsDayTime(s)) << s;
}

TEST(GBKChar, ForeignNames)
{
    EXPECT_EQ(GetForeignCharCount("史密斯"), 3);
    EXPECT_TRUE(IsAllForeign("史密斯"));
    EXPECT_FALSE(IsAllForeign("史密斯国"));
    EXPECT_TRUE(IsForeign("国家"));   // 3 bytes or more
    EXPECT_TRUE(IsForeign("斯"));
    EXPECT_FALSE(IsForeign("国"));
    EXPECT_TRUE(IsForeign("a"));
    // 阿诺: Western 2, Russian 2, Japanese 0; ties go to Western.
    EXPECT_EQ(GetForeignType("阿诺"), 0);
    EXPECT_EQ(GetForeignType("娃"), 1);     // Russian only
    EXPECT_EQ(GetForeignType("樱子"), 2);   // Japanese only
}

TEST(GBKChar, WordAndTextNormalisation)
{
    struct Case {
        std::string sIn, sOut;
    } words[] = {
        {"Hello World", "hello world"},
        {"ＡＢｃ１２", "abc12"},
        {"中国", "中国"},
        {"a；b？＋", "a;b;+"},
        {"a.b,c 中", "abc中"},
        {"x-1{}\r\n", "x-1{}\r\n"},
        // Runs of eight bytes and more: a full-width letter at any lead
        // position, after an odd number of single bytes, and trail bytes
        // 0xA3 (埃 is B0 A3) that are no leads.
        {"中文中文中Ａ文中文中文", "中文中文中a文中文中文"},
        {"中文中文中文Ｚ文中文", "中文中文中文z文中文"},
        {"x中文中文中文中文Ｂ中文", "x中文中文中文中文b中文"},
        {"埃埃埃埃埃埃埃埃埃", "埃埃埃埃埃埃埃埃埃"},
        {"中文中文中文中文中文ab. 中文", "中文中文中文中文中文ab中文"},
    };
    for (const Case& c : words) {
        std::string s = c.sIn;
        EXPECT_STREQ(WordStandard(&s[0]), c.sOut.c_str()) << c.sIn;
    }

    char sLine[] = "（７５）：ＡＢ﹫";
    EXPECT_EQ(QuanJiao2BanJiao(sLine), 1);
    EXPECT_STREQ(sLine, "(75):AB@");
    char sPlain[] = "中文abc";
    EXPECT_EQ(QuanJiao2BanJiao(sPlain), 0);
    EXPECT_STREQ(sPlain, "中文abc");

    char sBlanks[] = "  a \t\r\n b  ";
    EXPECT_STREQ(StrNormalize(sBlanks), "a b");
    char sOne[] = "ab ";
    EXPECT_STREQ(StrNormalize(sOne), "ab");
    EXPECT_EQ(StrNormalize(nullptr), nullptr);

    std::string sStand;
    EXPECT_STREQ(TextStandard("hello world", sStand), "hello world");
    EXPECT_STREQ(TextStandard("中 文 1 2\r\n", sStand), "中文12");
    EXPECT_STREQ(TextStandard("\n", sStand), "");

    char sWord[4];
    EXPECT_EQ(Delimiter2DictFormat('=', sWord), 1);
    EXPECT_STREQ(sWord, "＝");
    EXPECT_EQ(Delimiter2DictFormat('a', sWord), 0);
    EXPECT_STREQ(sWord, "a");

    int nSingle = 0, nMulti = 0;
    EXPECT_EQ(CharStat("ab 中文\n", nSingle, nMulti, false), 4);
    EXPECT_EQ(nSingle, 2);
    EXPECT_EQ(CharStat(u8"a中", nSingle, nMulti, true), 2);
    EXPECT_EQ(nMulti, 1);
}

// The text is read eight bytes at a time: every blank, letter and other
// byte at every place around such a step is compared with a byte-by-byte
// reading of the rule.
TEST(GBKChar, TextStandardMatchesTheRuleByteByByte)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto expected = [&](const std::string& s) {
        size_t n = s.size();
        while (n > 1 && (s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
        std::string out;
        for (size_t i = 0; i < n; ++i) {
            const char c = s[i];
            const bool bBlank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
            if (!bBlank || (!out.empty() && isLetter(out.back())) || (i + 1 < n && isLetter(s[i + 1]))) out += c;
        }
        return out;
    };
    const char* const kPieces[] = {" ", "\t", "\r", "\n", "a", "Z", "1", "\x01", "\x1f", "!", "\xe4\xb8\xad", "\xa3\xa1"};
    uint32_t seed = 7;
    std::string sStand;
    for (int n = 0; n < 20000; ++n) {
        std::string s;
        for (int k = static_cast<int>(seed % 24); k > 0; --k) {
            seed = seed * 1103515245u + 12345u;
            s += kPieces[(seed >> 16) % (sizeof(kPieces) / sizeof(kPieces[0]))];
        }
        seed = seed * 1103515245u + 12345u;
        ASSERT_EQ(TextStandard(s.c_str(), sStand), expected(s)) << "text: " << s;
    }
}

TEST(GBKChar, PlacePostfixes)
{
    struct Case {
        const char *sWord, *sName, *sPostfix;
    } cases[] = {
        {"青藏高原", "青藏", "高原"}, {"北京市", "北京", "市"}, {"长江", "长", "江"},
        {"新疆维吾尔自治区", "新疆维吾尔", "自治区"}, {"张三", "张三", ""},
    };
    for (const Case& c : cases) {
        char sName[32], sPostfix[32];
        EXPECT_EQ(PostfixSplit(c.sWord, sName, sPostfix), 1);
        EXPECT_STREQ(sName, c.sName) << c.sWord;
        EXPECT_STREQ(sPostfix, c.sPostfix) << c.sWord;
    }
}

TEST(GBKChar, TitlesAndSentences)
{
    EXPECT_EQ(IsValidTitle(u8"第一章 总则"), 1);
    EXPECT_EQ(IsValidTitle(u8"这是一句话。"), 0);
    EXPECT_EQ(IsValidTitle("a;"), 0);
    EXPECT_EQ(IsValidTitle(""), 1);
    EXPECT_EQ(IsValidSentence(u8"这是一句话。"), 1);
    EXPECT_EQ(IsValidSentence(u8"条件）"), 1);
    EXPECT_EQ(IsValidSentence("end."), 1);
    EXPECT_EQ(IsValidSentence(u8"没有结束"), 0);
    EXPECT_EQ(IsValidSentence(""), 0);
}

TEST(GBKChar, SortedSearches)
{
    const int nTable[] = {1, 3, 5, 7, 9};
    EXPECT_EQ(BinarySearch(7, nTable, 5), 3);
    EXPECT_EQ(BinarySearch(4, nTable, 5), -1);
    EXPECT_EQ(BinarySearch(2.5, std::vector<double>{1.0, 2.5, 4.0}), 1);
    const char* sWords[] = {"Apple", "banana", "Cherry"};
    EXPECT_EQ(BinarySearch("cherry", sWords, 3), 2);
    EXPECT_EQ(BinarySearch("BANANA", std::vector<std::string>{"apple", "banana"}), 1);

    const char* sList[] = {"ab", "abc", "abx"};
    int nRule = 5;
    EXPECT_EQ(MaxMatching("abcd", sList, 3, &nRule), 3);
    EXPECT_EQ(nRule, 1);
    EXPECT_EQ(MaxMatching("b", sList, 3, &nRule), 0);
    EXPECT_EQ(nRule, -1);

    EXPECT_EQ(BinaryPrefixSearch("aa", 2, sList, 0, 2), -1);  // sorts before the first entry
    const char* sTail[] = {"b", "cde", "cd"};  // the shortest sharing entry is the last
    EXPECT_EQ(BinaryPrefixSearch("c", 1, sTail, 0, 2), 2);
    EXPECT_EQ(BinaryPrefixSearch("c", 1, nullptr, 0, 2), -1);

    EXPECT_TRUE(IsExists("abx", sList, 3));
    EXPECT_FALSE(IsExists("a", sList, 3));
    EXPECT_TRUE(IsExists(3, std::vector<int>{1, 3}));
}

TEST(GBKChar, LettersAndPlatformStringFunctions)
{
    EXPECT_EQ(GetUpperLetter('q'), 'Q');
    EXPECT_EQ(GetLowerLetter('Q'), 'q');
    EXPECT_EQ(GetLowerLetter('1'), '1');
    char s[] = "Ab中C";
    EXPECT_STREQ(strlwr(s), "ab中c");
    EXPECT_STREQ(strupr(s), "AB中C");
    char sNum[16];
    EXPECT_STREQ(itoa(255, sNum, 16), "ff");
    EXPECT_STREQ(itoa(8, sNum, 8), "10");
    EXPECT_STREQ(itoa(-42, sNum, 10), "-42");
    EXPECT_STREQ(itoa(42, sNum, 2), "42");
    char sRev[] = "abc";
    EXPECT_STREQ(strrev(sRev), "cba");
}

TEST(GBKChar, CodeTableFiles)
{
    qvtest::TempDir dir;
    ASSERT_EQ(GB2312_Generate(dir.File("gb.txt").c_str()), 1);
    std::string sGb = qvtest::ReadAll(dir.File("gb.txt"));
    EXPECT_EQ(sGb.compare(0, 11, "\xA1\xA1,161,161\n"), 0);
    ASSERT_EQ(CC_Generate(dir.File("cc.txt").c_str()), 1);
    std::string sCc = qvtest::ReadAll(dir.File("cc.txt"));
    EXPECT_EQ(sCc.compare(0, 11, "啊,176,161\n"), 0);
    EXPECT_EQ(std::count(sCc.begin(), sCc.end(), '\n'), 79 * 94);
    EXPECT_EQ(GB2312_Generate((dir.Path() + "/none/x.txt").c_str()), 0);
}

}  // namespace
