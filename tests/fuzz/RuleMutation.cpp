// Random-mutation harness for the rule engine. Items of the sample and test
// rule sets (rule text, action, field, arguments, graph settings) are
// mutated, imported, edited through their JSON form, saved and loaded back,
// and run by an agent over the fixture documents (with some paragraph texts
// mutated) and over texts and text files; audit expressions over the items'
// keys, mutated the same way, are compiled, edited, saved and loaded back,
// and checked on each document. A
// sanitizer build reports what goes wrong underneath. A saved rule or audit
// set that loads back as other rules, or a round that takes seconds, breaks
// a rule: exit status 1.
//
// The agent reads its paragraphs through its tagger seam: a tagger of our
// own cuts the rules' words, numbers and Latin runs and tags them by a hash,
// so that rules meet their words without the segmenter's data. With the
// generated data folder, one scan in sixteen tags with the segmenter.
//
// Bounded: QV_FUZZ_SECONDS (default 4), QV_FUZZ_SEED (default fixed).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../qob/QOBFixture.h"
#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOB/Audit.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/Settings.h"
#include "Utility/StdoutRedirect.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace {

using Clock = std::chrono::steady_clock;

using qvtest::FuzzBroken;

// One rule item as raw text. The values stay exactly as the seed file spells them, because Field
// copies them undecoded and ItemXML writes them back unescaped.
struct Item {
    std::string no, name, rule, credit, action, field, argument, kgset;
};

// Cuts the text between the first opening tag and the closing tag after it. The 2 counts the angle
// brackets of the opening tag: for tag "no" in "<no>7</no>", nOpen is 0, nFrom is 4, nClose is 5
// and the result is "7". A missing tag, an unclosed one and an empty value all give "", so callers
// can't tell them apart.
std::string Field(const std::string& s, const std::string& sTag)
{
    const size_t nOpen = s.find("<" + sTag + ">");
    if (nOpen == std::string::npos) return "";
    const size_t nFrom = nOpen + sTag.size() + 2;
    const size_t nClose = s.find("</" + sTag + ">", nFrom);
    return nClose == std::string::npos ? "" : s.substr(nFrom, nClose - nFrom);
}

std::vector<Item> SeedItems()
{
    std::vector<Item> vec;
    const std::string sDir = qvtest::SourceDir();
    for (const char* sFile : {"/examples/rules/report_rules.xml", "/tests/qob/rules/actions.xml",
                              "/tests/qob/rules/skipped.xml", "/tests/qob/rules/small.xml"}) {
        const std::string s = qvtest::ReadAll(sDir + sFile);
        for (size_t n = s.find("<item>"); n != std::string::npos; n = s.find("<item>", n + 1)) {
            const size_t nEnd = s.find("</item>", n);
            // An item without its closing tag ends the reading of that file; the items before it
            // are kept.
            if (nEnd == std::string::npos) break;
            const std::string sItem = s.substr(n, nEnd - n);
            vec.push_back({Field(sItem, "no"), Field(sItem, "name"), Field(sItem, "rule"), Field(sItem, "credit"),
                           Field(sItem, "action"), Field(sItem, "field"), Field(sItem, "argument"),
                           Field(sItem, "kgset")});
        }
    }
    return vec;
}

// The plain words the rules name ("[a;b;-(c)]" gives a, b and c).
std::vector<std::string> RuleWords(const std::vector<Item>& items)
{
    // A set drops duplicates and fixes the order. Picks are made by index, so the same seed has to
    // meet the words in the same order on each run.
    std::set<std::string> words;
    for (const Item& item : items) {
        std::string sWord;
        const auto flush = [&]() {
            // Closing brackets and trailing digits go first, then the leading "-(": "-(c)" becomes
            // "-(c" and then "c". What is left is kept only if it is not a tag such as "/m", has
            // at most 30 bytes and holds no blank.
            while (!sWord.empty() && (sWord.back() == ')' || isdigit(static_cast<unsigned char>(sWord.back()))))
                sWord.pop_back();
            if (sWord.rfind("-(", 0) == 0) sWord.erase(0, 2);
            if (!sWord.empty() && sWord[0] != '/' && sWord.size() <= 30 && sWord.find(' ') == std::string::npos)
                words.insert(sWord);
            sWord.clear();
        };
        bool bIn = false;
        for (char c : item.rule) {
            if (c == '[') {
                // A bracket inside a bracket starts the word again, so text before the inner one
                // is dropped.
                bIn = true;
                sWord.clear();
            } else if (c == ']' || c == ';') {
                flush();
                // After ";" the scan stays inside the list it was in, while "]" leaves it. A ";"
                // outside brackets flushes an empty word, which adds nothing.
                bIn = c == ';' && bIn;
            } else if (bIn) {
                sWord += c;
            }
        }
    }
    return std::vector<std::string>(words.begin(), words.end());
}

// The keys the items file values under (argument names before "|").
std::vector<std::string> ItemKeys(const std::vector<Item>& items)
{
    std::set<std::string> keys;
    for (const Item& item : items) {
        size_t nFrom = 0;
        // The comparison includes the end, so an empty argument takes one pass and yields no key.
        // The loop still stops, because the last piece sets nFrom to size + 1. With
        // "amount|x;date:y" the pieces are bytes 0 to 7 and 9 to 14, and the keys are "amount" and
        // "date".
        while (nFrom <= item.argument.size()) {
            size_t nEnd = item.argument.find(';', nFrom);
            if (nEnd == std::string::npos) nEnd = item.argument.size();
            std::string sKey = item.argument.substr(nFrom, nEnd - nFrom);
            // Without "|" or ":" the search gives npos, and substr then keeps the whole piece as
            // the key.
            sKey = sKey.substr(0, sKey.find_first_of("|:"));
            if (!sKey.empty()) keys.insert(sKey);
            nFrom = nEnd + 1;
        }
    }
    return std::vector<std::string>(keys.begin(), keys.end());
}

// Xors each byte in and multiplies, wrapping modulo 2^64 as unsigned arithmetic does. The salt
// changes the starting value, so one word gets the same tag throughout a round and may get another
// in the next.
uint64_t Hash(const std::string& s, uint64_t nSalt)
{
    uint64_t h = 1469598103934665603ull ^ nSalt;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A stand-in tagger: the longest rule word at each place, else a run of
// digits (/m), of Latin letters (/nx), or one character, tagged by a hash
// of the word and the round; now and then two tokens as a group.
class CTagger {
public:
    explicit CTagger(const std::vector<std::string>& vecWords) : m_words(vecWords.begin(), vecWords.end())
    {
        // Lengths here are bytes, not characters. The longest word bounds how many prefixes are
        // tried at each place in a text.
        for (const std::string& w : vecWords) m_nLongest = std::max(m_nLongest, w.size());
    }

    // Cuts the text into pieces and joins them as "word/tag" with single blanks; white space in
    // the text only separates. If no rule word matches and no group forms, "12.5 kg" gives "12.5/m
    // kg/nx". An empty or blank text gives "".
    std::string operator()(const std::string& s) const
    {
        static const char* const kTags[] = {"/n", "/v", "/nt", "/t", "/m", "/nr", "/ns", "/nz", "/a", "/q", "/w"};
        std::vector<std::string> pieces;
        for (size_t p = 0; p < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[p]);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++p;
                continue;
            }
            size_t n = 0;
            // Tries the longest prefix first and stops at the first hit, so a longer rule word
            // wins over a shorter one that starts it.
            for (size_t k = std::min(m_nLongest, s.size() - p); k > 0 && !n; --k)
                if (m_words.count(s.substr(p, k))) n = k;
            std::string sTag;
            // Runs are tried only where no rule word matched. A rule word made of digits or
            // letters therefore gets its tag from the hash and not /m or /nx.
            if (!n && isdigit(c)) {
                while (p + n < s.size() && (isdigit(static_cast<unsigned char>(s[p + n])) || s[p + n] == '.')) ++n;
                sTag = "/m";
            } else if (!n && isalpha(c)) {
                while (p + n < s.size() && isalnum(static_cast<unsigned char>(s[p + n]))) ++n;
                sTag = "/nx";
            } else if (!n) {
                // The lead byte gives the length of the UTF-8 character: 0xE4 gives 3, and a stray
                // continuation byte gives 1. The next line cuts that to what is left, so a text
                // ending in the two bytes E4 B8 yields a piece of 2. Since n is at least 1 here,
                // the outer loop moves on even over broken bytes.
                n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                n = std::min(n, s.size() - p);
            }
            const std::string sWord = s.substr(p, n);
            // Only rule words and single characters come here without a tag.
            if (sTag.empty()) sTag = kTags[Hash(sWord, m_nSalt) % (sizeof kTags / sizeof *kTags)];
            pieces.push_back(sWord + sTag);
            p += n;
        }
        std::string sOut;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i) sOut += ' ';
            // Opens a group at about one piece in 23, never at the last one, which has no partner.
            // "a/n" and "b/v" become "[a/n b/v]/nt"; the extra step of i keeps the second piece
            // from being written again.
            if (i + 1 < pieces.size() && Hash(pieces[i], m_nSalt) % 23 == 0) {
                sOut += "[" + pieces[i] + " " + pieces[i + 1] + "]/nt";
                ++i;
            } else {
                sOut += pieces[i];
            }
        }
        return sOut;
    }

    // Changes the hashed tags and the grouping together. The main loop calls it once at the start
    // of a round, before an agent is made, so that all scans of the round agree on the tags.
    void SetSalt(uint64_t n) { m_nSalt = n; }

private:
    // Holds the words for exact lookup of a prefix; m_nLongest must cover the longest of them, or
    // that word would never be tried.
    std::set<std::string> m_words;
    size_t m_nLongest = 1;
    uint64_t m_nSalt = 0;
};

// The source of every random choice in the harness. All picks draw from this one sequence, so
// adding or removing a draw anywhere changes every later round for the same seed.
class CMutator : public qvtest::CFuzzRandom {
public:
    CMutator(uint32_t nSeed, const std::vector<std::string>& vecWords) : CFuzzRandom(nSeed), m_words(vecWords) {}

    // Edits in the rule language's own pieces, rule words and stray bytes.
    void Mutate(std::string& s)
    {
        static const std::vector<std::string> kTokens = {
            "{", "}", "[", "]", "(", ")", "-(", ";", ":", "s", "0", "1", "2", "+", "+1", "0+1", "10", "99999",
            "2147483647", "-1", "/m", "/t", "/LB", "/LE", "/w", "/nt", "/x", "^", "^]", "^^", "|", ",", "{[",
            "]}", "]}s", "[-(/w;/LE)]", "[/m;/t]", "{[：;:]0}", "<b>", "</b>", "&amp;", "&", "<", ">", "\xFF",
            "\xE4\xB8", u8"：", u8"。", "\"", "\\", "{x}", "{[0-9]+}", "A,S,H,T,R,K,E", ":head"};
        // The place may be one past the last byte. The insert, erase, substr and resize calls
        // below accept that position, and only the bit flip needs a check of its own.
        const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
        // An empty string has nothing to flip, cut or copy, so it only gets one of the two
        // inserting cases.
        switch (Next(s.empty() ? 2 : 8)) {
        case 0:
            s.insert(nAt, Pick(kTokens));
            break;
        case 1:
            if (!m_words.empty()) s.insert(nAt, Pick(m_words));
            break;
        case 2:
            // Flips a single bit, which can turn a bracket into another character or break a UTF-8
            // sequence.
            if (nAt < s.size()) s[nAt] = static_cast<char>(s[nAt] ^ (1 << Next(8)));
            break;
        case 3:
            s.erase(nAt, 1 + Next(12));
            // Removes 1 to 12 bytes; erase stops at the end of the string by itself.
            break;
        case 4:  // a copy of a piece elsewhere
            // substr hands over a separate string, so inserting it into the string it came from is
            // well defined. The piece has at most 47 bytes and may be empty.
            s.insert(Next(static_cast<uint32_t>(s.size() + 1)), s.substr(nAt, Next(48)));
            break;
        case 5:
            s.resize(nAt);
            break;
        case 6:
            // Inserts 1 to 4 bytes of any value, the zero byte included. The iterator is built
            // anew on each pass because an insert may move the string's storage.
            for (uint32_t n = 1 + Next(4); n > 0; --n) s.insert(s.begin() + static_cast<long>(nAt), static_cast<char>(Next(256)));
            break;
        default:
            s.insert(nAt, Pick(kTokens) + Pick(kTokens));
            break;
        }
    }

    // Applies 1 to nMost edits, each working on the outcome of the one before.
    void MutateSome(std::string& s, uint32_t nMost)
    {
        for (uint32_t n = 1 + Next(nMost); n > 0; --n) Mutate(s);
    }

private:
    // A reference, not a copy: the word list must outlive the mutator. In main the list is
    // declared first and so is destroyed later.
    const std::vector<std::string>& m_words;
};

// Writes an item in the form SeedItems reads. Nothing is escaped, so a "<" or "&" that a mutation
// put into a value reaches the importer as markup. An empty graph setting leaves its element out
// altogether.
std::string ItemXML(const Item& item)
{
    return "<item><no>" + item.no + "</no><name>" + item.name + "</name><rule>" + item.rule + "</rule><credit>" +
           item.credit + "</credit><action>" + item.action + "</action><field>" + item.field + "</field><argument>" +
           item.argument + "</argument>" + (item.kgset.empty() ? "" : "<kgset>" + item.kgset + "</kgset>") + "</item>\n";
}

// Builds the round's items from copies of the seeds, so mutations don't pile up from round to
// round. The seed list must not be empty, since items are picked from it.
std::vector<Item> MutatedItems(CMutator& rng, const std::vector<Item>& seeds)
{
    static const std::vector<std::string> kActions = {
        "extract", "update", "delete", "insert", "convert", "tableextract", "sectionextract", "paragraphextract",
        "title_extract", "between_extract", "unit_extract", "email_extract", "country_extract", "format_extract",
        "generate_tuple", "generate_singlekey", "generate_date", "my_action", ""};
    static const std::vector<std::string> kFields = {"text", "title", "TITLE1", "TITLE3", "header", "footer",
                                                     "RowHead", "ColHead", "RowColHead", "SingleRow", "",
                                                     "amount", "k_free", "TEXT"};
    // Now and then every seed, so that rules meet the values of others.
    std::vector<Item> items;
    const bool bAll = rng.Next(8) == 0;
    for (uint32_t n = bAll ? static_cast<uint32_t>(seeds.size()) : 1 + rng.Next(16); n > 0; --n) {
        // When every seed is used, n counts down from the size, so the index runs upward and keeps
        // the seeds' order: with 5 seeds, n = 5 takes index 0 and n = 1 takes index 4.
        Item item = bAll ? seeds[seeds.size() - n] : rng.Pick(seeds);
        if (rng.Next(2)) rng.MutateSome(item.rule, 3);
        if (rng.Next(8) == 0) item.action = rng.Pick(kActions);
        if (rng.Next(16) == 0) rng.Mutate(item.action);
        if (rng.Next(8) == 0) item.field = rng.Pick(kFields);
        if (rng.Next(4) == 0) rng.MutateSome(item.argument, 3);
        if (rng.Next(8) == 0) rng.MutateSome(item.kgset, 3);
        // Numbers are left empty or drawn from 0 to 3, so that several items of a set often share
        // one.
        if (rng.Next(8) == 0) item.no = rng.Next(2) ? "" : std::to_string(rng.Next(4));
        // A negative credit and one that is no number at all.
        if (rng.Next(16) == 0) item.credit = rng.Next(2) ? "-7" : "x";
        items.push_back(item);
    }
    return items;
}

// An audit expression over the keys: arithmetic, comparisons, lists, sums,
// the commands, then mutated.
std::string AuditExpression(CMutator& rng, const std::vector<std::string>& vecKeys)
{
    // Complete commands, which take their fields from the rule's field entry and not from an
    // expression; main adds those when it sees the "audit_" prefix.
    static const std::vector<std::string> kCommands = {
        "audit_unique", "audit_unique_tuple", "audit_date", "audit_not_null", "audit_num_check",
        "audit_num_chinese", "audit_person_id", "audit_standard_id", "audit_standard_argument"};
    static const std::vector<std::string> kOps = {" + ", " - ", " * ", " / ", " = ", " > ", " < ", " >= ",
                                                  " <= ", " != ", " and ", " or ", " in "};
    // A quarter of the results are a bare command, returned before any mutation.
    if (rng.Next(4) == 0) return rng.Pick(kCommands);
    const auto operand = [&]() -> std::string {
        switch (rng.Next(5)) {
        case 0: return std::to_string(rng.Next(1000));
        case 1: return "sum(" + rng.Pick(vecKeys) + ")";
        case 2: return "(" + rng.Pick(vecKeys) + rng.Pick(kOps) + rng.Pick(vecKeys) + ")";
        // The two numbers are drawn independently, so a list such as "[7 3]" can come out with the
        // larger one first.
        case 3: return "[" + std::to_string(rng.Next(9)) + " " + std::to_string(rng.Next(9)) + "]";
        default: return rng.Pick(vecKeys);
        }
    };
    std::string s = operand();
    // Adds 1 to 3 more operands, giving two to four in all, for example "sum(amount) > 500 and
    // 12". Only one expression in three is then mutated, so that many reach the checker in
    // well-formed shape.
    for (uint32_t n = 1 + rng.Next(3); n > 0; --n) s += rng.Pick(kOps) + operand();
    if (rng.Next(3) == 0) rng.MutateSome(s, 3);
    return s;
}

// One document whose paragraph texts can be mutated for a round and put back.
struct Document {
    // Owns the parser on the heap. The pointers in vecTexts lead into its paragraphs, and moving a
    // Document leaves the parser where it is, so they stay valid when the vector of documents
    // grows.
    std::unique_ptr<CDocxParser> pDoc;
    std::vector<std::string*> vecTexts;  // every paragraph text of the model
};

// Gathers the body, the headers and footers, and each table cell. Call it once the model is
// complete: a paragraph vector that grows afterwards may move its strings and leave these pointers
// dangling.
void CollectTexts(Document& d)
{
    CDocxParser& doc = *d.pDoc;
    for (_tParagraph& p : doc.m_vecParagraph) d.vecTexts.push_back(&p.text);
    for (auto& list : doc.m_vecHeadFooter)
        for (_tParagraph& p : list) d.vecTexts.push_back(&p.text);
    for (_tTable& t : doc.m_vecTable)
        for (_table_cols& row : t.rows)
            for (_table_cell& cell : row)
                for (_tParagraph& p : cell) d.vecTexts.push_back(&p.text);
}

// The fixture packages the build made, parsed in a folder of their own.
std::vector<Document> Documents(const std::string& sDir)
{
    std::vector<Document> docs;
    const std::string sBinary = qvtest::BinaryDir();
    for (const char* sName : {"/tests/qob/fixtures/contract.docx", "/tests/qob/fixtures/tables.docx",
                              "/examples/report/report.docx", "/examples/report/report2.docx"}) {
        const std::string sSource = sBinary + sName;
        // A package that can't be read is passed over, so the harness also runs in a build without
        // the fixtures.
        if (access(sSource.c_str(), R_OK) != 0) continue;
        const std::string sFile = sDir + "/doc" + std::to_string(docs.size()) + ".docx";
        qvtest::WriteAll(sFile, qvtest::ReadAll(sSource));
        Document d;
        d.pDoc.reset(new CDocxParser);
        // Both steps must return 1. A package that fails is dropped, and the next one reuses its
        // file name because the number comes from the count of documents kept.
        if (d.pDoc->ReadDocx(sFile.c_str()) != 1 || d.pDoc->ParseStruct(1, nullptr, false) != 1) continue;
        CollectTexts(d);
        docs.push_back(std::move(d));
    }
    // Without the packages: a document of the rules' words in memory.
    if (docs.empty()) {
        // The main loop picks a document by index in each round, so the list must never be empty.
        Document d;
        d.pDoc.reset(new CDocxParser);
        d.pDoc->m_sPath = sDir + "/memory_unzip";
        d.pDoc->m_sFilename = "memory";
        std::filesystem::create_directories(d.pDoc->m_sPath);
        const char* const kTexts[] = {u8"第一章 项目概况", u8"甲方：浙江东港产业园区管理有限公司",
                                      u8"合同金额：1280000 元，签订日期：2024年2月26日。",
                                      u8"邮箱：王建国 <wang@example.com>", u8"研究内容", u8"考核指标：完成三项。"};
        uint32_t nId = 1;
        for (const char* s : kTexts) {
            _tParagraph p;
            p.id = nId++;
            p.text = s;
            // nId has already moved on here, so it equals 2 for the first paragraph alone: that
            // one, with id 1, becomes a level 1 heading and the others get level 0.
            p.level = nId == 2 ? 1 : 0;
            d.pDoc->AddOnePara(p);
        }
        // Done after the last AddOnePara, for the reason given at CollectTexts.
        CollectTexts(d);
        docs.push_back(std::move(d));
    }
    return docs;
}

// A text of rule words, numbers, punctuation and stray bytes.
std::string RandomText(CMutator& rng, const std::vector<std::string>& vecWords)
{
    static const std::vector<std::string> kBits = {u8"：", ":", u8"。", u8"，", " ", "2024", u8"年", u8"月", u8"日",
                                                   "12.5", u8"万元", u8"元", "a@b.cn", "<b>", "</b>", "&amp;",
                                                   "ABC", "\xFF", "\xE4\xB8", u8"《", u8"》", "/", "[", "]"};
    std::string s;
    // Takes 0 to 23 pieces, so the text may be empty. Each is a rule word or a bit at even odds,
    // and always a bit when there are no words.
    for (uint32_t n = rng.Next(24); n > 0; --n) s += rng.Next(2) && !vecWords.empty() ? rng.Pick(vecWords) : rng.Pick(kBits);
    return s;
}

// Whether two saves wrote the same files.
bool SameFiles(const std::string& sSaved, const std::string& sAgain, std::string& sWhy)
{
    namespace fs = std::filesystem;
    const fs::path saved(sSaved), again(sAgain);
    for (const fs::directory_entry& e : fs::directory_iterator(saved.parent_path())) {
        const std::string sName = e.path().filename().string();
        // Takes every file whose name begins with the saved name, so files written beside
        // "QOB_1.rule" with a longer name are compared too.
        if (sName.rfind(saved.filename().string(), 0) != 0) continue;
        if (qvtest::ReadAll(e.path().string()) != qvtest::ReadAll((again.parent_path() / sName).string())) {
            sWhy = sName + " differs";
            return false;
        }
    }
    return true;
}

// What a set's rules say, whatever the layout of its pools.
std::string Meaning(CQOB& set)
{
    // The counts come first, so that sets of different size differ at the start of the string. The
    // compiled knowledge and the index entries follow the text form, in the order the set holds
    // them.
    std::string s = std::to_string(set.m_nRuleCount) + "|" + std::to_string(set.m_nIndexItemCount) + "|";
    for (size_t i = 0; i < set.m_vecRule.size(); ++i) s += set.GetItem(static_cast<int>(i));
    for (const _tRule& rule : set.m_pRules) s += set.GetKnowledgeStr(rule.knowledge);
    for (const _tQOBIndex& e : set.m_pIndex)
        for (const _tQOBIndexData& p : e.pData)
            s += std::to_string(p.knowledge_index) + "," + std::to_string(p.grid_index) + "," +
                 std::to_string(p.block_index) + "," + std::to_string(p.back_count) + ";";
    return s;
}

// What a set saves loads back as the same rules: saved again it writes the
// same files, and its text form compiles to what it holds.
bool SameRules(CQOB& set, const std::string& sSaved, const std::string& sAgain, std::string& sWhy)
{
    // The second set works in a folder of its own. Saving it again must not overwrite the first
    // files, as those are what it is compared with.
    CQOB back(sAgain.c_str(), 1);
    if (back.Load(sSaved.c_str()) != 1) {
        sWhy = "a saved set does not load";
        return false;
    }
    // Checked before the files, because a difference in the rule list gives a clearer message than
    // a differing file.
    if (std::string(set.GetRuleListId()) != back.GetRuleListId()) {
        sWhy = std::string("rule lists differ: ") + set.GetRuleListId() + " / " + back.GetRuleListId();
        return false;
    }
    const std::string sResaved = sAgain + "/QOB_1.rule";
    // The files are compared only if the second save succeeded.
    if (back.Save(sResaved.c_str()) != 1 || !SameFiles(sSaved, sResaved, sWhy)) {
        sWhy = "saved again: " + sWhy;
        return false;
    }
    // Taken before the set is compiled again, because Org2Knowledge works on the same object.
    const std::string sBefore = Meaning(back);
    // The set is marked as modified first, so that the second reading comes from compiling the
    // text form and not from what Load read.
    back.m_bIsModified = true;
    back.Org2Knowledge();
    const std::string sAfter = Meaning(back);
    if (sAfter != sBefore) {
        size_t n = 0;
        while (n < sBefore.size() && n < sAfter.size() && sBefore[n] == sAfter[n]) ++n;
        // Shows 200 bytes before the first difference and about 100 after it: a difference at 500
        // prints bytes 300 to 599 of both strings. nFrom never passes n, which is within both
        // lengths, so substr can't throw.
        const size_t nFrom = n > 200 ? n - 200 : 0;
        sWhy = "compiled again from its text form, it differs at " + std::to_string(n) + ": ..." +
               sBefore.substr(nFrom, 300) + "\n/ ..." + sAfter.substr(nFrom, 300);
        return false;
    }
    return true;
}

// What an audit set's compiled rules and not-null checks say.
std::string Meaning(const CAudit& audit)
{
    std::string s = std::to_string(audit.m_nAuditRuleCount) + "|";
    for (size_t i = 0; i < audit.m_nAuditRuleCount; ++i) {
        const _tAuditRule* pRule = audit.GetRule(static_cast<int>(i));
        // A null rule ends the list. The count written first still tells such a set from one that
        // really has fewer rules.
        if (!pRule) break;
        s += audit.GetRuleText(*pRule) + "|" + audit.GetArguments(static_cast<int>(i)) + "|" +
             std::string(audit.GetPoolStr(static_cast<int>(pRule->no_id))) + ";";
    }
    for (size_t i = 0; i < audit.NotNullCount(); ++i) {
        // Both values are filled in by GetNotNull, and fresh ones are declared on each pass so
        // that nothing carries over from the check before.
        int nField = 0;
        std::string sError;
        audit.GetNotNull(i, nField, sError);
        s += std::to_string(nField) + ":" + sError + ";";
    }
    return s;
}

// Whether a set imported from these items saves, loads and saves again the same.
bool RoundTrips(const std::vector<Item>& items, const std::string& sSets, const std::string& sAgain)
{
    std::string sXML = "<rules>\n";
    for (const Item& item : items) sXML += ItemXML(item);
    sXML += "</rules>\n";
    CQOB set(sSets.c_str(), 1);
    // The import result is not looked at: whatever it left in the set has to survive the trip.
    set.ImportRuleFromMem(&sXML[0], true);
    std::string sWhy;
    // A set that can't be saved counts as passing, in line with the main loop, which compares only
    // after a successful save.
    return set.Save() != 1 || SameRules(set, sSets + "/QOB_1.rule", sAgain, sWhy);
}

// The fewest items (one left out at a time) that still do not round-trip.
std::string Reduced(std::vector<Item> items, const std::string& sSets, const std::string& sAgain)
{
    // The index moves on only when an item turns out to be needed; after a removal the next item
    // slides into its place. With A, B, C and B alone at fault, A goes, B stays, C goes. Each item
    // is tried once, at the price of an import and save per trial, and the trials write over the
    // files in both folders.
    for (size_t i = 0; i < items.size();) {
        std::vector<Item> fewer = items;
        fewer.erase(fewer.begin() + static_cast<long>(i));
        if (!RoundTrips(fewer, sSets, sAgain)) items = fewer;
        else ++i;
    }
    std::string s;
    for (const Item& item : items) s += ItemXML(item);
    return s;
}

}  // namespace

int main()
{
    const qvtest::FuzzBudget budget = qvtest::FuzzBudgetFromEnv(20261220u);
    const double dSeconds = budget.dSeconds;
    const uint32_t nSeed = budget.nSeed;
    g_bLog = false;
    g_bPunctionCheck = g_bSpellingCheck = false;

    const std::vector<Item> seeds = SeedItems();
    const std::vector<std::string> vecWords = RuleWords(seeds);
    const std::vector<std::string> vecKeys = ItemKeys(seeds);
    // Items and keys are picked from these lists without a further check, so an empty one has to
    // stop the run here.
    if (seeds.empty() || vecKeys.empty()) {
        fprintf(stderr, "no seed rules found under %s\n", qvtest::SourceDir().c_str());
        return 1;
    }
    qvtest::TempDir dir;
    const std::string sSets = dir.File("sets"), sAgain = dir.File("again"), sAudit = dir.File("audit");
    std::filesystem::create_directories(sSets);
    std::filesystem::create_directories(sAudit);
    std::filesystem::create_directories(sAgain);
    std::vector<Document> docs = Documents(dir.Path());
    // The segmenter on a private root whose Data links the generated folder,
    // for some rounds' tagging and the user words e-mail names become.
    std::unique_ptr<qobtest::RealDataRoot> pRoot;
    if (std::filesystem::exists(qvtest::BinaryDir() + "/Data/Configure.xml")) pRoot.reset(new qobtest::RealDataRoot);
    // Start-up is tried only when there is a data root. If it fails, the run goes on with the
    // harness's own tagger.
    const bool bSegmenter = pRoot && SegmenterUse(pRoot->Path().c_str()) == 1;
    CTagger tagger(vecWords);
    CMutator rng(nSeed, vecWords);

    long nRounds = 0, nImported = 0, nScans = 0, nHits = 0, nAudits = 0, nFindings = 0;
    const auto tEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dSeconds));
    CStdoutRedirect quiet;  // scans print a counter per paragraph, traces their tokens
    while (Clock::now() < tEnd) {
        ++nRounds;
        const Clock::time_point tRound = Clock::now();
        tagger.SetSalt(rng.Next(1u << 30));
        const std::vector<Item> items = MutatedItems(rng, seeds);
        std::string sXML = "<rules>\n";
        for (const Item& item : items) sXML += ItemXML(item);
        sXML += "</rules>\n";
        // Edits the whole XML now and then, which can also break the tags between items.
        if (rng.Next(16) == 0) rng.Mutate(sXML);
        // The importer gets a writable buffer, so a copy is kept for the reports and for the audit
        // set's own import.
        const std::string sXMLCopy = sXML;

        // Import, edits through the JSON form, and a save loaded back.
        CQOB set(sSets.c_str(), 1);
        // A refused import is not a failure. The round goes on with whatever the set holds.
        if (set.ImportRuleFromMem(&sXML[0], true) == 1) ++nImported;
        std::string sEdits;  // for the report of a broken rule
        for (uint32_t n = rng.Next(3); n > 0 && !set.m_vecRule.empty(); --n) {
            // The index may be one past the last rule, so each call also meets a position that
            // does not exist.
            const int k = static_cast<int>(rng.Next(static_cast<uint32_t>(set.m_vecRule.size() + 1)));
            std::string sJson = set.GetItem(k);
            rng.MutateSome(sJson, 2);
            const uint32_t nKind = rng.Next(3);
            const int r = nKind == 0 ? set.EditItem(k, sJson.c_str())
                          : nKind == 1 ? set.AddItem(sJson.c_str())
                                       : set.DeleteItem(k);
            sEdits += (nKind == 0 ? "edit " : nKind == 1 ? "add " : "delete ") + std::to_string(k) + " (" +
                      std::to_string(r) + "): " + sJson + "\n";
        }
        if (set.Save() == 1) {
            // A set that fails without JSON edits is reduced to the fewest items. With edits the
            // report carries the whole XML and the list of edits, because the reduction replays
            // only the import.
            std::string sWhy;
            if (!SameRules(set, sSets + "/QOB_1.rule", sAgain, sWhy))
                FuzzBroken(sWhy + " (" + g_sLastErrorMessage.str() + "); rules " +
                       (sEdits.empty() ? "at the fewest " + Reduced(items, sSets, sAgain) : sXMLCopy + "edits:\n" + sEdits));
        }

        // Mutated paragraphs of one document, scanned, then put back.
        Document& d = docs[rng.Next(static_cast<uint32_t>(docs.size()))];
        // Pairs each changed text with its earlier value, in the order of the changes. A paragraph
        // can be picked more than once and then appears here with its intermediate value too.
        std::vector<std::pair<std::string*, std::string>> vecSaved;
        for (uint32_t n = rng.Next(5); n > 0 && !d.vecTexts.empty(); --n) {
            std::string* p = d.vecTexts[rng.Next(static_cast<uint32_t>(d.vecTexts.size()))];
            vecSaved.emplace_back(p, *p);
            if (rng.Next(2)) *p += RandomText(rng, vecWords);
            else rng.MutateSome(*p, 3);
        }
        {
            // The agent points at the set and must not outlive it; the block ends it before the
            // audit part begins.
            CQOBAgent agent(&set);
            // std::cref hands over a reference, so the word set is not copied for each agent.
            // Without the segmenter our own tagger is always set.
            if (!bSegmenter || rng.Next(16)) agent.SetTagger(std::cref(tagger));
            agent.ScanDoc(d.pDoc.get(), static_cast<int>(rng.Next(2)), rng.Next(16) == 0);
            ++nScans;
            nHits += static_cast<long>(agent.m_vecQOBResult.size());
            std::string sOut, sRecord;
            // The output is thrown away. Writing it makes the agent walk every result and value it
            // stored.
            for (const _tQOB_Result& r : agent.m_vecQOBResult) r.WriteXML(sOut);
            for (const _tKeyVal& kv : agent.m_vecSingleKeyVal) agent.KeyVal_WriteXML(kv, sRecord);
            // Asks for one key from the seeds and one made-up name, to cover the lookup that finds
            // nothing.
            for (const std::string& sKey : {rng.Pick(vecKeys), std::string("no_such_key")}) {
                std::string sValue;
                agent.GetKeyValue(sKey.c_str(), sValue);
            }
            const std::string sText = RandomText(rng, vecWords);
            const int nRules = static_cast<int>(set.m_vecRule.size());
            // The last argument is mostly -1, otherwise a number from -1 to the count of rules.
            // With 3 rules that is -1 to 3, where 3 is one past the last index.
            agent.ScanText(sText.c_str(), 7, rng.Next(4) ? 0 : 1, -1,
                           rng.Next(4) ? -1 : static_cast<int>(rng.Next(static_cast<uint32_t>(nRules + 2))) - 1);
            agent.ScanTextMem(sText.c_str(), static_cast<int>(rng.Next(static_cast<uint32_t>(nRules + 2))) - 1);
            if (rng.Next(8) == 0) {
                const std::string sFile = dir.File("lines.txt");
                qvtest::WriteAll(sFile, sText + "\n" + RandomText(rng, vecWords) + "\n");
                agent.ScanTextFile(sFile.c_str(), static_cast<int>(rng.Next(2)), false);
            }
        }

        // Audit expressions over the keys, checked on the same document.
        if (rng.Next(2) == 0) {
            // The audit set has a rule set of its own, filled from the same XML before any
            // expression is added.
            CAudit audit(sAudit.c_str(), 1);
            std::string sImport = sXMLCopy;
            audit.m_pQOB->ImportRuleFromMem(&sImport[0], true);
            const std::vector<std::string> vecItemKeys = ItemKeys(items);
            // Mutation can leave the items without a single key, and picking from an empty list is
            // not allowed, so the seeds' keys step in.
            const std::vector<std::string>& vecUse = vecItemKeys.empty() ? vecKeys : vecItemKeys;
            for (uint32_t n = 1 + rng.Next(4); n > 0; --n) {
                _tAuditRuleOrg org;
                org.no = std::to_string(n);
                org.name = "r" + org.no;
                org.rule = AuditExpression(rng, vecUse);
                // Only a command needs fields: one key, or two joined by ";".
                if (org.rule.rfind("audit_", 0) == 0)
                    org.field = rng.Pick(vecUse) + (rng.Next(2) ? ";" + rng.Pick(vecUse) : "");
                if (rng.Next(3) == 0) org.arguments = rng.Next(2) ? "1.1.1" : "2.3.1;x";
                // The result is ignored, as a mutated expression may well be refused.
                audit.Org2Audit(org);
            }
            for (uint32_t n = rng.Next(3); n > 0 && !audit.m_vecOrg.empty(); --n) {
                // As with the rules, the index can lie one past the end.
                const int k = static_cast<int>(rng.Next(static_cast<uint32_t>(audit.m_vecOrg.size() + 1)));
                std::string sJson = audit.GetItem(k);
                rng.MutateSome(sJson, 2);
                const uint32_t nKind = rng.Next(3);
                if (nKind == 0) audit.EditItem(k, sJson.c_str());
                else if (nKind == 1) audit.AddItem(sJson.c_str());
                else audit.DeleteItem(k);
            }
            // Only a set that was saved is compared. The second one loads from the same folder,
            // and its meaning must equal that of the set in memory.
            if (audit.Save() == 1) {
                CAudit back(sAudit.c_str(), 1);
                if (back.Load() != 1) FuzzBroken("a saved audit set does not load (" + g_sLastErrorMessage.str() + ")");
                else if (Meaning(back) != Meaning(audit))
                    FuzzBroken("an audit set loads back as other rules: " + Meaning(audit) + " / " + Meaning(back));
            }
            // Checks the set in memory, after its edits, on a document whose mutated texts are
            // still in place.
            CAuditAgent agent(&audit);
            agent.m_pQOBAgent->SetTagger(std::cref(tagger));
            CCheckResult findings;
            agent.Check(d.pDoc.get(), &findings, 0, rng.Next(4) ? nullptr : u8"某某研究院", false);
            ++nAudits;
            nFindings += static_cast<long>(findings.m_vecResult.size());
        }
        // Goes backwards because a paragraph may have been changed twice. If "a" became "ab" and
        // then "abc", the saved values are "a" and "ab"; undoing the later one first ends at "a",
        // while the forward order would leave "ab".
        for (auto it = vecSaved.rbegin(); it != vecSaved.rend(); ++it) *it->first = it->second;

        const double dRound = std::chrono::duration<double>(Clock::now() - tRound).count();
        // The time covers the whole round, including a reduction if one was run. The budget is
        // tested only between rounds, so a slow round runs to its end and is then reported.
        if (dRound > 20.0) FuzzBroken("a round took " + std::to_string(dRound) + " s; rules " + sXMLCopy);
    }
    // Released while pRoot still exists, since its folder is what the segmenter was started on.
    if (bSegmenter) SegmenterRelease();
    // Goes to stderr, because the redirection of stdout lasts until main returns.
    fprintf(stderr, "%ld rounds, %ld imported, %ld document scans (%ld hits), %ld audits (%ld findings)%s (seed %u)\n",
            nRounds, nImported, nScans, nHits, nAudits, nFindings, bSegmenter ? ", some tagged by the segmenter" : "",
            nSeed);
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}
