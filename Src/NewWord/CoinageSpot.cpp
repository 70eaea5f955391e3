// libCoinageSpot's C interface: the segmenter's new-word calls under the
// library's own names, over the shared start-up shell.

#include "ComponentShell/ComponentShell.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "Utility/Export.h"

namespace {
// CGS_Init and CGS_Exit pass this same constant, so shutdown works from the setup that start-up
// used.
const ComponentSetup kSetup = {true, false, true};
}  // namespace

QV_EXPORT int CGS_Init(const char* sFolder, int nEncode) { return ComponentInit(sFolder, nEncode, kSetup); }

QV_EXPORT bool CGS_Exit() { return ComponentExit(kSetup); }

QV_EXPORT const char* CGS_GetLastErrorMsg() { return ComponentLastError(); }

// The pointer from the segmenter is returned without a copy, so its lifetime is decided there, not
// in this wrapper.
QV_EXPORT const char* CGS_GetNewWords(const char* sText, int nMaxKeyLimit, int nFormat)
{
    return KALPE_GetNewWords(sText, nMaxKeyLimit, nFormat);
}

QV_EXPORT const char* CGS_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat)
{
    return KALPE_GetFileNewWords(sFilename, nMaxKeyLimit, nFormat);
}

// The batch calls take no session handle, so whatever they collect is held behind the KALPE_NWI
// functions and not per caller.
QV_EXPORT int CGS_Batch_Start() { return KALPE_NWI_Start(); }

QV_EXPORT long CGS_Batch_AddFile(const char* sFilename) { return static_cast<long>(KALPE_NWI_AddFile(sFilename)); }

QV_EXPORT long CGS_Batch_AddMem(const char* sText) { return KALPE_NWI_AddMem(sText); }

QV_EXPORT int CGS_Batch_Complete() { return KALPE_NWI_Complete(); }

QV_EXPORT const char* CGS_Batch_GetResult(int nFormat) { return KALPE_NWI_GetResult(nFormat); }

QV_EXPORT int CGS_Result2UserDict() { return KALPE_NWI_Result2UserDict(); }
