// Search-service replies parsed into result documents, field access, and
// scoring with and without filtering.

#include <gtest/gtest.h>

#include "QOB/QOBSearchResult.h"

namespace {

// Checks how a tagged search reply becomes a vector of SEARCH_TUPLE, and how those documents are
// then read, changed and ranked. Replies are parsed by GetSearchResult, and Flat turns the tuples
// into plain pairs that can be compared and printed. The scoring cases build documents with Doc
// and pass the same document and score vectors through successive ComputeSearchResultScore calls.
// The two vectors run in parallel, so a filtering call shortens both, and a new document set needs
// an emptied score vector.
typedef std::vector<std::pair<std::string, std::string>> Fields;

std::vector<Fields> Flat(const std::vector<SEARCH_TUPLE>& vec)
{
    std::vector<Fields> out;
    for (const SEARCH_TUPLE& t : vec) {
        Fields f;
        for (const _tKeyValueOrg& kv : t) f.emplace_back(kv.key, kv.value);
        out.push_back(f);
    }
    return out;
}

// Field positions depend on sCol: with a column name the value sits at index 2, without one at
// index 1. The checks on docs[0][2] and docs[0][1] below rely on this order.
SEARCH_TUPLE Doc(const std::string& sRow, const std::string& sCol = "")
{
    SEARCH_TUPLE t{{"row_name", sRow}};
    if (!sCol.empty()) t.push_back({"col_name", sCol});
    t.push_back({"value", "v:" + sRow});
    return t;
}

const char kTwoDocuments[] =
    u8"<Total-Number>120</Total-Number><Return-Number>2</Return-Number>"
    u8"<Document><row_name>额定电压</row_name><value>220V</value></Document>\n"
    u8"<Document><row_name>额定功率</row_name><value>1kW</value></Document>";

TEST(SearchReply, Parsed)
{
    struct Case {
        std::string sReply;
        bool bConvert;
        int nReturned, nTotal;
        std::vector<Fields> docs;
    } cases[] = {
        {kTwoDocuments, false, 2, 120,
         {{{"row_name", u8"额定电压"}, {"value", "220V"}}, {{"row_name", u8"额定功率"}, {"value", "1kW"}}}},
        // The count decides, not the documents present.
        {u8"<Return-Number>0</Return-Number><Document><a>x</a></Document>", false, 0, 0, {}},
        {u8"<Document><a>x</a></Document>", false, 0, 0, {}},
        // Fields are read flat.
        {"<Return-Number>1</Return-Number><Document><a>x<b>y</b></a></Document>", false, 1, 0,
         {{{"a", "x"}, {"/b", ""}}}},
        {"<Return-Number>1</Return-Number><Document><a>&lt;b&gt;bold&lt;/b&gt;  text</a></Document>", true, 1, 0,
         {{{"a", "<b>bold</b> text"}}}},
        {"<Return-Number>1</Return-Number><Document><a>&lt;b&gt;</a></Document>", false, 1, 0, {{{"a", "&lt;b&gt;"}}}},
        // A document without its end stops the parse.
        {"<Return-Number>3</Return-Number><Document><a>1</a></Document><Document><a>2</a>", false, 3, 0,
         {{{"a", "1"}}}},
    };
    for (const Case& c : cases) {
        // Two stale tuples and a total of -5 go in, so the cases expecting no documents and a
        // total of 0 also prove that old output is overwritten.
        std::vector<SEARCH_TUPLE> vec(2);
        int nTotal = -5;
        // The return value is the count the reply states, not the size of vec: the last case
        // returns 3 with one document parsed. Loop over vec, not up to this number.
        EXPECT_EQ(c.nReturned, GetSearchResult(c.sReply, vec, nTotal, c.bConvert)) << c.sReply;
        EXPECT_EQ(c.nTotal, nTotal) << c.sReply;
        EXPECT_EQ(c.docs, Flat(vec)) << c.sReply;
    }
}

TEST(SearchReply, FieldAccess)
{
    // Two keys that differ only in case separate the two accessors: the getter ignores case and
    // stops at the first entry, giving "a", while the setter below reaches the second.
    SEARCH_TUPLE t{{"ROW_NAME", "a"}, {"row_name", "b"}};
    std::string s = "old";
    EXPECT_STREQ("a", GetValueFromTupleByKey(t, "row_name", s));
    EXPECT_STREQ("", GetValueFromTupleByKey(t, "col_name", s));
    EXPECT_EQ("", s);
    // The setter compares exactly.
    EXPECT_STREQ("c", SetValueFromTupleByKey(t, "row_name", "c"));
    EXPECT_EQ("a", t[0].value);
    EXPECT_EQ("c", t[1].value);
    EXPECT_STREQ("", SetValueFromTupleByKey(t, "Row_Name", "d"));
}

TEST(SearchReply, ScoresFilterAndAccumulate)
{
    std::vector<SEARCH_TUPLE> docs{Doc(u8"额定电压", u8"最大值"), Doc(u8"额定功率", u8"最大值"),
                                   Doc(u8"额定电压", u8"最小值"), Doc(u8"工作温度", u8"最大值")};
    std::vector<float> scores;
    // Unfiltered: nothing leaves, scores only grow.
    EXPECT_EQ(4, ComputeSearchResultScore(docs, scores, "row_name", u8"额定电压", false));
    ASSERT_EQ(4u, scores.size());
    // Copied before the second call because scores are added in place; the same query under an
    // upper-case key must then exactly double each entry.
    std::vector<float> first = scores;
    EXPECT_EQ(4, ComputeSearchResultScore(docs, scores, "ROW_NAME", u8"额定电压", false));
    for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(2 * first[k], scores[k]);
    EXPECT_GT(scores[0], scores[1]);
    EXPECT_FLOAT_EQ(scores[0], scores[2]);

    // Filtered: below 1.0 in this call, then more than 0.1 below the best.
    scores.clear();
    // Documents 0 and 2 carry the queried row name and stay; 额定功率, which shares only 额定, and 工作温度
    // leave.
    EXPECT_EQ(2, ComputeSearchResultScore(docs, scores, "row_name", u8"额定电压", true));
    ASSERT_EQ(2u, docs.size());
    EXPECT_EQ(u8"v:额定电压", docs[0][2].value);
    EXPECT_EQ(u8"v:额定电压", docs[1][2].value);
    // The next field narrows the equal best to one.
    EXPECT_EQ(1, ComputeSearchResultScore(docs, scores, "col_name", u8"最小值", true));
    EXPECT_EQ(u8"最小值", docs[0][1].value);
    EXPECT_EQ(1u, scores.size());
}

TEST(SearchReply, EmptyFieldOrQueryIsNoMatch)
{
    // A document without the field, or with an empty one, is never the best.
    std::vector<SEARCH_TUPLE> docs{Doc(u8"额定电压"), SEARCH_TUPLE{{"value", "x"}}, SEARCH_TUPLE{{"row_name", ""}}};
    std::vector<float> scores;
    EXPECT_EQ(1, ComputeSearchResultScore(docs, scores, "row_name", u8"额定电压", true));
    EXPECT_EQ(u8"v:额定电压", docs[0][1].value);

    std::vector<SEARCH_TUPLE> two{Doc("a"), Doc("b")};
    // The filtered call above left one score. Two documents need an empty vector or two scores,
    // otherwise the call is refused with -1.
    scores.clear();
    EXPECT_EQ(2, ComputeSearchResultScore(two, scores, "row_name", "", false));
    EXPECT_EQ((std::vector<float>{0, 0}), scores);
}

TEST(SearchReply, CallerErrorsChangeNothing)
{
    std::vector<SEARCH_TUPLE> none;
    std::vector<float> scores{1.5f};
    EXPECT_EQ(-1, ComputeSearchResultScore(none, scores, "row_name", "x", true));
    EXPECT_EQ((std::vector<float>{1.5f}), scores);

    std::vector<SEARCH_TUPLE> docs{Doc("a"), Doc("b")};
    // Two documents against one score is a mismatch, so the call returns before filtering: "b"
    // stays although the filter is on.
    EXPECT_EQ(-1, ComputeSearchResultScore(docs, scores, "row_name", "a", true));
    EXPECT_EQ(2u, docs.size());
    EXPECT_EQ((std::vector<float>{1.5f}), scores);
}

}  // namespace
