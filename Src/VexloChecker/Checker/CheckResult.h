#ifndef QV_VEXLOCHECKER_CHECKER_CHECKRESULT_H
#define QV_VEXLOCHECKER_CHECKER_CHECKRESULT_H

// Findings of a report check and their scores, and the check reports made
// of them (XML and JSON) and read back. Every text is UTF-8.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Utility/SectionFormat.h"  // CFreqStat

namespace Json {
class Value;
}
class CDocxParser;

// Paragraph id of a finding that concerns the whole document.
constexpr uint32_t kWholeDocument = 0xFFFFFFFF;

// Names of field_id 0..5, as the reports write them.
extern const char* const kFieldNames[6];
// Letters of revise_type 0..4: insert, update, delete, update pointing to
// another paragraph (new_para_id), note for the author.
constexpr char kReviseTypes[] = "IUDCM";

struct _tCheckResult {
    int32_t page_num = 0;
    uint32_t para_id = 0;   // kWholeDocument: no paragraph
    uint32_t offset = 0;    // of org_str in the paragraph's text
    std::string error_id;   // "1.5.1"
    std::string error_msg;  // filled from the catalogue when empty on adding
    std::string text;       // the paragraph or part concerned
    int32_t field_id = 2;   // index into kFieldNames
    std::string org_str;    // what was found
    int32_t revise_type = 1;  // index into kReviseTypes
    std::string new_str;    // what should stand there, or the note
    uint32_t new_para_id = 0;  // revise type "C": the paragraph pointed to

    // Defaults back; error_id and text stay.
    void Reset();

    // By para_id, then offset (unsigned, so whole-document findings sort
    // last); then field, error id, found string (empty last) and new
    // string, so that equal findings become neighbours.
    bool operator<(const _tCheckResult& other) const;
    // Same paragraph, field, offset and id, and then: the same org_str when
    // this one's is not empty, else the same new_str.
    bool operator==(const _tCheckResult& other) const;

    // Appends one "<check>" entry of the XML report, texts escaped.
    void output(std::string& sResult) const;
    // Sets the members of one finding object of the JSON report.
    void outputJson(Json::Value& result) const;
    // Reads the finding that starts at sStart (its "<check>", or its "{" when
    // bJson). Returns its end marker ("</check>" or the closing "}"), or null
    // when there is none: the fields found up to the text's end are then
    // read. text is not read back.
    const char* input(const char* sStart, bool bJson);
    // The members of one JSON finding object.
    void inputJson(const Json::Value& finding);
};

struct _tFreqScore {
    int32_t freq = 0;
    float score = 0;
};

class CCheckResult {
public:
    CCheckResult() = default;

    // Adds a copy of the finding: org_str keeps at most one trailing white
    // space (cut in the caller's record too); a finding without a found font
    // and an update that changes nothing are dropped, leaving the caller's
    // record as it was; an empty message is taken from the catalogue. An
    // added finding resets the caller's record.
    void AddResult(_tCheckResult& result);
    // Sorts, drops every finding equal to its predecessor and counts per
    // error id and, with a parser set, per chapter.
    void SortResult();
    // Removes the findings of the id, keeping the order of the rest; counts
    // are not redone. The number removed.
    unsigned int Remove(const char* sErrorId);
    // Removes every finding; counts, scores and m_bSort stay.
    void Reset();

    // The XML findings block ("<CheckResults>"...), kept in m_sResult until
    // the next report. Sorts and scores.
    const char* GetResult(const char* sPath, const char* sFilename, int nReportType, const char* sURLPrefix,
                          CDocxParser* pDocParser);
    // The JSON report, kept likewise.
    const char* GetResultJson(const char* sPath, const char* sFilename, int nReportType, const char* sURLPrefix,
                              CDocxParser* pDocParser);
    // Reads a report back (JSON when the extension is "json" in any case).
    // 1, or -1 with the last error set and an error line when it cannot be
    // read (list unchanged) or a JSON report has no "Errors" (list empty).
    int Import(const char* sFilename);
    int ImportJsonFile(const char* sFilename);

    // The total score: 100 less the scores of all ids, at least 0. Scores
    // each id first (its freq times each_score, at most max_score); the sum
    // is taken in single precision when bSinglePrecision.
    double ScoreAll(bool bSinglePrecision);

    std::string m_sPath;
    std::string m_sFilename;
    std::string m_sURLPrefix;
    int32_t m_nReportType = 0;
    std::vector<_tCheckResult> m_vecResult;
    std::string m_sResult;
    std::map<std::string, _tFreqScore> m_mapErrId2FreqScore;
    CFreqStat<unsigned int> m_mapChapID2freq;
    CDocxParser* m_pDocParser = nullptr;  // borrowed
    uint32_t m_nErrCount = 0;
    bool m_bSort = false;

private:
    void Header(const char* sPath, const char* sFilename, const char* sURLPrefix, CDocxParser* pDocParser);
    int ReadFailed(const std::string& sPath);
};

#endif
