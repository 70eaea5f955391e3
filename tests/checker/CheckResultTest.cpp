// Adding, sorting, removing and scoring findings.

#include <gtest/gtest.h>

#include "../docx/DocxTestUtil.h"
#include "CheckerFixture.h"
#include "Utility/Global.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace {

// Feeds findings into a CCheckResult and checks what it keeps, merges, counts and scores. Finding
// builds the records, AddResult trims and stores them, and SortResult then orders them, merges
// equal ones and brings the counts up to date. The scoring test therefore sorts after each batch
// it adds, before it calls ScoreAll. Messages and scores come from the fixture's small catalogue.
// AddResult resets a record it has stored, so the loops over findings take each one by value.
_tCheckResult Finding(uint32_t nPara, uint32_t nOffset, const char* sId, const std::string& sOrg,
                      const std::string& sNew = "", int nField = 2)
{
    _tCheckResult r;
    r.para_id = nPara;
    r.offset = nOffset;
    r.error_id = sId;
    r.org_str = sOrg;
    r.new_str = sNew;
    r.field_id = nField;
    return r;
}

class Findings : public checkertest::CatalogueTest {};

}  // namespace

TEST_F(Findings, TrimsAndDrops)
{
    // sStored is the expected found string: in the list when bAdded is true, otherwise in the
    // caller's own record.
    struct Case {
        std::string sOrg, sNew;
        int nField, nRevise;
        bool bAdded;
        std::string sStored;
    };
    const Case cases[] = {
        {"  \r\n", "", 0, 1, false, "  \r\n"},  // nothing found for a font
        {"", "", 0, 1, false, ""},
        {"  \r\n", "", 2, 1, true, " "},
        {"abc \t\n", "", 2, 1, true, "abc "},
        {"abc ", "", 2, 1, true, "abc "},       // one trailing blank stays
        {"abc \n", "abc ", 2, 1, false, "abc "}, // the update changes nothing
        {"abc \n", "", 2, 1, true, "abc "},      // an empty new text is a deletion
        {"abc", "abc", 2, 2, true, "abc"},       // only updates are dropped so
    };
    for (const Case& c : cases) {
        CCheckResult list;
        _tCheckResult r = Finding(7, 3, "1.5.1", c.sOrg, c.sNew, c.nField);
        r.revise_type = c.nRevise;
        r.text = "para";
        r.page_num = 2;
        list.AddResult(r);
        // A fresh list per row means the size is 0 or 1; the assertion must stop the test before
        // element 0 of an empty list is read.
        ASSERT_EQ(c.bAdded ? 1u : 0u, list.m_vecResult.size()) << '"' << c.sOrg << '"';
        if (c.bAdded) {
            EXPECT_EQ(c.sStored, list.m_vecResult[0].org_str);
            // Finding left error_msg empty, so AddResult filled it with the catalogue's text for
            // 1.5.1.
            EXPECT_EQ(u8"文字需要修改", list.m_vecResult[0].error_msg);
            // The caller's record is reset but for the id and the text.
            EXPECT_TRUE(r.org_str.empty() && r.new_str.empty() && r.error_msg.empty());
            EXPECT_EQ(0u, r.para_id);
            EXPECT_EQ(0, r.page_num);
            EXPECT_EQ(2, r.field_id);
            // The last row tells most here: it went in with revise_type 2 and must come back as 1.
            EXPECT_EQ(1, r.revise_type);
            EXPECT_EQ("1.5.1", r.error_id);
            EXPECT_EQ("para", r.text);
        } else {
            // A refused record keeps its fields, but trimming may already show: "abc \n" reads
            // "abc " after the update was dropped, while the blank font finding still holds "
            // \r\n".
            EXPECT_EQ(c.sStored, r.org_str);
            EXPECT_EQ(7u, r.para_id);
            EXPECT_EQ(c.sNew, r.new_str);
        }
    }
}

TEST_F(Findings, MessageOfAnIdTheCatalogueLacks)
{
    CCheckResult list;
    _tCheckResult r = Finding(1, 0, "9.9", "x");
    list.AddResult(r);
    EXPECT_EQ("Wrong text id 9.9", list.m_vecResult.at(0).error_msg);
    EXPECT_EQ("Wrong text id 9.9", g_sLastErrorMessage.str());
    // A message the caller has set wins; the catalogue is asked only when error_msg is empty.
    _tCheckResult own = Finding(1, 0, "9.9", "y");
    own.error_msg = "own";
    list.AddResult(own);
    EXPECT_EQ("own", list.m_vecResult.at(1).error_msg);
}

TEST_F(Findings, EqualFindingsCountOnce)
{
    CCheckResult list;
    // Taking the record by value gives AddResult a copy it can reset, and lets the calls below
    // pass temporaries.
    auto add = [&](_tCheckResult r) { list.AddResult(r); };
    add(Finding(5, 2, "1.5.1", "a", "b"));
    // Others at the same place that differ in id, field or found string.
    add(Finding(5, 2, "1.3.5", "a", "b"));
    add(Finding(5, 2, "1.5.1", "a", "b", 0));
    add(Finding(5, 2, "1.5.1", "c", "b"));
    add(Finding(5, 2, "1.5.1", "a", "b"));  // the first again, others between
    add(Finding(5, 2, "1.5.1", "a", "z"));  // same found string, other new string
    // Six records go in and four remain: the repeated "a" and the one with new string "z" both
    // merge into the first. Equal records were not added side by side, so sorting has to bring
    // them together before merging.
    list.SortResult();
    EXPECT_EQ(4u, list.m_nErrCount);
    EXPECT_EQ(4u, list.m_vecResult.size());
    // The three are "a" in field 2, "a" in field 0 and "c"; frequencies are counted after merging.
    EXPECT_EQ(3, list.m_mapErrId2FreqScore["1.5.1"].freq);
    EXPECT_EQ(1, list.m_mapErrId2FreqScore["1.3.5"].freq);
    for (size_t i = 1; i < list.m_vecResult.size(); ++i)
        EXPECT_FALSE(list.m_vecResult[i] == list.m_vecResult[i - 1]);

    // An empty found string compares new strings, whatever the other found.
    CCheckResult asym;
    _tCheckResult a = Finding(5, 2, "1.5.1", "old", "new");
    _tCheckResult b = Finding(5, 2, "1.5.1", "", "new");
    b.revise_type = 0;
    // Equality depends on the order of the operands. With b on the left the found string is empty,
    // so "new" is compared with "new"; with a on the left, "old" is compared with "".
    EXPECT_TRUE(b == a);
    EXPECT_FALSE(a == b);
    asym.AddResult(b);
    asym.AddResult(a);
    asym.SortResult();
    ASSERT_EQ(1u, asym.m_vecResult.size());
    // The finding with a found string survives the merge, although the one without was added
    // first.
    EXPECT_EQ("old", asym.m_vecResult[0].org_str);
    _tCheckResult c = Finding(5, 2, "1.5.1", "", "other");
    asym.AddResult(c);
    asym.SortResult();
    // "other" matches neither way round, so it stays. The count is taken anew at each sort: adding
    // to the earlier 1 would have given 3.
    EXPECT_EQ(2u, asym.m_nErrCount);
}

TEST_F(Findings, SortsWholeDocumentLast)
{
    // The order is by paragraph, then by offset as a number, so 4 comes before 40. Paragraph
    // 0x80000000 shows that ids compare as unsigned; as a signed value it would be negative and
    // come first.
    CCheckResult list;
    for (_tCheckResult r : {Finding(kWholeDocument, 0, "12.1", "x"), Finding(0x80000000u, 9, "1.5.1", "y"),
                            Finding(3, 40, "1.5.1", "z"), Finding(3, 4, "1.5.1", "w")})
        list.AddResult(r);
    list.SortResult();
    ASSERT_EQ(4u, list.m_vecResult.size());
    EXPECT_EQ("w", list.m_vecResult[0].org_str);
    EXPECT_EQ("z", list.m_vecResult[1].org_str);
    EXPECT_EQ(0x80000000u, list.m_vecResult[2].para_id);
    EXPECT_EQ(kWholeDocument, list.m_vecResult[3].para_id);
    EXPECT_TRUE(list.m_mapChapID2freq.m_mapTFreq.empty());  // no parser
}

TEST_F(Findings, ScoresCapAndFloor)
{
    CCheckResult list;
    for (uint32_t i = 0; i < 5; ++i) {
        _tCheckResult r = Finding(i, 0, "1.3.5", "x");
        list.AddResult(r);
    }
    list.SortResult();
    EXPECT_DOUBLE_EQ(90.0, list.ScoreAll(true));  // 5 x 2.5 capped at 10
    EXPECT_FLOAT_EQ(10.0f, list.m_mapErrId2FreqScore["1.3.5"].score);
    // 7.7 is not in the fixture's catalogue, so the finding is listed but the result stays at 90.
    _tCheckResult unknown = Finding(9, 0, "7.7", "u");
    list.AddResult(unknown);
    list.SortResult();
    EXPECT_DOUBLE_EQ(90.0, list.ScoreAll(false));  // an id without scores costs nothing

    for (_tCheckResult r : {Finding(20, 0, "2.2", "a"), Finding(21, 0, "2.2", "b"), Finding(22, 0, "12.1", "c")})
        list.AddResult(r);
    list.SortResult();
    // Two findings of 2.2 at 30 each just reach their cap of 60, and 12.1 adds 50. The deductions
    // total 120, and the result stops at 0 instead of going to -20.
    EXPECT_DOUBLE_EQ(0.0, list.ScoreAll(true));  // 10 + 60 + 50 is more than 100
    EXPECT_DOUBLE_EQ(0.0, list.ScoreAll(false));
    EXPECT_FLOAT_EQ(60.0f, list.m_mapErrId2FreqScore["2.2"].score);

    CCheckResult empty;
    empty.SortResult();
    EXPECT_DOUBLE_EQ(100.0, empty.ScoreAll(true));
}

TEST_F(Findings, RemoveAndReset)
{
    CCheckResult list;
    for (_tCheckResult r : {Finding(1, 0, "1.1.1", "a"), Finding(2, 0, "1.5.1", "b"), Finding(3, 0, "1.1.1", "c"),
                            Finding(4, 0, "1.5.1", "d")})
        list.AddResult(r);
    // Remove returns how many findings it took out and leaves the others in their order; an id
    // that is not in the list gives 0.
    EXPECT_EQ(2u, list.Remove("1.1.1"));
    ASSERT_EQ(2u, list.m_vecResult.size());
    EXPECT_EQ("b", list.m_vecResult[0].org_str);
    EXPECT_EQ("d", list.m_vecResult[1].org_str);
    EXPECT_EQ(0u, list.Remove("1.1.2"));
    list.SortResult();
    list.Reset();
    EXPECT_TRUE(list.m_vecResult.empty());
    EXPECT_EQ(2u, list.m_nErrCount);  // counts describe the last sort
    // Reset empties only the list. Sorting the empty list is what clears the count and the per-id
    // map, so a reused list needs a sort before its counts are read.
    list.SortResult();
    EXPECT_EQ(0u, list.m_nErrCount);
    EXPECT_TRUE(list.m_mapErrId2FreqScore.empty());
}

TEST_F(Findings, CountsPerChapterOfAParsedDocument)
{
    qvtest::TempDir dir;
    CDocxParser parser;
    using docxtest::Para;
    ASSERT_GT(docxtest::ParseBody(parser, dir,
                                  Para(u8"第一章 总则") + Para(u8"正文一") + Para(u8"第二章 要求") + Para(u8"正文二") +
                                      Para(u8"正文三")),
              0);
    ASSERT_EQ(5u, parser.m_vecParagraph.size());
    std::vector<uint32_t> ids;
    for (const _tParagraph& p : parser.m_vecParagraph) ids.push_back(p.id);
    // The chapter starts as the structure check sets them.
    parser.m_vecChapterId = {1, 2};
    // Despite its name this vector holds paragraph ids, not positions: chapter 1 starts at the
    // first paragraph and chapter 2 at the third.
    parser.m_vecChapterParaIndex = {ids[0], ids[2]};

    CCheckResult list;
    for (_tCheckResult r : {Finding(ids[1], 0, "1.5.1", "a"), Finding(ids[3], 0, "1.5.1", "b"),
                            Finding(ids[4], 1, "1.5.1", "c"), Finding(ids[0], 0, "1.3.5", "d"),
                            Finding(kWholeDocument, 0, "12.1", "e")})
        list.AddResult(r);
    // The parser must be set before SortResult, which fills the chapter counts only when it has
    // one.
    list.m_pDocParser = &parser;
    list.SortResult();
    EXPECT_EQ(5u, list.m_nErrCount);
    // Keys are the ids of the chapters' first paragraphs. A heading counts in its own chapter, so
    // ids[0] and ids[1] give 2; ids[3], ids[4] and the whole-document finding give 3.
    const std::map<unsigned int, int> expected = {{ids[0], 2}, {ids[2], 3}};
    // The whole-document finding lies after the last chapter start.
    EXPECT_EQ(expected, list.m_mapChapID2freq.m_mapTFreq);
}
