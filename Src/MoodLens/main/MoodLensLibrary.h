#ifndef QV_MOODLENS_MOODLENSLIBRARY_H
#define QV_MOODLENS_MOODLENSLIBRARY_H

// The sentiment library's work behind its ST_ functions. Every call holds
// the library's life lock shared, start-up and stop hold it alone, so
// MoodLensExit waits for the calls in flight and later calls answer as
// before start-up ("" or 0).

#include <string>

class CCodeTran;
class Sentiment;

// The exported engine and translator (MoodLens.cpp).
extern Sentiment* g_sentiment;
extern CCodeTran* g_pSentiCodeTrans;

int MoodLensInit(const char* sFolder, int nEncodeType);
int MoodLensExit();
const char* MoodLensOneObjectResult(const char* sTitle, const char* sContent, const char* sObject);
const char* MoodLensMultiObjectResult(const char* sTitle, const char* sContent, const char* sConfigFile);
int MoodLensSentiDictIO(const char* sFirst, const char* sSecond, bool bImport);
int MoodLensImportUserDict(const char* sFile, int nOverwrite);
const char* MoodLensLastErrorMsg();
double MoodLensSentimentPoint(const char* sText);
const char* MoodLensSentencePoint(const char* sText);
const char* MoodLensProcesDir(const char* sFolder);

// The ranking report of the .txt files under sFolder (RankReport.cpp):
// writes "SentimentRankResult.xls" into it and returns its path; false when
// the report cannot be written.
bool WriteRankReport(const Sentiment& engine, const char* sFolder, std::string& sReportPath);

#endif
