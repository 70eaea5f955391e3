// Example host: loads libQVSentimentAnalysis.so on the emotion folder and
// counts the emotion classes of sentences written for the project (UTF-8,
// encoding code 1), one file line at a time and as a whole file.
//
// usage: emotion_sample EMOTION_FOLDER SENTENCE_FILE [LIBRARY]

#include <cstdio>
#include <fstream>
#include <string>

#include "HostLibrary.h"

#ifndef QV_QVSENTIMENTANALYSIS_LIBRARY
#define QV_QVSENTIMENTANALYSIS_LIBRARY "libQVSentimentAnalysis.so"
#endif

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s EMOTION_FOLDER SENTENCE_FILE [LIBRARY]\n", argv[0]);
        return 2;
    }
    void* h = OpenLibrary(argc, argv, 3, QV_QVSENTIMENTANALYSIS_LIBRARY);
    if (!h) return 1;
    auto Init = Symbol<int(const char*, int)>(h, "QVST_Init");
    auto Exits = Symbol<void()>(h, "QVST_Exits");
    auto LastError = Symbol<const char*()>(h, "QVST_GetLastErrorMsg");
    auto Sent = Symbol<bool(const char*, char*)>(h, "QVST_GetParagraphSent");
    auto FileSent = Symbol<bool(const char*, char*)>(h, "QVST_GetFileSent");
    if (!Init || !Exits || !LastError || !Sent || !FileSent) {
        fprintf(stderr, "the library lacks a QVST_ call\n");
        return 1;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    if (Init(argv[1], 1) != 1) {
        fprintf(stderr, "start failed: %s\n", LastError());
        return 1;
    }
    char sResult[177];
    std::string sLine;
    while (std::getline(in, sLine)) {
        if (sLine.empty() || !Sent(sLine.c_str(), sResult)) continue;
        std::string sCounts;
        // Only the classes that count, on one line.
        for (size_t a = 0, b; (b = std::string(sResult).find('\n', a)) != std::string::npos; a = b + 1) {
            const std::string sItem(sResult + a, b - a);
            if (sItem.compare(sItem.size() - 2, 2, "/0") != 0) sCounts += " " + sItem.substr(8);
        }
        printf("%s\n ->%s\n", sLine.c_str(), sCounts.empty() ? " (none)" : sCounts.c_str());
    }
    if (FileSent(argv[2], sResult)) printf("Whole file:\n%s", sResult);
    Exits();
    return 0;
}
