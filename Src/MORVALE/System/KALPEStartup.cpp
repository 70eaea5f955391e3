/*
 * Takes the segmenter from stopped to running and back. A start reads Configure.xml from the data
 * folder, loads the tables it calls for into the shared globals, and then builds the main engine
 * in slot 0 of the engine table. Two flags guarded by g_mutex order this: g_bInitStart is raised
 * before loading and stays up until a stop or failed start has freed everything, while g_bActive
 * is up only while the segmenter runs. Loading itself runs outside that lock. Once loading has
 * begun, a failure leaves through FailStart, which frees whatever was loaded, so the release code
 * must cope with a half-filled set of globals.
 */
#include "MORVALE/System/KALPEStartup.h"

#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/CodeTrans.h"
#include "MORVALE/System/KALPE.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/System/SegmenterCall.h"
#include "MORVALE/System/UserDictLock.h"
#include "MORVALE/Tagger/TagRules.h"
#include "Utility/Bigram.h"
#include "Utility/BufferManager.h"
#include "Utility/Charset.h"
#include "Utility/CodeTran.h"
#include "Utility/ContextStat.h"
#include "Utility/FSA.h"
#include "Utility/FileUtility.h"
#include "Utility/IDMaps.h"
#include "Utility/ItemValue.h"
#include "Utility/LexTable.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

// Slot 0 goes to the main engine, so slots 1 to 4 serve the first four workers before TakeSlot has
// to grow the table.
const unsigned int kInitialSlots = 5;

// Translators dropped by a later start-up while the segmenter ran: calls in
// progress may still use them, so they go only at shutdown.
std::vector<CCodeTran*> s_vecDroppedTranslators;

std::string DataFile(const char* sName) { return g_sDataPath + "/" + sName; }

// Nulling the pointer makes a repeated release harmless and lets FailStart run over tables that
// were never loaded, since deleting null does nothing.
template <typename T>
void Release(T*& p)
{
    delete p;
    p = nullptr;
}

// ---------------------------------------------------------------- configuration

// The value of <sKey>...</sKey>; false when the key is missing.
bool ConfigValue(const std::string& sConf, const char* sKey, std::string& sVal)
{
    GetXMLItemValue(sConf.c_str(), sKey, sVal);
    // Presence is judged by the literal opening tag, so an empty element still counts as present,
    // while a tag with attributes or different letter case counts as missing.
    return sConf.find(std::string("<") + sKey + ">") != std::string::npos;
}

// A missing key gives false for every word, so the callers' switches then keep their defaults.
bool ConfigIs(const std::string& sConf, const char* sKey, const char* sWord)
{
    std::string sVal;
    return ConfigValue(sConf, sKey, sVal) && LexCaseCompare(sVal.c_str(), sWord) == 0;
}

// Must run before the configuration is read: the readers assign only for keys they find, so
// without this a start after a stop would inherit the previous run's settings.
void SetDefaults()
{
    g_nPOSPresent = 2;
    g_sPOSDelimiter = "/";
    g_sWordBoundary = "  ";
    g_bWordMerged = false;
    g_bNERPerson = true;
    g_bPOSTagger = true;
    g_nPosMap = 0;
    g_sTagset.clear();
    g_bUserDictPrior = false;
    g_nGranularity = 0;
    g_bFinerSegCombined = false;
}

// Each on/off switch can only move away from its default: "Merge" reacts to "on", "Person" to
// "off", and other values change nothing. It has to run before the tables are loaded, because
// g_bPOSTagger and g_bNERPerson decide which of them are needed.
void ReadOutputSwitches(const std::string& sConf)
{
    std::string sVal;
    if (ConfigValue(sConf, "TagSet", sVal)) g_sTagset = sVal;
    if (ConfigValue(sConf, "POSDelimiter", sVal)) g_sPOSDelimiter = sVal;
    if (ConfigValue(sConf, "WordBoundary", sVal)) g_sWordBoundary = sVal;
    if (ConfigIs(sConf, "Merge", "on")) g_bWordMerged = true;
    if (ConfigIs(sConf, "Person", "off")) g_bNERPerson = false;
    if (ConfigIs(sConf, "Tagger", "off")) g_bPOSTagger = false;
    if (ConfigIs(sConf, "UserDictPrior", "on")) g_bUserDictPrior = true;
    if (ConfigIs(sConf, "Granularity", "small")) g_nGranularity = 1;
}

// ---------------------------------------------------------------- tables

// An optional table: on failure it is dropped and start-up goes on.
template <typename T, typename... Args>
bool LoadOptional(T*& pTable, const char* sName, const char* sMessage, bool bErrorFile, Args... args)
{
    std::string sPath = DataFile(sName), sFailed;
    if (LoadLexTable(pTable, sPath, sFailed, args...)) return true;
    // A failed load may leave a table object behind; dropping it makes a null pointer the sign
    // that the table is absent.
    Release(pTable);
    g_sLastErrorMessage.SetWithHostText(sMessage, sPath);
    if (bErrorFile)
        WriteError(g_sLastErrorMessage.str());
    else
        WriteLog(g_sLastErrorMessage.str());
    return false;
}

// For a table the segmenter cannot run without: the callers give up the start-up when this returns
// false. Tables loaded earlier are left in place for FailStart to free.
template <typename T, typename... Args>
bool LoadRequired(T*& pTable, const std::string& sPath, bool bTwoLines, Args... args)
{
    std::string sFailed;
    if (LoadLexTable(pTable, sPath, sFailed, args...)) return true;
    Release(pTable);
    return CannotOpenFile(sPath, bTwoLines);
}

// A tag map is a text file; a folder (the data folder itself, for an empty
// "TagSet" name) would open but hold no map.
bool LoadTagMap(int nIndex, const std::string& sPath, bool bTwoLines)
{
    struct stat st;
    // Only an existing path that is not a regular file is turned away here. When stat fails, the
    // load below reports the missing file.
    if (stat(sPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return CannotOpenFile(sPath, bTwoLines);
    return LoadRequired(g_ppPOSmap[nIndex], sPath, bTwoLines);
}

// Looks up the ids of special entries in the core dictionary, which must already be loaded. A
// missing required entry fails the start-up, but the loop still runs to the end, so each id is set
// to its own look-up result.
bool FindSpecialIds()
{
    struct Special {
        int* pId;
        const char* sWord;
    };
    const Special required[] = {{&gSent_StartID, "始##始"},  {&gSent_EndID, "末##末"},    {&gUnknown_x_ID, "未##串"},
                                {&gUnknown_nr_ID, "未##人"}, {&gUnknown_ns_ID, "未##地"}, {&gUnknown_nt_ID, "未##团"},
                                {&gUnknown_t_ID, "未##时"},  {&gUnknown_m_ID, "未##数"},  {&gUnknown_nz_ID, "未##专"}};
    const Special optional[] = {{&gQuatation_LD_ID, "“"}, {&gQuatation_RD_ID, "”"}, {&gQuatation_LS_ID, "‘"},
                                {&gQuatation_RS_ID, "’"}, {&gPunctation_WP_ID, "———"}, {&gOneID, "一"}};
    bool bComplete = true;
    for (const Special& s : required) {
        *s.pId = g_pCoreDict->Find(s.sWord);
        if (*s.pId == -1) bComplete = false;
    }
    // A missing optional entry leaves -1 in its id and does not stop the start-up.
    for (const Special& s : optional) *s.pId = g_pCoreDict->Find(s.sWord);
    if (!bComplete) WriteError("The Core Dictionary has been destroyed! ");
    return bComplete;
}

bool LoadOptionalTables(const std::string& sConf)
{
    if (ConfigIs(sConf, "UserDict", "on"))
        LoadOptional(g_pUserDict, "UserDict.pdat", "Cannot open user dictionary ", false);
    if (ConfigIs(sConf, "FieldDict", "on")) {
        LoadOptional(g_pFieldDict, "FieldDict.pdat", "Cannot open field dictionary ", false, 0);
        if (g_bPOSTagger)
            LoadOptional(g_pFieldPOS, "FieldDict.pos", "Cannot open field dictionary POS data ", false, false);
    }
    if (ConfigIs(sConf, "GranularityContorl", "on")) {
        LoadOptional(g_pGranDict, "GranDict.pdat", "Cannot open Granularity dictionary ", true, 0);
        if (g_bPOSTagger)
            LoadOptional(g_pGranPOS, "GranDict.pos", "Cannot open Granularity dictionary POS data ", true);
    }
    std::string sVal;
    // "None" gives 0, "Upper" gives 1 and any other value gives 2, which is also the default when
    // the key is missing.
    if (ConfigValue(sConf, "POS", sVal))
        g_nPOSPresent = LexCaseCompare(sVal.c_str(), "None") == 0 ? 0 : LexCaseCompare(sVal.c_str(), "Upper") == 0 ? 1 : 2;
    if (ConfigIs(sConf, "Sentiment", "on")) {
        LoadOptional(g_pSentiDict, "sentiment.pdat", "Cannot open file ", true, 0);
        // The sentiment dictionary is not kept without its scores, so a failed score load drops it
        // too.
        if (!LoadOptional(g_pSentiScore, "sentiment.ung", "Cannot open file ", true)) Release(g_pSentiDict);
    }
    // Only the first letter counts, so "true" and "T" both switch it on. An empty value reads the
    // string's terminating zero and leaves it off.
    if (ConfigValue(sConf, "FinerSegCombined", sVal) && (sVal[0] == 't' || sVal[0] == 'T')) g_bFinerSegCombined = true;
    return true;
}

// Stops at the first failure. The order carries dependencies: the special ids need the core
// dictionary, and the tag rules are handed both that dictionary and tag map 0, so these must be
// loaded first.
bool LoadCoreTables()
{
    if (!LoadRequired(g_pCharset, DataFile("charset.type"), false)) return false;
    if (!LoadRequired(g_pCoreDict, DataFile("CoreDict.pdat"), false, 0)) return false;
    if (!FindSpecialIds()) return false;
    if (!LoadRequired(g_pUnigram, DataFile("CoreDict.unig"), true)) return false;
    if (!LoadRequired(g_pBiDict, DataFile("BiWord.big"), false, true)) return false;
    if (g_bPOSTagger) {
        if (!LoadRequired(g_pCorePOS, DataFile("CoreDict.pos"), false)) return false;
        if (!LoadRequired(g_pPOSContext, DataFile("KALPE.ctx"), false)) return false;
        if (!LoadTagMap(0, DataFile(g_sTagset.c_str()), false)) return false;
        if (!LoadTagMap(3, DataFile("PKU_First.map"), true)) return false;
        if (!LoadTagMap(1, DataFile("KALPE_First.map"), false)) return false;
        if (!LoadTagMap(2, DataFile("PKU.map"), false)) return false;
        // Folders made before the rules existed tag without them.
        struct stat st;
        const std::string sRules = DataFile("TagRules.txt");
        // A missing rules file is skipped, but one that exists and cannot be loaded fails the
        // start-up.
        if (stat(sRules.c_str(), &st) == 0 && !LoadRequired(g_pTagRules, sRules, true, g_pCoreDict, g_ppPOSmap[0]))
            return false;
    }
    if (g_bNERPerson) {
        if (!LoadRequired(g_pPersonRole, DataFile("nr.role"), false)) return false;
        if (!LoadRequired(g_pPersonContext, DataFile("nr.ctx"), false)) return false;
        if (!LoadRequired(g_pPersonFSA, DataFile("nr.fsa"), false)) return false;
    }
    // The keyword blacklist is optional and silent: its reader's failure
    // leaves no last error behind.
    const std::string sLastError = g_sLastErrorMessage.str();
    std::string sFailed;
    if (!LoadLexTable(g_pKeyBlackList, DataFile("KeyBlackList.pdat"), sFailed, 0)) {
        Release(g_pKeyBlackList);
        g_sLastErrorMessage = sLastError;
    }
    return true;
}

bool LoadEnglishTables()
{
#ifdef QV_NO_ENGLISH
    return true;
#else
    auto file = [](const char* sName) { return g_sDataPath + "/English/" + sName; };
    // The chain stops at the first table that fails, so the later ones stay unloaded.
    return LoadRequired(g_pEnglishDict, file("English.pdat"), false, 0) &&
           LoadRequired(g_pEnglishWordList, file("English.wordlist"), false, false) &&
           LoadRequired(g_pEnglishUnigram, file("English.ung"), false) &&
           LoadRequired(g_pEnglishPOS, file("English.pos"), false) &&
           LoadRequired(g_pEnglishIrre2Reg, file("Irrel2regular.map"), false) &&
           LoadRequired(g_pEngNEDict, file("ne.pdat"), false, 0) && LoadRequired(g_pEngNEPOS, file("ne.pos"), false);
#endif
}

// Type -1 loads the encoding recognition model, types 1 to 4 build a translator, and any other
// value, such as 0, needs nothing and succeeds.
bool StartEncoding()
{
    if (g_nEncodeType == -1) {
        std::string sModel = DataFile("CodeTrans.model");
        if (CodeTrans_Initialize(sModel.c_str()) < 0) {
            FailWithHostText("Fail read encoding recognition file ", sModel);
            return false;
        }
    } else if (g_nEncodeType >= 1 && g_nEncodeType <= 4) {
        CCodeTran* pTranslator = new CCodeTran(g_sDataPath.c_str(), g_nEncodeType);
        if (pTranslator->GetStatus() != 1) {
            delete pTranslator;
            return false;
        }
        // Published only after the status check, so a translator that failed to start never
        // becomes visible through the global.
        g_pCodeTranslator = pTranslator;
    }
    return true;
}

// Every table in shutdown order; each pointer ends null.
void ReleaseTables()
{
    Release(g_pCharset);
    Release(g_pCoreDict);
    Release(g_pUnigram);
    Release(g_pBiDict);
    {
        // The CKALPE constructor holds this lock shared while its engine takes the current user
        // dictionary, so the exclusive lock keeps the release from falling into the middle of such
        // a build.
        std::unique_lock<std::shared_mutex> writer(g_hUserDictLock);
        Release(g_pUserDict);
    }
    Release(g_pFieldDict);
    Release(g_pGranDict);
    Release(g_pCorePOS);
    Release(g_pPOSContext);
    // The loop variable is a reference to the array element; a copy would be nulled instead and
    // leave the array pointing at freed maps.
    for (CPOSmap*& pMap : g_ppPOSmap) Release(pMap);
    Release(g_pTagRules);
    Release(g_pFieldPOS);
    Release(g_pGranPOS);
    Release(g_pPersonRole);
    Release(g_pPersonContext);
    Release(g_pPersonFSA);
    Release(g_pKeyBlackList);
    Release(g_pEnglishDict);
    Release(g_pEnglishWordList);
    Release(g_pEnglishPOS);
    Release(g_pEnglishUnigram);
    Release(g_pEnglishIrre2Reg);
    Release(g_pEngNEDict);
    Release(g_pEngNEPOS);
}

// Both callers run ReleaseTables first, so engine destructors find the table pointers already null
// and must not depend on them.
void ReleaseEnginesAndTranslators()
{
    // g_bActive is down on both paths that lead here, so ~CKALPE returns without touching its
    // engine. The slot loop below is what deletes the workers' engines.
    for (CKALPE* pWorker : g_vecWorker) delete pWorker;
    g_vecWorker.clear();
    for (unsigned int i = 0; g_vecKALPE && i < g_nCopyMemSize; ++i) delete g_vecKALPE[i];
    delete[] g_vecKALPE;
    g_vecKALPE = nullptr;
    // The main engine was slot 0 and went with the loop above, so this pointer is only cleared;
    // deleting it would free the engine twice.
    g_pKALPE = nullptr;
    g_nCopyMemSize = 0;
    Release(g_pSentiScore);
    Release(g_pSentiDict);
    Release(g_pCodeTranslator);
    for (CCodeTran* p : s_vecDroppedTranslators) delete p;
    s_vecDroppedTranslators.clear();
}

// Everything a failed start-up had loaded; back to stopped.
int FailStart()
{
    ReleaseTables();
    ReleaseEnginesAndTranslators();
    if (g_nEncodeType == -1) CodeTrans_Destroy();
    std::lock_guard<std::mutex> lock(g_mutex);
    // Lowered last, so no other start-up can begin loading while this one is still freeing the
    // same globals. The 0 returned is SegmenterStart's failure result.
    g_bInitStart = false;
    return 0;
}

}  // namespace

// Returns 1 when the segmenter is running afterwards through this call or an earlier one, and 0
// when the start failed or was refused. With bJoin, a call on a running segmenter changes nothing.
int SegmenterStart(const char* sInitDirPath, int nEncode, bool bJoin)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_bActive && bJoin) return 1;
        // Without bJoin the tables and engines stay as they are; only the encoding type changes,
        // and the current translator is set aside until shutdown.
        if (g_bActive) {
            g_nEncodeType = nEncode;
            if (g_pCodeTranslator) s_vecDroppedTranslators.push_back(g_pCodeTranslator);
            g_pCodeTranslator = nullptr;
            return 1;
        }
        // The flag also stays up while the segmenter runs, but that case has returned above.
        // Reaching this with the flag set means a start or a stop is still in progress.
        if (g_bInitStart) {
            g_sLastErrorMessage = "Other thread is under initialization ";
            WriteLog(g_sLastErrorMessage.str());
            return 0;
        }
        g_bInitStart = true;
    }

    g_nEncodeType = nEncode;
    g_pCodeTranslator = nullptr;
    g_sDataPath = std::string(GetDefaultPath(sInitDirPath)) + "/Data";
    SetDefaults();

    std::string sConfPath = DataFile("Configure.xml"), sConf;
    const size_t nConf = ReadFile(sConfPath.c_str(), sConf);
    {
        // A start-up refused meanwhile writes its notice under g_mutex.
        std::lock_guard<std::mutex> lock(g_mutex);
        // Logging goes off only when a configuration was read and says so, so an unreadable one
        // leaves it on for the failure reported next.
        g_bLog = !(nConf > 0 && ConfigIs(sConf, "Log", "off"));
    }
    if (nConf == 0) {
        FailWithHostText("Cannot Open Configure file ", sConfPath);
        return FailStart();
    }
    ReadOutputSwitches(sConf);
    if (!StartEncoding()) return FailStart();
    // The result is ignored because optional tables never stop a start-up.
    LoadOptionalTables(sConf);
    sConf.clear();
    if (!LoadCoreTables() || !LoadEnglishTables()) return FailStart();

    g_pKALPE = new CMainSystem();
    g_nCopyMemSize = kInitialSlots;
    // The trailing parentheses null the slots, which TakeSlot relies on to recognise a free one.
    g_vecKALPE = new CMainSystem*[kInitialSlots]();
    g_vecKALPE[0] = g_pKALPE;
    if (!g_pBufManager) g_pBufManager = new CBufferManager();

    std::lock_guard<std::mutex> lock(g_mutex);
    // Raised only after the tables, the main engine and the engine table are in place, since calls
    // are let in on this flag.
    g_bActive = true;
    return 1;
}

int SegmenterStop()
{
    {
        // Clearing the flag first turns away a second stop at once; the
        // start flag stays until the end, so a start-up meanwhile is refused.
        std::lock_guard<std::mutex> lock(g_mutex);
        // A start-up still loading counts as not running, so a stop during it returns 0 and does
        // not interrupt it.
        if (!g_bActive) return 0;
        g_bActive = false;
    }
    // Calls that got in before the flag went down finish on live tables.
    WaitForCallsInFlight();
    ReleaseTables();
    ReleaseEnginesAndTranslators();
    // FailStart has no such step, because the buffer manager is created only after the last point
    // where a start can fail.
    Release(g_pBufManager);
    if (g_nEncodeType == -1) CodeTrans_Destroy();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_bInitStart = false;
    return 1;
}
