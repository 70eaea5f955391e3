/*
 * Gives the segmenter's shared tables, flags and counters their one definition, in an empty state
 * that the tagger's null checks can meet before loading.
 */
#include "MORVALE/System/SegGlobal.h"

std::atomic<bool> g_bActive{false};
bool g_bInitStart = false;
std::mutex g_hWoker;
std::vector<CKALPE*> g_vecWorker;
CMainSystem** g_vecKALPE = nullptr;
unsigned int g_nCopyMemSize = 0;
CMainSystem* g_pKALPE = nullptr;

int g_nPosMap = 0;
bool g_bWordMerged = false;
int g_nPOSPresent = 0;
bool g_bFinerSegCombined = false;

// While null, KeepQuantities and KeepMeasures change no roles and WordType gives 0.
CCharset* g_pCharset = nullptr;
// Without it RecognizePersonNames looks for no cuts and tags the path as it stands.
CPDAT* g_pCoreDict = nullptr;
CUnigram* g_pUnigram = nullptr;
CBigram* g_pBiDict = nullptr;
CPOS* g_pCorePOS = nullptr;
CContextStat* g_pPOSContext = nullptr;
CPOSmap* g_ppPOSmap[4] = {nullptr, nullptr, nullptr, nullptr};
CTagRules* g_pTagRules = nullptr;

CPOS* g_pPersonRole = nullptr;
CContextStat* g_pPersonContext = nullptr;
CFSA* g_pPersonFSA = nullptr;

CTrie* g_pUserDict = nullptr;
// g_mutex guards these, g_hUserDictLock the trie above; code needing both takes g_hUserDictLock
// first.
int g_nUserDictReaderCount = 0, g_nUserDictWriterCount = 0;
CPDAT* g_pFieldDict = nullptr;
CWordList* g_pFieldPOS = nullptr;
CPDAT* g_pGranDict = nullptr;
CPOS* g_pGranPOS = nullptr;
CPDAT* g_pSentiDict = nullptr;
CUnigram* g_pSentiScore = nullptr;
CPDAT* g_pKeyBlackList = nullptr;
std::string g_pKeyPOSBlacklist;

CPDAT* g_pEnglishDict = nullptr;
CWordList* g_pEnglishWordList = nullptr;
CUnigram* g_pEnglishUnigram = nullptr;
CPOS* g_pEnglishPOS = nullptr;
CIDMaps* g_pEnglishIrre2Reg = nullptr;
CPDAT* g_pEngNEDict = nullptr;
CPOS* g_pEngNEPOS = nullptr;
