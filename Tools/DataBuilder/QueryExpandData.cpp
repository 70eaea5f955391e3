// The similar-word ("expand") dictionary. No open similar-word list is
// packaged, so it starts empty; it loads and is extended at run time.

#include <cstdio>
#include <string>
#include <vector>

#include "DataSets.h"
#include "Utility/IDMaps.h"
#include "Utility/QueryExpand.h"

bool BuildQueryExpand(const std::string& sDataDir, const DataSources& /*sources*/)
{
    for (const char* sName : {"expand"}) {
        CQueryExpand dict(sDataDir.c_str(), sName);
        std::vector<map_str> vecPairs;
        if (!dict.GenenrateQueryExpand(vecPairs)) {
            fprintf(stderr, "cannot write the %s dictionary in %s\n", sName, sDataDir.c_str());
            return false;
        }
        NoteMade(std::string(sName) + " dictionary", static_cast<long long>(vecPairs.size()));
    }
    return true;
}
