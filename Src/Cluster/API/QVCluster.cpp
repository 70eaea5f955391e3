// The clustering library's C interface; the work is in ClusterLibrary.cpp.
// This file holds the exported objects and functions only.

#include "Cluster/API/Cluster.h"
#include "Utility/Export.h"
#include "Utility/Global.h"

// The definitions keep C linkage without repeating extern "C", because Cluster.h has declared them
// with it.
CParserCore theParserCore;
CParserCore theSecondParserCore;
// Both limits hold until CLUS_SetParameter changes them.
int32_t nClusParameter = 2000;
int32_t nDocParameter = 2000;
std::string sOutputResult;

QV_EXPORT int CLUS_Init(const char* sDataPath, int nEncoding)
{
    return ClusterInit(sDataPath, nEncoding);
}

QV_EXPORT bool CLUS_SetParameter(int nMaxClus, int nMaxDoc)
{
    return ClusterSetParameter(nMaxClus, nMaxDoc);
}

QV_EXPORT bool CLUS_AddContent(const char* sText, const char* sSignature)
{
    return ClusterAddContent(sText, sSignature);
}

QV_EXPORT bool CLUS_AddFile(const char* sFilename)
{
    return ClusterAddFile(sFilename);
}

// The string belongs to the library: the host must not free it, and should copy it before asking
// for another result or calling CLUS_Exit.
QV_EXPORT const char* CLUS_GetLatestResultE(const char* sFolder)
{
    return ClusterResultText(sFolder);
}

QV_EXPORT bool CLUS_GetLatestResult(const char* sResultFile, const char* sFolder)
{
    return ClusterWriteResult(sResultFile, sFolder);
}

QV_EXPORT void CLUS_CleanData()
{
    ClusterCleanData();
}

QV_EXPORT void CLUS_Exit()
{
    ClusterExit();
}

// Does not take the library's lock, so it does not wait for a call in progress.
QV_EXPORT const char* CLUS_GetLastErrorMsg()
{
    return GetLastErrorMsg();
}
