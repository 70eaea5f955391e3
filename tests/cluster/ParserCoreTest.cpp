/*
 * Exercises CParserCore from loading its data files to looking up which document owns a token.
 * Texts added to a batch are cut into tokens, which share one running position across all texts; a
 * signed text closes a document by recording its last token position. Dictionary words that are
 * not stop words also go into the index, with the word that follows them. The cases read these
 * three results (tokens, document offsets and postings) from the public members, and reset the
 * batch where positions must start again at 0.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "ClusterFixture.h"
#include "ParserCore/ParserCore.h"

namespace {

using clustertest::Id;

struct ParserCoreTest : ::testing::Test {
    clustertest::DataFolder folder;
    CParserCore core;
    void SetUp() override { ASSERT_TRUE(core.fn_bInit(folder.Data().c_str())) << core.m_sErrorMsg; }

    // An offset is the position of a document's last token, not its first.
    std::vector<int> Offsets() const
    {
        std::vector<int> v;
        for (const _st_DocOffset& d : core.m_vecDocOffset) v.push_back(d.nOffset);
        return v;
    }
    std::vector<tINDEX_STRUCTURE> Posts(int id)
    {
        CIndexer& index = core.m_pIndexer->Indexer();
        // The conversion ends the adding of postings, so call this helper after all texts are in.
        // Later calls find the index already static and just read.
        index.Dynamic2Static();
        const tINDEX_STRUCTURE* p = index.GetPostList(id);
        return p ? std::vector<tINDEX_STRUCTURE>(p, p + index.GetDF(id)) : std::vector<tINDEX_STRUCTURE>();
    }
};

TEST_F(ParserCoreTest, InitReadsFourFilesAndReportsTheMissingOne)
{
    struct Case {
        const char* sRemoved;
        std::string sMessage;
    };
    const Case cases[] = {
        {"userfilterword.txt", "/userfilterword.txt init failed!"},
        {"Dict.pdat", "/Dict.pdat init failed!"},
        {"Dict.wordlist", "/Dict.wordlist init failed!"},
        {"stop.ung", "stop.ung init failed!"},
    };
    for (const Case& c : cases) {
        clustertest::DataFolder broken;
        unlink(broken.Data(c.sRemoved).c_str());
        CParserCore other;
        EXPECT_FALSE(other.fn_bInit(broken.Data().c_str())) << c.sRemoved;
        // Messages that begin with a slash are expected with the data folder in front; the one for
        // stop.ung is expected bare.
        const std::string sWant = c.sMessage[0] == '/' ? broken.Data() + c.sMessage : c.sMessage;
        EXPECT_EQ(other.m_sErrorMsg, sWant);
        EXPECT_FALSE(other.IsLoaded());
        // Exit must be harmless after a failed init, and adding content afterwards must be refused
        // and not run on half-loaded data.
        other.fn_vExit();
        EXPECT_FALSE(other.fn_bAddContent("中国", "a", true));
    }
}

TEST_F(ParserCoreTest, InitFromTheWorkingFolderAndRefusesAnEmptyFilter)
{
    CParserCore other;
    bool bNull = false, bEmpty = false;
    {
        // Null and an empty path both mean the current folder, so the two inits run while it is
        // the data folder.
        qvtest::InFolder in(folder.Data());
        bNull = other.fn_bInit(nullptr);
        bEmpty = other.fn_bInit("");
    }
    EXPECT_TRUE(bNull) << other.m_sErrorMsg;
    EXPECT_TRUE(bEmpty) << other.m_sErrorMsg;
    // The other files are there, but an empty filter list fails as a missing one.
    clustertest::DataFolder empty(clustertest::Words(), "");
    EXPECT_FALSE(other.fn_bInit(empty.Data().c_str()));
    EXPECT_EQ(other.m_sErrorMsg, empty.Data("userfilterword.txt") + " init failed!");
    // The object was loaded before this call; a failed init does not leave the earlier data in
    // use.
    EXPECT_FALSE(other.IsLoaded());
}

TEST_F(ParserCoreTest, FilteredPhrasesStandBetweenCrLf)
{
    struct Case {
        std::string sFilter;
        bool bFiltered;  // 银行利率
    };
    // The case with a zero byte gives its length explicitly because a plain literal would end at
    // that byte. The 21 bytes are 8 + 2 + 1 + 8 + 2, with two bytes for each Chinese character, so
    // the count depends on GBK literals.
    const Case cases[] = {
        {"中国人民\r\n银行利率\r\n", true},
        {"中国人民\r\n银行利率", true},  // the last line needs no line end
        {"银行利率", true},
        {"中国人民\n银行利率\n", false},  // LF alone ends no line
        {"银行利率\n", false},
        {" 银行利率\r\n", false},  // nothing is trimmed
        {"中国银行利率\r\n", false},
        {std::string("中国人民\r\n\0银行利率\r\n", 21), true},  // zero bytes are dropped
    };
    for (const Case& c : cases) {
        clustertest::DataFolder data(clustertest::Words(), c.sFilter);
        CParserCore other;
        ASSERT_TRUE(other.fn_bInit(data.Data().c_str())) << c.sFilter;
        _st_candicate_item cand;
        // The candidate is the two-word phrase 银行 + 利率. A weight of exactly 0 is the sign of a
        // filtered phrase, so the other inputs have to give a non-zero weight when it is not
        // filtered.
        cand.nTermID[0] = Id("银行");
        cand.nTermID[1] = Id("利率");
        cand.nTermCount = 2;
        cand.nLeftAV = cand.nRightAV = 4;
        other.ComputWeight(cand);
        EXPECT_EQ(cand.fWeight == 0, c.bFiltered) << c.sFilter;
    }
}

TEST_F(ParserCoreTest, IntakeCases)
{
    const int n = -1;
    const int zg = Id("中国"), rm = Id("人民"), yh = Id("银行"), de = Id("的");
    struct Case {
        const char* sName;
        std::vector<std::pair<std::string, std::string>> texts;  // (text, signature)
        std::vector<int> tokens;
        std::vector<int> offsets;
    };
    // The recorded offset is the token count minus 1 at the moment a signed text ends. An empty
    // first text therefore gives -1, and an empty later one repeats the offset before it. Unsigned
    // text adds tokens but no offset: 中国 unsigned and 人民 signed make one document ending at 1.
    const Case cases[] = {
        {"one signed text", {{"中国人民", "a"}}, {zg, rm}, {1}},
        {"unsigned text joins the next signed one", {{"中国", ""}, {"人民", "b"}}, {zg, rm}, {1}},
        {"unsigned text after the last signed one", {{"中国", "a"}, {"人民", ""}}, {zg, rm}, {0}},
        {"empty first text", {{"", "a"}, {"中国", "b"}}, {zg}, {-1, 0}},
        {"empty text after another", {{"中国", "a"}, {"", "b"}}, {zg}, {0, 0}},
        {"characters outside the dictionary", {{"甲乙abc", "a"}}, {n, n, n}, {2}},
        {"stop word keeps its position", {{"中国的银行", "a"}}, {zg, de, yh}, {2}},
    };
    for (const Case& c : cases) {
        // Without the reset, tokens and offsets of the previous case would carry over.
        core.fn_vResetResult();
        for (const auto& t : c.texts) EXPECT_TRUE(core.fn_bAddContent(t.first.c_str(), t.second.c_str(), true));
        EXPECT_EQ(core.Tokens(), c.tokens) << c.sName;
        EXPECT_EQ(Offsets(), c.offsets) << c.sName;
    }
}

TEST_F(ParserCoreTest, PostingsHoldPositionAndFollowingWord)
{
    ASSERT_TRUE(core.fn_bAddContent("中国的银行甲", "a", true));
    ASSERT_TRUE(core.fn_bAddContent("银行中国", "b", true));
    // Stop words and non-words are not indexed; a text's last token has no
    // following word (-1), whatever the next text starts with.
    EXPECT_EQ(Posts(Id("中国")), (std::vector<tINDEX_STRUCTURE>{{0, Id("的")}, {5, -1}}));
    // The -1 at position 2 comes from 甲, which has no word id, and not from the end of the text.
    EXPECT_EQ(Posts(Id("银行")), (std::vector<tINDEX_STRUCTURE>{{2, -1}, {4, Id("中国")}}));
    EXPECT_TRUE(Posts(Id("的")).empty());
}

TEST_F(ParserCoreTest, NullSignatureIsRefusedAndLeavesTheBatch)
{
    ASSERT_TRUE(core.fn_bAddContent("中国", "a", true));
    // Null is an error, unlike an empty signature, which leaves the text to join the next signed
    // one.
    EXPECT_FALSE(core.fn_bAddContent("人民", nullptr, true));
    EXPECT_EQ(core.m_sErrorMsg, "signature is null!");
    EXPECT_EQ(core.Tokens().size(), 1u);
    EXPECT_TRUE(core.fn_bAddContent("人民", "b", true));
    // A successful call clears the message of the earlier failure.
    EXPECT_TRUE(core.m_sErrorMsg.empty());
}

TEST_F(ParserCoreTest, TenThousandTokensMakeALargeBatch)
{
    std::string sText;
    // The texts add 4999, then 5000, then 1 token, so the count stops at 9999 and then reaches
    // exactly 10000, where the batch becomes large.
    for (int i = 0; i < 4999; ++i) sText += "中国";
    ASSERT_TRUE(core.fn_bAddContent(sText.c_str(), "a", true));
    EXPECT_FALSE(core.IsLargeBatch());
    ASSERT_TRUE(core.fn_bAddContent((sText + "人民").c_str(), "b", true));
    EXPECT_EQ(core.m_nTokenCount, 9999);
    EXPECT_FALSE(core.IsLargeBatch());
    ASSERT_TRUE(core.fn_bAddContent("银行", "c", true));
    EXPECT_EQ(core.m_nTokenCount, 10000);
    EXPECT_TRUE(core.IsLargeBatch());
    EXPECT_GT(core.m_nTokenCapacity, 10000);
}

TEST_F(ParserCoreTest, TokenBufferGrowsByTheTextPlusFiftyThousand)
{
    std::string sText;
    for (int i = 0; i < 5000; ++i) sText += "中国";
    int32_t nCapacity = CParserCore::kFirstTokenCapacity;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(core.fn_bAddContent(sText.c_str(), std::to_string(i).c_str(), true)) << i;
        // The buffer grows as soon as the count reaches the capacity, not only when it passes it,
        // so one slot stays free. A growth step is this text's 5000 tokens plus 50000.
        if (core.m_nTokenCount >= nCapacity) nCapacity += 5000 + 50000;
        EXPECT_EQ(core.m_nTokenCapacity, nCapacity) << i;
    }
    EXPECT_EQ(core.m_nTokenCount, 1500000);
}

TEST_F(ParserCoreTest, FindDocument)
{
    // Documents own 0-1, 2-4, nothing (empty), 5-5.
    for (auto t : {std::pair<const char*, const char*>{"中国人民", "a"}, {"银行利率调整", "b"}, {"", "c"}, {"系统", "d"}})
        ASSERT_TRUE(core.fn_bAddContent(t.first, t.second, true));
    struct Case {
        int nPos, nStart;
        bool bFound;
        std::string sDoc;
        int nIndex;
    };
    // The four documents end at 1, 4, 4 and 5. Position 4 belongs to b, the first entry that
    // reaches it, although the empty c ends there too. Position 6 is past the last token.
    const Case cases[] = {
        {0, 0, true, "a", 0}, {1, 0, true, "a", 0}, {2, 0, true, "b", 1}, {4, 0, true, "b", 1},
        {4, 1, true, "b", 1}, {5, 0, true, "d", 3}, {5, 2, true, "d", 3}, {6, 0, false, "", 0},
    };
    for (const Case& c : cases) {
        _st_DocOffset doc;
        // The start index is passed by reference: it goes in as the first document to consider and
        // comes back as the index of the one found, so each case works on a copy.
        int nStart = c.nStart;
        EXPECT_EQ(core.fn_bBinaryFindDoc(c.nPos, nStart, doc), c.bFound) << c.nPos;
        if (!c.bFound) continue;
        EXPECT_EQ(doc.sSignature, c.sDoc) << c.nPos;
        EXPECT_EQ(nStart, c.nIndex) << c.nPos;
    }
    // Empty documents after the owner of a position do not hide it.
    core.fn_vResetResult();
    // All four documents now end at offset 1, and only a has tokens.
    for (auto sig : {"a", "b", "c", "d"}) core.fn_bAddContent(sig[0] == 'a' ? "中国人民" : "", sig, true);
    _st_DocOffset doc;
    int nStart = 0;
    ASSERT_TRUE(core.fn_bBinaryFindDoc(1, nStart, doc));
    EXPECT_EQ(doc.sSignature, "a");
    core.fn_vResetResult();
    nStart = 0;
    // With no documents in the batch the search has to fail, even for position 0.
    EXPECT_FALSE(core.fn_bBinaryFindDoc(0, nStart, doc));
}

TEST_F(ParserCoreTest, ExitAfterFailedInitReleasesNothingTwice)
{
    CParserCore other;
    EXPECT_FALSE(other.fn_bInit((folder.Root() + "/none").c_str()));
    other.fn_vExit();
    other.fn_vExit();
    // The same object can still be initialized after a failed init and two exits.
    EXPECT_TRUE(other.fn_bInit(folder.Data().c_str()));
}

}  // namespace
