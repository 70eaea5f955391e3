// Example host: imports a rule set into the rule engine, scans a copy of a
// Word report with QOB_ScanDoc and prints every key value found (display
// name: value), every tuple, every table of key values and the built-in
// punctuation findings (old text, correction, finding id). All its files (rule files, result files,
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
#include <vector>

#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOB_API.h"
#include "Utility/FileUtility.h"
#include "Utility/ItemValue.h"
#include "Utility/PrivateDir.h"
#include "Utility/StdoutRedirect.h"
#include "Utility/XmlEscape.h"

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

// The element's text inside sRecord as written ("" when it is missing).
std::string RawElement(const std::string& sRecord, const char* sName)
{
    std::string sValue;
    GetXMLItemValue(sRecord.c_str(), sName, sValue);
    return sValue;
}
std::string Element(const std::string& sRecord, const char* sName) { return XmlUnescape(RawElement(sRecord, sName)); }

// Every piece of sText from sOpen up to the next sClose.
std::vector<std::string> Records(const std::string& sText, const char* sOpen, const char* sClose)
{
    std::vector<std::string> vec;
    for (size_t n = sText.find(sOpen); n != std::string::npos; n = sText.find(sOpen, n + 1)) {
        const size_t nEnd = sText.find(sClose, n);
        vec.push_back(sText.substr(n, nEnd == std::string::npos ? std::string::npos : nEnd - n));
    }
    return vec;
}

// Each table of the result file: a head of display names, then one line of
// values per row.
void PrintTables(const std::string& sText, CQOB& set, CQOBAgent& reader)
{
    int nTable = 0;
    for (const std::string& sTable : Records(sText, "<Table>", "</Table>")) {
        std::printf("  table %d\n", ++nTable);
        bool bHead = true;
        for (const std::string& sRow : Records(sTable, "<Row>", "</Row>")) {
            std::string sHead, sValues;
            for (const char* p = std::strstr(sRow.c_str(), "<KeyVal>"); p; p = std::strstr(p, "<KeyVal>")) {
                _tKeyVal kv;
                p = reader.KeyVal_ReadXML(kv, p);
                if (!p) break;
                std::string sKey, sName;
                set.GetAttibuteName(kv.key_name_id, sKey, sName);
                sHead += (sHead.empty() ? "" : " | ") + (sName.empty() ? sKey : sName);
                sValues += (sValues.empty() ? "" : " | ") + kv.key_value;
            }
            if (bHead) std::printf("    %s\n", sHead.c_str());
            bHead = false;
            std::printf("    %s\n", sValues.c_str());
        }
    }
}

// The built-in findings among the hits (records of no rule): the text found,
// its correction and the finding's id.
void PrintFindings(const std::string& sHits)
{
    for (const std::string& sHit : Records(sHits, "<QOB_Result>", "</QOB_Result>")) {
        if (Element(sHit, "rule_index") != "-1") continue;
        std::vector<std::string> vecArgs = Records(RawElement(sHit, "arguments"), "<item>", "</item>");
        for (std::string& a : vecArgs) a = XmlUnescape(a.substr(std::strlen("<item>")));
        const std::string sCorrection = vecArgs.empty() ? "" : vecArgs[0];
        const std::string sId = vecArgs.size() > 1 ? vecArgs[1] : Element(sHit, "rule_no");
        // "??" is the checks' mark for a finding without a proposed text.
        if (sCorrection == "??")
            std::printf("  \"%s\" (%s, no correction proposed)\n", Element(sHit, "value").c_str(), sId.c_str());
        else
            std::printf("  \"%s\" -> \"%s\" (%s)\n", Element(sHit, "value").c_str(), sCorrection.c_str(), sId.c_str());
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
    // The start, the import, the parser and the scan print their progress
    // to standard output: it goes to a log, shown only when a step fails.
    const std::string sLog = root.File("progress.log");
    const auto showLog = [&]() {
        std::string sText;
        if (ReadFile(sLog.c_str(), sText)) std::fprintf(stderr, "%s", sText.c_str());
    };
    int nStart = 0;
    {
        CStdoutRedirect progress(sLog.c_str());
        nStart = QOB_Init(root.Path().c_str());
    }
    if (nStart != 1) {
        showLog();
        std::fprintf(stderr, "%s: rule engine start failed: %s\n", argv[0], QOB_GetLastErrorMsg());
        return 1;
    }
    int nStatus = 0, nImport = 0;
    std::string sHits;
    {
        CStdoutRedirect progress(sLog.c_str());
        nImport = QOB_ImportRule(sRules.c_str(), true, 0);
        if (nImport == 1) sHits = QOB_ScanDoc(sReport.c_str(), 0, false, 0);
    }
    if (nImport != 1) {
        showLog();
        std::fprintf(stderr, "%s: rule import failed: %s\n", argv[0], QOB_GetLastErrorMsg());
        nStatus = 1;
    } else {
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
        std::printf("Tables:\n");
        if (ReadFile(root.File("report_table.xml").c_str(), sText)) PrintTables(sText, *pSet, reader);
        std::printf("Punctuation findings:\n");
        PrintFindings(sHits);
    }
    QOB_Exit();
    return nStatus;
}
