// Example host: loads libVexloChecker.so, checks a Word report in a private
// copy (the check writes its report, pages and content files beside the
// document), and prints the score and the first findings of the JSON report.
//
// usage: check_report DATA_PARENT_FOLDER REPORT.docx [LIBRARY]

#include <dlfcn.h>
#include <json/json.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#ifndef QV_VEXLOCHECKER_LIBRARY
#define QV_VEXLOCHECKER_LIBRARY "libVexloChecker.so"
#endif

namespace {

// The function pointers point into the library behind handle, so they may be called only while
// this object lives. In main it outlives each call, and its destructor unloads the library after
// Exit has run.
struct CheckerLibrary {
    void* handle = nullptr;
    int (*Init)(const char*) = nullptr;
    const char* (*CheckReportF)(const char*, const char*, const char*, int, int, bool, int) = nullptr;
    const char* (*GetLastErrorMsg)() = nullptr;
    void (*Exit)() = nullptr;

    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. When the load
    // fails, the pointers keep their null defaults, which Ready reports as false.
    explicit CheckerLibrary(const char* sPath) : handle(dlopen(sPath, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle) return;
        Init = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "PRAVOC_Init"));
        CheckReportF = reinterpret_cast<const char* (*)(const char*, const char*, const char*, int, int, bool, int)>(
            dlsym(handle, "PRAVOC_CheckReportF"));
        GetLastErrorMsg = reinterpret_cast<const char* (*)()>(dlsym(handle, "PRAVOC_GetLastErrorMsg"));
        Exit = reinterpret_cast<void (*)()>(dlsym(handle, "PRAVOC_Exit"));
    }
    ~CheckerLibrary() {
        if (handle) dlclose(handle);
    }
    bool Ready() const { return Init && CheckReportF && GetLastErrorMsg && Exit; }
};

// Streaming the buffer leaves the state of in untouched, so in.good() tells whether the source
// opened. An empty source also gives false, because inserting no characters sets the fail bit of
// out.
bool Copy(const std::string& sFrom, const std::string& sTo) {
    std::ifstream in(sFrom, std::ios::binary);
    std::ofstream out(sTo, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s DATA_PARENT_FOLDER REPORT.docx [LIBRARY]\n", argv[0]);
        return 2;
    }
    CheckerLibrary lib(argc > 3 ? argv[3] : QV_VEXLOCHECKER_LIBRARY);
    if (!lib.Ready()) {
        fprintf(stderr, "cannot load the checker: %s\n", dlerror());
        return 1;
    }
    // mkdtemp overwrites the six X characters in place, so this must be a writable array;
    // afterwards it holds the real folder name.
    char sWork[] = "/tmp/check_report.XXXXXX";
    if (!mkdtemp(sWork)) {
        perror("mkdtemp");
        return 1;
    }
    std::string sInput = argv[2];
    // Searching for the dot and the slash together keeps a dot in a folder name from passing as an
    // extension: "a/b.doc" gives ".doc", while "a.b/report" stops at the slash and falls back to
    // ".docx".
    size_t nDot = sInput.find_last_of("./");
    std::string sExt = nDot != std::string::npos && sInput[nDot] == '.' ? sInput.substr(nDot) : ".docx";
    std::string sReport = std::string(sWork) + "/report" + sExt;
    if (!Copy(argv[2], sReport)) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    int nInit = lib.Init(argv[1]);
    if (nInit != 1) {
        fprintf(stderr, "PRAVOC_Init: %d, %s\n", nInit, lib.GetLastErrorMsg());
        return 1;
    }
    // Report type 1, JSON report.
    const char* sJson = lib.CheckReportF(sReport.c_str(), "", "", 1, 1, false, 0);
    if (!sJson) {
        fprintf(stderr, "check failed: %s\n", lib.GetLastErrorMsg());
        lib.Exit();
        return 1;
    }
    Json::Value root;
    // The stream takes its own copy of the JSON text, so parsing no longer depends on the
    // library's string.
    std::istringstream in(sJson);
    Json::CharReaderBuilder builder;
    std::string sErrors;
    if (!Json::parseFromStream(builder, in, &root, &sErrors)) {
        fprintf(stderr, "unreadable report: %s\n", sErrors.c_str());
        lib.Exit();
        return 1;
    }
    // A missing "Errors" member reads as null with size 0, so the loop below is skipped.
    const Json::Value& errors = root["Errors"];
    printf("%s: score %.1f, %u findings (report and pages in %s)\n", argv[2],
           root["Statistics"]["TotalScore"].asDouble(), errors.size(), sWork);
    // At most eight findings are listed, though the line above gives the full count.
    for (Json::ArrayIndex i = 0; i < errors.size() && i < 8; ++i) {
        const Json::Value& e = errors[i];
        printf("  %-6s %s: %s -> %s\n", e["errorno"].asCString(), e["errormsg"].asCString(), e["OrgStr"].asCString(),
               e["NewStr"].asCString());
    }
    // The work folder is not removed, so the printed path stays usable after the program ends.
    lib.Exit();
    return 0;
}
