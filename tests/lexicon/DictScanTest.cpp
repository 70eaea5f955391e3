/*
 * Checks how a CPDAT dictionary cuts text into words, lists the words it finds and counts lists of
 * terms. A typical test builds a small dictionary, runs a scanning call on a short text and
 * compares the text, handles or byte positions that come back. Literals are taken as GBK, so a
 * Chinese character counts two bytes in the expected offsets and lengths. Where a call fills
 * caller-owned buffers, they start null with capacity zero, are allocated by the dictionary and
 * freed by the test. The term-counting tests add no words and call WordFreq before they read or
 * compare the results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "Utility/PDAT.h"

namespace {

// The expected ids in the tests are indexes into vecWords, because handles follow the order of
// adding: in PositionScanModes "ab" is the last of five words and has handle 4, although its bytes
// sort first. AddWordComplete has to come after the last AddWord and before any search.
std::unique_ptr<CPDAT> Build(const std::vector<std::string>& vecWords, int nMode = 0)
{
    std::unique_ptr<CPDAT> pDict(new CPDAT(nMode));
    for (const std::string& w : vecWords) pDict->AddWord(w.c_str(), false);
    pDict->AddWordComplete();
    return pDict;
}

// The ids need not match the pieces of the text one to one: without bStoreAll vecIDs holds
// dictionary words only, with it an unknown piece adds -1.
struct SegResult {
    std::string sText;
    std::vector<int> vecIDs;
};

// Null buffers with zero capacity make MMSegment allocate both itself. Text and ids are copied
// into the result before the buffers are freed, so the caller owns nothing raw.
SegResult Segment(CPDAT& dict, const char* sText, bool bStoreAll, int nLimit = -1, char cSep = '\t')
{
    int* pIDs = nullptr;
    char* sOut = nullptr;
    int nIDCap = 0, nOutCap = 0;
    int n = dict.MMSegment(sText, &pIDs, &nIDCap, &sOut, &nOutCap, false, bStoreAll, nLimit, cSep);
    int nLen = (int)std::strlen(sText);
    // The capacities are checked against the text length: the 10 bytes of "中国人很多" ask for at least
    // 61 output bytes and 12 ids. An empty text still needs 1 and 2, and sOut must then be a real
    // empty string.
    EXPECT_GE(nOutCap, 6 * nLen + 1);
    EXPECT_GE(nIDCap, nLen + 2);
    SegResult r{sOut, std::vector<int>(pIDs, pIDs + n)};
    std::free(pIDs);
    std::free(sOut);
    return r;
}

// Expands counts into the flat list WordFreq takes: {"a", 3}, {"b", 2} becomes a a a b b.
std::vector<std::string> Repeat(const std::vector<std::pair<std::string, int>>& counts)
{
    std::vector<std::string> out;
    for (const auto& c : counts)
        for (int i = 0; i < c.second; i++) out.push_back(c.first);
    return out;
}

}  // namespace

// On "中国人很多" the walk goes on through 中国人 towards 中国人民, fails at 很 and falls back to 中国. The text
// after the fallback is cut again, so 人, 很 and 多 come out as single characters.
TEST(DictScan, SegmentFallsBackToLongestWord)
{
    std::unique_ptr<CPDAT> pDict = Build({"中国", "中国人民"});
    SegResult r = Segment(*pDict, "中国人很多", false);
    EXPECT_EQ(r.sText, "中国\t人\t很\t多\t");
    EXPECT_EQ(r.vecIDs, std::vector<int>({0}));
    r = Segment(*pDict, "中国人很多", true);
    EXPECT_EQ(r.vecIDs, std::vector<int>({0, -1, -1, -1}));
    EXPECT_EQ(Segment(*pDict, "", true).sText, "");
    // This overload returns the text directly and puts the given separator after each piece, the
    // last one included.
    EXPECT_STREQ(pDict->MMSegment("中国人民很多", -1, '#'), "中国人民#很#多#");
}

// ASCII letters outside the dictionary stay together as one piece, while a blank or comma becomes
// a piece of its own.
TEST(DictScan, SegmentKeepsAsciiRunsAndDelimiters)
{
    std::unique_ptr<CPDAT> pDict = Build({"中国", "xa"});
    struct Case {
        const char* sText;
        const char* sWant;
    } cases[] = {
        {"hello world,中国abc", "hello\t \tworld\t,\t中国\tabc\t"},
        // 'a' is known to the dictionary but starts no word.
        {"abc xa", "abc\t \txa\t"},
        // The fallback 'x' ends where the unknown '1' starts.
        {"x1中", "x\t1\t中\t"},
    };
    for (const Case& c : cases) EXPECT_EQ(Segment(*pDict, c.sText, false).sText, c.sWant) << c.sText;
}

// The limit is in bytes and does not cap the word length. It decides from where on the walk is
// content with a word it has already found.
TEST(DictScan, SegmentLengthLimit)
{
    std::unique_ptr<CPDAT> pDict = Build({"一二", "一二三四", "一二三四五", "甲乙丙丁"});
    EXPECT_EQ(Segment(*pDict, "一二三四五", false).sText, "一二三四五\t");
    // Past 6 bytes the walk stops at the longest word so far.
    EXPECT_EQ(Segment(*pDict, "一二三四五", false, 6).sText, "一二三四\t五\t");
    // No word has ended by byte 6 here, so the walk goes on and takes the 8-byte word whole.
    EXPECT_EQ(Segment(*pDict, "甲乙丙丁", false, 6).sText, "甲乙丙丁\t");
}

// The match is the byte range from a up to but not including b. It is refused when it cuts a run
// of letters or digits, as "bc" in "abcd" does. A change from letter to digit counts as a border,
// and a Chinese match may touch ASCII letters on both sides.
TEST(DictScan, ValidityOfAsciiMatches)
{
    struct Case {
        const char* sText;
        int a, b;
        bool bValid;
    } cases[] = {
        {"abcd", 1, 3, false},
        {" ab ", 1, 3, true},
        {"12345", 1, 3, false},
        {"ab", 0, 2, true},
        {"a1", 0, 1, true},
        {"x中国y", 1, 5, true},
        {"中国", 0, 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPDAT::IsValidString(c.sText, c.a, c.b, (int)std::strlen(c.sText)), c.bValid) << c.sText;
}

// A found word is pending while a longer one could still follow: 中国 waits for 中国人民, whereas 人民 has
// no continuation and is written at once with its blank. This is why the expected lists differ in
// their last character.
TEST(DictScan, LongestMatchScan)
{
    std::unique_ptr<CPDAT> pDict = Build({"中国", "中国人民", "人民", "人", "ab"});
    struct Case {
        const char* sText;
        const char* sWant;
    } cases[] = {
        {"我爱中国和人民", "中国 人民 "},
        {"没有词", ""},
        {"cab ab", "ab "},
        // A pending word at the end closes the list without a blank.
        {"我中国", "中国"},
        // The bytes after a pending word are read again.
        {"中国人", "中国 人"},
        {"中国人x", "中国 人 "},
    };
    for (const Case& c : cases) {
        // The flag starts true, so the texts without a word pass only if the scan itself sets it
        // to false.
        bool b = true;
        char* sBuf = nullptr;
        int nCap = 0;
        EXPECT_STREQ(pDict->MMScan(c.sText, &sBuf, &nCap, nullptr), c.sWant) << c.sText;
        EXPECT_GE(nCap, 2 * (int)std::strlen(c.sText) + 1);
        std::free(sBuf);
        pDict->MMScan(c.sText, &b);
        EXPECT_EQ(b, *c.sWant != '\0') << c.sText;
    }
    bool b = false;
    // Given a flag, the scan stops at the first word: 人民 later in the text is not listed.
    EXPECT_STREQ(pDict->MMScan("我爱中国和人民", &b), "中国 ");
    EXPECT_TRUE(b);
    // With neither a buffer nor a capacity the call returns no text and serves as a plain
    // existence test.
    EXPECT_EQ(pDict->MMScan("中国", nullptr, nullptr, &b), nullptr);
    EXPECT_TRUE(b);
}

TEST(DictScan, FullScanListsOverlappingWords)
{
    struct Case {
        std::vector<std::string> words;
        const char* sText;
        const char* sWant;
    } cases[] = {
        {{"中国", "中国人", "国人", "人"}, "中国人", "中国 中国人 国人 人 "},
        // Words between the shortest and the childless end are not listed.
        {{"中国", "中国人", "中国人民"}, "中国人民", "中国 中国人民 "},
        {{"ab"}, "abc ab", "ab "},
        // A walk still open at the end of the text does not hide later words.
        {{"中国人民", "国"}, "中国人", "国 "},
        {{"ab"}, "", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CPDAT> pDict = Build(c.words);
        EXPECT_STREQ(pDict->MMFullScan(c.sText), c.sWant) << c.sText;
    }
    // In byte mode a word may start inside a GBK character: 中 is D6 D0,
    // 国 is B9 FA, so "\xD0\xB9" stands across them.
    std::unique_ptr<CPDAT> pBytes = Build({"\xD0\xB9"}, 1);
    // The text is D6 D0 B9 FA and the match covers its second and third bytes.
    EXPECT_STREQ(pBytes->MMFullScan("中国"), "\xD0\xB9 ");
}

// Hits are handle, start and length, the last two in bytes. Mode 0 goes on after a hit, so 人民
// inside 中华人民 is passed over; mode 1 adds it as a hit at byte 4. Mode 2 also accepts "ab" inside
// the ASCII run "xab", which mode 0 refuses. In none of these is the shorter 中华 listed beside 中华人民
// from the same start.
TEST(DictScan, PositionScanModes)
{
    std::unique_ptr<CPDAT> pDict = Build({"中华", "中华人民", "人民", "共和国", "ab"});
    auto scan = [&](const char* sText, int nMode) {
        std::vector<_stTermPosition> v;
        pDict->MMScanPosition(sText, v, nMode);
        std::vector<std::vector<int>> out;
        for (const _stTermPosition& p : v) {
            out.push_back({p.nHandle, p.iStartPos, p.nWordLen});
            EXPECT_EQ(p.weight, 0.0);
        }
        return out;
    };
    typedef std::vector<std::vector<int>> Hits;
    EXPECT_EQ(scan("中华人民共和国", 0), Hits({{1, 0, 8}, {3, 8, 6}}));
    EXPECT_EQ(scan("中华人民共和国", 1), Hits({{1, 0, 8}, {2, 4, 4}, {3, 8, 6}}));
    EXPECT_EQ(scan("xab ab", 0), Hits({{4, 4, 2}}));
    EXPECT_EQ(scan("xab ab", 2), Hits({{4, 1, 2}, {4, 4, 2}}));
    EXPECT_EQ(scan("", 0), Hits());

    std::unique_ptr<CPDAT> pOther = Build({"中国人民", "国"});
    std::vector<_stTermPosition> v;
    // The walk from 中 is still open when the text ends and has passed no word. The scan has to
    // return to the next character to find 国 at byte 2.
    pOther->MMScanPosition("中国人", v, 0);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].nHandle, 1);
    EXPECT_EQ(v[0].iStartPos, 2);
}

// Every-start scan (mode 3) of small sets: each word is found wherever it
// stands, whatever the other words. An inner node whose base equals its own
// index once ended the walk, so a set of only 好人好事 never found it.
TEST(DictScan, EveryStartScanFindsEachWordOfSmallSets)
{
    const std::vector<std::string> vecPool = {"好人好事", "走私", "枪支", "公益活动", "中华人民", "人民", "共和国",
                                              "发票", "代开", "增值税", "洗钱", "网络赌博", "赌", "abc", "x-ray"};
    // Puts the word between other characters and looks for a hit of its exact place and length.
    // Further hits are allowed, since other words of the set may also match.
    auto found = [](CPDAT& dict, const std::string& sWord) {
        const std::string sText = "他说：" + sWord + "。";
        std::vector<_stTermPosition> v;
        dict.MMScanPosition(sText.c_str(), v, 3);
        // The scan with the dictionary's first-character bits finds the same.
        std::vector<_stTermPosition> vBits;
        dict.ScanEveryStart(sText.c_str(), static_cast<int>(sText.size()), vBits, dict.EveryStartFirsts());
        EXPECT_EQ(vBits.size(), v.size()) << sWord;
        // A size mismatch is reported but does not stop the test, so the loop is bounded by the
        // shorter list to keep both indexes in range.
        for (size_t i = 0; i < std::min(v.size(), vBits.size()); ++i)
            EXPECT_TRUE(vBits[i].iStartPos == v[i].iStartPos && vBits[i].nWordLen == v[i].nWordLen &&
                        vBits[i].nHandle == v[i].nHandle)
                << sWord;
        // The three GBK characters before the word take 6 bytes.
        for (const _stTermPosition& p : v)
            if (p.iStartPos == 6 && p.nWordLen == static_cast<int>(sWord.size())) return true;
        return false;
    };
    // A fixed seed gives the same 400 sets on each run, so a failure can be repeated.
    unsigned nSeed = 7;
    for (int nRound = 0; nRound < 400; ++nRound) {
        std::vector<std::string> vecSet;
        // Set sizes cycle through 1, 2, 3 and 4; a repeated draw is dropped, so a set can end up
        // smaller.
        const size_t nWords = 1 + nRound % 4;
        for (size_t k = 0; k < nWords; ++k) {
            nSeed = nSeed * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat quickly.
            // With a 32-bit unsigned the first state is 3429651764, shifted 52332, modulo 15 words
            // gives index 12: 赌.
            const std::string& w = vecPool[(nSeed >> 16) % vecPool.size()];
            if (std::find(vecSet.begin(), vecSet.end(), w) == vecSet.end()) vecSet.push_back(w);
        }
        // A word inside a longer word of the set is found as the longer one.
        std::unique_ptr<CPDAT> pDict = Build(vecSet);
        for (const std::string& w : vecSet) {
            bool bInLonger = false;
            for (const std::string& o : vecSet) bInLonger = bInLonger || (o != w && o.find(w) != std::string::npos);
            if (!bInLonger) {
                EXPECT_TRUE(found(*pDict, w)) << w << " in a set of " << vecSet.size();
            }
        }
    }
}

// Lists the words that begin at the first byte, with their end offsets. nMinEnd is exclusive: 2
// drops 中, which ends at 2. The return value ignores that filter and stays 8, the end of the
// longest word, even when the list is empty.
TEST(DictScan, WordsAtTheStart)
{
    std::unique_ptr<CPDAT> pDict = Build({"中", "中国", "中国人民"});
    struct Case {
        int nMinEnd;
        std::vector<int> ids;
        std::vector<unsigned> ends;
    } cases[] = {
        {0, {0, 1, 2}, {2, 4, 8}},
        {2, {1, 2}, {4, 8}},
        {8, {}, {}},
    };
    for (const Case& c : cases) {
        int* pIDs = nullptr;
        unsigned* pEnds = nullptr;
        int nCap = 0, nCount = -1;
        EXPECT_EQ(pDict->GetWords("中国人民万岁", &pIDs, &pEnds, &nCap, &nCount, c.nMinEnd), 8);
        EXPECT_EQ(std::vector<int>(pIDs, pIDs + nCount), c.ids);
        EXPECT_EQ(std::vector<unsigned>(pEnds, pEnds + nCount), c.ends);
        std::free(pIDs);
        std::free(pEnds);
    }
}

// A word whose last character is a tab leaves the path of its other
// characters with no word at its end (中国人, ab): neither look-ups nor scans
// may take that path for a word, nor let it hide the word 中国 before it.
TEST(DictScan, PathLeftByATrailingTabIsNoWord)
{
    std::unique_ptr<CPDAT> pDict = Build({"中国", "中国人\t", "ab\t"});
    ASSERT_EQ(pDict->GetItemCount(), 1u);
    // Neither a handle nor the -1 for "no word", so an id left unwritten would show.
    int nId = -2;
    EXPECT_EQ(pDict->GetMaxWord("中国人民", &nId), 4);
    EXPECT_EQ(nId, 0);
    EXPECT_EQ(pDict->GetMaxWord("abc", &nId), 0);
    EXPECT_EQ(nId, -1);

    int* pIDs = nullptr;
    unsigned* pEnds = nullptr;
    int nCap = 0, nCount = 0;
    EXPECT_EQ(pDict->GetWords("中国人民", &pIDs, &pEnds, &nCap, &nCount, 0), 4);
    EXPECT_EQ(std::vector<int>(pIDs, pIDs + nCount), std::vector<int>({0}));
    std::free(pIDs);
    std::free(pEnds);

    SegResult r = Segment(*pDict, "中国人民", true);
    EXPECT_EQ(r.sText, "中国\t人\t民\t");
    EXPECT_EQ(r.vecIDs, std::vector<int>({0, -1, -1}));

    struct Case {
        const char* sText;
        const char* sScan;
        bool bExists;
        const char* sFullScan;
    } cases[] = {
        {"中国人民", "中国 ", true, "中国 "},
        {"ab", "", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(pDict->MMScan(c.sText, nullptr), c.sScan) << c.sText;
        // Starting from the opposite of the expected value makes the call prove that it writes the
        // flag.
        bool bExists = !c.bExists;
        pDict->MMScan(c.sText, &bExists);
        EXPECT_EQ(bExists, c.bExists) << c.sText;
        EXPECT_STREQ(pDict->MMFullScan(c.sText), c.sFullScan) << c.sText;
        for (int nMode : {0, 1, 2, 3}) {
            std::vector<_stTermPosition> v;
            pDict->MMScanPosition(c.sText, v, nMode);
            ASSERT_EQ(v.size(), c.bExists ? 1u : 0u) << c.sText << " mode " << nMode;
            if (c.bExists) {
                EXPECT_EQ(v[0].nHandle, 0) << nMode;
                EXPECT_EQ(v[0].nWordLen, 4) << nMode;
            }
        }
    }
}

// WordFreq returns the number of different terms, 4 here. The top list runs by falling count and
// leaves out 计算机器, which contains the more frequent 计算机; 计算 and 机 stay. A positive argument cuts
// the list to that many entries.
TEST(DictScan, TopWordsLeaveOutContainedTerms)
{
    CPDAT dict(1);
    EXPECT_EQ(dict.WordFreq(Repeat({{"计算", 4}, {"计算机", 5}, {"机", 1}, {"计算机器", 2}})), 4);
    EXPECT_STREQ(dict.GetTopWords(-1), "计算机/5#计算/4#机/1#");
    EXPECT_STREQ(dict.GetTopWords(2), "计算机/5#计算/4#");
    // Counting again starts from zero.
    CPDAT again(1);
    again.WordFreq({"a", "a"});
    EXPECT_EQ(again.WordFreq({"a"}), 1);
    EXPECT_EQ(again.GetTopWordVector()[0].freq, 1);
}

// A common term carries its count in the first list, then in the second; the others go with their
// single count to the list they came from.
TEST(DictScan, CompareTwoCountedLists)
{
    CPDAT first(1), second(1);
    first.WordFreq(Repeat({{"a", 3}, {"b", 2}, {"c", 1}}));
    second.WordFreq(Repeat({{"d", 4}, {"b", 5}}));
    std::string sCommon, sFirst, sSecond;
    WordTermCompare(&first, &second, sCommon, sFirst, sSecond);
    EXPECT_EQ(sCommon, "b/2/5#");
    EXPECT_EQ(sFirst, "a/3#c/1#");
    EXPECT_EQ(sSecond, "d/4#");
}

// The result is positive on success and 0 when the source cannot be opened or the target's folder
// does not exist. The output line gets a newline although the source has none.
TEST(DictScan, FileSegmentWritesTheSegmentedText)
{
    qvtest::TempDir dir;
    std::unique_ptr<CPDAT> pDict = Build({"中国", "人民"});
    std::string sSrc = dir.File("in.txt"), sDsn = dir.File("out.txt");
    qvtest::WriteAll(sSrc, "中国人民");
    EXPECT_GT(pDict->FileSegment(sSrc.c_str(), sDsn.c_str()), 0.0f);
    EXPECT_EQ(qvtest::ReadAll(sDsn), "中国\t人民\t\n");
    EXPECT_EQ(pDict->FileSegment(dir.File("missing").c_str(), sDsn.c_str()), 0.0f);
    EXPECT_EQ(pDict->FileSegment(sSrc.c_str(), dir.File("no/dir/x").c_str()), 0.0f);
}
