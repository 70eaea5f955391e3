#ifndef QV_TESTS_LINKEDDATAROOT_H
#define QV_TESTS_LINKEDDATAROOT_H

// A private root whose "Data" links every entry of a generated data folder
// but Configure.xml, which is copied with logging off (and any other key
// edits): nothing a test writes (logs, dictionaries, saved tables) reaches
// the build's folder, since saves replace the link, not its target.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace qvtest {

class LinkedDataRoot {
public:
    // sData: the generated folder (default: the build's Data). vecKeys:
    // configuration keys set to new values.
    explicit LinkedDataRoot(const std::string& sData = BinaryDir() + "/Data",
                            const std::vector<std::pair<std::string, std::string>>& vecKeys = {})
    {
        namespace fs = std::filesystem;
        const fs::path data = sData;
        const fs::path link = fs::path(dir.Path()) / "Data";
        fs::create_directory(link);
        for (const fs::directory_entry& e : fs::directory_iterator(data))
            if (e.path().filename() != "Configure.xml")
                fs::create_symlink(fs::canonical(e.path()), link / e.path().filename());
        std::string sConfigure = ReadAll((data / "Configure.xml").string());
        std::vector<std::pair<std::string, std::string>> vecAll = {{"Log", "off"}};
        vecAll.insert(vecAll.end(), vecKeys.begin(), vecKeys.end());
        for (const auto& kv : vecAll) {
            const std::string sOpen = "<" + kv.first + ">", sClose = "</" + kv.first + ">";
            const size_t a = sConfigure.find(sOpen), b = sConfigure.find(sClose);
            if (a != std::string::npos && b != std::string::npos && b > a)
                sConfigure.replace(a, b + sClose.size() - a, sOpen + kv.second + sClose);
        }
        WriteAll((link / "Configure.xml").string(), sConfigure);
    }
    const std::string& Path() const { return dir.Path(); }
    std::string Data(const std::string& sName = "") const { return dir.Path() + "/Data" + (sName.empty() ? "" : "/" + sName); }

private:
    TempDir dir;
};

}  // namespace qvtest

#endif
