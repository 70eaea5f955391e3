/*
 * CoinageSpot: new words (words the dictionaries do not know) of Chinese
 * texts and text files.
 *
 * A host starts the library on a folder holding its "Data" folder, asks for
 * the new words of a text, of a text file, or of a batch of texts and files
 * fed over several calls, may add a batch's new words to the user
 * dictionary, and stops the library.
 *
 * Encodings: texts and file names are passed in the encoding code given to
 * CGS_Init (0 GBK; 1 UTF-8; 2 Big5; 3 the variant GBK table; 4 UTF-8
 * through the variant table; -1 detected per text) and lists come back in it
 * (under -1, in UTF-8).
 *
 * Lists: nMaxKeyLimit is the most new words listed, -1 for all; nFormat 0
 * plain text, 1 JSON, 2 CSV.
 *
 * Strings returned by the library belong to it; the host never frees them.
 * They stay valid for at least the next 10,000 strings the library returns,
 * and at most until CGS_Exit. Before CGS_Init, after a failed start and
 * after CGS_Exit, every call answers 0 or "".
 *
 * Threads: CGS_GetNewWords and CGS_GetFileNewWords may run in several
 * threads at once. The batch calls work on one engine: a host runs one batch
 * at a time, from one thread. Start and stop are made once, by one thread,
 * before and after every other call.
 */
#ifndef COINAGESPOT_H
#define COINAGESPOT_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts the library on sFolder (its "Data" subfolder holds the tables; null
 * or empty: the working folder) with the host's encoding code.
 * Returns 1 when running (also when already running: nothing changes then),
 * 0 on failure (CGS_GetLastErrorMsg tells why).
 */
int CGS_Init(const char* sFolder, int nEncode);

/*
 * Stops the library; calls in flight in other threads finish first. True
 * when it was running and is now stopped, false when it was not running.
 */
bool CGS_Exit(void);

/*
 * The last error text: UTF-8 under encoding code 1, GBK otherwise. The text
 * belongs to the calling thread and stays valid until its next call of this
 * function. Never null; "" when nothing failed.
 */
const char* CGS_GetLastErrorMsg(void);

/* The new words of sText in the asked form; "" for a null or empty text. */
const char* CGS_GetNewWords(const char* sText, int nMaxKeyLimit, int nFormat);

/*
 * The new words of the whole text file sFilename; "" when it cannot be read
 * (a line in the library's error file names it).
 */
const char* CGS_GetFileNewWords(const char* sFilename, int nMaxKeyLimit, int nFormat);

/*
 * Opens a new batch, discarding everything fed before. Returns 1, 0 before
 * the start.
 */
int CGS_Batch_Start(void);

/*
 * Feeds a text file into the batch. Returns its size in bytes, 0 when it
 * cannot be read or before the start, -1 when the batch could not take all
 * of it (a batch holds at most 30 million words).
 */
long CGS_Batch_AddFile(const char* sFilename);

/* Feeds a text into the batch. Non-zero when taken, 0 before the start. */
long CGS_Batch_AddMem(const char* sText);

/* Closes the batch (texts fed later still join it). Returns 1, 0 before the start. */
int CGS_Batch_Complete(void);

/*
 * Every new word of the batch, ranked over everything fed since
 * CGS_Batch_Start, in the asked form. Reading changes nothing.
 */
const char* CGS_Batch_GetResult(int nFormat);

/*
 * Adds the batch's new words to the user dictionary ("word tag"; a new word
 * holding a blank is left out) and saves it as "UserDict.pdat" in the data
 * folder. Returns the number of new words of the batch, 0 before the start.
 */
int CGS_Result2UserDict(void);

#ifdef __cplusplus
}
#endif

#endif
