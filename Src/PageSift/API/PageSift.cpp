/*
 * Turns a text into a finder whose slots are ready for the host, and replaces the sentiment
 * dictionary while extractions may be running. A parse claims a worker, runs its engine under the
 * shared sentiment lock, gives both back, then adds countries and provinces and translates the
 * slots. An import builds new tables aside, saves them, and only then swaps the global pointers
 * under the exclusive lock. Both paths hold a CSegmenterCall throughout, and imports also queue on
 * their own mutex.
 */
#include "PageSift/API/PageSift.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "MORVALE/API/KALPEConvert.h"
#include "MORVALE/System/KALPE.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/System/SegGlobal.h"
#include "MORVALE/System/SegmenterCall.h"
#include "Utility/CodeTran.h"
#include "Utility/Country.h"
#include "Utility/FileUtility.h"
#include "Utility/KeyWordFinder.h"
#include "Utility/LinePieces.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/StagedFiles.h"
#include "Utility/Unigram.h"

namespace {

// Extractions read g_pSentiDict and g_pSentiScore under the reader role; an
// import swaps them under the writer role.
std::shared_mutex s_hSentimentLock;
// Imports run one at a time.
std::mutex s_hImportLock;

const size_t kSlotLimit = 600;
const size_t kListLine = 3072;

// Takes g_mutex, which is not recursive, so a caller must not hold it already.
void LockedError(const std::string& sMessage)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    WriteError(sMessage);
}

// Slots but 11 are GBK: each is translated into the host's encoding and cut
// on a character boundary below 600 bytes.
void ConvertSlots(_tPageSiftData* pData)
{
    CCodeTran* pTranslator = g_pCodeTranslator;
    if (!pTranslator) return;
    const bool bUTF8 = HostTextIsUTF8();
    std::string sOut;
    for (unsigned int i = 0; i < pData->entity_count; ++i) {
        char* sSlot = pData->GetElement(static_cast<int>(i));
        if (i == 11 || !sSlot || !*sSlot) continue;
        sOut.clear();
        pTranslator->GBKToCode(sSlot, sOut);
        // Translation can lengthen a slot, hence the separate string and the cut: 200 Chinese
        // characters take 400 bytes in GBK but 600 in UTF-8, and are cut to 199 characters, 597
        // bytes.
        const size_t n = CharPrefixLength(sOut.data(), sOut.size(), kSlotLimit - 1, bUTF8);
        memcpy(sSlot, sOut.data(), n);
        sSlot[n] = 0;
    }
}

// The name as given when that file exists, else its GBK form.
std::string ListFileName(const char* sFilename)
{
    struct stat st;
    if (stat(sFilename, &st) == 0) return sFilename;
    return KALPEToGBK(sFilename);
}

}  // namespace

CKeyWordFinder* PageSiftParse(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                              unsigned int nFuncRequired)
{
    if (!sText) {
        LockedError("sText is null!");
        return nullptr;
    }
    // Held to the end: the stop waits for it before freeing the country tables.
    CSegmenterCall call;
    if (!call) return nullptr;
    CKeyWordFinder* pFinder = nullptr;
    {
        // This scope ends the worker's claim and the shared lock as soon as the engine is done, so
        // the steps below hold up neither other parses nor an import.
        CClaimedWorker worker;
        CMainSystem* pEngine = worker ? worker->Engine() : nullptr;
        if (!pEngine) return nullptr;
        std::shared_lock<std::shared_mutex> reader(s_hSentimentLock);
        pFinder = pEngine->ParseDoc(sText, sUserDefPos ? sUserDefPos : "", bSummaryNeeded, nFuncRequired);
    }
    if (!pFinder || !pFinder->m_pPageSiftData) return pFinder;
    // Must come before ConvertSlots: the names added to slots 6 and 7 are then translated with the
    // rest, while names added later would stay untranslated.
    if (nFuncRequired) FillCountryProvince(pFinder->m_pPageSiftData);
    ConvertSlots(pFinder->m_pPageSiftData);
    return pFinder;
}

int PageSiftSentimentScore(const char* sText)
{
    std::unique_ptr<CKeyWordFinder> pFinder(PageSiftParse(sText, "", false, CKeyWordFinder::kFuncSentiScore));
    return pFinder && pFinder->m_pPageSiftData ? pFinder->m_pPageSiftData->sentiment_score : 0;
}

void AppendPlaceNames(char* sSlot, const std::vector<std::string>& vecNames)
{
    size_t nLen = strlen(sSlot);
    for (size_t i = 0; i < vecNames.size(); ++i) {
        const std::string& sName = vecNames[i];
        // A slot of 595 bytes takes a 4-byte name, which makes 599, and then a "#" as its 600th
        // byte with the NUL in the 601st. A 5-byte name would reach 600 and is passed over.
        if (nLen + sName.size() >= kSlotLimit) continue;
        memcpy(sSlot + nLen, sName.data(), sName.size());
        nLen += sName.size();
        // The "#" still fits: at most 600 bytes and the NUL.
        if (i + 1 < vecNames.size()) sSlot[nLen++] = '#';
        sSlot[nLen] = 0;
    }
}

void FillCountryProvince(_tPageSiftData* pData)
{
    const char* sPlaces = pData ? pData->GetElement(1) : nullptr;
    char* sCountries = pData ? pData->GetElement(6) : nullptr;
    char* sProvinces = pData ? pData->GetElement(7) : nullptr;
    if (!sPlaces || !sCountries || !sProvinces) return;
    std::vector<std::string> vecCountries, vecProvinces;
    CountryDetect_Compute(sPlaces, vecCountries, vecProvinces);
    AppendPlaceNames(sProvinces, vecProvinces);
    AppendPlaceNames(sCountries, vecCountries);
}

bool BuildSentimentTables(const std::string& sListPath, SentimentTables& tables)
{
    FILE* fp = OpenToRead(sListPath.c_str());
    if (!fp) return false;
    tables.pDict.reset(new CPDAT(0));
    tables.pDict->AddWordInit();
    tables.nWords = 0;
    CLinePieceReader reader(fp, kListLine, HostTextIsUTF8());
    std::string sLine;
    while (reader.Next(sLine)) {
        const size_t nStart = sLine.find_first_not_of(" \t\r\n");
        if (nStart == std::string::npos) continue;
        const size_t nEnd = sLine.find_first_of(" \t\r\n", nStart);
        // Only the first field is the word: " good 5" gives "good". On a line without a second
        // field nEnd is npos and the word runs to the line's end.
        const std::string sWord = KALPEToGBK(sLine.substr(nStart, nEnd - nStart).c_str());
        if (sWord.empty()) continue;
        tables.pDict->AddWord(sWord.c_str());
        // Counts lines, so a word listed twice counts twice.
        ++tables.nWords;
    }
    fclose(fp);
    tables.pDict->AddWordComplete();
    tables.pScore.reset(new CUnigram(-1));
    // Import reads the same list again by its path and is given the dictionary, so the dictionary
    // has to be completed first.
    tables.pScore->Import(sListPath.c_str(), tables.pDict.get(), 0);
    return true;
}

bool SaveSentimentTables(const SentimentTables& tables, const std::string& sDataDir, std::string& sFailed)
{
    const std::vector<StagedFile> vecFiles = {{sDataDir + "/sentiment.pdat"}, {sDataDir + "/sentiment.ung"}};
    bool bSaved = false;
    // Both tables go to temporary names first, and CommitStaged runs only when both were written.
    // Any failure, the commit's included, ends in DropStaged.
    if (!tables.pDict || !tables.pDict->Save(vecFiles[0].Temp().c_str()))
        sFailed = vecFiles[0].sPath;
    else if (!tables.pScore || !tables.pScore->Save(vecFiles[1].Temp().c_str()))
        sFailed = vecFiles[1].sPath;
    else
        bSaved = CommitStaged(vecFiles, sFailed);
    if (!bSaved) DropStaged(vecFiles);
    return bSaved;
}

int ImportSentimentDict(const char* sFilename)
{
    CSegmenterCall call;
    if (!call || !sFilename) return 0;
    // Held from the build to the swap, so two imports cannot write the same temporary files at
    // once or mix up which tables are the old ones.
    std::lock_guard<std::mutex> importing(s_hImportLock);
    const std::string sName = ListFileName(sFilename);
    SentimentTables tables;
    if (!BuildSentimentTables(sName, tables)) {
        // The name as the host gave it: sName may be its GBK form.
        g_sLastErrorMessage.SetWithHostText("Failed Open file ", sFilename);
        LockedError(g_sLastErrorMessage.str());
        return 0;
    }
    std::string sFailed;
    if (!SaveSentimentTables(tables, g_sDataPath, sFailed)) {
        g_sLastErrorMessage.SetWithHostText("Cannot Save user dictionary  ", sFailed);
        // One hold of the lock for both lines keeps another thread's message from landing between
        // them.
        std::lock_guard<std::mutex> lock(g_mutex);
        WriteError("Cannot Save user dictionary  ");
        WriteError(sFailed);
        return 0;
    }
    CPDAT* pOldDict = nullptr;
    CUnigram* pOldScore = nullptr;
    {
        // Waits until no parse holds the shared lock. The save has already succeeded here, so a
        // failed save leaves the loaded tables in use.
        std::unique_lock<std::shared_mutex> writer(s_hSentimentLock);
        pOldDict = g_pSentiDict;
        pOldScore = g_pSentiScore;
        g_pSentiDict = tables.pDict.release();
        g_pSentiScore = tables.pScore.release();
    }
    // The old tables can go without the lock: parses use them only while holding it shared, and
    // later ones find the new pointers.
    delete pOldDict;
    delete pOldScore;
    return tables.nWords;
}
