/*
 * Tests CIndexer through its two phases: postings are added while it is dynamic, then
 * Dynamic2Static (or Save) freezes it, after which lists can be read and searched but not
 * extended. Postings enter by term id, by word or as a whole line of text, and come back as arrays
 * of document and position pairs. Other cases write index files by hand to show that a refused
 * load keeps the old content. The phrase, intersection and union cases build tiny documents whose
 * word positions can be counted by eye.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ClusterFixture.h"
#include "Indexer/Indexer.h"
#include "Utility/BinaryFile.h"

namespace {

using clustertest::Id;

struct IndexerTest : ::testing::Test {
    clustertest::DataFolder folder;
    CPDAT dict{0};
    void SetUp() override { ASSERT_TRUE(dict.Load(folder.Data("Dict.pdat").c_str())); }

    // GetPostList and GetDF describe one list as pointer and length; the copy allows comparison
    // with ==, and a null list becomes an empty vector.
    static std::vector<tINDEX_STRUCTURE> Posts(const CIndexer& index, int id)
    {
        const tINDEX_STRUCTURE* p = index.GetPostList(id);
        return p ? std::vector<tINDEX_STRUCTURE>(p, p + index.GetDF(id)) : std::vector<tINDEX_STRUCTURE>();
    }
};

TEST_F(IndexerTest, DuplicatePostingsKeptOnceUnlessAppending)
{
    // Without appending, the repeated {7, 1} is dropped and the list ends up sorted, so {2, 5}
    // comes first. With appending, all three postings stay in the order they were added. Adding a
    // duplicate returns true in both modes.
    for (bool bAppend : {false, true}) {
        CIndexer index(&dict, false, bAppend);
        EXPECT_TRUE(index.termid_indexing(3, 7, 1));
        EXPECT_TRUE(index.termid_indexing(3, 7, 1));
        EXPECT_TRUE(index.termid_indexing(3, 2, 5));
        EXPECT_EQ(index.GetPostCount(), bAppend ? 3 : 2) << bAppend;
        index.Dynamic2Static();
        const std::vector<tINDEX_STRUCTURE> want =
            bAppend ? std::vector<tINDEX_STRUCTURE>{{7, 1}, {7, 1}, {2, 5}} : std::vector<tINDEX_STRUCTURE>{{2, 5}, {7, 1}};
        EXPECT_EQ(Posts(index, 3), want) << bAppend;
    }
}

TEST_F(IndexerTest, AddingRefusedWhenStaticOrOutOfRange)
{
    CIndexer index(&dict, false, false);
    EXPECT_FALSE(index.termid_indexing(-1, 0, 0));
    // Ids run from 0 to the word count minus 1, so the word count itself is the first id past the
    // end.
    EXPECT_FALSE(index.termid_indexing(static_cast<int>(clustertest::Words().size()), 0, 0));
    EXPECT_FALSE(index.term_indexing("不在", 0, 0));
    EXPECT_TRUE(index.term_indexing("银行", 0, 0));
    EXPECT_TRUE(index.Dynamic2Static());
    // The conversion works once; a second call reports false and changes nothing that was counted.
    EXPECT_FALSE(index.Dynamic2Static());
    EXPECT_FALSE(index.termid_indexing(1, 0, 0));
    EXPECT_FALSE(index.line_indexing("中国", 0, 255));
    // Only the posting for 银行 was accepted; the refused calls before and after the conversion left
    // no trace.
    EXPECT_EQ(index.GetPostCount(), 1);
}

TEST_F(IndexerTest, LineIndexingPositionsCarryTheFieldCode)
{
    // "甲" is no word: only dictionary words are counted.
    for (auto [nField, nBase] : {std::pair<int, int>{2, 512}, {255, 0}}) {
        CIndexer index(&dict, false, false);
        ASSERT_TRUE(index.line_indexing("中国甲人民银行", 9, static_cast<unsigned char>(nField)));
        index.Dynamic2Static();
        EXPECT_EQ(Posts(index, Id("银行")), (std::vector<tINDEX_STRUCTURE>{{9, nBase + 2}})) << nField;
        EXPECT_EQ(Posts(index, Id("中国")), (std::vector<tINDEX_STRUCTURE>{{9, nBase}})) << nField;
    }
}

TEST_F(IndexerTest, StaticEntriesAndSaveLoadRoundTrip)
{
    CIndexer index(&dict, false, false);
    index.termid_indexing(1, 0, 0);
    index.termid_indexing(1, 4, 2);
    index.termid_indexing(5, 3, 3);
    qvtest::TempDir dir;
    ASSERT_TRUE(index.Save(dir.File("i.idx").c_str()));
    // Save was called on a dynamic index and has converted it on the way, which the static entries
    // below rely on.
    ASSERT_TRUE(index.IsStatic());
    // An id without postings: count 0, start after the lower ids' postings.
    EXPECT_EQ(index.GetStaticEntry(3).nCount, 0);
    // Id 1 owns postings 0 and 1, so an empty id between 1 and 5 starts at 2.
    EXPECT_EQ(index.GetStaticEntry(3).nStart, 2);
    EXPECT_EQ(index.GetPostList(3), nullptr);
    EXPECT_EQ(index.GetDF(99), 0);

    // The loading index gets a dictionary with a single added word, to show that the id count is
    // taken from the file and not from the dictionary.
    CPDAT small(0);
    small.AddWordInit();
    small.AddWord("中国");
    small.AddWordComplete();
    CIndexer loaded(&small, false, false);
    ASSERT_TRUE(loaded.Load(dir.File("i.idx").c_str()));
    EXPECT_EQ(loaded.GetIDCount(), index.GetIDCount());
    EXPECT_EQ(loaded.GetPostCount(), 3);
    for (int id = 0; id < index.GetIDCount(); ++id) {
        EXPECT_EQ(loaded.GetStaticEntry(id).nCount, index.GetStaticEntry(id).nCount) << id;
        EXPECT_EQ(loaded.GetStaticEntry(id).nStart, index.GetStaticEntry(id).nStart) << id;
        EXPECT_EQ(Posts(loaded, id), Posts(index, id)) << id;
    }
    // A failed load must leave the three postings already held untouched.
    EXPECT_FALSE(loaded.Load(dir.File("missing.idx").c_str()));
    EXPECT_EQ(loaded.GetPostCount(), 3);
}

// The hand-made files are 32-bit integers in this order: id count, then a count and start for each
// id, then the posting count, then two integers for each posting. For example, {2, 1, 0, 5, 7, 1,
// 3, 3} has two ids and one posting, but its second id claims five postings from index 7.
TEST_F(IndexerTest, DamagedOrPlantedFilesAreRefused)
{
    qvtest::TempDir dir;
    // Each call overwrites the same file, so the returned path is valid for one case at a time.
    // The integers are written in the machine's own byte order.
    auto file = [&](std::vector<int32_t> ints) {
        std::string s(reinterpret_cast<const char*>(ints.data()), ints.size() * 4);
        qvtest::WriteAll(dir.File("bad.idx"), s);
        return dir.File("bad.idx");
    };
    const std::vector<std::vector<int32_t>> cases = {
        {},                                  // empty
        {0x7FFFFFFF, 1, 0},                  // huge id count
        {-5, 0},                             // negative id count
        {1, 1, 0, -1},                       // negative posting count
        {1, 1, 0, 0x10000000, 0, 0},         // huge posting count
        {1, -3, 0, 0},                       // negative term count
        {2, 1, 0, 5, 7, 1, 3, 3},            // a list past the postings
        {1, 1, 0x7FFFFFFF, 1, 3, 3},         // a start past the postings
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CIndexer index(&dict, false, false);
        // One posting is put in before the load, so the checks can tell a refused file from one
        // that was partly taken over.
        index.termid_indexing(2, 1, 1);
        index.Dynamic2Static();
        EXPECT_FALSE(index.Load(file(cases[i]).c_str())) << i;
        EXPECT_EQ(index.GetPostCount(), 1) << i;
        EXPECT_EQ(index.GetDF(2), 1) << i;
    }
    // Huge term ids in a well-formed file are only ids without words.
    CIndexer index(&dict, false, false);
    // One id with one posting from index 0: counts and starts agree, so the load succeeds whatever
    // values the posting holds.
    ASSERT_TRUE(index.Load(file({1, 1, 0, 1, 0x7FFFFFF0, 0x7FFFFFFF}).c_str()));
    EXPECT_EQ(Posts(index, 0), (std::vector<tINDEX_STRUCTURE>{{0x7FFFFFF0, 0x7FFFFFFF}}));
    // Without a word list the report must still be written, even though the posting's values are
    // far beyond any word id.
    EXPECT_TRUE(index.Export(dir.File("x.txt").c_str(), nullptr));
}

// Find reports the position of the first word of each match, so a document can appear several
// times. ResultErase then reduces the result to one entry per document and returns how many
// remain.
TEST_F(IndexerTest, FindKeepsPhraseStartsAndResultEraseLeavesDocuments)
{
    CIndexer index(&dict, false, false);
    index.line_indexing("中国人民中国人民", 1, 255);  // starts 0 and 2
    index.line_indexing("人民中国", 2, 255);          // none
    index.line_indexing("中国银行中国人民", 3, 255);  // start 2
    index.line_indexing("中国人民", 4, 255);          // start 0
    std::vector<tINDEX_STRUCTURE> vecResult;
    // This temporary index was never converted, and Find refuses a dynamic index.
    EXPECT_FALSE(CIndexer(&dict, false, false).Find("中国人民", vecResult));
    index.Dynamic2Static();
    ASSERT_TRUE(index.Find("中国人民", vecResult));
    std::vector<tINDEX_STRUCTURE> vecKept;
    // An nDocID of -1 marks a struck-out entry. Callers have to skip such entries as long as
    // ResultErase has not been run.
    for (const tINDEX_STRUCTURE& r : vecResult)
        if (r.nDocID != -1) vecKept.push_back(r);
    EXPECT_EQ(vecKept, (std::vector<tINDEX_STRUCTURE>{{1, 0}, {1, 2}, {3, 2}, {4, 0}}));
    // Four starts in documents 1, 1, 3 and 4 shrink to three entries.
    EXPECT_EQ(ResultErase(vecResult), 3);
    std::vector<int> vecDocs;
    for (const tINDEX_STRUCTURE& r : vecResult) vecDocs.push_back(r.nDocID);
    EXPECT_EQ(vecDocs, (std::vector<int>{1, 3, 4}));

    // A text without words leaves the result as it was.
    std::vector<tINDEX_STRUCTURE> vecSame = {{5, 5}};
    ASSERT_TRUE(index.Find("甲乙", vecSame));
    EXPECT_EQ(vecSame, (std::vector<tINDEX_STRUCTURE>{{5, 5}}));
    std::vector<tINDEX_STRUCTURE> vecEmpty;
    EXPECT_EQ(ResultErase(vecEmpty), 0);
}

TEST_F(IndexerTest, IntersectionsAndUnion)
{
    CIndexer index(&dict, false, false);
    index.line_indexing("中国人民", 1, 255);
    index.line_indexing("中国银行人民", 2, 255);
    index.line_indexing("人民中国", 3, 255);
    index.Dynamic2Static();
    std::vector<tINDEX_STRUCTURE> vecOut;
    // 人民 at least one position after 中国 in the same line.
    EXPECT_EQ(index.InterSection(Id("中国"), 1, Id("人民"), vecOut), 2);
    EXPECT_EQ(vecOut, (std::vector<tINDEX_STRUCTURE>{{1, 0}, {2, 0}}));
    // vecOut still holds two entries here, so an id without postings must clear it as well as
    // return 0.
    EXPECT_EQ(index.InterSection(Id("中国"), 1, 999, vecOut), 0);
    EXPECT_TRUE(vecOut.empty());

    std::vector<tINDEX_STRUCTURE> vecResult = {{1, 0}, {4, 0}};
    const std::vector<tINDEX_STRUCTURE> vecList = {{2, 7}, {4, 1}, {6, 2}};
    // Both inputs are ascending by document. Document 4 is in both and must appear once, so 2 + 3
    // entries give 4.
    EXPECT_EQ(CIndexer::Union(vecResult, vecList.data(), 3), 4);
    std::vector<int> vecDocs;
    for (const tINDEX_STRUCTURE& r : vecResult) vecDocs.push_back(r.nDocID);
    EXPECT_EQ(vecDocs, (std::vector<int>{1, 2, 4, 6}));
}

TEST_F(IndexerTest, ExportReport)
{
    CWordList words(false, nullptr);
    ASSERT_TRUE(words.Load(folder.Data("Dict.wordlist").c_str()));
    qvtest::TempDir dir;
    CIndexer empty(&dict, false, false);
    ASSERT_TRUE(empty.Export(dir.File("e.txt").c_str(), &words));
    const std::string sIDs = "m_IDCount=" + std::to_string(clustertest::Words().size());
    // An index without postings exports just the header line.
    EXPECT_EQ(qvtest::ReadAll(dir.File("e.txt")), sIDs + " m_nPostCount=0\n");

    CIndexer index(&dict, false, true);
    index.termid_indexing(Id("银行"), 5, Id("利率"));
    ASSERT_TRUE(index.Export(dir.File("i.txt").c_str(), &words));
    // In the report the posting's second value is printed as a word id with its word, here 3(利率),
    // because that is what was stored in place of a position.
    EXPECT_EQ(qvtest::ReadAll(dir.File("i.txt")), sIDs + " m_nPostCount=1\n\nID=2(银行)\tPostCount=1\n5\t3(利率)\t");
    EXPECT_FALSE(index.Export((dir.Path() + "/no/such/dir/x.txt").c_str(), &words));
}

}  // namespace
