/*
 * Builds, loads and queries a dictionary of linked words: a trie gives each word an id, a map
 * leads from an id to the linked ids, and a word list turns ids back into text. Lookups pass
 * through FindLoaded to the trie, then to the map. SimDictGenerate and SimDictAdd gather word
 * pairs and hand them to GenenrateQueryExpand, which writes the files but not the tables in
 * memory, so lookups see the new words only after Reload.
 */
#include "Utility/QueryExpand.h"

#include <cstdio>
#include <cstring>

#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/IDMaps.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/Progress.h"
#include "Utility/StrUtility.h"
#include "Utility/WordList.h"

namespace {

void LoadFailed(const std::string& sPath)
{
    char sLine[1024];
    snprintf(sLine, sizeof(sLine), "Fail read file %s in QueryExpand", sPath.c_str());
    WriteError(sLine);
}

// Reads the pairs of a dictionary's files; false when any cannot be loaded.
bool ReadStoredPairs(const std::string& sPDAT, const std::string& sWordList, const std::string& sMap,
                     std::vector<map_str>& vecPairs)
{
    CPDAT dict(CPDAT::MODE_GBK);
    if (!dict.Load(sPDAT.c_str())) return false;
    CWordList list(false, &dict);
    CIDMaps map;
    if (!list.Load(sWordList.c_str()) || !map.Load(sMap.c_str())) return false;
    // All three loads come before the export, so on failure vecPairs is still as the caller passed
    // it and SimDictAdd can fall back to the tables in memory.
    map.Export(vecPairs, &list, &list);
    return true;
}

}  // namespace

// A null path counts as empty, and a null or empty file name becomes "expand": the path "/data"
// alone gives "/data/expand.pdat".
CQueryExpand::CQueryExpand(const char* sPath, const char* sFile)
    : m_sPath(sPath ? sPath : ""), m_sFile(sFile && *sFile ? sFile : "expand")
{
    const std::string sBase = m_sPath + "/" + m_sFile;
    m_sPDATFile = sBase + ".pdat";
    m_sWordListFile = sBase + ".wordlist";
    m_sIDMapFile = sBase + ".map";
    // Must come before Reload, which locks it.
    pthread_mutex_init(&m_mutex, nullptr);
    // A failed load still leaves an object that can build a dictionary, since the file paths are
    // already set.
    m_bLoaded = Reload();
}

CQueryExpand::~CQueryExpand()
{
    pthread_mutex_lock(&m_mutex);
    delete m_pDict;
    delete m_pWordList;
    delete m_pIDMaps;
    m_pDict = nullptr;
    m_pWordList = nullptr;
    m_pIDMaps = nullptr;
    pthread_mutex_unlock(&m_mutex);
    pthread_mutex_destroy(&m_mutex);
}

// Loads trie, word list and map in that order and stops at the first failure, with a line in the
// log. The flag turns true only after the third load; until then it keeps FindLoaded from
// answering.
bool CQueryExpand::Reload()
{
    pthread_mutex_lock(&m_mutex);
    m_bLoaded = false;
    delete m_pDict;
    m_pDict = new CPDAT(CPDAT::MODE_GBK);
    if (!m_pDict->Load(m_sPDATFile.c_str())) {
        LoadFailed(m_sPDATFile);
    } else {
        delete m_pWordList;
        m_pWordList = new CWordList(false, m_pDict);
        if (!m_pWordList->Load(m_sWordListFile.c_str())) {
            LoadFailed(m_sWordListFile);
        } else {
            delete m_pIDMaps;
            m_pIDMaps = new CIDMaps();
            if (!m_pIDMaps->Load(m_sIDMapFile.c_str()))
                LoadFailed(m_sIDMapFile);
            else
                m_bLoaded = true;
        }
    }
    // Copied under the lock, so the caller gets the outcome of this call even if another thread
    // reloads right after.
    bool bLoaded = m_bLoaded;
    pthread_mutex_unlock(&m_mutex);
    return bLoaded;
}

int CQueryExpand::FindLoaded(const char* sWord)
{
    // An emptied trie (item count 0) finds nothing, whatever its states say.
    if (!m_bLoaded || !m_pDict || !sWord || m_pDict->GetItemCount() == 0) return -1;
    return m_pDict->Find(sWord);
}

// Follows only the links that start at sWord1, so the order of the arguments matters for
// associated words: with a one-way link from A to B, (A, B) is true and (B, A) is false.
bool CQueryExpand::IsSimWords(const char* sWord1, const char* sWord2)
{
    int nId1 = FindLoaded(sWord1);
    int nId2 = FindLoaded(sWord2);
    if (nId1 < 0 || nId2 < 0) return false;
    int nCount = 0;
    const idmaps_info* pTargets = m_pIDMaps->GetMaps(nId1, &nCount);
    for (int i = 0; pTargets && i < nCount; ++i)
        if (pTargets[i].handle2 == nId2) return true;
    return false;
}

int CQueryExpand::GetExpandString(const char* sQuery, std::vector<std::string>& vecExpandStr)
{
    int nId = FindLoaded(sQuery);
    if (nId < 0) return 0;
    // A known word without links also returns 0, but with the vector emptied.
    vecExpandStr.clear();
    int nCount = 0;
    const idmaps_info* pTargets = m_pIDMaps->GetMaps(nId, &nCount);
    for (int i = 0; pTargets && i < nCount; ++i)
        if (pTargets[i].handle2 >= 0) vecExpandStr.push_back(m_pWordList->GetWord(pTargets[i].handle2));
    return static_cast<int>(vecExpandStr.size());
}

// The returned pointer belongs to sFile and holds only until that string changes or dies.
const char* CQueryExpand::GetFilename(std::string& sFile)
{
    sFile = m_sPath + "/" + m_sFile;
    return sFile.c_str();
}

// Goes over the pairs twice, because the map stores ids: the first pass puts every word into the
// trie, and only after AddWordComplete does the second ask Find for the ids.
int CQueryExpand::GenenrateQueryExpand(std::vector<map_str>& vecResult)
{
    CPDAT dict(CPDAT::MODE_GBK);
    dict.AddWordInit();
    for (const map_str& pair : vecResult) {
        dict.AddWord(pair.src.c_str(), false);
        dict.AddWord(pair.dsn.c_str(), false);
    }
    dict.AddWordComplete();
    if (!dict.Save(m_sPDATFile.c_str())) {
        ImportProgress("Error write file %s\n", m_sPDATFile.c_str());
        return 0;
    }

    CWordList list(false, &dict);
    CIDMaps map;
    list.AddWordInit();
    map.MapInit();
    for (const map_str& pair : vecResult) {
        list.AddWord(pair.src.c_str());
        list.AddWord(pair.dsn.c_str());
        int nSrc = dict.Find(pair.src.c_str());
        int nDsn = dict.Find(pair.dsn.c_str());
        // A word paired with itself has equal ids and gets no link, though it still enters the
        // trie and the word list.
        if (nSrc >= 0 && nDsn >= 0 && nSrc != nDsn) map.MapAdd(nSrc, nDsn);
    }
    list.AddWordComplete();
    if (!list.Save(m_sWordListFile.c_str())) {
        ImportProgress("Error write file %s\n", m_sWordListFile.c_str());
        return 0;
    }
    // The ".export" files are extras: whether they could be written does not affect the result.
    list.Export((m_sWordListFile + ".export").c_str(), &dict, nullptr);
    map.MapComplete();
    if (!map.Save(m_sIDMapFile.c_str())) {
        ImportProgress("Error write file %s\n", m_sIDMapFile.c_str());
        return 0;
    }
    map.Export((m_sIDMapFile + ".export").c_str(), &list, &list, false);
    return 1;
}

// Returns the pairs gathered, counted before self links are dropped. A line "a b c" in the
// similar-word list gives a-b, b-a, a-c and c-a, so 4; in the associated list it gives a-b and
// a-c, so 2.
int CQueryExpand::SimDictGenerate(const char* sSimTxtFile, const char* sAssociateTxtFile)
{
    const bool bAssociate = sAssociateTxtFile && *sAssociateTxtFile;
    ImportProgress("参数如下：\n");
    ImportProgress("同义词表：%s\n", sSimTxtFile ? sSimTxtFile : "");
    ImportProgress("关联词表文件：%s\n", bAssociate ? sAssociateTxtFile : "");
    ImportProgress("词典PDAT文件名：%s\n", m_sPDATFile.c_str());
    ImportProgress("WordList文件名：%s\n", m_sWordListFile.c_str());
    ImportProgress("IDMaps文件名：%s\n", m_sIDMapFile.c_str());

    // The lists are read whole before anything is written: a list that
    // cannot be read (a folder, say) leaves the saved dictionary as it was.
    const char* sLists[2] = {sSimTxtFile, bAssociate ? sAssociateTxtFile : nullptr};
    std::vector<map_str> vecPairs;
    std::vector<std::string> vecHeads;
    int nLines = 0;
    for (int i = 0; i < 2; ++i) {
        if (!sLists[i]) continue;
        FILE* fp = OpenToRead(sLists[i], "r");
        if (!fp) {
            ImportProgress("Error read %s\n", sLists[i]);
            return 0;
        }
        char sLine[1024];
        while (fgets(sLine, sizeof(sLine), fp)) {
            // A UTF-8 byte order mark left in place would become part of the first word, which a
            // lookup would then miss.
            const char* pLine = strncmp(sLine, "\xEF\xBB\xBF", 3) == 0 ? sLine + 3 : sLine;
            std::vector<std::string> vecFields;
            if (GetStrVector(pLine, " \t", vecFields) < 2) continue;
            vecHeads.push_back(vecFields[0]);
            for (size_t k = 1; k < vecFields.size(); ++k) {
                vecPairs.push_back(map_str{vecFields[0], vecFields[k]});
                // Similar words link both ways, associated words one way.
                if (i == 0) vecPairs.push_back(map_str{vecFields[k], vecFields[0]});
            }
            // Shown at 0, 100, 200 and so on; the count runs on from the first list into the
            // second and leaves out skipped lines.
            if (nLines % 100 == 0) ImportProgress("%d\r", nLines);
            ++nLines;
        }
        // fgets returns null at the end of the file and on a read error alike. Only ferror tells
        // them apart, and it has to be asked before fclose.
        const bool bRead = !ferror(fp);
        fclose(fp);
        if (!bRead) {
            ImportProgress("Error read %s\n", sLists[i]);
            return 0;
        }
    }
    std::string sUserDict;
    GetFilename(sUserDict);
    sUserDict += "_userdict.txt";
    FILE* fpUser = fopen(sUserDict.c_str(), "w");
    if (!fpUser) {
        FailWithHostText("Failed in writing file ", sUserDict);
        return 0;
    }
    for (const std::string& sHead : vecHeads) fprintf(fpUser, "%s srclist\n", sHead.c_str());
    bool bUserOk = !ferror(fpUser);
    // Buffered text may reach the disk only in fclose, so its result counts too. It stands first
    // in the condition so that the file is closed even after an earlier error.
    bUserOk = fclose(fpUser) == 0 && bUserOk;
    if (!GenenrateQueryExpand(vecPairs) || !bUserOk) return 0;
    return static_cast<int>(vecPairs.size());
}

// Links both ways within each group: "a b,c##d e" gives a-b, b-a, a-c, c-a, d-e and e-d, so 6 is
// returned. Pairs the dictionary already holds are counted as well.
int CQueryExpand::SimDictAdd(const char* sSimLine)
{
    std::vector<map_str> vecPairs;
    std::vector<std::string> vecGroups;
    gfn_bSplit(sSimLine, vecGroups, "##");
    for (const std::string& sGroup : vecGroups) {
        std::vector<std::string> vecTokens;
        GetStrVector(sGroup.c_str(), " \t,", vecTokens);
        for (size_t k = 1; k < vecTokens.size(); ++k) {
            vecPairs.push_back(map_str{vecTokens[0], vecTokens[k]});
            vecPairs.push_back(map_str{vecTokens[k], vecTokens[0]});
        }
    }
    // Taken before the stored pairs join the vector, so that the result covers this line only.
    const int nNew = static_cast<int>(vecPairs.size());
    // The groups on disk, not the ones loaded at construction: an earlier
    // addition in this process is on disk only.
    if (!ReadStoredPairs(m_sPDATFile, m_sWordListFile, m_sIDMapFile, vecPairs)) {
        pthread_mutex_lock(&m_mutex);
        if (m_bLoaded) m_pIDMaps->Export(vecPairs, m_pWordList, m_pWordList);
        pthread_mutex_unlock(&m_mutex);
    }
    return GenenrateQueryExpand(vecPairs) ? nNew : 0;
}

// Rewrites the trie file alone. The word list and map stay as they are, but lookups start at the
// trie, and FindLoaded refuses one with no items.
int CQueryExpand::SimDictClean()
{
    if (!m_pDict) return 0;
    m_pDict->SetEmpty();
    if (!m_pDict->Save(m_sPDATFile.c_str())) {
        ImportProgress("Error write file %s\n", m_sPDATFile.c_str());
        // The trie in memory is already emptied while its file was not saved, so it is dropped and
        // the object reports itself as not loaded until a Reload succeeds.
        delete m_pDict;
        m_pDict = nullptr;
        m_bLoaded = false;
    }
    return 0;
}
