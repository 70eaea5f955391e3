// The sentiment library's own data folder: <build>/moodlens/Data links every
// table of the data folder, switches the field dictionary on in its
// Configure.xml and holds a field dictionary imported from the hand-made
// polarity and negation lists of sentiment/. Every entry is checked to come
// out of the segmenter as one word with its tag, alone and inside a
// sentence; the lists must hold no entry that fails.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "DataSets.h"
#include "MORVALE/API/KALPE_API.h"
#include "Utility/PathUtility.h"

namespace {

// One list line as it travels through the build: sWord and sTag go into the import file and are
// later compared with the segmenter's output, so the tag stays text even when it is a weight
// ("-2"). nLine counts from 1 and serves the duplicate message.
struct ListEntry {
    std::string sWord;  // GBK
    std::string sTag;
    int nLine;
};

// "word tag" lines of a UTF-8 list; a missing tag takes sDefaultTag. Lines
// whose tag is not an integer from -3 to 3 (weights) are refused.
bool ReadList(const std::string& sPath, const char* sDefaultTag, bool bWeights, std::vector<ListEntry>& vecOut)
{
    std::ifstream in(sPath);
    if (!in) {
        fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return false;
    }
    std::string sLine;
    // A bad line clears bOk but reading goes on, so one run reports every bad line of the list.
    // The count advances on blank lines too and so matches the file.
    bool bOk = true;
    for (int nLine = 1; std::getline(in, sLine); ++nLine) {
        if (!sLine.empty() && sLine.back() == '\r') sLine.pop_back();
        std::istringstream fields(sLine);
        std::string sWord, sTag, sExtra;
        if (!(fields >> sWord)) continue;
        fields >> sTag >> sExtra;
        // With a null sDefaultTag the tag stays empty and the line is refused below. That is how
        // polarity words are made to state their weight, while a bare negation word becomes "Neg".
        if (sTag.empty()) sTag = sDefaultTag ? sDefaultTag : "";
        if (!IsValidUtf8(sWord.data(), sWord.size()) || !sExtra.empty() || sTag.empty()) {
            fprintf(stderr, "%s:%d: not a \"word tag\" line\n", sPath.c_str(), nLine);
            bOk = false;
            continue;
        }
        if (bWeights) {
            char* pEnd = nullptr;
            // The tag is not empty here, so a zero byte at pEnd means the whole tag was read as a
            // number: "2x" stops at the x and is refused, "5" is read whole but fails the range.
            const long n = strtol(sTag.c_str(), &pEnd, 10);
            if (*pEnd || n < -3 || n > 3 || n == 0) {
                fprintf(stderr, "%s:%d: weight %s is not a non-zero integer from -3 to 3\n", sPath.c_str(), nLine,
                        sTag.c_str());
                bOk = false;
                continue;
            }
        }
        ListEntry e;
        UTF8ToANSI(sWord.c_str(), e.sWord);
        e.sTag = sTag;
        e.nLine = nLine;
        vecOut.push_back(e);
    }
    return bOk;
}

bool WriteGbkDict(const std::string& sPath, const std::vector<ListEntry>& vecEntries)
{
    FILE* fp = fopen(sPath.c_str(), "wb");
    if (!fp) return false;
    for (const ListEntry& e : vecEntries) fprintf(fp, "%s %s\n", e.sWord.c_str(), e.sTag.c_str());
    // Buffered text may reach the disk only on closing, so a full disk can show up here first.
    return fclose(fp) == 0;
}

// The data folder's files as links (all but the ones this folder makes).
bool LinkTables(const std::string& sDataDir, const std::string& sOwnData)
{
    char sReal[4096];
    // The path has to be absolute: a relative link target would be looked up from the folder that
    // holds the link, not from the working directory.
    if (!realpath(sDataDir.c_str(), sReal)) return false;
    const std::string sAbs = sReal;
    DIR* dir = opendir(sAbs.c_str());
    if (!dir) return false;
    // Configure.xml must not be a link: WriteConfigure opens that name for writing, and through a
    // link it would truncate the data folder's own file.
    static const std::set<std::string> kOwn = {"Configure.xml", "FieldDict.pdat", "FieldDict.pos",
                                               "FieldDict.wordlist", "UserDict.pdat"};
    bool bOk = true;
    while (dirent* p = readdir(dir)) {
        const std::string sName = p->d_name;
        if (sName == "." || sName == ".." || kOwn.count(sName)) continue;
        const std::string sLink = sOwnData + "/" + sName;
        // symlink fails when the name exists, so the link of an earlier run goes first. On a first
        // run there is nothing to remove, and the result is ignored.
        unlink(sLink.c_str());
        if (symlink((sAbs + "/" + sName).c_str(), sLink.c_str()) != 0) bOk = false;
    }
    closedir(dir);
    return bOk;
}

bool WriteConfigure(const std::string& sDataDir, const std::string& sOwnData)
{
    std::ifstream in(sDataDir + "/Configure.xml", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    const std::string sOff = "<FieldDict>off</FieldDict>";
    const size_t n = s.find(sOff);
    // An unreadable Configure.xml leaves s empty and ends here too, under the same message.
    if (n == std::string::npos) {
        fprintf(stderr, "no FieldDict switch in %s/Configure.xml\n", sDataDir.c_str());
        return false;
    }
    s.replace(n, sOff.size(), "<FieldDict>on</FieldDict>");
    std::ofstream out(sOwnData + "/Configure.xml", std::ios::binary | std::ios::trunc);
    out << s;
    return static_cast<bool>(out);
}

// Whether the tagged text holds the entry as one word with its tag.
bool HasTaggedWord(const char* sTagged, const ListEntry& e)
{
    // Whole tokens are compared, so for 好 with tag 2 only "好/2" counts: "很好/2" (joined to its
    // neighbour) and "好/a" (another tag) both fail. A null text has no tokens and fails as well.
    const std::string sWant = e.sWord + "/" + e.sTag;
    std::istringstream tokens(sTagged ? sTagged : "");
    std::string sToken;
    while (tokens >> sToken)
        if (sToken == sWant) return true;
    return false;
}

// Messages and notes are in UTF-8, while the entries are held in GBK.
std::string Utf8(const std::string& sGbk)
{
    std::string s;
    ANSIToUTF8(sGbk.c_str(), s);
    return s;
}

}  // namespace

bool BuildMoodLensData(const std::string& sDataDir, const DataSources& sources)
{
    const std::string sLists = sources.sTreeDir + "/sentiment";
    // "build/data" gives "build/moodlens/Data"; a bare "data" gives "./moodlens/Data".
    const size_t nSlash = sDataDir.find_last_of('/');
    const std::string sParent = nSlash == std::string::npos ? std::string(".") : sDataDir.substr(0, nSlash);
    const std::string sRoot = sParent + "/moodlens", sOwnData = sRoot + "/Data";
    // The results are ignored because the folders exist on a repeated run. If one is really
    // missing, linking or writing Configure.xml into it fails below.
    mkdir(sRoot.c_str(), 0755);
    mkdir(sOwnData.c_str(), 0755);

    std::vector<ListEntry> vecPolarity, vecNegation, vecDegree;
    bool bOk = ReadList(sLists + "/polarity.txt", nullptr, true, vecPolarity);
    // ReadList stands left of && so that it runs even after an earlier list failed, and the bad
    // lines of all three lists are reported together.
    bOk = ReadList(sLists + "/negation.txt", "Neg", false, vecNegation) && bOk;
    // Degree words take part only in the duplicate check below; they are neither imported nor
    // tried in the segmenter.
    bOk = ReadList(sLists + "/degree.txt", "d", false, vecDegree) && bOk;
    if (!bOk) return false;

    // One list per word: a word in two lists has no single role.
    std::set<std::string> setSeen;
    // The set is shared by the three lists, so a word repeated within one list is a clash too. The
    // message names the later line.
    int nClashes = 0;
    for (const auto* pList : {&vecPolarity, &vecNegation, &vecDegree})
        for (const ListEntry& e : *pList)
            if (!setSeen.insert(e.sWord).second) {
                fprintf(stderr, "sentiment lists: %s (line %d) is listed twice\n", Utf8(e.sWord).c_str(), e.nLine);
                ++nClashes;
            }
    if (nClashes) return false;

    if (!LinkTables(sDataDir, sOwnData) || !WriteConfigure(sDataDir, sOwnData)) {
        fprintf(stderr, "cannot set up %s\n", sOwnData.c_str());
        return false;
    }
    const std::string sPolarityGbk = sources.sWorkDir + "/moodlens-polarity.gbk";
    const std::string sNegationGbk = sources.sWorkDir + "/moodlens-negation.gbk";
    if (!WriteGbkDict(sPolarityGbk, vecPolarity) || !WriteGbkDict(sNegationGbk, vecNegation)) {
        fprintf(stderr, "cannot write the lists into %s\n", sources.sWorkDir.c_str());
        return false;
    }
    // The segmenter gets the folder above Data, and only once the links and the switched
    // Configure.xml are in place.
    if (KALPE_Init(sRoot.c_str(), 0) != 1) {
        fprintf(stderr, "segmenter start failed on %s: %s\n", sRoot.c_str(), KALPE_GetLastErrorMsg());
        return false;
    }
    const unsigned int nPolarity = KALPE_ImportUserDict(sPolarityGbk.c_str(), true);
    const unsigned int nNegation = KALPE_ImportUserDict(sNegationGbk.c_str(), false);
    NoteMade("FieldDict.pdat", nPolarity + nNegation, "moodlens field dictionary: polarity and negation lists");

    // Alone, and inside a sentence whose neighbours could bind to it.
    int nFailures = 0;
    for (const auto* pList : {&vecPolarity, &vecNegation})
        for (const ListEntry& e : *pList) {
            // The literals are joined to GBK bytes, so they must be compiled as GBK too, or the
            // sentence would mix two encodings.
            const std::string sSentence = "我们觉得" + e.sWord + "。";
            // Each result is searched to its end before the next call, so nothing depends on the
            // first text outliving the second call.
            const bool bAlone = HasTaggedWord(KALPE_ParagraphProcess(e.sWord.c_str(), 1), e);
            const bool bInside = HasTaggedWord(KALPE_ParagraphProcess(sSentence.c_str(), 1), e);
            if (bAlone && bInside) continue;
            ++nFailures;
            const std::string sLine = Utf8(e.sWord) + " " + e.sTag + (bAlone ? "" : " (alone)") +
                                      (bInside ? "" : " (in a sentence)");
            fprintf(stderr, "sentiment entry not one tagged word: %s\n", sLine.c_str());
            NoteDetail("not one tagged word: %s", sLine.c_str());
        }
    // Closed before the counts are checked, so that both returns below leave the segmenter shut
    // down.
    KALPE_Exit();
    // An entry the import did not take makes the build fail even if the segmenter happened to tag
    // it as wanted. The check comes after the loop, so the failing words have already been named.
    if (nPolarity != vecPolarity.size() || nNegation != vecNegation.size()) {
        fprintf(stderr, "field dictionary took %u of %zu polarity and %u of %zu negation entries\n", nPolarity,
                vecPolarity.size(), nNegation, vecNegation.size());
        return false;
    }
    NoteMade("moodlens/Data", static_cast<long long>(vecPolarity.size() + vecNegation.size()),
             "links to the data folder, Configure.xml with FieldDict on");
    // Failed entries turn the result false but leave the folder and its tables in place.
    return nFailures == 0;
}
