// The document extraction library's sentiment tables, "sentiment.pdat" and
// "sentiment.ung", made by the library's own import code from the polarity
// list of sentiment/ ("word weight" lines, UTF-8). Without the list the pair
// is empty and every text scores 0.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "DataSets.h"
#include "PageSift/API/PageSift.h"
#include "SourceReaders.h"
#include "Utility/PDAT.h"
#include "Utility/Unigram.h"

bool BuildSentiment(const std::string& sDataDir, const DataSources& sources)
{
    // The import reads GBK lines: the list is converted first.
    const std::string sGbkList = sources.sWorkDir + "/sentiment-polarity.txt";
    int nSourceLines = 0;
    {
        std::ofstream out(sGbkList, std::ios::binary | std::ios::trunc);
        std::ifstream in(sources.sPolarityList, std::ios::binary);
        std::string sLine;
        while (in && std::getline(in, sLine)) {
            if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
            if (sLine.empty() || sLine[0] == '#') continue;
            const std::string sGbk = Utf8ToGbk(sLine);
            if (sGbk.empty()) {
                fprintf(stderr, "%s: line %d is no GBK text\n", sources.sPolarityList.c_str(), nSourceLines + 1);
                return false;
            }
            out << sGbk << '\n';
            ++nSourceLines;
        }
        if (!out) {
            fprintf(stderr, "cannot write %s\n", sGbkList.c_str());
            return false;
        }
    }
    SentimentTables tables;
    std::string sFailed;
    if (!BuildSentimentTables(sGbkList, tables) || !SaveSentimentTables(tables, sDataDir, sFailed)) {
        fprintf(stderr, "cannot make the sentiment tables (%s)\n", sFailed.c_str());
        return false;
    }
    NoteMade("sentiment.pdat, sentiment.ung", tables.nWords,
             nSourceLines ? "from " + sources.sPolarityList : std::string("no polarity list: every text scores 0"));
    return true;
}
