#ifndef QV_QOB_QOBSEARCHRESULT_H
#define QV_QOB_QOBSEARCHRESULT_H

// Replies of the full-text search service as lists of result documents,
// each a list of (tag, text) fields, and their scores against query texts.
// Texts stay in the encoding the service sends, except that similarity
// reads them as UTF-8.

#include <string>
#include <vector>

// One field of a result document.
struct _tKeyValueOrg {
    std::string key;    // the field's tag name
    std::string value;  // its text
};

typedef std::vector<_tKeyValueOrg> SEARCH_TUPLE;

// Fills vecResult with every "<Document>" block of the reply (read flat:
// each field is a tag and the text up to the next "<"), nTotal with the
// item "Total-Number"; with bConvert each text is made plain from HTML.
// Returns the item "Return-Number" (0 when missing; a count of 0 or less
// parses no document); callers use vecResult's size for what was read.
int GetSearchResult(std::string sReply, std::vector<SEARCH_TUPLE>& vecResult, int& nTotal, bool bConvert);

// The text of the first field whose tag equals sKey ignoring ASCII case,
// in sOut ("" when none); returns sOut's characters.
const char* GetValueFromTupleByKey(SEARCH_TUPLE tuple, const std::string& sKey, std::string& sOut);
// Sets the first field whose tag equals sKey exactly; its new text (owned
// by the tuple), or "" when no field has that tag.
const char* SetValueFromTupleByKey(SEARCH_TUPLE& tuple, const std::string& sKey, const std::string& sValue);

// Adds to each document's score the n-gram similarity of sQuery to its
// field sKey (0 for an empty query or field). An empty score list starts
// at 0 for all. With bFilter, documents whose similarity is below 1.0,
// then those more than 0.1 below the best score, leave both lists. The
// number of documents left; -1 for no documents, or a score list neither
// empty nor as long as the documents (both lists then stay as they were).
int ComputeSearchResultScore(std::vector<SEARCH_TUPLE>& vecResult, std::vector<float>& vecScore,
                             const std::string& sKey, const std::string& sQuery, bool bFilter);

#endif
