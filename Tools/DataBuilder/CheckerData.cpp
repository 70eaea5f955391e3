// The report checker's tables: the error-message catalogue, the font-size
// names and the switch file, from the hand-made tables in checker/.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "DataSets.h"
#include "Utility/FileUtility.h"
#include "Utility/JsonWriter.h"
#include "Utility/ID2Message.h"
#include "Utility/Num2FontSize.h"

namespace {

// Copies a hand-made file under a temporary name and renames it.
bool CopyTable(const std::string& sSource, const std::string& sTarget)
{
    std::ifstream in(sSource, std::ios::binary);
    std::ofstream out(sTarget + ".tmp", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    if (!in || !out || std::rename((sTarget + ".tmp").c_str(), sTarget.c_str()) != 0) {
        fprintf(stderr, "cannot write %s\n", sTarget.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool BuildCheckerData(const std::string& sDataDir, const DataSources& sources)
{
    const std::string sTexts = sources.sTreeDir + "/checker";
    mkdir((sDataDir + "/Error").c_str(), 0755);
    mkdir((sDataDir + "/Font").c_str(), 0755);

    CID2Message catalogue;
    const std::string sTable = sTexts + "/ErrorMessage.txt";
    const int nMessages = catalogue.Import(sTable.c_str());
    if (nMessages < 1) {
        fprintf(stderr, "no messages in %s\n", sTable.c_str());
        return false;
    }
    const std::string sCatalogue = sDataDir + "/Error/ErrorMessage.dat";
    if (catalogue.Save(sCatalogue.c_str()) < 1) {
        fprintf(stderr, "cannot write %s\n", sCatalogue.c_str());
        return false;
    }

    // The size table is used as written; it is only checked to read.
    const std::string sSizes = sTexts + "/FontSize.dat";
    CNum2FontSize sizes;
    const int nSizes = sizes.Import(sSizes.c_str());
    if (nSizes < 1) {
        fprintf(stderr, "no font sizes in %s\n", sSizes.c_str());
        return false;
    }
    if (!CopyTable(sSizes, sDataDir + "/Font/FontSize.dat")) return false;
    NoteMade("error-message catalogue, Error/ErrorMessage.dat", nMessages);
    NoteMade("font sizes, Font/FontSize.dat", nSizes);

    // The switch file is used as written once it reads as a JSON object.
    const std::string sSwitches = sTexts + "/QOB-Configure.json";
    std::string sText;
    Json::Value root;
    if (ReadFile(sSwitches.c_str(), sText) == 0 || !ParseJsonStr(sText.data(), sText.data() + sText.size(), root) ||
        !root.isObject()) {
        fprintf(stderr, "%s is not a JSON object\n", sSwitches.c_str());
        return false;
    }
    if (!CopyTable(sSwitches, sDataDir + "/QOB-Configure.json")) return false;
    NoteMade("check switches, QOB-Configure.json", root.size());
    return true;
}
