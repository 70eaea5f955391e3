// Imports sample documents into a template store: the build's data step.
// Usage: qv_templatebuilder INIT_FOLDER TYPE=SAMPLE.docx ...
// Every sample goes under organization, area and argument "*".

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Docx/DocxTemplate.h"
#include "Utility/Global.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s INIT_FOLDER TYPE=SAMPLE.docx ...\n", argv[0]);
        return 2;
    }
    const std::string sRoot = argv[1];
    mkdir((sRoot + "/data").c_str(), 0755);
    mkdir((sRoot + "/data/template").c_str(), 0755);
    // Each build makes the store afresh from the samples.
    for (const char* sName : {"docTemplate.dat", "docTemplate.index", "docTemplate.pdat", "docTemplate.wordlist",
                              "docTemplate2.dat"})
        remove((sRoot + "/data/template/" + sName).c_str());
    g_bLog = false;
    CDocxTemplate store(sRoot.c_str());
    for (int i = 2; i < argc; ++i) {
        const std::string sArg = argv[i];
        const size_t nEq = sArg.find('=');
        if (nEq == std::string::npos) {
            fprintf(stderr, "not TYPE=SAMPLE: %s\n", argv[i]);
            return 2;
        }
        const int nType = atoi(sArg.substr(0, nEq).c_str());
        if (store.ImportTemplate(nType, "*", "*", "*", sArg.c_str() + nEq + 1) < 0 || store.Save() < 0) {
            fprintf(stderr, "cannot import %s: %s\n", sArg.c_str() + nEq + 1, g_sLastErrorMessage.str().c_str());
            return 1;
        }
    }
    printf("Templates: %llu in %s/data/template\n", static_cast<unsigned long long>(store.GetCount()), sRoot.c_str());
    return 0;
}
