// Example host: loads libLayerSort, trains instance 0 on Chinese manual
// pages of sections 1, 3 and 7 (UTF-8), then prints the ranked votes of
// held-out pages.
//
// usage: layersort_sample DATA_PARENT_FOLDER [PAGES_PER_SECTION]

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Corpus.h"

namespace {

// The pointers have no initial values, so none may be called until Load() has returned true.
struct LayerSort {
    int (*Init)(const char*, int);
    void (*Exit)();
    int (*AddTrain)(const char*, const char*, int);
    int (*Train)(int);
    int (*LoadTrainResult)(int);
    const char* (*ClassifyEx)(const char*, int);
    const char* (*GetLastErrorMsg)();

    // Stops at the first missing name and leaves the later pointers unset; GetLastErrorMsg is
    // bound last.
    bool Load(void* pLib)
    {
        return Bind(pLib, Init, "LayerSort_Init") && Bind(pLib, Exit, "LayerSort_Exit") &&
               Bind(pLib, AddTrain, "LayerSort_AddTrain") && Bind(pLib, Train, "LayerSort_Train") &&
               Bind(pLib, LoadTrainResult, "LayerSort_LoadTrainResult") &&
               Bind(pLib, ClassifyEx, "LayerSort_ClassifyEx") &&
               Bind(pLib, GetLastErrorMsg, "LayerSort_GetLastErrorMsg");
    }
    // F is deduced from the member passed in, so the cast follows the member's declaration and the
    // signature is written only once.
    template <typename F>
    static bool Bind(void* pLib, F& f, const char* sName)
    {
        f = reinterpret_cast<F>(dlsym(pLib, sName));
        return f != nullptr;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DATA_PARENT_FOLDER [PAGES_PER_SECTION]\n", argv[0]);
        return 2;
    }
    void* pLib = dlopen(QV_LAYERSORT_SO, RTLD_NOW | RTLD_LOCAL);
    LayerSort ls;
    // pLib is tested first because dlsym on a null handle would, with glibc, search the libraries
    // already loaded instead of failing.
    if (!pLib || !ls.Load(pLib)) {
        std::fprintf(stderr, "cannot load %s: %s\n", QV_LAYERSORT_SO, dlerror());
        return 1;
    }
    if (ls.Init(argv[1], 1) != 1) {  // 1: the host speaks UTF-8
        std::fprintf(stderr, "start failed: %s\n", ls.GetLastErrorMsg());
        return 1;
    }
    corpus::Query query;
    query.vecGroups = {"man1", "man3", "man7"};
    query.split = corpus::Split::Train;
    // strtoul turns text without leading digits into 0, not into the default of 120.
    query.nPerGroup = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 120;
    const std::vector<corpus::Document> vecTrain = corpus::ReadManPages(query);
    // The group name is passed as the label and the last argument is the instance, which must be
    // the same 0 in Train, LoadTrainResult and ClassifyEx.
    for (const corpus::Document& doc : vecTrain) ls.AddTrain(doc.sGroup.c_str(), doc.sText.c_str(), 0);
    std::printf("trained on %zu pages of sections 1, 3 and 7\n", vecTrain.size());
    // The || keeps LoadTrainResult from running unless Train returned 1; both must succeed before
    // ClassifyEx is used.
    if (ls.Train(0) != 1 || ls.LoadTrainResult(0) != 1) {
        std::fprintf(stderr, "training failed: %s\n", ls.GetLastErrorMsg());
        ls.Exit();
        return 1;
    }
    // The groups stay as set for training, so the votes are for other pages of the same three
    // sections.
    query.split = corpus::Split::HeldOut;
    query.nPerGroup = 2;
    for (const corpus::Document& doc : corpus::ReadManPages(query))
        std::printf("%-40s %s: %s\n", doc.sPath.c_str(), doc.sGroup.c_str(), ls.ClassifyEx(doc.sText.c_str(), 0));
    // Exit is code inside the library, so it has to run before dlclose.
    ls.Exit();
    dlclose(pLib);
    return 0;
}
