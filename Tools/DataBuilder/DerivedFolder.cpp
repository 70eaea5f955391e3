/*
 * Builds a second data folder on top of a finished one and checks segmenter output against
 * expected tags. LinkDataTables has to run before WriteDerivedConfigure, since it creates the
 * folder the latter writes into. The two share no state beyond the folders on disk, and
 * HasTaggedWord works on text alone.
 */
#include "DerivedFolder.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DataSets.h"

namespace fs = std::filesystem;

namespace {

bool OwnOrTransient(const std::string& sName)
{
    // Prefix match, so every file of a family such as FieldDict.* stays unlinked and the derived
    // folder's own copy is not replaced.
    for (const char* sPrefix : {"Configure.xml", "FieldDict.", "UserDict."})
        if (sName.compare(0, strlen(sPrefix), sPrefix) == 0) return true;
    return sName == "docx" || sName == "extract" || sName == "LayerSort" ||
           sName.find(".import") != std::string::npos || sName.find(".tmp") != std::string::npos ||
           sName.find(".saving") != std::string::npos;  // a rule set's file being written
}

}  // namespace

bool LinkDataTables(const std::string& sDataDir, const std::string& sOwnData)
{
    std::error_code ec;
    const fs::path data = fs::absolute(sDataDir), own = fs::absolute(sOwnData);
    fs::create_directories(own, ec);
    int nLinks = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(data, ec)) {
        const std::string sName = e.path().filename().string();
        if (OwnOrTransient(sName)) continue;
        const fs::path link = own / sName;
        // create_symlink fails on an existing name, so a rerun must clear the old entry first;
        // removing a symlink leaves its target alone.
        fs::remove(link, ec);
        // The target is relative to the link's folder: from /q/emotion/Data, /q/Data/a.map becomes
        // ../../Data/a.map.
        fs::create_symlink(fs::relative(e.path(), own), link, ec);
        if (ec) {
            fprintf(stderr, "cannot link %s: %s\n", link.c_str(), ec.message().c_str());
            return false;
        }
        ++nLinks;
    }
    NoteDetail("%d tables of %s linked into %s", nLinks, data.c_str(), own.c_str());
    // An unreadable or empty source folder yields no links and so counts as failure.
    return nLinks > 0;
}

bool WriteDerivedConfigure(const std::string& sDataDir, const std::string& sOwnData,
                           const std::vector<std::pair<std::string, std::string>>& vecKeys)
{
    std::ifstream in(sDataDir + "/Configure.xml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string sConf = text.str();
    // This check also guarantees that the rfind below finds a place to insert.
    if (sConf.find("</Configure>") == std::string::npos) {
        fprintf(stderr, "no Configure.xml in %s\n", sDataDir.c_str());
        return false;
    }
    for (const auto& kv : vecKeys) {
        // The closing bracket is part of the search, so key POS does not match <POSDelimiter>.
        const std::string sOpen = "<" + kv.first + ">", sClose = "</" + kv.first + ">";
        const size_t nOpen = sConf.find(sOpen), nClose = sConf.find(sClose);
        if (nOpen != std::string::npos && nClose != std::string::npos && nClose > nOpen)
            sConf.replace(nOpen, nClose + sClose.size() - nOpen, sOpen + kv.second + sClose);
        else
            sConf.insert(sConf.rfind("</Configure>"), "\t" + sOpen + kv.second + sClose + "\n");
    }
    std::ofstream out(sOwnData + "/Configure.xml", std::ios::binary | std::ios::trunc);
    out << sConf;
    if (!out) fprintf(stderr, "cannot write %s/Configure.xml\n", sOwnData.c_str());
    return static_cast<bool>(out);
}

bool HasTaggedWord(const char* sTagged, const std::string& sWord, const std::string& sTag)
{
    // Whole items are compared, so a longer word ending in sWord does not match; a null text holds
    // no items.
    const std::string sWant = sWord + "/" + sTag;
    std::istringstream items(sTagged ? sTagged : "");
    std::string sItem;
    while (items >> sItem)
        if (sItem == sWant) return true;
    return false;
}
