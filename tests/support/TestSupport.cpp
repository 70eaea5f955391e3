/*
 * Gives the tests and harnesses their surroundings: temporary and working folders, whole-file
 * reading and writing, outside tools, settings from the environment, and the tally of broken
 * rules. The folder classes report trouble as test failures, while the functions that run tools
 * return an empty or false result and leave the verdict to the caller. The working folder and the
 * tally belong to the whole process, so tests that use them affect everything running beside them.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "Utility/Process.h"

namespace qvtest {

TempDir::TempDir()
{
    const char* sBase = std::getenv("TMPDIR");
    std::string sTemplate = std::string(sBase && *sBase ? sBase : "/tmp") + "/qvtest.XXXXXX";
    // mkdtemp replaces the X's in place, which is why the template is a writable string.
    if (!mkdtemp(sTemplate.data())) ADD_FAILURE() << "mkdtemp failed";
    m_sPath = sTemplate;
}

TempDir::~TempDir()
{
    // With an error code the removal reports trouble without throwing, as a throw from a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(m_sPath, ec);
}

InFolder::InFolder(const std::string& sPath)
{
    char sCwd[4096];
    // Objects must be nested, since each goes back to the folder it found. If that folder cannot
    // be read, "." makes the way back a step that changes nothing.
    m_sOld = getcwd(sCwd, sizeof(sCwd)) ? sCwd : ".";
    if (chdir(sPath.c_str()) != 0) ADD_FAILURE() << "cannot enter " << sPath;
}

InFolder::~InFolder()
{
    if (chdir(m_sOld.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << m_sOld;
}

std::string ReadAll(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives "", the same as an empty one.
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& sPath, const std::string& sData)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(sData.data(), static_cast<std::streamsize>(sData.size()));
}

#ifndef QV_SOURCE_DIR
#define QV_SOURCE_DIR "."
#define QV_BINARY_DIR "."
#endif

std::string SourceDir() { return QV_SOURCE_DIR; }
std::string BinaryDir() { return QV_BINARY_DIR; }

std::set<std::string> ExportedSymbols(const std::string& sLibrary)
{
    std::set<std::string> names;
    std::string sOut;
    if (system_run({"nm", "-D", "--defined-only", sLibrary}, nullptr, &sOut) != 1) return names;
    std::istringstream lines(sOut);
    for (std::string sLine; std::getline(lines, sLine);) {
        // The name follows the last space: "0000000000001139 T foo" gives "foo". On a line without
        // a space rfind gives npos, which plus 1 wraps to 0, so the whole line is taken.
        const std::string sName = sLine.substr(sLine.rfind(' ') + 1);
        if (sName.empty() || sName == "_init" || sName == "_fini" || sName == "_edata" || sName == "_end" ||
            sName == "__bss_start")
            continue;
        bool bSanitizer = false;
        for (const char* sPrefix : {"__asan", "__ubsan", "__tsan", "__sanitizer", "__odr_asan"})
            bSanitizer = bSanitizer || sName.rfind(sPrefix, 0) == 0;
        if (!bSanitizer) names.insert(sName);
    }
    return names;
}

const char* ChromiumPath()
{
    for (const char* s : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(s, X_OK) == 0) return s;
    return nullptr;
}

bool ChromiumScreenshot(const std::string& sPage, const std::string& sPng, const std::string& sProfile)
{
    const char* sBrowser = ChromiumPath();
    if (!sBrowser) return false;
    std::vector<std::string> vecArgs = {sBrowser, "--headless", "--disable-gpu", "--no-first-run",
                                        "--disable-background-networking", "--disable-component-update",
                                        "--disable-sync", "--user-data-dir=" + sProfile,
                                        "--screenshot=" + sPng, "--window-size=1000,1400"};
    // Chromium refuses to run as root with its sandbox on.
    if (geteuid() == 0) vecArgs.push_back("--no-sandbox");
    vecArgs.push_back("file://" + sPage);
    return system_run(vecArgs) == 1;
}

bool InCI()
{
    const char* sCI = std::getenv("CI");
    return sCI && *sCI && std::string(sCI) != "false" && std::string(sCI) != "0";
}

FuzzBudget FuzzBudgetFromEnv(uint32_t nDefaultSeed)
{
    const char* sSeconds = std::getenv("QV_FUZZ_SECONDS");
    const char* sSeed = std::getenv("QV_FUZZ_SEED");
    return {sSeconds ? std::atof(sSeconds) : 4.0,
            sSeed ? static_cast<uint32_t>(std::strtoul(sSeed, nullptr, 10)) : nDefaultSeed};
}

namespace {
int s_nFuzzBroken = 0;
}

void FuzzBroken(const std::string& sWhat)
{
    // The count goes on rising after the tenth message, so FuzzBrokenCount still gives the full
    // number.
    if (s_nFuzzBroken++ < 10) fprintf(stderr, "broken: %s\n", sWhat.substr(0, 4000).c_str());
}

int FuzzBrokenCount() { return s_nFuzzBroken; }

int CsvListRows(const std::string& s)
{
    static const std::string kHeader = "Word,POS,Weight,Frequency\r\n";
    if (s.compare(0, kHeader.size(), kHeader) != 0) return -1;
    int nRows = 0, nCommas = 0;
    bool bQuoted = false;
    for (size_t i = kHeader.size(); i < s.size(); ++i) {
        // A doubled quote inside a quoted field flips the state twice and leaves it unchanged, so
        // commas and line ends there stay part of the field.
        if (s[i] == '"') bQuoted = !bQuoted;
        if (bQuoted) continue;
        if (s[i] == ',') ++nCommas;
        if (s[i] == '\n') {
            // Four fields mean three commas outside quotes: "a,b",n,1,2 counts as one row.
            if (nCommas != 3) return -1;
            nCommas = 0;
            ++nRows;
        }
    }
    // A last row without its line end leaves nCommas above zero and is refused, as is an open
    // quote. The header alone gives 0 rows.
    return !bQuoted && nCommas == 0 ? nRows : -1;
}

}  // namespace qvtest
