/*
 * QVSentimentAnalysis: emotion counting of Chinese texts and text files.
 *
 * A host starts the library on a folder holding its "Data" folder, counts
 * the emotion words of texts or files, and stops the library. Each count is
 * seven lines, each "EMOTION_<class>/<count>\n", in this order: HAPPY
 * (codes PA, PE), GOOD (PD, PH, PG, PB, PK), ANGER (NA), SORROW (NB, NJ,
 * NH, PF), FEAR (NI, NC, NG), EVIL (NE, ND, NN, NK, NL), SURPRISE (PC). A
 * word counts for the code made of the first two letters of its tag; which
 * words carry which code is data of the folder (its field dictionary).
 * The folder's Configure.xml must keep the tag delimiter "/" and a word
 * boundary that begins with a blank.
 *
 * Counting selects tag set 2 in the library's own segmenter, for every later
 * call of the library.
 *
 * Encodings: texts and file names are passed in the encoding code given to
 * QVST_Init (0 GBK; 1 UTF-8; 2 Big5; 3 the variant GBK table; 4 UTF-8
 * through the variant table; -1 detected per text); results are ASCII.
 *
 * Threads: QVST_GetParagraphSent and QVST_GetFileSent may run in several
 * threads at once. The E variants share one result text
 * (g_sSentiAnalysisResult): a host makes E calls from one thread at a time.
 * Start and stop are made once, by one thread, before and after every other
 * call.
 */
#ifndef QVSENTIMENTANALYSIS_H
#define QVSENTIMENTANALYSIS_H

#include <stdbool.h>

/* Bytes a result buffer of QVST_GetParagraphSent and QVST_GetFileSent must
   hold: the longest result (counts stop at INT_MAX) and its NUL. */
#define QVST_RESULT_BYTES 177

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts the library on sFolder (its "Data" subfolder holds the tables; null
 * or empty: the working folder) with the host's encoding code.
 * Returns 1 when running (also when already running: nothing changes then),
 * 0 on failure (QVST_GetLastErrorMsg tells why).
 */
int QVST_Init(const char* sFolder, int nEncode);

/* Stops the library; calls in flight in other threads finish first. */
void QVST_Exits(void);

/*
 * The last error text: UTF-8 under encoding code 1, GBK otherwise. The text
 * belongs to the calling thread and stays valid until its next call of this
 * function. Never null; "" when nothing failed.
 */
const char* QVST_GetLastErrorMsg(void);

/*
 * Imports a field dictionary of "word tag" lines (a phrase with blanks in
 * square brackets; a tag such as "PA" makes the word count for that code);
 * bOverwrite replaces the entries held before. Saved into the Data folder.
 * Returns the number of entries taken, 0 on failure or before the start.
 */
int QVST_ImportUserDict(const char* sFilename, bool bOverwrite);

/*
 * Counts the emotion words of sText into sResult, which must hold
 * QVST_RESULT_BYTES bytes (the library cannot check its size).
 * Returns true with the seven lines in sResult; false, with sResult holding
 * "", for a null or empty text, a null buffer, or before the start.
 */
bool QVST_GetParagraphSent(const char* sText, char* sResult);

/*
 * Counts the emotion words of the whole text file sFilename (the name is
 * used as given) into sResult, as QVST_GetParagraphSent; lines longer than
 * 10,240 bytes are read in pieces cut on character boundaries.
 * False, with sResult holding "", for a null or empty name, a file that
 * cannot be opened (QVST_GetLastErrorMsg: "Failed to read file " and the
 * name), or before the start.
 */
bool QVST_GetFileSent(const char* sFilename, char* sResult);

/*
 * QVST_GetParagraphSent and QVST_GetFileSent into the library's own result
 * text, which is returned: "" on failure. The text stays valid until the
 * next E call from any thread.
 */
const char* QVST_GetParagraphSentE(const char* sText);
const char* QVST_GetFileSentE(const char* sFilename);

#ifdef __cplusplus
}

#include <map>
#include <string>

/*
 * For C++ hosts: the counting tables and helpers behind the calls above.
 * stKey is one emotion code with its count; keys are ordered by code alone.
 */
struct stKey {
    std::string code;
    mutable int count = 0;
};
bool operator<(const stKey& a, const stKey& b);

/* Puts the 21 codes (count 0, with their class index) and the 7 class
   totals (0) into the tables; entries already present stay. */
void QVST_InitMap(std::map<stKey, int>& mapCodes, std::map<int, int>& mapTotals);
/* Adds the emotion tags of a tagged text ("word/tag  word/tag") to the
   counts. A word's tag follows its last "/" (a word such as an address may
   hold "/" itself); a one-letter tag never counts; counts stop at INT_MAX. */
void StatSMap(std::map<stKey, int>& mapCodes, const char* sTagged);
/* ASCII lower-case letters of sText to capitals, in place; null is ignored.
   A text that is no UTF-8 is read as GBK or Big5 pairs, whose second byte
   (which may be a letter) stays. */
void change(char* sText);
/* nKind 0: whether "userdict.txt" exists in the working folder; 1:
   "userdictutf8.txt"; any other kind: false. */
bool IsFileExist(int nKind);
/* The result of the last E call. */
extern std::string g_sSentiAnalysisResult;
#endif

#endif
