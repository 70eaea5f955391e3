// Example host: loads libTopicPluck.so, prints the ten best keywords of a
// few sections of the Debian reference (UTF-8, encoding code 1), then the
// keywords of all of them as one batch.
//
// usage: keyword_sample DATA_PARENT_FOLDER [LIBRARY]

#include <cstdio>

#include "Corpus.h"
#include "HostLibrary.h"

#ifndef QV_TOPICPLUCK_LIBRARY
#define QV_TOPICPLUCK_LIBRARY "libTopicPluck.so"
#endif

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s DATA_PARENT_FOLDER [LIBRARY]\n", argv[0]);
        return 2;
    }
    void* h = OpenLibrary(argc, argv, 2, QV_TOPICPLUCK_LIBRARY);
    if (!h) return 1;
    auto Init = Symbol<int(const char*, int)>(h, "TopicPluck_Init");
    auto Exit = Symbol<bool()>(h, "TopicPluck_Exit");
    auto LastError = Symbol<const char*()>(h, "TopicPluck_GetLastErrorMsg");
    auto KeyWords = Symbol<const char*(const char*, int, int)>(h, "TopicPluck_GetKeyWords");
    auto BatchStart = Symbol<int()>(h, "TopicPluck_Batch_Start");
    auto BatchAddMem = Symbol<long(const char*)>(h, "TopicPluck_Batch_AddMem");
    auto BatchResult = Symbol<const char*(bool)>(h, "TopicPluck_Batch_GetResult");
    if (!Init || !Exit || !LastError || !KeyWords || !BatchStart || !BatchAddMem || !BatchResult) {
        fprintf(stderr, "the library lacks a TopicPluck_ call\n");
        return 1;
    }
    if (Init(argv[1], 1) != 1) {
        fprintf(stderr, "start failed: %s\n", LastError());
        return 1;
    }
    corpus::Query query;
    query.vecGroups = {"ch02", "ch05", "ch10"};
    query.nPerGroup = 1;
    BatchStart();
    for (const corpus::Document& d : corpus::ReadReferenceSections(query)) {
        printf("%s\n  %s\n", d.sTitle.c_str(), KeyWords(d.sText.c_str(), 10, 0));
        BatchAddMem(d.sText.c_str());
    }
    printf("All sections: %.300s...\n", BatchResult(false));
    Exit();
    return 0;
}
