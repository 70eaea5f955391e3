#ifndef QV_PAGESIFT_PAGESIFT_H
#define QV_PAGESIFT_PAGESIFT_H

// Document extraction: the keyword finder's slots of one text with the
// countries and provinces of its places and a sentiment score, and the
// sentiment dictionary and weight table that the score comes from.

#include <memory>
#include <string>
#include <vector>

class CKeyWordFinder;
class CPDAT;
class CUnigram;
struct _tPageSiftData;

// The finder that holds the text's slots (the caller deletes it), or null
// for a null text (error line "sText is null!") or while the segmenter is
// not running. Slots but 11 come back in the host's encoding; slot 11 is the
// host's own text without its markup already.
CKeyWordFinder* PageSiftParse(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                              unsigned int nFuncRequired);
// The text's sentiment score in one call; 0 while not running.
int PageSiftSentimentScore(const char* sText);

// Slot 6 (countries) and slot 7 (provinces) from the places of slot 1.
void FillCountryProvince(_tPageSiftData* pData);
// Appends the names to a 601-byte slot, joined by "#": a name that would
// bring the slot to 600 bytes or more is skipped and the next one tried.
void AppendPlaceNames(char* sSlot, const std::vector<std::string>& vecNames);

// A sentiment dictionary with its weights, made aside from a word list.
struct SentimentTables {
    std::unique_ptr<CPDAT> pDict;
    std::unique_ptr<CUnigram> pScore;
    int nWords = 0;  // lines with a word
};
// Reads a word list of "word weight" lines (GBK, or the host's encoding
// through the segmenter's translator) into fresh tables; false when the
// file cannot be opened. CUnigram::Import leaves its export file beside it.
bool BuildSentimentTables(const std::string& sListPath, SentimentTables& tables);
// Saves "sentiment.pdat" and "sentiment.ung" into sDataDir, both renamed
// into place together; false with the path that failed in sFailed (the
// files there are kept).
bool SaveSentimentTables(const SentimentTables& tables, const std::string& sDataDir, std::string& sFailed);
// PG_ImportSentimentDict: builds, saves into the data folder and swaps the
// new tables in once no extraction reads the old ones. The number of words,
// 0 on failure (the last error says why; loaded tables and files kept).
int ImportSentimentDict(const char* sFilename);

#endif
