// Example host: loads libCoinageSpot.so, feeds manual pages of section 8
// into one batch (UTF-8, encoding code 1) and prints the new words found.
//
// usage: newword_sample DATA_PARENT_FOLDER [LIBRARY]

#include <cstdio>

#include "Corpus.h"
#include "HostLibrary.h"

#ifndef QV_COINAGESPOT_LIBRARY
#define QV_COINAGESPOT_LIBRARY "libCoinageSpot.so"
#endif

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s DATA_PARENT_FOLDER [LIBRARY]\n", argv[0]);
        return 2;
    }
    void* h = OpenLibrary(argc, argv, 2, QV_COINAGESPOT_LIBRARY);
    if (!h) return 1;
    auto Init = Symbol<int(const char*, int)>(h, "CGS_Init");
    auto Exit = Symbol<bool()>(h, "CGS_Exit");
    auto LastError = Symbol<const char*()>(h, "CGS_GetLastErrorMsg");
    auto BatchStart = Symbol<int()>(h, "CGS_Batch_Start");
    auto BatchAddMem = Symbol<long(const char*)>(h, "CGS_Batch_AddMem");
    auto BatchResult = Symbol<const char*(int)>(h, "CGS_Batch_GetResult");
    // Symbol gives null for a name the library lacks, so this one test must pass before any
    // pointer is called.
    if (!Init || !Exit || !LastError || !BatchStart || !BatchAddMem || !BatchResult) {
        fprintf(stderr, "the library lacks a CGS_ call\n");
        return 1;
    }
    if (Init(argv[1], 1) != 1) {
        fprintf(stderr, "start failed: %s\n", LastError());
        return 1;
    }
    corpus::Query query;
    query.vecGroups = {"man8"};
    query.nPerGroup = 40;
    // Opens the batch: the pages are added after it and the result is read once all are in.
    BatchStart();
    size_t nPages = 0;
    // Comparing with 0 makes each page count once whatever number comes back: returns of 5, 0 and
    // 7 give 2.
    for (const corpus::Document& d : corpus::ReadManPages(query)) nPages += BatchAddMem(d.sText.c_str()) != 0;
    // The precision counts bytes, so the cut can fall inside a three-byte Chinese character; the
    // dots are printed even when the text is shorter.
    printf("New words of %zu manual pages (CSV):\n%.600s...\n", nPages, BatchResult(2));
    Exit();
    return 0;
}
