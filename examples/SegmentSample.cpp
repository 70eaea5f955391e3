// Example host: starts the segmenter on a data folder, segments and tags a
// UTF-8 text file line by line through the flat interface, and prints the
// tagged result.
//
// usage: segment_sample DATA_PARENT_FOLDER TEXT_FILE

#include <cstdio>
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
    if (KALPE_Init(argv[1], 1) != 1) {  // 1: the host speaks UTF-8
        std::fprintf(stderr, "segmenter start failed: %s\n", KALPE_GetLastErrorMsg());
        return 1;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        KALPE_Exit();
        return 1;
    }
    std::string sLine;
    while (std::getline(in, sLine)) {
        if (sLine.empty()) continue;
        const char* sResult = KALPE_ParagraphProcess(sLine.c_str(), 1);
        std::cout << (sResult ? sResult : "") << '\n';
    }
    KALPE_Exit();
    return 0;
}
