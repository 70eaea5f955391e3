#ifndef QV_MORVALE_KALPE_API_H
#define QV_MORVALE_KALPE_API_H

// The segmenter's flat interface, internal to every library that carries
// it. Texts, words and file names arrive in the encoding chosen at
// KALPE_Init (0 GBK, 1..4 a code translation, -1 detected per text).
// Returned strings and arrays are owned by the library (g_pBufManager) and
// stay valid for at least the next 10,000 returned strings or until
// KALPE_Exit. Before KALPE_Init and after KALPE_Exit every call answers its
// not-started value (0, -1, null or an empty string, as noted).

#include "MORVALE/System/SegGlobal.h"

extern "C" {

// ---- start-up ----
// sInitDirPath: the folder holding "Data" (null or empty: the working
// folder). 1 when active on return, also when already active (only the
// encoding code is then taken); 0 on failure (see the last error).
int KALPE_Init(const char* sInitDirPath, int encode);
// 1 when the segmenter was active and has been stopped; 0 otherwise. Safe
// while other threads are inside calls: a call that has started finishes on
// live tables, a call that starts after the stop began answers as before
// KALPE_Init, and KALPE_Exit returns after the last call in flight. Strings
// and arrays returned before it are freed with the store.
int KALPE_Exit();

// ---- segmentation (each call on a worker of the pool) ----
const char* KALPE_GetLastErrorMsg();
// The tagged text; "" when not started.
const char* KALPE_ParagraphProcess(const char* sParagraph, int bPOStagged);
// The records, their count through pResultCount; null and 0 when not started.
result_t* KALPE_ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict);
// Two steps on the main engine, from one thread at a time: the word count,
// then the records into the caller's array of exactly that many.
int KALPE_GetParagraphProcessAWordCount(const char* sParagraph);
void KALPE_ParagraphProcessAW(int nCount, result_t* result);
// Kilobytes per second; 0 on failure or when not started.
double KALPE_FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged);
// Tag set 0..3 of every engine; always 0.
int KALPE_SetPOSmap(int nPOSmap);
double KALPE_GetUniProb(const char* sWord);
// The text's dictionary words separated by blanks (one after the last);
// "" for a text that is one word; null when not started.
const char* KALPE_FinerSegment(const char* sLineO);
// The English base form (first capital lowered); null when not started.
const char* KALPE_GetEngWordOrign(const char* sWord);
// JSON array of {"text", "begin", "end", "pos"} with character offsets;
// "" when not started.
const char* KALPE_Tokenizer4IR(const char* sLine, bool bFineSegment);

// ---- user and field dictionaries, word queries ----
// "word" or "word tag": 1 added, 2 already present (tag replaced), 1 also
// when refused as too long; -1 for an empty text; 0 when not started.
int KALPE_AddUserWord(const char* sWord);
// The deleted word's handle; -1 when it is no user word, when there is no
// user dictionary or when not started.
int KALPE_DelUsrWord(const char* sWord);
int KALPE_CleanUserWord();
// 1 saved as "UserDict.pdat"; 0 when not saved (the dictionary stays).
int KALPE_SaveTheUsrDic();
// Field dictionary from a text file (one "word tag" or "[words] tag" per
// line); the number of entries taken from the file, 0 on failure.
unsigned int KALPE_ImportUserDict(const char* sFilenameO, bool bOverwite);
// The tag blacklist (when given) and the keyword blacklist from the first
// token of each line; the number of words, 0 on failure or without a file.
unsigned int KALPE_ImportKeyBlackList(const char* sFilenameO, const char* sPOSBlacklist);
// bAnsiCode: the word is GBK already.
int KALPE_IsUserWord(const char* sWordO, bool bAnsiCode);
int KALPE_IsWord(const char* sWordO);
// "/tag/frequency#" per tag of the word; "" when it has none, null when not
// started.
const char* KALPE_GetWordPOS(const char* sWordO);

}  // extern "C"

// A user-dictionary entry that is GBK already (words the segmenter found
// itself): KALPE_AddUserWord without the caller's encoding conversion.
int AddUserWordGBK(const char* sEntry);

#endif
