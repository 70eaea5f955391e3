// Rule sets in text form and compiled: vocabularies, XML import with its
// skipped items, JSON and XML forms, compilation (attributes, default keys,
// words, index, skip lists) and the renderers.

#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdlib>
#include <random>

#include "QOBFixture.h"
#include "Utility/IntArray.h"
#include "Utility/PDAT.h"
#include "Utility/Settings.h"
#include "Utility/StaticStr.h"
#include "Utility/WordList.h"

namespace {

using qobtest::Import;

// Gives each test an empty set with number 3 in a temporary folder of its own. The helpers read
// the set's text form (m_vecRule), its compiled form (m_pRules) and its index (m_pIndex), which
// have to agree after each import.
class RuleSet : public ::testing::Test {
protected:
    // The flag is global and outlives the set, so TearDown clears it for the tests that follow.
    void SetUp() override { g_bCountryDetect = true; }
    void TearDown() override { g_bCountryDetect = false; }

    // The rule whose "no" is sNo.
    const _tRuleOrg& Rule(const std::string& sNo)
    {
        // The reference points into m_vecRule, so it holds only until the next change to the set.
        // For an unknown number the test is marked as failed and the first rule stands in; on an
        // empty set at(0) throws.
        for (const _tRuleOrg& r : set.m_vecRule)
            if (r.no == sNo) return r;
        ADD_FAILURE() << "no rule " << sNo;
        return set.m_vecRule.at(0);
    }
    // A rule has the same position in the text form and in the compiled form, so its distance from
    // the first element serves as the index into m_pRules.
    const _tRule& Compiled(const std::string& sNo) { return set.m_pRules.at(&Rule(sNo) - &set.m_vecRule[0]); }
    // A compiled rule does not hold its lists itself: a _tIntArray refers to values in the set's
    // shared integer pool, and GetVector copies them out.
    std::vector<int> Values(const _tIntArray& r) const
    {
        std::vector<int> v;
        set.m_pIntArray->GetVector(r, v);
        return v;
    }
    // The dictionary id of a word is also the number of its slot in the index. The result lists
    // positions in the rule vector, not rule numbers.
    std::vector<int> Postings(const std::string& sWord)
    {
        const int nId = set.m_pDict->Find(sWord.c_str());
        return PostingsOfSlot(nId);
    }
    std::vector<int> PostingsOfSlot(int nSlot)
    {
        std::vector<int> v;
        // A slot outside the index gives an empty list, so a test can also ask for something that
        // no rule is indexed under.
        if (nSlot < 0 || static_cast<size_t>(nSlot) >= set.m_pIndex.size()) return v;
        for (const _tQOBIndexData& p : set.m_pIndex[static_cast<size_t>(nSlot)].pData) v.push_back(p.knowledge_index);
        return v;
    }
    // Slots for keys follow those for words, with one extra slot between the counts. With no words
    // and the five default keys, ids 0 to 4 fall on slots 1 to 5, which together with slot 0 makes
    // the six that an empty set has.
    int AttributeSlot(const char* sKey) { return static_cast<int>(set.m_pDict->GetItemCount()) + 1 + set.GetKeyId(sKey); }

    // Declared before the set because members are built in this order: the set needs the folder's
    // path, and is destroyed before the folder.
    qvtest::TempDir dir;
    CQOB set{dir.Path().c_str(), 3};
};

TEST_F(RuleSet, ActionAndFieldVocabularies)
{
    // With true as second argument GetActionId only looks a name up and gives -1 for an unknown
    // one; with false it adds the name. Case does not matter either way.
    EXPECT_EQ(3, set.GetActionId("Extract", true));
    EXPECT_EQ(3, set.GetActionId("eXtRaCt", false));
    EXPECT_EQ(16, set.GetActionId("generate_date", true));
    EXPECT_EQ(-1, set.GetActionId("my_action", true));
    const int nCustom = set.GetActionId("my_action", false);
    // Ids 0 to 16 belong to the built-in actions, so a custom one starts at 17 or above.
    EXPECT_GE(nCustom, 17);
    EXPECT_EQ(nCustom, set.GetActionId("MY_ACTION", false));
    EXPECT_EQ(nCustom, set.GetActionId("my_action", true));
    EXPECT_STREQ("my_action", set.GetActionStr(nCustom));
    // A rule without a field counts as a text rule, as id 0 is "text".
    EXPECT_EQ(0, set.GetFieldId(""));
    EXPECT_EQ(8, set.GetFieldId("TITLE1"));
    EXPECT_STREQ("title3", set.GetFieldStr(10));

    Json::Value info;
    ASSERT_TRUE(Json::Reader().parse(set.GetSysInfo(), info));
    // Still 17 although my_action was added above: the list holds the built-in actions only.
    ASSERT_EQ(17u, info["actions"].size());
    EXPECT_EQ("insert", info["actions"][0].asString());
    EXPECT_EQ("generate_date", info["actions"][16].asString());
    ASSERT_EQ(11u, info["fields"].size());
    EXPECT_EQ("text", info["fields"][0].asString());
    EXPECT_EQ("title3", info["fields"][10].asString());
    EXPECT_EQ(-1, set.GetKeyId("single_date"));  // never compiled
}

TEST_F(RuleSet, EmptySetHasTheDefaultKeysAndSixSlots)
{
    // An import that finds no items still compiles a set that has never been compiled, and that is
    // what creates the default keys.
    EXPECT_EQ(1, Import(set, "no items here"));
    EXPECT_EQ(0u, set.m_nRuleCount);
    EXPECT_EQ(6u, set.m_nIndexItemCount);
    const char* keys[] = {"single_date", "tablename", "sum", "count", "max"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(i, set.GetKeyId(keys[i]));
        std::string sKey, sName;
        set.GetAttibuteName(i, sKey, sName);
        EXPECT_EQ(keys[i], sKey);
        EXPECT_EQ(keys[i], sName);
    }
    // The set remembers the ids of single_date and max, the first and the last of the default
    // keys.
    EXPECT_EQ(0, set.m_nDateKeyID);
    EXPECT_EQ(4, set.m_nMaxKeyID);
}

TEST_F(RuleSet, ImportsEveryActionAndCompilesIt)
{
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("actions.xml").c_str(), true));
    ASSERT_EQ(21u, set.m_vecRule.size());
    ASSERT_EQ(21u, set.m_nRuleCount);
    for (int i = 0; i <= 16; ++i) EXPECT_EQ(i, Rule("r" + std::to_string(i)).action_id) << i;

    // One custom name, one id; its rules match like text rules.
    const int nCustom = Rule("r17").action_id;
    EXPECT_GE(nCustom, 17);
    EXPECT_EQ(nCustom, Rule("r18").action_id);
    EXPECT_EQ(static_cast<unsigned int>(nCustom), Compiled("r18").action_id);
    EXPECT_EQ(nCustom, set.GetActionId("My_Action", true));
    // Rules 17 and 18 both contain the first word, and only 18 the second, so the lists show that
    // custom actions are indexed like any other.
    EXPECT_EQ((std::vector<int>{17, 18}), Postings(u8"定制"));
    EXPECT_EQ((std::vector<int>{18}), Postings(u8"规则"));
    EXPECT_EQ("literal", set.GetArgument(Compiled("r17").arguments_id.start, true));

    // Arguments: a key with display name and regex, literals.
    const _tRule& r3 = Compiled("r3");
    // The two lists run in parallel, one entry for each argument. A key is stored as the
    // complement of its id and a literal as its place in the string pool, so the sign tells them
    // apart: id 5 becomes -6, and even id 0 becomes -1, which a plain minus could not do.
    std::vector<int> args = Values(r3.arguments_id), regex = Values(r3.RegExs_id);
    ASSERT_EQ(2u, args.size());
    EXPECT_EQ(~set.GetKeyId("amount"), args[0]);
    EXPECT_STREQ("[0-9]+", set.m_pStaticStr->GetStr(regex[0]));
    EXPECT_STREQ("5", set.m_pStaticStr->GetStr(args[1]));
    // A literal has no regex, and -1 marks that, since 0 could be a place in the pool.
    EXPECT_EQ(-1, regex[1]);
    std::string sKey, sName;
    set.GetAttibuteName(set.GetKeyId("amount"), sKey, sName);
    EXPECT_EQ("amount", sKey);
    EXPECT_EQ("Amount", sName);
    EXPECT_EQ("amount|Amount", set.GetArgument(r3.arguments_id.start, true));
    EXPECT_EQ("amount", set.GetArgument(r3.arguments_id.start, false));
    const _tRule& r0 = Compiled("r0");
    EXPECT_STREQ("a", set.GetStr(r0.arguments_id.start));
    EXPECT_STREQ("x", set.m_pStaticStr->GetStr(Values(r0.RegExs_id)[0]));
    EXPECT_EQ(8u, r3.field);
    EXPECT_EQ(0u, r0.field);

    // kgset: all seven flags, the keyword name, written back by name.
    const _tRuleOrg& o3 = Rule("r3");
    ASSERT_EQ(2u, o3.vecField2KG.size());
    // The flags take up places 1 to 7 of the array; places 0 and 8 have to stay clear.
    for (int b = 0; b < 9; ++b) EXPECT_EQ(b >= 1 && b <= 7 ? 1 : 0, o3.vecField2KG[0].type[b]) << b;
    EXPECT_EQ(1, o3.vecField2KG[1].type[KG_HEAD]);
    EXPECT_EQ(std::vector<std::string>{"company"}, o3.vecKeyname);
    // Each flag is followed by a comma and each field by a semicolon except the last, so the text
    // ends in "head,".
    EXPECT_EQ("company:attribute,showname,head,tail,relation,keyword,entity,;date:head,", KGSet2Str(o3));
    ASSERT_EQ(2u, r3.pField2KG.size());
    EXPECT_EQ(set.GetKeyId("company"), r3.pField2KG[0].field_name_id);
    // Keyword names are stored as complemented key ids, like the keys among the arguments.
    EXPECT_EQ(std::vector<int>{~set.GetKeyId("company")}, Values(r3.keys_id));

    // Words: a repeated element is kept once, a phrase with a blank is one word.
    const _tBlock& b19 = Compiled("r19").knowledge.grids.at(0).blocks.at(0);
    std::vector<std::string> vecWords;
    EXPECT_EQ(2, set.GetBlockStrVector(b19, vecWords));
    EXPECT_EQ((std::vector<std::string>{"two words", u8"重复"}), vecWords);
    const _tBlock& b20 = Compiled("r20").knowledge.grids.at(0).blocks.at(0);
    set.GetBlockStrVector(b20, vecWords);
    EXPECT_EQ((std::vector<std::string>{"a]b", "c;d", "e^"}), vecWords);
    // GetBlockStrVector gives the bare elements, GetBlockStr the escaped rule text. Without its
    // second "^" the last element would end in "^]", and the closing bracket would be read as part
    // of the element.
    EXPECT_EQ("[a^]b;c^;d;e^^]", set.GetBlockStr(b20));

    // A tuple's unselected grid is not indexed; its keys are attribute slots.
    const int nTuple = static_cast<int>(&Rule("r14") - &set.m_vecRule[0]);
    EXPECT_TRUE(PostingsOfSlot(AttributeSlot("k_free")).empty());
    EXPECT_EQ(std::vector<int>{nTuple}, PostingsOfSlot(AttributeSlot("k_other")));
    const _tQOBIndexData& p = set.m_pIndex[static_cast<size_t>(AttributeSlot("k_other"))].pData.at(0);
    // The key stands in the second grid. One repeat of the first grid's block lies before it, and
    // a step of 1 adds nothing, hence a back count of 1.
    EXPECT_EQ(1, p.grid_index);
    EXPECT_EQ(1, p.back_count);
    set.GetAttibuteName(set.GetKeyId("k_free"), sKey, sName);
    EXPECT_EQ("k_free", sName);  // keys named only by elements have names too

    // Every compiled rule renders to a text that parses to its elements.
    for (size_t i = 0; i < set.m_pRules.size(); ++i) {
        const std::string sText = set.GetKnowledgeStr(set.m_pRules[i].knowledge);
        _tKnowledgeOrg k;
        ASSERT_EQ(1, ParseKnowledge(sText.c_str(), k)) << sText;
        _tRuleOrg back;
        // Rule2Org turns the compiled rule back into vectors, which gives the parsed text
        // something to be compared with field by field.
        set.Rule2Org(set.m_pRules[i], back, true);
        // Has to stop the test on a difference, because the loop below indexes both vectors with
        // one counter.
        ASSERT_EQ(back.rule.vecGrids.size(), k.vecGrids.size()) << sText;
        for (size_t g = 0; g < k.vecGrids.size(); ++g) {
            EXPECT_EQ(back.rule.vecGrids[g].vecRepeats, k.vecGrids[g].vecRepeats) << sText;
            EXPECT_EQ(back.rule.vecGrids[g].is_selected, k.vecGrids[g].is_selected) << sText;
            for (size_t b = 0; b < k.vecGrids[g].vecBlocks.size(); ++b)
                EXPECT_EQ(back.rule.vecGrids[g].vecBlocks[b].vecElems, k.vecGrids[g].vecBlocks[b].vecElems) << sText;
        }
    }
}

TEST_F(RuleSet, ImportSkipsWhatItCannotKeepAndGoesOn)
{
    // The fixture switched this on in SetUp; here the import runs without it.
    g_bCountryDetect = false;
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("skipped.xml").c_str(), true));
    std::vector<std::string> vecNo;
    for (const _tRuleOrg& r : set.m_vecRule) vecNo.push_back(r.no);
    EXPECT_EQ((std::vector<std::string>{"s1", "s6", "s7"}), vecNo);
    // An item whose rule text gives no grids is kept all the same, and it counts as a compiled
    // rule below.
    EXPECT_TRUE(Rule("s6").rule.vecGrids.empty());  // kept with what was parsed
    EXPECT_EQ(3u, set.m_nRuleCount);

    CQOB other(dir.Path().c_str(), 4);
    const std::string sItem = u8"<item><no>d1</no><rule>{[甲方]}</rule><action>extract</action></item>";
    // Returns 1 although the second copy is refused: a skipped item does not make the import fail.
    // The message names both the refused rule and the one already there, which share the number d1
    // here.
    EXPECT_EQ(1, Import(other, sItem + sItem, true));
    EXPECT_EQ(1u, other.m_vecRule.size());
    EXPECT_EQ(qobtest::Gbk(u8"RuleNod1:{[甲方]} is already exists and cannot be added, see Ruled1"),
              g_sLastErrorMessage.str());
    // With another field it is another rule.
    EXPECT_EQ(1, Import(other, u8"<item><no>d2</no><rule>{[甲方]}</rule><field>title</field></item>"));
    EXPECT_EQ(2u, other.m_vecRule.size());
    // A missing closing tag ends the import; what was read is kept.
    EXPECT_EQ(1, Import(other, u8"<item><no>d3</no><rule>{[乙方]}</rule></item><item><no>d4</no><rule>{[x]}</rule>"));
    // d1, d2 and d3. The item d4 was never closed, so it is not added.
    EXPECT_EQ(3u, other.m_nRuleCount);
    EXPECT_EQ(0u, g_sLastErrorMessage.str().find("Cannot locate </item>"));
    // A file that cannot be read is named as the host gave it.
    const std::string sMissing = dir.Path() + u8"/规则.xml";
    // The file is read before anything is cleared, so even an overwriting import that fails leaves
    // the three rules in place.
    EXPECT_EQ(-1, other.ImportRule(sMissing.c_str(), true));
    EXPECT_EQ("Failed read file " + sMissing, GetLastErrorText(true));
    EXPECT_EQ(3u, other.m_nRuleCount);
}

TEST_F(RuleSet, ARuleMeetsItsTwinWhateverSpellingItsFieldHas)
{
    // Rebuilt from the compiled rules, no field reads "text" and "TITLE1" reads "title1".
    const std::string sXML = u8"<item><no>r1</no><rule>{[甲方]}</rule><action>extract</action></item>"
                             u8"<item><no>r2</no><rule>{[乙方]}</rule><action>extract</action>"
                             u8"<field>TITLE1</field></item>";
    ASSERT_EQ(1, Import(set, sXML, true));
    // The second import meets rules whose texts were rebuilt from the compiled form, so fields
    // have to be compared by what they mean. Compared as strings, an empty field would differ from
    // "text" and both rules would be added again.
    EXPECT_EQ(1, Import(set, sXML));
    EXPECT_EQ(2u, set.m_vecRule.size());
    EXPECT_EQ(2u, set.m_nRuleCount);
    // For a rule that is already there AddItem returns the position of the existing one, here 0
    // and then 1. A new rule gets the next free position, as j3 does with 2.
    EXPECT_EQ(0, set.AddItem(u8R"({"no":"j1","rule":"{[甲方]}","field":"Text","action":"extract"})"));
    EXPECT_EQ(1, set.AddItem(u8R"({"no":"j2","rule":"{[乙方]}","field":"title1","action":"extract"})"));
    EXPECT_EQ(2u, set.m_vecRule.size());
    // A field of another name is another rule.
    EXPECT_EQ(2, set.AddItem(u8R"({"no":"j3","rule":"{[乙方]}","field":"title2","action":"extract"})"));
}

TEST_F(RuleSet, AnImportThatAddsNothingLeavesTheSetAsItWas)
{
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("actions.xml").c_str(), true));
    const std::vector<std::string> vecBefore = qobtest::Items(set);
    // How far the string pool is filled, compared again at the end of the test.
    const size_t nPool = set.m_pStaticStr->m_nDataIndex;
    // One item that is refused for having three arguments where two are needed, one text without
    // items, and an empty one.
    const char* const texts[] = {
        "<item><no>bad</no><rule>{[amount]}</rule><action>generate_singlekey</action><argument>a;b;c</argument></item>",
        "nothing", ""};
    for (const char* sText : texts) {
        for (bool bOverwrite : {true, false}) {
            // Set to a known text so that an import which writes no message can be told from one
            // which does.
            g_sLastErrorMessage = "before";
            EXPECT_EQ(1, Import(set, sText, bOverwrite)) << sText;
            // Holds for an overwriting import as well: the old rules are given up only when there
            // is something to replace them.
            EXPECT_EQ(vecBefore, qobtest::Items(set)) << sText;
            EXPECT_EQ(21u, set.m_nRuleCount);
            // The skipped item's own message stands; without items there is none.
            const char* sSkipped = "SingleKeyVal rule only include one key, and argument number must be 2.";
            EXPECT_EQ(*sText == '<' ? sSkipped : "before", g_sLastErrorMessage.str()) << sText;
        }
    }
    // A duplicate is named as such, also when it is all the import holds.
    const std::string sItem = u8"<item><no>again</no><rule>{[再次]}</rule></item>";
    ASSERT_EQ(1, Import(set, sItem));
    EXPECT_EQ(1, Import(set, sItem));
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("already exists and cannot be added, see Ruleagain"));
    // The file holds 21 rules at positions 0 to 20, so the added one is at 21.
    ASSERT_EQ(1, set.DeleteItem(21));
    // A non-overwrite import adds to the compiled rules; recompiling builds
    // fresh pools, so the pool does not grow with each change.
    EXPECT_EQ(1, Import(set, "<item><no>new</no><rule>{[new]}</rule></item>"));
    EXPECT_EQ(22u, set.m_nRuleCount);
    EXPECT_EQ(1, set.DeleteItem(21));
    EXPECT_EQ(21u, set.m_nRuleCount);
    // One rule was added and one deleted, each with a compilation. Had the pool been extended
    // instead of rebuilt, it would be fuller now than at the start.
    EXPECT_EQ(nPool, set.m_pStaticStr->m_nDataIndex);
}

TEST_F(RuleSet, AChangeThatCannotCompileIsUndone)
{
    ASSERT_EQ(1, Import(set, "<item><no>1</no><rule>{[a]}</rule></item>", true));
    const std::vector<std::string> vecBefore = qobtest::Items(set);
    const char* sOld = std::getenv("TMPDIR");
    // A copy, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable. After that sOld only tells whether it was set at all.
    const std::string sSaved = sOld ? sOld : "";
    // Compiling writes a word file to the temporary folder. A folder that does not exist makes
    // that step fail, after the change itself has been made to the set.
    setenv("TMPDIR", (dir.Path() + "/missing").c_str(), 1);
    EXPECT_EQ(-1, set.AddItem(R"({"no":"2","rule":"{[b]}"})"));
    EXPECT_EQ("Failed while opening file qob_userdict.txt", g_sLastErrorMessage.str());
    EXPECT_EQ(-1, set.DeleteItem(0));
    EXPECT_EQ(-1, Import(set, "<item><no>3</no><rule>{[c]}</rule></item>"));
    if (sOld)
        setenv("TMPDIR", sSaved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(vecBefore, qobtest::Items(set));
    EXPECT_EQ(1u, set.m_nRuleCount);
    // An undone change must not leave the set marked as changed either.
    EXPECT_FALSE(set.m_bIsModified);
}

TEST_F(RuleSet, ValuesThatWouldReadBackAsTagsAreRefused)
{
    ASSERT_EQ(1, Import(set, "<item><no>1</no><rule>{[a]}</rule></item>", true));
    // One item each for the rule text, the arguments and the kgset. All hold a tag name of the
    // item format, which would be taken for a real tag when the stored item is read again.
    const char* const items[] = {"<item><no>2</no><rule>{[<name>]}</rule></item>",
                                 "<item><no>3</no><rule>{[b]}</rule><argument>x</argument><name></argument></name></item>",
                                 "<item><no>4</no><rule>{[c]}</rule><kgset>f<no>:A</kgset></item>"};
    for (const char* sItem : items) {
        Import(set, sItem);
        EXPECT_EQ(1u, set.m_vecRule.size()) << sItem;
    }
    // Through the JSON calls the refusal shows in the return value, whereas an import just skips
    // the item.
    EXPECT_EQ(-1, set.AddItem(R"({"no":"5","rule":"{[d]}","name":"x</item>y"})"));
    EXPECT_EQ(-1, set.EditItem(0, R"({"no":"<item>","rule":"{[d]}"})"));
    EXPECT_EQ(1u, set.m_vecRule.size());
}

TEST_F(RuleSet, JsonFormReadsBackTheSameRule)
{
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("actions.xml").c_str(), true));
    for (size_t i = 0; i < set.m_vecRule.size(); ++i) {
        std::string sJson, sBack;
        set.RuleOrg2Json(set.m_vecRule[i], sJson);
        _tRuleOrg rule;
        ASSERT_EQ(1, set.Json2RuleOrg(sJson.c_str(), rule)) << sJson;
        // Comparing the two JSON texts covers each value the form writes, with no need to compare
        // the rules member by member.
        EXPECT_EQ(sJson, set.RuleOrg2Json(rule, sBack));
    }
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(set.GetItem(3), v));
    EXPECT_EQ("extract", v["action"].asString());
    // An argument is written as key, bar, display name and regex in braces; each one, the literal
    // 5 included, ends in a semicolon.
    EXPECT_EQ("amount|Amount:{[0-9]+};5;", v["argument"].asString());
    EXPECT_EQ("company", v["keyname"].asString());
    EXPECT_EQ(9, v["credit"].asInt());
    ASSERT_TRUE(Json::Reader().parse(set.GetItem(0), v));
    // A rule without keyword names leaves the member out, while an empty kgset is written as an
    // empty string. isMember is used because reading v["keyname"] would add the member.
    EXPECT_FALSE(v.isMember("keyname"));
    EXPECT_EQ("", v["kgset"].asString());

    _tRuleOrg rule;
    // The first three are valid JSON but not objects. Looking up a member by name in them is an
    // error in jsoncpp, so they have to be refused before any value is read.
    for (const char* sBad : {"[1,2]", "42", "\"text\"", "{", "", "{\"rule\":"}) {
        g_sLastErrorMessage = "";
        EXPECT_EQ(-1, set.Json2RuleOrg(sBad, rule)) << sBad;
        EXPECT_EQ("Read QOB Infor Error!", g_sLastErrorMessage.str()) << sBad;
    }
    // Well-formed JSON, but the rule text lacks its opening "{", so the parser's error becomes the
    // result.
    EXPECT_EQ(-1, set.Json2RuleOrg(R"({"rule":"[a]"})", rule));
    // Values of other types read as text or are left empty.
    EXPECT_EQ(1, set.Json2RuleOrg(R"({"rule":"{[a]}","no":7,"credit":"12","name":{"x":1},"argument":[1]})", rule));
    EXPECT_EQ("7", rule.no);
    EXPECT_EQ(12, rule.credit);
    EXPECT_EQ("", rule.name);

    // Mutated JSON is read or refused.
    std::string sSeed;
    set.RuleOrg2Json(set.m_vecRule[3], sSeed);
    std::mt19937 rng(7);
    for (int n = 0; n < 20000; ++n) {
        std::string s = sSeed;
        for (int e = 0; e < 3; ++e) {
            const size_t at = rng() % s.size();
            if (rng() % 2)
                s[at] = "{}[]\":,;|^\\0a"[rng() % 13];
            else
                s.erase(at, 1);
        }
        _tRuleOrg r;
        const int nResult = set.Json2RuleOrg(s.c_str(), r);
        ASSERT_TRUE(nResult == 1 || nResult == -1) << s;
    }
}

TEST_F(RuleSet, RuleXmlWritesTheRuleBack)
{
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("actions.xml").c_str(), true));
    std::string sXML;
    // The rule element holds the text as it was imported, the knowledge element the one rendered
    // from the parsed form, where the step between the grids is written out as "+".
    set.RuleOrg2XML(Rule("r3"), sXML, 3);
    EXPECT_EQ(u8"<item>\n<no>r3</no>\n<name>抽取</name>\n<rule>{[金额;总额]}{[元]}s</rule>\n<credit>9</credit>\n"
              u8"<action>extract</action>\n<field>TITLE1</field>\n<argument>amount|Amount:{[0-9]+};5;</argument>"
              u8"<knowledge>{[金额;总额]}+{[元]}s</knowledge>"
              u8"<kgset>company:attribute,showname,head,tail,relation,keyword,entity,;date:head,</kgset>\n"
              u8"<keyname>company</keyname></item>",
              sXML);
    EXPECT_EQ(3, set.m_nCurActionId);
    // An item written back imports to the same rule.
    CQOB other(dir.Path().c_str(), 5);
    ASSERT_EQ(1, Import(other, sXML, true));
    std::string a, b;
    // Each form needs a buffer of its own; with a shared one the second call could overwrite the
    // first text before the two are compared.
    EXPECT_EQ(set.RuleOrg2Json(Rule("r3"), a), std::string(other.RuleOrg2Json(other.m_vecRule.at(0), b)));
}

TEST_F(RuleSet, SkipListsPutContainingRulesFirst)
{
    ASSERT_EQ(1, Import(set,
                        "<item><no>0</no><rule>{[x]}</rule><action>insert</action></item>"
                        "<item><no>1</no><rule>{[x][y]}{[z]}</rule><action>insert</action></item>"
                        "<item><no>2</no><rule>{[x;w]}</rule><action>update</action></item>",
                        true));
    // Refers into the index, which the import further down builds again, so it is not used after
    // that.
    const _tQOBIndex& slot = set.m_pIndex.at(static_cast<size_t>(set.m_pDict->Find("x")));
    ASSERT_EQ(3, slot.df);
    // All three rules contain "x", but only rule 1 contains another of the same action. It
    // therefore comes first, and its skip list names rule 0.
    EXPECT_EQ(1, slot.pData[0].knowledge_index);
    EXPECT_EQ(std::vector<int>{0}, Values(slot.pData[0].skiplist));
    std::vector<int> vecOthers;
    for (int i = 1; i < 3; ++i) vecOthers.push_back(slot.pData[i].knowledge_index);
    // The order of the other two is not part of the rule being tested, so they are sorted before
    // the comparison.
    std::sort(vecOthers.begin(), vecOthers.end());
    EXPECT_EQ((std::vector<int>{0, 2}), vecOthers);
    // Asks whether the first rule is contained in the second. It holds in one direction only, and
    // a rule is not part of itself.
    EXPECT_TRUE(set.IsPartOfRule(0, 1));
    EXPECT_FALSE(set.IsPartOfRule(1, 0));
    EXPECT_FALSE(set.IsPartOfRule(0, 2));  // another action
    EXPECT_FALSE(set.IsPartOfRule(0, 0));
    // Back counts: repeats and steps of 2 or more.
    ASSERT_EQ(1, Import(set, "<item><no>3</no><rule>{[a]3+2+[b]}+4{[c]}s</rule></item>", true));
    EXPECT_EQ(0, set.m_pIndex.at(static_cast<size_t>(set.m_pDict->Find("a"))).pData.at(0).back_count);
    // Three repeats of "a" and the step of 2 make 5. For "c" the single "b" and the grid step of 4
    // are added: 5 + 1 + 4 = 10.
    EXPECT_EQ(5, set.m_pIndex.at(static_cast<size_t>(set.m_pDict->Find("b"))).pData.at(0).back_count);
    EXPECT_EQ(10, set.m_pIndex.at(static_cast<size_t>(set.m_pDict->Find("c"))).pData.at(0).back_count);
}

TEST_F(RuleSet, AttributeTextsSplitIntoKeyNameAndRegex)
{
    struct Case {
        const char *sText, *sKey, *sName, *sRegex;
    };
    // The bar separates key and name. Without one the key is the whole text, regex included, and
    // only the name is cut: "amount:{x}" gives the key "amount:{x}" and the name "amount". An
    // empty name falls back to the key, and a brace that is never closed starts no regex, so it
    // stays in the name.
    const Case cases[] = {{"amount|Amount:{[0-9]+}", "amount", "Amount", "[0-9]+"},
                          {"amount", "amount", "amount", ""},
                          {"amount:{x}", "amount:{x}", "amount", "x"},
                          {"a|b:{unclosed", "a", "b:{unclosed", ""},
                          {"|name", "", "name", ""},
                          {"amount|", "amount", "amount", ""},
                          {"amount|:{[0-9]+}", "amount", "amount", "[0-9]+"}};
    for (const Case& c : cases) {
        std::string sKey, sName, sRegex;
        CQOB::ExtractAttribute(c.sText, sKey, sName, sRegex);
        EXPECT_EQ(c.sKey, sKey) << c.sText;
        EXPECT_EQ(c.sName, sName) << c.sText;
        EXPECT_EQ(c.sRegex, sRegex) << c.sText;
    }
    // A bare key with a regex reads back as written.
    ASSERT_EQ(1, Import(set, "<item><no>1</no><rule>{[a]}</rule><action>extract</action><argument>k:{x}</argument></item>", true));
    // Rebuilds the text form from the compiled rules. Simply joining key, bar, name and regex
    // would give "k:{x}|k:{x}" here, so this case has to be recognised and written in its short
    // form.
    set.Knowledge2Org();
    EXPECT_EQ(std::vector<std::string>{"k:{x}"}, set.m_vecRule.at(0).arguments);
}

}  // namespace
