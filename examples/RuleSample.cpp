// Example host: imports a rule set into the rule engine, scans a copy of a
// Word report with QOB_ScanDoc and prints every key value found (display
// name: value) and every tuple. All its files (rule files, result files,
// error lines) live in a private root whose "Data" links the entries of the
// given data folder, so nothing is written into that folder, beside the
// report or in the working folder.
//
// usage: rule_sample DATA_PARENT_FOLDER RULES_XML REPORT_DOCX

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOB_API.h"
#include "Utility/FileUtility.h"
#include "Utility/PrivateDir.h"

namespace fs = std::filesystem;

namespace {

bool ReadableFile(const char* sPath, const char* sWhat, const char* sHost)
{
    struct stat st;
    if (stat(sPath, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "%s: cannot read the %s %s: %s\n", sHost, sWhat, sPath,
                     errno ? std::strerror(errno) : "not a file");
        return false;
    }
    return true;
}

// root/Data: one link per entry of the data folder.
bool LinkData(const std::string& sData, const std::string& sRoot)
{
    std::error_code ec;
    const fs::path link = fs::path(sRoot) / "Data";
    fs::create_directory(link, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(sData, ec)) {
        fs::create_symlink(fs::absolute(e.path()), link / e.path().filename(), ec);
        if (ec) return false;
    }
    return !ec;
}

// The <KeyVal> records of one result file, each printed with its key's
// display name.
void PrintRecords(const std::string& sText, CQOB& set, CQOBAgent& reader, const char* sIndent)
{
    for (const char* p = std::strstr(sText.c_str(), "<KeyVal>"); p; p = std::strstr(p, "<KeyVal>")) {
        _tKeyVal kv;
        p = reader.KeyVal_ReadXML(kv, p);
        if (!p) break;
        std::string sKey, sName;
        set.GetAttibuteName(kv.key_name_id, sKey, sName);
        std::printf("%s%s: %s\n", sIndent, (sName.empty() ? sKey : sName).c_str(), kv.key_value.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DATA_PARENT_FOLDER RULES_XML REPORT_DOCX\n", argv[0]);
        return 2;
    }
    const std::string sData = std::string(argv[1]) + "/Data";
    if (!fs::is_directory(sData)) {
        std::fprintf(stderr, "%s: %s is not a data folder\n", argv[0], sData.c_str());
        return 1;
    }
    if (!ReadableFile(argv[2], "rule file", argv[0]) || !ReadableFile(argv[3], "report", argv[0])) return 1;

    CPrivateDir root;
    if (!root.Create() || !LinkData(sData, root.Path())) {
        std::fprintf(stderr, "%s: cannot prepare a private data folder\n", argv[0]);
        return 1;
    }
    const std::string sReport = root.File("report.docx");
    std::error_code ec;
    fs::copy_file(argv[3], sReport, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot copy %s: %s\n", argv[0], argv[3], ec.message().c_str());
        return 1;
    }

    // Error lines go to the working folder: the private root's.
    const std::string sRules = fs::absolute(argv[2]).string();
    if (chdir(root.Path().c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot enter %s: %s\n", argv[0], root.Path().c_str(), std::strerror(errno));
        return 1;
    }
    if (QOB_Init(root.Path().c_str()) != 1) {
        std::fprintf(stderr, "%s: rule engine start failed: %s\n", argv[0], QOB_GetLastErrorMsg());
        return 1;
    }
    int nStatus = 0;
    if (QOB_ImportRule(sRules.c_str(), true, 0) != 1) {
        std::fprintf(stderr, "%s: rule import failed: %s\n", argv[0], QOB_GetLastErrorMsg());
        nStatus = 1;
    } else {
        const std::string sHits = QOB_ScanDoc(sReport.c_str(), 0, false, 0);
        size_t nHits = 0;
        for (size_t n = sHits.find("<QOB_Result>"); n != std::string::npos; n = sHits.find("<QOB_Result>", n + 1))
            ++nHits;
        std::printf("%zu rule hits in %s\n", nHits, argv[3]);

        const std::shared_ptr<CQOB> pSet = GetQOBWorker(0);
        CQOBAgent reader(pSet.get());
        std::string sText;
        std::printf("Key values:\n");
        if (ReadFile(root.File("report_keyVal.xml").c_str(), sText)) PrintRecords(sText, *pSet, reader, "  ");
        std::printf("Tuples:\n");
        if (ReadFile(root.File("report_tuple.xml").c_str(), sText)) {
            // Hits of rules that select nothing file empty tuples: not shown.
            int nTuple = 0;
            for (size_t n = sText.find("<Tuple>"); n != std::string::npos; n = sText.find("<Tuple>", n + 1)) {
                const size_t nEnd = sText.find("</Tuple>", n);
                const std::string sTuple = sText.substr(n, nEnd == std::string::npos ? std::string::npos : nEnd - n);
                if (sTuple.find("<KeyVal>") == std::string::npos) continue;
                std::printf("  tuple %d\n", ++nTuple);
                PrintRecords(sTuple, *pSet, reader, "    ");
            }
        }
    }
    QOB_Exit();
    return nStatus;
}
