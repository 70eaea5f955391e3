// The sentiment library's table of Big5 codes for simplified characters that
// Big5 lacks: the code of the traditional form OpenCC's simplified-to-
// traditional character list gives. Written as C++ initialisers compiled into
// the library's conversion table (pairs of GBK and Big5 codes, ascending).

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

#include "DataSets.h"
#include "SourceReaders.h"

bool BuildBig5Traditional(const std::string& sDataDir, const DataSources& sources)
{
    std::map<unsigned int, unsigned int> mapCodes;
    if (!ReadBig5TraditionalCodes(sources.sOpenccDir, sources.sWorkDir + "/STCharacters.txt", mapCodes)) return false;
    const size_t nSlash = sDataDir.find_last_of('/');
    const std::string sParent = nSlash == std::string::npos ? std::string(".") : sDataDir.substr(0, nSlash);
    const std::string sDir = sParent + "/generated/MoodLens";
    mkdir((sParent + "/generated").c_str(), 0755);
    mkdir(sDir.c_str(), 0755);
    const std::string sPath = sDir + "/Big5Traditional.inc", sTemp = sPath + ".part";
    FILE* fp = fopen(sTemp.c_str(), "w");
    if (!fp) {
        fprintf(stderr, "cannot write %s\n", sTemp.c_str());
        return false;
    }
    fprintf(fp, "// Made by qv_databuilder from OpenCC's STCharacters; GBK code, Big5 code.\n");
    for (const auto& c : mapCodes) fprintf(fp, "{0x%04X, 0x%04X},\n", c.first, c.second);
    if (fclose(fp) != 0 || rename(sTemp.c_str(), sPath.c_str()) != 0) return false;
    NoteMade("generated/MoodLens/Big5Traditional.inc", static_cast<long long>(mapCodes.size()),
             "Big5 codes of traditional forms for simplified GBK characters");
    return !mapCodes.empty();
}
