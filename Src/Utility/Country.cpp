/*
 * Turns place names into the countries and provinces above them. CountryDetect_Init fills four
 * process-wide tables that CountryDetect_Compute then reads: the dictionary gives a name's id,
 * GetMapID climbs from id to parent id, the unigram table tells the level of each place met, and
 * the word list turns the chosen ids back into names. CountryDetect_Exit returns the pointers to
 * null, after which Compute answers with empty lists.
 */
#include "Utility/Country.h"

#include <algorithm>
#include <set>

#include "Utility/Global.h"
#include "Utility/IDMaps.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/StrUtility.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

CPDAT* g_pLocationDict = nullptr;
CWordList* g_pLocationWordList = nullptr;
CIDMaps* g_pLocationMap = nullptr;
CUnigram* g_pLocationUnigram = nullptr;

namespace {

// Levels are stored as frequencies in the unigram table, which is why GetFreq is compared with
// these values.
enum { kCountryLevel = 1, kProvinceLevel = 2 };

void AddOnce(std::vector<int>& vecIds, int nId)
{
    if (std::find(vecIds.begin(), vecIds.end(), nId) == vecIds.end()) vecIds.push_back(nId);
}

}  // namespace

bool CountryDetect_Init(const char* sDataPath)
{
    const std::string sFolder = std::string(sDataPath ? sDataPath : "") + "/Data/";
    g_pLocationDict = new CPDAT(CPDAT::MODE_GBK);
    g_pLocationWordList = new CWordList(false, g_pLocationDict);
    g_pLocationMap = new CIDMaps();
    g_pLocationUnigram = new CUnigram(-1);

    bool bOk = true;
    std::string sPath = sFolder + "location.pdat";
    // Two error lines: the last error stays as the dictionary's load set it.
    if (!g_pLocationDict->Load(sPath.c_str())) bOk = CannotOpenFile(sPath, true);
    const char* const kOthers[3] = {"location.wordlist", "location.map", "location.ung"};
    // The loop stops at the first table that fails, so one missing file is reported and the rest
    // are not tried.
    for (int i = 0; bOk && i < 3; ++i) {
        sPath = sFolder + kOthers[i];
        bool bLoaded = i == 0   ? g_pLocationWordList->Load(sPath.c_str())
                       : i == 1 ? g_pLocationMap->Load(sPath.c_str())
                                : g_pLocationUnigram->Load(sPath.c_str());
        if (!bLoaded) bOk = CannotOpenFile(sPath, false);
    }
    // Exit deletes all four objects, including those that were created but not loaded, so Compute
    // cannot run on a partial set.
    if (!bOk) CountryDetect_Exit();
    return bOk;
}

void CountryDetect_Exit()
{
    delete g_pLocationDict;
    delete g_pLocationWordList;
    delete g_pLocationMap;
    delete g_pLocationUnigram;
    g_pLocationDict = nullptr;
    g_pLocationWordList = nullptr;
    g_pLocationMap = nullptr;
    g_pLocationUnigram = nullptr;
}

int GetMapID(int nLocId)
{
    if (!g_pLocationMap) return -1;
    int nCount = 0;
    const idmaps_info* pTargets = g_pLocationMap->GetMaps(nLocId, &nCount);
    // Starting at -1 with a strict comparison drops negative targets. For place 7 with targets 7,
    // 3 and 12 the answer is 12; with 7 alone it is -1, which ends a climb.
    int nParent = -1;
    for (int i = 0; pTargets && i < nCount; ++i)
        if (pTargets[i].handle2 != nLocId && pTargets[i].handle2 > nParent) nParent = pTargets[i].handle2;
    return nParent;
}

int GetMapID(int nLocId, std::map<int, int>& mapFreq)
{
    if (!g_pLocationMap) return 0;
    int nCount = 0;
    const idmaps_info* pTargets = g_pLocationMap->GetMaps(nLocId, &nCount);
    // The map is not cleared, so votes from several places add up until GetBestMappedID is asked.
    // Unlike the other overload, a place's link to itself counts here.
    for (int i = 0; pTargets && i < nCount; ++i) ++mapFreq[pTargets[i].handle2];
    return pTargets ? nCount : 0;
}

int GetBestMappedID(std::map<int, int>& mapFreq)
{
    int nBest = -1, nBestCount = 0;
    // Ascending ids, so a strict comparison keeps the smaller id on a tie.
    for (const auto& entry : mapFreq) {
        if (entry.second > nBestCount) {
            nBest = entry.first;
            nBestCount = entry.second;
        }
    }
    return nBest;
}

bool CountryDetect_Compute(const char* sLocation, std::vector<std::string>& vecCountryStr,
                           std::vector<std::string>& vecProvinceStr)
{
    vecCountryStr.clear();
    vecProvinceStr.clear();
    if (!sLocation || !*sLocation || !g_pLocationMap || !g_pLocationDict || !g_pLocationWordList ||
        !g_pLocationUnigram)
        return true;
    std::vector<std::string> vecPieces;
    GetStrVector(sLocation, "#", vecPieces);
    std::vector<int> vecCountries, vecProvinces;
    for (const std::string& sPiece : vecPieces) {
        // The data holds trees, but a damaged file may link back to a place
        // already met: such a climb stops there.
        std::set<int> setVisited;
        // An unknown name gives a negative id and the loop does not start. For a city the climb
        // goes city, province, country: the city's level matches neither test, and the other two
        // ids go to their lists. The visited set is fresh for each name, so a second city of the
        // same province climbs the same way and AddOnce keeps the repeats out.
        for (int nLoc = g_pLocationDict->Find(sPiece.c_str()); nLoc >= 0 && setVisited.insert(nLoc).second;
             nLoc = GetMapID(nLoc)) {
            WriteLog("nLoc=" + std::to_string(nLoc));
            WriteLog(sPiece);
            int nLevel = g_pLocationUnigram->GetFreq(nLoc);
            if (nLevel == kCountryLevel) AddOnce(vecCountries, nLoc);
            if (nLevel == kProvinceLevel) AddOnce(vecProvinces, nLoc);
        }
    }
    for (int nId : vecProvinces) vecProvinceStr.push_back(g_pLocationWordList->GetWord(nId));
    for (int nId : vecCountries) vecCountryStr.push_back(g_pLocationWordList->GetWord(nId));
    return true;
}
