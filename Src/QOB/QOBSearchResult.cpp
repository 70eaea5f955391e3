/*
 * Turns a search reply into lists of tag and text fields, gives access to single fields, and ranks
 * the documents by how alike a field and a query are. Scores lie in a list parallel to the
 * documents: entry k of one belongs to entry k of the other, and filtering removes from both.
 * Scoring can be repeated with other fields or queries on the same two lists, and the similarities
 * then add up.
 */
#include "QOB/QOBSearchResult.h"

#include <strings.h>

#include "CodeTrans/HtmlText.h"
#include "Utility/ItemValue.h"
#include "Utility/NGramSim.h"
#include "Utility/StrUtility.h"

int GetSearchResult(std::string sReply, std::vector<SEARCH_TUPLE>& vecResult, int& nTotal, bool bConvert)
{
    nTotal = GetXMLItemInt(sReply.c_str(), "Total-Number");
    const int nReturned = GetXMLItemInt(sReply.c_str(), "Return-Number");
    // Emptied before the early return, so a reply without documents leaves no earlier results
    // behind.
    vecResult.clear();
    if (nReturned <= 0) return nReturned;

    static const std::string kOpen = "<Document>", kClose = "</Document>";
    const size_t npos = std::string::npos;
    bool bStop = false;
    // The body sets nDoc to the start of the closing tag, so adding that tag's length here resumes
    // the search just behind it.
    for (size_t nDoc = sReply.find(kOpen); nDoc != npos && !bStop; nDoc = sReply.find(kOpen, nDoc + kClose.size())) {
        const size_t nEnd = sReply.find(kClose, nDoc);
        if (nEnd == npos) break;
        SEARCH_TUPLE tuple;
        for (size_t nTag = sReply.find('<', nDoc + kOpen.size()); nTag != npos && nTag < nEnd;) {
            const size_t nGt = sReply.find('>', nTag);
            if (nGt == npos) {
                bStop = true;
                break;
            }
            // A value ends at the next "<" of any kind, so markup nested inside a field cuts its
            // text short.
            const size_t nLt = sReply.find('<', nGt);
            if (nLt == npos) {
                bStop = true;
                break;
            }
            _tKeyValueOrg field;
            field.key = sReply.substr(nTag + 1, nGt - nTag - 1);
            field.value = sReply.substr(nGt + 1, nLt - nGt - 1);
            if (bConvert && !field.value.empty()) {
                std::string sPlain(field.value.size() + 1, '\0');
                // nLen goes in as the buffer size and is read back as the length of the plain
                // text.
                int nLen = static_cast<int>(sPlain.size());
                vHtmlToText(field.value.data(), static_cast<int>(field.value.size()), &sPlain[0], nLen);
                sPlain.resize(static_cast<size_t>(nLen));
                field.value.swap(sPlain);
            }
            tuple.push_back(std::move(field));
            // Past the field's closing tag to the next field's opening one.
            nTag = sReply.find('<', nLt + 1);
        }
        vecResult.push_back(std::move(tuple));
        nDoc = nEnd;
    }
    return nReturned;
}

const char* GetValueFromTupleByKey(SEARCH_TUPLE tuple, const std::string& sKey, std::string& sOut)
{
    // sKey must not be the same string as sOut, since it would be emptied here before the
    // comparison.
    sOut.clear();
    for (const _tKeyValueOrg& field : tuple) {
        if (strcasecmp(field.key.c_str(), sKey.c_str()) == 0) {
            sOut = field.value;
            break;
        }
    }
    return sOut.c_str();
}

const char* SetValueFromTupleByKey(SEARCH_TUPLE& tuple, const std::string& sKey, const std::string& sValue)
{
    for (_tKeyValueOrg& field : tuple) {
        if (field.key == sKey) {
            field.value = sValue;
            return field.value.c_str();
        }
    }
    return "";
}

int ComputeSearchResultScore(std::vector<SEARCH_TUPLE>& vecResult, std::vector<float>& vecScore,
                             const std::string& sKey, const std::string& sQuery, bool bFilter)
{
    if (vecResult.empty()) return -1;
    if (!vecScore.empty() && vecScore.size() != vecResult.size()) return -1;
    if (vecScore.empty()) vecScore.assign(vecResult.size(), 0.0f);

    std::string sValue;
    // Walking from the end keeps the positions still to be visited unchanged when an entry is
    // erased.
    for (size_t k = vecResult.size(); k-- > 0;) {
        GetValueFromTupleByKey(vecResult[k], sKey, sValue);
        // Nothing to compare is no match (the measure itself would give infinity).
        const float sim = (sQuery.empty() || sValue.empty()) ? 0.0f : NGramSimDist(sQuery.c_str(), sValue.c_str(), true);
        vecScore[k] += sim;
        // The test looks at this call's similarity alone, not at the sum with earlier scores.
        if (bFilter && sim < 1.0f) {
            vecScore.erase(vecScore.begin() + static_cast<std::ptrdiff_t>(k));
            vecResult.erase(vecResult.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
    if (bFilter && !vecScore.empty()) {
        const double best = vecScore[static_cast<size_t>(GetMaxIndex(vecScore))];
        for (size_t k = vecScore.size(); k-- > 0;) {
            // With a best score of 2.0, a document at 1.85 goes (1.95 is below 2.0) and one at
            // 1.95 stays.
            if (static_cast<double>(vecScore[k]) + 0.1 < best) {
                vecScore.erase(vecScore.begin() + static_cast<std::ptrdiff_t>(k));
                vecResult.erase(vecResult.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
    return static_cast<int>(vecResult.size());
}
