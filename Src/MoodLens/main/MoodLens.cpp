// The sentiment library's C interface; the work is in MoodLensLibrary.cpp.
// This file holds the exported objects and functions only.

#include "MoodLens.h"

#include "MoodLens/class/Sentiment.h"
#include "MoodLens/main/MoodLensLibrary.h"
#include "Utility/CodeTran.h"
#include "Utility/Export.h"

// Doubles as the started flag: MoodLensInit sets it once the engine's parts have loaded, and calls
// answer as stopped while it is null.
__attribute__((visibility("default"))) Sentiment* g_sentiment = nullptr;
// Stays null unless the encoding is 1 to 5; MoodLensExit deletes it.
__attribute__((visibility("default"))) CCodeTran* g_pSentiCodeTrans = nullptr;

QV_EXPORT int ST_Init(const char* sDataPath, int nEncodeType) { return MoodLensInit(sDataPath, nEncodeType); }

QV_EXPORT int ST_Exit() { return MoodLensExit(); }

// The text returned for a match belongs to the library's buffer store, so the caller must not free
// it, nor use it after ST_Exit.
QV_EXPORT const char* ST_GetOneObjectResult(const char* sTitle, const char* sContent, const char* sObject)
{
    return MoodLensOneObjectResult(sTitle, sContent, sObject);
}

QV_EXPORT const char* ST_GetMultiObjectResult(const char* sTitle, const char* sContent, const char* sConfigFile)
{
    return MoodLensMultiObjectResult(sTitle, sContent, sConfigFile);
}

// With bImport false nothing is read and the result is 0.
QV_EXPORT int ST_SentiDictIO(const char* sFirstFile, const char* sSecondFile, bool bImport)
{
    return MoodLensSentiDictIO(sFirstFile, sSecondFile, bImport);
}

// Also answers without a running engine, so a failed ST_Init can be explained.
QV_EXPORT const char* ST_GetLastErrorMsg() { return MoodLensLastErrorMsg(); }

QV_EXPORT int ST_ImportUserDict(const char* sFile, int nOverwrite) { return MoodLensImportUserDict(sFile, nOverwrite); }

QV_EXPORT double ST_GetSentimentPoint(const char* sText) { return MoodLensSentimentPoint(sText); }

QV_EXPORT const char* ST_GetSentencePoint(const char* sText) { return MoodLensSentencePoint(sText); }

QV_EXPORT const char* ST_ProcesDir(const char* sFolder) { return MoodLensProcesDir(sFolder); }
