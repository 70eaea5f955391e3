// Random-mutation harness for the two classifiers' flat interfaces.
//
// The rule classifier: rule files made from the tree's rule set and the test
// fixtures' rules, mutated in the format's own pieces (class names,
// operators, fields, weights, thresholds, counts, ids, nesting, words, stray
// GBK and UTF-8 bytes, truncation), are loaded by classifier_init in every
// encoding the header lists, then texts holding the rules' words are
// classified, explained and classified from files, across init/exit cycles.
// A second engine, loaded from the same file but with another history of
// documents, must give the same classes and details: results may not depend
// on the documents before.
//
// The SVM classifier: instances with odd feature counts take training texts
// and files (empty, huge, stray bytes, odd and duplicate class names), train,
// load and export; between a training and a load the instance's model and
// feature files are mutated (counts, labels, numbers, truncation). Texts are
// classified with every form of the call.
//
// A sanitizer build reports what goes wrong underneath. A result not in the
// form its header gives, a class that was neither defined nor trained, a
// failure without a last error of its own, files or results a failed call
// should have kept, a training's own files that do not load, or more
// features than the instance selects, break a rule: exit status 1. The SVM
// part needs the generated data folder (without it only the rule classifier
// runs, and under CI that fails). Bounded: QV_FUZZ_SECONDS (default 4),
// QV_FUZZ_SEED.

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../../include/LayerSort.h"
#include "Classifier/API/TextParser.h"
#include "LinkedDataRoot.h"
#include "QVClassifier.h"
#include "TestSupport.h"
#include "TextCodes.h"
#include "Utility/CodeTran.h"
#include "Utility/Global.h"
#include "Utility/LexGlobal.h"
#include "Utility/StdoutRedirect.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

using qvtest::FuzzBroken;

// Adds byte-level editing to the seeded random source. Both parts of the harness draw from one
// shared object of this class, so an extra draw anywhere shifts the draws that follow it and a
// given seed then leads to other inputs.
class CMutator : public qvtest::CFuzzRandom {
public:
    using CFuzzRandom::CFuzzRandom;

    // Edits with the given tokens, words and stray bytes.
    void Mutate(std::string& s, const std::vector<std::string>& vecTokens, const std::vector<std::string>& vecWords)
    {
        // The position runs from 0 to the size inclusive, so an insertion can also land at the
        // end. The added 1 also keeps the argument above zero for an empty string.
        const size_t nAt = Next(static_cast<uint32_t>(s.size() + 1));
        // An empty string gets one of the two inserting cases, since there is nothing to flip, cut
        // or copy. Otherwise 0 to 6 pick a case below and 7 goes to the default.
        switch (Next(s.empty() ? 2 : 8)) {
        case 0:
            s.insert(nAt, Pick(vecTokens));
            break;
        case 1:
            if (!vecWords.empty()) s.insert(nAt, Pick(vecWords));
            break;
        case 2:
            // Flips a single bit of one byte. The position may equal the size, where there is no
            // byte to change, hence the test.
            if (nAt < s.size()) s[nAt] = static_cast<char>(s[nAt] ^ (1 << Next(8)));
            break;
        case 3:
            // Removes 1 to 12 bytes. A count that runs past the end is clipped, and erasing at the
            // end itself removes nothing.
            s.erase(nAt, 1 + Next(12));
            break;
        case 4:  // a copy of a piece elsewhere
            s.insert(Next(static_cast<uint32_t>(s.size() + 1)), s.substr(nAt, Next(64)));
            break;
        case 5:
            // The position is never above the size, so this can shorten the string but not pad it.
            s.resize(nAt);
            break;
        case 6:
            // Puts 1 to 4 random bytes, zero bytes included, at one place. The iterator is taken
            // anew on each pass because an insertion may move the string's storage.
            for (uint32_t n = 1 + Next(4); n > 0; --n) s.insert(s.begin() + static_cast<long>(nAt), static_cast<char>(Next(256)));
            break;
        default:
            // Two tokens side by side build sequences a single token cannot, such as "</rule>"
            // followed by a new "<rule id=\"1\">", which ends a rule in the middle and opens
            // another.
            s.insert(nAt, Pick(vecTokens) + Pick(vecTokens));
            break;
        }
    }
};

// ---- the rule classifier ----

struct SubRule {
    // The operator is one string in three parts parted by slashes, as in "AND/TITLE/1": the
    // operator, the field and a count. The value is a list of words parted by blanks.
    std::string sOperator, sValue;
};

// One rule before it is written as XML. Numbers are kept as strings so that values such as "nan",
// "" or "1,5" reach the file exactly as drawn.
struct Rule {
    std::string sClass, sTop, sEffect, sPerfect, sImperfect;
    // These flags say whether the element is written at all, which is a different input from an
    // element written with an empty value. By default a rule has a toprule and an imperfectvsmsim
    // but no perfectvsmsim.
    bool bTop = true, bPerfect = false, bImperfect = true;
    std::vector<SubRule> vecSub;
};

// Returns the text between the first opening tag and the next closing tag of that name. A missing
// tag, an unclosed one and an empty element all give an empty string, so callers cannot tell them
// apart.
std::string Field(const std::string& s, const std::string& sTag)
{
    const size_t nOpen = s.find("<" + sTag + ">");
    if (nOpen == std::string::npos) return "";
    // The 2 stands for the angle brackets: with the tag "classid" found at 0, the value begins at
    // 9.
    const size_t nFrom = nOpen + sTag.size() + 2;
    const size_t nClose = s.find("</" + sTag + ">", nFrom);
    return nClose == std::string::npos ? "" : s.substr(nFrom, nClose - nFrom);
}

// The rules of the tree's rule set (GBK) and of the tests' fixtures.
std::vector<Rule> SeedRules()
{
    std::vector<Rule> vec;
    const std::string s = qvtest::ReadAll(qvtest::SourceDir() + "/Src/Classifier/Rules/debian-reference.xml");
    // The search string begins with the angle bracket and ends in " id=", so it matches neither
    // "<subrule id=" nor "<rules>".
    for (size_t n = s.find("<rule id="); n != std::string::npos; n = s.find("<rule id=", n + 1)) {
        const size_t nEnd = s.find("</rule>", n);
        // A rule without its closing tag ends the scan, and the rules read so far are kept.
        if (nEnd == std::string::npos) break;
        const std::string sRule = s.substr(n, nEnd - n);
        Rule r;
        r.sClass = Field(sRule, "classid");
        r.sTop = Field(sRule, "toprule");
        r.sEffect = Field(sRule, "effectvalue");
        r.sPerfect = Field(sRule, "perfectvsmsim");
        // An absent or empty perfectvsmsim means that the element is not written again. No such
        // test is made for imperfectvsmsim, so a rule without it is written with an empty element.
        r.bPerfect = !r.sPerfect.empty();
        r.sImperfect = Field(sRule, "imperfectvsmsim");
        // Works inside the cut-out rule, so the subrules of the next rule cannot be picked up by
        // this one.
        for (size_t m = sRule.find("<subrule id="); m != std::string::npos; m = sRule.find("<subrule id=", m + 1)) {
            const size_t mEnd = sRule.find("</subrule>", m);
            if (mEnd == std::string::npos) break;
            const std::string sSub = sRule.substr(m, mEnd - m);
            r.vecSub.push_back({Field(sSub, "operator"), Field(sSub, "value")});
        }
        vec.push_back(r);
    }
    // Builds a fixture rule in the same form as the parsed ones. An effect value below 1 also
    // brings a perfectvsmsim of 0.5; among the calls below that applies to the last one, with 0.8.
    const auto add = [&](const char* sClass, const char* sTop, std::vector<SubRule> vecSub, const char* sEffect = "1") {
        Rule r;
        r.sClass = sClass;
        r.sTop = sTop;
        r.sEffect = sEffect;
        r.sImperfect = "0";
        if (std::atof(sEffect) < 1) {
            r.bPerfect = true;
            r.sPerfect = "0.5";
        }
        r.vecSub = std::move(vecSub);
        vec.push_back(r);
    };
    add("sports", "NEAR10", {{"AND/TITLE/1", "football match"}, {"OR/CONTENT/2", "goal score"}});
    add("体育", "OR", {{"OR/TEXT/1", "足球 比赛"}});
    add("财经", "AND", {{"AND/BOARD/1", "财经频道"}, {"OR/CONTENT/1", "股票 基金"}});
    add("作者", "YES", {{"OR/AUTHOR/1", "张三 李四"}});
    add("通道", "AND", {{"OR/DATATYPE/1", "新闻 论坛"}, {"NOT/TITLE/1", "广告"}});
    add("新闻", "NOT", {{"OR/TITLE/1", "新闻 快讯"}, {"AND/CONTENT/2", "广告 推广"}});
    add("编程", "NEAR0", {{"OR/TEXT/1", "gcc make"}, {"OR/TEXT/1", "编译 链接"}, {"NOT/CONTENT/3", "烹饪"}}, "0.8");
    return vec;
}

// The words of the rules' values.
std::vector<std::string> RuleWords(const std::vector<Rule>& rules)
{
    // The set drops duplicates and sorts the words, so the resulting list depends on which words
    // the rules hold and not on the order of the rules.
    std::set<std::string> words;
    for (const Rule& r : rules)
        for (const SubRule& sub : r.vecSub) {
            // Cuts the value at blanks. With "a  b" the second blank yields an empty piece, which
            // is skipped, leaving "a" and "b". Tabs do not part words here, so a word can hold
            // one.
            size_t nFrom = 0;
            while (nFrom < sub.sValue.size()) {
                size_t nEnd = sub.sValue.find(' ', nFrom);
                if (nEnd == std::string::npos) nEnd = sub.sValue.size();
                if (nEnd > nFrom) words.insert(sub.sValue.substr(nFrom, nEnd - nFrom));
                nFrom = nEnd + 1;
            }
        }
    return std::vector<std::string>(words.begin(), words.end());
}

// Pieces of the rule format for the mutator: keywords, separators, tags, stray bytes, and numbers
// at or past the edges of their types, such as 2147483648, one above the largest 32-bit integer.
// The list is built once and handed out by reference.
const std::vector<std::string>& RuleTokens()
{
    static const std::vector<std::string> kTokens = {
        "AND", "OR", "NOT", "YES", "NEAR", "NEAR5", "NEAR-3", "NEAR99999999999", "/", "//", "TITLE", "CONTENT",
        "TEXT", "AUTHOR", "BOARD", "DATATYPE", " ", "  ", "\t", "\n", "\r\n", "<", ">", "</rule>",
        "<rule id=\"0\">", "<rule id=\"1\">", "</subrule>", "<subrule id=\"1\">", "<subrules>", "</subrules>",
        "<value>", "</value>", "<operator>", "</operator>", "<classid>", "</classid>", "<rulenum>2</rulenum>",
        "<subrulenum>1</subrulenum>", "<certainty>0</certainty>", "0", "1", "-1", "0.5", "1e40", "-1e40", "nan",
        "inf", "2147483648", "-2147483649", "99999999999999999999", "\xFF", "\x81", "\xA1", "\xE4\xB8",
        "\xEF\xBB\xBF", "分割符号", "&amp;", "<!-- <rule id=\"1\"> -->", "<?xml version=\"1.0\"?>", "\xE8\xB6\xB3"};
    return kTokens;
}

// A rule set drawn from the seeds and mutated in its pieces, as XML.
std::string RuleFile(CMutator& rng, const std::vector<Rule>& seeds, const std::vector<std::string>& vecWords,
                     const std::vector<std::string>& vecTrained, std::vector<Rule>& rules)
{
    static const std::vector<std::string> kClasses = {"", " ", "a b", "体育\t", "x/y", "RULE1:", "\xFF\xFE",
                                                      "\xE4\xB8\xAD", "分割符号", "新闻", "sports", "A",
                                                      std::string(300, 'c')};
    static const std::vector<std::string> kTops = {"AND", "OR", "NOT", "YES", "NEAR", "NEAR0", "NEAR1", "NEAR20",
                                                   "NEAR-5", "NEARx", "NEAR1e9", "NEAR99999999999999", "NEARNEAR3",
                                                   "and", "", " AND"};
    static const std::vector<std::string> kNumbers = {"1", "0.8", "0", "-1", "0.5", "2", "1e30", "-1e30", "nan",
                                                      "inf", "abc", "", " 1", "0x10", "1,5"};
    static const std::vector<std::string> kOps = {"AND", "OR", "NOT", "YES", "and", ""};
    static const std::vector<std::string> kFields = {"TITLE", "CONTENT", "TEXT", "AUTHOR", "BOARD", "DATATYPE",
                                                     "title", ""};
    static const std::vector<std::string> kFreqs = {"1", "2", "3", "0", "-1", "x", "2147483648", "-2147483649",
                                                    "99999999999", " 2", ""};
    const std::vector<std::string>& kTokens = RuleTokens();

    // The list comes back holding the rules after the edits to their fields but before the edits
    // to the XML text. The caller takes words from it for its documents, so it need not match what
    // the loader finds in a heavily damaged file.
    rules.clear();
    // One file in eight holds the whole seed set in its order. The others hold 1 to 12 rules drawn
    // at random, where one seed can come up more than once and give several rules for one class.
    const bool bAll = rng.Next(8) == 0;
    for (uint32_t n = bAll ? static_cast<uint32_t>(seeds.size()) : 1 + rng.Next(12); n > 0; --n) {
        // The counter runs down while the index runs up: with 7 seeds, n = 7 takes seed 0 and n =
        // 1 takes seed 6.
        Rule r = bAll ? seeds[seeds.size() - n] : rng.Pick(seeds);
        // The name comes from the odd ones or from the trained classes. Giving a rule a name other
        // than its seed's also makes rules with different conditions share a class.
        if (rng.Next(8) == 0) r.sClass = rng.Pick(rng.Next(2) ? kClasses : vecTrained);
        if (rng.Next(16) == 0) rng.Mutate(r.sClass, kTokens, vecWords);
        if (rng.Next(8) == 0) r.sTop = rng.Pick(kTops);
        if (rng.Next(32) == 0) r.bTop = false;
        if (rng.Next(8) == 0) r.sEffect = rng.Pick(kNumbers);
        // Toggles the element, so that a rule without a perfectvsmsim gains one and a rule with
        // one loses it. The number drawn reaches the file only in the first case.
        if (rng.Next(8) == 0) {
            r.bPerfect = !r.bPerfect;
            r.sPerfect = rng.Pick(kNumbers);
        }
        if (rng.Next(16) == 0) r.bImperfect = false;
        if (rng.Next(16) == 0) r.sImperfect = rng.Pick(kNumbers);
        // The test for emptiness comes before the draw because there would be no index to draw
        // from an empty list.
        if (rng.Next(8) == 0 && !r.vecSub.empty()) r.vecSub.erase(r.vecSub.begin() + rng.Next(static_cast<uint32_t>(r.vecSub.size())));
        // Repeats one of the rule's own subrules. When the step above removed the last one, a
        // plain subrule with one word is made instead, since there is nothing to copy.
        if (rng.Next(8) == 0) r.vecSub.push_back(r.vecSub.empty() ? SubRule{"OR/TEXT/1", rng.Pick(vecWords)} : rng.Pick(r.vecSub));
        for (SubRule& sub : r.vecSub) {
            // Rebuilds the operator from three independent parts, giving combinations such as
            // "and/title/0" or "//" that keep the slashes in place while the parts are unknown or
            // empty.
            if (rng.Next(8) == 0)
                sub.sOperator = rng.Pick(kOps) + "/" + rng.Pick(kFields) + "/" + rng.Pick(kFreqs);
            if (rng.Next(16) == 0) rng.Mutate(sub.sOperator, kTokens, vecWords);
            if (rng.Next(6) == 0) {
                std::string sValue;
                for (uint32_t k = 1 + rng.Next(6); k > 0; --k)
                    sValue += rng.Pick(vecWords) + (rng.Next(8) ? " " : rng.Next(2) ? "  " : "\t");
                // Three times in four the new words replace the old value. Otherwise they are
                // appended, which keeps the words the seed rule needed for a match.
                sub.sValue = rng.Next(4) ? sValue : sub.sValue + " " + sValue;
            }
            if (rng.Next(16) == 0) rng.Mutate(sub.sValue, kTokens, vecWords);
            // Clearing comes after the other edits of the value, so an empty value stays empty in
            // the file's rule.
            if (rng.Next(64) == 0) sub.sValue.clear();
        }
        rules.push_back(r);
    }

    static const std::vector<std::string> kCertainty = {"0.6", "0.6", "0.8", "0", "-0.5", "1", "2", "nan", "", "x"};
    std::string s = rng.Next(4) ? "<?xml version=\"1.0\" encoding=\"GBK\"?>\n" : "";
    s += "<classifier>\n<certainty>" + rng.Pick(kCertainty) + "</certainty>\n<rules>\n<rulenum>";
    // Two draws in sixteen give a count that may be wrong. For 0 it is off by at most one, so 5
    // rules are announced as 4, 5 or 6; for 1 it is an odd number or no number. The other draws
    // write the true count.
    const uint32_t nNum = rng.Next(16);
    s += nNum == 0 ? std::to_string(static_cast<int>(rules.size()) + static_cast<int>(rng.Next(3)) - 1)
         : nNum == 1 ? rng.Pick(kFreqs)
                     : std::to_string(rules.size());
    s += "</rulenum>\n";
    for (size_t k = 0; k < rules.size(); ++k) {
        const Rule& r = rules[k];
        // The id is the rule's position from 0. One time in 32 it is drawn from 0 to the number of
        // rules inclusive, which can repeat another rule's id or name one past the last.
        const size_t nId = rng.Next(32) == 0 ? rng.Next(static_cast<uint32_t>(rules.size() + 1)) : k;
        std::string sRule = "<rule id=\"" + std::to_string(nId) + "\">\n\t<classid>" + r.sClass + "</classid>\n";
        if (r.bTop) sRule += "\t<toprule>" + r.sTop + "</toprule>\n";
        sRule += "\t<effectvalue>" + r.sEffect + "</effectvalue>\n";
        if (r.bPerfect) sRule += "\t<perfectvsmsim>" + r.sPerfect + "</perfectvsmsim>\n";
        if (r.bImperfect) sRule += "\t<imperfectvsmsim>" + r.sImperfect + "</imperfectvsmsim>\n";
        // Same scheme as the rule count. The casts to int matter for a rule without subrules: 0 +
        // 0 - 1 gives "-1" rather than a huge unsigned number.
        const uint32_t nSubNum = rng.Next(16);
        sRule += "\t<subrules>\n\t\t<subrulenum>" +
                 (nSubNum == 0 ? std::to_string(static_cast<int>(r.vecSub.size()) + static_cast<int>(rng.Next(3)) - 1)
                  : nSubNum == 1 ? rng.Pick(kFreqs)
                                 : std::to_string(r.vecSub.size())) +
                 "</subrulenum>\n";
        // Subrule ids begin at 1, unlike the rule ids, which begin at 0.
        for (size_t j = 0; j < r.vecSub.size(); ++j)
            sRule += "\t\t<subrule id=\"" + std::to_string(j + 1) + "\">\n\t\t\t<operator>" + r.vecSub[j].sOperator +
                     "</operator>\n\t\t\t<value>" + r.vecSub[j].sValue + "</value>\n\t\t</subrule>\n";
        sRule += "\t</subrules>\n</rule>\n";
        // Edits the finished text of one rule, tags included, so the damage starts inside this
        // rule even if a broken tag then affects how the rest is read.
        if (rng.Next(32) == 0) rng.Mutate(sRule, kTokens, vecWords);
        s += sRule;
    }
    s += "</rules>\n</classifier>\n";
    if (rng.Next(8) == 0)
        for (uint32_t n = 1 + rng.Next(4); n > 0; --n) rng.Mutate(s, kTokens, vecWords);
    // Cuts the file at any point, from nothing left to the whole file, after the other edits.
    if (rng.Next(32) == 0) s.resize(rng.Next(static_cast<uint32_t>(s.size() + 1)));
    return s;
}

// A GBK text of rule words, ASCII runs next to them, line breaks, numbers
// and stray bytes.
std::string RuleText(CMutator& rng, const std::vector<std::string>& vecWords, uint32_t nMost)
{
    static const std::vector<std::string> kBits = {"。", "，", " ", "\n", "\r\n", "a", "x", "1", "2024", "的",
                                                   "我们", "分割符号", "\xFF", "\x81", "\xA1\xA1", "\xE4\xB8\xAD",
                                                   "-", ".", "APT", "apt-get", "\t"};
    std::string s;
    // Joins fewer than nMost pieces, and possibly none, so callers must expect an empty text.
    // Nothing is put between the pieces, which lets rule words touch ASCII letters, digits, stray
    // bytes or each other.
    for (uint32_t n = rng.Next(nMost); n > 0; --n) s += rng.Next(2) ? rng.Pick(vecWords) : rng.Pick(kBits);
    return s;
}

bool IsDigits(const std::string& s, size_t nFrom, size_t nTo)
{
    // An empty or reversed range does not count as a number, so a score like ".5000" is refused.
    // The caller has to keep nTo within the string.
    if (nFrom >= nTo) return false;
    for (size_t i = nFrom; i < nTo; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Whether s from p on reads as entries "<class><tail>" of distinct known
// classes with scores not rising; tail(q) gives the end of the tail that
// begins at q and its score, or npos. Names may hold blanks, tabs or a
// tail's own bytes, so every reading is tried.
template <class Tail>
bool ReadsAsEntries(const std::string& s, size_t p, const std::set<std::string>& setClasses,
                    std::set<std::string>& setSeen, double dLast, const Tail& tail)
{
    // Success means that the entries used up the whole string, so an empty string is in form too.
    if (p == s.size()) return true;
    for (const std::string& c : setClasses) {
        // Each class may be read once. This checks that the entries are distinct and also limits
        // the depth of the recursion to the number of classes.
        if (setSeen.count(c) || s.compare(p, c.size(), c) != 0) continue;
        double dScore = 0;
        const size_t q = tail(p + c.size(), dScore);
        // Equal scores are allowed and a rising one is not. The last score is passed down, so each
        // entry is compared with the one before it.
        if (q == std::string::npos || dScore > dLast) continue;
        // The class is taken out again after the attempt so that the next candidate starts from
        // the same state. With classes "A" and "A<tab>B" and the text "A<tab>B<tab>", reading "A"
        // first leaves "B<tab>", which no class fits; "A" is undone and the longer name reads it
        // all.
        setSeen.insert(c);
        const bool bRead = ReadsAsEntries(s, q, setClasses, setSeen, dScore, tail);
        setSeen.erase(c);
        if (bRead) return true;
    }
    return false;
}

// Whether a class list (GBK) is a run of defined classes in the form of its
// result type, distinct and best first.
bool ClassListInForm(const std::string& s, int nResultType, const std::set<std::string>& setClasses)
{
    // A result type other than 0 and 1 has to give an empty list.
    if (nResultType != 0 && nResultType != 1) return s.empty();
    // " <score with four decimals>" for type 1, then a tab.
    const auto tail = [&](size_t q, double& dScore) -> size_t {
        if (nResultType == 1) {
            if (q >= s.size() || s[q] != ' ') return std::string::npos;
            const size_t nTab = s.find('\t', q + 1);
            if (nTab == std::string::npos) return std::string::npos;
            // Steps over a minus sign and then wants digits, a point and exactly four decimals. In
            // " 0.8123<tab>" with q = 0 the point is at 2 and the tab at 7, and 7 - 2 = 5 counts
            // the point and its decimals.
            const size_t nFrom = s[q + 1] == '-' ? q + 2 : q + 1, nDot = s.find('.', nFrom);
            if (nDot == std::string::npos || nDot > nTab || !IsDigits(s, nFrom, nDot) || !IsDigits(s, nDot + 1, nTab) ||
                nTab - nDot != 5)
                return std::string::npos;
            dScore = std::atof(s.c_str() + q + 1);
            q = nTab;
        }
        // For type 0 the tail is the tab alone and the score stays 0, so the entries are checked
        // for known and distinct names but their order cannot be judged.
        return q < s.size() && s[q] == '\t' ? q + 1 : std::string::npos;
    };
    std::set<std::string> setSeen;
    return ReadsAsEntries(s, 0, setClasses, setSeen, HUGE_VAL, tail);
}

// The classes of a class list (type 0 form) in order.
std::vector<std::string> ClassesOf(const std::string& s, const std::set<std::string>& setClasses)
{
    std::vector<std::string> vec;
    // A tab within a name would make the cut ambiguous, so the list comes back empty and the
    // caller then demands no details for the classes found.
    for (const std::string& c : setClasses)
        if (c.find('\t') != std::string::npos) return vec;  // no one reading
    size_t p = 0;
    while (p < s.size()) {
        bool bFound = false;
        // No name holds a tab here, so a name directly followed by one can match in a single way,
        // whichever class is tried first. A position that fits no class ends the loop with the
        // classes read so far.
        for (const std::string& c : setClasses)
            if (s.compare(p, c.size(), c) == 0 && p + c.size() < s.size() && s[p + c.size()] == '\t') {
                vec.push_back(c);
                p += c.size() + 1;
                bFound = true;
                break;
            }
        if (!bFound) break;
    }
    return vec;
}

// Whether a detail (GBK) is empty or lists rules of its class, one
// "RULE<id>:" line each, in lines that end with a line feed.
bool DetailInForm(const std::string& s, const std::string& sClass, const std::vector<_stRule>& vecRule, std::string& sWhy)
{
    if (s.empty()) return true;
    if (s.compare(0, 4, "RULE") != 0 || s.back() != '\n') {
        sWhy = "a detail that does not begin with RULE or end with a line feed";
        return false;
    }
    // The first heading starts at 0, and later ones are found by the line feed before them. That
    // is why the id starts 4 bytes on for the first and 5 bytes on for the others.
    for (size_t p = 0; p != std::string::npos && p < s.size(); p = s.find("\nRULE", p)) {
        const size_t nFrom = p == 0 ? 4 : p + 5;
        const size_t nColon = s.find(":\n", nFrom);
        if (nColon == std::string::npos || !IsDigits(s, nFrom, nColon)) {
            if (p == 0) {
                sWhy = "a detail whose first line is not RULE<id>:";
                return false;
            }
            // A later line that begins with RULE but does not go on as digits and a colon is taken
            // as part of a rule's text, not as an error. The search moves on behind it, so the
            // loop always advances.
            p = nFrom;
            continue;
        }
        // The id is used as an index into the loaded rules, so its range is tested before the
        // class is looked up. A number too large for the type becomes the largest value and fails
        // that range test.
        const size_t nRule = std::strtoul(s.c_str() + nFrom, nullptr, 10);
        if (nRule >= vecRule.size() || vecRule[nRule].sClassID != sClass) {
            sWhy = "a detail names rule " + std::to_string(nRule) + " of another class";
            return false;
        }
        p = nColon;
    }
    return true;
}

// The host form of a GBK text and what the library reads from it, through
// the code tables classifier_init loaded.
std::string ToHost(const std::string& sGBK)
{
    // Without a translator the text passes unchanged, which lets the comparisons below be written
    // the same way with and without a conversion.
    if (!g_pCodeTranslator) return sGBK;
    std::string s;
    g_pCodeTranslator->GBKToCode(sGBK.c_str(), s);
    return s;
}

// Used together with ToHost as a round trip. Characters the host encoding cannot hold may change
// on the way, so the reference engine must be fed the result of the trip and not the original
// text.
std::string FromHost(const std::string& sHost)
{
    if (!g_pCodeTranslator) return sHost;
    std::string s;
    g_pCodeTranslator->CodeToGBK(sHost.c_str(), s);
    return s;
}

struct RuleStats {
    long nRounds = 0, nLoaded = 0, nDocs = 0, nClassed = 0;
};

// Runs the engine behind the classifier_ functions against a separate CTextParser. Both load one
// file and get the same documents to compare, while the reference also sees extra ones. The loaded
// file, its classes and the encoding stay in place across rounds until a new file is drawn.
class CRuleRounds {
public:
    CRuleRounds(const std::string& sRoot, bool bTables, CMutator& rng)
        : m_sRoot(sRoot), m_bTables(bTables), m_rng(rng), m_seeds(SeedRules()), m_words(RuleWords(m_seeds))
    {
        fs::create_directories(sRoot + "/DataFile");
        m_sClassList = qvtest::ReadAll(qvtest::SourceDir() + "/Src/Classifier/Rules/data_Class.txt");
        // Reading starts after the first line feed, so the first line of the list is not taken as
        // a class. Carriage returns and blanks at the end of a name are cut off, and empty lines
        // are skipped.
        for (size_t n = m_sClassList.find('\n'); n != std::string::npos; n = m_sClassList.find('\n', n + 1)) {
            const size_t nEnd = m_sClassList.find('\n', n + 1);
            std::string sName = m_sClassList.substr(n + 1, nEnd == std::string::npos ? std::string::npos : nEnd - n - 1);
            while (!sName.empty() && (sName.back() == '\r' || sName.back() == ' ')) sName.pop_back();
            if (!sName.empty()) m_trained.push_back(sName);
        }
        // These names also occur in the seed rules, so rules and trained classes overlap. They
        // also keep the list from being empty, as names are drawn from it.
        for (const char* s : {"sports", "体育", "编程"}) m_trained.push_back(s);
    }
    bool Usable() const { return !m_seeds.empty() && !m_words.empty(); }
    const RuleStats& Stats() const { return m_stats; }

    void Round();

private:
    void Classify(const std::string& sTitle, const std::string& sContent, int nType, _stDoc* pFields);
    // Records a broken rule together with the encoding and the start of the rule file, which is
    // what is needed to reproduce it. It does not end the round; callers return themselves where
    // going on makes no sense.
    bool Fail(const std::string& sWhat)
    {
        FuzzBroken(sWhat + "\nencoding " + std::to_string(m_nEncoding) + ", rules:\n" + ToPrintable(m_sXml.substr(0, 3000)));
        return false;
    }
    static std::string ToPrintable(const std::string& s)
    {
        std::string sOut;
        for (unsigned char c : s) {
            char b[8];
            // Control bytes other than line feeds and tabs are shown as \x and two hex digits.
            // Bytes from 0x80 up are left alone, so text in other encodings stays as it was.
            if (c < 0x20 && c != '\n' && c != '\t') {
                snprintf(b, sizeof b, "\\x%02X", c);
                sOut += b;
            } else {
                sOut += static_cast<char>(c);
            }
        }
        return sOut;
    }

    std::string m_sRoot;
    // Whether the root folder has the code tables. Without them the encodings 1 to 5 are not
    // tried.
    bool m_bTables;
    CMutator& m_rng;
    std::vector<Rule> m_seeds;
    // Built from m_seeds, so it has to stay declared after it: members are initialized in the
    // order of their declaration.
    std::vector<std::string> m_words;
    std::vector<std::string> m_fileWords;
    std::vector<std::string> m_trained;
    std::string m_sClassList;
    std::string m_sXml;
    // False after an exit or a failed start, which makes the next round write and load a new file
    // before it classifies anything.
    bool m_bReady = false;
    int m_nEncoding = 0;
    // Taken from the rules the library loaded and not from those written, because mutations of the
    // XML can change or drop class names.
    std::set<std::string> m_setClasses;  // GBK
    std::unique_ptr<CTextParser> m_pReference;
    RuleStats m_stats;
    // Numbers the names of files that do not exist, so that each forced error has a text of its
    // own.
    long m_nMarker = 0;
};

void CRuleRounds::Round()
{
    ++m_stats.nRounds;
    // Now and then a new rule file (and trained-class list), an exit, or a
    // start without code tables.
    if (!m_bReady || m_rng.Next(6) == 0) {
        if (m_rng.Next(8) == 0) {
            classifier_exit();
            m_bReady = false;
            // The exec and detail calls are dereferenced, so after an exit they must still return
            // a pointer to an empty string. The file call reports its failure with a null pointer
            // instead.
            if (*classifier_exec("a", "b", 1) || classifier_execFile((m_sRoot + "/rules.xml").c_str(), 0) ||
                *classifier_detail("a"))
                Fail("an answer after classifier_exit");
        }
        // Starts from the original list each time, so mutations do not pile up from one file to
        // the next.
        std::string sList = m_sClassList;
        if (m_rng.Next(8) == 0) {
            static const std::vector<std::string> kBits = {"\r\n", "\n", " ", "", "\xFF", "体育", "sports"};
            for (uint32_t n = 1 + m_rng.Next(3); n > 0; --n) m_rng.Mutate(sList, kBits, m_trained);
        }
        qvtest::WriteAll(m_sRoot + "/DataFile/data_Class.txt", sList);

        static const int kEncodings[] = {0, 1, 2, 3, 4, 5, 6, -1};
        m_nEncoding = kEncodings[m_rng.Next(8)];
        // Falls back to encoding 0 when the tables are not there. 6 and -1 are still tried in that
        // case.
        if (!m_bTables && m_nEncoding >= 1 && m_nEncoding <= 5) m_nEncoding = 0;
        std::vector<Rule> used;
        m_sXml = RuleFile(m_rng, m_seeds, m_words, m_trained, used);
        // Texts mostly of the file's own words.
        m_fileWords = RuleWords(used);
        // A rule file whose values were all cleared has no words, and drawing needs a list that is
        // not empty.
        if (m_fileWords.empty()) m_fileWords = m_words;
        const bool bChineseName = m_rng.Next(8) == 0;
        const std::string sFile = m_sRoot + (bChineseName ? "/规则.xml" : "/rules.xml");
        qvtest::WriteAll(sFile, m_sXml);

        // A failed start first, so that the error of the next failure is its own.
        const std::string sMarker = m_sRoot + "/marker" + std::to_string(++m_nMarker) + ".xml";
        // The file does not exist, so this start must fail and leave a message with the marker's
        // unique name. If a later failure still shows that message, it set none of its own. The
        // two blanks in the expected text are part of the library's message.
        classifier_init(sMarker.c_str(), m_sRoot.c_str(), 0);
        if (classifier_GetLastErrorMsg() != "Cannot open  file " + sMarker) Fail("no error for a missing rule file");
        if (m_bTables && m_rng.Next(32) == 0) {
            // Code tables from a folder without them.
            const std::string sEmpty = m_sRoot + "/DataFile";
            // This folder holds the class list but no code tables, so a start in one of the
            // encodings 1 to 5 must fail, and with another message than the marker's.
            if (classifier_init(sFile.c_str(), sEmpty.c_str(), 1 + static_cast<int>(m_rng.Next(5))) ||
                classifier_GetLastErrorMsg() == "Cannot open  file " + sMarker)
                Fail("a start without code tables that did not fail with its own error");
        }
        // A GBK file name as a UTF-8 host writes it, now and then.
        const bool bUtf8 = m_nEncoding == 1 || m_nEncoding == 4 || m_nEncoding == 5;
        const std::string sHostName = bChineseName && bUtf8 && m_rng.Next(2) ? qvtest::Utf8(sFile) : sFile;
        m_bReady = classifier_init(sHostName.c_str(), m_sRoot.c_str(), m_nEncoding);
        // Read before the reference engine loads the same file, so that the message is the one
        // left by this start.
        const std::string sError = classifier_GetLastErrorMsg();
        // A new parser for each file, so the reference starts without any earlier documents. It
        // gets the plain file name even where the library was given the UTF-8 form.
        m_pReference.reset(new CTextParser);
        const bool bReference = m_pReference->fn_bInit(m_sRoot.c_str(), sFile.c_str());
        if (!m_bReady) {
            // A file that cannot be opened is the one reason accepted for a failed start. Damaged
            // rules must therefore still load, in whatever part can be read, and not be refused.
            if (sError != "Cannot open  file " + sHostName)
                Fail("a failed start with the error \"" + sError + "\"");
            if (*classifier_exec("a", "b", 1) || *classifier_detail("a")) Fail("an answer after a failed start");
        }
        if (bReference != m_bReady) Fail("two loads of one rule file disagree");
        if (!m_bReady) return;
        ++m_stats.nLoaded;
        m_setClasses.clear();
        for (const _stRule& r : gcTParser.m_vecRule) m_setClasses.insert(r.sClassID);
    }

    if (m_rng.Next(16) == 0) {
        static const float kThresh[] = {0.0f, -1.0f, 0.5f, 1e-30f, 1e30f, NAN, INFINITY, 1.0f};
        const float f = kThresh[m_rng.Next(8)];
        // The call reaches the library's engine alone, so the reference's rules are set by hand to
        // keep the two equal. The test f > 0 has to match what the call accepts: 0, -1 and NaN
        // change nothing here, while 1e-30 and infinity are stored.
        classifier_setsimthresh(f);
        if (f > 0)
            for (_stRule& r : m_pReference->m_vecRule) r.fPerfectVSMSim = f;
    }

    for (uint32_t n = 1 + m_rng.Next(6); n > 0; --n) {
        // Three texts in four use the words of the loaded file, which makes matches likely. The
        // others draw from all seed words, many of which may not occur in the file.
        const std::string sTitle = RuleText(m_rng, m_rng.Next(4) ? m_fileWords : m_words, 6);
        std::string sContent = RuleText(m_rng, m_rng.Next(4) ? m_fileWords : m_words, m_rng.Next(4) ? 30 : 300);
        // One document in 256 grows to at least 1 MiB. The line feed added on each pass makes the
        // loop end even when RuleText returns nothing.
        if (m_rng.Next(256) == 0)
            while (sContent.size() < (1u << 20)) sContent += RuleText(m_rng, m_rng.Next(4) ? m_fileWords : m_words, 300) + "\n";
        // Types 0 and 1 come up twice as often as 2 and -1, for which the list must be empty.
        static const int kTypes[] = {0, 1, 1, 0, 2, -1};
        const int nType = kTypes[m_rng.Next(6)];
        if (m_rng.Next(6) == 0) {
            static const std::vector<std::string> kValues = {"张三", "财经频道", "新闻", "论坛", "", "李四 ", "\xFF"};
            _stDoc fields;
            fields.sAuthor = m_rng.Pick(kValues);
            fields.sBoard = m_rng.Pick(kValues);
            fields.sDataType = m_rng.Pick(kValues);
            Classify(sTitle, sContent, nType, &fields);
        } else {
            Classify(sTitle, sContent, nType, nullptr);
        }
        // The reference sees only some of the documents, so its history differs.
        if (m_rng.Next(3) == 0) {
            // The library never sees this document. If an engine carried anything over from one
            // document to the next, the two would differ at a later comparison.
            _stDoc other;
            other.sContent = RuleText(m_rng, m_rng.Next(4) ? m_fileWords : m_words, 20);
            m_pReference->fn_bClassify(other, 1);
        }
    }

    if (m_rng.Next(4) == 0) {
        // Files: missing, empty, and with a text of rule words.
        const std::string sName = m_sRoot + "/doc.txt";
        // Kind 0 leaves the file missing, 1 makes it empty, and 2 and 3 write a text. The old file
        // is removed first so that a missing file really is missing.
        const uint32_t nKind = m_rng.Next(4);
        std::remove(sName.c_str());
        if (nKind == 1) qvtest::WriteAll(sName, "");
        const std::string sGBK = RuleText(m_rng, m_rng.Next(4) ? m_fileWords : m_words, 40);
        const std::string sHost = ToHost(sGBK);
        if (nKind >= 2) qvtest::WriteAll(sName, sHost);
        const int nType = static_cast<int>(m_rng.Next(2));
        const char* s = classifier_execFile(sName.c_str(), nType);
        // The drawn text can be empty for kinds 2 and 3 as well, and then the file counts as
        // empty: a null pointer and the read error are expected.
        if (nKind < 2 || sHost.empty()) {
            if (s) Fail("a text for a file without one");
            else if (classifier_GetLastErrorMsg() != "Failed read file " + sName)
                Fail(std::string("a failed file read with the error \"") + classifier_GetLastErrorMsg() + "\"");
        } else if (!s) {
            Fail("no text for a file of " + std::to_string(sHost.size()) + " bytes");
        } else {
            // The library uses the file's name as the title of the document. The reference must
            // get the same title, or rules on the title could give another result.
            _stDoc doc;
            doc.sTitle = FromHost(sName);
            doc.sContent = FromHost(sHost);
            m_pReference->fn_bClassify(doc, nType);
            if (s != ToHost(m_pReference->m_sResult))
                Fail("a file classified as " + std::string(s) + " and its text as " + m_pReference->m_sResult);
        }
    }
}

void CRuleRounds::Classify(const std::string& sTitle, const std::string& sContent, int nType, _stDoc* pFields)
{
    ++m_stats.nDocs;
    // Half the time host texts straight from GBK bytes, whatever the encoding.
    const bool bRaw = m_rng.Next(8) == 0;
    // A raw text skips the conversion, so the library gets bytes that need not be valid in the
    // encoding it was started with. FromHost below still models how it reads them.
    const std::string sHostTitle = bRaw ? sTitle : ToHost(sTitle), sHostContent = bRaw ? sContent : ToHost(sContent);
    const char* sResult = nullptr;
    bool bNullTitle = false;
    _stDoc doc;
    if (pFields) {
        _stDoc host;
        host.sTitle = sHostTitle;
        host.sContent = sHostContent;
        host.sAuthor = ToHost(pFields->sAuthor);
        host.sBoard = ToHost(pFields->sBoard);
        host.sDataType = ToHost(pFields->sDataType);
        sResult = classifier_exec1(&host, nType);
        doc.sAuthor = FromHost(host.sAuthor);
        doc.sBoard = FromHost(host.sBoard);
        doc.sDataType = FromHost(host.sDataType);
    } else {
        // A null title has to act like an empty one, which is what the reference is given further
        // down.
        bNullTitle = m_rng.Next(32) == 0;
        sResult = classifier_exec(bNullTitle ? nullptr : sHostTitle.c_str(), sHostContent.c_str(), nType);
    }
    if (!sResult) {
        Fail("a null class list");
        return;
    }
    // The reference works on what the library reads after its own conversion. Giving it the
    // original GBK text would report a difference for each character lost on the way.
    doc.sTitle = bNullTitle ? "" : FromHost(sHostTitle);
    doc.sContent = FromHost(sHostContent);
    m_pReference->fn_bClassify(doc, nType);
    const std::string sGBK = m_pReference->m_sResult;
    if (sResult != ToHost(sGBK)) {
        Fail("the class list depends on the documents before: \"" + std::string(sResult) + "\" / \"" +
             ToHost(sGBK) + "\"\ntitle: " + ToPrintable(sTitle) + "\ncontent: " + ToPrintable(sContent.substr(0, 500)));
        return;
    }
    std::string sWhy;
    // The two lists agree at this point, so checking the form of the reference's GBK text covers
    // both.
    if (!ClassListInForm(sGBK, nType, m_setClasses)) {
        Fail("a class list not in its form: \"" + ToPrintable(sGBK) + "\"");
        return;
    }
    if (!sGBK.empty()) ++m_stats.nClassed;

    // Details of the classes found, of another defined class and of a stranger.
    std::vector<std::string> vecAsk = nType == 0 ? ClassesOf(sGBK, m_setClasses) : std::vector<std::string>();
    // The first nFound names come from the result and must have a detail. The names added after
    // them may have none.
    const size_t nFound = vecAsk.size();
    if (!m_setClasses.empty()) {
        auto it = m_setClasses.begin();
        std::advance(it, m_rng.Next(static_cast<uint32_t>(m_setClasses.size())));
        vecAsk.push_back(*it);
    }
    // An empty name or at most one piece of text, which usually is no class of the file but may
    // happen to be one.
    vecAsk.push_back(m_rng.Next(2) ? "" : RuleText(m_rng, m_rng.Next(4) ? m_fileWords : m_words, 2));
    // A detail is asked for by class name alone and belongs to the document classified last. Both
    // engines have just had the same one, so no other document may be classified between the
    // result and this loop.
    for (size_t i = 0; i < vecAsk.size(); ++i) {
        const std::string& sClass = vecAsk[i];
        const char* sDetail = classifier_detail(ToHost(sClass).c_str());
        if (!sDetail) {
            Fail("a null detail");
            return;
        }
        // The name takes the same round trip as the one given to the library, so that both engines
        // look for the same class.
        m_pReference->fn_vGetDetail(FromHost(ToHost(sClass)));
        const std::string sRef = m_pReference->m_sDetail;
        if (sDetail != ToHost(sRef)) {
            Fail("the detail of " + sClass + " depends on the documents before:\n" + sDetail + "\n/\n" + ToHost(sRef));
            return;
        }
        if (!DetailInForm(sRef, FromHost(ToHost(sClass)), m_pReference->m_vecRule, sWhy)) {
            Fail(sWhy + ": " + ToPrintable(sRef));
            return;
        }
        // (A name the host's encoding cannot hold does not come back as itself.)
        if (i < nFound && sRef.empty() && FromHost(ToHost(sClass)) == sClass) {
            Fail("no detail for the class " + sClass + " of the result " + sGBK);
            return;
        }
    }
}

// ---- the SVM classifier ----

// What a channel's files hold: the classes trained into them.
struct ChannelFiles {
    std::set<std::string> setClasses;
    bool bTrained = false;
};

// The harness's own record of what one library instance should be able to do. Each call's outcome
// is checked against it, so it has to be updated after each call that changes the instance.
struct Instance {
    int nHandle = -1;
    bool bLive = true;
    bool bClosed = false;        // trained or loaded: no more texts
    // The classes of texts the library accepted. Refused texts are not counted, so this is what a
    // training can know.
    std::set<std::string> setAdded;
    bool bLoaded = false;
    // Turned off when a mutation may have altered the class names. The results are then still
    // checked for a leading winner and a least length, but not for known names.
    bool bTrusted = true;        // the loaded class names are those trained
    std::set<std::string> setLoaded;
    std::string sMutation;       // what was done to the loaded files
    int nFeatures = 1000;        // the most features it selects
    // Set by a training and cleared by a load, since loaded features come from files that may have
    // been mutated. Only while it is set can an export be held to nFeatures.
    bool bOwnFeatures = false;   // its features are those it selected
};

struct SvmStats {
    long nRounds = 0, nStarts = 0, nTrained = 0, nLoads = 0, nMutatedLoads = 0, nAccepted = 0, nClassified = 0;
};

// Votes "name/%.2f##" of known classes, most first.
bool VotesInForm(const std::string& s, const std::set<std::string>& setClasses)
{
    // Wants a slash, digits, a point, two decimals and "##", with a number above zero. In
    // "A/12.00##" the point is at 4 and the marks at 7, and 7 - 4 = 3 counts the point and its
    // decimals. Names such as "A/1.00##" hold these bytes themselves, so the caller tries each
    // reading.
    const auto tail = [&](size_t q, double& dVotes) -> size_t {
        if (q >= s.size() || s[q] != '/') return std::string::npos;
        const size_t nEnd = s.find("##", q + 1), nDot = s.find('.', q + 1);
        if (nEnd == std::string::npos || nDot == std::string::npos || nDot > nEnd || !IsDigits(s, q + 1, nDot) ||
            nEnd - nDot != 3 || !IsDigits(s, nDot + 1, nEnd))
            return std::string::npos;
        dVotes = std::atof(s.c_str() + q + 1);
        return dVotes > 0 ? nEnd + 2 : std::string::npos;
    };
    std::set<std::string> setSeen;
    return ReadsAsEntries(s, 0, setClasses, setSeen, HUGE_VAL, tail);
}

// Drives the LayerSort interface through starts, trainings, loads and classifications. The
// instance list mirrors the handles the library gave out, and a handle's number is also the number
// of the channel whose files it writes and reads.
class CSvmRounds {
public:
    CSvmRounds(const std::string& sRoot, CMutator& rng) : m_sRoot(sRoot), m_sFolder(sRoot + "/Data/LayerSort/"), m_rng(rng)
    {
    }
    ~CSvmRounds()
    {
        if (m_bStarted) LayerSort_Exit();
    }
    const SvmStats& Stats() const { return m_stats; }
    void Round();

private:
    bool Start();
    std::string Text(uint32_t nClass, uint32_t nWords);
    std::string Host(const std::string& sGBK) const;
    void Classify(Instance& inst);
    void MutateFiles(int nChannel, bool& bClassFiles);
    // A last error of a failed call must be its own: a marker error before it.
    std::string Marker()
    {
        // Deletes a handle between -1000 and -100999, which cannot exist, to leave a known error
        // behind. The text is returned as a copy, so the failing call under test cannot change it.
        const int n = -1000 - static_cast<int>(++m_nMarker % 100000);
        LayerSort_DeleteInstance(n);
        return LayerSort_GetLastErrorMsg();
    }
    void CheckFailure(const std::string& sMarker, const std::string& sCall)
    {
        // Has to run right after the failed call, before another library call can set the error
        // anew.
        const std::string sError = LayerSort_GetLastErrorMsg();
        if (sError.empty() || sError == sMarker) FuzzBroken(sCall + " failed without an error of its own");
    }
    std::string ChannelFile(int nChannel, const char* sName) const
    {
        return m_sFolder + "Channel" + std::to_string(nChannel) + "_" + sName;
    }
    std::vector<std::string> ChannelFileNames(int nChannel) const
    {
        // The order matters: MutateFiles goes by these positions, with the model at 0, the class
        // files at 1 and 2 and the feature selection at 3. Saving and restoring the files rely on
        // the same order.
        std::vector<std::string> vec;
        for (const char* s : {"LayerSort_model.dat", "LayerSort_class.pdat", "LayerSort_class.wordlist",
                              "LayerSort_class.features.sel", "LayerSort_class.features.pdat",
                              "LayerSort_class.features.wordlist"})
            vec.push_back(ChannelFile(nChannel, s));
        return vec;
    }
    std::string Snapshot(int nChannel) const
    {
        // Joins the names and contents of the channel's files into one string, so that a single
        // comparison shows whether a failed training touched them.
        std::string s;
        for (const std::string& sFile : ChannelFileNames(nChannel)) {
            s += sFile + "\n";
            if (fs::exists(sFile)) s += qvtest::ReadAll(sFile);
        }
        return s;
    }

    std::string m_sRoot, m_sFolder;
    CMutator& m_rng;
    bool m_bStarted = false;
    int m_nEncoding = 0;
    // A handle is the index into this list. Deleted instances stay in it, marked as not live, so
    // that the numbers keep matching and calls on deleted handles can be tested.
    std::vector<Instance> m_vecInst;
    // Not cleared by a restart, unlike the instances. A new instance that gets an old number can
    // therefore load the files an earlier one trained.
    std::map<int, ChannelFiles> m_mapChannel;
    SvmStats m_stats;
    long m_nMarker = 0;
    std::string m_sClasses;  // the round's class names, for reports
    std::string m_sMutation;
};

bool CSvmRounds::Start()
{
    static const int kEncodings[] = {0, 0, 1, -1};
    m_nEncoding = kEncodings[m_rng.Next(4)];
    if (LayerSort_Init(m_sRoot.c_str(), m_nEncoding) != 1) {
        FuzzBroken(std::string("the SVM classifier does not start: ") + LayerSort_GetLastErrorMsg());
        return false;
    }
    ++m_stats.nStarts;
    m_bStarted = true;
    m_vecInst.clear();
    // The start itself provides the instance with handle 0, so it is entered here without a call
    // to LayerSort_NewInstance.
    Instance inst;
    inst.nHandle = 0;
    m_vecInst.push_back(inst);
    // A start while the library is already running has to be refused with 0.
    if (LayerSort_Init(m_sRoot.c_str(), m_nEncoding) != 0) FuzzBroken("a second LayerSort_Init succeeded");
    return true;
}

// Per class its own words, and words all classes share.
std::string CSvmRounds::Text(uint32_t nClass, uint32_t nWords)
{
    static const std::vector<std::vector<std::string>> kWords = {
        {"足球", "比赛", "球员", "进球", "联赛", "教练"}, {"股票", "基金", "市场", "投资", "银行", "利率"},
        {"电脑", "软件", "程序", "网络", "系统", "数据"}, {"医院", "医生", "病人", "药品", "治疗", "健康"},
        {"学校", "学生", "老师", "考试", "课程", "教育"}};
    static const std::vector<std::string> kShared = {"今天", "我们", "发展", "工作", "中国", "apple", "Linux", "2024"};
    static const std::vector<std::string> kBits = {"。", "，", " ", "\n", "的", "了", "\xFF", "\x81", "\xE4\xB8\xAD", "a"};
    std::string s;
    for (uint32_t n = nWords; n > 0; --n) {
        // Six words in ten come from the class's own list, two from the shared list and two are
        // stray bits, so the classes can be told apart but not without noise.
        const uint32_t k = m_rng.Next(10);
        s += k < 6 ? m_rng.Pick(kWords[nClass % kWords.size()]) : k < 8 ? m_rng.Pick(kShared) : m_rng.Pick(kBits);
    }
    return s;
}

// The text in the started encoding (stray bytes stay as they are for GBK).
std::string CSvmRounds::Host(const std::string& sGBK) const
{
    // For encoding -1 the length of the text decides: an odd one is sent as UTF-8 and an even one
    // as it is. This gives both forms without a random draw.
    if (m_nEncoding == 1 || (m_nEncoding == -1 && sGBK.size() % 2)) return qvtest::Utf8(sGBK);
    return sGBK;
}

void CSvmRounds::Classify(Instance& inst)
{
    const int h = inst.nHandle;
    for (uint32_t n = 1 + m_rng.Next(3); n > 0; --n) {
        std::string sText = Host(Text(m_rng.Next(5), 1 + m_rng.Next(30)));
        if (m_rng.Next(16) == 0) sText = m_rng.Next(2) ? "" : "\xFF\xFE\x81";
        const uint32_t nForm = m_rng.Next(4);
        // Forms 0 and 1 pass the text in memory, 2 and 3 through a file. Each asks first for the
        // winner and then for the votes on the same text, so that the two answers can be compared.
        const char* s1 = nullptr;
        const char* s2 = nullptr;
        std::string sOne;
        if (nForm < 2) {
            s1 = LayerSort_Classify(sText.c_str(), h);
            // Copied before the second call, which might reuse the memory the first result points
            // to.
            if (s1) sOne = s1;
            s2 = LayerSort_ClassifyEx(sText.c_str(), h);
        } else {
            const std::string sFile = m_sRoot + "/text.txt";
            qvtest::WriteAll(sFile, sText);
            s1 = LayerSort_ClassifyFile(sFile.c_str(), h);
            if (s1) sOne = s1;
            s2 = LayerSort_ClassifyExFile(sFile.c_str(), h);
        }
        ++m_stats.nClassified;
        // A deleted instance may answer with a null pointer or an empty string, but not with a
        // class.
        if (!inst.bLive) {
            if ((s1 && *s1) || (s2 && *s2)) FuzzBroken("a class from a deleted instance");
            continue;
        }
        if (!s1 || !s2) {
            FuzzBroken("a null result from a live instance");
            continue;
        }
        const std::string sEx = s2;
        // Training alone does not let an instance classify. Until a load has succeeded both
        // answers must be empty.
        if (!inst.bLoaded) {
            if (!sOne.empty() || !sEx.empty()) FuzzBroken("a class before anything was loaded: " + sOne + " / " + sEx);
            continue;
        }
        // The winner comes first among the votes.
        if (sEx.empty() ? !sOne.empty() : sEx.compare(0, sOne.size() + 1, sOne + "/") != 0)
            FuzzBroken("the winner \"" + sOne + "\" is not first among the votes \"" + sEx + "\" (form " +
                   std::to_string(nForm) + ", encoding " + std::to_string(m_nEncoding) + ", text " + sText + ")");
        if (!inst.bTrusted) {
            // Seven bytes are the least a vote can take even with an empty name, as in "/1.00##".
            if (!sEx.empty() && sEx.size() < 7) FuzzBroken("votes too short: " + sEx);
            continue;
        }
        // Class names were given to the training without conversion, so the winner is looked up
        // directly among the names accepted then.
        if (!sOne.empty() && !inst.setLoaded.count(sOne))
            FuzzBroken("the untrained class \"" + sOne + "\" won; files: " + inst.sMutation);
        else if (!VotesInForm(sEx, inst.setLoaded))
            FuzzBroken("votes not in their form: \"" + sEx + "\"; classes " + m_sClasses + "; files: " + inst.sMutation);
    }
}

// Mutates one of a channel's files in its own pieces; bClassFiles is set when
// the class names' files changed.
void CSvmRounds::MutateFiles(int nChannel, bool& bClassFiles)
{
    const std::vector<std::string> vecFiles = ChannelFileNames(nChannel);
    // Two times in three the model or the feature selection is taken, as the files with a known
    // layout. Otherwise any of the six is drawn.
    const size_t nFile = m_rng.Next(3) ? (m_rng.Next(2) ? 0 : 3) : m_rng.Next(static_cast<uint32_t>(vecFiles.size()));
    if (nFile == 1 || nFile == 2) bClassFiles = true;
    const std::string& sFile = vecFiles[nFile];
    if (!fs::exists(sFile)) return;
    std::string s = qvtest::ReadAll(sFile);
    // Both helpers test the range themselves: a read past the end gives 0 and a write there does
    // nothing. Offsets worked out from damaged counts can thus be used as they are.
    const auto int32At = [&](size_t nAt) {
        int32_t v = 0;
        if (nAt + 4 <= s.size()) std::memcpy(&v, s.data() + nAt, 4);
        return v;
    };
    const auto setInt32 = [&](size_t nAt, int32_t v) {
        if (nAt + 4 <= s.size()) std::memcpy(&s[nAt], &v, 4);
    };
    for (uint32_t n = 1 + m_rng.Next(2); n > 0; --n) {
        // The model: type, kernel, gamma, then k, l, dimension at 16, 20, 24,
        // k(k-1)/2 thresholds, the labels' flag and the labels.
        const int32_t k = int32At(16);
        const int64_t nK = std::max(0, k);
        // For k = 3 there are 3 thresholds of 8 bytes, so the labels begin at 32 + 24 = 56. The 32
        // holds the seven integers before the thresholds and the flag after them.
        const size_t nLabels = static_cast<size_t>(32 + 8 * (nK * (nK - 1) / 2));
        // The selection: classes, total, texts, T at 12, T counts and flags, M pairs, F weights.
        const int32_t T = int32At(12);
        // Each of the T entries takes a 4-byte count and a 1-byte flag, so T = 100 puts the pairs
        // at 516. A negative T counts as 0 and a huge one is capped, which keeps the offset small.
        const size_t nPairs = 16 + 5 * static_cast<size_t>(std::max(0, std::min(T, 1 << 20)));
        // Besides extreme numbers the list holds the file's own counts and each plus one, since
        // values barely wrong are the hardest for a loader to notice. The largest integer is not
        // increased, as that would overflow.
        const int32_t kValues[] = {0, 1, -1, 2, k, k < INT32_MAX ? k + 1 : 0, T, T < INT32_MAX ? T + 1 : 0,
                                   INT32_MAX, INT32_MIN, 32767, 1000, 1001};
        const int32_t v = kValues[m_rng.Next(sizeof kValues / sizeof *kValues)];
        const uint32_t nKind = m_rng.Next(8);
        m_sMutation += "file " + std::to_string(nFile) + " edit " + std::to_string(nKind) + " value " + std::to_string(v) + "; ";
        switch (nKind) {
        case 0:  // a count or label of the layout
            if (nFile == 0) {
                // Draws 0 to 2 hit k, l and the dimension at 16, 20 and 24, and 4 hits the type or
                // the kernel. Draw 3 overwrites a label, half the time with the first label, so
                // that two classes carry the same one.
                const uint32_t nWhich = m_rng.Next(5);
                if (nWhich == 4) setInt32(4 * m_rng.Next(2), static_cast<int32_t>(m_rng.Next(5)));  // type, kernel
                else if (nWhich == 3 && k > 0) setInt32(nLabels + 4 * m_rng.Next(static_cast<uint32_t>(k)), m_rng.Next(2) ? v : int32At(nLabels));
                else setInt32(16 + 4 * nWhich, v);
            } else if (nFile == 3) {
                const uint32_t nWhich = m_rng.Next(5);
                if (nWhich < 4) setInt32(4 * nWhich, v);
                else setInt32(nPairs + 4 * m_rng.Next(5), v);
            } else {
                setInt32(4 * m_rng.Next(8), v);
            }
            break;
        case 1:  // any aligned integer
            // Needs at least one whole integer, as a shorter file would leave nothing to draw
            // from.
            if (s.size() >= 4) setInt32(4 * m_rng.Next(static_cast<uint32_t>(s.size() / 4)), v);
            break;
        case 2: {  // a number: NaN, infinity, huge, negative
            static const double kDoubles[] = {NAN, INFINITY, -INFINITY, 1e308, -1.0, 0.0, 1e-300};
            const double d = kDoubles[m_rng.Next(7)];
            if (s.size() >= 8) std::memcpy(&s[8 * m_rng.Next(static_cast<uint32_t>(s.size() / 8))], &d, 8);
            break;
        }
        case 3:
            if (!s.empty()) s[m_rng.Next(static_cast<uint32_t>(s.size()))] ^= static_cast<char>(1 << m_rng.Next(8));
            break;
        case 4:  // truncation
            s.resize(m_rng.Next(static_cast<uint32_t>(s.size() + 1)));
            break;
        // Half the time up to 24 bytes from the middle are appended. Otherwise 4 or 8 bytes are
        // removed at an aligned place: the size is above 16 and the last two integers are left out
        // of the draw, so the removed piece lies within the file.
        case 5:  // a record more or less
            if (m_rng.Next(2)) s.append(s.substr(s.size() / 2, 4 * (1 + m_rng.Next(6))));
            else if (s.size() > 16) s.erase(4 * m_rng.Next(static_cast<uint32_t>(s.size() / 4 - 2)), 4 * (1 + m_rng.Next(2)));
            break;
        case 6:  // another channel's file of the same kind
            // Takes the first other channel that was trained and still has this file. The result
            // is a well-formed file that does not belong with the others.
            for (const auto& entry : m_mapChannel)
                if (entry.first != nChannel && entry.second.bTrained && fs::exists(ChannelFileNames(entry.first)[nFile])) {
                    s = qvtest::ReadAll(ChannelFileNames(entry.first)[nFile]);
                    if (nFile != 1 && nFile != 2) bClassFiles = true;  // the model may carry its labels elsewhere
                    break;
                }
            break;
        default:
            s.clear();
            break;
        }
    }
    qvtest::WriteAll(sFile, s);
}

// One round may restart the library, add or delete an instance, then picks one instance and takes
// it through adding texts, training, loading, exporting and classifying. Deleted and closed
// instances are picked too, to see that they refuse what they should.
void CSvmRounds::Round()
{
    ++m_stats.nRounds;
    if (!m_bStarted || m_rng.Next(48) == 0) {
        if (m_bStarted) {
            LayerSort_Exit();
            m_bStarted = false;
            if (LayerSort_Classify("x", 0) || LayerSort_NewInstance(3) != -1) FuzzBroken("an answer after LayerSort_Exit");
        }
        if (!Start()) return;
    }
    // Keeps at least two instances, so that besides the one from the start there is one with a
    // drawn feature count.
    if (m_rng.Next(4) == 0 || m_vecInst.size() < 2) {
        static const int kCounts[] = {-5, 0, 1, 2, 3, 7, 50, 1000, 1001, 5000, INT_MIN, INT_MAX};
        const int nCount = kCounts[m_rng.Next(12)];
        const int h = LayerSort_NewInstance(nCount);
        // Handles have to be given out in sequence without reusing deleted ones, since the list is
        // indexed by them.
        if (h != static_cast<int>(m_vecInst.size())) FuzzBroken("a new instance got the handle " + std::to_string(h));
        Instance inst;
        inst.nHandle = h;
        // Mirrors the library's rule: negative counts and those above 1000 mean 1000, while 0
        // stays 0.
        inst.nFeatures = nCount < 0 || nCount > 1000 ? 1000 : nCount;
        m_vecInst.push_back(inst);
    }
    if (m_rng.Next(24) == 0 && m_vecInst.size() > 1) {
        // May pick an instance that was deleted before. Deleting it again must succeed as well,
        // because the library did give out the handle.
        Instance& dead = m_vecInst[m_rng.Next(static_cast<uint32_t>(m_vecInst.size()))];
        if (LayerSort_DeleteInstance(dead.nHandle) != 1) FuzzBroken("deleting a handle the library gave out failed");
        dead.bLive = false;
    }
    // A reference into the list, so no instance may be added to it for the rest of the round.
    Instance& inst = m_vecInst[m_rng.Next(static_cast<uint32_t>(m_vecInst.size()))];
    const int h = inst.nHandle;

    // Training texts under the round's class names.
    static const std::vector<std::string> kOddNames = {
        "A", "B", "体育", "财经", "a b", "x/y", "##", "A/1.00##", "\xFF\xFE", "\xE4\xBD\x93\xE8\x82\xB2", "\t",
        std::string(500, 'n'), "C", "A "};
    std::vector<std::string> vecNames;
    // Two to four names. Two times in three the name is a letter from the counter, so that n = 3
    // gives D, then C, then B. An odd name can equal another, and texts with different words then
    // fall under one class.
    for (uint32_t n = 2 + m_rng.Next(3); n > 0; --n) vecNames.push_back(m_rng.Next(3) ? std::string(1, static_cast<char>('A' + n)) : m_rng.Pick(kOddNames));
    m_sClasses.clear();
    for (const std::string& sName : vecNames) m_sClasses += "[" + sName + "]";
    // An instance that is still open always gets texts. A closed one gets them half the time, to
    // check that it refuses them.
    if (m_rng.Next(2) == 0 || !inst.bClosed) {
        std::string sLast;
        for (uint32_t n = 4 + m_rng.Next(24); n > 0; --n) {
            const uint32_t c = m_rng.Next(static_cast<uint32_t>(vecNames.size()));
            // One text in eight repeats the one before, perhaps under another class. The text is
            // remembered before the odd changes below, so an oversized or emptied one is not
            // repeated.
            std::string sText = !sLast.empty() && m_rng.Next(8) == 0 ? sLast : Host(Text(c, 3 + m_rng.Next(20)));
            sLast = sText;
            const uint32_t nOdd = m_rng.Next(64);
            if (nOdd == 0) sText.clear();
            else if (nOdd == 1) sText = std::string((8u << 20) + 1, 'a');  // over the size limit
            else if (nOdd == 2) while (sText.size() < 100000) sText += Host(Text(c, 50));
            else if (nOdd == 3) sText += "\xFF\x80\xC0";
            std::string sClass = vecNames[c];
            if (m_rng.Next(64) == 0) sClass.clear();
            const std::string sMarker = Marker();
            int r = 0;
            if (m_rng.Next(8) == 0) {
                const std::string sFile = m_sRoot + "/train.txt";
                // One time in eight the file is removed instead, so that the call meets a missing
                // file.
                if (m_rng.Next(8)) qvtest::WriteAll(sFile, sText);
                else std::remove(sFile.c_str());
                r = LayerSort_AddTrainFile(sClass.c_str(), sFile.c_str(), h);
            } else {
                r = LayerSort_AddTrain(sClass.c_str(), sText.c_str(), h);
            }
            // A text may be taken only by a live, open instance and only with a class and a text
            // that are not empty.
            if (r == 1) {
                if (!inst.bLive || inst.bClosed || sClass.empty() || sText.empty())
                    FuzzBroken("a training text taken by a deleted, trained or loaded instance, or without text or class");
                inst.setAdded.insert(sClass);
            } else {
                CheckFailure(sMarker, "LayerSort_AddTrain");
            }
        }
    }

    // Training; a write limit now and then; the earlier files stay when it fails.
    if (m_rng.Next(3)) {
        // Taken before the training, to be compared when it fails.
        const std::string sBefore = Snapshot(h);
        const std::string sMarker = Marker();
        int r = 0;
        if (m_rng.Next(12) == 0) {
            // The limit ends with this block, so it covers the training and not the files the
            // harness writes itself. Depending on the number drawn, the training may fail in the
            // middle of its writing.
            const qvtest::FileSizeLimit limit(m_rng.Next(200000));
            r = LayerSort_Train(h);
        } else {
            r = LayerSort_Train(h);
        }
        if (r == 1) {
            ++m_stats.nTrained;
            if (!inst.bLive) FuzzBroken("a deleted instance trained");
            // The channel's files now stand for the classes accepted so far. The instance takes no
            // more texts, but it does not classify with this result until it is loaded.
            m_mapChannel[h] = {inst.setAdded, true};
            inst.bClosed = inst.bOwnFeatures = true;
        } else {
            CheckFailure(sMarker, "LayerSort_Train");
            if (Snapshot(h) != sBefore) FuzzBroken("a failed training changed the channel's files");
            // A training that fails with two or more classes also closes the instance. With fewer
            // classes it stays open and can get more texts in later rounds.
            if (inst.setAdded.size() >= 2 && inst.bLive) inst.bClosed = true;
        }
    }

    // A load, with the files mutated first now and then; a refused load
    // keeps what was loaded before.
    if (m_rng.Next(2) && m_mapChannel.count(h)) {
        bool bMutated = false, bClassFiles = false;
        m_sMutation.clear();
        // Saved before the mutation together with whether each file existed, so that both changed
        // and newly made files can be undone.
        std::vector<std::pair<bool, std::string>> vecSaved;
        if (m_rng.Next(2)) {
            for (const std::string& sFile : ChannelFileNames(h))
                vecSaved.push_back({fs::exists(sFile), fs::exists(sFile) ? qvtest::ReadAll(sFile) : ""});
            bMutated = true;
            for (uint32_t n = 1 + m_rng.Next(2); n > 0; --n) MutateFiles(h, bClassFiles);
        }
        const std::string sProbe = Host(Text(0, 12));
        // The votes for a fixed text before the load. A refused load must leave them the same.
        const std::string sProbeBefore = inst.bLive && inst.bLoaded ? LayerSort_ClassifyEx(sProbe.c_str(), h) : "";
        const std::string sMarker = Marker();
        ++m_stats.nLoads;
        if (bMutated) ++m_stats.nMutatedLoads;
        const int r = LayerSort_LoadTrainResult(h);
        if (r == 1) {
            if (!inst.bLive) FuzzBroken("a deleted instance loaded");
            if (bMutated) ++m_stats.nAccepted;
            inst.bLoaded = inst.bClosed = true;
            // From here the features come from files, so the limit given to this instance no
            // longer applies to what an export reports.
            inst.bOwnFeatures = false;
            inst.bTrusted = !bClassFiles;
            inst.setLoaded = m_mapChannel[h].setClasses;
            inst.sMutation = m_sMutation;
        } else {
            CheckFailure(sMarker, "LayerSort_LoadTrainResult");
            // Files that a training wrote and nobody changed must load again in a live instance,
            // even after a restart or after another instance had the same number.
            if (!bMutated && inst.bLive) FuzzBroken(std::string("the files of a training do not load: ") + LayerSort_GetLastErrorMsg());
            if (inst.bLive && inst.bLoaded && LayerSort_ClassifyEx(sProbe.c_str(), h) != sProbeBefore)
                FuzzBroken("a refused load changed what the instance classifies with");
        }
        // Put the files back for later loads of the channel.
        if (bMutated) {
            // Done after a refused and an accepted load alike. A file that was not there before is
            // removed, so the next load finds exactly what the training left.
            const std::vector<std::string> vecFiles = ChannelFileNames(h);
            for (size_t i = 0; i < vecFiles.size(); ++i)
                if (vecSaved[i].first) qvtest::WriteAll(vecFiles[i], vecSaved[i].second);
                else std::remove(vecFiles[i].c_str());
        }
    }

    if (m_rng.Next(8) == 0) {
        // One time in eight the report goes to a folder that does not exist, which is the one case
        // where a live instance may fail to export. The old report is removed first, so that a
        // text found afterwards comes from this call.
        const std::string sReport = m_rng.Next(8) ? m_sRoot + "/features.txt" : m_sRoot + "/no/such/folder/f.txt";
        std::remove(sReport.c_str());
        const std::string sMarker = Marker();
        if (LayerSort_ExportFeatures(sReport.c_str(), h) == 1) {
            const std::string sText = fs::exists(sReport) ? qvtest::ReadAll(sReport) : "";
            // The tag is 14 characters long, so the number begins at nAt + 14.
            const size_t nAt = sText.find("<FeatureCount>");
            if (!inst.bLive || nAt == std::string::npos) FuzzBroken("an export said done without a report");
            else if (inst.bOwnFeatures && std::atoi(sText.c_str() + nAt + 14) > inst.nFeatures)
                FuzzBroken("an instance of at most " + std::to_string(inst.nFeatures) + " features reports " +
                       std::to_string(std::atoi(sText.c_str() + nAt + 14)));
        } else {
            CheckFailure(sMarker, "LayerSort_ExportFeatures");
            if (inst.bLive && sReport.find("/no/") == std::string::npos) FuzzBroken("an export of a live instance failed");
        }
    }
    Classify(inst);
    // Handles that were never given out must yield a null pointer, not an empty string.
    if (m_rng.Next(16) == 0 && (LayerSort_Classify("x", 100000) || LayerSort_ClassifyEx("x", -1)))
        FuzzBroken("a result for an unknown handle");
}

}  // namespace

int main()
{
    const qvtest::FuzzBudget budget = qvtest::FuzzBudgetFromEnv(20261220u);
    g_bLog = false;
    const bool bData = fs::exists(qvtest::BinaryDir() + "/Data/Configure.xml");
    // A private root: its Data links the generated files but the SVM
    // classifier's folder, which it makes for itself.
    std::unique_ptr<qvtest::LinkedDataRoot> pRoot;
    std::unique_ptr<qvtest::TempDir> pPlain;
    std::string sRoot;
    if (bData) {
        pRoot.reset(new qvtest::LinkedDataRoot);
        // Removing a link removes the link itself and not the folder behind it, so the generated
        // files stay untouched while this run trains into a folder of its own.
        fs::remove(pRoot->Data("LayerSort"));
        sRoot = pRoot->Path();
    } else {
        fprintf(stderr, "no generated data folder under %s: the rule classifier runs alone\n", qvtest::BinaryDir().c_str());
        pPlain.reset(new qvtest::TempDir);
        sRoot = pPlain->Path();
    }
    g_sLogPath = sRoot;
    const qvtest::InFolder inRoot(sRoot);

    // One source serves both parts. Which part runs next depends on measured time, so a seed fixes
    // the draws but not how they are split between the parts.
    CMutator rng(budget.nSeed);
    CRuleRounds rules(sRoot, bData, rng);
    if (!rules.Usable()) {
        fprintf(stderr, "no seed rules found under %s\n", qvtest::SourceDir().c_str());
        return 1;
    }
    std::unique_ptr<CSvmRounds> pSvm;
    if (bData) pSvm.reset(new CSvmRounds(sRoot, rng));

    // Each part gets half the time.
    double dRules = 0, dSvm = 0;
    // The deadline is tested between rounds, so a long training can run past it. Ten broken rules
    // also end the loop.
    const auto tEnd =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget.dSeconds));
    {
        CStdoutRedirect quiet;  // the loader counts rules on the console, training counts records
        while (Clock::now() < tEnd && qvtest::FuzzBrokenCount() < 10) {
            const Clock::time_point t = Clock::now();
            // The part that has used less time so far goes next. Both begin at 0, so the SVM part
            // starts when it is there.
            const bool bSvm = pSvm && dSvm <= dRules;
            if (bSvm) pSvm->Round();
            else rules.Round();
            (bSvm ? dSvm : dRules) += std::chrono::duration<double>(Clock::now() - t).count();
        }
        // Called while the console is still redirected, after the last round of either part.
        classifier_exit();
    }
    const RuleStats& r = rules.Stats();
    fprintf(stderr, "rules: %ld rounds, %ld rule files loaded, %ld documents (%ld classed) in %.1f s (seed %u)\n",
            r.nRounds, r.nLoaded, r.nDocs, r.nClassed, dRules, budget.nSeed);
    if (pSvm) {
        const SvmStats& v = pSvm->Stats();
        fprintf(stderr, "svm: %ld rounds, %ld starts, %ld trainings, %ld loads (%ld of mutated files, %ld taken), "
                "%ld classifications in %.1f s\n", v.nRounds, v.nStarts, v.nTrained, v.nLoads, v.nMutatedLoads,
                v.nAccepted, v.nClassified, dSvm);
        // The statistics above refer to this object, so it goes after they are printed. Its
        // destructor shuts the library down while the private folder still exists.
        pSvm.reset();
    }
    // Without the data folder half of the test did not run. That alone fails under CI, while
    // elsewhere the outcome depends on the broken rules found.
    if (!bData) return qvtest::InCI() || qvtest::FuzzBrokenCount() ? 1 : 0;
    return qvtest::FuzzBrokenCount() ? 1 : 0;
}
