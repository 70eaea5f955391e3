/*
 * Pins down how the rule engine evaluates rules: word counting, top operators, distances, scores,
 * list cutting and the detail text. Rules are built as specs, turned into XML and loaded into a
 * private engine, then a document is classified and the result string compared exactly. Details
 * describe the last classification, so they are asked for after it. Most tests feed a table of
 * cases to one shared helper; those that need other document fields, result types or certainties
 * drive the engine themselves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ClassifierFixture.h"

namespace {

using clstest::Engine;
using clstest::RuleSpec;

struct EvalCase {
    const char* sName;
    std::vector<RuleSpec> vecRule;
    std::string sTitle;
    std::string sContent;
    std::string sResult;  // with scores
    std::string sClass;   // whose details are checked, "" for none
    std::string sDetail;
};

// Loads a fresh engine for each case, so no rules or matches carry over. A failed load ends the
// whole table, because ASSERT returns from this function, while a wrong result only marks its own
// case.
void Check(const std::vector<EvalCase>& cases, const std::string& sCertainty = "0.6")
{
    for (const EvalCase& c : cases) {
        Engine e;
        ASSERT_TRUE(e.Load(c.vecRule, sCertainty)) << c.sName << ": " << g_sLastErrorMessage.str();
        EXPECT_EQ(e.Classify(c.sTitle, c.sContent), c.sResult) << c.sName;
        // An empty class skips the details, whereas a class with empty expected details asserts
        // that the engine has nothing to say about it.
        if (!c.sClass.empty()) {
            EXPECT_EQ(e.Detail(c.sClass), c.sDetail) << c.sName;
        }
    }
}

TEST(RuleEval, SubRulesCountTheirFields)
{
    const std::vector<RuleSpec> andNot = {
        {"体育", "AND", {{"AND/TEXT/2", "足球 比赛"}, {"NOT/CONTENT/2", "股票"}}}};
    // AND needs the frequency from each word, while OR adds the words up: 进球 twice and 射门 once
    // reach 3 together though neither does alone. In the first case 足球 counts 3 (one in the title,
    // two in the content), and the NOT sub-rule holds because 股票 occurs once, below its 2. A word
    // listed twice has each occurrence counted for both entries, so a single 足球 satisfies a
    // frequency of 2.
    Check({
        {"AND holds at its frequency, NOT below its frequency", andNot, "足球比赛", "足球比赛很精彩，足球。股票",
         "体育 1.0000\t", "体育", "RULE0:\nSUBRULE1: 足球 3\t比赛 2\t\nSUBRULE2: 股票 1\t\n"},
        {"NOT fails at its frequency", andNot, "足球比赛", "足球比赛，股票股票", "", "体育", ""},
        {"AND with a missing word lists the words before it",
         {{"体育", "OR", {{"AND/CONTENT/1", "足球 篮球 比赛"}, {"OR/CONTENT/3", "进球 射门"}}}}, "", "足球比赛，进球射门进球",
         "体育 1.0000\t", "体育", "RULE0:\nSUBRULE1: 足球 1\t\nSUBRULE2: 进球 2\t射门 1\t\n"},
        {"TITLE counts only title occurrences",
         {{"体育", "AND", {{"AND/TITLE/2", "足球"}}}}, "足球", "足球足球", "", "", ""},
        {"TEXT counts both parts",
         {{"体育", "AND", {{"AND/TEXT/3", "足球"}}}}, "足球", "足球足球", "体育 1.0000\t", "", ""},
        {"a word listed twice counts twice",
         {{"体育", "AND", {{"OR/CONTENT/2", "足球 足球"}}}}, "", "足球", "体育 1.0000\t", "体育",
         "RULE0:\nSUBRULE1: 足球 2\t足球 2\t\n"},
        {"an empty title leaves only the content",
         {{"体育", "AND", {{"AND/CONTENT/1", "足球"}}}}, "", "足球", "体育 1.0000\t", "", ""},
    });
}

TEST(RuleEval, TopOperators)
{
    auto rule = [](const std::string& sTop, std::vector<clstest::SubRuleSpec> vecSub) {
        return std::vector<RuleSpec>{{"c", sTop, vecSub}};
    };
    const clstest::SubRuleSpec a{"AND/TEXT/1", "甲"}, b{"AND/TEXT/1", "乙"};
    // 甲 alone satisfies a and not b, which is enough for OR and for NOT but not for AND; NOT fails
    // once both hold. An AND with no sub-rules has nothing to fail, so it matches even an empty
    // document.
    Check({
        {"OR with one of two", rule("OR", {a, b}), "", "甲", "c 1.0000\t", "", ""},
        {"AND with one of two", rule("AND", {a, b}), "", "甲", "", "", ""},
        {"NOT of one missing", rule("NOT", {b}), "", "甲", "c 1.0000\t", "", ""},
        {"NOT first without second", rule("NOT", {a, b}), "", "甲", "c 1.0000\t", "", ""},
        {"NOT with both", rule("NOT", {a, b}), "", "甲乙", "", "", ""},
        {"YES", rule("YES", {a}), "", "甲", "c 1.0000\t", "", ""},
        {"AND without sub-rules matches everything", rule("AND", {}), "", "", "c 1.0000\t", "c", "RULE0:\n"},
    });
}

TEST(RuleEval, FieldSubRulesCompareWholeValues)
{
    Engine e;
    // For these fields the operator and the number do not change the outcome: NOT/AUTHOR/1 holds
    // because 李四 is in its list, and OR/BOARD/9 holds on one match.
    ASSERT_TRUE(e.Load({{"a", "AND", {{"NOT/AUTHOR/1", "张三 李四"}, {"OR/BOARD/9", "体育"}, {"AND/DATATYPE/1", "新闻"}}}}));
    _stDoc doc;
    doc.sAuthor = "李四";
    doc.sBoard = "体育";
    doc.sDataType = "新闻";
    ASSERT_TRUE(e.parser.fn_bClassify(doc, 1));
    EXPECT_EQ(e.parser.m_sResult, "a 1.0000\t");
    EXPECT_EQ(e.Detail("a"), "RULE0:\nSUBRULE1: 作者:李四\nSUBRULE2: 频道:体育\nSUBRULE3: 通道:新闻\n");
    doc.sDataType = "新闻稿";
    // 新闻稿 contains 新闻 but is not equal to it, so the sub-rule fails. The call still returns true:
    // the return value does not tell whether a class matched.
    ASSERT_TRUE(e.parser.fn_bClassify(doc, 1));
    EXPECT_EQ(e.parser.m_sResult, "");
}

TEST(RuleEval, NearDistances)
{
    auto nearRule = [](const std::string& sTop, const std::string& sFirst = "足球", const std::string& sSecond = "比赛") {
        return std::vector<RuleSpec>{{"c", sTop, {{"AND/TEXT/1", sFirst}, {"AND/TEXT/1", sSecond}}}};
    };
    // The distance is the gap between the end of one hit and the start of the other, in either
    // order, and may equal the limit: abcd gives 4, within NEAR5, and abcdef gives 6, beyond it.
    // One close pair is enough, so ten dots before 比赛 do not matter when only two follow it.
    // Adjacent words, or one hit serving both sub-rules, are at distance 0.
    Check({
        {"four characters between", nearRule("NEAR5"), "", "足球abcd比赛", "c 1.0000\t", "", ""},
        {"six characters between", nearRule("NEAR5"), "", "足球abcdef比赛", "", "", ""},
        {"reversed order", nearRule("NEAR5"), "", "比赛abcd足球", "c 1.0000\t", "", ""},
        {"a line break counts 10", nearRule("NEAR10"), "", "足球\n比赛", "c 1.0000\t", "", ""},
        {"a line break is more than 9", nearRule("NEAR9"), "", "足球\n比赛", "", "", ""},
        {"a carriage return counts 1", nearRule("NEAR1"), "", "足球\r比赛", "c 1.0000\t", "", ""},
        {"title to content is 20", nearRule("NEAR20"), "足球", "比赛", "c 1.0000\t", "", ""},
        {"title to content is more than 19", nearRule("NEAR19"), "足球", "比赛", "", "", ""},
        {"a far pair and a near pair", nearRule("NEAR2"), "", "足球..........比赛..足球", "c 1.0000\t", "", ""},
        {"the same word in both sub-rules", nearRule("NEAR0", "足球", "足球"), "", "足球", "c 1.0000\t", "", ""},
        {"NEAR without digits is 0", nearRule("NEAR"), "", "足球比赛", "c 1.0000\t", "", ""},
        {"NEAR0 with one byte between", nearRule("NEAR"), "", "足球.比赛", "", "", ""},
        {"a sub-rule that fails", nearRule("NEAR5", "足球", "篮球"), "", "足球", "", "", ""},
    });

    // Only positional sub-rules take part; an AUTHOR sub-rule still has to hold.
    Engine e;
    ASSERT_TRUE(e.Load({{"c", "NEAR3", {{"AND/TEXT/1", "足球"}, {"OR/CONTENT/1", "比赛"}, {"AND/AUTHOR/1", "张三"}}}}));
    _stDoc doc;
    doc.sContent = "足球比赛";
    e.parser.fn_bClassify(doc, 1);
    EXPECT_EQ(e.parser.m_sResult, "");
    // The words were already adjacent, so the author alone decides between the two results.
    doc.sAuthor = "张三";
    e.parser.fn_bClassify(doc, 1);
    EXPECT_EQ(e.parser.m_sResult, "c 1.0000\t");
}

TEST(RuleEval, ScoresCertaintyAndResultTypes)
{
    const std::vector<RuleSpec> two = {{"sports", "AND", {{"AND/TEXT/1", "足球"}}},
                                       {"finance", "AND", {{"AND/TEXT/1", "股票"}}},
                                       {"music", "AND", {{"AND/TEXT/1", "钢琴"}}}};
    {
        Engine e;
        ASSERT_TRUE(e.Load(two));
        // Equal scores are ordered by class name, which puts finance before sports although sports
        // is loaded first.
        EXPECT_EQ(e.Classify("", "足球和股票", 1), "finance 1.0000\tsports 1.0000\t");
        EXPECT_EQ(e.Classify("", "足球和股票", 0), "finance\tsports\t");
        EXPECT_EQ(e.Classify("", "足球和股票", 2), "");
        EXPECT_EQ(e.Classify("", "足球和股票", -1), "");
        EXPECT_EQ(e.parser.m_sDetail, "");  // each classification empties the details
        // The matches outlive the unsupported result type: the class list was empty, yet the
        // details can still be built.
        EXPECT_EQ(e.Detail("sports"), "RULE0:\nSUBRULE1: 足球 1\t\n");
    }
    {
        Engine e;  // certainty 0: every class, unmatched ones at 0
        ASSERT_TRUE(e.Load(two, "0"));
        // Score goes before name: sports leads with 1, then the two at 0 follow alphabetically.
        EXPECT_EQ(e.Classify("", "足球", 1), "sports 1.0000\tfinance 0.0000\tmusic 0.0000\t");
        EXPECT_EQ(e.Detail("music"), "RULE2:\nSUBRULE1: \n");
    }
    {
        Engine e;  // effect 2 qualifies for certainty 1.5 and scores 1.0
        std::vector<RuleSpec> strong = {{"sports", "AND", {{"AND/TEXT/1", "足球"}}, "2"},
                                        {"finance", "AND", {{"AND/TEXT/1", "股票"}}}};
        // The raw effect value is compared with the certainty, 2 against 1.5, and the printed
        // score is capped at 1. finance has effect 1 and falls short.
        ASSERT_TRUE(e.Load(strong, "1.5"));
        EXPECT_EQ(e.Classify("", "足球股票", 1), "sports 1.0000\t");
        // A matched rule below the certainty is still in the details.
        EXPECT_EQ(e.Detail("finance"), "RULE1:\nSUBRULE1: 股票 1\t\n");
        EXPECT_EQ(e.Detail("Finance"), "");
    }
}

TEST(RuleEval, NegativeCertaintyCutsTheList)
{
    // Effect values below 1 need the classes in the trained list.
    auto scored = [](const std::vector<std::pair<std::string, std::string>>& vecClassEffect) {
        std::vector<RuleSpec> rules;
        for (const auto& ce : vecClassEffect)
            rules.push_back({ce.first, "AND", {{"AND/TEXT/1", "词"}}, ce.second, "<perfectvsmsim>0.5</perfectvsmsim>"});
        return rules;
    };
    struct CutCase {
        const char* sName;
        std::vector<std::pair<std::string, std::string>> vecClassEffect;
        std::string sContent;
        std::string sResult;
        std::string sDetailB;  // every rule is listed with a certainty below 0
    };
    // Expected at the end of b's details where its effect value is below 1; the cases that give b
    // an effect of 1 have no such line.
    const std::string sSim = "Sim: 0.0000\n";
    // In the first case 0.9 to 0.7 is a gap of 0.2 and 0.7 is below 0.8, so c is cut. In the
    // second 1 to 0.84 is a gap of 0.16, but 0.84 is not below 0.8, so b stays. 0.49 is cut
    // despite a gap of only 0.11. With no match, a is chosen by name although b was loaded first,
    // which is why b is RULE0.
    const std::vector<CutCase> cases = {
        {"a gap above 0.15 below 0.8 ends the list", {{"a", "1"}, {"b", "0.9"}, {"c", "0.7"}}, "词",
         "a 1.0000\tb 0.9000\t", "RULE1:\nSUBRULE1: 词 1\t\n" + sSim},
        {"a gap above 0.15 at 0.8 or more stays", {{"a", "1"}, {"b", "0.84"}, {"c", "0.45"}}, "词",
         "a 1.0000\tb 0.8400\t", "RULE1:\nSUBRULE1: 词 1\t\n" + sSim},
        {"below 0.5 ends the list", {{"a", "0.6"}, {"b", "0.49"}}, "词", "a 0.6000\t",
         "RULE1:\nSUBRULE1: 词 1\t\n" + sSim},
        {"at most three", {{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "1"}}, "词", "a 1.0000\tb 1.0000\tc 1.0000\t",
         "RULE1:\nSUBRULE1: 词 1\t\n"},
        {"nothing matched: one class at 0", {{"b", "1"}, {"a", "1"}}, "", "a 0.0000\t", "RULE0:\nSUBRULE1: \n"},
    };
    for (const CutCase& c : cases) {
        Engine e;
        mkdir(e.dir.File("DataFile").c_str(), 0755);
        // Must be in place before Load, as the effect values below 1 depend on this list.
        qvtest::WriteAll(e.dir.File("DataFile/data_Class.txt"), "classes\na\nb\nc\nd\n");
        ASSERT_TRUE(e.Load(scored(c.vecClassEffect), "-1")) << c.sName << ": " << g_sLastErrorMessage.str();
        EXPECT_EQ(e.Classify("", c.sContent), c.sResult) << c.sName;
        EXPECT_EQ(e.Detail("b"), c.sDetailB) << c.sName;
    }
}

TEST(RuleEval, DetailExampleLineForLine)
{
    Engine e;
    ASSERT_TRUE(e.Load({{"sports", "OR", {{"OR/CONTENT/1", "football"}, {"AND/CONTENT/1", "basketball"}}},
                        {"sports", "AND", {{"AND/CONTENT/1", "football"}}},
                        {"sports", "AND", {{"AND/CONTENT/1", "tennis"}}}}));
    EXPECT_EQ(e.Classify("", "football, football!", 1), "sports 1.0000\t");
    // The class appears once in the result though two of its rules match. The details leave out
    // the unmatched third rule but keep the failed second sub-rule of a matched one, with nothing
    // after its label.
    EXPECT_EQ(e.Detail("sports"), "RULE0:\nSUBRULE1: football 2\t\nSUBRULE2: \nRULE1:\nSUBRULE1: football 2\t\n");
}

TEST(RuleEval, HitsStartAtCharactersAndAllCount)
{
    // An ASCII word is cut only by a neighbour of its own kind: c after ab or 3 after 12 prevents
    // a hit, but ab1 and x12 allow one. Chinese words have no such limit, so 足球 counts 4 in the
    // seven-word text, once in each entry that contains it, while a counts only where it stands
    // alone.
    Check({
        // 仓 is the middle bytes of 安中, 萌 of 好人.
        {"no hit inside two characters", {{"c", "OR", {{"OR/TEXT/1", "仓 萌"}}}}, "安中", "好人", "", "", ""},
        {"nested words all count", {{"c", "AND", {{"AND/CONTENT/1", "中华 中华人 中华人民 华人"}}}}, "", "中华人民",
         "c 1.0000\t", "c", "RULE0:\nSUBRULE1: 中华 1\t中华人 1\t中华人民 1\t华人 1\t\n"},
        {"ASCII words are not cut", {{"c", "OR", {{"OR/TEXT/1", "ab 12"}}}}, "", "abc 123 xab", "", "", ""},
        {"an ASCII word beside other bytes", {{"c", "OR", {{"OR/TEXT/1", "ab 12"}}}}, "", "ab1 x12。", "c 1.0000\t", "c",
         "RULE0:\nSUBRULE1: ab 1\t12 1\t\n"},
        {"words of one to seven bytes", {{"c", "OR", {{"OR/CONTENT/1", "a ab abc 足球 足球x 足球赛 足球赛x"}}}}, "",
         "a ab abc 足球 足球x 足球赛 足球赛x", "c 1.0000\t", "c",
         "RULE0:\nSUBRULE1: a 1\tab 1\tabc 1\t足球 4\t足球x 1\t足球赛 2\t足球赛x 1\t\n"},
        {"the separator is not text", {{"c", "OR", {{"OR/TEXT/1", "符号 分割"}}}}, "标题", "内容", "", "", ""},
        {"a title holding the separator text stays title", {{"c", "AND", {{"AND/TITLE/1", "乙"}, {"NOT/CONTENT/1", "乙"}}}},
         "甲分割符号乙", "内容", "c 1.0000\t", "", ""},
    });
}

TEST(RuleEval, NothingLoadedGivesNothing)
{
    CTextParser parser;
    _stDoc doc;
    doc.sContent = "足球";
    // False here means that no rules are loaded, unlike a document that matches none of them.
    EXPECT_FALSE(parser.fn_bClassify(doc, 1));
    EXPECT_EQ(parser.m_sResult, "");

    Engine e;
    ASSERT_TRUE(e.Load({{"c", "AND", {{"AND/TEXT/1", "足球"}}}}));
    EXPECT_EQ(e.Classify("", "足球"), "c 1.0000\t");
    // Clearing drops the rules, so the text that matched a moment ago now gives neither a class
    // nor details.
    e.parser.fn_vClear();
    EXPECT_EQ(e.Classify("", "足球"), "");
    e.parser.fn_vGetDetail("c");
    EXPECT_EQ(e.parser.m_sDetail, "");
}

}  // namespace
