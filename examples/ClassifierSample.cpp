// A host of libQVClassifier: loads the library, the rule set for the Debian
// reference's chapters and classifies a few of the reference's sections in
// UTF-8, printing each section's classes and the rules behind the first.
//
//   classifier_sample DATA_FOLDER [RULE_FILE [LIBRARY]]
//
// DATA_FOLDER holds Data (the code tables) and DataFile/data_Class.txt; the
// build tree is one.

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "Corpus.h"

namespace {

struct Library {
    bool (*init)(const char*, const char*, int);
    const char* (*exec)(const char*, const char*, int);
    const char* (*detail)(const char*);
    const char* (*lastError)();
    void (*exit)();
};

template <typename F>
bool Bind(void* h, const char* sName, F& f)
{
    f = reinterpret_cast<F>(dlsym(h, sName));
    if (!f) std::fprintf(stderr, "%s is missing: %s\n", sName, dlerror());
    return f != nullptr;
}

void PrintIndented(const std::string& sText)
{
    size_t nStart = 0;
    while (nStart < sText.size()) {
        size_t nEnd = sText.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = sText.size();
        std::printf("      %s\n", sText.substr(nStart, nEnd - nStart).c_str());
        nStart = nEnd + 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER [RULE_FILE [LIBRARY]]\n", argv[0]);
        return 2;
    }
    const char* sRules = argc > 2 ? argv[2] : QV_CLASSIFIER_RULES;
    const char* sLibrary = argc > 3 ? argv[3] : QV_CLASSIFIER_LIB;
    void* h = dlopen(sLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "cannot load %s: %s\n", sLibrary, dlerror());
        return 1;
    }
    Library lib;
    if (!Bind(h, "classifier_init", lib.init) || !Bind(h, "classifier_exec", lib.exec) ||
        !Bind(h, "classifier_detail", lib.detail) || !Bind(h, "classifier_GetLastErrorMsg", lib.lastError) ||
        !Bind(h, "classifier_exit", lib.exit))
        return 1;

    // 1: texts in and out are UTF-8.
    if (!lib.init(sRules, argv[1], 1)) {
        std::fprintf(stderr, "cannot load the rules: %s\n", lib.lastError());
        return 1;
    }
    corpus::Query query;
    query.vecGroups = {"ch02", "ch05", "ch06", "ch10", "ch12"};
    query.nPerGroup = 2;
    for (const corpus::Document& doc : corpus::ReadReferenceSections(query)) {
        const std::string sClasses = lib.exec(doc.sTitle.c_str(), doc.sText.c_str(), 1);
        std::printf("%s  %s\n", doc.sGroup.c_str(), doc.sTitle.c_str());
        if (sClasses.empty()) {
            std::printf("    no class\n");
            continue;
        }
        std::string sShown = sClasses;
        for (char& c : sShown)
            if (c == '\t') c = ';';
        std::printf("    classes: %s\n", sShown.c_str());
        const std::string sFirst = sClasses.substr(0, sClasses.find(' '));
        std::printf("    why %s:\n", sFirst.c_str());
        PrintIndented(lib.detail(sFirst.c_str()));
    }
    lib.exit();
    dlclose(h);
    return 0;
}
