// Imports that keep every distinct rule, and the index of generating rules
// (which of their grids a key value proposes them from).

#include <gtest/gtest.h>

#include "QOBAgentFixture.h"
#include "Utility/PDAT.h"

namespace {

using qobtest::Import;
using qobtest::Item;

class ImportIndex : public ::testing::Test {
protected:
    std::vector<std::string> Texts(CQOB& s)
    {
        std::vector<std::string> v;
        for (const _tRuleOrg& r : s.m_vecRule) v.push_back(r.rule.text);
        return v;
    }
    // The rules proposed from key sKey's attribute slot.
    std::vector<int> Proposed(CQOB& s, const char* sKey)
    {
        std::vector<int> v;
        const size_t nSlot = s.m_pDict->GetItemCount() + 1 + static_cast<size_t>(s.GetKeyId(sKey));
        if (nSlot >= s.m_pIndex.size()) return v;
        for (const _tQOBIndexData& p : s.m_pIndex[nSlot].pData) v.push_back(p.knowledge_index);
        std::sort(v.begin(), v.end());
        return v;
    }
    qvtest::TempDir dir;
    CQOB set{dir.Path().c_str(), 4};
};

// A rule whose elements contain another's of the same action and field is
// a rule of its own, in one import, in a later import and after a load.
TEST_F(ImportIndex, ContainedRulesOfOneActionAndFieldAreAllKept)
{
    const std::string sTuple = Item("1", "{[amount]}s", "generate_tuple", "text", "t1") +
                               Item("2", "{[amount;price]}s", "generate_tuple", "text", "t2");
    const std::string sWords = Item("3", u8"{[金额]}s", "extract", "text", "amount") +
                               Item("4", u8"{[金额;价款]}s", "extract", "text", "amount");
    ASSERT_EQ(1, Import(set, "<rules>" + sTuple + sWords + "</rules>", true));
    const std::vector<std::string> vecAll = {"{[amount]}s", "{[amount;price]}s", u8"{[金额]}s", u8"{[金额;价款]}s"};
    EXPECT_EQ(vecAll, Texts(set));
    EXPECT_EQ(4u, set.m_nRuleCount);

    CQOB other(dir.Path().c_str(), 5);
    ASSERT_EQ(1, Import(other, "<rules>" + sTuple.substr(0, sTuple.find("<item>", 1)) + "</rules>", true));
    ASSERT_EQ(1, Import(other, "<rules>" + sTuple.substr(sTuple.find("<item>", 1)) + "</rules>", false));
    EXPECT_EQ((std::vector<std::string>{"{[amount]}s", "{[amount;price]}s"}), Texts(other));

    CQOB loaded(dir.Path().c_str(), 4);
    ASSERT_EQ(1, loaded.Load());
    EXPECT_EQ(vecAll, Texts(loaded));
    EXPECT_EQ((std::vector<int>{0, 1}), Proposed(loaded, "amount"));
}

// Generating rules are proposed from their selected grids' keys; a rule
// without a selected grid from all of its keys.
TEST_F(ImportIndex, GeneratingRulesAreProposedFromTheirKeys)
{
    ASSERT_EQ(1, Import(set, "<rules>" + Item("1", "{[party_a]}{[amount]}s", "generate_tuple", "text", "t1") +
                                 Item("2", "{[party_b]}{[sign_date]}", "generate_tuple", "text", "t2") +
                                 Item("3", "{[sign_year]}{[sign_month]}", "generate_date", "text", "sign_date") +
                                 "</rules>",
                        true));
    EXPECT_EQ(std::vector<int>{}, Proposed(set, "party_a"));
    EXPECT_EQ(std::vector<int>{0}, Proposed(set, "amount"));
    EXPECT_EQ(std::vector<int>{1}, Proposed(set, "party_b"));
    EXPECT_EQ(std::vector<int>{1}, Proposed(set, "sign_date"));
    EXPECT_EQ(std::vector<int>{2}, Proposed(set, "sign_month"));
}

}  // namespace
