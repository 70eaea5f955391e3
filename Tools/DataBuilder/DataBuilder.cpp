// Makes the data folder's tables from Debian's packages.
//   qv_databuilder DATA_DIR WORK_DIR UNIHAN_READINGS RIME_PINYIN ISO_JSON_DIR ISO_LOCALE_DIR [NAME=PATH...] [SET...]
// Sets: codetrans pinyin location expand segment person english corpus xingzi (all
// when none is named). NAME=PATH gives the sources of DataSources named so.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DataSets.h"
#include "Utility/Global.h"

int main(int argc, char** argv)
{
    if (argc < 7) {
        fprintf(stderr,
                "usage: %s DATA_DIR WORK_DIR UNIHAN_READINGS RIME_PINYIN ISO_JSON_DIR ISO_LOCALE_DIR [SET...]\n",
                argv[0]);
        return 2;
    }
    const std::string sDataDir = argv[1];
    DataSources sources;
    sources.sWorkDir = argv[2];
    sources.sUnihanReadings = argv[3];
    sources.sRimePinyin = argv[4];
    sources.sIsoCodesJson = argv[5];
    sources.sIsoCodesLocale = argv[6];
    mkdir(sDataDir.c_str(), 0755);
    mkdir((sDataDir + "/English").c_str(), 0755);
    mkdir(sources.sWorkDir.c_str(), 0755);
    // Import progress lines and logs would only clutter the build.
    g_bLog = false;

    struct DataSet {
        const char* sName;
        bool (*pBuild)(const std::string&, const DataSources&);
    };
    const DataSet kSets[] = {
        {"codetrans", [](const std::string& d, const DataSources&) { return BuildCodeTables(d); }},
        {"pinyin", BuildPinyin},
        {"location", BuildLocations},
        {"expand", BuildQueryExpand},
        {"segment", BuildSegmentCore},
        {"person", BuildPersonRoles},
        {"english", BuildEnglish},
        {"corpus", BuildCorpusPairs},
        {"xingzi", BuildXingZi},
    };
    const struct {
        const char* sName;
        std::string DataSources::*pPath;
    } kPaths[] = {
        {"tree", &DataSources::sTreeDir},           {"jieba", &DataSources::sJiebaDir},
        {"sunpinyin", &DataSources::sSunpinyinDir}, {"friso", &DataSources::sFrisoDir},
        {"wordnet", &DataSources::sWordNetDir},     {"corpus", &DataSources::sCorpus},
        {"opencc", &DataSources::sOpenccDir},       {"variants", &DataSources::sUnihanVariants},
    };
    std::vector<std::string> vecWanted;
    for (int i = 7; i < argc; ++i) {
        const char* pEq = strchr(argv[i], '=');
        if (!pEq) {
            vecWanted.push_back(argv[i]);
            continue;
        }
        bool bKnown = false;
        for (const auto& p : kPaths)
            if (std::string(argv[i], pEq - argv[i]) == p.sName) {
                sources.*(p.pPath) = pEq + 1;
                bKnown = true;
            }
        if (!bKnown) {
            fprintf(stderr, "unknown source %s\n", argv[i]);
            return 2;
        }
    }
    for (const DataSet& set : kSets) {
        bool bWanted = vecWanted.empty();
        for (const std::string& s : vecWanted) bWanted = bWanted || s == set.sName;
        if (!bWanted) continue;
        if (!set.pBuild(sDataDir, sources)) {
            fprintf(stderr, "data set %s failed\n", set.sName);
            return 1;
        }
    }
    return 0;
}
