#include "JiebaDict.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <unordered_map>

#include "SourceReaders.h"
#include "Utility/GBKChar.h"
#include "Vocabulary.h"

namespace {

// Emission log-probabilities of the single-character states ('S', tag):
// GBK character -> HMM tag -> ln P(character | state).
typedef std::map<std::string, std::map<std::string, double>> SingleEmission;

bool ReadSingleEmission(const std::string& sPath, SingleEmission& emission)
{
    if (!ReadJiebaEmission(sPath, [&](char cState, const std::string& sTag, const std::string& sGbk, double dLog) {
            if (cState == 'S') emission[sGbk][sTag] = dLog;
        }))
        return false;
    if (emission.empty()) {
        fprintf(stderr, "no single-character states in %s\n", sPath.c_str());
        return false;
    }
    return true;
}

bool IsNameTag(const std::string& sTag) { return sTag.compare(0, 2, "nr") == 0; }

bool AllDoubleByte(const std::string& s)
{
    if (s.size() % 2) return false;
    for (size_t i = 0; i < s.size(); i += 2)
        if (static_cast<unsigned char>(s[i]) < 0x81) return false;
    return true;
}

// Single characters: the HMM's most likely single-character tag, each
// state's emission weighted by the dictionary mass of the tag's single
// characters (P(tag | character) up to a constant).
void MendSingleCharacters(std::vector<JiebaEntry>& vecEntries, const SingleEmission& emission)
{
    std::map<std::string, double> mapMass;
    for (const JiebaEntry& e : vecEntries)
        if (e.sWord.size() == 2 && AllDoubleByte(e.sWord)) mapMass[e.sTag] += static_cast<double>(e.nFreq);
    for (JiebaEntry& e : vecEntries) {
        if (e.sWord.size() != 2 || !AllDoubleByte(e.sWord) || !(e.sTag == "zg" || e.sTag == "x" || IsNameTag(e.sTag)))
            continue;
        auto it = emission.find(e.sWord);
        if (it == emission.end()) continue;
        std::string sBest;
        double dBest = 0;
        for (const auto& t : it->second) {
            if (t.first == "x" || t.first == "zg") continue;  // the HMM's punctuation; no better than before
            double d = t.second + std::log(mapMass[t.first] + 1.0);
            if (sBest.empty() || d > dBest) {
                sBest = t.first;
                dBest = d;
            }
        }
        if (!sBest.empty()) e.sTag = sBest;
    }
}

// A word at least this frequent after a surname of one name only is no given name.
const long long kGivenWordFreq = 100;

// Longer "nr" entries that do not look like names.
void MendNameEntries(std::vector<JiebaEntry>& vecEntries, const std::vector<std::string>& vecSurnames)
{
    std::set<std::string> setSurnames(vecSurnames.begin(), vecSurnames.end());
    std::unordered_map<std::string, size_t> mapIndex;  // word -> entry
    std::unordered_map<std::string, bool> mapCandidate;  // "nr" word -> held inside another entry
    for (size_t i = 0; i < vecEntries.size(); ++i) {
        const JiebaEntry& e = vecEntries[i];
        mapIndex.emplace(e.sWord, i);
        if (e.sTag == "nr" && e.sWord.size() >= 4 && AllDoubleByte(e.sWord)) mapCandidate.emplace(e.sWord, false);
    }
    // A name begins longer entries (毛泽东思想); a word also stands inside
    // or at the end of them (不明白).
    for (const JiebaEntry& e : vecEntries) {
        if (IsNameTag(e.sTag) || !AllDoubleByte(e.sWord)) continue;
        for (size_t nStart = 2; nStart + 4 <= e.sWord.size(); nStart += 2)
            for (size_t nLen = 4; nLen <= 8 && nStart + nLen <= e.sWord.size(); nLen += 2) {
                auto it = mapCandidate.find(e.sWord.substr(nStart, nLen));
                if (it != mapCandidate.end()) it->second = true;
            }
    }
    // A one-character surname and the character after it that make a word
    // more common than the whole (许可 of 许可证, 黄金 of 黄金周) read as
    // that word.
    auto startsWithWord = [&](const JiebaEntry& e) {
        auto it = mapIndex.find(e.sWord.substr(0, 4));
        if (it == mapIndex.end()) return false;
        const JiebaEntry& head = vecEntries[it->second];
        return !IsNameTag(head.sTag) && head.nFreq >= e.nFreq;
    };
    // A real two-character given name follows many surnames among the
    // names (建国, 海燕); a frequent word of another class after a surname
    // that begins no other name (元 字符, 成 正比, 于 微软) is that word.
    std::unordered_map<std::string, int> mapSurnamesBefore;  // two characters -> names they end
    for (const JiebaEntry& e : vecEntries)
        if (e.sTag == "nr" && e.sWord.size() == 6 && AllDoubleByte(e.sWord) && setSurnames.count(e.sWord.substr(0, 2)))
            ++mapSurnamesBefore[e.sWord.substr(2)];
    auto endsWithWord = [&](const JiebaEntry& e) {
        auto it = mapIndex.find(e.sWord.substr(2));
        if (it == mapIndex.end()) return false;
        const JiebaEntry& tail = vecEntries[it->second];
        if (tail.sTag.empty() || IsNameTag(tail.sTag) || tail.nFreq < kGivenWordFreq) return false;
        auto before = mapSurnamesBefore.find(e.sWord.substr(2));
        return before == mapSurnamesBefore.end() || before->second <= 1;
    };
    auto nameLike = [&](const JiebaEntry& e, bool bInside) {
        const std::string& w = e.sWord;
        const size_t n = w.size() / 2;
        if (bInside || n < 2 || n > 4) return false;
        for (size_t k : {2u, 1u}) {
            const size_t nGiven = n - k;
            if (nGiven < 1 || nGiven > 2 || (n == 4 && k == 1) || !setSurnames.count(w.substr(0, 2 * k))) continue;
            return k == 2 || n != 3 || (!startsWithWord(e) && !endsWithWord(e));
        }
        return false;
    };
    for (JiebaEntry& e : vecEntries) {
        auto c = mapCandidate.find(e.sWord);
        if (e.sTag != "nr" || c == mapCandidate.end() || nameLike(e, c->second)) continue;
        std::string sTag = "n";
        for (size_t nSplit = 4; nSplit + 4 <= e.sWord.size(); nSplit += 2) {
            auto a = mapIndex.find(e.sWord.substr(0, nSplit));
            auto b = mapIndex.find(e.sWord.substr(nSplit));
            if (a == mapIndex.end() || b == mapIndex.end()) continue;
            const std::string& sA = vecEntries[a->second].sTag;
            if (!sA.empty() && sA == vecEntries[b->second].sTag && !IsNameTag(sA)) {
                sTag = sA;
                break;
            }
        }
        e.sTag = sTag;
    }
}

// A word of numerals, one of them a capital (壹 to 玖, 拾, 佰, 仟), of two or
// more or before one unit of money: capital amounts are read by the numeral
// run, which stops before a dictionary word, so "伍万", "壹仟" or "拾元"
// would cut them in two ("捌拾伍万" as 捌拾 / 伍万, "叁佰陆拾元" as
// 叁佰陆 / 拾 / 元).
bool IsCapitalNumeralWord(const std::string& sGbk)
{
    static const std::string sNumerals = Utf8ToGbk(u8"零〇一二三四五六七八九十百千万亿两壹贰叁肆伍陆柒捌玖拾佰仟");
    static const std::string sCapitals = Utf8ToGbk(u8"壹贰叁肆伍陆柒捌玖拾佰仟");
    static const std::string sMoney = Utf8ToGbk(u8"元圆角分");
    if (sGbk.size() < 4 || sGbk.size() % 2 != 0) return false;
    std::string sNumber = sGbk;
    if (GetCharCount(sMoney.c_str(), sGbk.c_str() + sGbk.size() - 2) == 1) sNumber.resize(sGbk.size() - 2);
    // A one-byte character is in neither set, so the count of numerals
    // reaches half the bytes only for a text of numerals alone.
    const size_t nChars = sNumber.size() / 2;
    return (nChars >= 2 || sNumber.size() < sGbk.size()) &&
           static_cast<size_t>(GetCharCount(sNumerals.c_str(), sNumber.c_str())) == nChars &&
           GetCharCount(sCapitals.c_str(), sNumber.c_str()) > 0;
}

}  // namespace

bool ReadFrisoList(const std::string& sPath, std::vector<std::string>& vecGbk)
{
    std::vector<std::string> vecLines;
    if (!ReadListFile(sPath, vecLines)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    vecGbk.clear();
    for (const std::string& s : vecLines) {
        std::vector<std::string> f = SplitFields(s);
        std::string sGbk = f.empty() ? std::string() : Utf8ToGbk(f[0]);
        if (!sGbk.empty()) vecGbk.push_back(sGbk);
    }
    return true;
}

// A character CC-CEDICT calls a surname is one of ours when jieba begins at
// least this many three-character names with it.
const size_t kSurnameNames = 20;

bool ReadSurnames(const DataSources& sources, std::vector<std::string>& vecSurnames)
{
    // The segment and person steps ask for the list several times.
    static std::map<std::string, std::vector<std::string>> s_cache;
    const std::string sKey = sources.sFrisoDir + '\n' + sources.sJiebaDir + '\n' + sources.sCedict;
    auto cached = s_cache.find(sKey);
    if (cached != s_cache.end()) {
        vecSurnames = cached->second;
        return true;
    }
    if (!ReadFrisoList(sources.sFrisoDir + "/lex-lname.lex", vecSurnames)) return false;
    const size_t nFriso = vecSurnames.size();
    std::set<std::string> setSurnames(vecSurnames.begin(), vecSurnames.end());
    const Json::Value* pList = nullptr;
    if (!LoadCedict(sources, pList)) return false;
    if (pList) {
        std::vector<std::string> vecLines;
        const std::string sDict = sources.sJiebaDir + "/dict.txt";
        if (!ReadListFile(sDict, vecLines)) {
            fprintf(stderr, "cannot read %s\n", sDict.c_str());
            return false;
        }
        const Json::Value& list = *pList;
        std::map<std::string, size_t> mapNames;  // first character -> jieba's three-character names
        std::set<std::string> setNameChars;      // characters jieba tags as a name alone
        for (const std::string& sLine : vecLines) {
            const std::vector<std::string> f = SplitFields(sLine);
            if (f.size() < 3 || !IsNameTag(f[2])) continue;
            const std::string sWord = Utf8ToGbk(f[0]);
            if (sWord.size() == 6 && AllDoubleByte(sWord)) ++mapNames[sWord.substr(0, 2)];
            if (sWord.size() == 2 && AllDoubleByte(sWord)) setNameChars.insert(sWord);
        }
        for (const Json::Value& e : list) {
            if (!e.isArray() || e.size() < 4 || !e[1].isString() || !e[2].isString()) continue;
            const std::string sReading = e[2].asString();
            if (sReading.empty() || !isupper(static_cast<unsigned char>(sReading[0])) ||
                !std::regex_search(Senses(e[3]), std::regex("\\bsurname [A-Z]")))
                continue;
            const std::string sChar = Utf8ToGbk(e[1].asString());
            auto n = mapNames.find(sChar);
            if (sChar.size() == 2 && setNameChars.count(sChar) && n != mapNames.end() && n->second >= kSurnameNames &&
                setSurnames.insert(sChar).second)
                vecSurnames.push_back(sChar);
        }
    }
    NoteDetail("surnames: %zu of friso's list, %zu more of CC-CEDICT", nFriso, vecSurnames.size() - nFriso);
    s_cache[sKey] = vecSurnames;
    return true;
}

bool ReadMendedJiebaDict(const DataSources& sources, std::vector<JiebaEntry>& vecEntries)
{
    std::vector<std::string> vecLines, vecSurnames;
    const std::string sDict = sources.sJiebaDir + "/dict.txt";
    if (!ReadListFile(sDict, vecLines) || vecLines.empty()) {
        fprintf(stderr, "cannot read %s\n", sDict.c_str());
        return false;
    }
    SingleEmission emission;
    if (!ReadSingleEmission(sources.sJiebaDir + "/posseg/prob_emit.py", emission) || !ReadSurnames(sources, vecSurnames))
        return false;
    vecEntries.clear();
    vecEntries.reserve(vecLines.size());
    for (const std::string& sLine : vecLines) {
        std::vector<std::string> f = SplitFields(sLine);
        if (f.size() < 2) continue;
        JiebaEntry e;
        e.sWord = Utf8ToGbk(f[0]);
        e.nFreq = atoll(f[1].c_str());
        if (e.sWord.empty() || e.nFreq <= 0 || IsCapitalNumeralWord(e.sWord)) continue;
        if (f.size() > 2) e.sTag = f[2];
        e.bJiebaName = e.sTag.compare(0, 2, "nr") == 0;
        vecEntries.push_back(e);
    }
    MendSingleCharacters(vecEntries, emission);
    MendNameEntries(vecEntries, vecSurnames);
    return !vecEntries.empty();
}

bool ReadJiebaEmission(const std::string& sPath,
                       const std::function<void(char, const std::string&, const std::string&, double)>& fnItem)
{
    std::string s;
    if (!ReadPlainFile(sPath, s)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    size_t nStates = 0;
    size_t i = 0;
    while ((i = s.find("('", i)) != std::string::npos) {
        // ('S', 'tag'): {
        size_t q = s.find('\'', i + 2);
        size_t t1 = q == std::string::npos ? q : s.find('\'', q + 1);
        size_t t2 = t1 == std::string::npos ? t1 : s.find('\'', t1 + 1);
        size_t open = t2 == std::string::npos ? t2 : s.find('{', t2);
        size_t close = open == std::string::npos ? open : s.find('}', open);
        if (close == std::string::npos) break;
        const char cState = s[i + 2];
        const bool bState = q == i + 3;
        const std::string sTag = s.substr(t1 + 1, t2 - t1 - 1);
        i = close + 1;
        if (!bState) continue;
        ++nStates;
        // 'c': value items up to the closing brace.
        for (size_t k = open + 1; k < close;) {
            size_t a = s.find('\'', k);
            if (a == std::string::npos || a >= close) break;
            size_t b = s.find('\'', a + 1);
            if (b == std::string::npos || b >= close) break;
            std::string sChar = s.substr(a + 1, b - a - 1);
            if (sChar.size() == 6 && sChar[0] == '\\' && sChar[1] == 'u') {
                const uint32_t c = static_cast<uint32_t>(strtoul(sChar.c_str() + 2, nullptr, 16));
                sChar.clear();
                AppendUtf8(c, sChar);
            }
            size_t colon = s.find(':', b);
            if (colon == std::string::npos || colon >= close) break;
            char* pEnd = nullptr;
            double d = strtod(s.c_str() + colon + 1, &pEnd);
            k = static_cast<size_t>(pEnd - s.c_str());
            if (k <= colon + 1) break;
            std::string sGbk = Utf8ToGbk(sChar);
            if (!sGbk.empty()) fnItem(cState, sTag, sGbk, d);
        }
    }
    if (nStates == 0) {
        fprintf(stderr, "no emission states in %s\n", sPath.c_str());
        return false;
    }
    return true;
}
