// The report checker's rule sets: each audit/QOB_<type>.xml of the source
// tree (UTF-8) is turned into its GBK import form and imported with the
// audit-rule manager, which writes the extraction and audit rule files of
// the type and "QOB_Manager.dat" into the data folder.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "CodeTrans/CodeTrans.h"
#include "DataSets.h"
#include "QOB/Audit.h"
#include "QOB/QOB.h"
#include "QOB/QOBManager.h"

bool BuildAuditRules(const std::string& sDataDir, const DataSources& sources)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::absolute(sDataDir);
    if (data.filename() != "Data") {
        fprintf(stderr, "the rule sets need a data folder named Data, not %s\n", sDataDir.c_str());
        return false;
    }
    std::map<int, fs::path> mapFiles;
    for (const fs::directory_entry& e : fs::directory_iterator(sources.sTreeDir + "/audit")) {
        int nType = -1;
        char sRest[8] = {};
        if (std::sscanf(e.path().filename().c_str(), "QOB_%d.xm%1s", &nType, sRest) == 2 && sRest[0] == 'l')
            mapFiles[nType] = e.path();
    }
    if (mapFiles.empty()) {
        fprintf(stderr, "no QOB_<type>.xml in %s/audit\n", sources.sTreeDir.c_str());
        return false;
    }

    CQOBManager manager(data.parent_path().c_str());
    for (const auto& entry : mapFiles) {
        std::ifstream in(entry.second, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string sGBK;
        UTF8ToANSI(text.str().c_str(), sGBK);
        const std::string sImport = sources.sWorkDir + "/QOB_" + std::to_string(entry.first) + ".gbk.xml";
        std::ofstream(sImport, std::ios::binary | std::ios::trunc) << sGBK;
        if (manager.ImportQOBRules(sImport.c_str(), true, entry.first) != 1) {
            fprintf(stderr, "cannot import %s\n", entry.second.c_str());
            return false;
        }
        CAudit* pAudit = manager.GetProcesser(entry.first);
        NoteMade("QOB_" + std::to_string(entry.first) + ".audit", static_cast<long long>(pAudit->m_nAuditRuleCount),
                 std::to_string(pAudit->NotNullCount()) + " not-null checks, " +
                     std::to_string(pAudit->m_pQOB->m_vecRule.size()) + " extraction rules");
    }
    return manager.Save() == 1;
}
