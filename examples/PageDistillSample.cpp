// Example host: loads libPageDistill.so and extracts a few sections of the
// Debian reference (UTF-8, encoding code 1): places, their countries and
// provinces, the nouns, the summary and the sentiment score.
//
// usage: pagedistill_sample DATA_PARENT_FOLDER [LIBRARY]

#include <cstdio>

#include "Corpus.h"
#include "HostLibrary.h"

#ifndef QV_PAGEDISTILL_LIBRARY
#define QV_PAGEDISTILL_LIBRARY "libPageDistill.so"
#endif

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s DATA_PARENT_FOLDER [LIBRARY]\n", argv[0]);
        return 2;
    }
    void* h = OpenLibrary(argc, argv, 2, QV_PAGEDISTILL_LIBRARY);
    if (!h) return 1;
    auto Init = Symbol<int(const char*, int)>(h, "PG_Init");
    auto Exit = Symbol<void()>(h, "PG_Exit");
    auto LastError = Symbol<const char*()>(h, "PG_GetLastErrorMsg");
    auto Parse = Symbol<void*(const char*, const char*, bool, unsigned int)>(h, "PG_ParseDocE");
    auto Result = Symbol<const char*(void*, int)>(h, "PG_GetResult");
    auto Score = Symbol<int(void*)>(h, "PG_GetSentimentScore");
    auto Release = Symbol<void(void*)>(h, "PG_ReleaseHandle");
    if (!Init || !Exit || !LastError || !Parse || !Result || !Score || !Release) {
        fprintf(stderr, "the library lacks a PG_ call\n");
        return 1;
    }
    if (Init(argv[1], 1) != 1) {
        fprintf(stderr, "start failed: %s\n", LastError());
        return 1;
    }
    // The u8 prefix fixes the bytes as UTF-8, matching the code 1 given to Init. Up to C++17 such
    // a literal is plain char; under C++20 it is char8_t and this line would not compile.
    const char* sText = u8"我去年从巴黎飞到北京，又去了上海和广州。这次旅行很愉快，服务也很好。";
    void* hDoc = Parse(sText, "n", true, 0xFFFF);
    // The four Result calls finish, in no fixed order, before printf reads any text, so each
    // returned string has to stay valid through the other calls on this handle.
    printf("%s\n  places: %s\n  countries: %s\n  provinces: %s\n  nouns: %s\n  sentiment: %d\n", sText,
           Result(hDoc, 1), Result(hDoc, 6), Result(hDoc, 7), Result(hDoc, 13), Score(hDoc));
    // Comes after the printing, which still reads results obtained through the handle, and before
    // hDoc is reused below, which would lose it.
    Release(hDoc);
    corpus::Query query;
    query.vecGroups = {"ch01"};
    query.nPerGroup = 2;
    for (const corpus::Document& d : corpus::ReadReferenceSections(query)) {
        // Each section gets its own handle, released before the next is parsed, so one document at
        // a time is held and none is left at Exit.
        hDoc = Parse(d.sText.c_str(), "", true, 0xFFFF);
        printf("%s\n  summary: %.300s\n  sentiment: %d\n", d.sTitle.c_str(), Result(hDoc, 8), Score(hDoc));
        Release(hDoc);
    }
    Exit();
    return 0;
}
