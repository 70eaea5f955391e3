#ifndef QV_SENTIMENTANALYSIS_EMOTIONCOUNT_H
#define QV_SENTIMENTANALYSIS_EMOTIONCOUNT_H

// Emotion counting: tags the text with tag set 2, counts the tags whose
// first two letters are one of 21 emotion codes and sums them into seven
// classes. The exported C++ names (QVSentimentAnalysis.h) call these.

#include <map>

#include "QVSentimentAnalysis.h"

void EmotionInitMap(std::map<stKey, int>& mapCodes, std::map<int, int>& mapTotals);
void EmotionStatSMap(std::map<stKey, int>& mapCodes, const char* sTagged);

// The seven result lines into sResult (QVST_RESULT_BYTES bytes at least);
// false with sResult "" on failure.
bool EmotionCountText(const char* sText, char* sResult);
bool EmotionCountFile(const char* sFilename, char* sResult);

#endif
