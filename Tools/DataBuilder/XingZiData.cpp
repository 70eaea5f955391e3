// The shape-variant table of the term scanner ("Xing" to "Zi"): characters
// and phrases written in variant or traditional shapes, each mapped to its
// standard simplified form, both sides GBK.
//
// First OpenCC's traditional-to-simplified character and phrase lists
// (opencc_dict turns its ".ocd2" dictionaries into text; the first candidate
// of each entry is taken), then Unihan's z-, spoofing and semantic variants
// whose target is a GB2312 character and whose source is not, for sources
// OpenCC leaves uncovered. Entries that map a text onto itself are left out.

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CodeTrans/Iconv.h"
#include "DataSets.h"
#include "SourceReaders.h"
#include "Utility/IDMaps.h"
#include "Utility/StrTran.h"

namespace {

std::string CodePointUtf8(uint32_t cp)
{
    std::string s;
    AppendUtf8(cp, s);
    return s;
}

bool IsGB2312(const std::string& sUtf8)
{
    std::string sOut;
    return !sUtf8.empty() && IconvConvert("GB2312", "UTF-8", sUtf8.data(), sUtf8.size(), sOut) == 0;
}

// (source, target) of the z-, spoofing and semantic variants, in file order.
bool ReadUnihanVariants(const std::string& sPath, std::vector<std::pair<std::string, std::string>>& vecEntries)
{
    std::string sText;
    if (!ReadBz2File(sPath, sText)) return false;
    // Lines: "U+8216<TAB>kSemanticVariant<TAB>U+820D<kMatthews U+...".
    std::istringstream in(sText);
    std::string sLine;
    while (std::getline(in, sLine)) {
        if (sLine.compare(0, 2, "U+") != 0) continue;
        const size_t t1 = sLine.find('\t'), t2 = t1 == std::string::npos ? t1 : sLine.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        const std::string sField = sLine.substr(t1 + 1, t2 - t1 - 1);
        if (sField != "kZVariant" && sField != "kSpoofingVariant" && sField != "kSemanticVariant") continue;
        const std::string sSource = CodePointUtf8(static_cast<uint32_t>(std::stoul(sLine.substr(2, t1 - 2), nullptr, 16)));
        std::istringstream values(sLine.substr(t2 + 1));
        std::string sValue;
        while (values >> sValue) {
            if (sValue.compare(0, 2, "U+") != 0) continue;
            const std::string sTarget = CodePointUtf8(static_cast<uint32_t>(std::stoul(sValue.substr(2), nullptr, 16)));
            if (IsGB2312(sTarget)) {
                vecEntries.emplace_back(sSource, sTarget);
                break;
            }
        }
    }
    return true;
}

}  // namespace

bool BuildXingZi(const std::string& sDataDir, const DataSources& sources)
{
    std::vector<std::pair<std::string, std::string>> vecOpencc, vecUnihan;
    for (const char* sName : {"TSCharacters", "TSPhrases"})
        if (!ReadOpenccDictionary(sources.sOpenccDir + "/" + sName + ".ocd2", sources.sWorkDir + "/" + sName + ".txt",
                                  vecOpencc))
            return false;
    if (!ReadUnihanVariants(sources.sUnihanVariants, vecUnihan)) {
        fprintf(stderr, "cannot read the variants of %s\n", sources.sUnihanVariants.c_str());
        return false;
    }
    std::vector<map_str> vecPairs;
    std::set<std::string> setCovered;
    auto add = [&](const std::string& sSourceUtf8, const std::string& sTargetUtf8) {
        map_str pair;
        pair.src = Utf8ToGbk(sSourceUtf8);
        pair.dsn = Utf8ToGbk(sTargetUtf8);
        if (pair.src.empty() || pair.dsn.empty() || pair.src == pair.dsn || !setCovered.insert(pair.src).second) return;
        vecPairs.push_back(pair);
    };
    for (const auto& e : vecOpencc) add(e.first, e.second);
    for (const auto& e : vecUnihan)
        if (!IsGB2312(e.first)) add(e.first, e.second);
    if (vecPairs.empty()) {
        fprintf(stderr, "no shape variants taken\n");
        return false;
    }
    CStrTran table((sDataDir + "/").c_str(), "Xing", "Zi", "");
    if (table.Import(vecPairs) != static_cast<int>(vecPairs.size())) {
        fprintf(stderr, "the shape-variant table cannot be saved in %s\n", sDataDir.c_str());
        return false;
    }
    NoteMade("shape-variant table, Xing2Zi.map", static_cast<long long>(vecPairs.size()),
             std::to_string(vecOpencc.size()) + " OpenCC pairs, then Unihan variants");
    return true;
}
