#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

struct Probe {
    void* handle = nullptr;
    void (*SetLastError)(const char*) = nullptr;
    int (*GetLastError)(char*, int) = nullptr;
    void (*Init)() = nullptr;
    void (*Exit)() = nullptr;
    int (*HasStore)() = nullptr;

    Probe(const char* sPath, int nMode)
    {
        handle = dlopen(sPath, nMode);
        if (!handle) return;
        SetLastError = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "probe_SetLastError"));
        GetLastError = reinterpret_cast<int (*)(char*, int)>(dlsym(handle, "probe_GetLastError"));
        Init = reinterpret_cast<void (*)()>(dlsym(handle, "probe_Init"));
        Exit = reinterpret_cast<void (*)()>(dlsym(handle, "probe_Exit"));
        HasStore = reinterpret_cast<int (*)()>(dlsym(handle, "probe_HasStore"));
    }
    ~Probe()
    {
        if (handle) dlclose(handle);
    }
    bool Ready() const { return handle && SetLastError && GetLastError && Init && Exit && HasStore; }
    std::string Last() const
    {
        char buf[256];
        GetLastError(buf, sizeof(buf));
        return buf;
    }
};

TEST(Isolation, TwoLibrariesKeepTheirOwnGlobals)
{
    // The first goes into the global scope, as a host may load it: the second
    // must still bind to its own copies.
    Probe a(QV_PROBE_A, RTLD_NOW | RTLD_GLOBAL), b(QV_PROBE_B, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(a.Ready()) << dlerror();
    ASSERT_TRUE(b.Ready()) << dlerror();

    a.SetLastError("failure in a");
    EXPECT_EQ(a.Last(), "failure in a");
    EXPECT_EQ(b.Last(), "");
    b.SetLastError("failure in b");
    EXPECT_EQ(a.Last(), "failure in a");

    a.Init();
    EXPECT_EQ(a.HasStore(), 1);
    EXPECT_EQ(b.HasStore(), 0);
    a.Exit();
}

// Defined dynamic symbols of a library, less those the linker always adds.
std::set<std::string> ExportedSymbols(const char* sPath)
{
    std::set<std::string> names;
    const std::string sCmd = std::string("nm -D --defined-only '") + sPath + "'";
    FILE* fp = popen(sCmd.c_str(), "r");
    if (!fp) return names;
    char line[1024];
    while (fgets(line, sizeof(line), fp)) {
        std::string s = line;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const size_t nBlank = s.rfind(' ');
        const std::string sName = nBlank == std::string::npos ? s : s.substr(nBlank + 1);
        if (sName == "_init" || sName == "_fini" || sName == "_edata" || sName == "_end" || sName == "__bss_start")
            continue;
        names.insert(sName);
    }
    pclose(fp);
    return names;
}

TEST(Isolation, OnlyTheCInterfaceIsExported)
{
    const std::set<std::string> want = {"probe_SetLastError", "probe_GetLastError", "probe_Init", "probe_Exit",
                                        "probe_HasStore"};
    for (const char* sPath : {QV_PROBE_A, QV_PROBE_B}) {
        std::set<std::string> got = ExportedSymbols(sPath);
        // Sanitizer builds add their own interceptor hooks; they are not ours.
        for (auto it = got.begin(); it != got.end();) {
            if (it->rfind("__asan", 0) == 0 || it->rfind("__ubsan", 0) == 0 || it->rfind("__tsan", 0) == 0 ||
                it->rfind("__sanitizer", 0) == 0)
                it = got.erase(it);
            else
                ++it;
        }
        EXPECT_EQ(got, want) << sPath;
    }
}

}  // namespace
