// Example host: loads libQVCluster.so, adds the Chinese manual pages of
// sections 1 and 8 as UTF-8 texts, asks for the clustering and prints each
// cluster's feature and size.
//
// usage: cluster_sample DATA_PARENT_FOLDER [LIBRARY]

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "Corpus.h"

#ifndef QV_CLUSTER_LIBRARY
// This name applies only when the build does not define one. It has no slash, so dlopen looks for
// it along the loader's search path, not in the working folder.
#define QV_CLUSTER_LIBRARY "libQVCluster.so"
#endif

namespace {

// Owns the dlopen handle for its lifetime. Use it as a single object and do not copy it, because
// each copy would close the same handle.
struct ClusterLibrary {
    void* handle = nullptr;
    int (*Init)(const char*, int) = nullptr;
    bool (*SetParameter)(int, int) = nullptr;
    bool (*AddContent)(const char*, const char*) = nullptr;
    const char* (*GetLatestResultE)(const char*) = nullptr;
    void (*Exit)() = nullptr;
    const char* (*GetLastErrorMsg)() = nullptr;

    // A failed dlopen leaves the function pointers null, so Ready() reports a library that did not
    // load and one that lacks a call in the same way.
    explicit ClusterLibrary(const char* sPath) : handle(dlopen(sPath, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle) return;
        Init = reinterpret_cast<int (*)(const char*, int)>(dlsym(handle, "CLUS_Init"));
        SetParameter = reinterpret_cast<bool (*)(int, int)>(dlsym(handle, "CLUS_SetParameter"));
        AddContent = reinterpret_cast<bool (*)(const char*, const char*)>(dlsym(handle, "CLUS_AddContent"));
        GetLatestResultE = reinterpret_cast<const char* (*)(const char*)>(dlsym(handle, "CLUS_GetLatestResultE"));
        Exit = reinterpret_cast<void (*)()>(dlsym(handle, "CLUS_Exit"));
        GetLastErrorMsg = reinterpret_cast<const char* (*)()>(dlsym(handle, "CLUS_GetLastErrorMsg"));
    }
    // Also runs on main's early returns after construction, so they need no dlclose of their own.
    ~ClusterLibrary()
    {
        if (handle) dlclose(handle);
    }
    bool Ready() const { return Init && SetParameter && AddContent && GetLatestResultE && Exit && GetLastErrorMsg; }
};

// The text between sOpen and sClose from nPos on; nPos moves past it.
std::string Between(const std::string& s, const char* sOpen, const char* sClose, size_t& nPos)
{
    const size_t nOpen = std::string(sOpen).size();
    const size_t a = s.find(sOpen, nPos);
    // A missing sOpen makes b npos too, so one test covers both marks. The search for sClose
    // starts behind sOpen because the opening mark of the size itself contains a quote, which
    // would otherwise match.
    const size_t b = a == std::string::npos ? a : s.find(sClose, a + nOpen);
    if (b == std::string::npos) {
        // npos tells the caller that nothing was found; the empty string alone could also be an
        // empty element.
        nPos = std::string::npos;
        return "";
    }
    // For "<feature>ab</feature>" a is 0, nOpen 9 and b 11: the result is the 2 characters from 9
    // on, and nPos stays at 11, on the closing mark.
    nPos = b;
    return s.substr(a + nOpen, b - a - nOpen);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DATA_PARENT_FOLDER [LIBRARY]\n", argv[0]);
        return 2;
    }
    ClusterLibrary lib(argc == 3 ? argv[2] : QV_CLUSTER_LIBRARY);
    if (!lib.Ready()) {
        std::fprintf(stderr, "cannot load the clustering library: %s\n", dlerror());
        return 1;
    }
    // 1: the host speaks UTF-8; -2 (no encoding model) still clusters.
    const int nStart = lib.Init(argv[1], 1);
    if (nStart != 1 && nStart != -2) {
        std::fprintf(stderr, "clustering start failed: %s\n", lib.GetLastErrorMsg());
        return 1;
    }
    lib.SetParameter(20, 2000);
    corpus::Query query;
    query.vecGroups = {"man1", "man8"};
    size_t nAdded = 0;
    // The bool adds 0 or 1, so nAdded counts the pages the library accepted, not the pages read.
    for (const corpus::Document& page : corpus::ReadManPages(query))
        nAdded += lib.AddContent(page.sText.c_str(), page.sPath.c_str());
    const std::string sXml = lib.GetLatestResultE(nullptr);
    std::printf("\n%zu manual pages of sections 1 and 8\n", nAdded);
    size_t nPos = 0;
    for (;;) {
        const std::string sFeature = Between(sXml, "<feature>", "</feature>", nPos);
        if (nPos == std::string::npos) break;
        // Searches on from the feature just read, so the size has to follow its feature in the
        // XML. If none follows, the size prints empty and the next search, starting at npos, ends
        // the loop.
        const std::string sSize = Between(sXml, "<docs num=\"", "\"", nPos);
        std::printf("%5s pages  %s\n", sSize.c_str(), sFeature.c_str());
    }
    lib.Exit();
    return 0;
}
