/*
 * TopicPluck: keywords of Chinese texts and text files.
 *
 * A host starts the library on a folder holding its "Data" folder, asks for
 * the ranked keywords of a text, of a text file, or of a batch of texts and
 * files fed over several calls, shapes the ranking with user words and a
 * keyword black list, and stops the library.
 *
 * Encodings: texts, entries and file names are passed in the encoding code
 * given to TopicPluck_Init (0 GBK; 1 UTF-8; 2 Big5; 3 the variant GBK
 * table; 4 UTF-8 through the variant table; -1 detected per text) and
 * lists come back in it (under -1, in UTF-8). Under -1, user words, black
 * lists and dictionary files are GBK.
 *
 * Lists: nMaxKeyLimit is the most keywords listed, -1 for all; nFormat 0
 * plain text ("word/tag/weight/frequency#" items), 1 JSON, 2 CSV.
 *
 * Strings returned by the library belong to it; the host never frees them.
 * They stay valid for at least the next 10,000 strings the library returns,
 * and at most until TopicPluck_Exit. Before TopicPluck_Init, after a failed
 * start and after TopicPluck_Exit, every call answers 0 or "".
 *
 * Threads: TopicPluck_GetKeyWords and TopicPluck_GetFileKeyWords may run in
 * several threads at once. The batch calls work on one engine: a host runs
 * one batch at a time, from one thread. Start and stop are made once, by one
 * thread, before and after every other call.
 */
#ifndef TOPICPLUCK_H
#define TOPICPLUCK_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts the library on sFolder (its "Data" subfolder holds the tables; null
 * or empty: the working folder) with the host's encoding code.
 * Returns 1 when running (also when already running: nothing changes then),
 * 0 on failure (TopicPluck_GetLastErrorMsg tells why).
 */
int TopicPluck_Init(const char* sFolder, int nEncode);

/*
 * Stops the library; calls in flight in other threads finish first. True
 * when it was running and is now stopped, false when it was not running.
 */
bool TopicPluck_Exit(void);

/*
 * The last error text: UTF-8 under encoding code 1, GBK otherwise. The text
 * belongs to the calling thread and stays valid until its next call of this
 * function. Never null; "" when nothing failed.
 */
const char* TopicPluck_GetLastErrorMsg(void);

/*
 * Imports a field dictionary: a text file of "word tag" lines (a phrase with
 * blanks in square brackets). bOverwrite: replace the entries held before
 * instead of adding to them. The file is saved into the data folder.
 * Returns the number of entries taken, 0 on failure or before the start.
 */
int TopicPluck_ImportUserDict(const char* sFilename, bool bOverwrite);

/*
 * The keyword black list: the first token of each line of sFilename is
 * never a keyword; sPOSBlacklist (null: kept as it is) lists tags whose
 * words are never keywords, joined by "#". Saved as "KeyBlackList.pdat" in
 * the data folder, replacing the list found there (the generated folder
 * ships one of common words such as 使用 and 进行; include them in the file
 * to keep them out). Returns the number of words, 0 on failure.
 */
int TopicPluck_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist);

/*
 * Adds a user word, sEntry "word" or "word tag", held in memory until
 * TopicPluck_SaveTheUsrDic. Returns 1 added, 2 already present (tag
 * replaced), -1 for an empty entry, 0 before the start.
 */
int TopicPluck_AddUserWord(const char* sEntry);

/* Discards every user word held in memory. Returns 0. */
int TopicPluck_CleanUserWord(void);

/*
 * Saves the user words as "UserDict.pdat" in the data folder. Returns 1,
 * or 0 when there are none, the save failed (the words stay in memory) or
 * before the start.
 */
int TopicPluck_SaveTheUsrDic(void);

/*
 * Removes a user word. Returns its handle, -1 when it is no user word or
 * before the start.
 */
int TopicPluck_DelUsrWord(const char* sWord);

/*
 * The keywords of sText in the asked form; "" for a null or empty text.
 */
const char* TopicPluck_GetKeyWords(const char* sText, int nMaxKeyLimit, int nFormat);

/*
 * The keywords of the whole text file sFilename; "" when it cannot be read
 * (a line in the library's log names it).
 */
const char* TopicPluck_GetFileKeyWords(const char* sFilename, int nMaxKeyLimit, int nFormat);

/*
 * Opens a new batch, discarding everything fed before. Returns 1, 0 before
 * the start.
 */
int TopicPluck_Batch_Start(void);

/*
 * Feeds a text file into the batch. Returns its size in bytes, 0 when it
 * cannot be read or before the start, -1 when the batch could not take all
 * of it (a batch holds at most 30 million words).
 */
long TopicPluck_Batch_AddFile(const char* sFilename);

/* Feeds a text into the batch. Non-zero when taken, 0 before the start. */
long TopicPluck_Batch_AddMem(const char* sText);

/* Closes the batch (texts fed later still join it). Returns 1, 0 before the start. */
int TopicPluck_Batch_Complete(void);

/*
 * Every keyword of the batch, ranked over everything fed since
 * TopicPluck_Batch_Start: JSON when bJson, plain text otherwise. Reading
 * changes nothing.
 */
const char* TopicPluck_Batch_GetResult(bool bJson);

#ifdef __cplusplus
}
#endif

#endif
