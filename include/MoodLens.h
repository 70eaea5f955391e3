/*
 * MoodLens: sentiment scoring of Chinese texts towards object words.
 *
 * Words get their roles from the tags of the segmenter's dictionaries: a
 * number is a sentiment weight (2, -1.5), "Neg" negates the next weighted
 * word, "Object" marks a target object, "RemSent" hides the clue of its
 * sentence unless an object follows it. "Tran" and "RemWord" tags, and the
 * word-removal list of a configuration file, change nothing. The data
 * folder the library ships (share/QVText/moodlens) holds a field dictionary
 * of about 3,000 weighted review words and the common negation words.
 *
 * Encodings: the code given to ST_Init. 0, 5 (texts passed unconverted)
 * and any code outside -1 to 5: GBK; 1 and 4 UTF-8; 2 Big5; 3 the variant
 * GBK table; -1 each text's encoding detected, results in UTF-8. Texts,
 * words, dictionary files and configuration files are in that encoding;
 * results come back in it. File and folder names are used as given, or in
 * their GBK form when only that exists.
 *
 * Strings returned by the library belong to it; the host never frees them.
 * A returned string stays valid until at least 10,000 further strings have
 * been returned, or until ST_Exit.
 *
 * Threads: scoring calls (ST_GetSentimentPoint, ST_GetSentencePoint) may run
 * on many threads at once. The object calls (ST_GetOneObjectResult,
 * ST_GetMultiObjectResult) add their words to the segmenter's one user
 * dictionary for the length of the call: they run one at a time, and a
 * scoring call made meanwhile may see their words. ST_Exit waits for the
 * calls in flight; later calls answer as before ST_Init ("" or 0).
 *
 * The library also exports the C++ objects g_sentiment and g_pSentiCodeTrans
 * for hosts built with the library's own sources; plain hosts need only the
 * functions below.
 */
#ifndef MOODLENS_H
#define MOODLENS_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts the library on sDataPath's "Data" folder (null or empty: the
 * working folder's) with the encoding code nEncodeType.
 * Returns 1 when ready; 0 when the segmenter or the code translator of codes
 * 1 to 5 (or the detection model of -1) cannot be loaded: nothing stays
 * started and ST_GetLastErrorMsg tells why. A second call with the same
 * folder and code returns 1 and changes nothing; with another folder or
 * code it returns 0 and changes nothing.
 */
int ST_Init(const char* sDataPath, int nEncodeType);

/*
 * The result XML ("QVSentiment-Result") of a title and a content towards one
 * object word: the title is scored as one sentence, the content sentence by
 * sentence (cut at . ! ? ; 。！？； and the ellipsis; curly quotes dropped);
 * a sentence counts when it names the object. Returns "" when no sentence
 * names the object (or before ST_Init); never null. Null texts read as "".
 * Results in the host encoding; the XML declaration names it.
 */
const char* ST_GetOneObjectResult(const char* sTitle, const char* sContent, const char* sObject);

/*
 * The same for the objects of a configuration file (root
 * "QVSentiment-Config"; its brand words are the objects, its word set the
 * negation words, its sentence-removal list the "RemSent" words; a brand
 * word that another list names too stays an object). The path in the host
 * encoding. Returns "" when the file cannot be read or no object is found;
 * never null.
 */
const char* ST_GetMultiObjectResult(const char* sTitle, const char* sContent, const char* sConfigFile);

/*
 * Imports two dictionary files of "word tag" lines into the field
 * dictionary: the first replacing it, the second joining the first. Returns
 * the lines taken from both; 0 and nothing read when bImport is false or
 * before ST_Init. The field dictionary is saved under the data folder and
 * loaded at the next start.
 */
int ST_SentiDictIO(const char* sFirstFile, const char* sSecondFile, bool bImport);

/*
 * Imports one dictionary file of "word tag" lines into the field
 * dictionary; non-zero nOverwrite rebuilds it from this file alone. Returns
 * the lines taken; 0 when the file cannot be read or before ST_Init.
 */
int ST_ImportUserDict(const char* sFile, int nOverwrite);

/*
 * The polarity of the whole text scored as one sentence (not cut, so a
 * negation word reaches across a full stop): (n + p) / (p - n) with p the
 * sum of the positive weights and n that of the others; from -1 to 1, 0
 * when the text holds no weight (and for a null text or before ST_Init).
 */
double ST_GetSentimentPoint(const char* sText);

/*
 * The whole-text result XML: polarity, positive and negative points, and
 * the text with its marked-up words as "contentsentenceclue". "" before
 * ST_Init; never null.
 */
const char* ST_GetSentencePoint(const char* sText);

/*
 * Scores every .txt file (any case) of the folder and its sub-folders and
 * writes the ranking, most negative first, as "SentimentRankResult.xls"
 * (UTF-8 comma-separated text) into the folder; prints progress on the
 * standard output. Returns the report's path; null when it cannot be
 * written (or before ST_Init).
 */
const char* ST_ProcesDir(const char* sFolder);

/*
 * The last error text: UTF-8 for codes 1, 4 and -1, else GBK; "" when none.
 * May be called at any time.
 */
const char* ST_GetLastErrorMsg(void);

/*
 * Stops the library and frees every string it returned. Always 1.
 */
int ST_Exit(void);

#ifdef __cplusplus
}
#endif

#endif
