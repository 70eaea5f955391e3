/*
 * libQVClassifier: classifies documents by weighted keyword rules read from
 * an XML rule file.
 *
 * Call order: classifier_init once; then any number of classifier_exec,
 * classifier_execFile, classifier_detail and classifier_setsimthresh;
 * classifier_exit once (a new classifier_init may follow). Calls are
 * serialised inside the library: a call made while another runs waits for
 * it, and classifier_exit waits for calls in flight.
 *
 * Texts are NUL-terminated. They go in and come out in the encoding chosen
 * by classifier_init: 1, 4 and 5 UTF-8, 2 Big5, 3 the variant GBK table,
 * any other code GBK. The rule file itself is always GBK.
 *
 * Returned texts belong to the library: never free them. They stay valid
 * until classifier_exit, but once more than 20,000 are held the oldest
 * 10,000 are freed, so copy a text you keep for long.
 */
#ifndef QV_CLASSIFIER_H
#define QV_CLASSIFIER_H

#include <stdbool.h>

#ifdef __cplusplus
#include <string>

/* A document with fields, for C++ hosts built with the same standard
 * library as this one. All five texts are in the host's encoding. */
struct _stDoc {
    std::string sTitle;
    std::string sContent;
    std::string sAuthor;
    std::string sBoard;
    std::string sDataType;
};
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Loads the rule file sRuleFile (a GBK XML file; the name in the host's
 * encoding or in GBK) with the data folder sDataPath (null or "": the
 * working folder). nEncoding 1 to 5 loads the code tables under
 * sDataPath/Data. A trained-class list is read from
 * sDataPath/DataFile/data_Class.txt when that file exists. A second call
 * without classifier_exit first drops the rules loaded before.
 * Returns true when ready; false when the code tables do not load or the
 * rule file is missing or invalid ("Cannot open  file <name>" in the last
 * error; the loader's precise reason is in the day's error file). After a
 * failure no rules are loaded.
 */
bool classifier_init(const char *sRuleFile, const char *sDataPath, int nEncoding);

/*
 * Classifies a title and a content (null reads as ""). nResultType 0: each
 * class name followed by a tab; 1: each class name, a blank, its score with
 * four decimals and a tab; any other value: "". Best class first.
 * Returns a library-owned text; "" before classifier_init or after exit.
 */
const char *classifier_exec(const char *sTitle, const char *sContent, int nResultType);

/*
 * Classifies the content of the file sFileName (its name in the host's
 * encoding or in GBK; its text in the host's encoding) with the name as
 * title. Returns the text of classifier_exec, or null when the file gives
 * no text ("Failed read file <name>" in the last error), before
 * classifier_init or after exit.
 */
const char *classifier_execFile(const char *sFileName, int nResultType);

/*
 * Why the last classified document got the class sClassName (compared
 * bytewise): for each matched rule of the class a line "RULE<id>:", a line
 * "SUBRULE<n>: " with the words found and their counts (word, blank, count,
 * tab) or the matched author, board or data type with its label, and
 * "Sim: <value>" for rules of an effect value below 1. Lines end with a
 * line feed. Returns a library-owned text; "" for a class without matched
 * rules, before classifier_init or after exit.
 */
const char *classifier_detail(const char *sClassName);

/*
 * Sets the similarity that counts as a full match for every loaded rule
 * when fThresh is above 0; otherwise, or before classifier_init, nothing.
 */
void classifier_setsimthresh(float fThresh);

/*
 * The last error text: UTF-8 when classifier_init was given 1, GBK
 * otherwise. Library-owned, never null; each call returns its own copy,
 * which stays valid for at least the next 10,000 calls of this function
 * and at most until classifier_exit.
 */
const char *classifier_GetLastErrorMsg(void);

/* Releases rules, code tables and every text returned so far. */
void classifier_exit(void);

#ifdef __cplusplus
}

/*
 * classifier_exec on a document with fields: rules on AUTHOR, BOARD and
 * DATATYPE compare their words with sAuthor, sBoard and sDataType. The
 * record is left as it was. Returns as classifier_exec.
 */
extern "C" const char *classifier_exec1(_stDoc *pDoc, int nResultType);
#endif

#endif
