// Rule files: the byte layout, save and load round trips, the export text,
// editing through JSON, and damaged or mismatched files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

#include <json/json.h>

#include "QOBFixture.h"
#include "Utility/IntArray.h"
#include "Utility/PDAT.h"
#include "Utility/Settings.h"
#include "Utility/StaticStr.h"

namespace {

namespace fs = std::filesystem;
using qobtest::Import;

const char* const kSideSuffixes[] = {".pdat", ".wordlist", "_Attribute.pdat", "_Attribute.wordlist",
                                     "_AttriName.wordlist"};

class RuleFile : public ::testing::Test {
protected:
    void SetUp() override { g_bCountryDetect = true; }
    void TearDown() override { g_bCountryDetect = false; }

    std::string Path(int nId, const char* sExt = "rule") const
    {
        return dir.Path() + "/QOB_" + std::to_string(nId) + "." + sExt;
    }
    // Everything a load fills: the text form and the compiled form.
    std::string State(CQOB& set)
    {
        std::string s;
        for (const std::string& sItem : qobtest::Items(set)) s += sItem;
        s += "|" + std::to_string(set.m_nRuleCount) + "|" + std::to_string(set.m_nIndexItemCount) + "|" +
             std::to_string(set.m_pIntArray->GetSize()) + "|" + std::to_string(set.m_pStaticStr->m_nDataIndex);
        if (set.m_pIntArray->GetSize())
            s.append(reinterpret_cast<const char*>(set.m_pIntArray->m_pData), set.m_pIntArray->GetSize() * 4u);
        for (size_t i = 0; i < set.m_pRules.size(); ++i) s += set.GetKnowledgeStr(set.m_pRules[i].knowledge);
        for (const _tQOBIndex& e : set.m_pIndex)
            for (const _tQOBIndexData& p : e.pData)
                s += std::to_string(p.knowledge_index) + "," + std::to_string(p.grid_index) + "," +
                     std::to_string(p.block_index) + "," + std::to_string(p.back_count) + ";";
        return s;
    }

    qvtest::TempDir dir;
};

// A fresh file each time: rewriting one in place makes some file systems
// flush it on every close.
void Replace(const std::string& sPath, const std::string& sData)
{
    fs::remove(sPath);
    qvtest::WriteAll(sPath, sData);
}

struct Bytes {
    std::string s;
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u64(uint64_t v) { return raw(&v, 8); }
    Bytes& raw(const void* p, size_t n)
    {
        s.append(static_cast<const char*>(p), n);
        return *this;
    }
};

TEST_F(RuleFile, OneRuleFileByteForByte)
{
    CQOB set(dir.Path().c_str(), 0);
    ASSERT_EQ(1, Import(set, "<item><no>1</no><name>n</name><rule>{[a]}</rule><credit>2</credit><action>insert</action>"
                             "<argument>x</argument></item>",
                       true));
    Bytes b;
    b.u32(1);
    // Rule record: 104 bytes for one grid of one block and no kgset.
    b.u32(0)                                    // no "1"
        .i32(1)                                 // grid count
        .i32(1)                                 // block count
        .i32(5).i32(6).i32(0)                   // elements, not negated
        .i32(3).i32(4).i32(4).i32(5).i32(0)     // repeats, steps, not selected
        .i32(0).i32(1).u32(2)                   // grid steps, text "{[a]}"
        .u32(0)                                 // insert
        .i32(1).i32(2)                          // arguments
        .i32(2).i32(1).u32(0).u32(8)            // credit, frequency, field, name "n"
        .i32(2).i32(3)                          // regexes
        .u32(0).i32(3).i32(3);                  // kgset entries, keys
    ASSERT_EQ(108u, b.s.size());
    b.i32(6).i32(1).i32(10).i32(-1).i32(1).i32(1).i32(0);
    b.u64(12).raw("1\0{[a]}\0n\0x\0", 12);
    b.u32(7);                                          // 1 word + 5 keys + 1
    b.i32(1).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);  // slot of "a"
    for (int i = 0; i < 6; ++i) b.i32(0);
    EXPECT_EQ(b.s, qvtest::ReadAll(Path(0)));
    for (const char* sSuffix : kSideSuffixes) EXPECT_TRUE(fs::exists(Path(0) + sSuffix)) << sSuffix;
    EXPECT_TRUE(fs::exists(Path(0, "export.txt")));
    for (const fs::directory_entry& e : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(std::string::npos, e.path().string().find(".saving")) << e.path();
}

TEST_F(RuleFile, ExportTextOfASmallSet)
{
    CQOB set(dir.Path().c_str(), 1);
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("small.xml").c_str(), true));
    EXPECT_EQ(qvtest::ReadAll(qobtest::RuleFile("small.export.txt")), qvtest::ReadAll(Path(1, "export.txt")));
    std::string sName;
    set.GetFilename(sName, "audit");
    EXPECT_EQ(dir.Path() + "/QOB_1.audit", sName);
}

TEST_F(RuleFile, ReportRulesReadBackUnchanged)
{
    CQOB set(dir.Path().c_str(), 2);
    ASSERT_EQ(1, set.ImportRule(qobtest::ReportRules().c_str(), true));
    ASSERT_EQ(69u, set.m_nRuleCount);
    const std::string sBefore = State(set);

    CQOB loaded(dir.Path().c_str(), 2);
    ASSERT_EQ(1, loaded.Load());
    EXPECT_EQ(sBefore, State(loaded));
    EXPECT_EQ(set.GetKeyId("party_a"), loaded.GetKeyId("party_a"));

    // The text form rebuilt from the file compiles to the same rules,
    // tuples over keys no argument defines included.
    loaded.m_bIsModified = true;
    loaded.Org2Knowledge();
    EXPECT_EQ(sBefore, State(loaded));
    const int nTuple = 27;  // "人员与经费": elements name keys no argument defines
    EXPECT_EQ("generate_tuple", std::string(loaded.GetActionStr(static_cast<int>(loaded.m_pRules[nTuple].action_id))));
    EXPECT_EQ(u8"{[header_note]}+{[leader|项目负责人;member_count]}s+{[funding_source]}s",
              loaded.GetKnowledgeStr(loaded.m_pRules[nTuple].knowledge));

    // A non-overwrite import of the same rules adds none.
    EXPECT_EQ(1, loaded.ImportRule(qobtest::ReportRules().c_str(), false));
    EXPECT_EQ(sBefore, State(loaded));
}

TEST_F(RuleFile, EditingRecompilesSavesAndReadsBack)
{
    CQOB set(dir.Path().c_str(), 3);
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("small.xml").c_str(), true));
    Json::Value list;
    ASSERT_TRUE(Json::Reader().parse(set.GetRuleListId(), list));
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ("k", list[2]["name"].asString());

    EXPECT_EQ("", std::string(set.GetItem(-1)));
    EXPECT_EQ("", std::string(set.GetItem(4)));
    EXPECT_EQ(-1, set.DeleteItem(4));
    EXPECT_EQ(-1, set.EditItem(-1, R"({"rule":"{[z]}"})"));
    EXPECT_EQ(-1, set.AddItem("not json"));
    EXPECT_EQ("Read QOB Infor Error!", g_sLastErrorMessage.str());

    const std::string sRule2 = set.GetItem(2);
    EXPECT_EQ(2, set.AddItem(sRule2.c_str()));  // same rule text and field
    EXPECT_NE(std::string::npos, g_sLastErrorMessage.str().find("is already exists"));
    EXPECT_EQ(4, set.AddItem(R"({"no":"5","rule":"{[c]}","field":"title","action":"extract","argument":"k2|Key2;"})"));
    EXPECT_EQ(5, set.AddItem(R"({"no":"6","rule":"{[d]2+3+[e]}","action":"custom_act","kgset":"d:K"})"));
    EXPECT_EQ(1, set.EditItem(1, R"({"no":"2b","rule":"{[c]}","action":"insert"})"));  // may equal another rule
    EXPECT_EQ(1, set.DeleteItem(0));
    ASSERT_EQ(5u, set.m_nRuleCount);
    // What the file holds is the compiled rules (an empty field reads "text").
    set.Knowledge2Org();
    const std::vector<std::string> vecItems = qobtest::Items(set);

    CQOB loaded(dir.Path().c_str(), 3);
    ASSERT_EQ(1, loaded.Load());
    EXPECT_EQ(vecItems, qobtest::Items(loaded));
    EXPECT_EQ(loaded.GetActionId("custom_act", true), static_cast<int>(loaded.m_pRules[4].action_id));

    // The last rule deleted: an empty set that still loads.
    while (!set.m_vecRule.empty()) ASSERT_EQ(1, set.DeleteItem(0));
    EXPECT_EQ(0u, set.m_nRuleCount);
    EXPECT_EQ(6u, set.m_nIndexItemCount);
    ASSERT_EQ(1, loaded.Load());
    EXPECT_EQ(0u, loaded.m_nRuleCount);
    EXPECT_TRUE(loaded.m_vecRule.empty());
    EXPECT_EQ(0, loaded.GetKeyId("single_date"));
}

TEST_F(RuleFile, SavingANewSetCompilesItFirst)
{
    CQOB set(dir.Path().c_str(), 4);
    EXPECT_EQ(1, set.Save());
    CQOB loaded(dir.Path().c_str(), 4);
    EXPECT_EQ(1, loaded.Load());
    EXPECT_EQ(6u, loaded.m_nIndexItemCount);
    CQOB nowhere((dir.Path() + "/missing").c_str(), 4);
    EXPECT_EQ(-1, nowhere.Save());
    EXPECT_EQ(0u, g_sLastErrorMessage.str().find("Cannot write file "));
    EXPECT_EQ(-1, nowhere.Load());
    EXPECT_EQ(0u, g_sLastErrorMessage.str().find("Cannot read file "));
}

TEST_F(RuleFile, FilesThatCannotBeWrittenAreNamed)
{
    CQOB set(dir.Path().c_str(), 4);
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("small.xml").c_str(), true));
    // A folder in a file's place: the word list fails with -3, the other side files with -2.
    const struct {
        const char* sSuffix;
        int nResult;
    } cases[] = {{".pdat", -2}, {".wordlist", -3}, {"_Attribute.pdat", -2}, {"_Attribute.wordlist", -2},
                 {"_AttriName.wordlist", -2}};
    for (const auto& c : cases) {
        const std::string sSide = Path(4) + c.sSuffix;
        fs::remove(sSide);
        fs::create_directories(sSide + "/in");
        EXPECT_EQ(c.nResult, set.Save()) << c.sSuffix;
        EXPECT_EQ("Cannot write file " + sSide, g_sLastErrorMessage.str());
        fs::remove_all(sSide);
    }
    // The export is not part of the save's result.
    fs::remove(Path(4, "export.txt"));
    fs::create_directories(Path(4, "export.txt") + "/in");
    EXPECT_EQ(1, set.Save());
    EXPECT_EQ(-1, set.Export());
    EXPECT_EQ("Failed open file " + Path(4, "export.txt"), g_sLastErrorMessage.str());
    fs::remove_all(Path(4, "export.txt"));
    CQOB loaded(dir.Path().c_str(), 4);
    EXPECT_EQ(1, loaded.Load());
    EXPECT_EQ(4u, loaded.m_nRuleCount);
}

// Cut, flipped or mismatched files are refused and leave the set as it was.
TEST_F(RuleFile, DamagedFilesAreRefused)
{
    CQOB source(dir.Path().c_str(), 5);
    ASSERT_EQ(1, source.ImportRule(qobtest::RuleFile("actions.xml").c_str(), true));
    const std::string sGood = qvtest::ReadAll(Path(5));
    CQOB small(dir.Path().c_str(), 9);
    ASSERT_EQ(1, small.ImportRule(qobtest::RuleFile("small.xml").c_str(), true));
    const std::string sSmall = qvtest::ReadAll(Path(9));

    CQOB set(dir.Path().c_str(), 8);
    ASSERT_EQ(1, set.ImportRule(qobtest::RuleFile("small.xml").c_str(), true));
    const std::string sBefore = State(set);
    for (size_t n = 0; n < sGood.size(); ++n) {
        Replace(Path(5), sGood.substr(0, n));
        ASSERT_GT(0, set.Load(Path(5).c_str())) << n;
    }
    EXPECT_EQ(sBefore, State(set));

    // Counts, ranges, offsets and ids replaced one by one.
    std::mt19937 rng(5);
    const int32_t kValues[] = {-1, -2, 0x7fffffff, 0x40000000, 1000, 7, 3};
    size_t nRefused = 0;
    for (size_t at = 0; at + 4 <= sSmall.size(); at += 4) {
        for (int32_t v : {kValues[rng() % 7], static_cast<int32_t>(rng())}) {
            std::string s = sSmall;
            std::memcpy(&s[at], &v, 4);
            Replace(Path(9), s);
            CQOB probe(dir.Path().c_str(), 9);
            if (probe.Load() < 0) {
                ++nRefused;
                EXPECT_EQ(0u, probe.m_nRuleCount);
                continue;
            }
            // What loads is sound: it renders and exports.
            for (const _tRule& r : probe.m_pRules) probe.GetKnowledgeStr(r.knowledge);
            EXPECT_EQ(1, probe.Export());
        }
    }
    EXPECT_GT(nRefused, sSmall.size() / 8);
    Replace(Path(5), sGood);
    ASSERT_EQ(1, set.Load(Path(5).c_str()));
    const std::string sActions = State(set);

    // Another set's side files.
    CQOB other(dir.Path().c_str(), 6);
    ASSERT_EQ(1, other.ImportRule(qobtest::ReportRules().c_str(), true));
    for (const char* sSuffix : kSideSuffixes) {
        const std::string sSaved = qvtest::ReadAll(Path(5) + sSuffix);
        fs::copy_file(Path(6) + sSuffix, Path(5) + sSuffix, fs::copy_options::overwrite_existing);
        EXPECT_EQ(-2, set.Load(Path(5).c_str())) << sSuffix;
        EXPECT_EQ(sActions, State(set)) << sSuffix;
        Replace(Path(5) + sSuffix, sSaved);
    }
    fs::remove(Path(5) + ".wordlist");
    EXPECT_EQ(-3, set.Load(Path(5).c_str()));
    EXPECT_EQ(sActions, State(set));
}

// Mutated rule XML is imported or refused, and the text form always
// describes the compiled rules.
TEST_F(RuleFile, MutatedRuleXmlKeepsTheSetConsistent)
{
    const std::string sSeed = qvtest::ReadAll(qobtest::RuleFile("actions.xml"));
    const std::string sMarks = "<>/{}[];:|^ itemrulno";
    std::mt19937 rng(11);
    CQOB set(dir.Path().c_str(), 7);
    for (int n = 0; n < 60; ++n) {
        std::string s = sSeed;
        for (int e = 0; e < 8; ++e) {
            const size_t at = rng() % s.size();
            switch (rng() % 3) {
            case 0: s[at] = sMarks[rng() % sMarks.size()]; break;
            case 1: s.erase(at, 1 + rng() % 20); break;
            default: s.insert(at, 1, sMarks[rng() % sMarks.size()]); break;
            }
        }
        const int nResult = Import(set, s, rng() % 2 == 0);
        ASSERT_TRUE(nResult == 1 || nResult < 0);
        ASSERT_EQ(set.m_vecRule.size(), set.m_nRuleCount);
    }
    CQOB loaded(dir.Path().c_str(), 7);
    ASSERT_EQ(1, loaded.Load());
    EXPECT_EQ(set.m_nRuleCount, loaded.m_nRuleCount);
}

TEST_F(RuleFile, KeysWithoutOrWithTheirOwnDisplayNameLoadBack)
{
    // "unit|" names no display name: the key stands for itself until a rule
    // names it, so the name list stays as long as the key list and the
    // files load. A key whose name is itself keeps its regex apart from the
    // key when read back.
    CQOB set(dir.Path().c_str(), 8);
    ASSERT_EQ(1, Import(set,
                        "<item><no>1</no><name>n</name><rule>{[a]}</rule><action>convert</action><field>text</field>"
                        "<argument>unit|</argument></item>"
                        "<item><no>2</no><name>m</name><rule>{[b]}</rule><action>extract</action><field>text</field>"
                        "<argument>code|:{[A-Z]+};amount|amount:{[0-9]+};k:{x}</argument></item>"
                        "<item><no>3</no><name>o</name><rule>{[c]}</rule><action>extract</action><field>text</field>"
                        "<argument>unit|Unit;code|Code</argument></item>",
                        true));
    CQOB loaded(dir.Path().c_str(), 8);
    ASSERT_EQ(1, loaded.Load()) << g_sLastErrorMessage;
    std::string sKey, sName;
    // A name given later is the key's name.
    loaded.GetAttibuteName(loaded.GetKeyId("unit"), sKey, sName);
    EXPECT_EQ("Unit", sName);
    loaded.GetAttibuteName(loaded.GetKeyId("code"), sKey, sName);
    EXPECT_EQ("Code", sName);
    ASSERT_GE(loaded.GetKeyId("code"), 0);
    ASSERT_GE(loaded.GetKeyId("amount"), 0);

    // The text form read back compiles to the same rules.
    const std::string sBefore = State(loaded);
    loaded.m_bIsModified = true;
    loaded.Org2Knowledge();
    EXPECT_EQ(sBefore, State(loaded));
    EXPECT_EQ(-1, loaded.GetKeyId("amount:{[0-9]+}"));
}

}  // namespace
