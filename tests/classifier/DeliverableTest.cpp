/*
 * Examines the built classifier library from outside, by its dynamic symbols and by loading it at
 * run time. The first test holds the exported names to a fixed set and fails both on an extra name
 * and on a missing function. The second fetches functions by name and walks through a failed load,
 * a good load, a classification, its details and the shutdown, using a rule file written into a
 * private folder.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>

#include "ClassifierFixture.h"
#include "TestSupport.h"

namespace {

TEST(Deliverable, ExportsTheInterfaceAndTheParameterReaderOnly)
{
    const std::set<std::string> functions = {"classifier_init",   "classifier_exec",         "classifier_exec1",
                                             "classifier_execFile", "classifier_detail",     "classifier_setsimthresh",
                                             "classifier_GetLastErrorMsg", "classifier_exit"};
    // Members, vtable, type information and type name of the reader.
    const char* const readerPrefixes[] = {"_ZN15CXMLParamReader", "_ZTV15CXMLParamReader", "_ZTI15CXMLParamReader",
                                          "_ZTS15CXMLParamReader"};
    const std::set<std::string> got = qvtest::ExportedSymbols(QV_CLASSIFIER_LIB);
    ASSERT_FALSE(got.empty());
    std::set<std::string> unexpected;
    for (const std::string& sName : got) {
        bool bReader = false;
        for (const char* p : readerPrefixes) bReader = bReader || sName.rfind(p, 0) == 0;
        if (!bReader && !functions.count(sName)) unexpected.insert(sName);
    }
    // The message is streamed only when the check fails, so begin() is not dereferenced on an
    // empty set.
    EXPECT_TRUE(unexpected.empty()) << *unexpected.begin();
    for (const std::string& f : functions) EXPECT_TRUE(got.count(f)) << f;
    // Searched as substrings, because the exported names are mangled and carry the class and
    // parameter types around the member name.
    for (const char* sMember : {"getParamString", "getParamInt", "getParamFloat", "getParamDouble"}) {
        bool bFound = false;
        for (const std::string& s : got) bFound = bFound || s.find(sMember) != std::string::npos;
        EXPECT_TRUE(bFound) << sMember;
    }
}

// A host that knows only the header: load, classify, explain, stop.
TEST(Deliverable, HostLoadsTheLibrary)
{
    void* h = dlopen(QV_CLASSIFIER_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    // dlsym returns untyped addresses, so the signatures are spelled out by hand and must follow
    // the header; a mismatch would still compile and go wrong at the call.
    auto init = reinterpret_cast<bool (*)(const char*, const char*, int)>(dlsym(h, "classifier_init"));
    auto exec = reinterpret_cast<const char* (*)(const char*, const char*, int)>(dlsym(h, "classifier_exec"));
    auto detail = reinterpret_cast<const char* (*)(const char*)>(dlsym(h, "classifier_detail"));
    auto lastError = reinterpret_cast<const char* (*)()>(dlsym(h, "classifier_GetLastErrorMsg"));
    auto stop = reinterpret_cast<void (*)()>(dlsym(h, "classifier_exit"));
    ASSERT_TRUE(init && exec && detail && lastError && stop);

    qvtest::TempDir dir;
    qvtest::WriteAll(dir.File("rules.xml"), clstest::RuleXml({{"体育", "OR", {{"OR/TEXT/1", "足球"}}}}));
    EXPECT_FALSE(init(dir.File("none.xml").c_str(), dir.Path().c_str(), 0));
    EXPECT_EQ(std::string(lastError()), "Cannot open  file " + dir.File("none.xml"));
    ASSERT_TRUE(init(dir.File("rules.xml").c_str(), dir.Path().c_str(), 0));
    EXPECT_STREQ(exec("足球", "", 1), "体育 1.0000\t");
    EXPECT_STREQ(detail("体育"), "RULE0:\nSUBRULE1: 足球 1\t\n");
    stop();
    dlclose(h);
}

}  // namespace
