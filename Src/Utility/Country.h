#ifndef QV_UTILITY_COUNTRY_H
#define QV_UTILITY_COUNTRY_H

// Country identification: place names to the countries and provinces they
// belong to. Every place has an id in the location dictionary, a level (1
// country, 2 province, others take no part) and a parent place; a name is
// resolved by climbing through its parents. Process-wide tables, loaded from
// the "Data" folder under the folder given to CountryDetect_Init:
// "location.pdat", "location.wordlist", "location.map" (place to parent)
// and "location.ung" (place to level).

#include <map>
#include <string>
#include <vector>

class CPDAT;
class CWordList;
class CIDMaps;
class CUnigram;

extern CPDAT* g_pLocationDict;
extern CWordList* g_pLocationWordList;
extern CIDMaps* g_pLocationMap;
extern CUnigram* g_pLocationUnigram;

// True when all four tables loaded; otherwise none is kept.
bool CountryDetect_Init(const char* sDataPath);
// Names joined by "#"; countries and provinces in the order met, each once.
// Always true; empty vectors when nothing is known or the service is stopped.
bool CountryDetect_Compute(const char* sLocation, std::vector<std::string>& vecCountryStr,
                           std::vector<std::string>& vecProvinceStr);
void CountryDetect_Exit();

// The parent of a place: its largest target that is neither itself nor
// negative; -1 for a root or an unknown id.
int GetMapID(int nLocId);
// One vote for every target of the place; the number of targets.
int GetMapID(int nLocId, std::map<int, int>& mapFreq);
// The id with the most votes, the smaller on a tie; -1 when none has any.
int GetBestMappedID(std::map<int, int>& mapFreq);

#endif
