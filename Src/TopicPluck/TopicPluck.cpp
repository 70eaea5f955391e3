// libTopicPluck's C interface: the segmenter's keyword calls under the
// library's own names, over the shared start-up shell.

#include "ComponentShell/ComponentShell.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/API/KALPE_Keyword.h"
#include "Utility/Export.h"

namespace {
// One setup serves both start and exit, so the shell is given the same three settings at each end.
const ComponentSetup kSetup = {true, false, true};
}  // namespace

QV_EXPORT int TopicPluck_Init(const char* sFolder, int nEncode) { return ComponentInit(sFolder, nEncode, kSetup); }

QV_EXPORT bool TopicPluck_Exit() { return ComponentExit(kSetup); }

// Fetches the shell's error text; no message is kept at this level.
QV_EXPORT const char* TopicPluck_GetLastErrorMsg() { return ComponentLastError(); }

QV_EXPORT int TopicPluck_ImportUserDict(const char* sFilename, bool bOverwrite)
{
    // The cast fixes the result at int for this interface, whatever integer type the segmenter's
    // call returns.
    return static_cast<int>(KALPE_ImportUserDict(sFilename, bOverwrite));
}

QV_EXPORT int TopicPluck_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist)
{
    return static_cast<int>(KALPE_ImportKeyBlackList(sFilename, sPOSBlacklist));
}

QV_EXPORT int TopicPluck_AddUserWord(const char* sEntry) { return KALPE_AddUserWord(sEntry); }

QV_EXPORT int TopicPluck_CleanUserWord() { return KALPE_CleanUserWord(); }

QV_EXPORT int TopicPluck_SaveTheUsrDic() { return KALPE_SaveTheUsrDic(); }

QV_EXPORT int TopicPluck_DelUsrWord(const char* sWord) { return KALPE_DelUsrWord(sWord); }

QV_EXPORT const char* TopicPluck_GetKeyWords(const char* sText, int nMaxKeyLimit, int nFormat)
{
    // The pointer is passed on as received. No copy is made here, so the text lasts only as long
    // as the segmenter keeps it.
    return KALPE_GetKeyWords(sText, nMaxKeyLimit, nFormat);
}

QV_EXPORT const char* TopicPluck_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat)
{
    return KALPE_GetFileKeyWords(sFilename, nMaxKeyLimit, nFormat);
}

// No batch state is held at this level. Start, additions, completion and result go straight to the
// segmenter as separate calls, so their order is not checked here.
QV_EXPORT int TopicPluck_Batch_Start() { return KALPE_NWI_Start(); }

// Converted to long so that files and memory texts report through the same result type.
QV_EXPORT long TopicPluck_Batch_AddFile(const char* sFilename) { return static_cast<long>(KALPE_NWI_AddFile(sFilename)); }

QV_EXPORT long TopicPluck_Batch_AddMem(const char* sText) { return KALPE_NWI_AddMem(sText); }

QV_EXPORT int TopicPluck_Batch_Complete() { return KALPE_NWI_Complete(); }

// Batches list every keyword; CSV is not offered for them.
QV_EXPORT const char* TopicPluck_Batch_GetResult(bool bJson) { return KALPE_NWI_GetKeyWordResult(-1, bJson ? 1 : 0); }
