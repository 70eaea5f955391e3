// Pinyin: one reading per GBK character. The converter takes a character's
// reading with the smallest pinyin id, and pinyin ids follow the order in
// which syllables first appear in the list, so a character given several
// readings would get whichever syllable happened to come first anywhere;
// one reading per character keeps the choice ours.
//
// The reading is the most used one by the weights of the Rime Luna Pinyin
// table (长 is "chang", 觉 "jue"); where the table gives no weights, the
// first kMandarin reading of Unihan when the table lists it, else the
// table's first; characters the table lacks take Unihan's reading.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "DataSets.h"
#include "SourceReaders.h"
#include "Utility/Pinyin.h"

namespace {

std::string ChooseReading(const std::vector<WeightedReading>* pTable, const std::string& sUnihan)
{
    if (!pTable || pTable->empty()) return sUnihan;
    const WeightedReading* pBest = nullptr;
    for (const WeightedReading& r : *pTable)
        if (r.dWeight >= 0 && (!pBest || r.dWeight > pBest->dWeight)) pBest = &r;
    if (pBest) return pBest->sSyllable;
    for (const WeightedReading& r : *pTable)
        if (r.sSyllable == sUnihan) return sUnihan;
    return pTable->front().sSyllable;
}

}  // namespace

bool BuildPinyin(const std::string& sDataDir, const DataSources& sources)
{
    std::map<uint32_t, std::string> mapUnihan;
    std::map<uint32_t, std::vector<WeightedReading>> mapTable;
    if (!ReadMandarinReadings(sources.sUnihanReadings, mapUnihan) || mapUnihan.empty()) {
        fprintf(stderr, "cannot read the readings of %s\n", sources.sUnihanReadings.c_str());
        return false;
    }
    if (!ReadRimeReadings(sources.sRimePinyin, mapTable) || mapTable.empty()) {
        fprintf(stderr, "cannot read the readings of %s\n", sources.sRimePinyin.c_str());
        return false;
    }
    const std::string sList = sources.sWorkDir + "/hanzi2pinyin.txt";
    FILE* fp = fopen(sList.c_str(), "w");
    if (!fp) {
        fprintf(stderr, "cannot write %s\n", sList.c_str());
        return false;
    }
    int nLines = 0;
    for (const CodeChar& c : EnumerateDoubleByteCodes("GBK", false)) {
        if (c.sUtf8.empty()) continue;
        const uint32_t cp = static_cast<uint32_t>(SingleCodePoint(c.sUtf8));
        auto itTable = mapTable.find(cp);
        auto itUnihan = mapUnihan.find(cp);
        std::string sReading = ChooseReading(itTable == mapTable.end() ? nullptr : &itTable->second,
                                             itUnihan == mapUnihan.end() ? std::string() : itUnihan->second);
        if (sReading.empty()) continue;
        fprintf(fp, "%s %s\n", c.sCode.c_str(), sReading.c_str());
        ++nLines;
    }
    if (fclose(fp) != 0 || nLines == 0) {
        fprintf(stderr, "no readings written to %s\n", sList.c_str());
        return false;
    }
    CPinyin pinyin(sDataDir.c_str());
    if (pinyin.ImportPinyin2Hanzi(sList.c_str()) != 1) {
        fprintf(stderr, "pinyin import of %s failed\n", sList.c_str());
        return false;
    }
    NoteMade("pinyin and hanzi tables, hanzi2pinyin.map", nLines);
    return true;
}
