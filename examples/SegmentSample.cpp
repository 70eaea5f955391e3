// Example host: starts the segmenter on a data folder, segments and tags a
// UTF-8 text file line by line through the flat interface, and prints the
// tagged result.
//
// usage: segment_sample DATA_PARENT_FOLDER TEXT_FILE

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "MORVALE/API/KALPE_API.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_PARENT_FOLDER TEXT_FILE\n", argv[0]);
        return 2;
    }
    struct stat st;
    if (stat(argv[2], &st) != 0) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[2], std::strerror(errno));
        return 1;
    }
    if (S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: %s is a folder; give a text file\n", argv[0], argv[2]);
        return 1;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", argv[0], argv[2], std::strerror(errno));
        return 1;
    }
    if (KALPE_Init(argv[1], 1) != 1) {  // 1: the host speaks UTF-8
        std::fprintf(stderr, "%s: segmenter start failed: %s\n", argv[0], KALPE_GetLastErrorMsg());
        return 1;
    }
    std::string sLine;
    while (std::getline(in, sLine)) {
        if (sLine.empty()) continue;
        const char* sResult = KALPE_ParagraphProcess(sLine.c_str(), 1);
        std::cout << (sResult ? sResult : "") << '\n';
    }
    const bool bReadError = in.bad();
    KALPE_Exit();
    if (bReadError) {
        std::fprintf(stderr, "%s: reading %s failed\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
