// Complex rules: parsing, compiling against a keyword dictionary, the
// filter's order and weights, the file and its refusal when damaged.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "TermSweep/ComplexFilter.h"
#include "TestSupport.h"
#include "Utility/WordList.h"

namespace {

std::unique_ptr<CPDAT> Dict(const std::vector<std::string>& vecWords)
{
    std::unique_ptr<CPDAT> p(new CPDAT(CPDAT::MODE_GBK));
    p->AddWordInit();
    for (const std::string& w : vecWords) p->AddWord(w.c_str());
    p->AddWordComplete();
    return p;
}

std::unique_ptr<CWordList> List(CPDAT& dict, const std::vector<std::string>& vecWords)
{
    std::unique_ptr<CWordList> p(new CWordList(true, &dict));
    p->AddWordInit();
    for (const std::string& w : vecWords) p->AddWord(w.c_str());
    p->AddWordComplete();
    return p;
}

std::vector<_stTermPosition> Hits(CPDAT& dict, const std::vector<std::string>& vecWords)
{
    std::vector<_stTermPosition> vec;
    for (const std::string& w : vecWords) {
        _stTermPosition pos;
        pos.nHandle = dict.Find(w.c_str());
        vec.push_back(pos);
    }
    return vec;
}

class ComplexFilterTest : public ::testing::Test {
protected:
    std::string Prefix() const { return dir.File("Filter0_"); }
    std::string File() const { return Prefix() + "ComplexFilter.dat"; }
    // Rules compiled against the dictionary of their words.
    void Compile(CComplexFilter& filter)
    {
        keys = Dict(filter.m_vecKeywords);
        classes = Dict(vecClasses);
        keyList = List(*keys, filter.m_vecKeywords);
        classList = List(*classes, vecClasses);
        filter.Org2Data(keys.get(), classes.get());
    }
    qvtest::TempDir dir;
    std::vector<std::string> vecClasses = {"政治", "色情"};
    std::unique_ptr<CPDAT> keys, classes;
    std::unique_ptr<CWordList> keyList, classList;
};

TEST_F(ComplexFilterTest, ParsesGroupsAndNotWords)
{
    struct Case {
        const char* sRule;
        std::vector<std::vector<std::string>> groups;
        std::vector<std::string> nots;
    };
    const std::vector<Case> cases = {
        {"{a;b}+{c d}-{e;f}+g", {{"a", "b"}, {"c", "d"}, {"g"}}, {"e", "f"}},
        {"-a+b", {{"a"}, {"b"}}, {}},
        {"a+-b", {{"a"}, {"b"}}, {}},
        {"a+ -b", {{"a"}, {"b"}}, {}},
        {"中国+人民-{坏;差}", {{"中国"}, {"人民"}}, {"坏", "差"}},
        // Trail bytes 0x7B and 0x7D belong to their characters.
        {"\xB0\x7B\xB0\x7D+ab", {{"\xB0\x7B\xB0\x7D"}, {"ab"}}, {}},
    };
    for (const Case& c : cases) {
        CComplexFilter filter(Prefix().c_str());
        ASSERT_EQ(filter.ImportLine(c.sRule, "政治", 5), 1) << c.sRule;
        ASSERT_EQ(filter.m_vecComplexFilterOrg.size(), 1u);
        EXPECT_EQ(filter.m_vecComplexFilterOrg[0].vecAndConditions, c.groups) << c.sRule;
        EXPECT_EQ(filter.m_vecComplexFilterOrg[0].NotCondition, c.nots) << c.sRule;
        EXPECT_EQ(filter.m_vecComplexFilterOrg[0].sRule, c.sRule);
    }
    CComplexFilter filter(Prefix().c_str());
    EXPECT_EQ(filter.ImportLine("a-b", "政治", 1), 0);
    EXPECT_TRUE(filter.m_vecComplexFilterOrg.empty());
    EXPECT_EQ(filter.ImportLine("a+b", "政治", 1), 1);
    EXPECT_EQ(filter.ImportLine("a+b", "色情", 9), 1);
    ASSERT_EQ(filter.m_vecComplexFilterOrg.size(), 1u);
    EXPECT_EQ(filter.m_vecComplexFilterOrg[0].sClass, "政治");
    EXPECT_EQ(filter.m_vecComplexFilterOrg[0].weight, 1);
}

TEST_F(ComplexFilterTest, FiltersInOrderOfTheLowestHitKeyword)
{
    CComplexFilter filter(Prefix().c_str());
    filter.ImportLine("a;b+c-d", "政治", 30);
    filter.ImportLine("c+e+e", "色情", 50);
    Compile(filter);
    std::string sClass, sRule;
    int nWeight = -1;
    struct Case {
        std::vector<std::string> hits;
        int nFired;
        const char* sClass;
        const char* sRule;
        int nWeight;
    };
    const std::vector<Case> cases = {
        {{"a", "c"}, 1, "政治##", "a;b+c-d##", 30},
        {{"a", "c", "d"}, 0, "", "", 0},
        {{"a"}, 0, "", "", 0},
        {{}, 0, "", "", 0},
        // Rule 1 is reached through e (twice in its index), rule 0 through a.
        {{"e", "c", "a", "c"}, 2, "政治##色情##", "a;b+c-d##c+e+e##", 50},
    };
    for (const Case& c : cases) {
        std::vector<std::string> vecFired;
        EXPECT_EQ(filter.Filter(Hits(*keys, c.hits), classList.get(), sClass, sRule, nWeight, &vecFired), c.nFired);
        EXPECT_EQ(sClass, c.sClass);
        EXPECT_EQ(sRule, c.sRule);
        EXPECT_EQ(nWeight, c.nWeight);
        EXPECT_EQ(vecFired.size(), static_cast<size_t>(c.nFired));
    }

    CComplexFilter negative(Prefix().c_str());
    negative.ImportLine("a+b", "政治", -3);
    negative.ImportLine("a+c", "色情", -8);
    Compile(negative);
    EXPECT_EQ(negative.Filter(Hits(*keys, {"a", "b", "c"}), classList.get(), sClass, sRule, nWeight), 2);
    EXPECT_EQ(nWeight, 0);
}

TEST_F(ComplexFilterTest, FileWithoutRulesHasTwentyPlusEightBytesPerKeyword)
{
    CComplexFilter filter(Prefix().c_str());
    std::unique_ptr<CPDAT> dict = Dict({"one", "two", "three"});
    classes = Dict(vecClasses);
    filter.Org2Data(dict.get(), classes.get());
    ASSERT_EQ(filter.Save(), 1);
    EXPECT_EQ(qvtest::ReadAll(File()).size(), 20u + 8 * 3);
    CComplexFilter loaded(Prefix().c_str());
    ASSERT_EQ(loaded.Load(3, 2), 1);
    std::string sClass, sRule;
    int nWeight = 0;
    EXPECT_EQ(loaded.Filter(Hits(*dict, {"one", "two"}), nullptr, sClass, sRule, nWeight), 0);
}

TEST_F(ComplexFilterTest, SaveLoadExportKeepsTextsClassesAndWeights)
{
    CComplexFilter filter(Prefix().c_str());
    filter.ImportLine("{a;b}+{c d}-{e;f}+g", "政治", 7);
    filter.ImportLine("中国+人民", "色情", -2);
    Compile(filter);
    ASSERT_EQ(filter.Save(), 1);
    CComplexFilter loaded(Prefix().c_str());
    ASSERT_EQ(loaded.Load(static_cast<int>(keys->GetItemCount()), 2), 1);
    ASSERT_EQ(loaded.Export(keyList.get(), classList.get()), 2);
    EXPECT_EQ(loaded.m_vecComplexFilterOrg[0].sRule, "{a;b}+{c d}-{e;f}+g");
    EXPECT_EQ(loaded.m_vecComplexFilterOrg[0].sClass, "政治");
    EXPECT_EQ(loaded.m_vecComplexFilterOrg[0].weight, 7);
    EXPECT_EQ(loaded.m_vecComplexFilterOrg[0].NotCondition, (std::vector<std::string>{"e", "f"}));
    EXPECT_EQ(loaded.m_vecComplexFilterOrg[1].sRule, "中国+人民");
    EXPECT_EQ(loaded.m_vecComplexFilterOrg[1].sClass, "色情");
    EXPECT_EQ(loaded.m_vecComplexFilterOrg[1].weight, -2);
    std::string sClass, sRule;
    int nWeight = 0;
    EXPECT_EQ(loaded.Filter(Hits(*keys, {"b", "d", "g"}), classList.get(), sClass, sRule, nWeight), 1);
}

TEST_F(ComplexFilterTest, DamagedFilesAreRefused)
{
    CComplexFilter filter(Prefix().c_str());
    filter.ImportLine("a+b", "政治", 7);
    Compile(filter);
    ASSERT_EQ(filter.Save(), 1);
    const std::string sGood = qvtest::ReadAll(File());
    const int nKeys = static_cast<int>(keys->GetItemCount());
    // Layout: R=1 | n=2 | (s,e)(s,e) | not(s,e) | class | weight | rulestr | N | index... | pool | texts
    std::string sBadRange = sGood;
    const int32_t nFar = 1000;
    std::memcpy(&sBadRange[8], &nFar, 4);   // first AND range starts outside the pool
    std::string sBadClass = sGood;
    sBadClass[4 + 4 + 16 + 8] = 9;   // no class 9
    std::string sHugeCount = sGood;
    const uint32_t nHuge = 0x7FFFFFFF;
    std::memcpy(&sHugeCount[0], &nHuge, 4);
    struct Case {
        const char* sName;
        std::string sBytes;
        int nKeywords;
    };
    const std::vector<Case> cases = {
        {"truncated", sGood.substr(0, sGood.size() - 3), nKeys},
        {"trailing byte", sGood + "x", nKeys},
        {"range outside its pool", sBadRange, nKeys},
        {"unknown class", sBadClass, nKeys},
        {"huge rule count", sHugeCount, nKeys},
        {"index of another dictionary", sGood, nKeys + 1},
        {"empty", "", nKeys},
    };
    for (const Case& c : cases) {
        qvtest::WriteAll(File(), c.sBytes);
        CComplexFilter loaded(Prefix().c_str());
        EXPECT_EQ(loaded.Load(c.nKeywords, 2), 0) << c.sName;
        EXPECT_TRUE(loaded.IsDamaged()) << c.sName;
        EXPECT_EQ(loaded.GetRuleCount(), 0u) << c.sName;
    }
    std::remove(File().c_str());
    CComplexFilter missing(Prefix().c_str());
    EXPECT_EQ(missing.Load(), 0);
    EXPECT_FALSE(missing.IsDamaged());
}

}  // namespace
