// Places for country identification: the countries of ISO 3166-1 (level 1),
// the top subdivisions of ISO 3166-2 (level 2) and the subdivisions below
// them (level 3), named by the zh_CN translations of iso-codes, plus the
// short form of each name without its administrative suffix ("北京" for
// "北京市"). A place without a Chinese name is left out and its children
// climb past it. Each name belongs to one place: countries first, then
// level 2, then level 3, then the short forms, and the first claim wins.

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CodeTrans/Iconv.h"
#include "DataSets.h"
#include "SourceReaders.h"
#include "Utility/IDMaps.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

struct Region {
    std::string sCode;
    std::string sUtf8;        // Chinese name, empty when none
    std::string sParentCode;  // the subdivision above, or the country code
    int nLevel = 0;
};

struct Place {
    std::string sName;  // GBK
    int nLevel = 0;
    int nRegion = -1;   // the region it names
};

bool ReadJsonList(const std::string& sPath, const char* sKey, Json::Value& list)
{
    std::ifstream in(sPath, std::ios::binary);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string sErrors;
    if (!in || !Json::parseFromStream(builder, in, &root, &sErrors) || !root[sKey].isArray()) {
        fprintf(stderr, "cannot read %s: %s\n", sPath.c_str(), sErrors.c_str());
        return false;
    }
    list = root[sKey];
    return true;
}

bool EndsWith(const std::string& s, const std::string& sSuffix)
{
    return s.size() >= sSuffix.size() && s.compare(s.size() - sSuffix.size(), sSuffix.size(), sSuffix) == 0;
}

// The name without its administrative suffix, when at least two characters
// remain; empty otherwise.
std::string ShortForm(const std::string& sUtf8)
{
    static const char* const kSuffixes[] = {u8"特别行政区", u8"维吾尔自治区", u8"壮族自治区", u8"回族自治区",
                                            u8"自治区", u8"省", u8"市", u8"州", u8"府", u8"县"};
    for (const char* sSuffix : kSuffixes) {
        if (!EndsWith(sUtf8, sSuffix)) continue;
        std::string sShort = sUtf8.substr(0, sUtf8.size() - std::string(sSuffix).size());
        int nChars = 0;
        for (unsigned char c : sShort)
            if ((c & 0xC0) != 0x80) ++nChars;
        return nChars >= 2 ? sShort : std::string();
    }
    return std::string();
}

}  // namespace

bool BuildLocations(const std::string& sDataDir, const DataSources& sources)
{
    Json::Value countries, subdivisions;
    std::map<std::string, std::string> mapCountryText, mapRegionText;
    const std::string sMo1 = sources.sIsoCodesLocale + "/iso_3166-1.mo";
    const std::string sMo2 = sources.sIsoCodesLocale + "/iso_3166-2.mo";
    if (!ReadJsonList(sources.sIsoCodesJson + "/iso_3166-1.json", "3166-1", countries) ||
        !ReadJsonList(sources.sIsoCodesJson + "/iso_3166-2.json", "3166-2", subdivisions))
        return false;
    if (!ReadMoCatalog(sMo1, mapCountryText) || !ReadMoCatalog(sMo2, mapRegionText)) {
        fprintf(stderr, "cannot read %s or %s\n", sMo1.c_str(), sMo2.c_str());
        return false;
    }

    std::vector<Region> vecRegions;
    std::map<std::string, int> mapByCode;
    for (const Json::Value& c : countries) {
        Region region;
        region.sCode = c["alpha_2"].asString();
        auto it = mapCountryText.find(c["name"].asString());
        if (it != mapCountryText.end()) region.sUtf8 = it->second;
        region.nLevel = 1;
        mapByCode[region.sCode] = static_cast<int>(vecRegions.size());
        vecRegions.push_back(region);
    }
    for (const Json::Value& s : subdivisions) {
        Region region;
        region.sCode = s["code"].asString();
        const std::string sCountry = region.sCode.substr(0, region.sCode.find('-'));
        auto it = mapRegionText.find(s["name"].asString());
        if (it != mapRegionText.end()) region.sUtf8 = it->second;
        // A parent is given either whole ("GB-ENG") or within the country ("ARA").
        const std::string sParent = s["parent"].asString();
        region.sParentCode = sParent.empty() ? sCountry
                             : sParent.find('-') == std::string::npos ? sCountry + "-" + sParent
                                                                      : sParent;
        region.nLevel = sParent.empty() ? 2 : 3;
        mapByCode[region.sCode] = static_cast<int>(vecRegions.size());
        vecRegions.push_back(region);
    }

    // Names in the order of their claim.
    std::vector<Place> vecPlaces;
    std::map<std::string, int> mapByName;
    std::vector<int> vecRegionPlace(vecRegions.size(), -1);
    auto claim = [&](int nRegion, const std::string& sUtf8) {
        std::string sName = sUtf8.empty() ? std::string() : Utf8ToGbk(sUtf8);
        if (sName.empty() || mapByName.count(sName)) return -1;
        mapByName[sName] = static_cast<int>(vecPlaces.size());
        vecPlaces.push_back(Place{sName, vecRegions[nRegion].nLevel, nRegion});
        return static_cast<int>(vecPlaces.size()) - 1;
    };
    for (int nLevel = 1; nLevel <= 3; ++nLevel)
        for (size_t i = 0; i < vecRegions.size(); ++i)
            if (vecRegions[i].nLevel == nLevel) vecRegionPlace[i] = claim(static_cast<int>(i), vecRegions[i].sUtf8);
    for (int nLevel = 1; nLevel <= 3; ++nLevel)
        for (size_t i = 0; i < vecRegions.size(); ++i)
            if (vecRegions[i].nLevel == nLevel && vecRegionPlace[i] >= 0)
                claim(static_cast<int>(i), ShortForm(vecRegions[i].sUtf8));

    // The parent of a place is the nearest region above its own that has a
    // place of its own.
    std::vector<int> vecParent(vecPlaces.size(), -1);
    for (size_t p = 0; p < vecPlaces.size(); ++p) {
        std::string sCode = vecRegions[vecPlaces[p].nRegion].sParentCode;
        std::set<std::string> setSeen;
        while (!sCode.empty() && setSeen.insert(sCode).second) {
            auto it = mapByCode.find(sCode);
            if (it == mapByCode.end()) break;
            if (vecRegionPlace[it->second] >= 0) {
                vecParent[p] = vecRegionPlace[it->second];
                break;
            }
            sCode = vecRegions[it->second].sParentCode;
        }
    }
    // The links must form trees: every climb ends at a root.
    for (size_t p = 0; p < vecPlaces.size(); ++p) {
        size_t nSteps = 0;
        for (int q = static_cast<int>(p); q >= 0; q = vecParent[q]) {
            if (++nSteps > vecPlaces.size()) {
                fprintf(stderr, "place %zu lies on a cycle of parents\n", p);
                return false;
            }
        }
    }

    CPDAT dict(CPDAT::MODE_GBK);
    dict.AddWordInit();
    for (size_t p = 0; p < vecPlaces.size(); ++p) {
        if (dict.AddWord(vecPlaces[p].sName.c_str(), false) != static_cast<int>(p)) {
            fprintf(stderr, "place %zu did not get its own id\n", p);
            return false;
        }
    }
    dict.AddWordComplete();
    CWordList list(false, &dict);
    list.AddWordInit();
    CIDMaps map;
    map.MapInit();
    CUnigram levels(static_cast<int>(vecPlaces.size()));
    for (size_t p = 0; p < vecPlaces.size(); ++p) {
        const int nId = static_cast<int>(p);
        list.AddWord(vecPlaces[p].sName.c_str(), nId);
        if (vecParent[p] >= 0) map.MapAdd(nId, vecParent[p]);
        levels.AddFreq(nId, vecPlaces[p].nLevel);
    }
    list.AddWordComplete();
    map.MapComplete();
    const std::string sStem = sDataDir + "/location";
    if (!dict.Save((sStem + ".pdat").c_str()) || !list.Save((sStem + ".wordlist").c_str()) ||
        !map.Save((sStem + ".map").c_str()) || !levels.Save((sStem + ".ung").c_str())) {
        fprintf(stderr, "cannot write the location tables in %s\n", sDataDir.c_str());
        return false;
    }
    NoteMade("location tables", static_cast<long long>(vecPlaces.size()));
    return true;
}
