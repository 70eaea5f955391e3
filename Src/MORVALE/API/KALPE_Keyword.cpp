#include "MORVALE/API/KALPE_Keyword.h"

#include <string>

#include "MORVALE/API/KALPEConvert.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/System/KALPE.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/System/SegmenterCall.h"
#include "Utility/FileUtility.h"

namespace {

// g_sLine emptied: the scratch answer of calls with nothing to return.
const char* EmptyLine()
{
    g_sLine.clear();
    return g_sLine.c_str();
}

// One call on a claimed worker's engine; the result is copied into the
// store before the worker is released.
// A call with no input (bEmpty) answers "" from the store.
template <typename Work>
const char* OnWorker(bool bEmpty, Work work)
{
    CSegmenterCall call;
    if (!call) return "";
    if (bEmpty) return KALPEStore("");
    CClaimedWorker worker;
    CMainSystem* pEngine = worker ? worker->Engine() : nullptr;
    return KALPEStore(pEngine ? work(pEngine) : "");
}

}  // namespace

unsigned long KALPE_FingerPrint(const char* sLine)
{
    CSegmenterCall call;
    if (!call) return 0;
    CClaimedWorker worker;
    CMainSystem* pEngine = worker ? worker->Engine() : nullptr;
    return pEngine ? static_cast<unsigned long>(pEngine->GetFinger(sLine)) : 0;
}

int KALPE_NWI_Start()
{
    CSegmenterCall call;
    return call && g_pKALPE && g_pKALPE->NWI_Start() ? 1 : 0;
}

long long KALPE_NWI_AddFile(const char* sFilename)
{
    CSegmenterCall call;
    return call && g_pKALPE ? g_pKALPE->NWI_AddFile(sFilename) : 0;
}

int KALPE_NWI_AddMem(const char* sText)
{
    CSegmenterCall call;
    return call && g_pKALPE ? g_pKALPE->NWI_AddMem(sText) : 0;
}

int KALPE_NWI_Complete()
{
    CSegmenterCall call;
    return call && g_pKALPE && g_pKALPE->NWI_Complete() ? 1 : 0;
}

const char* KALPE_NWI_GetResult(int nFormat)
{
    CSegmenterCall call;
    if (!call || !g_pKALPE) return EmptyLine();
    const char* sResult = g_pKALPE->NWI_GetResult(nFormat);
    return sResult ? KALPEStore(sResult) : EmptyLine();
}

const char* KALPE_NWI_GetKeyWordResult(int nMaxKeyLimit, int nFormat)
{
    CSegmenterCall call;
    if (!call || !g_pKALPE) return EmptyLine();
    const char* sResult = g_pKALPE->NWI_GetKeyWordResult(nMaxKeyLimit, nFormat);
    return sResult ? KALPEStore(sResult) : EmptyLine();
}

int KALPE_NWI_Result2UserDict()
{
    CSegmenterCall call;
    if (!call || !g_pKALPE) return 0;
    // Copied: adding user words may run other engine calls.
    const std::vector<_tWordAV> vecWords = g_pKALPE->NWI_Result2UserDict();
    for (const _tWordAV& w : vecWords) {
        // An entry is "word tag": a word holding a blank (joined English
        // words) would be cut into a word and a wrong tag, so it stays out.
        if (w.word.find_first_of(" \t\r\n") != std::string::npos) continue;
        AddUserWordGBK((w.word + " " + w.pos).c_str());
    }
    KALPE_SaveTheUsrDic();
    return static_cast<int>(vecWords.size());
}

const char* KALPE_WordFreqStat(const char* sText, bool bStopRemove)
{
    return OnWorker(false, [&](CMainSystem* p) { return p->WordFreqStat(sText, bStopRemove); });
}

const char* KALPE_FileWordFreqStat(const char* sFilenameO, bool bStopRemov)
{
    CSegmenterCall call;
    if (!call) return "";
    std::string sContent;
    const std::string sName = CMainSystem::GBKFileName(sFilenameO);
    if (sName.empty() || ReadFile(sName.c_str(), sContent) == 0 || sContent.empty()) return KALPEStore("");
    return KALPE_WordFreqStat(sContent.c_str(), bStopRemov);
}

const char* KALPE_GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat)
{
    return OnWorker(!sLine || !*sLine, [&](CMainSystem* p) { return p->GetKeyWords(sLine, nMaxKeyLimit, nFormat); });
}

const char* KALPE_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat)
{
    return OnWorker(!sFilename, [&](CMainSystem* p) { return p->GetFileKeyWords(sFilename, nMaxKeyLimit, nFormat); });
}

const char* KALPE_GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat)
{
    return OnWorker(!sLine || !*sLine, [&](CMainSystem* p) { return p->GetNewWords(sLine, nMaxKeyLimit, nFormat); });
}

const char* KALPE_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat)
{
    return OnWorker(!sFilename, [&](CMainSystem* p) { return p->GetFileNewWords(sFilename, nMaxKeyLimit, nFormat); });
}
