#include "Granularity.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// Bound of the compound rule: ln(f(AB) N / (f(A) f(B))); above it the
// compound is lexicalised and stays.
const double kCompoundPmi = 12.0;
// Both parts of a split compound are at least this frequent (jieba counts).
const long long kPartFreq = 20;
// A 副/总 title has at least this share of its head's frequency.
const double kTitleShare = 0.1;
// A character is a measure word when jieba lists it after this many
// different numerals (三天 四天 五天 ...).
const int kMeasureNumerals = 3;

// GBK characters of a word; empty when it holds a one-byte character.
std::vector<std::string> Chars(const std::string& sWord)
{
    std::vector<std::string> v;
    for (size_t i = 0; i < sWord.size(); i += 2) {
        if (!(static_cast<unsigned char>(sWord[i]) & 0x80) || i + 1 >= sWord.size()) return {};
        v.push_back(sWord.substr(i, 2));
    }
    return v;
}

bool OneOf(const std::string& sChar, const char* sList)
{
    for (const char* p = sList; p[0] && p[1]; p += 2)
        if (sChar[0] == p[0] && sChar[1] == p[1]) return true;
    return false;
}

// Numerals that stand before a measure word (not 半: 半天 is a word; 多 as
// in 多年, 多个).
const char kNumerals[] = "零〇一二三四五六七八九十百千万亿两几多";
const char kDemonstratives[] = "这那哪每各某该本";
// Demonstratives join these (这个, 那些, 这样, 哪种, 这里, 那么), and time
// units (每天, 这年): the standard writes them as one word.
const char kDemonstrativeJoins[] = "个些样种里么天年月日";
// Numerals that are words with their measure (一些, 一下, 一点, 一起).
const char* const kLexicalNumerals[] = {"一些", "一下", "一点", "一起"};

bool IsPersonTag(const std::string& sTag) { return sTag.compare(0, 2, "nr") == 0; }

}  // namespace

CCompoundTest::CCompoundTest(const std::vector<JiebaEntry>& vecEntries)
{
    for (const JiebaEntry& e : vecEntries) m_mapFreq[e.sWord] += e.nFreq;
}

bool CCompoundTest::IsTwoWords(const std::string& sWord) const
{
    const size_t n = Chars(sWord).size();
    for (size_t k = 2; n >= 4 && k + 2 <= n; ++k) {
        auto a = m_mapFreq.find(sWord.substr(0, 2 * k)), b = m_mapFreq.find(sWord.substr(2 * k));
        if (a != m_mapFreq.end() && b != m_mapFreq.end() && a->second >= kPartFreq && b->second >= kPartFreq)
            return true;
    }
    return false;
}

GranularityCounts ApplyGranularity(std::vector<JiebaEntry>& vecEntries, const std::set<std::string>& setOneWord)
{
    GranularityCounts counts;
    std::unordered_map<std::string, long long> mapFreq;
    long long nTotal = 0;
    for (const JiebaEntry& e : vecEntries) {
        mapFreq[e.sWord] += e.nFreq;
        nTotal += e.nFreq;
    }
    auto freq = [&](const std::string& s) {
        auto it = mapFreq.find(s);
        return it == mapFreq.end() ? 0LL : it->second;
    };

    // Measure words: characters that follow several numerals in entries
    // tagged as numbers, measures or times.
    std::map<std::string, std::set<std::string>> mapAfterNumeral;
    for (const JiebaEntry& e : vecEntries) {
        const std::vector<std::string> c = Chars(e.sWord);
        if (c.size() == 2 && OneOf(c[0], kNumerals) && (e.sTag == "m" || e.sTag == "mq" || e.sTag == "q" || e.sTag == "t"))
            mapAfterNumeral[c[1]].insert(c[0]);
    }
    auto isMeasure = [&](const std::string& sChar) {
        auto it = mapAfterNumeral.find(sChar);
        return it != mapAfterNumeral.end() && static_cast<int>(it->second.size()) >= kMeasureNumerals;
    };

    // Split from their numerals (三 周), the measure words jieba tags as
    // surnames (周, 叶) stand alone and are measures there.
    for (JiebaEntry& e : vecEntries)
        if (Chars(e.sWord).size() == 1 && IsPersonTag(e.sTag) && isMeasure(e.sWord)) e.sTag = "q";

    auto measureCompound = [&](const JiebaEntry& e, const std::vector<std::string>& c) {
        if (c.size() < 2 || !isMeasure(c.back())) return false;
        for (const char* s : kLexicalNumerals)
            if (e.sWord == s) return false;
        if (c.size() == 2 && OneOf(c[0], kDemonstratives))
            return !OneOf(c[1], kDemonstrativeJoins);
        if (e.sTag != "m" && e.sTag != "mq" && e.sTag != "q" && e.sTag != "t") return false;
        size_t i = c[0] == "第" ? 1 : 0;
        if (i + 1 >= c.size()) return false;
        for (; i + 1 < c.size(); ++i)
            if (!OneOf(c[i], kNumerals)) return false;
        return true;
    };

    auto compositional = [&](const JiebaEntry& e, const std::vector<std::string>& c) {
        // Numbers (百分之十五, 三分之一) are one word however they are made.
        // Time phrases (今天上午) stay whole, as the date items do.
        if (c.size() < 4 || e.sTag == "i" || e.sTag == "m" || e.sTag == "t" || IsPersonTag(e.sTag) || e.nFreq <= 0)
            return false;
        if (e.sTag == "ns" && setOneWord.count(e.sWord)) return false;
        // The split the parts explain best decides.
        double dLeast = HUGE_VAL;
        for (size_t k = 2; k + 2 <= c.size(); ++k) {
            const long long a = freq(e.sWord.substr(0, 2 * k)), b = freq(e.sWord.substr(2 * k));
            if (a < kPartFreq || b < kPartFreq) continue;
            dLeast = std::min(dLeast, std::log(static_cast<double>(e.nFreq) * nTotal / (static_cast<double>(a) * b)));
        }
        return dLeast < kCompoundPmi;
    };

    // Titles: the heads of the list's 副 entries (省长 of 副省长) and words
    // ending in 长 ("head of": 院长, 局长); each has its 副 form.
    std::set<std::string> setTitles;
    for (const JiebaEntry& e : vecEntries) {
        const std::vector<std::string> c = Chars(e.sWord);
        if (c.size() >= 3 && c[0] == "副" && !IsPersonTag(e.sTag) && freq(e.sWord.substr(2)) > 0)
            setTitles.insert(e.sWord.substr(2));
        if (c.size() == 2 && c[1] == "长" && e.sTag == "n") setTitles.insert(e.sWord);
    }
    std::vector<JiebaEntry> vecTitles;
    for (const std::string& sTitle : setTitles)
        if (freq("副" + sTitle) == 0) {
            JiebaEntry e;
            e.sWord = "副" + sTitle;
            e.sTag = "n";
            e.nFreq = 0;  // raised below
            vecTitles.push_back(e);
        }
    vecEntries.insert(vecEntries.end(), vecTitles.begin(), vecTitles.end());

    std::vector<JiebaEntry> vecKept;
    vecKept.reserve(vecEntries.size());
    for (JiebaEntry& e : vecEntries) {
        const std::vector<std::string> c = Chars(e.sWord);
        if (measureCompound(e, c)) {
            ++counts.nMeasure;
            continue;
        }
        if (compositional(e, c)) {
            ++counts.nCompound;
            continue;
        }
        if (c.size() >= 3 && (c[0] == "副" || c[0] == "总") && !IsPersonTag(e.sTag)) {
            const long long nHead = freq(e.sWord.substr(2));
            const long long nWant = std::llround(static_cast<double>(nHead) * kTitleShare);
            if (nWant > e.nFreq) {
                e.nFreq = nWant;
                ++counts.nTitle;
                counts.vecRaised.push_back(e.sWord);
            }
        }
        if (e.nFreq > 0) vecKept.push_back(std::move(e));
    }
    vecEntries.swap(vecKept);
    return counts;
}
