// libPageDistill's C interface; the work is in PageSift.cpp.

#include "ComponentShell/ComponentShell.h"
#include "MORVALE/API/KALPE_API.h"
#include "PageSift/API/PageSift.h"
#include "Utility/Export.h"
#include "Utility/KeyWordFinder.h"

namespace {
// PG_Init and PG_Exit both pass this constant, so a change here reaches the start and the stop
// alike.
const ComponentSetup kSetup = {true, true, true};

// The cast is unchecked: a handle must be one that PG_ParseDocE returned, which is a
// CKeyWordFinder pointer handed out as void*.
CKeyWordFinder* Finder(void* hHandle) { return static_cast<CKeyWordFinder*>(hHandle); }
}  // namespace

QV_EXPORT int PG_Init(const char* sFolder, int nEncode) { return ComponentInit(sFolder, nEncode, kSetup); }

QV_EXPORT void PG_Exit() { ComponentExit(kSetup); }

QV_EXPORT const char* PG_GetLastErrorMsg() { return ComponentLastError(); }

QV_EXPORT void* PG_ParseDocE(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                             unsigned int nFuncRequired)
{
    return PageSiftParse(sText, sUserDefPos, bSummaryNeeded, nFuncRequired);
}

QV_EXPORT const char* PG_GetResult(void* hHandle, int nType)
{
    return hHandle ? Finder(hHandle)->GetExtractElement(nType) : nullptr;
}

// A null handle and a finder without data also give 0, so 0 alone does not tell a real score from
// a missing result.
QV_EXPORT int PG_GetSentimentScore(void* hHandle)
{
    return hHandle && Finder(hHandle)->m_pPageSiftData ? Finder(hHandle)->m_pPageSiftData->sentiment_score : 0;
}

// Deletes the finder that PG_ParseDocE returned, so release a handle once and do not use it
// afterwards. A null handle does nothing.
QV_EXPORT void PG_ReleaseHandle(void* hHandle) { delete Finder(hHandle); }

QV_EXPORT int PG_ComputeSentimentDoc(const char* sText) { return PageSiftSentimentScore(sText); }

QV_EXPORT int PG_ImportSentimentDict(const char* sFilename) { return ImportSentimentDict(sFilename); }

QV_EXPORT int PG_ImportUserDict(const char* sFilename, bool bOverwrite)
{
    return static_cast<int>(KALPE_ImportUserDict(sFilename, bOverwrite));
}

QV_EXPORT int PG_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist)
{
    return static_cast<int>(KALPE_ImportKeyBlackList(sFilename, sPOSBlacklist));
}

QV_EXPORT int PG_AddUserWord(const char* sEntry) { return KALPE_AddUserWord(sEntry); }

QV_EXPORT int PG_CleanUserWord() { return KALPE_CleanUserWord(); }

QV_EXPORT int PG_SaveTheUsrDic() { return KALPE_SaveTheUsrDic(); }

QV_EXPORT int PG_DelUsrWord(const char* sWord) { return KALPE_DelUsrWord(sWord); }

// The names are appended to what slots 6 and 7 already hold. True comes back even when a slot is
// missing and nothing was added.
__attribute__((visibility("default"))) bool GetCountryProvince(_tPageSiftData* pData)
{
    FillCountryProvince(pData);
    return true;
}
