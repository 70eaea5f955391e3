// Makes the data folder's tables from Debian's packages.
//   qv_databuilder DATA_DIR WORK_DIR UNIHAN_READINGS RIME_PINYIN ISO_JSON_DIR ISO_LOCALE_DIR [NAME=PATH...] [SET...]
// Sets: codetrans pinyin location expand segment person english corpus cluster checker spellerror xingzi
// emotion sentiment moodlens audit big5trad keyword
// (all when none is named). NAME=PATH gives the sources of DataSources named so;
// log=PATH the step's log file (default WORK_DIR/<sets joined by '-'>.log, so
// that steps running side by side keep apart). Prints one summary line; the
// details, the import progress among them, go to the log.

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DataSets.h"
#include "StepLog.h"
#include "Utility/Global.h"

namespace {
CStepLog* g_pStepLog = nullptr;  // the log of this run
}  // namespace

void NoteMade(const std::string& sTable, long long nEntries, const std::string& sNote)
{
    if (g_pStepLog) g_pStepLog->Made(sTable, nEntries, sNote);
}

void NoteDetail(const char* sFormat, ...)
{
    if (!g_pStepLog) return;
    char sLine[2048];
    va_list args;
    va_start(args, sFormat);
    std::vsnprintf(sLine, sizeof sLine, sFormat, args);
    va_end(args);
    g_pStepLog->Detail("%s", sLine);
}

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
    // The daily log files of the library have no place in the build.
    g_bLog = false;

    struct DataSet {
        const char* sName;
        bool (*pBuild)(const std::string&, const DataSources&);
    };
    const DataSet kSets[] = {
        {"codetrans", BuildCodeTables},
        {"pinyin", BuildPinyin},
        {"location", BuildLocations},
        {"expand", BuildQueryExpand},
        {"segment", BuildSegmentCore},
        {"person", BuildPersonRoles},
        {"english", BuildEnglish},
        {"corpus", BuildCorpusPairs},
        {"cluster", BuildClusterData},
        {"checker", BuildCheckerData},
        {"spellerror", BuildSpellError},
        {"xingzi", BuildXingZi},
        {"emotion", BuildEmotion},
        {"sentiment", BuildSentiment},
        {"moodlens", BuildMoodLensData},
        {"audit", BuildAuditRules},
        {"big5trad", BuildBig5Traditional},
        {"keyword", BuildKeyBlackList},
    };
    const struct {
        const char* sName;
        std::string DataSources::*pPath;
    } kPaths[] = {
        {"tree", &DataSources::sTreeDir},           {"jieba", &DataSources::sJiebaDir},
        {"sunpinyin", &DataSources::sSunpinyinDir}, {"friso", &DataSources::sFrisoDir},
        {"cedict", &DataSources::sCedict},       {"essay", &DataSources::sEssay},
        {"wordnet", &DataSources::sWordNetDir},     {"corpus", &DataSources::sCorpus},
        {"opencc", &DataSources::sOpenccDir},       {"variants", &DataSources::sUnihanVariants},
        {"emotion", &DataSources::sEmotionDir},     {"polarity", &DataSources::sPolarityList},
        {"ipadic", &DataSources::sIpadicNames},
    };
    std::vector<std::string> vecWanted;
    std::string sLog;
    for (int i = 7; i < argc; ++i) {
        const char* pEq = strchr(argv[i], '=');
        if (!pEq) {
            vecWanted.push_back(argv[i]);
            continue;
        }
        if (strncmp(argv[i], "log=", 4) == 0) {
            sLog = pEq + 1;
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
    if (sLog.empty()) {
        std::string sStem;
        for (const std::string& s : vecWanted) sStem += (sStem.empty() ? "" : "-") + s;
        sLog = sources.sWorkDir + "/" + (sStem.empty() ? "all" : sStem) + ".log";
    }
    CStepLog log(sLog);
    g_pStepLog = &log;
    std::string sSetsRun;
    for (const DataSet& set : kSets) {
        bool bWanted = vecWanted.empty();
        for (const std::string& s : vecWanted) bWanted = bWanted || s == set.sName;
        if (!bWanted) continue;
        log.Detail("== data set %s", set.sName);
        if (!set.pBuild(sDataDir, sources)) {
            fprintf(stderr, "data set %s failed; details in %s\n", set.sName, log.Path().c_str());
            return 1;
        }
        sSetsRun += sSetsRun.empty() ? set.sName : std::string(", ") + set.sName;
    }
    log.Summary("Data sets " + sSetsRun);
    g_pStepLog = nullptr;
    return 0;
}
