// The report checker's tables: the error-message catalogue and the
// font-size names, from the hand-made tables in checker/.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "DataSets.h"
#include "Utility/ID2Message.h"
#include "Utility/Num2FontSize.h"

bool BuildCheckerData(const std::string& sDataDir, const DataSources& sources)
{
    const std::string sTexts = sources.sTreeDir + "/checker";
    mkdir((sDataDir + "/Error").c_str(), 0755);
    mkdir((sDataDir + "/Font").c_str(), 0755);

    CID2Message catalogue;
    const std::string sTable = sTexts + "/ErrorMessage.txt";
    if (catalogue.Import(sTable.c_str()) < 1) {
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
    if (sizes.Import(sSizes.c_str()) < 1) {
        fprintf(stderr, "no font sizes in %s\n", sSizes.c_str());
        return false;
    }
    const std::string sTarget = sDataDir + "/Font/FontSize.dat";
    std::ifstream in(sSizes, std::ios::binary);
    std::ofstream out(sTarget + ".tmp", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    if (!out || std::rename((sTarget + ".tmp").c_str(), sTarget.c_str()) != 0) {
        fprintf(stderr, "cannot write %s\n", sTarget.c_str());
        return false;
    }
    return true;
}
