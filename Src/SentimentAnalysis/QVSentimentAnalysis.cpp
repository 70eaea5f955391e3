// libQVSentimentAnalysis's interface; the counting is in EmotionCount.cpp.
// The C++ names are exported whole, so they are defined here.

#include <unistd.h>

#include <cstring>

#include "ComponentShell/ComponentShell.h"
#include "MORVALE/API/KALPE_API.h"
#include "SentimentAnalysis/EmotionCount.h"
#include "Utility/Export.h"
#include "Utility/GBKChar.h"
#include "Utility/PathUtility.h"

#define QV_EXPORT_CXX __attribute__((visibility("default")))

QV_EXPORT_CXX std::string g_sSentiAnalysisResult;

namespace {
// The segmenter sets the data path itself; no country detector.
const ComponentSetup kSetup = {false, false, false};
}  // namespace

QV_EXPORT int QVST_Init(const char* sFolder, int nEncode) { return ComponentInit(sFolder, nEncode, kSetup); }

QV_EXPORT void QVST_Exits() { ComponentExit(kSetup); }

QV_EXPORT const char* QVST_GetLastErrorMsg() { return ComponentLastError(); }

QV_EXPORT int QVST_ImportUserDict(const char* sFilename, bool bOverwrite)
{
    return static_cast<int>(KALPE_ImportUserDict(sFilename, bOverwrite));
}

QV_EXPORT bool QVST_GetParagraphSent(const char* sText, char* sResult) { return EmotionCountText(sText, sResult); }

QV_EXPORT bool QVST_GetFileSent(const char* sFilename, char* sResult) { return EmotionCountFile(sFilename, sResult); }

QV_EXPORT const char* QVST_GetParagraphSentE(const char* sText)
{
    char sResult[1024];
    EmotionCountText(sText, sResult);
    g_sSentiAnalysisResult = sResult;
    return g_sSentiAnalysisResult.c_str();
}

QV_EXPORT const char* QVST_GetFileSentE(const char* sFilename)
{
    char sResult[1024];
    EmotionCountFile(sFilename, sResult);
    g_sSentiAnalysisResult = sResult;
    return g_sSentiAnalysisResult.c_str();
}

QV_EXPORT_CXX bool operator<(const stKey& a, const stKey& b) { return a.code < b.code; }

QV_EXPORT_CXX void QVST_InitMap(std::map<stKey, int>& mapCodes, std::map<int, int>& mapTotals)
{
    EmotionInitMap(mapCodes, mapTotals);
}

QV_EXPORT_CXX void StatSMap(std::map<stKey, int>& mapCodes, const char* sTagged) { EmotionStatSMap(mapCodes, sTagged); }

QV_EXPORT_CXX void change(char* sText)
{
    if (!sText) return;
    // No byte of a longer UTF-8 character is a letter, but the second byte
    // of a GBK or Big5 pair may be one (說 is D5 66): it stays.
    const bool bPairs = !IsValidUtf8(sText, strlen(sText));
    for (char* p = sText; *p; p += bPairs ? GBKCharLength(p) : 1)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

QV_EXPORT_CXX bool IsFileExist(int nKind)
{
    const char* sName = nKind == 0 ? "userdict.txt" : nKind == 1 ? "userdictutf8.txt" : nullptr;
    return sName && access(sName, F_OK) == 0;
}
