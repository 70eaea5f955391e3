/*
 * Checks the translator that replaces words of a source text by their targets and records where
 * each piece came from. Import fills the tables from pairs or from a text file and also saves
 * them, so a second object with the same prefix and names can Load them. Src2Dsn then cuts the
 * text into tokens, prefers the longest known word and returns null when nothing was replaced. The
 * remaining tests cover failed saves, missing files and the way tokens are matched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/IDMaps.h"
#include "Utility/StrTran.h"

namespace {

// Offsets and lengths count bytes, so a Chinese character has length 2. The result comes first and
// the source second, like the two halves of a position pair.
struct Span {
    int nResultPos, nResultLen, nSourcePos, nSourceLen;
};

void ExpectPairs(const std::vector<_TermPositionPair>& vecPairs, const std::vector<Span>& vecExpected)
{
    // A wrong size ends this helper before the loop can index past the shorter vector; the calling
    // test goes on.
    ASSERT_EQ(vecPairs.size(), vecExpected.size());
    for (size_t i = 0; i < vecPairs.size(); ++i) {
        EXPECT_EQ(vecPairs[i].first.iStartPos, vecExpected[i].nResultPos) << i;
        EXPECT_EQ(vecPairs[i].first.nWordLen, vecExpected[i].nResultLen) << i;
        EXPECT_EQ(vecPairs[i].second.iStartPos, vecExpected[i].nSourcePos) << i;
        EXPECT_EQ(vecPairs[i].second.nWordLen, vecExpected[i].nSourceLen) << i;
        // The pairs carry positions alone: the handle stays -1 and the weight 0 even for a word
        // that was replaced.
        EXPECT_EQ(vecPairs[i].first.nHandle, -1);
        EXPECT_EQ(vecPairs[i].second.weight, 0.0);
    }
}

std::vector<map_str> Pairs(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<map_str> vec;
    for (const auto& p : list) vec.push_back(map_str{p.first, p.second});
    return vec;
}

}  // namespace

TEST(StrTran, ReplacesLongestWordsAndRecordsPositions)
{
    // The delimiter follows a replaced word but not copied text, and it is not part of the
    // recorded length: "yz/" has length 2, yet the "-" after it starts at 3.
    struct Case {
        const char* sDelimiter;
        const char* sResult;
        std::vector<Span> vecSpans;
    } kCases[] = {
        {"", "yz-x", {{0, 2, 0, 2}, {2, 1, 2, 1}, {3, 1, 3, 1}}},
        {"/", "yz/-x/", {{0, 2, 0, 2}, {3, 1, 2, 1}, {4, 1, 3, 1}}},
    };
    for (const Case& c : kCases) {
        qvtest::TempDir tmp;
        CStrTran tran((tmp.Path() + "/").c_str(), "Xing", "Zi", c.sDelimiter);
        EXPECT_EQ(tran.Import(Pairs({{"A", "x"}, {"BC", "yz"}})), 2);
        std::string sResult;
        std::vector<_TermPositionPair> vecPairs;
        const char* pOut = tran.Src2Dsn("BC-A", sResult, vecPairs);
        ASSERT_NE(pOut, nullptr);
        EXPECT_STREQ(pOut, c.sResult);
        ExpectPairs(vecPairs, c.vecSpans);
    }
}

TEST(StrTran, GbkWordsAcrossLinesAndUnchangedText)
{
    qvtest::TempDir tmp;
    CStrTran tran((tmp.Path() + "/").c_str(), "Xing", "Zi", "");
    ASSERT_EQ(tran.Import(Pairs({{"妳", "你"}, {"著", "着"}})), 2);
    std::string sResult;
    std::vector<_TermPositionPair> vecPairs;
    // The line break is kept without a pair and the blanks after it are dropped. So 看 starts at 2
    // + 2 + 1 = 5 in the result, but at 7 in the source.
    EXPECT_STREQ(tran.Src2Dsn("妳好\n  看著", sResult, vecPairs), "你好\n看着");
    // Source offsets count the skipped blanks of the second line.
    ExpectPairs(vecPairs, {{0, 2, 0, 2}, {2, 2, 2, 2}, {5, 2, 7, 2}, {7, 2, 9, 2}});

    // Nothing to replace: null, an empty result, one pair per token.
    sResult = "stale";
    EXPECT_EQ(tran.Src2Dsn("Q-Q", sResult, vecPairs), nullptr);
    EXPECT_EQ(sResult, "");
    ExpectPairs(vecPairs, {{0, 1, 0, 1}, {1, 1, 1, 1}, {2, 1, 2, 1}});

    // An empty text leaves the positions as they were.
    EXPECT_EQ(tran.Src2Dsn("", sResult, vecPairs), nullptr);
    EXPECT_EQ(vecPairs.size(), 3u);
}

TEST(StrTran, PairFileLinesAndEmptyTargets)
{
    qvtest::TempDir tmp;
    // The first word of a line is the source and the rest, trimmed at both ends, is the target, so
    // the blank inside "x y" survives. The empty line is not counted.
    qvtest::WriteAll(tmp.File("pairs.txt"), "  A   x y  \r\nB\n\n");
    CStrTran tran((tmp.Path() + "/").c_str(), "py", "word", "/");
    EXPECT_EQ(tran.Import(tmp.File("pairs.txt").c_str()), 2);
    std::vector<map_str> vecPairs;
    EXPECT_EQ(tran.Export(vecPairs), 2);
    EXPECT_EQ(vecPairs[0].src, "A");
    EXPECT_EQ(vecPairs[0].dsn, "x y");
    std::string sResult;
    // "B" has no target: it becomes just the delimiter.
    EXPECT_STREQ(tran.Src2Dsn("AB", sResult), "x y//");
    EXPECT_EQ(tran.SrcID2DsnID(tran.m_pSrcDict->Find("B")), -1);
    EXPECT_STREQ(tran.SrcID2Dsn(tran.m_pSrcDict->Find("A")), "x y");

    EXPECT_EQ(tran.Import(tmp.File("missing.txt").c_str()), 0);
    EXPECT_EQ(g_sLastErrorMessage.str(), "Failed Open file " + tmp.File("missing.txt"));
}

TEST(StrTran, SavedTablesLoadAndAMissingOneEmptiesTheTranslator)
{
    qvtest::TempDir tmp;
    const std::string sPrefix = tmp.Path() + "/";
    {
        // Import is the only call made on this object, so the five files checked below come from
        // it and not from a separate Save.
        CStrTran tran(sPrefix.c_str(), "Xing", "Zi", "");
        ASSERT_EQ(tran.Import(Pairs({{"妳", "你"}})), 1);
    }
    for (const char* sFile : {"Xing.pdat", "Xing.wordlist", "Zi.pdat", "Zi.wordlist", "Xing2Zi.map"})
        EXPECT_TRUE(std::filesystem::exists(tmp.File(sFile))) << sFile;
    CStrTran loaded(sPrefix.c_str(), "Xing", "Zi", "");
    ASSERT_TRUE(loaded.Load());
    std::string sResult;
    EXPECT_STREQ(loaded.Src2Dsn("妳們", sResult), "你們");
    EXPECT_EQ(loaded.Src2DsnID("妳"), 0);

    std::filesystem::remove(tmp.File("Zi.pdat"));
    // The source tables are still on disk, but one missing table makes the whole load fail, and
    // the tables loaded before are released too.
    EXPECT_FALSE(loaded.Load());
    EXPECT_EQ(loaded.m_pSrcDict, nullptr);
    EXPECT_EQ(loaded.m_pSrcWordList, nullptr);
}

TEST(StrTran, ImportReportsAFailedSave)
{
    qvtest::TempDir tmp;
    CStrTran tran((tmp.Path() + "/no/such/folder/").c_str(), "Xing", "Zi", "");
    EXPECT_EQ(tran.Import(Pairs({{"A", "x"}})), 0);
}

TEST(StrTran, TokensReadAsTheDictionaryLookUpReadsThem)
{
    // A quoted ASCII run is one token; the look-up drops its quotes.
    qvtest::TempDir tmp;
    CStrTran tran((tmp.Path() + "/").c_str(), "Xing", "Zi", "");
    ASSERT_EQ(tran.Import(Pairs({{"ab", "x"}, {"new york", "ny"}})), 2);
    std::string sResult;
    std::vector<_TermPositionPair> vecPairs;
    EXPECT_STREQ(tran.Src2Dsn("\"ab\" AB New York", sResult, vecPairs), "x x ny");
    // Here the blanks between words have pairs of their own. The quoted token covers 4 source
    // bytes with its quotes, "AB" matches "ab" without regard to case, and "New York" is one token
    // of 8 bytes although it holds a blank.
    ExpectPairs(vecPairs, {{0, 1, 0, 4}, {1, 1, 4, 1}, {2, 1, 5, 2}, {3, 1, 7, 1}, {4, 2, 8, 8}});
}
