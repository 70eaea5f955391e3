/*
 * TermSweepAPI: finds sensitive terms in Chinese texts, files and folder
 * trees.
 *
 * A host starts the scanner once on a folder (QS_Init), imports term files
 * into keyword sets through scanner instances (QS_NewInstance,
 * QS_ImportUserDict), scans texts, files and folders, reads statistics, and
 * stops it (QS_Exit). Instance 0, on keyword set 0, exists as soon as
 * QS_Init has succeeded; instances made on the same filter index share one
 * keyword set, so an import through one is seen by all.
 *
 * A term file holds one term a line: "keyword class weight pinyin-flag",
 * separated by blanks; a positive weight marks an illegal class, a negative
 * one a legal class. A keyword holding "+" is an AND/NOT rule ("+" between
 * AND groups, "-" before NOT words, ";" between alternatives).
 *
 * Encodings: texts are passed, and come back, in the encoding chosen at
 * QS_Init: code 0 (and any code outside 1 to 5) GBK; 1, 4 and 5 UTF-8;
 * 2 Big5; 3 the variant GBK table. File and folder names are taken as given
 * when such a file exists, else as UTF-8 converted to GBK. Tables the
 * scanner writes for people (statistics, merged results, filter outputs)
 * are GBK text with tab-separated columns despite their ".xls" names.
 *
 * Handles: an int from QS_NewInstance; a deleted handle stays invalid and
 * is never reused. Calls on an invalid handle, or before QS_Init, return
 * 0 or NULL and QS_GetLastErrorMsg says "TermSweeper not init!".
 *
 * Returned strings belong to the library; the host never frees them. A text
 * of a scan stays valid until the same thread's next call on the same
 * handle or the handle's deletion, so several threads may scan on one
 * handle. A folder scan or deciphering run is one at a time per process.
 *
 * File scans read only the first 9,216 bytes of each file's extracted text
 * and refuse files over 100,000,000 bytes. Enciphered result files are
 * obfuscated with a fixed-key XOR, not encrypted: anyone holding one known
 * record can recover the key.
 *
 * QS_Exit waits for calls in flight; later calls answer as before QS_Init.
 */
#ifndef TERMSWEEPAPI_H
#define TERMSWEEPAPI_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts the scanner on sInitDirPath's "Data" folder (NULL or empty: the
 * working folder's) with the encoding code nEncodeType. The segmenter is
 * shared with other parts of the same library: the first start loads it, a
 * later one joins it unchanged. Returns 1 when started, also when already
 * started (nothing changes then); 0 when the segmenter, the code translator
 * of codes 1 to 5 or "CodeTrans.model" cannot be loaded (nothing stays
 * loaded). A data folder without the shape-variant or pinyin tables starts;
 * those rescans then find nothing.
 */
int QS_Init(const char* sInitDirPath, int nEncodeType);

/*
 * The handle of a new instance on keyword set nFilterIndex (loaded from the
 * data folder's "TermSweeper" files when first used; empty without them).
 * -1 when not started or nFilterIndex is negative.
 */
int QS_NewInstance(int nFilterIndex);

/*
 * Deletes the instance; its keyword set stays. 1 done (also for a handle
 * deleted before), 0 for a handle never given. A call running on the handle
 * finishes first.
 */
int QS_DeleteInstance(int handle);

/*
 * Imports the term file sFilenameO (GBK lines under code 0; in the chosen
 * encoding otherwise) into the instance's keyword set, replacing it when
 * bOverwrite, adding pinyin abbreviations when bPinyinAbbrevNeeded. Returns
 * the keywords and rules taken; 0 on failure (the set stays as it was).
 */
int QS_ImportUserDict(const char* sFilenameO, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle);

/* Deletes the file's listed keywords from the set; the number the set knew, 0 on failure. */
int QS_DeleteUserDict(const char* sFilename, int handle);

/* Does nothing; always 0. */
int QS_ExportDict(const char* sFilename, int handle);

/*
 * The illegal classes found in sContent, as "name/count#" each; "" when
 * none; NULL for a bad handle.
 */
const char* QS_Scan(const char* sContent, int handle);

/*
 * The JSON result of sContent (one line: file names, line id, score, the
 * illegal and legal sides with classes, keywords and values, fired rules and
 * detail texts); "" when nothing was found; NULL for a bad handle. nScanMode:
 * 0 the full scan with shape-variant and pinyin rescans; 3 the rescans only;
 * 2 a direct scan of GBK text without conversion or rescans.
 */
const char* QS_ScanDetail(const char* sContent, int nScanMode, int handle);

/*
 * Scans the file sFilename (any format the extractor reads; archives and
 * mails with their members) line by line and writes one JSON record and an
 * empty line per line with a hit into sResultFilename (after a UTF-8
 * byte-order mark under codes 1 to 5; each record XOR-enciphered on its own
 * when bEncript is non-zero). Lines are numbered from 1 within each member.
 * Returns the number of lines of the file's own text; -1 when the file gives
 * no text and holds no member, or the result file cannot be created; 0 for
 * a bad handle.
 */
int QS_ScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode);

/*
 * Class lists (as QS_Scan) of the file's name and text and of each member,
 * one a line; "" for a file without text; NULL for a bad handle.
 */
const char* QS_ScanFile(const char* sFilename, int handle);

/* JSON results (as QS_ScanDetail) of the file's name, text and members, one a line; NULL for a bad handle. */
const char* QS_ScanFileDetail(const char* sFilename, int handle);

/*
 * Writes the instance's statistics report (GBK: time, counts, speeds, then a
 * table of the keywords hit, most hits first) to sResultFile. 1 written, 0
 * on failure or a bad handle.
 */
int QS_ScanStat(const char* sResultFile, int handle);

/*
 * QS_ScanStat, then adds the instance's counts to instance 0's. 1 done
 * (also when the report could not be written), 0 for a bad handle.
 */
int QS_ScanAddStat(const char* sResultFile, int handle);

/*
 * Scans every file under sInputDirPath whose extension is in sFilter
 * (";"-separated, NULL or "": every format the extractor reads) on
 * nThreadCount worker threads, each file with a hit line into sResultPath
 * as "<name>.qs" (same-named files get "<name>.2.qs" and so on; an existing
 * file is never overwritten; a file without one gets none), then merges: "KeyStat.xls" (this scan's
 * statistics) and "Result.xls" (every result, highest score first). With
 * scan_mode other than 0, each worker writes detail texts into one file of
 * its own instead. An empty sInputDirPath resumes the latest unfinished
 * scan into sResultPath: files it finished unchanged are skipped. Returns
 * the number of files walked; 0 when the source cannot be walked, holds no
 * file, or nothing is left to resume; -1 when a worker cannot be started.
 */
int QS_ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount,
               int bEncript, int scan_mode);

/*
 * Writes sPath's "KeyStat.xls" (instance 0's statistics) and "Result.xls"
 * from every plain ".qs" file under sPath. Result files written by the
 * scanner's folder scans into sPath are deleted once read; other files and
 * enciphered ones stay.
 */
void QS_MergeResult(const char* sPath);

/*
 * Deciphers every ".qs" file under sInputDirPath into sResultPath as
 * "<name>.txt", byte for byte the file as written without enciphering.
 * Returns the number of files; 0 when none is found or on failure.
 */
int QS_Decrypt(const char* sInputDirPath, const char* sResultPath);

/*
 * Keeps the rows of a statistics report whose weight is at least fThreshold,
 * sorted by class, weight and hits, and writes them as a table to
 * sResultFilename. Returns the rows written; 0 when the input cannot be read
 * or holds no table head, or the output cannot be written.
 */
int QS_StatResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold);

/*
 * Keeps the "###,file,line,score,keyword,class,text" records of
 * sInputFilename whose score is at least fThreshold, sorted by class and
 * score, and writes them in the same form (with the input's UTF-8
 * byte-order mark, if any). Returns the records written; 0 when the input
 * cannot be read or the output cannot be written.
 */
int QS_ScanResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold);

/*
 * The last error text, UTF-8 under code 1, GBK otherwise; "" when none.
 * Owned by the library: valid until QS_Exit or 10,000 later calls of this
 * function (before QS_Init: until the thread's next call of it).
 */
const char* QS_GetLastErrorMsg(void);

/* Stops the scanner after the calls in flight; safe at any time. */
void QS_Exit(void);

#ifdef __cplusplus
}
#endif

#endif
