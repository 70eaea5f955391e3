/*
 * Loads classifier rule lists and checks what the parser made of them. Rules start as RuleSpec
 * values, RuleXml turns them into the XML text, Engine loads it, and the tests read the parser's
 * tables or the last error. Failure cases mostly take a valid text and change one element by plain
 * replacement, so they depend on the exact spelling RuleXml writes. The last error is a global
 * that outlives an Engine, so it is preset before a load or read directly after the failing one. A
 * LogFolder is created ahead of the engine whose log lines are looked for.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ClassifierFixture.h"
#include "Utility/Global.h"

namespace {

using clstest::Engine;
using clstest::LogFolder;
using clstest::RuleSpec;
using clstest::RuleXml;

// The text with the first occurrence of a part replaced.
std::string Replace(std::string s, const std::string& sOld, const std::string& sNew)
{
    const size_t n = s.find(sOld);
    // A text without sOld comes back unchanged, without a signal. If RuleXml's spelling changes, a
    // failure case would then load the intact rule and report that the load succeeded.
    if (n != std::string::npos) s.replace(n, sOld.size(), sNew);
    return s;
}

// The valid rule many cases start from. A sub-rule is written as operator/field/frequency plus
// words separated by blanks. Both sub-rules count for NEAR, being neither NOT nor AUTHOR, so the
// rule passes that check with exactly two.
RuleSpec Sports()
{
    return {"sports", "NEAR10", {{"AND/TITLE/1", "football match"}, {"OR/CONTENT/2", "goal score"}}};
}

TEST(RuleLoader, ExampleRuleLoadsWithWordsInByteOrder)
{
    Engine e;
    ASSERT_TRUE(e.Load({Sports()}));
    CTextParser& p = e.parser;
    EXPECT_FLOAT_EQ(p.m_fCertainty, 0.6f);
    ASSERT_EQ(p.m_vecRule.size(), 1u);
    EXPECT_EQ(p.m_vecRule[0].sClassID, "sports");
    EXPECT_EQ(p.m_vecRule[0].sTopRule, "NEAR10");
    // The ids are positions in m_vecSubRule: 1 is the OR/CONTENT/2 entry looked at below.
    EXPECT_EQ(p.m_vecRule[0].vecSubRuleID, (std::vector<int>{0, 1}));
    // 33333 stands for an absent perfectvsmsim. The text has none, which is accepted because its
    // effectvalue is 1.
    EXPECT_FLOAT_EQ(p.m_vecRule[0].fPerfectVSMSim, 33333.0f);
    ASSERT_EQ(p.m_vecSubRule.size(), 2u);
    EXPECT_EQ(p.m_vecSubRule[1].sOperator, "OR");
    EXPECT_EQ(p.m_vecSubRule[1].sField, "CONTENT");
    EXPECT_EQ(p.m_vecSubRule[1].nFreq, 2);
    EXPECT_EQ(p.m_vecSubRule[1].vecWord, (std::vector<std::string>{"goal", "score"}));
    // The initial result tables have one entry per sub-rule and one per rule.
    EXPECT_EQ(p.m_vecSubRuleResultInit.size(), 2u);
    EXPECT_EQ(p.m_vecRuleResultInit.size(), 1u);
    // Find gives a word's position in byte order. The last word is in no rule but is in the
    // dictionary all the same; its lead byte is above ASCII, so it sorts behind the English words.
    const std::vector<std::string> words = {"football", "goal", "match", "score", "分割符号"};
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(p.m_pWordDict->Find(words[i].c_str()), (int)i) << words[i];
}

TEST(RuleLoader, WordTablesListEverySubRuleOfAWord)
{
    Engine e;
    ASSERT_TRUE(e.Load({{"a", "OR", {{"OR/TITLE/1", "球 球 赛"}, {"AND/TEXT/1", "赛"}, {"OR/AUTHOR/1", "张三"}}}}));
    // Repeats are kept: 球 stands twice in sub-rule 0 and gives {0, 0}, while 赛 stands once in
    // sub-rule 0 and once in sub-rule 1 and gives {0, 1}.
    EXPECT_EQ(e.parser.m_mapWord2SubRule["球"], (std::vector<int>{0, 0}));
    EXPECT_EQ(e.parser.m_mapWord2SubRule["赛"], (std::vector<int>{0, 1}));
    // Words of an AUTHOR sub-rule enter neither the map nor the dictionary. count is used here
    // because operator[] would insert the missing key.
    EXPECT_EQ(e.parser.m_mapWord2SubRule.count("张三"), 0u);
    EXPECT_EQ(e.parser.m_pWordDict->Find("张三"), -1);
}

struct LoadFailure {
    const char* sName;
    std::string sXml;
    // Compared in full with the last error when bErrorFile is set. Some messages end in a line
    // break of their own, which belongs to the text; the log entry then has a second one.
    std::string sText;
    bool bErrorFile;  // else the log, and the last error is left alone
};

TEST(RuleLoader, EveryFailureHasItsTextAndPlace)
{
    const std::string sOk = RuleXml({Sports()});
    // The smallest valid rule, for the case that takes the operator element out.
    const std::string sAnd = RuleXml({{"c", "AND", {{"AND/TITLE/1", "x"}}}});
    // Builds a rule with nSub valid sub-rules of different words (w0, w1, ...), so that just the
    // top operator or the number of sub-rules can be refused.
    auto top = [](const std::string& sTop, size_t nSub) {
        RuleSpec r{"c", sTop, {}};
        for (size_t i = 0; i < nSub; ++i) r.vecSub.push_back({"AND/TITLE/1", "w" + std::to_string(i)});
        return RuleXml({r});
    };
    // Varies the operator or the value of a single sub-rule and leaves the rest valid.
    auto op = [](const std::string& sOperator, const std::string& sValue = "x") {
        return RuleXml({{"c", "AND", {{sOperator, sValue}}}});
    };
    // Rule ids count from 0 and sub-rule ids from 1, so this is the first sub-rule of the first
    // rule.
    const std::string sK1 = "rule id=\"0\".subrules.subrule id=\"1\".operator";
    const std::string sK2 = "rule id=\"0\".subrules.subrule id=\"1\".value";
    // Differs from the text for a wrong SubRuleNum: here two sub-rules pass that check, but one is
    // NOT or AUTHOR and does not count, which leaves NEAR with one.
    const std::string sNearText = "类名为c的规则,其非NOT子规则个数对TopRule的NEAR值不支持.";
    // The checks build on each other. With effectvalue 1 a missing perfectvsmsim passes, as sOk
    // shows; with 0.5 it is required, and once it is given as 0.9 the load gets as far as asking
    // whether the class is trained. A rulenum of 2 with one rule present fails at id 1, and a rule
    // whose id is 1 fails at id 0.
    const std::vector<LoadFailure> cases = {
        {"certainty absent", Replace(sOk, "<certainty>0.6</certainty>", ""), "Certainty值未书写.", false},
        {"rulenum absent", Replace(sOk, "<rulenum>1</rulenum>", ""), "TotalNum值未书写.", false},
        {"class empty", Replace(sOk, "<classid>sports</classid>", "<classid> </classid>"),
         "Rule[rule id=\"0\".classid]不存在或其ClassID值不能为空.\n", true},
        {"rule element absent", Replace(sOk, "<rulenum>1</rulenum>", "<rulenum>2</rulenum>"),
         "Rule[rule id=\"1\".classid]不存在或其ClassID值不能为空.\n", true},
        {"rule ids from 1", Replace(sOk, "<rule id=\"0\">", "<rule id=\"1\">"),
         "Rule[rule id=\"0\".classid]不存在或其ClassID值不能为空.\n", true},
        {"top operator in lower case", top("near5", 2), "Rule[rule id=\"0\".toprule] 总的逻辑符号书写错误.", true},
        {"effect value absent", Replace(sOk, "<effectvalue>1</effectvalue>", ""),
         "Rule[rule id=\"0\".effectvalue]EffectValue值未书写.", true},
        {"perfect similarity absent below 1", Replace(sOk, "<effectvalue>1</effectvalue>", "<effectvalue>0.5</effectvalue>"),
         "Rule[rule id=\"0\".perfectvsmsim]PerfectVSMSim值未书写.", true},
        {"perfect similarity 33333 counts as absent",
         Replace(sOk, "<effectvalue>1</effectvalue>", "<effectvalue>0.5</effectvalue><perfectvsmsim>33333</perfectvsmsim>"),
         "Rule[rule id=\"0\".perfectvsmsim]PerfectVSMSim值未书写.", true},
        {"imperfect similarity absent", Replace(sOk, "<imperfectvsmsim>0</imperfectvsmsim>", ""),
         "Rule[rule id=\"0\".imperfectvsmsim]ImPerfectVSMSim值未书写.", true},
        {"untrained class",
         Replace(sOk, "<effectvalue>1</effectvalue>", "<effectvalue>0.5</effectvalue><perfectvsmsim>0.9</perfectvsmsim>"),
         "Rule[rule id=\"0\".imperfectvsmsim] ClassID类\"sports\"语料未训练.", true},
        {"sub-rule count absent", Replace(sOk, "<subrulenum>2</subrulenum>", ""),
         "Rule[rule id=\"0\".subrules.subrulenum]SubRuleNum值未书写.", true},
        {"NOT with three", top("NOT", 3), "Rule[rule id=\"0\".subrules.subrulenum]SubRuleNum值对TopRule的NOT值不支持.", true},
        {"YES with two", top("YES", 2), "Rule[rule id=\"0\".subrules.subrulenum]SubRuleNum值对TopRule的YES值不支持.", true},
        {"NEAR with one", top("NEAR5", 1), "Rule[rule id=\"0\".subrules.subrulenum]SubRuleNum值对TopRule的NEAR值不支持.", true},
        {"operator of two parts", op("AND/TITLE"), sK1 + "未书写完整.", true},
        {"operator of four parts", op("AND/TITLE/2/3"), sK1 + "未书写完整.", true},
        {"operator absent", Replace(sAnd, "<operator>AND/TITLE/1</operator>", ""), sK1 + "未书写完整.", true},
        {"unknown operator", op("and/TITLE/1"), sK1 + "的逻辑符号书写错误.", true},
        {"unknown field", op("AND/BODY/1"), sK1 + "的域符号书写错误.", true},
        {"frequency not a number", op("AND/TITLE/abc"), sK1 + "的词频书写错误或不能为0.", true},
        {"frequency 0", op("AND/TITLE/0"), sK1 + "的词频书写错误或不能为0.", true},
        {"value of blanks", op("AND/TITLE/1", "   "), sK2 + "的词个数为0.", true},
        {"NEAR with an AUTHOR sub-rule", RuleXml({{"c", "NEAR5", {{"AND/TITLE/1", "a"}, {"AND/AUTHOR/1", "b"}}}}), sNearText, true},
        {"NEAR with a NOT sub-rule", RuleXml({{"c", "NEAR5", {{"AND/TITLE/1", "a"}, {"NOT/CONTENT/1", "b"}}}}), sNearText, true},
    };
    for (const LoadFailure& c : cases) {
        LogFolder logs;
        Engine e;
        // A marker: failures that go to the log alone must leave it as it is, so "before" is what
        // those cases expect afterwards.
        g_sLastErrorMessage = "before";
        EXPECT_FALSE(e.Load(c.sXml)) << c.sName;
        const std::string sPlace = c.bErrorFile ? logs.Errors() : logs.Log();
        // The "]\t" in front and the line break behind tie the text to a whole entry, so a longer
        // message that merely contains it does not match.
        EXPECT_NE(sPlace.find("]\t" + c.sText + "\n"), std::string::npos) << c.sName << "\n" << sPlace;
        EXPECT_EQ(g_sLastErrorMessage.str(), c.bErrorFile ? c.sText : "before") << c.sName;
    }

    LogFolder logs;
    Engine e;
    // An empty and a null name are both refused, with a text in the log. A name that cannot be
    // opened is reported in the error file and the last error instead, as checked below.
    EXPECT_FALSE(e.parser.fn_bLoadRulelist(""));
    EXPECT_FALSE(e.parser.fn_bLoadRulelist(nullptr));
    EXPECT_NE(logs.Log().find("]\t参数conf输入错误.\n\n"), std::string::npos);
    const std::string sMissing = e.dir.File("none.xml");
    EXPECT_FALSE(e.parser.fn_bInit(e.dir.Path().c_str(), sMissing.c_str()));
    EXPECT_EQ(g_sLastErrorMessage.str(), "文件" + sMissing + "打不开.\n");
    EXPECT_NE(logs.Errors().find("文件" + sMissing + "打不开."), std::string::npos);
}

TEST(RuleLoader, AcceptedForms)
{
    struct Accepted {
        const char* sName;
        RuleSpec rule;
        // The marker is -99 because -1 is a frequency the loader accepts.
        int nFreq;  // of the first sub-rule, -99: none
    };
    // The frequency is read from its leading digits and just 0 is refused: "3x" gives 3 and -1
    // stays -1, whereas "abc" gives 0 and fails in the test above. "AND//TITLE/2" has three pieces
    // once the empty one is dropped.
    const std::vector<Accepted> cases = {
        {"empty pieces dropped", {"c", "AND", {{"AND//TITLE/2", "x"}}}, 2},
        {"frequency 3x reads 3", {"c", "AND", {{"AND/TITLE/3x", "x"}}}, 3},
        {"negative frequency", {"c", "AND", {{"OR/TITLE/-1", "x"}}}, -1},
        {"NEAR alone", {"c", "NEAR", {{"AND/TITLE/1", "a"}, {"OR/TEXT/1", "b"}}}, 1},
        {"NEARx", {"c", "NEARx", {{"AND/TITLE/1", "a"}, {"OR/TEXT/1", "b"}}}, 1},
        {"no top operator reads AND", {"c", "", {{"AND/TITLE/1", "a"}}}, 1},
        {"AND without sub-rules", {"c", "AND", {}}, -99},
        {"OR without sub-rules", {"c", "OR", {}}, -99},
    };
    for (const Accepted& c : cases) {
        Engine e;
        ASSERT_TRUE(e.Load({c.rule})) << c.sName << ": " << g_sLastErrorMessage.str();
        ASSERT_EQ(e.parser.m_vecRule.size(), 1u) << c.sName;
        // A rule without sub-rules leaves m_vecSubRule empty, so indexing it would be out of
        // range.
        if (c.nFreq != -99) {
            EXPECT_EQ(e.parser.m_vecSubRule[0].nFreq, c.nFreq) << c.sName;
        }
        EXPECT_EQ(e.parser.m_vecRule[0].sTopRule, c.rule.sTopRule.empty() ? "AND" : c.rule.sTopRule) << c.sName;
    }

    // Several blanks give no empty words; a line break inside a value joins two words.
    Engine e;
    ASSERT_TRUE(e.Load({{"c", "OR", {{"OR/TITLE/1", "a   b"}, {"OR/TITLE/1", "c\nd"}}}}));
    EXPECT_EQ(e.parser.m_vecSubRule[0].vecWord, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e.parser.m_vecSubRule[1].vecWord, (std::vector<std::string>{"cd"}));
}

TEST(RuleLoader, RuleCountsZeroNegativeAndHuge)
{
    LogFolder logs;
    const std::string sOne = RuleXml({Sports()});
    Engine zero;
    ASSERT_TRUE(zero.Load(Replace(sOne, "<rulenum>1</rulenum>", "<rulenum>0</rulenum>")));
    EXPECT_TRUE(zero.parser.m_vecRule.empty());
    EXPECT_TRUE(zero.parser.m_vecRuleResultInit.empty());
    // The negative count below does log a success and writes to the same log folder, so this check
    // has to come before that load.
    EXPECT_EQ(logs.Log().find("成功"), std::string::npos);
    // Even texts made of the rule's own words give no class when no rule was read.
    EXPECT_EQ(zero.Classify("football match", "goal score"), "");

    Engine negative;
    ASSERT_TRUE(negative.Load(Replace(sOne, "<rulenum>1</rulenum>", "<rulenum>-4</rulenum>")));
    EXPECT_TRUE(negative.parser.m_vecRule.empty());
    // Unlike 0, a negative count logs the success line, though it reads no rule either.
    EXPECT_NE(logs.Log().find("加载" + negative.dir.File("rules.xml") + "成功.\n"), std::string::npos);

    Engine huge;
    EXPECT_FALSE(huge.Load(Replace(sOne, "<rulenum>1</rulenum>", "<rulenum>99999999999</rulenum>")));
    // The count exceeds an int. Rule 0 is read, and the load stops at id 1, the first one absent
    // from the text.
    EXPECT_EQ(g_sLastErrorMessage.str(), "Rule[rule id=\"1\".classid]不存在或其ClassID值不能为空.\n");

    // A negative sub-rule count is refused, unlike a negative rule count. The largest int fails
    // too, as the rule has two sub-rules.
    for (const char* sCount : {"-3", "2147483647"}) {
        Engine sub;
        EXPECT_FALSE(sub.Load(Replace(sOne, "<subrulenum>2</subrulenum>", std::string("<subrulenum>") + sCount + "</subrulenum>")))
            << sCount;
    }
}

TEST(RuleLoader, ElementsAreReadInsideTheirOwnRule)
{
    // Rule 0 lacks its imperfectvsmsim; rule 1's is not borrowed.
    std::string sXml = RuleXml({{"a", "AND", {{"AND/TITLE/1", "x"}}}, {"b", "AND", {{"AND/TITLE/1", "y"}}}});
    // Replace changes the first match, which is the one in rule 0; rule 1 keeps its element.
    sXml = Replace(sXml, "<imperfectvsmsim>0</imperfectvsmsim>", "");
    Engine e;
    EXPECT_FALSE(e.Load(sXml));
    EXPECT_EQ(g_sLastErrorMessage.str(), "Rule[rule id=\"0\".imperfectvsmsim]ImPerfectVSMSim值未书写.");

    // A sub-rule without its value does not take the next sub-rule's.
    std::string sSub = RuleXml({{"a", "AND", {{"AND/TITLE/1", "x"}, {"AND/TITLE/1", "y"}}}});
    sSub = Replace(sSub, "<value>x</value>", "");
    Engine f;
    EXPECT_FALSE(f.Load(sSub));
    EXPECT_EQ(g_sLastErrorMessage.str(), "rule id=\"0\".subrules.subrule id=\"1\".value的词个数为0.");
}

TEST(RuleLoader, DamagedFilesGiveAClearResult)
{
    const std::string sOk = RuleXml({Sports()});
    struct Damaged {
        const char* sName;
        std::string sXml;
        bool bLoads;
        std::string sError;  // the last error after a failure; "" when only the log tells
    };
    // Damage outside the rules, such as an unclosed certainty, is told in the log alone and leaves
    // the last error empty; damage inside a rule names the rule. The texts with NULs are built
    // with an explicit length, because a plain literal would end at its first NUL.
    const std::vector<Damaged> cases = {
        {"empty file", "", false, ""},
        {"truncated: the rules element has no end", sOk.substr(0, sOk.size() / 2), false, ""},
        {"truncated inside the rule", Replace(sOk, "</rule>", ""), false,
         "Rule[rule id=\"0\".classid]不存在或其ClassID值不能为空.\n"},
        {"unclosed certainty", Replace(sOk, "</certainty>", ""), false, ""},
        {"mismatched close tag", Replace(sOk, "</rulenum>", "</rulenumber>"), false, ""},
        {"binary bytes and NULs before the rules", std::string("\0\x01\xff\xfe\0", 5) + sOk, true, ""},
        {"a NUL inside a value ends its word", Replace(sOk, "football match", std::string("foot\0ball match", 16)), true, ""},
        {"a rule nested in a rule of the same name", Replace(sOk, "<classid>", "<rule id=\"0\"><classid>"), true, ""},
    };
    for (const Damaged& c : cases) {
        Engine e;
        // Cleared for each case, so that an expected "" cannot be confused with the error of the
        // case before.
        g_sLastErrorMessage = "";
        EXPECT_EQ(e.Load(c.sXml), c.bLoads) << c.sName;
        if (!c.bLoads) {
            EXPECT_EQ(g_sLastErrorMessage.str(), c.sError) << c.sName;
        }
    }

    // A value of 20 MB with two words in it: the reader drops its line
    // breaks and tabs.
    std::string sFill;
    while (sFill.size() < 20u << 20) sFill += "\r\n\t";
    // The filler comes to about 20,971,520 bytes. Since breaks and tabs vanish, the one blank
    // before 篮球 is what keeps the two words apart.
    const std::string sHuge = "足球" + sFill + " 篮球";
    Engine e;
    ASSERT_TRUE(e.Load({{"c", "OR", {{"NOT/CONTENT/1", sHuge}, {"AND/TITLE/1", "比赛"}}}}));
    EXPECT_EQ(e.parser.m_vecSubRule[0].vecWord, (std::vector<std::string>{"足球", "篮球"}));
    // The top operator is OR, so one sub-rule that holds is enough. 排球 is neither excluded word,
    // so the NOT holds; next, 比赛 in the title makes up for 篮球 in the content; last, neither
    // sub-rule holds and the result is empty.
    EXPECT_EQ(e.Classify("", "排球"), "c 1.0000\t");
    EXPECT_EQ(e.Classify("比赛", "篮球"), "c 1.0000\t");
    EXPECT_EQ(e.Classify("", "篮球"), "");
}

TEST(RuleLoader, TrainedClassListAdmitsRulesBelowOne)
{
    // An effectvalue below 1 makes the loader ask for a trained class, and the perfectvsmsim of
    // 0.9 gets the rule past the check that comes before.
    const std::string sXml = Replace(RuleXml({Sports()}), "<effectvalue>1</effectvalue>",
                                     "<effectvalue>0.5</effectvalue><perfectvsmsim>0.9</perfectvsmsim>");
    struct ListCase {
        const char* sName;
        std::string sList;
        bool bLoads;
    };
    // The first line of the list is a heading and does not count as a class, even when it reads
    // "sports" or is empty. Blanks, tabs and carriage returns around a name are dropped.
    const std::vector<ListCase> cases = {
        {"listed after the heading, trimmed", "classes\nfinance\r\n  sports \t\n", true},
        {"only as the heading", "sports\nfinance\n", false},
        {"empty heading line", "\nsports\n", true},
    };
    for (const ListCase& c : cases) {
        Engine e;
        // The list is written between the engine's construction and Load, so it has to be in place
        // by the time the rules are checked.
        mkdir(e.dir.File("DataFile").c_str(), 0755);
        qvtest::WriteAll(e.dir.File("DataFile/data_Class.txt"), c.sList);
        EXPECT_EQ(e.Load(sXml), c.bLoads) << c.sName;
    }
}

}  // namespace
