/*
 * Builds on disk the data folder that segmenter tests start from. The DataFolder constructor makes
 * the directories and then writes the configuration and the core, tag, person and English tables,
 * mostly by filling a lexicon class in memory and saving it under Data. Word ids tie related
 * tables together: a dictionary is completed first, and the ids its Find returns then key
 * frequencies, tags and maps. The UTF-8 translator tables are absent until a test calls
 * WriteUtf8Translator.
 */
#ifndef QV_TESTS_KALPEDATAFOLDER_H
#define QV_TESTS_KALPEDATAFOLDER_H

// A small segmenter data folder, written by the lexicon classes themselves:
// the special words and a dozen Chinese words with tags and counts, a tag
// map ("t<id>" but for the names of EngineFixture.h), every tag-set map, the
// context table, person-role tables, four English words with irregular
// forms, and Configure.xml. KALPE_Init takes Root().

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "EngineFixture.h"
#include "SegmenterFixture.h"
#include "TestSupport.h"
#include "Utility/Bigram.h"
#include "Utility/Charset.h"
#include "Utility/ContextStat.h"
#include "Utility/FSA.h"
#include "Utility/IDMaps.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

#include <sys/stat.h>

namespace kalpetest {

// Whether this build of the segmenter loads the English tables.
#ifdef QV_NO_ENGLISH
constexpr bool kEnglishTables = false;
#else
constexpr bool kEnglishTables = true;
#endif

// The count goes to the unigram table and the tags to the part-of-speech table; the two need not
// add up, as 中国 has 50 against 40 + 5.
struct CoreWord {
    std::string word;
    int freq;
    std::vector<std::pair<int, int>> tags;  // (tag id, frequency), by tag id
};

// 中国 has two tags; 的 has tag 85, which keeps it out of field dictionaries.
inline const std::vector<CoreWord>& CoreWords()
{
    static const std::vector<CoreWord> words = {
        {"中国", 50, {{10, 40}, {11, 5}}}, {"人民", 40, {{11, 30}}}, {"很", 30, {{12, 30}}}, {"好", 30, {{13, 30}}},
        {"中", 1, {{11, 1}}},  {"国", 1, {{11, 1}}},  {"人", 1, {{11, 1}}},  {"民", 1, {{11, 1}}},
        {"我们", 20, {{11, 20}}}, {"爱", 20, {{12, 20}}}, {"北京", 30, {{10, 30}}}, {"的", 60, {{85, 60}}}};
    return words;
}

// "Log" off keeps test runs from writing day logs; keys given first win.
inline std::string Configure(const std::string& sKeys = "")
{
    return "<Configure>\n" + sKeys + "<Log>off</Log>\n<TagSet>tags.map</TagSet>\n<Person>off</Person>\n</Configure>\n";
}

class DataFolder {
public:
    // vecOmitted: special words left out of the core dictionary.
    explicit DataFolder(const std::string& sConfigure = Configure(), const std::vector<std::string>& vecOmitted = {})
    {
        // mkdir creates one level at a time, so Data must exist before Data/English, and both
        // before a table is saved into them.
        mkdir(Data().c_str(), 0755);
        mkdir(Data("English").c_str(), 0755);
        WriteConfigure(sConfigure);
        WriteCore(vecOmitted);
        WriteTagTables();
        WritePersonTables();
        // Runs in every build, also where kEnglishTables is false.
        WriteEnglish();
    }

    const std::string& Root() const { return dir.Path(); }
    std::string Data(const std::string& sName = "") const
    {
        return dir.Path() + "/Data" + (sName.empty() ? "" : "/" + sName);
    }
    void WriteConfigure(const std::string& sText) const { qvtest::WriteAll(Data("Configure.xml"), sText); }

    // The UTF-8 translator of encoding code 1 for every character of the
    // core words and the given extra words.
    void WriteUtf8Translator(const std::vector<std::string>& vecExtra = {}) const
    {
        std::vector<std::string> vecGBK;
        auto add = [&](const std::string& s) {
            for (size_t i = 0; i < s.size();) {
                // A byte with the high bit set starts a two-byte character if another byte
                // follows. ASCII bytes and a lone high byte at the end count as one and are not
                // collected, so 中国 gives two entries and "a中" gives one.
                size_t n = (static_cast<unsigned char>(s[i]) & 0x80) && i + 1 < s.size() ? 2 : 1;
                if (n == 2) vecGBK.push_back(s.substr(i, n));
                i += n;
            }
        };
        for (const CoreWord& w : CoreWords()) add(w.word);
        for (const std::string& s : vecExtra) add(s);
        CPDAT gbk(CPDAT::MODE_BYTE), utf(CPDAT::MODE_BYTE);
        gbk.AddWordInit();
        utf.AddWordInit();
        // Characters can repeat, as 中 comes from both 中国 and 中, so this loop and the map loop
        // below can meet the same one more than once.
        for (const std::string& s : vecGBK) {
            gbk.AddWord(s.c_str());
            std::string sUTF8;
            ANSIToUTF8(s.c_str(), sUTF8);
            utf.AddWord(sUTF8.c_str());
        }
        gbk.AddWordComplete();
        utf.AddWordComplete();
        CWordList gbkWords, utfWords;
        gbkWords.AddWordInit();
        utfWords.AddWordInit();
        CIDMaps toGBK, fromGBK;
        toGBK.MapInit();
        fromGBK.MapInit();
        for (const std::string& s : vecGBK) {
            std::string sUTF8;
            ANSIToUTF8(s.c_str(), sUTF8);
            // Each dictionary numbers its own words, so g and u can differ for one character; one
            // map leads from u to g, the other from g to u.
            int g = gbk.Find(s.c_str()), u = utf.Find(sUTF8.c_str());
            gbkWords.AddWord(s.c_str(), g);
            utfWords.AddWord(sUTF8.c_str(), u);
            toGBK.MapAdd(u, g);
            fromGBK.MapAdd(g, u);
        }
        gbkWords.AddWordComplete();
        utfWords.AddWordComplete();
        toGBK.MapComplete();
        fromGBK.MapComplete();
        gbk.Save(Data("GBKA.pdat").c_str());
        gbkWords.Save(Data("GBKA.wordlist").c_str());
        utf.Save(Data("UTF8.pdat").c_str());
        utfWords.Save(Data("UTF8.wordlist").c_str());
        toGBK.Save(Data("UTF2GBKA.map").c_str());
        fromGBK.Save(Data("GBKA2UTF.map").c_str());
    }

    qvtest::TempDir dir;

private:
    void WriteCore(const std::vector<std::string>& vecOmitted)
    {
        CPDAT dict;
        dict.AddWordInit();
        std::string sUnigram;
        for (const std::string& w : segtest::SpecialWords()) {
            bool bOmitted = false;
            for (const std::string& o : vecOmitted) bOmitted = bOmitted || o == w;
            // An omitted word is left out of the dictionary and the unigram text alike, so both
            // hold the same words.
            if (bOmitted) continue;
            dict.AddWord(w.c_str());
            sUnigram += w + " 0\n";
        }
        for (const CoreWord& w : CoreWords()) {
            dict.AddWord(w.word.c_str());
            sUnigram += w.word + " " + std::to_string(w.freq) + "\n";
        }
        dict.AddWordComplete();
        dict.Save(Data("CoreDict.pdat").c_str());

        // Text that is only a source for an import goes through dir.File, outside Data, which
        // receives the saved table.
        qvtest::WriteAll(dir.File("unigram.txt"), sUnigram);
        CUnigram unigram;
        unigram.Import(dir.File("unigram.txt").c_str(), &dict, 0);
        unigram.Save(Data("CoreDict.unig").c_str());

        // Both words must be in dict, since the import gets their ids from it.
        qvtest::WriteAll(dir.File("bigram.txt"), "中国 人民 3\n");
        CBigram bigram;
        bigram.Import(dir.File("bigram.txt").c_str(), &dict, false);
        bigram.Save(Data("BiWord.big").c_str());

        qvtest::WriteAll(dir.File("charset.txt"), segtest::DefaultCharsetText());
        CCharset charset;
        charset.Import(dir.File("charset.txt").c_str());
        charset.Save(Data("charset.type").c_str());

        std::vector<POS_elem> elems;
        for (const CoreWord& w : CoreWords())
            for (const auto& t : w.tags) elems.push_back(segtest::PosEntry(dict.Find(w.word.c_str()), t.first, t.second));
        CPOS pos;
        // The table spans every dictionary id, special words included, though only the core words
        // get tag entries.
        pos.Import(elems, static_cast<int>(dict.GetItemCount()));
        pos.Save(Data("CoreDict.pos").c_str());
    }

    void WriteTagTables() const
    {
        // A line's position is the only link to its tag id, so all 120 lines are written, also for
        // ids that no word uses.
        std::string sMap;
        for (int i = 0; i < 120; ++i) {
            auto it = segtest::TagNames().find(i);
            sMap += (it != segtest::TagNames().end() ? it->second : "t" + std::to_string(i)) + "\n";
        }
        for (const char* sName : {"tags.map", "PKU_First.map", "KALPE_First.map", "PKU.map"})
            qvtest::WriteAll(Data(sName), sMap);
        CContextStat context;
        // Same size as the tag map above. The five tags of the core words get all 25 pairs with a
        // count of 1, so the context prefers none of these pairs over another.
        context.SetSymbol(static_cast<unsigned char>(120));
        for (int a : {10, 11, 12, 13, 85})
            for (int b : {10, 11, 12, 13, 85}) context.Add(static_cast<unsigned char>(a), static_cast<unsigned char>(b), 1);
        context.Save(Data("KALPE.ctx").c_str(), nullptr);
    }

    void WritePersonTables() const
    {
        CPOS roles;
        // A role table with room for one word and no entries.
        roles.Import({}, 1);
        roles.Save(Data("nr.role").c_str());
        CContextStat context;
        context.SetSymbol(static_cast<unsigned char>(16));
        context.Add(static_cast<unsigned char>(0), static_cast<unsigned char>(1), 1);
        context.Save(Data("nr.ctx").c_str(), nullptr);
        // Two states over 16 inputs, matching the 16 context symbols above. The single transition
        // leads from state 0 to state 1 on input 1, and state 1 is accepted with tag 24.
        qvtest::WriteAll(dir.File("nr.txt"),
                         "state count\n2\ninput size\n16\nAccepted State\n1\nAccepted POS\n24\nTransitions\n0 1 1\n");
        CFSA fsa;
        fsa.Import(dir.File("nr.txt").c_str());
        fsa.Save(Data("nr.fsa").c_str());
    }

    void WriteEnglish() const
    {
        const std::vector<std::pair<std::string, int>> words = {{"book", 20}, {"books", 3}, {"go", 30}, {"went", 2}};
        CPDAT dict;
        dict.AddWordInit();
        for (const auto& w : words) dict.AddWord(w.first.c_str());
        dict.AddWordComplete();
        dict.Save(Data("English/English.pdat").c_str());
        CWordList list;
        list.AddWordInit();
        CUnigram unigram(static_cast<int>(words.size()));
        std::vector<POS_elem> tags;
        for (const auto& w : words) {
            // The id comes from the finished dictionary, not from the order of the list, so word
            // list, counts and tags use the same number for a word.
            const int id = dict.Find(w.first.c_str());
            list.AddWord(w.first.c_str(), id);
            unigram.AddFreq(id, w.second);
            // The first letter decides: book and books get tag 5, go and went get tag 6.
            tags.push_back(segtest::PosEntry(id, w.first[0] == 'b' ? 5 : 6, w.second));
        }
        list.AddWordComplete();
        list.Save(Data("English/English.wordlist").c_str());
        unigram.Save(Data("English/English.ung").c_str());
        CPOS pos;
        pos.Import(tags, static_cast<int>(words.size()));
        pos.Save(Data("English/English.pos").c_str());
        CIDMaps irregular;
        irregular.MapInit();
        // Each pair leads from the inflected form to its base: went to go, books to book.
        irregular.MapAdd(dict.Find("went"), dict.Find("go"));
        irregular.MapAdd(dict.Find("books"), dict.Find("book"));
        irregular.MapComplete();
        irregular.Save(Data("English/Irrel2regular.map").c_str());
        CPDAT ne;
        ne.AddWordInit();
        ne.AddWord("York");
        ne.AddWordComplete();
        ne.Save(Data("English/ne.pdat").c_str());
        CPOS nePos;
        // York is the only word in this dictionary, so id 0 and a table size of 1 cover it.
        nePos.Import({segtest::PosEntry(0, 29, 10)}, 1);
        nePos.Save(Data("English/ne.pos").c_str());
    }
};

}  // namespace kalpetest

#endif
