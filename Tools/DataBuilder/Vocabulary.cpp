#include "Vocabulary.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include "CodeTrans/Iconv.h"
#include "Granularity.h"
#include "TagCandidatesGloss.h"
#include "SourceReaders.h"

namespace {

// A title after surnames: a noun of at least this count that follows at
// least this many surnames in jieba's names.
const long long kTitleFreq = 200;
const size_t kTitleSurnames = 3;
// A character common at a place of given names: it stands there in at
// least this many of jieba's three-character names.
const long long kGivenPlaceNames = 60;

// Senses that are no word of today's written mainland Chinese.
const char* const kLeftOutSenses[] = {"variant of", "(archaic)", "(old)", "(Tw)", "Taiwan pr.", "(Cantonese)",
                                      "(dialect)", "(classical)", "(literary)", "(Internet slang) (Tw)"};

// The list at sPath; nullptr when the file cannot be read.
const Json::Value* ReadCedict(const std::string& sPath)
{
    // Several tables read it; one parse takes seconds.
    static std::map<std::string, Json::Value> s_mapLists;
    auto it = s_mapLists.find(sPath);
    if (it != s_mapLists.end()) return &it->second;
    std::string sText;
    if (!ReadPlainFile(sPath, sText)) return nullptr;
    const size_t nBrace = sText.find('{');
    if (nBrace == std::string::npos) return nullptr;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string sErrors;
    if (!reader->parse(sText.data() + nBrace, sText.data() + sText.size(), &root, &sErrors) ||
        !root["all"].isArray())
        return nullptr;
    Json::Value& list = s_mapLists[sPath];
    list.swap(root["all"]);
    return &list;
}

}  // namespace

bool LoadCedict(const DataSources& sources, const Json::Value*& pList)
{
    pList = nullptr;
    if (sources.sCedict.empty() || !std::filesystem::is_regular_file(sources.sCedict)) return true;
    pList = ReadCedict(sources.sCedict);
    if (!pList) fprintf(stderr, "cannot read CC-CEDICT's word list %s\n", sources.sCedict.c_str());
    return pList != nullptr;
}

std::string Senses(const Json::Value& v)
{
    if (v.isString()) return v.asString();
    std::string s;
    if (v.isArray())
        for (const Json::Value& x : v)
            if (x.isString()) s += (s.empty() ? "" : "; ") + x.asString();
    return s;
}

bool ReadJapaneseNames(const DataSources& sources, std::vector<std::string>& vecSurnames,
                       std::vector<std::string>& vecGiven)
{
    vecSurnames.clear();
    vecGiven.clear();

    if (sources.sIpadicNames.empty() || !std::filesystem::is_regular_file(sources.sIpadicNames)) return true;
    std::string sEuc, sText;
    if (!ReadPlainFile(sources.sIpadicNames, sEuc) ||
        IconvConvert("UTF-8", "EUC-JP", sEuc.data(), sEuc.size(), sText) != 0) {
        fprintf(stderr, "cannot read IPAdic's names %s\n", sources.sIpadicNames.c_str());
        return false;
    }
    std::map<std::string, std::string> mapToTraditional, mapToSimplified;
    std::vector<std::pair<std::string, std::string>> vecPairs;
    for (const char* sName : {"JPVariantsRev", "JPShinjitaiCharacters"}) {
        vecPairs.clear();
        if (!ReadOpenccDictionary(sources.sOpenccDir + "/" + sName + ".ocd2", sources.sWorkDir + "/" + sName + ".txt",
                                  vecPairs))
            return false;
        for (const auto& p : vecPairs) mapToTraditional[p.first] = p.second;
    }
    vecPairs.clear();
    if (!ReadOpenccDictionary(sources.sOpenccDir + "/TSCharacters.ocd2", sources.sWorkDir + "/TSCharacters.txt",
                              vecPairs))
        return false;
    for (const auto& p : vecPairs) mapToSimplified.emplace(p.first, p.second);
    std::set<std::string> setSurnames, setGiven;
    std::istringstream in(sText);
    for (std::string sLine; std::getline(in, sLine);) {
        std::vector<std::string> vecFields;
        for (size_t i = 0; i <= sLine.size();) {
            const size_t j = std::min(sLine.find(',', i), sLine.size());
            vecFields.push_back(sLine.substr(i, j - i));
            i = j + 1;
        }
        if (vecFields.size() < 8 || vecFields[6] != u8"人名" || (vecFields[7] != u8"姓" && vecFields[7] != u8"名")) continue;
        std::string sSimplified;
        for (size_t i = 0; i < vecFields[0].size();) {
            size_t n = 1;
            while (i + n < vecFields[0].size() && (static_cast<unsigned char>(vecFields[0][i + n]) & 0xC0) == 0x80) ++n;
            std::string c = vecFields[0].substr(i, n);
            auto t = mapToTraditional.find(c);
            if (t != mapToTraditional.end()) c = t->second;
            auto s = mapToSimplified.find(c);
            sSimplified += s != mapToSimplified.end() ? s->second : c;
            i += n;
        }
        const std::string sGbk = Utf8ToGbk(sSimplified);
        if (sGbk.size() < 2 || sGbk.size() > 6 || static_cast<unsigned char>(sGbk[0]) < 0x81) continue;
        (vecFields[7] == u8"姓" ? setSurnames : setGiven).insert(sGbk);
    }
    vecSurnames.assign(setSurnames.begin(), setSurnames.end());
    vecGiven.assign(setGiven.begin(), setGiven.end());
    return true;
}

namespace {

// Characters of a GBK word when it is Chinese characters, possibly with
// ASCII letters (T恤, B站), and at least one Chinese character; 0 otherwise.
int WordChars(const std::string& sGbk)
{
    int n = 0, nChinese = 0;
    for (size_t i = 0; i < sGbk.size(); ++n) {
        const unsigned char c = static_cast<unsigned char>(sGbk[i]);
        if (c < 0x80) {
            if (!std::isalpha(c)) return 0;
            ++i;
            continue;
        }
        if (i + 1 >= sGbk.size() || (c >= 0xA1 && c <= 0xA9)) return 0;  // GBK symbol rows
        ++nChinese;
        i += 2;
    }
    return nChinese > 0 ? n : 0;
}

bool HasChar(const char* sList, const std::string& sGbk, size_t nAt)
{
    for (const char* p = sList; p[0] && p[1]; p += 2)
        if (nAt + 1 < sGbk.size() && sGbk[nAt] == p[0] && sGbk[nAt + 1] == p[1]) return true;
    return false;
}

// Pieces the standard writes as several words: a numeral before a word
// (两国), 不 or 没 before a verb (不愿), a particle after it (到了, 好的).
bool IsFragment(const std::string& sGbk)
{
    return HasChar("零〇一二三四五六七八九十百千万亿两几不没", sGbk, 0) ||
           (sGbk.size() >= 2 && HasChar("了着过的地得", sGbk, sGbk.size() - 2));
}

std::string TagOf(const std::string& sPinyin, const std::string& sSenses)
{
    if (sSenses.find("(idiom)") != std::string::npos) return "i";
    if (!sPinyin.empty() && std::isupper(static_cast<unsigned char>(sPinyin[0]))) return "nz";
    if (sSenses.compare(0, 3, "to ") == 0) return "v";
    return "n";
}

std::string Letters(const std::string& s)
{
    std::string t;
    for (unsigned char c : s)
        if (std::isalpha(c)) t += static_cast<char>(std::tolower(c));
    return t;
}

// A Japanese person's entry: "Mishima Yukio (1925-1970), Japanese author"
// (the nationality right after the span, not "assassin of Japanese ...").
// The reading's capitals cut surname and given name: a surname of two or
// three characters (森 of 森喜朗 is a common word), a given name of one to
// three, and the gloss not the reading (Zhou Zuoren is Chinese).
bool JapanesePerson(const std::string& sGbk, const std::string& sPinyin, const std::string& sSense,
                    JapaneseName& name)
{
    const size_t nSpan = sSense.find(" (");
    const size_t nClose = sSense.find(')', nSpan);
    if (nSpan == std::string::npos || nClose == std::string::npos) return false;
    const size_t nNation = sSense.find("Japanese", nClose);
    if (nNation == std::string::npos || nNation > nClose + 24) return false;
    if (Letters(sSense.substr(0, nSpan)) == Letters(sPinyin)) return false;
    const std::vector<std::string> vecSyllables = SplitFields(sPinyin);
    const int nChars = WordChars(sGbk);
    if (nChars != static_cast<int>(vecSyllables.size()) || nChars * 2 != static_cast<int>(sGbk.size())) return false;
    size_t nCut = 0;
    for (size_t k = 1; k < vecSyllables.size(); ++k)
        if (std::isupper(static_cast<unsigned char>(vecSyllables[k][0]))) {
            if (nCut) return false;
            nCut = k;
        }
    if (nCut < 2 || nCut > 3 || vecSyllables.size() - nCut > 3) return false;
    name.sSurname = sGbk.substr(0, 2 * nCut);
    name.sGiven = sGbk.substr(2 * nCut);
    return true;
}

// Whether the word stands in the text as a word of its own (no letter
// around it), also as a plural when bPlural is set.
bool HasWholeWord(const std::string& sText, const std::string& sWord, bool bPlural)
{
    const auto letter = [&sText](size_t k) { return k < sText.size() && std::isalpha(static_cast<unsigned char>(sText[k])); };
    for (size_t i = sText.find(sWord); i != std::string::npos; i = sText.find(sWord, i + 1)) {
        size_t j = i + sWord.size();
        if (bPlural && j < sText.size() && sText[j] == 's') ++j;
        if ((i == 0 || !letter(i - 1)) && !letter(j)) return true;
    }
    return false;
}

// A sense that names a company or brand and no person with a life span:
// "Tesla, an American electric vehicle and clean energy company", "Cadbury
// (brand)"; not "..., founder of Microsoft Corporation (1955-)".
bool NamesAFirm(const std::string& sSense)
{
    for (const char* s : {" (1", " (2", " (c."})
        if (sSense.find(s) != std::string::npos) return false;
    std::string sLower;
    for (char c : sSense) sLower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : {"company", "corporation", "brand"})
        if (HasWholeWord(sLower, w, false)) return true;
    return false;
}

// An entry that names a person: a capitalised reading, and a first sense
// that says so or is the reading itself (Song Jiang for 宋江).
bool IsPersonEntry(const std::string& sPinyin, const std::string& sSenses)
{
    if (sPinyin.empty() || !std::isupper(static_cast<unsigned char>(sPinyin[0]))) return false;
    const std::string sFirst = sSenses.substr(0, sSenses.find(';'));
    // A firm named in a later sense is what today's text means (特斯拉,
    // 博世, 雷诺), whatever namesake the first sense gives.
    for (size_t a = sFirst.size(); a < sSenses.size();) {
        const size_t b = std::min(sSenses.find(';', a + 1), sSenses.size());
        if (NamesAFirm(sSenses.substr(a, b - a))) return false;
        a = b;
    }
    // A firm's, brand's or place's name is no person's: "Siemens (company
    // name)", "(brand name)", "(place name)".
    for (const char* s : {"(company name)", "(brand name)", "(trade name)", "(place name)"})
        if (sFirst.find(s) != std::string::npos) return false;
    for (const char* s : {"(name)", "name)", " (1", " (2", " (c.", "surname", "given name", "courtesy name",
                          "personal name", "pen name", "nickname"})
        if (sFirst.find(s) != std::string::npos) return true;
    // Titles as words of their own: "overlooking" and "Peking" name no king.
    for (const char* s : {"emperor", "Emperor", "king", "King"})
        if (HasWholeWord(sFirst, s, true)) return true;
    // The reading itself also glosses brands, firms and districts (Huawei
    // (brand), Wangfujing, a shopping district).
    for (const char* s : {"brand", "company", "Company", "Corporation", "district"})
        if (sFirst.find(s) != std::string::npos) return false;
    return Letters(sFirst.substr(0, sFirst.find_first_of(",(:"))) == Letters(sPinyin);
}

// Words CC-CEDICT shows to be no person names: none of the form's entries
// names a person (it capitalises the readings of proper nouns), with the
// tag of its first common entry, else nz (莫斯科, 唐宁街).
std::map<std::string, std::string> CommonWords(const Json::Value& list)
{
    std::map<std::string, std::string> mapCommon;
    std::set<std::string> setPerson;
    for (const Json::Value& item : list) {
        if (!item.isArray() || item.size() < 4 || !item[1].isString() || !item[2].isString()) continue;
        const std::string sGbk = Utf8ToGbk(item[1].asString());
        const std::string sPinyin = item[2].asString();
        if (WordChars(sGbk) < 2 || sPinyin.empty()) continue;
        const std::string sSenses = Senses(item[3]);
        if (IsPersonEntry(sPinyin, sSenses)) {
            setPerson.insert(sGbk);
            continue;
        }
        auto c = mapCommon.emplace(sGbk, TagOf(sPinyin, sSenses));
        if (!c.second && c.first->second == "nz") c.first->second = TagOf(sPinyin, sSenses);
    }
    for (const std::string& s : setPerson) mapCommon.erase(s);
    return mapCommon;
}

bool IsNameTag(const std::string& sTag) { return sTag.compare(0, 2, "nr") == 0; }

// A life span right after the name the sense begins with: "Alan Turing
// (1912-1954)", "(1949-)", "(340-278 BC)"; a single year (a work of 1084)
// or a span further on (a work's author) is none.
bool HasLifeSpan(const std::string& sSense)
{
    const size_t i = sSense.find('(');
    if (i == std::string::npos) return false;
    size_t j = i + 1;
    while (j < sSense.size() && std::isdigit(static_cast<unsigned char>(sSense[j]))) ++j;
    return j - i - 1 >= 3 && j < sSense.size() && (sSense[j] == '-' || sSense.compare(j, 3, "\xE2\x80\x93") == 0);
}

// Words every entry of which names a person (马克思, 林肯); setSpan gets
// those whose first sense also gives a life span (图灵, 佩洛西).
std::set<std::string> PersonWords(const Json::Value& list, const std::map<std::string, std::string>& mapCommon,
                                  std::set<std::string>& setSpan)
{
    std::set<std::string> setPerson, setOther;
    for (const Json::Value& item : list) {
        if (!item.isArray() || item.size() < 4 || !item[1].isString() || !item[2].isString()) continue;
        const std::string sGbk = Utf8ToGbk(item[1].asString());
        if (WordChars(sGbk) < 2 || mapCommon.count(sGbk)) continue;
        const std::string sSenses = Senses(item[3]);
        const bool bPerson = IsPersonEntry(item[2].asString(), sSenses);
        (bPerson ? setPerson : setOther).insert(sGbk);
        if (bPerson && HasLifeSpan(sSenses.substr(0, sSenses.find(';')))) setSpan.insert(sGbk);
    }
    for (const std::string& s : setOther) {
        setPerson.erase(s);
        setSpan.erase(s);
    }
    return setPerson;
}

}  // namespace

CSurnameTitles::CSurnameTitles(const std::vector<JiebaEntry>& vecEntries, const std::vector<std::string>& vecSurnames,
                               const std::set<std::string>& setPersonNouns)
    : m_setSurnames(vecSurnames.begin(), vecSurnames.end())
{
    std::map<std::string, std::set<std::string>> mapAfterSurname;
    std::map<std::string, long long> mapFirst, mapSecond;  // given-name character -> names with it there
    for (const JiebaEntry& e : vecEntries)
        if (e.sTag == "nr" && e.sWord.size() == 6 && m_setSurnames.count(e.sWord.substr(0, 2))) {
            mapAfterSurname[e.sWord.substr(2)].insert(e.sWord.substr(0, 2));
            ++mapFirst[e.sWord.substr(2, 2)];
            ++mapSecond[e.sWord.substr(4, 2)];
        }
    const auto countOf = [](const std::map<std::string, long long>& m, const std::string& c) {
        auto it = m.find(c);
        return it == m.end() ? 0 : it->second;
    };
    for (const JiebaEntry& e : vecEntries) {
        auto a = mapAfterSurname.find(e.sWord);
        if (a == mapAfterSurname.end() || (e.sTag != "n" && e.sTag != "nr") || e.nFreq < kTitleFreq ||
            a->second.size() < kTitleSurnames)
            continue;
        const bool bGivenName = !setPersonNouns.count(e.sWord) &&
                                countOf(mapFirst, e.sWord.substr(0, 2)) >= kGivenPlaceNames &&
                                countOf(mapSecond, e.sWord.substr(2, 2)) >= kGivenPlaceNames;
        if (!bGivenName) m_setTitles.insert(e.sWord);
    }
}

bool CSurnameTitles::IsSurnameAndTitle(const std::string& sWord) const
{
    return sWord.size() == 6 && m_setSurnames.count(sWord.substr(0, 2)) && IsTitle(sWord.substr(2));
}

bool AddVocabulary(const DataSources& sources, std::vector<JiebaEntry>& vecEntries, VocabularyCounts& counts)
{
    // A surname and a title are two words.
    std::vector<std::string> vecSurnames;
    std::set<std::string> setPersonNouns;
    if (!ReadSurnames(sources, vecSurnames) || !ReadPersonNouns(sources, setPersonNouns)) return false;
    const CSurnameTitles titles(vecEntries, vecSurnames, setPersonNouns);
    const size_t nBefore = vecEntries.size();
    vecEntries.erase(std::remove_if(vecEntries.begin(), vecEntries.end(),
                                    [&](const JiebaEntry& e) {
                                        return e.sTag == "nr" && titles.IsSurnameAndTitle(e.sWord);
                                    }),
                     vecEntries.end());
    counts.nTitleNames = static_cast<long long>(nBefore - vecEntries.size());
    const Json::Value* pList = nullptr;
    if (!LoadCedict(sources, pList)) return false;
    if (!pList) {
        NoteDetail("vocabulary: no CC-CEDICT word list (cedict=%s), nothing added", sources.sCedict.c_str());
        return true;
    }
    const Json::Value& list = *pList;
    std::unordered_map<std::string, long long> mapEssay;  // UTF-8, traditional forms
    if (!sources.sEssay.empty()) {
        std::vector<std::string> vecLines;
        if (!ReadListFile(sources.sEssay, vecLines)) {
            fprintf(stderr, "cannot read Rime's essay %s\n", sources.sEssay.c_str());
            return false;
        }
        for (const std::string& sLine : vecLines) {
            const size_t nTab = sLine.find('\t');
            if (nTab == std::string::npos) continue;
            const long long n = std::atoll(sLine.c_str() + nTab + 1);
            if (n > 0) mapEssay[sLine.substr(0, nTab)] = n;
        }
    }

    // jieba tags many common words and places as names (顾客, 谢谢, 莫斯科);
    // CC-CEDICT names no person by them.
    const std::map<std::string, std::string> mapCommon = CommonWords(list);
    for (JiebaEntry& e : vecEntries) {
        if (!IsNameTag(e.sTag)) continue;
        auto c = mapCommon.find(e.sWord);
        if (c == mapCommon.end()) continue;
        e.sTag = c->second;
        ++counts.nNamesDemoted;
    }
    // Names that do not look Chinese lose jieba's tag in the mends (马克思/n);
    // they are names again where CC-CEDICT knows them as persons only.
    std::set<std::string> setSpan;
    const std::set<std::string> setPerson = PersonWords(list, mapCommon, setSpan);
    long long nNamesRestored = 0;
    for (JiebaEntry& e : vecEntries)
        if (e.sTag == "n" && ((e.bJiebaName && setPerson.count(e.sWord)) || setSpan.count(e.sWord))) {
            e.sTag = "nr";
            ++nNamesRestored;
        }

    std::unordered_map<std::string, size_t> mapJieba;  // GBK word -> index
    for (size_t i = 0; i < vecEntries.size(); ++i) mapJieba.emplace(vecEntries[i].sWord, i);
    const CCompoundTest compound(vecEntries);

    // The essay's scale: the median of jieba count / essay weight over the
    // words both hold; new words without an essay weight take the median
    // jieba count of their length.
    std::vector<double> vecRatio;
    std::map<int, std::vector<long long>> mapByLength;
    for (const JiebaEntry& e : vecEntries)
        if (e.nFreq > kJiebaFloor) mapByLength[WordChars(e.sWord)].push_back(e.nFreq);
    struct Candidate {
        std::string sGbk, sTag;
        long long nEssay;
    };
    std::vector<Candidate> vecCandidates;
    std::set<std::string> setSeen;
    for (const Json::Value& item : list) {
        if (!item.isArray() || item.size() < 4 || !item[0].isString() || !item[1].isString()) continue;
        const std::string sGbk = Utf8ToGbk(item[1].asString());
        if (sGbk.empty() || !setSeen.insert(sGbk).second) continue;
        auto essay = mapEssay.find(item[0].asString());
        const long long nEssay = essay == mapEssay.end() ? 0 : essay->second;
        auto j = mapJieba.find(sGbk);
        if (j != mapJieba.end()) {
            if (nEssay > 0 && vecEntries[j->second].nFreq > kJiebaFloor)
                vecRatio.push_back(static_cast<double>(vecEntries[j->second].nFreq) / nEssay);
            if (vecEntries[j->second].nFreq > kJiebaFloor) continue;
        }
        const int nChars = WordChars(sGbk);
        if (nChars < 2 || nChars > 4 || compound.IsTwoWords(sGbk) || IsFragment(sGbk)) continue;
        const std::string sSenses = Senses(item[3]);
        bool bLeftOut = false;
        for (const char* s : kLeftOutSenses) bLeftOut = bLeftOut || sSenses.find(s) != std::string::npos;
        if (bLeftOut) continue;
        vecCandidates.push_back(
            {sGbk, setSpan.count(sGbk) ? "nr" : TagOf(item[2].isString() ? item[2].asString() : "", sSenses), nEssay});
    }
    double dScale = 0;
    if (!vecRatio.empty()) {
        std::nth_element(vecRatio.begin(), vecRatio.begin() + vecRatio.size() / 2, vecRatio.end());
        dScale = vecRatio[vecRatio.size() / 2];
    }
    std::map<int, long long> mapDefault;
    for (auto& kv : mapByLength) {
        std::nth_element(kv.second.begin(), kv.second.begin() + kv.second.size() / 2, kv.second.end());
        mapDefault[kv.first] = kv.second[kv.second.size() / 2];
    }

    for (const Candidate& c : vecCandidates) {
        const long long nScaled = std::llround(static_cast<double>(c.nEssay) * dScale);
        auto j = mapJieba.find(c.sGbk);
        if (j != mapJieba.end()) {
            JiebaEntry& e = vecEntries[j->second];
            if (nScaled > e.nFreq) {
                e.nFreq = nScaled;
                ++counts.nRaised;
                counts.vecWords.push_back(c.sGbk);
            }
            continue;
        }
        JiebaEntry e;
        e.sWord = c.sGbk;
        e.sTag = c.sTag;
        // An input method's weight also favours phrases the standard splits
        // (到了, 挺好): a new word takes at most its length's usual count.
        const long long nDefault = mapDefault[WordChars(c.sGbk)];
        e.nFreq = nScaled > 0 ? std::min(nScaled, nDefault) : nDefault;
        if (e.nFreq <= 0) continue;
        vecEntries.push_back(e);
        ++counts.nAdded;
        counts.vecWords.push_back(c.sGbk);
    }
    NoteDetail("vocabulary: essay scale %.4f, %lld words added, %lld raised, %lld names made other words, %lld "
               "names again, %lld surname + title names removed",
               dScale, counts.nAdded, counts.nRaised, counts.nNamesDemoted, nNamesRestored, counts.nTitleNames);
    return true;
}

bool ReadOneWordNames(const DataSources& sources, std::set<std::string>& setNames)
{
    setNames.clear();
    const Json::Value* pList = nullptr;
    if (!LoadCedict(sources, pList)) return false;
    if (!pList) return true;
    for (const Json::Value& entry : *pList) {
        if (!entry.isArray() || entry.size() < 4 || !entry[1].isString()) continue;
        // The first sense up to its first comma or bracket: "Brasilia, capital of Brazil".
        const std::string sSenses = Senses(entry[3]);
        const std::string sHead = sSenses.substr(0, sSenses.find_first_of(",;("));
        const size_t nEnd = sHead.find_last_not_of(' ');
        if (nEnd == std::string::npos || !std::isupper(static_cast<unsigned char>(sHead[0]))) continue;
        bool bOneWord = true;
        for (size_t i = 1; bOneWord && i <= nEnd; ++i) bOneWord = std::isalpha(static_cast<unsigned char>(sHead[i])) != 0;
        if (!bOneWord) continue;
        const std::string sGbk = Utf8ToGbk(entry[1].asString());
        if (WordChars(sGbk) >= 4) setNames.insert(sGbk);
    }
    return true;
}

bool ReadForeignNames(const DataSources& sources, std::vector<std::string>& vecNames, std::set<std::string>& setCommon,
                      std::vector<std::string>& vecJapaneseSurnames, std::vector<JapaneseName>& vecJapaneseNames)
{
    vecNames.clear();
    setCommon.clear();
    vecJapaneseSurnames.clear();
    vecJapaneseNames.clear();
    const Json::Value* pList = nullptr;
    if (!LoadCedict(sources, pList)) return false;
    if (!pList) return true;
    const Json::Value& list = *pList;
    for (const auto& c : CommonWords(list)) setCommon.insert(c.first);
    std::set<std::string> setSeen;
    for (const Json::Value& item : list) {
        if (!item.isArray() || item.size() < 4 || !item[1].isString() || !item[2].isString()) continue;
        const std::string sPinyin = item[2].asString();
        if (sPinyin.empty() || !std::isupper(static_cast<unsigned char>(sPinyin[0]))) continue;
        std::string sSense = Senses(item[3]);
        sSense = sSense.substr(0, sSense.find(';'));
        const std::string sGbk = Utf8ToGbk(item[1].asString());
        if (sSense.find("Japanese surname") != std::string::npos) {
            if (WordChars(sGbk) >= 2 && (vecJapaneseSurnames.empty() || vecJapaneseSurnames.back() != sGbk))
                vecJapaneseSurnames.push_back(sGbk);
        }
        const bool bSpan = sSense.find(" (1") != std::string::npos || sSense.find(" (2") != std::string::npos;
        if (bSpan) {
            JapaneseName name;
            if (JapanesePerson(sGbk, sPinyin, sSense, name)) vecJapaneseNames.push_back(name);
        }
        if (sSense.find("(name)") == std::string::npos && !bSpan) continue;
        // The name as the sense writes it: its words before the first "(".
        const std::string sGloss = Letters(sSense.substr(0, sSense.find('(')));
        if (sGloss.empty() || sGloss == Letters(sPinyin)) continue;
        size_t nStart = 0, nParts = 0;
        bool bWhole = true;
        while (nStart < sGbk.size()) {
            size_t nDot = sGbk.find("·", nStart);
            if (nDot != std::string::npos && nDot % 2 != nStart % 2) nDot = std::string::npos;  // not on a character
            const std::string sPart = sGbk.substr(nStart, nDot == std::string::npos ? std::string::npos : nDot - nStart);
            // Events with dates (一战, 三国 (220-280)) begin with a numeral.
            const bool bPart = WordChars(sPart) >= 2 && !IsFragment(sPart) &&
                               sPart.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") ==
                                   std::string::npos;
            if (bPart && setSeen.insert(sPart).second) vecNames.push_back(sPart);
            bWhole = bWhole && bPart;
            ++nParts;
            if (nDot == std::string::npos) break;
            nStart = nDot + 2;
        }
        if (bWhole && nParts > 1 && setSeen.insert(sGbk).second) vecNames.push_back(sGbk);
    }
    return true;
}

bool AddJapaneseSurnames(const DataSources& sources, std::vector<JiebaEntry>& vecEntries)
{
    std::vector<std::string> vecSurnames, vecGiven;
    if (!ReadJapaneseNames(sources, vecSurnames, vecGiven)) return false;
    // A character that is a function word (与, 本, 上, 和) makes pairs that
    // Chinese text holds as two words (与 本地, 名 和): such surnames stay out.
    std::set<std::string> setWords, setFunction;
    for (const JiebaEntry& e : vecEntries) {
        setWords.insert(e.sWord);
        if (e.sWord.size() == 2 && !e.sTag.empty() && std::string("cpuyefr").find(e.sTag[0]) != std::string::npos)
            setFunction.insert(e.sWord);
    }
    size_t nAdded = 0;
    for (const std::string& s : vecSurnames) {
        bool bFunction = false;
        for (size_t i = 0; i + 1 < s.size(); i += 2) bFunction = bFunction || setFunction.count(s.substr(i, 2));
        if (s.size() < 4 || bFunction || !setWords.insert(s).second) continue;
        JiebaEntry e;
        e.sWord = s;
        e.sTag = "nr";
        e.nFreq = kJiebaFloor;
        vecEntries.push_back(e);
        ++nAdded;
    }
    NoteDetail("vocabulary: %zu Japanese surnames of IPAdic added", nAdded);
    return true;
}
