#ifndef QV_MORVALE_SEGGLOBAL_H
#define QV_MORVALE_SEGGLOBAL_H

// Process-wide state of the segmenter: the tables loaded by start-up, the
// engine table and worker pool, the user-dictionary reader and writer counts,
// and the record of one segmented item. Switches, the special word ids and
// g_mutex live in Utility/Global.h; the code translator in
// Utility/LexGlobal.h. Every pointer is null and every flag false until
// start-up fills them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Utility/Global.h"
#include "Utility/LexGlobal.h"

class CBigram;
class CCharset;
class CContextStat;
class CFSA;
class CIDMaps;
class CKALPE;
class CMainSystem;
class CPDAT;
class CPOS;
class CPOSmap;
class CTagRules;
class CTrie;
class CUnigram;
class CWordList;

// One output item. A new record's fields are not set.
struct result_t {
    int32_t start;      // byte offset in the text given to the engine
    int32_t length;     // bytes
    char sPOS[40];      // tag name, NUL-terminated
    int32_t iPOS;       // tag id
    int32_t word_ID;    // core-dictionary id of the first word, -1 for none
    int32_t word_type;  // 0 ordinary, 1 user or field dictionary, 2 person name
    int32_t weight;     // (int)(-1000 x ln p) of the first word
};

// Start flags, locks, pool and engine table. g_bActive is read by calls on
// any thread while a stop or start-up writes it.
extern std::atomic<bool> g_bActive;
extern bool g_bInitStart;
extern std::mutex g_hWoker;
extern std::vector<CKALPE*> g_vecWorker;
extern CMainSystem** g_vecKALPE;
extern unsigned int g_nCopyMemSize;
extern CMainSystem* g_pKALPE;

// Configuration.
extern int g_nPosMap;
extern bool g_bWordMerged;
extern int g_nPOSPresent;
extern bool g_bFinerSegCombined;

// Core tables.
extern CCharset* g_pCharset;
extern CPDAT* g_pCoreDict;
extern CUnigram* g_pUnigram;
extern CBigram* g_pBiDict;
extern CPOS* g_pCorePOS;
extern CContextStat* g_pPOSContext;
// Tag-set maps by index: 0 the "TagSet" map, 1 KALPE_First, 2 PKU, 3 PKU_First.
extern CPOSmap* g_ppPOSmap[4];
// Context conventions applied after tagging; null without "TagRules.txt".
extern CTagRules* g_pTagRules;

// Person names.
extern CPOS* g_pPersonRole;
extern CContextStat* g_pPersonContext;
extern CFSA* g_pPersonFSA;

// User, field and other dictionaries.
extern CTrie* g_pUserDict;
extern int g_nUserDictReaderCount, g_nUserDictWriterCount;  // guarded by g_mutex
extern CPDAT* g_pFieldDict;
extern CWordList* g_pFieldPOS;
extern CPDAT* g_pGranDict;
extern CPOS* g_pGranPOS;
extern CPDAT* g_pSentiDict;
extern CUnigram* g_pSentiScore;
extern CPDAT* g_pKeyBlackList;
extern std::string g_pKeyPOSBlacklist;

// English tables.
extern CPDAT* g_pEnglishDict;
extern CWordList* g_pEnglishWordList;
extern CUnigram* g_pEnglishUnigram;
extern CPOS* g_pEnglishPOS;
extern CIDMaps* g_pEnglishIrre2Reg;
extern CPDAT* g_pEngNEDict;
extern CPOS* g_pEngNEPOS;

#endif
