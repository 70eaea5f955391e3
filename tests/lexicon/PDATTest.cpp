/*
 * Checks the dictionary through its whole life: words go into a tree, completion turns the tree
 * into an array of states, and lookups, saving and export work on that array. The saved bytes are
 * compared with those of a second, plain builder kept here, so the placement of states is pinned
 * down exactly and not just the answers to lookups. Other tests cover the three character modes,
 * text import and export, refusal of damaged files, and counting. Words are byte strings in GBK,
 * so lengths and file offsets are in bytes and a Chinese character takes two.
 */
#include "Utility/PDAT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "LexFixture.h"
#include "TestSupport.h"
#include "Utility/Global.h"

namespace {

// The codes are 65536 int32 values, 262144 bytes. The lower bound is at 262144, the item count at
// 262148, and the 12-byte states start here, at 262152. A 4-byte mode follows the last state.
const size_t kHeader = 262144 + 8;  // trie codes, lower bound, item count

// Words get ids from 0 in list order, and a repeated word keeps its first id. Completion has to
// come last, since it ends the adding of words.
std::unique_ptr<CPDAT> Build(const std::vector<std::string>& vecWords, int nMode = 0)
{
    std::unique_ptr<CPDAT> pDict(new CPDAT(nMode));
    for (const std::string& w : vecWords) pDict->AddWord(w.c_str(), false);
    pDict->AddWordComplete();
    return pDict;
}

// The file name is fixed, so a second call with the same folder overwrites the first file. Some
// tests load "dict.pdat" again after this call and depend on that name.
std::string SavedBytes(CPDAT& dict, const qvtest::TempDir& dir)
{
    std::string sFile = dir.File("dict.pdat");
    EXPECT_TRUE(dict.Save(sFile.c_str()));
    return qvtest::ReadAll(sFile);
}

// The placement written out plainly: children found by linear search, the
// work list scanned from its start, every base tried from 1 upwards. Mode 0
// words without tabs or counting only.
std::string ReferenceBytes(const std::vector<std::string>& vecWords)
{
    // A tree node; index 0 is the root. The handle stays -1 unless a word ends at the node, and
    // position is the node's index in the state array, known once its parent has been placed.
    struct Node {
        int code = 0;
        std::vector<int> children;
        int position = 0;
        int handle = -1;
    };
    std::vector<Node> tree(1);
    std::vector<int> freq(65536, 0);
    int nLower = 65536, nUpper = 0, nCount = 0;
    for (const std::string& w : vecWords) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(w.c_str());
        int n = (int)w.size(), node = 0;
        for (int i = 0; i < n;) {
            int code = p[i], k = 1;
            // A byte with the high bit set joins the next one: 中 is D6 D0, giving code 0xD6D0. As
            // the last byte of a word it stands alone, which keeps p[i + 1] inside the word.
            if ((p[i] & 0x80) && i + 1 < n) {
                code = p[i] * 256 + p[i + 1];
                k = 2;
            }
            // Mode 0 ignores ASCII case, so "ABD" shares the path a, b with "abc".
            if (code >= 'A' && code <= 'Z') code += 32;
            i += k;
            // Repeated words count here too. They add no node, but they can change the ranking of
            // the codes and with it the whole layout.
            freq[code]++;
            nLower = std::min(nLower, code);
            nUpper = std::max(nUpper, code);
            int child = -1;
            for (int c : tree[node].children)
                if (tree[c].code == code) child = c;
            if (child < 0) {
                child = (int)tree.size();
                tree.emplace_back();
                tree[child].code = code;
                tree[node].children.push_back(child);
            }
            // The first addition takes the next id. A word met again finds its handle set and
            // leaves nCount as it was.
            if (i >= n && tree[child].handle < 0) tree[child].handle = nCount++;
            node = child;
        }
    }
    std::vector<int32_t> charset(65536, -1);
    // Ranks characters by falling frequency, and on a tie the lower code wins. For the list
    // starting with "abc", a and b occur 4 times, c and 中 twice, and blank, d and 文 once, so they
    // get 0 to 6 in that order. With an empty list nLower exceeds nUpper, best stays -1 and the
    // loop ends at once.
    for (int next = 0;; next++) {
        int best = -1;
        for (int c = nLower; c <= nUpper; c++)
            if (best < 0 || freq[c] > freq[best]) best = c;
        if (best < 0 || freq[best] < 1) break;
        charset[best] = next;
        // A ranked character drops below the unused ones at 0, so it can't be picked again.
        freq[best] = -1;
    }
    std::vector<CPDAT::state> st(1, CPDAT::state{-1, -1, -1});
    int L = 0;
    // Touching a state raises L, even when it is just a probe that fails. The saved lower bound
    // therefore covers states that were tried and left free. Growing the array invalidates earlier
    // references, so each one is used before the next call.
    auto at = [&](int i) -> CPDAT::state& {
        if (i >= (int)st.size()) st.resize(i + 100, CPDAT::state{-1, -1, -1});
        L = std::max(L, i);
        return st[i];
    };
    std::vector<int> work;
    for (int c : tree[0].children) {
        Node& e = tree[c];
        // First characters skip the search for a base: the state index is the character's own
        // rank, and check -2 marks a state without a parent.
        e.position = charset[e.code];
        at(e.position).check = -2;
        if (e.children.empty()) {
            // A leaf points back at itself with a negative base, so a leaf at 7 has base -7. At
            // state 0 this gives 0.
            at(e.position).base = -e.position;
            at(e.position).handle = e.handle;
        }
        work.push_back(c);
    }
    for (;;) {
        // Leaves are complete once their parent is placed, so they leave the list. The order of
        // the others is kept because it decides ties below.
        std::vector<int> kept;
        for (int c : work)
            if (!tree[c].children.empty()) kept.push_back(c);
        work.swap(kept);
        if (work.empty()) break;
        // Nodes with the most children are placed first. The strict comparison takes the earliest
        // of equals.
        size_t sel = 0;
        for (size_t j = 1; j < work.size(); j++)
            if (tree[work[j]].children.size() > tree[work[sel]].children.size()) sel = j;
        Node& e = tree[work[sel]];
        int b = 1;
        for (;; b++) {
            // A word that is also a prefix stores -b. If b were its own position it would read as
            // a leaf and its children would be lost.
            if (e.handle >= 0 && b == e.position) continue;
            bool ok = true;
            for (int c : e.children) {
                // All the children must land on free states, those with base and check both -1.
                // One taken state rejects this base and the next one is tried.
                CPDAT::state& s = at(b + charset[tree[c].code]);
                if (s.base != -1 || s.check != -1) {
                    ok = false;
                    break;
                }
            }
            if (ok) break;
        }
        // The sign tells whether a word ends here, and the size is the base of the children in
        // both cases.
        at(e.position).base = e.handle >= 0 ? -b : b;
        if (e.handle >= 0) at(e.position).handle = e.handle;
        for (int c : e.children) {
            Node& ch = tree[c];
            ch.position = b + charset[ch.code];
            // A child names its parent's state, so a step in a lookup can be checked for belonging
            // to this path.
            at(ch.position).check = e.position;
            if (ch.children.empty()) {
                at(ch.position).base = -ch.position;
                at(ch.position).handle = ch.handle;
            }
        }
        std::vector<int> kids = e.children;
        // The first child takes over its parent's place in the list and the others go to the end.
        // Another order would resolve later ties differently and change the bytes.
        work[sel] = kids[0];
        work.insert(work.end(), kids.begin() + 1, kids.end());
    }
    std::string out(reinterpret_cast<const char*>(charset.data()), 65536 * 4);
    out.append(reinterpret_cast<const char*>(&L), 4);
    out.append(reinterpret_cast<const char*>(&nCount), 4);
    // The array has spare states after growing, so just the L + 1 states up to the lower bound are
    // written. An empty list leaves L at 0 and writes one free state.
    out.append(reinterpret_cast<const char*>(st.data()), 12 * (size_t)(L + 1));
    int32_t nMode = 0;
    out.append(reinterpret_cast<const char*>(&nMode), 4);
    return out;
}

// The seed fixes the words, so a failure can be repeated. Words have 1 to 5 characters, and short
// ones are likely to occur twice, which also exercises repeated additions.
std::vector<std::string> RandomWords(unsigned nSeed, int nWords, int nHanzi = 40)
{
    // A small alphabet of GBK characters and letters, so words share
    // prefixes and nodes have many children.
    std::vector<std::string> alphabet;
    // Walks the GBK rows from B0 A1, 94 characters to a row: i = 95 gives B1 A2.
    for (int i = 0; i < nHanzi; i++) alphabet.push_back(std::string({(char)(0xB0 + i / 94), (char)(0xA1 + i % 94)}));
    for (int i = 0; i < 8; i++) alphabet.push_back(std::string(1, (char)('a' + i)));
    // A capital, so that case folding takes part in the comparison.
    alphabet.push_back("Q");
    std::mt19937 rng(nSeed);
    std::vector<std::string> out;
    for (int w = 0; w < nWords; w++) {
        int nLen = 1 + (int)(rng() % 5);
        std::string s;
        for (int i = 0; i < nLen; i++) s += alphabet[rng() % alphabet.size()];
        out.push_back(s);
    }
    return out;
}

}  // namespace

// Compares whole files, so a change in ranking, tie-breaking or the order of placement fails here
// even if lookups still work. The lists run from empty to 8000 words and include a repeated word,
// prefixes, capitals and a blank.
TEST(PDAT, FastBuildWritesThePlainBuildsBytes)
{
    qvtest::TempDir dir;
    std::vector<std::vector<std::string>> lists = {
        {},
        {"中"},
        {"中国", "中国人民", "人民", "中华", "中华人民共和国", "共和国", "中国"},
        {"abc", "ABD", "ab", "a", "b c", "中文", "中"},
        RandomWords(1, 300),
        RandomWords(7, 3000),
        RandomWords(11, 8000, 300),
    };
    for (const auto& words : lists) {
        std::unique_ptr<CPDAT> pDict = Build(words);
        EXPECT_EQ(SavedBytes(*pDict, dir), ReferenceBytes(words)) << "list of " << words.size();
    }
}

TEST(PDAT, RoundTripFindsEveryWordWithItsId)
{
    qvtest::TempDir dir;
    std::vector<std::string> words = RandomWords(3, 2000);
    CPDAT build(0);
    std::vector<int> ids;
    for (const std::string& w : words) ids.push_back(build.AddWord(w.c_str(), false));
    build.AddWordComplete();
    std::string sFile = dir.File("round.pdat");
    ASSERT_TRUE(build.Save(sFile.c_str()));
    // 262156 is the 262152 bytes before the states plus the 4-byte mode after them.
    EXPECT_EQ(qvtest::ReadAll(sFile).size(), 262156 + 12 * (size_t)(build.GetLowerBound() + 1));

    // Made with mode 1 on purpose: the mode read from the file has to replace it.
    CPDAT loaded(1);
    ASSERT_TRUE(loaded.Load(sFile.c_str()));
    EXPECT_EQ(loaded.GetMode(), 0);
    EXPECT_EQ(loaded.GetItemCount(), build.GetItemCount());
    EXPECT_EQ(loaded.GetLowerBound(), build.GetLowerBound());
    int nMax = -1;
    for (size_t i = 0; i < words.size(); i++) {
        EXPECT_EQ(loaded.Find(words[i].c_str()), ids[i]) << i;
        nMax = std::max(nMax, ids[i]);
    }
    // Ids are dense, first addition wins.
    EXPECT_EQ((unsigned)nMax + 1, loaded.GetItemCount());
}

TEST(PDAT, IdsFollowFirstAddition)
{
    CPDAT dict(0);
    EXPECT_EQ(dict.AddWord("中国", false), 0);
    EXPECT_EQ(dict.AddWord("人民", false), 1);
    EXPECT_EQ(dict.AddWord("中国", false), 0);
    EXPECT_EQ(dict.AddWord("", false), -1);
    // 人 is already on the path of 人民, but a trailing tab gives the word no id, so the count stays
    // at 2.
    EXPECT_EQ(dict.AddWord("人\t", false), -1);  // trailing tab: path only
    EXPECT_EQ(dict.GetItemCount(), 2u);
    // FindWord is asked while the tree still exists, Find after completion has built the states.
    EXPECT_EQ(dict.FindWord("人民"), 1);
    EXPECT_EQ(dict.FindWord("人"), -1);
    // The caller may choose the id, and it need not be the next one: 9 follows 0 and 1.
    EXPECT_EQ(dict.AddWord("x", 9, false), 9);
    EXPECT_EQ(dict.AddWordComplete(), 1);
    // Completing a second time succeeds and leaves the words findable.
    EXPECT_EQ(dict.AddWordComplete(), 1);
    EXPECT_EQ(dict.Find("x"), 9);
    EXPECT_EQ(dict.Find("人"), -1);
    // No tree after completion.
    EXPECT_EQ(dict.AddWord("新词", false), -1);
}

TEST(PDAT, PrefixWordsAreBothFound)
{
    std::unique_ptr<CPDAT> pDict = Build({"中国人民", "中国"});
    EXPECT_EQ(pDict->Find("中国人民"), 0);
    EXPECT_EQ(pDict->Find("中国"), 1);
    EXPECT_EQ(pDict->Find("中国人"), -1);
    EXPECT_EQ(pDict->Find("中"), -1);
    // The shorter word's state has children and a negative base.
    int t1 = pDict->Find((int)0);  // no one-character words
    EXPECT_EQ(t1, -1);
    const CPDAT::state* st = pDict->States();
    bool bFound = false;
    // The lower bound is the last valid index, so the scan includes it. The state with handle 1 is
    // the end of 中国. A base equal to minus its own index would make it a leaf, and 中国人民 could not
    // be reached through it.
    for (int s = 0; s <= pDict->GetLowerBound(); s++)
        if (st[s].handle == 1) {
            EXPECT_LT(st[s].base, 0);
            EXPECT_NE(-st[s].base, s);
            bFound = true;
        }
    EXPECT_TRUE(bFound);
}

TEST(PDAT, OneCharacterDictionary)
{
    std::unique_ptr<CPDAT> pDict = Build({"中"});
    const CPDAT::state* st = pDict->States();
    // The one character has rank 0, so its state is 0, and the leaf base -0 is plain 0. Here a
    // word's base is not negative, which a test for base < 0 alone would miss.
    EXPECT_EQ(pDict->GetLowerBound(), 0);
    EXPECT_EQ(st[0].base, 0);
    EXPECT_EQ(st[0].check, -2);
    EXPECT_EQ(pDict->Find("中"), 0);
    EXPECT_EQ(pDict->Find(0xD6D0), 0);  // GBK 中
    // Neither an id nor the -1 of a failed match, so the check shows that the call wrote it.
    int h = -5;
    EXPECT_EQ(pDict->GetMaxWord("中国", &h), 2);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(pDict->IsEmpty());
    // Emptying must also clear lookups by character code and reset the handle to -1, not just
    // change what IsEmpty returns.
    pDict->SetEmpty();
    EXPECT_TRUE(pDict->IsEmpty());
    EXPECT_EQ(pDict->Find("中"), -1);
    EXPECT_EQ(pDict->Find(0xD6D0), -1);
    EXPECT_EQ(pDict->GetMaxWord("中", &h), 0);
    EXPECT_EQ(h, -1);
}

TEST(PDAT, LookupForms)
{
    std::unique_ptr<CPDAT> pDict = Build({"中国", "new york", "ab"});
    struct Case {
        const char* sText;
        // The ids follow the list above: 中国 0, "new york" 1, "ab" 2. Enclosing quotes and a UTF-8
        // byte order mark are skipped, and a run of blanks, tabs or line ends matches one blank,
        // though no blank at all does not.
        int nId;
    } cases[] = {
        {"中国", 0},
        {"中国人", -1},
        {"\"中国\"", 0},
        {"\xEF\xBB\xBF中国", 0},
        {"new york", 1},
        {"NEW  York", 1},
        {"new\tyork", 1},
        {"new \r\n york", 1},
        {"newyork", -1},
        {"AB", 0 + 2},
        {"", -1},
        {"\"\"", -1},
        {"国", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(pDict->Find(c.sText), c.nId) << c.sText;
    EXPECT_EQ(pDict->Find((const char*)nullptr), -1);
    // The length is in bytes: 4 covers 中国 and leaves out 人.
    EXPECT_EQ(pDict->Find("中国人", 4u), 0);
}

TEST(PDAT, LongestPrefix)
{
    std::unique_ptr<CPDAT> pDict = Build({"中国", "中国人民", "new york"});
    struct Case {
        const char* sText;
        // The length is what was consumed of the text, not the length of the entry: "new  york"
        // with two blanks takes 9 bytes for an 8-byte word. For 中国人很多 the path runs on through 人
        // towards 中国人民, then fails, and the result falls back to the last word passed, 4 bytes
        // long.
        int nLen, nId;
        bool bBlank;
    } cases[] = {
        {"中国人很多", 4, 0, false},
        {"中国人民好", 8, 1, false},
        {"人民", 0, -1, false},
        {"new  york city", 9, 2, true},
        {"", 0, -1, false},
    };
    for (const Case& c : cases) {
        // Both start with values that no case expects together, so a result left unwritten shows
        // up.
        int h = 99;
        bool b = true;
        EXPECT_EQ(pDict->GetMaxWord(c.sText, &h, &b), c.nLen) << c.sText;
        EXPECT_EQ(h, c.nId) << c.sText;
        EXPECT_EQ(b, c.bBlank) << c.sText;
    }
    EXPECT_EQ(pDict->GetMaxWord("中国"), 4);
}

TEST(PDAT, ByteModeKeepsCaseAndSplitsGBK)
{
    // In mode 1 a character is one byte and case counts, so "A" and "a" are two words.
    std::unique_ptr<CPDAT> pDict = Build({"A", "a", "中"}, 1);
    EXPECT_EQ(pDict->Find("A"), 0);
    EXPECT_EQ(pDict->Find("a"), 1);
    EXPECT_EQ(pDict->Find("中"), 2);
    // 中 is two byte characters: its first byte alone is a prefix.
    EXPECT_EQ(pDict->Find("\xD6"), -1);
    // No single byte has the code 0xD6D0, so the lookup that finds 中 in mode 0 fails here.
    EXPECT_EQ(pDict->Find(0xD6D0), -1);
    EXPECT_EQ(pDict->Find('a'), 1);
}

TEST(PDAT, NormalisedModeFoldsFullWidthAndSeparators)
{
    // Mode 2 maps full-width letters, digits and brackets to one form with their ASCII
    // counterparts, so the entry and the two queries below meet on the same path.
    std::unique_ptr<CPDAT> pDict = Build({"（ＡＢ１）", "中国，", "北京、上海"}, 2);
    EXPECT_EQ(pDict->Find("(ab1)"), 0);
    EXPECT_EQ(pDict->Find("【Ab１】"), 0);
    // Trailing separators are trimmed, inner runs dropped.
    EXPECT_EQ(pDict->Find("中国"), 1);
    EXPECT_EQ(pDict->Find("北京上海"), 2);
    int k = 0;
    // The two separators of 2 bytes and the blank are read as one run: 5 bytes consumed and a
    // single code 9, the tab, returned for them. Reading stops before x.
    EXPECT_EQ(pDict->GetCharCode("，、 x", 0, 7, &k), 9);
    EXPECT_EQ(k, 5);
}

TEST(PDAT, ImportNormalisesEntriesAndWritesExport)
{
    qvtest::TempDir dir;
    std::string sList = dir.File("words.txt");
    qvtest::WriteAll(sList,
                     "\xEF\xBB\xBF中国 12 n\n"
                     "\n"
                     "   \n"
                     "[new_york city] 5\n"
                     "hello_world\n"
                     "中_国\n"
                     "plain\n");
    // Entries found in the filter are not added, so "plain" gets no id and the import counts 4.
    CPDAT filter(0);
    filter.AddWord("plain", false);
    filter.AddWordComplete();

    CPDAT dict(0);
    EXPECT_EQ(dict.Import(sList.c_str(), &filter), 4);
    EXPECT_EQ(dict.Find("中国"), 0);
    // The entry keeps its opening bracket and loses the closing one, and its underscore has become
    // a blank.
    EXPECT_EQ(dict.Find("[new york city"), 1);
    EXPECT_EQ(dict.Find("hello world"), 2);
    EXPECT_EQ(dict.Find("中_国"), 3);
    EXPECT_EQ(dict.Find("plain"), -1);
    // The export also lists the filtered entry. Entries with a blank are put in brackets, hence
    // the double one before "new york city".
    EXPECT_EQ(qvtest::ReadAll(sList + "_export.txt"),
              "中国\n[[new york city]\n[hello world]\n中_国\nplain\n");
    EXPECT_EQ(CPDAT(0).Import(dir.File("missing.txt").c_str()), 0);
}

TEST(PDAT, BracketedEntryClosesOnACharacterBoundary)
{
    // The second bytes of 閉 (E9 5D) and 開 (E9 5F) are those of "]" and "_".
    struct Case {
        const char* sLine;
        // Decides how the line is scanned. In [開閉 門] read as bytes, the 5F of 開 turns into a blank
        // and the 5D of 閉 closes the entry, leaving "[\xE9 \xE9". Read as GBK, those bytes belong
        // to their characters and the scan goes on to the real bracket.
        bool bGBK;
        const char* sEntry;
    } cases[] = {
        {"[開閉 門] 3\n", true, "[開閉 門"},
        {"[閉門] 3\n", true, "[閉門"},
        {"[開閉 x\n", true, "[開閉 x\n"},         // no closing bracket
        {"a_開 3\n", true, "a 開"},
        {"[開閉 門] 3\n", false, "[\xE9 \xE9"},  // byte strings: every byte is a character
    };
    std::string sEntry;
    for (const Case& c : cases) {
        EXPECT_TRUE(GetDictListEntry(c.sLine, sEntry, c.bGBK)) << c.sLine;
        EXPECT_EQ(sEntry, c.sEntry) << c.sLine;
    }

    qvtest::TempDir dir;
    const std::string sList = dir.File("list.txt");
    qvtest::WriteAll(sList, "[開閉 門]\n");
    CPDAT dict;
    EXPECT_EQ(dict.Import(sList.c_str()), 1);
    EXPECT_EQ(dict.Find("[開閉 門"), 0);
}

TEST(PDAT, ExportRebuildsEveryWord)
{
    qvtest::TempDir dir;
    std::vector<std::string> words = {"中国", "中国人民", "ABC", "x y", "人"};
    std::unique_ptr<CPDAT> pDict = Build(words);
    std::string sOut = dir.File("export.txt");
    // Words are rebuilt from the states, so capitals come out folded: "ABC" is exported as "abc".
    // Both lists are sorted because the test makes no demand on the order.
    EXPECT_EQ(pDict->Export(sOut.c_str()), 1);
    std::string sText = qvtest::ReadAll(sOut);
    std::vector<std::string> got;
    size_t nFrom = 0;
    for (size_t nEnd; (nEnd = sText.find('\n', nFrom)) != std::string::npos; nFrom = nEnd + 1)
        got.push_back(sText.substr(nFrom, nEnd - nFrom));
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = {"abc", "x y", "中国", "中国人民", "人"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(pDict->Export(dir.File("no/such/dir.txt").c_str()), 0);
}

TEST(PDAT, EmptyDictionarySavesOneFreeState)
{
    qvtest::TempDir dir;
    // A dictionary saved without completion must give the same file as one completed with no
    // words.
    for (bool bComplete : {true, false}) {
        CPDAT dict(0);
        if (bComplete) dict.AddWordComplete();
        std::string sBytes = SavedBytes(dict, dir);
        ASSERT_EQ(sBytes.size(), 262156u + 12);
        // An int32 of -1 is four FF bytes: no character has a code, and the single state is free
        // in all three fields.
        EXPECT_EQ(sBytes.substr(0, 262144), std::string(262144, '\xFF'));
        EXPECT_EQ(sBytes.substr(kHeader, 12), std::string(12, '\xFF'));
        CPDAT loaded(0);
        ASSERT_TRUE(loaded.Load(dir.File("dict.pdat").c_str()));
        EXPECT_TRUE(loaded.IsEmpty());
        EXPECT_EQ(loaded.Find("a"), -1);
        EXPECT_EQ(loaded.GetMaxWord("a"), 0);
    }
}

TEST(PDAT, DamagedFilesAreRefused)
{
    qvtest::TempDir dir;
    std::unique_ptr<CPDAT> pDict = Build({"中国", "中国人民", "人民", "ab"});
    std::string sGood = SavedBytes(*pDict, dir);
    int32_t L = pDict->GetLowerBound();
    struct Case {
        const char* sName;
        // Each damage hits one field: 262144 is the lower bound, 262148 the item count, 4 * 'a'
        // the code of a, kHeader the first state's base with its check 4 bytes on, and the last 4
        // bytes the mode. L + 2 is one more than the L + 1 states. INT32_MIN has its own case
        // because its negation does not fit in an int32.
        std::string sBytes;
    } cases[] = {
        {"empty", ""},
        {"truncated in codes", sGood.substr(0, 1000)},
        {"truncated in states", sGood.substr(0, sGood.size() - 10)},
        {"trailing bytes", sGood + "x"},
        {"huge lower bound", lexfixture::WithInt(sGood, 262144, 0x7FFFFFF0)},
        {"negative lower bound", lexfixture::WithInt(sGood, 262144, -1)},
        {"count above states", lexfixture::WithInt(sGood, 262148, L + 2)},
        {"trie code out of range", lexfixture::WithInt(sGood, 4 * 'a', 70000)},
        {"base out of range", lexfixture::WithInt(sGood, kHeader, L + 1)},
        {"base most negative", lexfixture::WithInt(sGood, kHeader, INT32_MIN)},
        {"check out of range", lexfixture::WithInt(sGood, kHeader + 4, L + 5)},
        {"bad mode", lexfixture::WithInt(sGood, sGood.size() - 4, 7)},
    };
    for (const Case& c : cases) {
        std::string sFile = dir.File("bad.pdat");
        qvtest::WriteAll(sFile, c.sBytes);
        CPDAT dict(0);
        // Loads a good file first, so the check below can tell a refused file from one that was
        // partly taken over.
        ASSERT_TRUE(dict.Load(dir.File("dict.pdat").c_str()));
        // Cleared so that a message from the case before can't satisfy the check.
        g_sLastErrorMessage = "";
        EXPECT_FALSE(dict.Load(sFile.c_str())) << c.sName;
        EXPECT_NE(g_sLastErrorMessage.str().find(sFile), std::string::npos) << c.sName;
        // The dictionary keeps what it had.
        EXPECT_EQ(dict.Find("中国人民"), 1) << c.sName;
    }
    CPDAT dict(0);
    EXPECT_FALSE(dict.Load(dir.File("missing.pdat").c_str()));
    EXPECT_EQ(g_sLastErrorMessage.str(), "Fail read file " + dir.File("missing.pdat"));
    EXPECT_FALSE(dict.Save(dir.File("no/such/dir.pdat").c_str()));
}

TEST(PDAT, CountingStopsAtFilterWords)
{
    CPDAT dict(1);
    // The filter word takes id 0, so the first counted word gets 1.
    EXPECT_EQ(dict.AddFilterWord("的"), 0);
    EXPECT_EQ(dict.AddWord("我们", true), 1);
    EXPECT_EQ(dict.AddWord("我们", true), 1);
    // A filter word returns its id but isn't counted: its record stays at -1.
    EXPECT_EQ(dict.AddWord("的", true), 0);
    // A filter word is a prefix: nothing is added.
    EXPECT_EQ(dict.AddWord("的确", true), -1);
    std::vector<_stTermFreq>& recs = dict.TermFreqs();
    // Records are indexed by id. The refused 的确 left none, and 我们 was added twice, giving 2.
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].freq, -1);
    EXPECT_EQ(recs[1].word, "我们");
    EXPECT_EQ(recs[1].freq, 2);
}
