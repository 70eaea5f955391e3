// qv_tagdump: tags the sentences of a hand-tagged file (ParseTaggedLine form)
// and prints the segmenter's path for the rule learner (learn.py).
//
//   qv_tagdump ROOT TAGGED_FILE
//
// ROOT holds the data folder "Data" (the build folder, say).
// One line a sentence, "#", then one line an output word, tab-separated, in
// UTF-8: text, core tag (KALPE.map), PKU tag, the gold tag when the word's
// span is a gold word's (else "-"), the word's own tags in the tag table
// (comma-separated, "-" when it has none) and 1 when it is a dictionary word.

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_API.h"
#include "TagMetrics.h"

namespace {

const int kCoreMap = 0;
const int kPKUMap = 2;

struct OutWord {
    size_t nStart, nLength;
    std::string sCore, sPKU;
};

std::vector<OutWord> Tag(const std::string& sText)
{
    std::vector<OutWord> vec;
    int nCount = 0;
    KALPE_SetPOSmap(kCoreMap);
    const result_t* p = KALPE_ParagraphProcessA(sText.c_str(), &nCount, false);
    for (int i = 0; p && i < nCount; ++i)
        if (p[i].length > 0) vec.push_back({size_t(p[i].start), size_t(p[i].length), p[i].sPOS, ""});
    KALPE_SetPOSmap(kPKUMap);
    p = KALPE_ParagraphProcessA(sText.c_str(), &nCount, false);
    size_t k = 0;
    for (int i = 0; p && i < nCount; ++i)
        if (p[i].length > 0 && k < vec.size()) vec[k++].sPKU = p[i].sPOS;
    return vec;
}

// "/n/120#/vn/30#" -> "n,vn".
std::string OwnTags(const std::string& sWord)
{
    const char* s = KALPE_GetWordPOS(sWord.c_str());
    std::string sList, sOut;
    if (s) sList = s;
    size_t i = 0;
    while ((i = sList.find('/', i)) != std::string::npos) {
        const size_t j = sList.find('/', i + 1);
        if (j == std::string::npos) break;
        sOut += (sOut.empty() ? "" : ",") + sList.substr(i + 1, j - i - 1);
        const size_t h = sList.find('#', j);
        if (h == std::string::npos) break;
        i = h + 1;
    }
    return sOut.empty() ? "-" : sOut;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv_tagdump ROOT TAGGED_FILE\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    if (KALPE_Init(argv[1], 0) != 1) {
        std::fprintf(stderr, "cannot start the segmenter on %s: %s\n", argv[1], KALPE_GetLastErrorMsg());
        return 1;
    }
    std::string sLine;
    std::vector<TaggedWord> vecWords;
    while (std::getline(in, sLine)) {
        if (!ParseTaggedLine(sLine, vecWords)) continue;
        std::string sText;
        std::map<std::pair<size_t, size_t>, std::string> mapGold;
        for (const TaggedWord& w : vecWords) {
            std::string sGBK;
            UTF8ToANSI(w.sText.c_str(), sGBK);
            mapGold[{sText.size(), sGBK.size()}] = w.sTag;
            sText += sGBK;
        }
        std::printf("#\n");
        for (const OutWord& w : Tag(sText)) {
            const std::string sGBK = sText.substr(w.nStart, w.nLength);
            std::string sUtf8;
            ANSIToUTF8(sGBK.c_str(), sUtf8);
            const auto it = mapGold.find({w.nStart, w.nLength});
            std::printf("%s\t%s\t%s\t%s\t%s\t%d\n", sUtf8.c_str(), w.sCore.c_str(), w.sPKU.c_str(),
                        it == mapGold.end() ? "-" : it->second.c_str(), OwnTags(sGBK).c_str(),
                        KALPE_IsWord(sGBK.c_str()) > 0 ? 1 : 0);
        }
    }
    KALPE_Exit();
    return 0;
}
