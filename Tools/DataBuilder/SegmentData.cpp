// The segmenter's core tables: "Configure.xml", the four tag-set maps,
// "charset.type", "CoreDict.pdat/.unig/.pos", "BiWord.big" and "KALPE.ctx".
//
// Words, frequencies and tags come from jieba's dictionary, with every GBK
// character, the placeholder and boundary words and the punctuation of the
// tree's list added. Word pairs come from sunpinyin's bigram model: a pair
// counts P(w2|w1) x u(w1), rounded, where u is the core unigram frequency.
// sunpinyin's word 0 stands for the words outside its lexicon, numbers
// above all ("0 月", "0 个"), so its pairs count for "未##数". Its text is
// cut at punctuation, which leaves no sentence-start pairs; a stretch ends
// after its clause punctuation, which gives the sentence-end pairs. Tag transitions come from jieba's
// part-of-speech HMM read at word boundaries (the word-final state of tag a
// to the word-initial state of tag b), each row scaled to the tag's mass in
// the core tag table, so that the tagger's emission and transition counts
// agree, and moved toward the pairs of the hand-tagged tuning text. Words
// take several tags (TagCandidates.h); "TagRules.txt" holds the conventions
// applied after tagging.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DataSets.h"
#include "Granularity.h"
#include "JiebaDict.h"
#include "SegmentTables.h"
#include "SourceReaders.h"
#include "TagCandidates.h"
#include "Utility/Bigram.h"
#include "Utility/Charset.h"
#include "Utility/ContextStat.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/Process.h"
#include "Utility/Unigram.h"
#include "Vocabulary.h"

namespace {

struct CoreWord {
    std::string sWord;                    // GBK
    long long nFreq = 0;
    std::map<int, long long> mapTags;     // tag id -> frequency
};

// The core word list in id order, keyed by the dictionary's folded form
// (ASCII capitals read as small letters).
class CoreWords {
public:
    CoreWord& Get(const std::string& sWord)
    {
        std::string sKey = Fold(sWord);
        auto it = m_mapIndex.find(sKey);
        if (it != m_mapIndex.end()) return m_vecWords[it->second];
        m_mapIndex.emplace(sKey, m_vecWords.size());
        m_vecWords.push_back(CoreWord());
        m_vecWords.back().sWord = sWord;
        return m_vecWords.back();
    }
    const CoreWord* Find(const std::string& sWord) const
    {
        auto it = m_mapIndex.find(Fold(sWord));
        return it == m_mapIndex.end() ? nullptr : &m_vecWords[it->second];
    }
    std::vector<CoreWord>& Words() { return m_vecWords; }

private:
    static std::string Fold(std::string s)
    {
        for (size_t i = 0; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80 && i + 1 < s.size()) {
                ++i;
                continue;
            }
            s[i] = static_cast<char>(std::tolower(c));
        }
        return s;
    }
    std::vector<CoreWord> m_vecWords;
    std::map<std::string, size_t> m_mapIndex;
};

// jieba's tag -> core tag, for the dictionary and for the HMM.
struct JiebaTags {
    std::map<std::string, int> mapDict;
    std::map<std::string, int> mapHmm;
};

bool ReadJiebaTags(const std::string& sPath, const TagSet& tags, JiebaTags& jieba)
{
    std::vector<std::string> vecLines;
    if (!ReadListFile(sPath, vecLines)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    for (const std::string& sLine : vecLines) {
        std::vector<std::string> f = SplitFields(sLine);
        if (f.size() < 2) continue;
        int nDict = tags.Id(f[1]);
        int nHmm = tags.Id(f.size() > 2 ? f[2] : f[1]);
        if (nDict < 0 || nHmm < 0) {
            fprintf(stderr, "%s: unknown core tag in \"%s\"\n", sPath.c_str(), sLine.c_str());
            return false;
        }
        jieba.mapDict[f[0]] = nDict;
        jieba.mapHmm[f[0]] = nHmm;
    }
    return true;
}

// sunpinyin's lexicon: the third little-endian word of the header is the
// offset of NUL-terminated UCS-4 strings, one per word id. GBK forms; empty
// for ids without a word or with a character GBK lacks.
bool ReadSunpinyinWords(const std::string& sPath, std::vector<std::string>& vecWords)
{
    std::string sData;
    if (!ReadPlainFile(sPath, sData) || sData.size() < 12) return false;
    auto word32 = [&](size_t n) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(sData.data()) + n;
        return static_cast<uint32_t>(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    };
    size_t nOffset = word32(8);
    if (nOffset >= sData.size()) return false;
    vecWords.clear();
    std::string sUtf8;
    for (size_t n = nOffset; n + 4 <= sData.size(); n += 4) {
        uint32_t c = word32(n);
        if (c != 0) {
            AppendUtf8(c, sUtf8);
            continue;
        }
        vecWords.push_back(sUtf8.empty() ? std::string() : Utf8ToGbk(sUtf8));
        sUtf8.clear();
    }
    return !vecWords.empty();
}

struct BigramProb {
    int nFirst, nSecond;
    double dProb;
};

// The unigram and bigram probabilities that "tslminfo -v -p" prints.
bool ReadSunpinyinModel(const std::string& sModel, std::map<int, double>& mapUnigram,
                        std::vector<BigramProb>& vecBigrams)
{
    std::string sOut;
    if (system_run({"tslminfo", "-v", "-p", sModel}, nullptr, &sOut) != 1) {
        fprintf(stderr, "tslminfo cannot print %s\n", sModel.c_str());
        return false;
    }
    int nLevel = 0;
    const char* p = sOut.c_str();
    const char* pEnd = p + sOut.size();
    while (p < pEnd) {
        const char* pLine = p;
        const char* pNl = static_cast<const char*>(memchr(p, '\n', pEnd - p));
        p = pNl ? pNl + 1 : pEnd;
        if (*pLine == '\\') {
            nLevel = atoi(pLine + 1);
            if (nLevel > 2) break;
            continue;
        }
        char* pNext = nullptr;
        if (nLevel == 1) {
            long nId = strtol(pLine, &pNext, 10);
            mapUnigram[static_cast<int>(nId)] = strtod(pNext, nullptr);
        } else if (nLevel == 2) {
            BigramProb b;
            b.nFirst = static_cast<int>(strtol(pLine, &pNext, 10));
            b.nSecond = static_cast<int>(strtol(pNext, &pNext, 10));
            b.dProb = strtod(pNext, nullptr);
            vecBigrams.push_back(b);
        }
    }
    return !mapUnigram.empty() && !vecBigrams.empty();
}

// One state of jieba's HMM: 'B', 'M', 'E' or 'S' and a tag.
typedef std::pair<char, std::string> HmmState;

// Reads "('B', 'a'): value" items of prob_start.py or prob_trans.py as data.
// A key followed by '{' opens the row of that state (prob_trans.py); its
// items go to mapTrans, items outside rows to mapStart.
bool ReadHmmTable(const std::string& sPath, std::map<HmmState, double>& mapStart,
                  std::map<HmmState, std::map<HmmState, double>>& mapTrans)
{
    std::string s;
    if (!ReadPlainFile(sPath, s)) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    HmmState row;
    bool bInRow = false;
    size_t i = 0;
    while ((i = s.find_first_of("('}", i)) != std::string::npos) {
        if (s[i] == '}') {
            bInRow = false;
            ++i;
            continue;
        }
        if (s[i] == '\'') {
            ++i;
            continue;
        }
        // ('X', 'tag')
        size_t q1 = s.find('\'', i);
        size_t q2 = q1 == std::string::npos ? q1 : s.find('\'', q1 + 1);
        size_t q3 = q2 == std::string::npos ? q2 : s.find('\'', q2 + 1);
        size_t q4 = q3 == std::string::npos ? q3 : s.find('\'', q3 + 1);
        size_t close = q4 == std::string::npos ? q4 : s.find(')', q4);
        if (close == std::string::npos || q2 != q1 + 2) break;
        HmmState state(s[q1 + 1], s.substr(q3 + 1, q4 - q3 - 1));
        size_t colon = s.find(':', close);
        if (colon == std::string::npos) break;
        size_t v = s.find_first_not_of(" \t\r\n", colon + 1);
        if (v == std::string::npos) break;
        if (s[v] == '{') {
            row = state;
            bInRow = true;
            mapTrans[row];
            i = v + 1;
            continue;
        }
        char* pEnd = nullptr;
        double d = strtod(s.c_str() + v, &pEnd);
        if (bInRow)
            mapTrans[row][state] = d;
        else
            mapStart[state] = d;
        i = static_cast<size_t>(pEnd - s.c_str());
    }
    if (mapStart.empty() && mapTrans.empty()) {
        fprintf(stderr, "no probabilities in %s\n", sPath.c_str());
        return false;
    }
    return true;
}

// Words of a text list line for the tables' imports: "[" stands alone only
// as the bracket entry "[]".
std::string ListForm(const std::string& sWord)
{
    return sWord == "[" ? std::string("[]") : sWord;
}

bool CharsetTable(const std::string& sDataDir, const DataSources& sources)
{
    std::vector<std::string> vecLines;
    const std::string sSpec = sources.sTreeDir + "/segment/charset.txt";
    if (!ReadListFile(sSpec, vecLines)) {
        fprintf(stderr, "cannot read %s\n", sSpec.c_str());
        return false;
    }
    std::map<std::string, int> mapType;  // GBK character -> type
    for (const CodeChar& c : EnumerateDoubleByteCodes("GBK", false)) {
        unsigned char nLead = static_cast<unsigned char>(c.sCode[0]);
        if (!c.sUtf8.empty() && nLead >= 0xA1 && nLead <= 0xA9) mapType[c.sCode] = 1;
    }
    for (const std::string& sLine : vecLines) {
        std::vector<std::string> f = SplitFields(sLine);
        if (f.size() < 2) continue;
        int nType = atoi(f[0].c_str());
        for (size_t k = 1; k < f.size(); ++k) {
            const std::string& sItem = f[k];
            if (sItem.size() == 3 && sItem[1] == '-' && static_cast<unsigned char>(sItem[0]) < 0x80) {
                for (int ch = sItem[0]; ch <= sItem[2]; ++ch) mapType[std::string(1, static_cast<char>(ch))] = nType;
                continue;
            }
            std::string sGbk = Utf8ToGbk(sItem);
            if (sGbk.empty()) {
                fprintf(stderr, "%s: \"%s\" has no GBK form\n", sSpec.c_str(), sItem.c_str());
                return false;
            }
            mapType[sGbk] = nType;
        }
    }
    std::string sList;
    for (const auto& kv : mapType)
        if (kv.second != 0) sList += kv.first + " " + std::to_string(kv.second) + "\n";
    const std::string sListPath = sources.sWorkDir + "/charset.txt";
    CCharset charset;
    if (!WriteTextFile(sListPath, sList) || charset.Import(sListPath.c_str()) <= 0 ||
        !charset.Save((sDataDir + "/charset.type").c_str())) {
        fprintf(stderr, "cannot make charset.type\n");
        return false;
    }
    return true;
}

struct SegmentSources {
    TagSet tags;
    JiebaTags jieba;
    std::vector<std::string> vecSunWords;   // GBK, by sunpinyin id
    std::map<int, double> mapSunUnigram;
    std::vector<BigramProb> vecSunBigrams;
    long long nJiebaTotal = 0;
    // Words whose frequency the builder set (not jieba's count): their parts'
    // pairs in sunpinyin's model stand for them.
    std::set<std::string> setBuilderWords;
};

bool ReadJiebaDict(const DataSources& sources, SegmentSources& src, CoreWords& words, long long& nTotal)
{
    std::vector<JiebaEntry> vecEntries;
    VocabularyCounts v;
    std::set<std::string> setOneWord;
    if (!ReadMendedJiebaDict(sources, vecEntries) || !AddVocabulary(sources, vecEntries, v) ||
        !AddJapaneseSurnames(sources, vecEntries) || !ReadOneWordNames(sources, setOneWord))
        return false;
    src.setBuilderWords.insert(v.vecWords.begin(), v.vecWords.end());
    const GranularityCounts g = ApplyGranularity(vecEntries, setOneWord);
    NoteDetail("granularity: %lld measure compounds and %lld compounds removed, %lld titles raised", g.nMeasure,
               g.nCompound, g.nTitle);
    src.setBuilderWords.insert(g.vecRaised.begin(), g.vecRaised.end());
    nTotal = 0;
    for (const JiebaEntry& e : vecEntries) {
        CoreWord& w = words.Get(e.sWord);
        w.nFreq += e.nFreq;
        nTotal += e.nFreq;
        auto it = src.jieba.mapDict.find(e.sTag);
        if (it != src.jieba.mapDict.end()) w.mapTags[it->second] += e.nFreq;
    }
    return nTotal > 0;
}

// Frequency of a word that jieba lacks, from sunpinyin's unigram chance.
long long SunpinyinFreq(const SegmentSources& src, const std::map<std::string, int>& mapSunIds,
                        const std::string& sWord, long long nDefault)
{
    auto it = mapSunIds.find(sWord);
    if (it == mapSunIds.end()) return nDefault;
    auto p = src.mapSunUnigram.find(it->second);
    if (p == src.mapSunUnigram.end()) return nDefault;
    return std::max(nDefault, std::llround(p->second * static_cast<double>(src.nJiebaTotal)));
}

bool CollectCoreWords(const DataSources& sources, SegmentSources& src, CoreWords& words)
{
    if (!ReadJiebaDict(sources, src, words, src.nJiebaTotal)) return false;
    std::map<std::string, int> mapSunIds;
    for (size_t i = 0; i < src.vecSunWords.size(); ++i)
        if (!src.vecSunWords[i].empty()) mapSunIds.emplace(src.vecSunWords[i], static_cast<int>(i));
    const double dTotal = static_cast<double>(src.nJiebaTotal);

    // Punctuation of the tree's list, with sunpinyin's frequencies where it
    // has them.
    std::vector<std::string> vecLines;
    const std::string sPunct = sources.sTreeDir + "/segment/punctuation.txt";
    if (!ReadListFile(sPunct, vecLines)) {
        fprintf(stderr, "cannot read %s\n", sPunct.c_str());
        return false;
    }
    for (const std::string& sLine : vecLines) {
        std::vector<std::string> f = SplitFields(sLine);
        int nTag = f.empty() ? -1 : src.tags.Id(f[0]);
        if (nTag < 0) {
            fprintf(stderr, "%s: unknown tag in \"%s\"\n", sPunct.c_str(), sLine.c_str());
            return false;
        }
        for (size_t k = 1; k < f.size(); ++k) {
            std::string sGbk = Utf8ToGbk(f[k]);
            if (sGbk.empty()) continue;
            CoreWord& w = words.Get(sGbk);
            if (w.nFreq == 0) w.nFreq = SunpinyinFreq(src, mapSunIds, sGbk, 100);
            w.mapTags.clear();
            w.mapTags[nTag] = w.nFreq;
        }
    }

    // Sentence boundaries: about one per sentence-ending mark.
    long long nSentences = 0;
    for (const char* s : {"。", "！", "？"}) {
        const CoreWord* p = words.Find(s);
        if (p) nSentences += p->nFreq;
    }
    if (nSentences <= 0) nSentences = std::llround(dTotal * 0.04);
    const struct {
        const char* sWord;
        const char* sTag;
        double dShare;  // of the jieba total; 0: one per sentence
    } kSpecial[] = {
        {"始##始", "begin", 0}, {"末##末", "end", 0},     {"未##串", "x", 0.002},  {"未##人", "nr", 0.003},
        {"未##地", "ns", 0.001}, {"未##团", "nt", 0.0005}, {"未##时", "t", 0.002}, {"未##数", "m", 0.01},
        {"未##专", "nz", 0.0005},
    };
    for (const auto& sp : kSpecial) {
        CoreWord& w = words.Get(sp.sWord);
        w.nFreq = sp.dShare > 0 ? std::llround(dTotal * sp.dShare) : nSentences;
        w.mapTags.clear();
        w.mapTags[src.tags.Id(sp.sTag)] = w.nFreq;
    }

    // Every GBK character; symbols take "w" unless listed above.
    const int nSymbolTag = src.tags.Id("w");
    for (const CodeChar& c : EnumerateDoubleByteCodes("GBK", false)) {
        if (c.sUtf8.empty()) continue;
        CoreWord& w = words.Get(c.sCode);
        if (w.nFreq == 0) w.nFreq = SunpinyinFreq(src, mapSunIds, c.sCode, 1);
        unsigned char nLead = static_cast<unsigned char>(c.sCode[0]);
        if (w.mapTags.empty() && nLead >= 0xA1 && nLead <= 0xA9) w.mapTags[nSymbolTag] = w.nFreq;
    }
    // Printable ASCII: letters are strings, digits numbers, punctuation
    // takes the tag of its full-width form.
    for (int ch = 33; ch < 127; ++ch) {
        std::string sChar(1, static_cast<char>(ch));
        std::string sWide = {static_cast<char>(0xA3), static_cast<char>(ch + 0x80)};
        CoreWord& w = words.Get(sChar);
        if (w.nFreq == 0) w.nFreq = 1;
        if (!w.mapTags.empty()) continue;
        if (std::isalpha(ch)) {
            w.mapTags[src.tags.Id("x")] = w.nFreq;
        } else if (std::isdigit(ch)) {
            w.mapTags[src.tags.Id("m")] = w.nFreq;
        } else {
            const CoreWord* pWide = words.Find(sWide);
            int nTag = pWide && !pWide->mapTags.empty() ? pWide->mapTags.begin()->first : nSymbolTag;
            w.mapTags[nTag] = w.nFreq;
        }
    }
    return true;
}

// Words of one dictionary tag take the other tags of their class too.
bool SpreadTags(const DataSources& sources, const SegmentSources& src, CoreWords& words)
{
    std::vector<TagCandidateWord> vecWords;
    for (CoreWord& w : words.Words()) vecWords.push_back({&w.sWord, &w.mapTags});
    return AddTagCandidates(sources, src.tags, src.jieba.mapHmm, vecWords);
}

bool WriteCoreTables(const std::string& sDataDir, const DataSources& sources, const SegmentSources& src,
                     CoreWords& words, CPDAT& dict)
{
    dict.AddWordInit();
    for (const CoreWord& w : words.Words()) dict.AddWord(w.sWord.c_str());
    dict.AddWordComplete();

    std::string sUnigram, sPos;
    for (const CoreWord& w : words.Words()) {
        // The unigram import reads '_' as a blank in ASCII entries.
        if (w.sWord.find('_') == std::string::npos || static_cast<unsigned char>(w.sWord[0]) >= 0x80)
            sUnigram += ListForm(w.sWord) + " " + std::to_string(std::min<long long>(w.nFreq, 1 << 30)) + "\n";
        for (const auto& t : w.mapTags)
            sPos += w.sWord + " " + src.tags.vecNames[t.first] + " " +
                    std::to_string(std::min<long long>(t.second, 1 << 30)) + "\n";
    }
    const std::string sUnigramList = sources.sWorkDir + "/CoreDict.unig.txt";
    const std::string sPosList = sources.sWorkDir + "/CoreDict.pos.txt";
    CPOSmap map;
    CUnigram unigram;
    CPOS pos;
    if (!WriteTextFile(sUnigramList, sUnigram) || !WriteTextFile(sPosList, sPos) ||
        !map.Load((sDataDir + "/" + kCoreTagMap).c_str()))
        return false;
    if (!dict.Save((sDataDir + "/CoreDict.pdat").c_str()) || unigram.Import(sUnigramList.c_str(), &dict, 2) <= 0 ||
        !unigram.Save((sDataDir + "/CoreDict.unig").c_str()) || pos.Import(sPosList.c_str(), &dict, &map) <= 0 ||
        !pos.Save((sDataDir + "/CoreDict.pos").c_str())) {
        fprintf(stderr, "cannot make the core dictionary tables\n");
        return false;
    }
    NoteMade("CoreDict.pdat, .unig and .pos", static_cast<long long>(dict.GetItemCount()));
    return true;
}

bool WriteBigrams(const std::string& sDataDir, const DataSources& sources, const SegmentSources& src,
                  CoreWords& words, CPDAT& dict)
{
    CUnigram unigram;
    if (!unigram.Load((sDataDir + "/CoreDict.unig").c_str())) return false;
    std::vector<int> vecCore(src.vecSunWords.size(), -1);
    for (size_t i = 0; i < src.vecSunWords.size(); ++i)
        if (!src.vecSunWords[i].empty()) vecCore[i] = dict.Find(src.vecSunWords[i].c_str());
    if (!vecCore.empty()) vecCore[0] = dict.Find("未##数");
    const int nEnd = dict.Find("末##末");
    std::vector<std::tuple<int, int, long long>> vecPairs;
    for (const BigramProb& b : src.vecSunBigrams) {
        if (b.nFirst < 0 || b.nSecond < 0 || b.nFirst >= (int)vecCore.size() || b.nSecond >= (int)vecCore.size())
            continue;
        int c1 = vecCore[b.nFirst], c2 = vecCore[b.nSecond];
        if (c1 < 0 || c2 < 0) continue;
        long long n = std::llround(b.dProb * unigram.GetFreq(c1));
        if (n >= 1) vecPairs.emplace_back(c1, c2, n);
    }
    // A stretch ends after its clause punctuation: always after a sentence
    // end, about every other time after the others.
    for (const char* s : {"。", "！", "？"}) vecPairs.emplace_back(dict.Find(s), nEnd, unigram.GetFreq(dict.Find(s)));
    for (const char* s : {"，", "；", "：", "、"})
        vecPairs.emplace_back(dict.Find(s), nEnd, unigram.GetFreq(dict.Find(s)) / 2);
    std::sort(vecPairs.begin(), vecPairs.end());

    std::string sList;
    std::vector<const CoreWord*> vecById(dict.GetItemCount(), nullptr);
    for (const CoreWord& w : words.Words()) {
        int id = dict.Find(w.sWord.c_str());
        if (id >= 0 && id < (int)vecById.size()) vecById[id] = &w;
    }
    // A pair whose two words make a word the builder gave its frequency and
    // that sunpinyin's lexicon lacks (副 院长 of 副院长) is that word as
    // sunpinyin had to count it.
    std::set<std::string> setSunWords(src.vecSunWords.begin(), src.vecSunWords.end());
    long long nJoined = 0;
    for (size_t i = 0; i < vecPairs.size();) {
        int c1 = std::get<0>(vecPairs[i]), c2 = std::get<1>(vecPairs[i]);
        long long n = 0;
        for (; i < vecPairs.size() && std::get<0>(vecPairs[i]) == c1 && std::get<1>(vecPairs[i]) == c2; ++i)
            n += std::get<2>(vecPairs[i]);
        if (c1 < 0 || c2 < 0 || n < 1 || !vecById[c1] || !vecById[c2]) continue;
        const std::string sJoined = vecById[c1]->sWord + vecById[c2]->sWord;
        if (src.setBuilderWords.count(sJoined) && !setSunWords.count(sJoined)) {
            ++nJoined;
            continue;
        }
        sList += vecById[c1]->sWord + " " + vecById[c2]->sWord + " " + std::to_string(std::min<long long>(n, 1 << 30)) +
                 "\n";
    }
    const std::string sListPath = sources.sWorkDir + "/BiWord.txt";
    CBigram bigram(true, 0);
    if (!WriteTextFile(sListPath, sList) || bigram.Import(sListPath.c_str(), &dict, false) <= 0 ||
        !bigram.Save((sDataDir + "/BiWord.big").c_str())) {
        fprintf(stderr, "cannot make BiWord.big\n");
        return false;
    }
    NoteMade("BiWord.big", static_cast<long long>(std::count(sList.begin(), sList.end(), '\n')),
             "(sunpinyin pairs)");
    NoteDetail("pairs left out as words sunpinyin lacks: %lld", nJoined);
    return true;
}

bool WriteTagContext(const std::string& sDataDir, const DataSources& sources, const SegmentSources& src)
{
    std::map<HmmState, double> mapStart, mapUnused;
    std::map<HmmState, std::map<HmmState, double>> mapTrans, mapNone;
    const std::string sHmm = sources.sJiebaDir + "/posseg/";
    if (!ReadHmmTable(sHmm + "prob_start.py", mapStart, mapNone) ||
        !ReadHmmTable(sHmm + "prob_trans.py", mapUnused, mapTrans))
        return false;

    const int nTags = static_cast<int>(src.tags.vecNames.size());
    // Tag masses of the core tag table: the row totals the counts must have.
    CPOS pos;
    if (!pos.Load((sDataDir + "/CoreDict.pos").c_str())) return false;
    std::vector<double> vecMass(nTags, 0.0);
    std::vector<POS_elem> vecAll;
    pos.GetAllItem(vecAll, {});
    for (const POS_elem& e : vecAll)
        if (e.POS_id < nTags) vecMass[e.POS_id] += e.freq;

    // Punctuation shares of "w": the HMM has one tag for all of it.
    const int nW = src.tags.Id("w");
    std::vector<std::pair<int, double>> vecPunct;
    double dPunctMass = 0;
    for (int t = nW; t < nTags && src.tags.vecNames[t][0] == 'w'; ++t) {
        vecPunct.emplace_back(t, vecMass[t]);
        dPunctMass += vecMass[t];
    }
    auto expand = [&](int nTag) {
        std::vector<std::pair<int, double>> v;
        if (nTag != nW || dPunctMass <= 0) {
            v.emplace_back(nTag, 1.0);
        } else {
            for (const auto& p : vecPunct)
                if (p.second > 0) v.emplace_back(p.first, p.second / dPunctMass);
        }
        return v;
    };
    auto hmmTag = [&](const std::string& s) {
        auto it = src.jieba.mapHmm.find(s);
        return it == src.jieba.mapHmm.end() ? -1 : it->second;
    };

    // Word-level chance of tag b after tag a, per HMM tag pair.
    std::map<std::string, std::map<std::string, double>> mapNext;
    for (const auto& row : mapTrans) {
        if (row.first.first != 'E' && row.first.first != 'S') continue;
        for (const auto& cell : row.second)
            if (cell.first.first == 'B' || cell.first.first == 'S')
                mapNext[row.first.second][cell.first.second] += std::exp(cell.second);
    }
    std::vector<std::vector<double>> vecCount(nTags, std::vector<double>(nTags, 0.0));
    // The HMM tags of one core tag share its mass equally.
    std::vector<double> vecHmmOfCore(nTags, 0.0);
    for (const auto& row : mapNext) {
        int a = hmmTag(row.first);
        if (a >= 0) vecHmmOfCore[a] += 1.0;
    }
    for (const auto& row : mapNext) {
        int a = hmmTag(row.first);
        if (a < 0) continue;
        double dSum = 0;
        for (const auto& cell : row.second)
            if (hmmTag(cell.first) >= 0) dSum += cell.second;
        if (dSum <= 0) continue;
        for (const auto& pa : expand(a)) {
            double dRow = vecMass[pa.first] / vecHmmOfCore[a];
            for (const auto& cell : row.second) {
                int b = hmmTag(cell.first);
                if (b < 0) continue;
                for (const auto& pb : expand(b)) vecCount[pa.first][pb.first] += dRow * cell.second / dSum * pb.second;
            }
        }
    }
    // Tags the HMM lacks are followed as tags are in general.
    double dAllMass = 0;
    for (double d : vecMass) dAllMass += d;
    const int nBegin = src.tags.Id("begin"), nEnd = src.tags.Id("end");
    for (int a = 0; a < nTags; ++a) {
        if (a == nBegin || a == nEnd) continue;
        double dRow = 0;
        for (double d : vecCount[a]) dRow += d;
        if (dRow >= vecMass[a] * 0.5 || dAllMass <= 0) continue;
        for (int b = 0; b < nTags; ++b) vecCount[a][b] = vecMass[a] * vecMass[b] / dAllMass;
    }
    // Sentence start: the HMM's start chances of word-initial states.
    double dStartSum = 0;
    std::map<int, double> mapStartTag;
    for (const auto& s : mapStart) {
        int b = hmmTag(s.first.second);
        if (b < 0 || (s.first.first != 'B' && s.first.first != 'S') || s.second < -1e10) continue;
        for (const auto& pb : expand(b)) mapStartTag[pb.first] += std::exp(s.second) * pb.second;
        dStartSum += std::exp(s.second);
    }
    for (const auto& s : mapStartTag) vecCount[nBegin][s.first] += vecMass[nBegin] * s.second / dStartSum;
    // Sentence end: after its punctuation, or at the end of a text.
    for (int t = 0; t < nTags; ++t) {
        const std::string& sName = src.tags.vecNames[t];
        double dShare = (sName == "wj" || sName == "ww" || sName == "wt") ? 1.0
                        : (sName == "wd" || sName == "wf" || sName == "wm" || sName == "wn" || sName == "ws") ? 0.5
                                                                                                             : 0.001;
        if (t != nBegin && t != nEnd) {
            for (double& d : vecCount[t]) d *= 1.0 - dShare;
            vecCount[t][nEnd] += vecMass[t] * dShare;
        }
    }
    // Each row moves toward the hand-tagged pairs, the HMM's row weighing as
    // kPairPrior of them; row totals stay the tags' masses.
    const double kPairPrior = 20;
    std::vector<std::vector<double>> vecTagged(nTags, std::vector<double>(nTags, 0.0));
    if (!CountTaggedPairs(sources.TestData("tagged/tune.txt"), sDataDir, src.tags, vecTagged)) return false;
    for (const char* sName : kTaggedTraining)
        if (!CountTaggedPairs(sources.TestData(sName), sDataDir, src.tags, vecTagged)) return false;
    for (int a = 0; a < nTags; ++a) {
        double dRow = 0, dTagged = 0;
        for (int b = 0; b < nTags; ++b) {
            dRow += vecCount[a][b];
            dTagged += vecTagged[a][b];
        }
        if (dRow <= 0 || dTagged <= 0) continue;
        for (int b = 0; b < nTags; ++b)
            vecCount[a][b] = dRow * (vecTagged[a][b] + kPairPrior * vecCount[a][b] / dRow) / (dTagged + kPairPrior);
    }
    CContextStat context;
    context.SetSymbol(static_cast<unsigned char>(nTags));
    for (int a = 0; a < nTags; ++a)
        for (int b = 0; b < nTags; ++b) {
            long long n = std::llround(vecCount[a][b]);
            if (n >= 1)
                context.Add(static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                            static_cast<int>(std::min<long long>(n, 1 << 30)));
        }
    CPOSmap map;
    const std::string sWork = sources.sWorkDir + "/KALPE.ctx";
    if (!map.Load((sDataDir + "/" + kCoreTagMap).c_str()) || !context.Save(sWork.c_str(), &map) ||
        !MoveIntoData(sWork, sDataDir + "/KALPE.ctx")) {
        fprintf(stderr, "cannot make KALPE.ctx\n");
        return false;
    }
    return true;
}

}  // namespace

bool BuildSegmentCore(const std::string& sDataDir, const DataSources& sources)
{
    SegmentSources src;
    const std::string sTagDir = sources.sTreeDir + "/tagset/";
    if (!ReadTagSet(sTagDir + kCoreTagMap, src.tags) ||
        !ReadJiebaTags(sTagDir + "jieba-tags.txt", src.tags, src.jieba))
        return false;
    for (const char* sMap : {kCoreTagMap, "KALPE_First.map", "PKU.map", "PKU_First.map"})
        if (!CopyTextFile(sTagDir + sMap, sDataDir + "/" + sMap)) return false;
    if (!WriteTagRules(sDataDir, sources, src.tags)) return false;
    if (!CopyTextFile(sources.sTreeDir + "/segment/Configure.xml", sDataDir + "/Configure.xml") ||
        !CharsetTable(sDataDir, sources))
        return false;

    if (!ReadSunpinyinWords(sources.sSunpinyinDir + "/pydict_sc.bin", src.vecSunWords) ||
        !ReadSunpinyinModel(sources.sSunpinyinDir + "/lm_sc.t3g", src.mapSunUnigram, src.vecSunBigrams)) {
        fprintf(stderr, "cannot read sunpinyin's model in %s\n", sources.sSunpinyinDir.c_str());
        return false;
    }
    CoreWords words;
    CPDAT dict;
    return CollectCoreWords(sources, src, words) && SpreadTags(sources, src, words) && WriteCoreTables(sDataDir, sources, src, words, dict) &&
           WriteBigrams(sDataDir, sources, src, words, dict) && WriteTagContext(sDataDir, sources, src);
}
