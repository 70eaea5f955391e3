#include "EnglishParser/English.h"
#include "EnglishParser/EnglishWordCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SegmenterFixture.h"
#include "TestSupport.h"
#include "Utility/IDMaps.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/StrUtility.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

using Texts = std::vector<std::string>;

// Tag names by id; the ids are those the tagger gives or the tables hold.
const std::vector<std::pair<int, const char*>> kTagNames = {
    {1, "lb"},  {5, "n"},   {6, "v"},   {18, "m"},  {21, "x"},     {24, "nr"},  {29, "ns"},
    {30, "nsf"}, {31, "nt"}, {32, "nz"}, {34, "cc"}, {52, "t"},    {80, "w"},   {97, "email"},
    {100, "tel"}};

struct Entry {
    const char* word;
    std::vector<std::pair<int, int>> tags;  // (tag id, frequency) in tag-id order
    int freq;
};

// A dozen English words. "went" has too weak tags of its own and takes its
// regular form's; "ran" has none; "children" is strong enough to keep its
// own. Lower-case "china" prefers the place tag over the more frequent noun,
// capitalised "China" does not.
const std::vector<Entry> kEnglish = {
    {"the", {{9, 500}}, 5000},   {"of", {{34, 400}}, 4000},   {"in", {{9, 300}}, 3000},
    {"and", {{34, 300}}, 3000},  {"world", {{5, 20}}, 200},   {"go", {{6, 30}}, 300},
    {"went", {{6, 2}}, 20},      {"run", {{5, 4}, {6, 10}}, 100}, {"ran", {}, 10},
    {"children", {{5, 50}}, 50}, {"child", {{5, 60}}, 60},    {"can", {{5, 2}, {6, 40}}, 400},
    {"china", {{5, 50}, {29, 10}}, 5}, {"China", {{5, 50}, {29, 10}}, 500},
    {"U.S.", {{29, 20}}, 20},    {"make", {{6, 10}}, 10},     {"use", {{6, 10}}, 10},
    {"New", {{7, 30}}, 100},     {",", {{80, 100}}, 900},     {"!", {{80, 100}}, 900},
    {"copy", {{6, 10}}, 10}};

class EnglishParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dict.reset(new CPDAT());
        for (const Entry& e : kEnglish) dict->AddWord(e.word, false);
        dict->AddWordComplete();

        words.reset(new CWordList());
        words->AddWordInit();
        unigram.reset(new CUnigram(static_cast<int>(kEnglish.size())));
        std::vector<POS_elem> tags;
        for (const Entry& e : kEnglish) {
            words->AddWord(e.word, Id(e.word));
            unigram->AddFreq(Id(e.word), e.freq);
            for (const auto& t : e.tags) tags.push_back(segtest::PosEntry(Id(e.word), t.first, t.second));
        }
        words->AddWordComplete();
        pos.reset(new CPOS());
        pos->Import(tags, static_cast<int>(kEnglish.size()));

        irregular.reset(new CIDMaps());
        irregular->MapInit();
        irregular->MapAdd(Id("went"), Id("go"));
        irregular->MapAdd(Id("ran"), Id("run"));
        irregular->MapAdd(Id("children"), Id("child"));
        irregular->MapComplete();

        neDict.reset(new CPDAT());
        for (const char* w : {"New", "York", "John"}) neDict->AddWord(w, false);
        neDict->AddWordComplete();
        nePos.reset(new CPOS());
        nePos->Import({segtest::PosEntry(neDict->Find("New"), 29, 200), segtest::PosEntry(neDict->Find("York"), 29, 300),
                       segtest::PosEntry(neDict->Find("John"), 24, 500)},
                      3);

        std::string sTags;
        for (int i = 0; i <= 100; ++i) {
            std::string name = "t" + std::to_string(i);
            for (const auto& t : kTagNames)
                if (t.first == i) name = t.second;
            sTags += name + "\n";
        }
        qvtest::WriteAll(dir.File("tags.map"), sTags);
        map.reset(new CPOSmap());
        ASSERT_TRUE(map->Load(dir.File("tags.map").c_str()));

        g_pEnglishDict = dict.get();
        g_pEnglishWordList = words.get();
        g_pEnglishUnigram = unigram.get();
        g_pEnglishPOS = pos.get();
        g_pEnglishIrre2Reg = irregular.get();
        g_pEngNEDict = neDict.get();
        g_pEngNEPOS = nePos.get();
        g_ppPOSmap[0] = map.get();
        g_bPOSTagger = true;
        // The constructor looks up its function words in the bound tables.
        parser.reset(new CEnglish());
    }

    void TearDown() override
    {
        g_pEnglishDict = nullptr;
        g_pEnglishWordList = nullptr;
        g_pEnglishUnigram = nullptr;
        g_pEnglishPOS = nullptr;
        g_pEnglishIrre2Reg = nullptr;
        g_pEngNEDict = nullptr;
        g_pEngNEPOS = nullptr;
        g_ppPOSmap[0] = nullptr;
        g_pFieldDict = nullptr;
        g_pFieldPOS = nullptr;
        g_pUserDict = nullptr;
        g_bPOSTagger = false;
    }

    int Id(const char* sWord) const { return dict->Find(sWord); }

    // Tokens of a text as "word:start".
    Texts Tokens(const char* sText)
    {
        Texts vec;
        for (const english_term_result& r : parser->ProcessA(sText)) {
            EXPECT_EQ(r.word, std::string(sText + r.start, static_cast<size_t>(r.length)));
            vec.push_back(r.word + ":" + std::to_string(r.start));
        }
        return vec;
    }

    // Every field of a record but the weight.
    static std::string Describe(const english_term_result& r)
    {
        return r.word + "|" + r.original_word + "|" + std::to_string(r.start) + "+" + std::to_string(r.length) +
               "|type " + std::to_string(r.word_type) + "|id " + std::to_string(r.word_ID) + "|" +
               std::to_string(r.iPOS) + " " + r.sPOS + "|units " + std::to_string(r.unit_count);
    }

    // A field dictionary of phrases with their tag texts.
    void BindFieldDict(const std::vector<std::pair<const char*, const char*>>& vecEntries)
    {
        fieldDict.reset(new CPDAT());
        for (const auto& e : vecEntries) fieldDict->AddWord(e.first, false);
        fieldDict->AddWordComplete();
        fieldPos.reset(new CWordList());
        fieldPos->AddWordInit();
        for (const auto& e : vecEntries) fieldPos->AddWord(e.second, fieldDict->Find(e.first));
        fieldPos->AddWordComplete();
        g_pFieldDict = fieldDict.get();
        g_pFieldPOS = fieldPos.get();
    }

    qvtest::TempDir dir;
    std::unique_ptr<CPDAT> dict, neDict, fieldDict;
    std::unique_ptr<CWordList> words, fieldPos;
    std::unique_ptr<CUnigram> unigram;
    std::unique_ptr<CPOS> pos, nePos;
    std::unique_ptr<CIDMaps> irregular;
    std::unique_ptr<CPOSmap> map;
    std::unique_ptr<CEnglish> parser;
};

TEST_F(EnglishParserTest, TokensOfMixedText)
{
    struct Case {
        const char* text;
        Texts tokens;
    } cases[] = {
        {"Hello, world!", {"Hello:0", ",:5", "world:7", "!:12"}},
        {"(see U.S. rules)", {"(:0", "see:1", "U.S.:5", "rules:10", "):15"}},
        // An unknown word keeps its full stop and possessive apart.
        {"Ends here.", {"Ends:0", "here:5", ".:9"}},
        {"John's car.", {"John:0", "'s:4", "car:7", ".:10"}},
        // The delimiter after a cut-off stop still comes out, after it.
        {"etc.; more", {"etc:0", ".:3", ";:4", "more:6"}},
        {"don't stop", {"don't:0", "stop:6"}},
        {"well-known", {"well:0", "-:4", "known:5"}},
        {"costs 1,000 or 3.14", {"costs:0", "1,000:6", "or:12", "3.14:15"}},
        // Only the first delimiter after a token is a token.
        {"a--b, (c)", {"a:0", "-:1", "b:3", ",:4", "c:7", "):8"}},
        {"x -- y", {"x:0", "y:5"}},
        // Leading delimiters are tokens, blanks and CR aside; a line feed
        // after a word is not.
        {" \r\n(Hi\nthere", {"\n:2", "(:3", "Hi:4", "there:7"}},
        {"", {}},
        {" , ", {",:1"}},
        // A GBK character is one unit whatever its second byte: "銅" ends in
        // '~', "鉤" in '^'.
        {"copper 銅 hook 鉤|x", {"copper:0", "銅:7", "hook:10", "鉤:15", "|:17", "x:18"}},
        {"銅~", {"銅:0", "~:2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

// The tokens of a text as the English-mode CStrToken cuts them, with the
// parser's rules for leading delimiters, cut-off stops and possessives and
// the delimiter after a token, as "word:start".
Texts ReferenceTokens(const char* sText)
{
    const char* const sDelimiters = " \t\r\n:\"&-=+()[]<>/?!#$*~`{};|,^";
    auto isDelimiter = [&](char c) { return c && std::strchr(sDelimiters, c) != nullptr; };
    auto known = [](const char* p, size_t n) { return g_pEnglishDict->Find(p, static_cast<unsigned int>(n)) >= 0; };
    Texts vec;
    std::string sLine = sText;
    char* const pLine = &sLine[0];
    char* const pEnd = pLine + sLine.size();
    size_t i = 0;
    for (; i < sLine.size() && isDelimiter(sLine[i]); ++i)
        if (sLine[i] != ' ' && sLine[i] != '\t' && sLine[i] != '\r') vec.push_back(std::string(1, sText[i]) + ":" + std::to_string(i));
    if (i >= sLine.size()) return vec;
    CStrToken token(true);
    for (char* p = token.GetToken(pLine + i, pEnd, sDelimiters); p; p = token.GetToken(nullptr, pEnd, sDelimiters)) {
        const size_t nLen = static_cast<size_t>(token.m_pTokenEnd - p);
        size_t nKeep = nLen;
        if (!known(p, nLen)) {
            if (nLen > 1 && p[nLen - 1] == '.') nKeep = nLen - 1;
            else if (nLen >= 3 && p[nLen - 2] == '\'' && p[nLen - 1] == 's') nKeep = nLen - 2;
        }
        vec.push_back(std::string(p, nKeep) + ":" + std::to_string(p - pLine));
        if (nKeep < nLen) {
            if (token.m_cSep) {
                *token.m_pTokenEnd = token.m_cSep;
                token.m_cSep = 0;
            }
            token.m_pTokenEnd = p + nKeep;
            continue;
        }
        const char c = token.m_cSep;
        if (!token.m_bOutputSep && c && c != ' ' && c != '\t' && c != '\r' && c != '\n')
            vec.push_back(std::string(1, c) + ":" + std::to_string(token.m_pTokenEnd - pLine));
    }
    return vec;
}

TEST_F(EnglishParserTest, TokensAgreeWithTheGeneralTokenizer)
{
    // Random texts over the bytes the rules look at: delimiters, digits
    // around commas, full stops, possessives, known words.
    const std::string sAlphabet = " \t\r\n,,..''ss19:-()@U.Sx";
    const char* const sWords[] = {"the", "U.S.", "world", "went", "children", "1,000", "3.14", "China"};
    std::mt19937 rng(7);
    for (int n = 0; n < 3000; ++n) {
        std::string s;
        const int nParts = static_cast<int>(rng() % 12);
        for (int k = 0; k < nParts; ++k) {
            if (rng() % 3 == 0) s += sWords[rng() % (sizeof sWords / sizeof *sWords)];
            else s += sAlphabet[rng() % sAlphabet.size()];
        }
        EXPECT_EQ(Tokens(s.c_str()), ReferenceTokens(s.c_str())) << "[" << s << "]";
    }
}

TEST_F(EnglishParserTest, KeptLookUpsAnswerAsTheTables)
{
    // Many more words than the engine keeps, the known ones among them
    // asked again and again: their answers never change.
    int handle = 0;
    for (int n = 0; n < 40000; ++n) {
        const std::string sUnknown = "w" + std::to_string(n);
        EXPECT_EQ(parser->GetWordPos(sUnknown.data(), static_cast<unsigned int>(sUnknown.size()), handle), 255);
        EXPECT_EQ(handle, -1);
        if (n % 1000 != 0) continue;
        EXPECT_EQ(parser->GetWordPos("went", 4, handle), 6);
        EXPECT_EQ(handle, Id("go"));
        EXPECT_EQ(parser->GetWordPos("china", 5, handle), 29);
        EXPECT_EQ(handle, Id("china"));
    }
    // A word too long to be kept, then the same word's prefix.
    const std::string sLong(40, 'a');
    EXPECT_EQ(parser->GetWordPos(sLong.data(), 40, handle), 255);
    EXPECT_EQ(parser->GetWordPos("childrenchildrenchildrenchildren", 8, handle), 5);
    EXPECT_EQ(handle, Id("children"));

    // Other tables bound under the same engine: the kept answers go.
    ASSERT_EQ(parser->ProcessA("went world")[0].iPOS, 6);
    CPDAT other;
    other.AddWord("world", false);
    other.AddWord("went", false);
    other.AddWordComplete();
    CPOS otherPos;
    otherPos.Import({segtest::PosEntry(other.Find("went"), 5, 90)}, 2);
    g_pEnglishDict = &other;
    g_pEnglishPOS = &otherPos;
    g_pEnglishIrre2Reg = nullptr;
    EXPECT_EQ(parser->GetWordPos("went", 4, handle), 5);
    EXPECT_EQ(handle, other.Find("went"));
    const std::vector<english_term_result>& vec = parser->ProcessA("went world");
    ASSERT_EQ(vec.size(), 2u);
    EXPECT_EQ(vec[0].iPOS, 5);
    EXPECT_EQ(vec[1].iPOS, 21);
    EXPECT_EQ(vec[1].word_ID, other.Find("world"));
}

TEST(EnglishWordCache, WordsOfEveryLengthDifferingInOneByteStayApart)
{
    CEnglishWordCache cache;
    CEnglishWordCache::WordInfo info = {};
    EXPECT_FALSE(cache.Find("a", 1, CEnglishWordCache::Hash("a", 1), info));  // nothing kept yet
    for (size_t n = 1; n <= CEnglishWordCache::kMaxWordBytes; ++n) {
        for (size_t i = 0; i < n; ++i) {
            cache.Clear();
            std::string a(n, 'k'), b = a;
            b[i] = 'q';
            const CEnglishWordCache::WordInfo kept = {static_cast<int>(n), static_cast<int>(i), 7, 3, 18};
            cache.Put(a.data(), n, CEnglishWordCache::Hash(a.data(), n), kept);
            // The same bytes at a longer word's start are another word.
            const std::string c = a + "k";
            EXPECT_FALSE(cache.Find(b.data(), n, CEnglishWordCache::Hash(b.data(), n), info)) << n << " " << i;
            EXPECT_FALSE(cache.Find(c.data(), n + 1, CEnglishWordCache::Hash(c.data(), n + 1), info)) << n;
            ASSERT_TRUE(cache.Find(a.data(), n, CEnglishWordCache::Hash(a.data(), n), info)) << n << " " << i;
            EXPECT_EQ(info.nId, kept.nId);
            EXPECT_EQ(info.nHandle, kept.nHandle);
            EXPECT_EQ(info.nTag, kept.nTag);
            EXPECT_EQ(info.nWordType, kept.nWordType);
            EXPECT_EQ(info.nPOS, kept.nPOS);
        }
    }
    // Too long to keep, and answers a slot cannot hold, are passed over.
    const std::string sLong(CEnglishWordCache::kMaxWordBytes + 1, 'k');
    const CEnglishWordCache::WordInfo kept = {1, 1, 1, 1, 1};
    cache.Put(sLong.data(), sLong.size(), CEnglishWordCache::Hash(sLong.data(), sLong.size()), kept);
    EXPECT_FALSE(cache.Find(sLong.data(), sLong.size(), CEnglishWordCache::Hash(sLong.data(), sLong.size()), info));
    const CEnglishWordCache::WordInfo wide = {1, 1, 1, 1, 300};
    cache.Put("wide", 4, CEnglishWordCache::Hash("wide", 4), wide);
    EXPECT_FALSE(cache.Find("wide", 4, CEnglishWordCache::Hash("wide", 4), info));
}

TEST_F(EnglishParserTest, TagsBaseFormsAndDictionaryIds)
{
    struct Case {
        const char* word;
        int tag;
        const char* id_of;  // dictionary word whose id the record takes, null for -1
        const char* original;
    } cases[] = {
        {"world", 5, "world", "world"},
        {"can", 6, "can", "can"},          // a later, more frequent tag wins
        {"run", 6, "run", "run"},
        {"china", 29, "china", "china"},   // lower case prefers the entity tag
        {"China", 5, "China", "China"},
        {"went", 6, "go", "go"},           // weak own tags: the regular form's
        {"ran", 6, "run", "run"},          // no own tags: the regular form's
        {"children", 5, "children", "children"},
        {"@someone", 24, nullptr, "@someone"},
        {"bob@mail.com", 97, nullptr, "bob@mail.com"},
        {"bob@", 21, nullptr, "bob@"},
        {"zzz", 21, nullptr, "zzz"},
        {"42", 18, nullptr, "42"},
                {"2019.12", 52, nullptr, "2019.12"},      // a number refined to a date
        {"13912345678", 100, nullptr, "13912345678"},
        {"3D", 255, nullptr, "3D"},               // a digit start with no number kind
    };
    for (const Case& c : cases) {
        const std::vector<english_term_result>& vec = parser->ProcessA(c.word);
        ASSERT_EQ(vec.size(), 1u) << c.word;
        const english_term_result& r = vec[0];
        EXPECT_EQ(r.iPOS, c.tag) << c.word;
        EXPECT_EQ(r.word_ID, c.id_of ? Id(c.id_of) : -1) << c.word;
        EXPECT_EQ(r.original_word, c.original) << c.word;
        EXPECT_STREQ(r.sPOS, map->GetPOS(static_cast<unsigned char>(c.tag))) << c.word;
        EXPECT_EQ(r.unit_count, 1);
    }

    // A leading line feed is a line break.
    ASSERT_EQ(parser->ProcessA("\nword").size(), 2u);
    EXPECT_EQ(parser->m_vecResult[0].iPOS, 1);
    EXPECT_EQ(parser->m_vecResult[0].word_type, 100);

    g_bPOSTagger = false;
    EXPECT_STREQ(parser->ProcessA("world")[0].sPOS, "");
}

TEST_F(EnglishParserTest, WordForms)
{
    struct Case {
        const char* word;
        int type;
        int pos;  // iPOS after GetWordType, starting from 255
    } cases[] = {
        {"IBM", 3, 255},   {"Hello", 1, 255}, {"hello", 7, 255}, {"3D", 4, 255},   {"a1", 4, 255},
        {"-3.5%", 6, 18},  {"+7", 6, 18},     {"1,000", 6, 18},  {"e.g.", 7, 255}, {"U.S.", 3, 255},
        {"Hello1", 1, 255}, {"'s", 7, 255},   {".", 100, 255},   {"?", 100, 255},  {"\r", 100, 1},
        {"ab\n", 100, 1},  {",", 8, 255},     {"\"", 8, 255},    {"(A", 2, 255},   {"%", 0, 255},
    };
    for (const Case& c : cases) {
        english_term_result r;
        r.word = c.word;
        r.iPOS = 255;
        EXPECT_EQ(parser->GetWordType(r), c.type) << c.word;
        EXPECT_EQ(r.iPOS, c.pos) << c.word;
    }
}

TEST_F(EnglishParserTest, BaseFormsAndWordTagLookups)
{
    EXPECT_STREQ(GetEngWordOrign("went"), "go");
    EXPECT_STREQ(GetEngWordOrign("children"), "child");
    EXPECT_STREQ(GetEngWordOrign("world"), "world");   // known, not irregular
    const char* sUnknown = "walked";
    EXPECT_EQ(GetEngWordOrign(sUnknown), sUnknown);     // the word itself
    EXPECT_EQ(GetEngWordOrign(nullptr), nullptr);

    int handle = 0;
    EXPECT_EQ(parser->GetWordPos("went", 4, handle), 6);
    EXPECT_EQ(handle, Id("go"));
    EXPECT_EQ(parser->GetWordPos("worldwide", 5, handle), 5);  // the first five bytes
    EXPECT_EQ(handle, Id("world"));
    EXPECT_EQ(parser->GetWordPos("worldwide", 9, handle), 255);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(parser->GetWordPos("ran", 3, handle), 6);
    EXPECT_EQ(handle, Id("run"));

    EXPECT_EQ(parser->m_nTheHandle, Id("the"));
    EXPECT_EQ(parser->m_nOfHandle, Id("of"));
    EXPECT_EQ(parser->m_nInHandle, Id("in"));
    EXPECT_EQ(parser->m_nAndHandle, Id("and"));
}

TEST_F(EnglishParserTest, EnglishWordTest)
{
    struct Case {
        const char* word;
        int english;
    } cases[] = {
        {"q", 1},       {"Apple", 1},    {"b2b", 1},       {"e.g", 1},     {"world", 1},
        {"making", 1},  // stem plus "e"
        {"worlds", 1},  {"used", 1},     {"world's", 1},   {"world\xE2\x80\x99s", 1},
        {"zzzq", 0},    {"zzzqing", 0},  {"zzq's", 1},     {"zzq-x", 1},   {"zzzq.", 1},
        // "es", "ies" and "ied" forms of known words
        {"goes", 1},    {"copies", 1},   {"copied", 1},    {"zzzqes", 0},  {"zzzqies", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsEnglishWord(c.word), c.english) << c.word;
}

TEST_F(EnglishParserTest, ResultTextWithAndWithoutTags)
{
    EXPECT_STREQ(parser->Process("Hello, world!", 0), "Hello , world ! ");
    EXPECT_STREQ(parser->Process("Hello, world!", 1), "Hello/x ,/w world/n !/w ");
    EXPECT_STREQ(parser->Process("\ngo", 1), "\ngo/v ");
    EXPECT_STREQ(parser->Process("", 1), "");
}

TEST_F(EnglishParserTest, FieldAndUserPhrasesMerge)
{
    BindFieldDict({{"New York", "ns"}, {"Paris", "nz"}, {",", "n"}});
    CTrie user;
    ASSERT_EQ(user.AddTrie("e-mail v"), CTrie::ADD_NEW);
    ASSERT_EQ(user.AddTrie("wor v"), CTrie::ADD_NEW);
    g_pUserDict = &user;

    // A field word overrides a token's tag, but never a "w" tag.
    const std::vector<english_term_result>& vec = parser->ProcessA("Paris,");
    ASSERT_EQ(vec.size(), 2u);
    EXPECT_STREQ(vec[0].sPOS, "nz");
    EXPECT_EQ(vec[0].iPOS, 32);
    EXPECT_STREQ(vec[1].sPOS, "w");

    EXPECT_STREQ(parser->Process("I love New York", 1), "I/x love/x [New York]ns ");
    ASSERT_EQ(parser->m_vecResult.size(), 3u);
    EXPECT_EQ(Describe(parser->m_vecResult[2]), "New York|New York|7+8|type 1|id -1|29 ns|units 1");
    EXPECT_STREQ(parser->Process("I love New York", 0), "I love [New York] ");

    // A user word merges the records it spans, delimiter tokens included.
    EXPECT_STREQ(parser->Process("send e-mail now", 1), "send/x e-mail/v now/x ");
    ASSERT_EQ(parser->m_vecResult.size(), 3u);
    EXPECT_EQ(parser->m_vecResult[1].length, 6);

    // A word that ends inside a record merges nothing.
    EXPECT_STREQ(parser->Process("e-mails world", 0), "e - mails world ");
}

TEST_F(EnglishParserTest, EntityGroups)
{
    // "New York": both entity words, place sums 500 over two records.
    parser->ProcessA("visit New York, John");
    EXPECT_EQ(parser->NER(), 0);
    ASSERT_EQ(parser->m_vecResult.size(), 4u);
    EXPECT_EQ(Describe(parser->m_vecResult[1]), "New York|New York|6+8|type 1|id " +
                                                    std::to_string(Id("New")) + "|29 ns|units 2");
    // A lone entity word needs a score that its frequency never gives.
    EXPECT_EQ(parser->m_vecResult[3].word, "John");
    EXPECT_EQ(parser->m_vecResult[3].iPOS, 21);

    // A member unknown to the entity dictionary keeps the records apart.
    parser->ProcessA("visit New Jersey");
    parser->NER();
    EXPECT_EQ(parser->m_vecResult.size(), 3u);
    EXPECT_EQ(parser->RecognizeNEType(parser->m_vecResult.begin() + 1, 2), 0);
    EXPECT_EQ(parser->RecognizeNEType(parser->m_vecResult.begin() + 1, 0), 0);
}

TEST_F(EnglishParserTest, NullTablesGiveFormTagsOnly)
{
    TearDown();  // the build without its English part: every table null
    CEnglish bare;
    EXPECT_EQ(bare.m_nTheHandle, -1);
    const std::vector<english_term_result>& vec = bare.ProcessA("Hello, world! 42 went.");
    Texts tokens;
    for (const english_term_result& r : vec) tokens.push_back(r.word + "/" + std::to_string(r.iPOS));
    EXPECT_EQ(tokens, (Texts{"Hello/21", ",/21", "world/21", "!/21", "42/18", "went/21", "./21"}));
    for (const english_term_result& r : vec) {
        EXPECT_EQ(r.word_ID, -1);
        EXPECT_STREQ(r.sPOS, "");
    }
    EXPECT_STREQ(bare.GetResultString("Hello, world! 42 went.", bare.m_vecResult, false),
                 "Hello , world ! 42 went . ");
    EXPECT_EQ(bare.NER(), 0);
    int handle = 0;
    EXPECT_EQ(bare.GetWordPos("went", 4, handle), 255);
    EXPECT_EQ(handle, -1);
    EXPECT_STREQ(GetEngWordOrign("went"), "went");
    EXPECT_EQ(IsEnglishWord("zzz"), 0);
    EXPECT_EQ(IsEnglishWord("Zzz"), 1);
}

}  // namespace
