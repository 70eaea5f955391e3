// The rule-text parser: structure, repeats, steps, negation, escapes and
// its two errors; the JSON form; rendered blocks read back the same; and
// mutated texts under the sanitizers.

#include <gtest/gtest.h>

#include <json/json.h>

#include <random>
#include <string>
#include <vector>

#include "QOB/QOBKnowledge.h"
#include "QOBFixture.h"
#include "Utility/Global.h"

namespace {

// "{s[a|b]r1s1[-c]r2s-1}" per grid, then "/" and the grid steps.
std::string Describe(const _tKnowledgeOrg& k)
{
    std::string s;
    for (const _tGridOrg& g : k.vecGrids) {
        s += g.is_selected ? "{s" : "{";
        // The repeat and step of block i stand at index i of two vectors beside vecBlocks.
        // "{[a]3+2+[b]}s" reads here as "{s[a]r3s2[b]r1s1}/1". Elements are joined with "|", so an
        // empty element shows as "||", while a block with no elements and one with a single empty
        // element both show as "[]".
        for (size_t i = 0; i < g.vecBlocks.size(); ++i) {
            s += g.vecBlocks[i].is_not ? "[-" : "[";
            for (size_t e = 0; e < g.vecBlocks[i].vecElems.size(); ++e) s += (e ? "|" : "") + g.vecBlocks[i].vecElems[e];
            s += "]r" + std::to_string(g.vecRepeats[i]) + "s" + std::to_string(g.vecSteps[i]);
        }
        s += "}";
    }
    s += "/";
    for (size_t i = 0; i < k.vecSteps.size(); ++i) s += (i ? "," : "") + std::to_string(k.vecSteps[i]);
    return s;
}

// The parsed form keeps parallel vectors: one step for each grid, and one repeat and one step for
// each block. Code that walks grids or blocks uses one index for all of them, so a vector that
// came out short would be read past its end.
bool Consistent(const _tKnowledgeOrg& k)
{
    if (k.vecGrids.size() != k.vecSteps.size()) return false;
    for (const _tGridOrg& g : k.vecGrids)
        if (g.vecBlocks.size() != g.vecRepeats.size() || g.vecBlocks.size() != g.vecSteps.size()) return false;
    return true;
}

struct ParseCase {
    const char* sText;
    const char* sExpected;
};

// Each expected string shows the defaults too. In "{[a]+[b]}s+2{[c]}" no repeat is written, so
// both blocks get r1; the "s" after "}" selects the first grid, "+2" is its step to the second,
// and the last grid has step 1.
TEST(RuleGrammar, ParsesTheLanguage)
{
    const ParseCase cases[] = {
        {"{[a;b]}", "{[a|b]r1s1}/1"},
        {"  {  [ a ] }  ", "{[a ]r1s1}/1"},
        {"{[a]+[b]}s+2{[c]}", "{s[a]r1s1[b]r1s1}{[c]r1s1}/2,1"},
        {"{[a]3+2+[b]}", "{[a]r3s2[b]r1s1}/1"},
        {"{[a]+2+[b]}", "{[a]r1s2[b]r1s1}/1"},
        {"{[a][b]}", "{[a]r1s1[b]r1s1}/1"},
        {"{abc}", "{[abc]r1s-1}/1"},
        {"{}", "{[]r1s-1}/1"},
        {"{[]}", "{[]r1s1}/1"},
        {"{x[a]}", "{[a]r1s1}/1"},
        {"{[-(a;b)]}", "{[-a|b]r1s1}/1"},
        {"{[-a;b]}", "{[-a|b]r1s1}/1"},
        {"{[(a;b]}", "{[a|b]r1s1}/1"},
        {"{[a)b;c]}", "{[a]r1s1}/1"},
        {"{[a;;b;]}", "{[a||b]r1s1}/1"},
        {"{[a^]b]}", "{[a]b]r1s1}/1"},
        {"{[a]}S", "{[a]r1s1}/1"},
        {"{[a]}}", "{[a]r1s1}/1"},
        {"{[a]+3+[b}", "{[a]r1s3[b]r1s3}/1"},
        // A block without "+" after its repeat count is followed by the next one.
        {"{[a]2[b]}", "{[a]r2s1[b]r1s1}/1"},
        {"{[a]2}", "{[a]r2s1}/1"},
        {"{[a]3x+4[b]}", "{[a]r3s4[b]r1s1}/1"},
        // "^;" is a literal ";"; "^^" a literal "^" before a delimiter that acts.
        {"{[a^;b]}", "{[a;b]r1s1}/1"},
        {"{[a^^]b]}", "{[a^]r1s1}/1"},
        {"{[a^^;b]}", "{[a^|b]r1s1}/1"},
        {"{[a^x]}", "{[a^x]r1s1}/1"},
        // A grid step right after "}" or "}s".
        {"{[a]}2{[b]}", "{[a]r1s1}{[b]r1s1}/2,1"},
        {"{[a]}s12{[b]}", "{s[a]r1s1}{[b]r1s1}/12,1"},
        {"{[a]}+12{[b]}", "{[a]r1s1}{[b]r1s1}/12,1"},
        {u8"{[甲方;乙方]}{[有限公司]}s", u8"{[甲方|乙方]r1s1}{s[有限公司]r1s1}/1,1"},
    };
    // A new record for each case, so that nothing parsed from one text can show up in the next.
    for (const ParseCase& c : cases) {
        _tKnowledgeOrg k;
        EXPECT_EQ(1, ParseKnowledge(c.sText, k)) << c.sText;
        EXPECT_EQ(c.sExpected, Describe(k)) << c.sText;
        EXPECT_TRUE(Consistent(k)) << c.sText;
    }
    // The stored text is a tidied copy of the input: blanks outside an element go, as does the one
    // that leads it, but the blank after "a" belongs to the element and stays.
    _tKnowledgeOrg k;
    ParseKnowledge("  {  [ a ] }  ", k);
    EXPECT_EQ("{[a ]}", k.text);
    // The assignment in the argument empties k and then passes k itself. Tabs and line breaks are
    // dropped even inside a block, while the plain blank before "b" stays in the text.
    ParseKnowledge("{[a;\t\r\n b]+\n[c]}", k = _tKnowledgeOrg());
    EXPECT_EQ("{[a; b]+[c]}", k.text);
}

// sParsed is what the record still holds after the failure, in the form Describe gives.
struct ErrorCase {
    const char* sText;
    std::string sMessage;  // GBK
    const char* sParsed;
};

TEST(RuleGrammar, StructuralErrorsQuoteTheTextInGBK)
{
    // These endings are joined unconverted to prefixes that go through Gbk, so both parts must
    // come out in the encoding of the message.
    const std::string sNoOpen = "处应该为区格的起始符合'{'";
    const std::string sNoClose = "后面缺乏区格的结束符合'}'";
    const ErrorCase cases[] = {
        {"", sNoOpen, "/"},
        {"   ", sNoOpen, "/"},
        {"[a]", "[" + sNoOpen, "/"},
        {"{[a]", "{[" + sNoClose, "/"},
        {"{[a]}{[b]", "{[a" + sNoClose, "{[a]r1s1}/1"},
        {"{", "{" + sNoClose, "/"},
        // The prefix ends on a whole character and is converted.
        {u8"{中文", qobtest::Gbk(u8"{中") + sNoClose, "/"},
        {u8"中{[a]}", qobtest::Gbk(u8"中") + sNoOpen, "/"},
    };
    for (const ErrorCase& c : cases) {
        _tKnowledgeOrg k;
        EXPECT_EQ(-1, ParseKnowledge(c.sText, k)) << c.sText;
        EXPECT_EQ(c.sMessage, g_sLastErrorMessage.str()) << c.sText;
        // A failed parse keeps the grids completed before the error: "{[a]}{[b]" leaves the first
        // grid, while "{[a]" leaves none.
        EXPECT_EQ(c.sParsed, Describe(k)) << c.sText;
    }
    // A long text is quoted up to 1023 bytes, cut on a character boundary.
    std::string sLong = "{";
    while (sLong.size() < 3000) sLong += u8"中";
    // The text is now "{", 1000 characters of three bytes and "}{". The first grid closes and the
    // second never does, which makes the parse fail.
    sLong += "}{";
    _tKnowledgeOrg k;
    EXPECT_EQ(-1, ParseKnowledge(sLong.c_str(), k));
    // One byte for "{" and 340 characters of three bytes make 1021 bytes. One more character would
    // need 1024, over the limit of 1023.
    EXPECT_EQ(qobtest::Gbk(sLong.substr(0, 1 + 340 * 3)) + sNoClose, g_sLastErrorMessage.str());
}

TEST(RuleGrammar, JsonFormShowsWhatWasParsed)
{
    std::string sJson;
    Json::Value v;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(QOBStr2Json("{[]}s+3{[-a;b]2}", sJson), v));
    EXPECT_EQ("{[]}s+3{[-a;b]2}", v["text"].asString());
    ASSERT_EQ(2u, v["steps"].size());
    EXPECT_EQ(3, v["steps"][0].asInt());
    EXPECT_EQ(1, v["grids"][0]["is_selected"].asInt());
    // A block without elements gives null here, not an empty array. In jsoncpp a missing member
    // reads as null as well, so this holds either way.
    EXPECT_TRUE(v["grids"][0]["blocks"][0]["elems"].isNull());
    EXPECT_EQ(1, v["grids"][1]["blocks"][0]["is_not"].asInt());
    EXPECT_EQ("b", v["grids"][1]["blocks"][0]["elems"][1].asString());
    EXPECT_EQ(2, v["grids"][1]["repeats"][0].asInt());

    // A text that fails to parse still gives valid JSON, with the tidied text but neither grids
    // nor steps.
    ASSERT_TRUE(reader.parse(QOBStr2Json("  [a]", sJson), v));
    EXPECT_EQ("[a]", v["text"].asString());
    EXPECT_TRUE(v["grids"].isNull());
    EXPECT_TRUE(v["steps"].isNull());
}

TEST(RuleGrammar, RenderedBlocksReadBackTheSameElements)
{
    // These elements would change the reading if written out plainly: "]" ends the block, ";"
    // splits an element, a leading "-" negates and a leading "(" is dropped. A last empty element
    // is lost in "[a;b;]", so the renderer has to write it another way, and {""} and {} need
    // different texts.
    const std::vector<std::vector<std::string>> lists = {
        {"a", "b"},   {"a]b", "c;d", "e^"}, {"x}y", "(z", "w)"}, {"-a", "b"}, {"(a"},
        {" a", "b "}, {"a", "", "b"},     {"a", ""},          {""},         {},
        {"^", "^^"},  {"{[x]}"},          {u8"两 个词", u8"有限公司"}};
    for (const auto& elems : lists) {
        for (bool bNot : {false, true}) {
            const std::string sText = "{" + RenderBlock(elems, bNot) + "}";
            _tKnowledgeOrg k;
            ASSERT_EQ(1, ParseKnowledge(sText.c_str(), k)) << sText;
            ASSERT_EQ(1u, k.vecGrids.size()) << sText;
            ASSERT_EQ(1u, k.vecGrids[0].vecBlocks.size()) << sText;
            EXPECT_EQ(elems, k.vecGrids[0].vecBlocks[0].vecElems) << sText;
            EXPECT_EQ(bNot ? 1 : 0, k.vecGrids[0].vecBlocks[0].is_not) << sText;
        }
    }
}

// Mutated texts give 1 or -1 with equal-length records; the elements of
// every parse render to a text that parses back to them.
TEST(RuleGrammar, MutatedTextsNeverBreakTheParser)
{
    const std::vector<std::string> seeds = {"{[a;b]3+2+[-(c;d)]}s+2{[e]}", u8"{[甲方;委托方]}{[：]}s{[有限公司]}+6{[乙方]}",
                                            "{[a^]b;c^;d]2[x]}}{y}", "{[-a]+[b]0+[c]}s12{}"};
    const std::string sDelims = "{}[]()^;+-s0123456789 \t";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(20261218);
    for (int n = 0; n < 100000; ++n) {
        std::string s = seeds[rng() % seeds.size()];
        const int nEdits = 1 + static_cast<int>(rng() % 6);
        // Cutting at position 0 leaves an empty string, and the next edit would then take a
        // remainder by zero; the loop stops first.
        for (int e = 0; e < nEdits && !s.empty(); ++e) {
            const size_t at = rng() % s.size();
            switch (rng() % 4) {
            // Flipping one of the eight bits can break a UTF-8 sequence or produce a zero byte.
            case 0: s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8))); break;
            case 1: s.resize(at); break;
            case 2: s.insert(at, 1, sDelims[rng() % sDelims.size()]); break;
            default: s.erase(at, 1); break;
            }
        }
        // The parser gets a C string and would stop at the first zero byte. Cutting there makes
        // the text printed on failure the one that was parsed.
        if (s.find('\0') != std::string::npos) s.erase(s.find('\0'));
        _tKnowledgeOrg k;
        const int r = ParseKnowledge(s.c_str(), k);
        ASSERT_TRUE(r == 1 || r == -1) << s;
        ASSERT_TRUE(Consistent(k)) << s;
        if (r == -1) {
            ASSERT_FALSE(g_sLastErrorMessage.empty());
        }
        // Runs after failed parses too, since they keep their completed grids.
        for (const _tGridOrg& g : k.vecGrids) {
            for (const _tBlockOrg& b : g.vecBlocks) {
                const std::string sText = "{" + RenderBlock(b.vecElems, b.is_not != 0) + "}";
                _tKnowledgeOrg back;
                ASSERT_EQ(1, ParseKnowledge(sText.c_str(), back)) << s;
                ASSERT_EQ(b.vecElems, back.vecGrids.at(0).vecBlocks.at(0).vecElems) << s << " -> " << sText;
            }
        }
    }
    // Deep brackets and a text of a megabyte.
    const std::string sDeep = std::string(20000, '{') + std::string(20000, '[') + "a" + std::string(20000, ']') +
                              std::string(20000, '}');
    // A parser that called itself once for each opening bracket would go 40000 levels deep on this
    // text.
    _tKnowledgeOrg deep;
    EXPECT_EQ(1, ParseKnowledge(sDeep.c_str(), deep));
    EXPECT_TRUE(Consistent(deep));
    std::string sBig;
    while (sBig.size() < (1u << 20)) sBig += u8"{[甲方;乙方]2+3+[有限公司]}s+2";
    _tKnowledgeOrg big;
    EXPECT_EQ(1, ParseKnowledge(sBig.c_str(), big));
    EXPECT_TRUE(Consistent(big));
    EXPECT_GT(big.vecGrids.size(), 10000u);
    // The last byte was the "2" of the final step. As "{" it opens a grid that nothing closes, so
    // the whole megabyte is read before the error is found.
    sBig.back() = '{';
    _tKnowledgeOrg cut;
    EXPECT_EQ(-1, ParseKnowledge(sBig.c_str(), cut));
}

}  // namespace
