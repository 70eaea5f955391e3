/*
 * PageDistill: document extraction from Chinese texts.
 *
 * A host starts the library on a folder holding its "Data" folder (the
 * segmenter's tables and the country detector's "location.*"), extracts the
 * items of a text into numbered slots of a result handle (place names,
 * their countries and provinces, the words of user tags, the text without
 * its markup, a summary and the other kinds the keyword finder collects)
 * with a sentiment score, reads the slots, releases the handle, and stops
 * the library. It also scores a text's sentiment in one call and rebuilds
 * the sentiment dictionary the score comes from.
 *
 * Slots: 0 to 12 are fixed kinds (1 place names, each followed by "#"; 6
 * their countries and 7 their provinces, joined by "#"; 8 the summary; 11
 * the text without its HTML markup), then one slot per user tag in the
 * order of the tag list. Slots 6, 7 and 11 are filled only when the
 * function mask is non-zero; bit 0x2000 asks for the sentiment score, bit
 * 0x800 with the summary flag for the summary.
 *
 * Encodings: texts, entries and file names are passed in the encoding code
 * given to PG_Init (0 GBK; 1 UTF-8; 2 Big5; 3 the variant GBK table; 4
 * UTF-8 through the variant table; -1 detected per text) and slots come
 * back in it, each cut to at most 599 bytes on a character boundary (slot
 * 11 may be longer: it is the whole text without markup). Under -1 the
 * slots come back in GBK, but slot 11, which is the text as given, and
 * user words, black lists and dictionary files are GBK.
 *
 * Strings returned by PG_GetResult belong to the handle and stay valid until
 * PG_ReleaseHandle. Before PG_Init, after a failed start and after PG_Exit,
 * calls answer null, 0 or "".
 *
 * Threads: PG_ParseDocE and PG_ComputeSentimentDoc may run in several
 * threads at once; a handle is used by one thread at a time. Start and stop
 * are made once, by one thread, before and after every other call.
 */
#ifndef PAGEDISTILL_H
#define PAGEDISTILL_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts the country detector and the segmenter on sFolder (null or empty:
 * the working folder) with the host's encoding code.
 * Returns 1 when running (also when already running: nothing changes then),
 * 0 on failure: nothing stays loaded and PG_GetLastErrorMsg tells why (also
 * when a "location.*" file of the Data folder is missing).
 */
int PG_Init(const char* sFolder, int nEncode);

/* Stops the library; calls in flight in other threads finish first. */
void PG_Exit(void);

/*
 * The last error text: UTF-8 under encoding code 1, GBK otherwise. The text
 * belongs to the calling thread and stays valid until its next call of this
 * function. Never null; "" when nothing failed.
 */
const char* PG_GetLastErrorMsg(void);

/*
 * Extracts the items of sText into a new result handle. sUserDefPos: tags
 * joined by "#" whose words each get a slot (null or "": none);
 * bSummaryNeeded with mask bit 0x800: a summary of at most 400 characters
 * in slot 8; nFuncRequired: the function mask.
 * Returns the handle, to be released with PG_ReleaseHandle; null for a null
 * text or before the start.
 */
void* PG_ParseDocE(const char* sText, const char* sUserDefPos, bool bSummaryNeeded, unsigned int nFuncRequired);

/*
 * The text of slot nType of the handle ("" when empty); null for a null
 * handle or a slot outside 0 to 12 + the number of user tags.
 */
const char* PG_GetResult(void* hHandle, int nType);

/*
 * The handle's sentiment score (0 without mask bit 0x2000 or for a null
 * handle): the summed weights of the sentiment words, times 200, divided by
 * the text's word positions. A Chinese text scores -100 to 100 and a
 * non-zero sum never scores 0; an English text's quotient is neither
 * bounded nor raised from 0.
 */
int PG_GetSentimentScore(void* hHandle);

/* Releases the handle with its slots; a null handle is ignored. */
void PG_ReleaseHandle(void* hHandle);

/* The sentiment score of sText in one call; 0 before the start. */
int PG_ComputeSentimentDoc(const char* sText);

/*
 * Rebuilds the sentiment dictionary and weights from a word list of "word
 * weight" lines (weight a signed integer), saves "sentiment.pdat" and
 * "sentiment.ung" into the Data folder (loaded at later starts when its
 * Configure.xml switches Sentiment on) and uses them at once.
 * Returns the number of words read; 0 when the file cannot be read or the
 * tables cannot be saved (PG_GetLastErrorMsg tells why; the tables in use
 * and the files stay), or before the start. Leaves the word list's export
 * and log files beside it. Extractions running meanwhile keep the old
 * weights; they are freed once no extraction reads them.
 */
int PG_ImportSentimentDict(const char* sFilename);

/*
 * Imports a field dictionary of "word tag" lines (a phrase with blanks in
 * square brackets); bOverwrite replaces the entries held before. Returns the
 * number of entries taken, 0 on failure or before the start.
 */
int PG_ImportUserDict(const char* sFilename, bool bOverwrite);

/*
 * The keyword black list: the first token of each line of sFilename;
 * sPOSBlacklist (null: kept) lists tags joined by "#". The list replaces the
 * one of the data folder ("KeyBlackList.pdat"). Returns the number of
 * words, 0 on failure.
 */
int PG_ImportKeyBlackList(const char* sFilename, const char* sPOSBlacklist);

/*
 * Adds a user word, "word" or "word tag". Returns 1 added, 2 already present
 * (tag replaced), -1 for an empty entry, 0 before the start.
 */
int PG_AddUserWord(const char* sEntry);

/* Discards every user word held in memory. Returns 0. */
int PG_CleanUserWord(void);

/*
 * Saves the user words as "UserDict.pdat" in the data folder. Returns 1, or
 * 0 when there are none, the save failed or before the start.
 */
int PG_SaveTheUsrDic(void);

/* Removes a user word; its handle, -1 when it is none or before the start. */
int PG_DelUsrWord(const char* sWord);

#ifdef __cplusplus
}

/*
 * For hosts built with the library's own sources: fills slots 6 and 7 of an
 * extraction record from the places of its slot 1. Always true.
 */
struct _tPageSiftData;
bool GetCountryProvince(_tPageSiftData* pData);
#endif

#endif
