// The spelling-error dictionary ("SpellError") from the hand-made list in
// spellerror/: each wrong form maps to its correction, and the wrong forms
// become user words tagged "srclist" ("SpellError_userdict.txt").

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "CodeTrans/CodeTrans.h"
#include "DataSets.h"
#include "Utility/PathUtility.h"
#include "Utility/QueryExpand.h"

// Checks and converts the list line by line into a GBK work file, then has CQueryExpand build the
// dictionary from it. The first bad line stops the run before the dictionary is touched.
bool BuildSpellError(const std::string& sDataDir, const DataSources& sources)
{
    const std::string sList = sources.sTreeDir + "/spellerror/SpellError.txt";
    std::ifstream in(sList);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", sList.c_str());
        return false;
    }
    // The dictionary's import reads GBK lines of blank-separated words.
    const std::string sWork = sources.sWorkDir + "/SpellError.gbk.txt";
    FILE* fp = fopen(sWork.c_str(), "w");
    if (!fp) {
        fprintf(stderr, "cannot write %s\n", sWork.c_str());
        return false;
    }
    std::set<std::string> setWrong;
    std::string sLine;
    int nLine = 0;
    long long nEntries = 0;
    bool bOk = true;
    while (bOk && std::getline(in, sLine)) {
        ++nLine;
        if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
        if (sLine.empty() || sLine[0] == '#') continue;
        const size_t nTab = sLine.find('\t');
        const std::string sWrong = sLine.substr(0, nTab);
        // A line without a tab gets an empty correction and so fails the test below.
        const std::string sRight = nTab == std::string::npos ? "" : sLine.substr(nTab + 1);
        std::string sWrongGBK, sRightGBK;
        UTF8ToANSI(sWrong.c_str(), sWrongGBK);
        UTF8ToANSI(sRight.c_str(), sRightGBK);
        // A '?' after conversion is taken as a character outside GBK, so a form that itself
        // contains '?' is refused too. Blanks are refused because they separate the two words in
        // the work file.
        if (sWrong.empty() || sRight.empty() || sWrong == sRight || sRight.find_first_of(" \t") != std::string::npos ||
            sWrong.find(' ') != std::string::npos || !IsValidUtf8(sLine.data(), sLine.size()) ||
            sWrongGBK.find('?') != std::string::npos || sRightGBK.find('?') != std::string::npos) {
            fprintf(stderr, "%s:%d: not a wrong form, a tab and a different correction in GBK characters\n",
                    sList.c_str(), nLine);
            bOk = false;
        } else if (!setWrong.insert(sWrong).second) {
            fprintf(stderr, "%s:%d: %s is listed twice\n", sList.c_str(), nLine, sWrong.c_str());
            bOk = false;
        } else {
            fprintf(fp, "%s %s\n", sWrongGBK.c_str(), sRightGBK.c_str());
            ++nEntries;
        }
    }
    // fclose stands first so that the file is closed even after a bad line. Its result also
    // reveals buffered text that could not be written.
    bOk = fclose(fp) == 0 && bOk;
    if (!bOk) return false;

    // One way only: a correction is never taken for an error.
    CQueryExpand dict(sDataDir.c_str(), "SpellError");
    // The work file must be closed by now, so that all its lines can be read. A count other than
    // nEntries means that some pair was not taken in.
    if (dict.SimDictGenerate(nullptr, sWork.c_str()) != nEntries) {
        fprintf(stderr, "cannot write the SpellError dictionary in %s\n", sDataDir.c_str());
        return false;
    }
    NoteMade("SpellError dictionary", nEntries, "wrong forms with their corrections, and SpellError_userdict.txt");
    return true;
}
