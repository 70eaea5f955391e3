/*
 * QVCluster: clustering of a stream of Chinese documents.
 *
 * A host initialises the library with a data folder and an encoding code,
 * adds documents one by one (texts with a signature, or text files), asks
 * at any time for the latest clustering of everything added so far (an XML
 * text or a result file, optionally with each cluster's files copied into a
 * folder of its own), clears the added documents, and shuts the library
 * down. Clusters are seeded by phrases that recur across the documents; each
 * cluster is labelled by its seed phrase and up to nine further phrases of
 * its own documents.
 *
 * Encodings: texts, signatures and file names are passed in the encoding
 * chosen at CLUS_Init and come back in it: code 0 (and any code outside 1 to
 * 5) GBK; 1, 4 and 5 UTF-8; 2 Big5; 3 the variant GBK table.
 *
 * Strings returned by the library belong to it; the host never frees them.
 *
 * Calls are serialised inside the library: the host may call from several
 * threads, each call waits for the one in progress. CLUS_Exit waits for
 * calls in flight; later calls answer as before CLUS_Init.
 *
 * The library also exports the process-wide C++ objects theParserCore,
 * theSecondParserCore, nClusParameter, nDocParameter and sOutputResult for
 * hosts built with the library's own sources; plain hosts need only the
 * functions below.
 */
#ifndef QVCLUSTER_H
#define QVCLUSTER_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Loads the dictionaries from sDataPath's "Data" folder (null or empty: the
 * working folder's) and sets the encoding. A second call releases what the
 * first loaded before loading again.
 * Returns 1 when ready; 0 when a data file ("Dict.pdat", "Dict.wordlist",
 * "stop.ung", "userfilterword.txt", which must not be empty and whose lines
 * end in CR LF) or the code translator of codes 1 to 5 cannot be loaded
 * (nothing stays loaded; CLUS_GetLastErrorMsg tells why);
 * -2 when "CodeTrans.model" cannot be loaded: clustering works, file names
 * are taken as they are, and CLUS_Exit releases the library as usual.
 */
int CLUS_Init(const char* sDataPath, int nEncoding);

/*
 * The most clusters a result holds (nMaxClus) and the most documents listed
 * per cluster (nMaxDoc); both 2000 at start. False, and nothing changed,
 * when either is 0 or less.
 */
bool CLUS_SetParameter(int nMaxClus, int nMaxDoc);

/*
 * Adds one document: sText (NUL-terminated; only its first 10,000 bytes are
 * used, cut at a character boundary) under sSignature, the name or path the
 * result lists for it (kept as given). A signature that names a file lets
 * the result copy that file into the cluster folders.
 * False for a null text or signature, or before CLUS_Init.
 */
bool CLUS_AddContent(const char* sText, const char* sSignature);

/*
 * Adds a text file; its signature is the file name in the encoding of the
 * host's texts (UTF-8 for codes 1, 4 and 5, Big5 for 2, the variant GBK for
 * 3, else GBK). False for a null name, or a file that is missing, unreadable
 * or empty: nothing is added then.
 */
bool CLUS_AddFile(const char* sFilename);

/*
 * Clusters every document added since CLUS_Init or CLUS_CleanData and
 * returns the result XML (root "QVCluster-Result"; its declaration names
 * the encoding of the text). With sFolder neither null nor empty, one
 * folder per cluster ("DocCount-<n>-<label>") is made under sFolder and the
 * documents' files are copied into it; copies that fail leave lines in the
 * error file only.
 * The text stays valid until the next CLUS_GetLatestResultE,
 * CLUS_GetLatestResult or CLUS_Exit. Never null.
 */
const char* CLUS_GetLatestResultE(const char* sFolder);

/*
 * Builds the result as CLUS_GetLatestResultE (cluster folders included) and
 * writes its text to sResultFile. False when the file name is null or empty
 * or the file cannot be written.
 */
bool CLUS_GetLatestResult(const char* sResultFile, const char* sFolder);

/* Forgets every added document and result; parameters and dictionaries stay. */
void CLUS_CleanData(void);

/* Releases everything CLUS_Init loaded. Does nothing before CLUS_Init. */
void CLUS_Exit(void);

/*
 * The last error text: UTF-8 when the encoding code in force is 1, else GBK.
 * Owned by the library; valid until at least 10,000 further strings have been
 * returned. Never null.
 */
const char* CLUS_GetLastErrorMsg(void);

#ifdef __cplusplus
}
#endif

#endif
