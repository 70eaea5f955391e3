#ifndef QV_MORVALE_KALPE_KEYWORD_H
#define QV_MORVALE_KALPE_KEYWORD_H

// The keyword finder's part of the segmenter's flat interface: fingerprints,
// word frequencies, the new-word batch on the main engine, and keyword and
// new-word lists of texts and files. Lists: nFormat 0 text, 1 JSON, 2 CSV;
// nMaxKeyLimit -1 for all. Returned strings are owned by the library.

extern "C" {

// The text's fingerprint; 0 when not started or the text gives no keyword.
unsigned long KALPE_FingerPrint(const char* sLine);

// ---- the new-word batch (main engine, one thread at a time) ----
int KALPE_NWI_Start();
// The file's size in bytes; 0 when it cannot be read, -1 when a line could
// not be taken.
long long KALPE_NWI_AddFile(const char* sFilename);
int KALPE_NWI_AddMem(const char* sText);
int KALPE_NWI_Complete();
const char* KALPE_NWI_GetResult(int nFormat);
const char* KALPE_NWI_GetKeyWordResult(int nMaxKeyLimit, int nFormat);
// Adds the batch's new words as user words (but those holding a blank) and
// saves the user dictionary; the number of new words (also those refused or
// left out as user words).
int KALPE_NWI_Result2UserDict();

// "word/tag/frequency#" by descending frequency, the words as the caller's
// text has them; bStopRemove keeps nouns, verbs, adjectives, numerals and
// words without a dictionary id.
const char* KALPE_WordFreqStat(const char* sText, bool bStopRemove);
// The same of a file's content; the name is taken as given when that file
// exists, else in its GBK form.
const char* KALPE_FileWordFreqStat(const char* sFilenameO, bool bStopRemov);

// ---- keyword and new-word lists (each on a worker) ----
const char* KALPE_GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat);
const char* KALPE_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat);
const char* KALPE_GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat);
const char* KALPE_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat);

}  // extern "C"

#endif
