// Example host: loads libTermSweepAPI, starts it with UTF-8 texts (code 1)
// on a private copy of the build's data folder, imports a short term list,
// scans a text file and a small folder, and prints the JSON results and the
// head of the merged table.
//
// usage: termsweep_sample BUILD_FOLDER TERMS_FILE TEXT_FILE FOLDER

#include <dirent.h>
#include <dlfcn.h>
#include <ftw.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

struct TermSweep {
    int (*Init)(const char*, int);
    void (*Exit)();
    int (*ImportUserDict)(const char*, bool, bool, int);
    const char* (*ScanFileDetail)(const char*, int);
    int (*ScanDir)(const char*, const char*, const char*, int, int, int);
    const char* (*GetLastErrorMsg)();

    bool Load(void* pLib)
    {
        return Bind(pLib, Init, "QS_Init") && Bind(pLib, Exit, "QS_Exit") &&
               Bind(pLib, ImportUserDict, "QS_ImportUserDict") && Bind(pLib, ScanFileDetail, "QS_ScanFileDetail") &&
               Bind(pLib, ScanDir, "QS_ScanDir") && Bind(pLib, GetLastErrorMsg, "QS_GetLastErrorMsg");
    }
    template <typename F>
    static bool Bind(void* pLib, F& f, const char* sName)
    {
        f = reinterpret_cast<F>(dlsym(pLib, sName));
        return f != nullptr;
    }
};

// A private root whose Data links the build's generated files, so that the
// imported keyword set and the scan logs stay out of the build tree.
std::string PrivateRoot(const std::string& sBuild)
{
    char sTemplate[] = "/tmp/termsweep_sample.XXXXXX";
    if (!mkdtemp(sTemplate)) return std::string();
    char* pBuild = realpath(sBuild.c_str(), nullptr);
    if (!pBuild) return std::string();
    const std::string sRoot = sTemplate, sData = sRoot + "/Data", sGenerated = std::string(pBuild) + "/Data";
    free(pBuild);
    mkdir(sData.c_str(), 0755);
    if (DIR* d = opendir(sGenerated.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string sName = e->d_name;
            if (sName != "." && sName != ".." && sName != "TermSweeper")
                symlink((sGenerated + "/" + sName).c_str(), (sData + "/" + sName).c_str());
        }
        closedir(d);
    }
    return sRoot;
}

// The merged table is GBK; shown as UTF-8.
std::string GBKToUtf8(const std::string& sGBK)
{
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return sGBK;
    std::string sOut(sGBK.size() * 2 + 4, '\0');
    char* pIn = const_cast<char*>(sGBK.data());
    char* pOut = &sOut[0];
    size_t nIn = sGBK.size(), nOut = sOut.size();
    iconv(cd, &pIn, &nIn, &pOut, &nOut);
    iconv_close(cd);
    sOut.resize(sOut.size() - nOut);
    return sOut;
}

void RemoveTree(const std::string& sRoot)
{
    nftw(sRoot.c_str(),
         [](const char* sPath, const struct stat*, int, struct FTW*) { return remove(sPath); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

long ResidentKB()
{
    std::ifstream status("/proc/self/status");
    std::string sLine;
    while (std::getline(status, sLine))
        if (sLine.compare(0, 6, "VmRSS:") == 0) return std::strtol(sLine.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s BUILD_FOLDER TERMS_FILE TEXT_FILE FOLDER\n", argv[0]);
        return 2;
    }
    void* pLib = dlopen(QV_TERMSWEEP_SO, RTLD_NOW | RTLD_LOCAL);
    TermSweep qs;
    if (!pLib || !qs.Load(pLib)) {
        std::fprintf(stderr, "cannot load %s: %s\n", QV_TERMSWEEP_SO, dlerror());
        return 1;
    }
    const std::string sRoot = PrivateRoot(argv[1]);
    if (sRoot.empty() || qs.Init(sRoot.c_str(), 1) != 1) {  // 1: the host speaks UTF-8
        std::fprintf(stderr, "start failed: %s\n", qs.GetLastErrorMsg());
        return 1;
    }
    std::printf("started; resident memory %ld kB\n", ResidentKB());
    const int nTerms = qs.ImportUserDict(argv[2], true, false, 0);
    std::printf("imported %d terms and rules from %s\n", nTerms, argv[2]);
    if (nTerms <= 0) {
        std::fprintf(stderr, "import failed: %s\n", qs.GetLastErrorMsg());
        qs.Exit();
        RemoveTree(sRoot);
        return 1;
    }
    std::printf("== %s\n%s\n", argv[3], qs.ScanFileDetail(argv[3], 0));

    const std::string sResults = sRoot + "/results";
    const int nFiles = qs.ScanDir(argv[4], sResults.c_str(), "txt;html", 4, 0, 0);
    std::printf("== folder %s: %d files\n", argv[4], nFiles);
    std::ifstream table(sResults + "/Result.xls");
    std::string sLine;
    for (int n = 0; n < 8 && std::getline(table, sLine); ++n) std::printf("%s\n", GBKToUtf8(sLine).c_str());
    qs.Exit();
    dlclose(pLib);
    RemoveTree(sRoot);
    return nFiles > 0 ? 0 : 1;
}
