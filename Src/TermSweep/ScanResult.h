#ifndef QV_TERMSWEEP_SCANRESULT_H
#define QV_TERMSWEEP_SCANRESULT_H

// The result of one scanned text, line or file, and its one-line JSON form.
// The scanner fills the texts in GBK; a record read back from a result file
// holds whatever encoding the file was written in. The record converts
// nothing.

#include <json/json.h>

#include <string>
#include <vector>

#include "Utility/PDAT.h"

// One side of a result: the keywords of positive weight ("illegal") or of
// negative weight ("legal").
struct _tScanResultBasic {
    double scan_val = 0;
    int hit_count = 0;
    std::vector<_stTermFreq> vecClass;   // class name and hits, in order of first appearance
    std::vector<std::string> vecKey;     // distinct keywords, in order of first appearance

    void reset();
    // True when the class was new; a known class grows by nCount.
    bool AddClass(const char* sClass, int nCount);
    // 1 added, 0 already present.
    int AddKey(const char* sKey);
    // "A/3#B/1": name, "/", count, "#" between entries (none after an
    // entry with an empty name).
    const char* GetClassStr(std::string& sResult) const;
    void WriteJson(Json::Value& value) const;
    // False, side unchanged, when a member has the wrong type.
    bool ReadJson(const Json::Value& value);
};

struct _tScanResult {
    std::string org_file;
    std::string filename;
    std::string relevant_path;   // kept for the holder; not part of the JSON
    int line_id = 0;
    double score = 0;
    _tScanResultBasic illegal;
    _tScanResultBasic legal;
    std::vector<std::string> vecRule;
    std::vector<std::string> vecDetail;

    // Hit data, line id and score; the three names stay.
    void reset();
    // 1 added; 0 for an empty text or one already present.
    int AddRule(const std::string& sRule);
    // CR, LF and TAB become blanks in the caller's string; the text is then
    // appended unless empty or present.
    void AddDetail(std::string& sDetail);
    // Higher score first, then the higher illegal value.
    bool operator<(const _tScanResult& other) const;

    // score = illegal + 2 x legal, stored, then the whole record written.
    void WriteJson(Json::Value& value);
    // The compact one-line text (ending with a line feed) into sResult.
    const char* WriteJson(std::string& sResult);
    // Fills the record only when the object and every member read have the
    // expected types; otherwise the record stays as it was and the last
    // error says so. Returns whether it was filled.
    bool ReadJson(const Json::Value& value);
    bool ReadJson(const char* sJson);
};

#endif
