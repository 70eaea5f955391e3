/*
 * Collects what a scan finds in one text and turns the record into one line of JSON and back. The
 * Add methods keep classes, keys, rules and details distinct and in order of arrival. Writing
 * works out the score and stores it, so sorting with operator< needs records that were written or
 * read first. There are two writers, one filling a jsoncpp value and one building the text
 * directly, and they must change together. Reading fills a scratch record and moves it over the
 * target only when every part has fitted.
 */
#include "TermSweep/ScanResult.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"

namespace {

// A member that is absent reads as its default; one of the wrong type fails.
bool ReadString(const Json::Value& obj, const char* sKey, std::string& sOut)
{
    // On a const value, operator[] gives null for an absent key and inserts nothing, so an absent
    // member and an explicit null take the same path. jsoncpp wants an object here, which the
    // callers check first.
    const Json::Value& v = obj[sKey];
    if (v.isNull()) return sOut.clear(), true;
    if (!v.isString()) return false;
    sOut = v.asString();
    return true;
}

bool ReadInt(const Json::Value& obj, const char* sKey, int& nOut)
{
    const Json::Value& v = obj[sKey];
    if (v.isNull()) return nOut = 0, true;
    // isInt tests the range as well: 3000000000 is a number but does not fit an int, so the read
    // fails instead of wrapping.
    if (!v.isInt()) return false;
    nOut = v.asInt();
    return true;
}

bool ReadReal(const Json::Value& obj, const char* sKey, double& dOut)
{
    const Json::Value& v = obj[sKey];
    if (v.isNull()) return dOut = 0, true;
    // Whole numbers are numeric too, so a score stored as 3 reads back as 3.0.
    if (!v.isNumeric()) return false;
    dOut = v.asDouble();
    return true;
}

// Appends the strings of an array member (absent or null: none).
bool ReadStrings(const Json::Value& obj, const char* sKey, std::vector<std::string>& vecOut)
{
    const Json::Value& v = obj[sKey];
    if (v.isNull()) return true;
    if (!v.isArray()) return false;
    for (const Json::Value& item : v) {
        // Items before a bad one are already in vecOut by now; the callers pass members of a
        // scratch record, which they drop on failure.
        if (!item.isString()) return false;
        vecOut.push_back(item.asString());
    }
    return true;
}

}  // namespace

void _tScanResultBasic::reset()
{
    scan_val = 0;
    hit_count = 0;
    vecClass.clear();
    vecKey.clear();
}

bool _tScanResultBasic::AddClass(const char* sClass, int nCount)
{
    const std::string sName = sClass ? sClass : "";
    // Names are compared byte for byte. Adding "A" with 1 three times leaves one entry with freq
    // 3, and true comes back only the first time. A null name counts as the empty one.
    for (_stTermFreq& c : vecClass)
        if (c.word == sName) {
            c.freq += nCount;
            return false;
        }
    _stTermFreq c;
    c.word = sName;
    c.freq = nCount;
    vecClass.push_back(c);
    return true;
}

int _tScanResultBasic::AddKey(const char* sKey)
{
    const std::string sName = sKey ? sKey : "";
    if (std::find(vecKey.begin(), vecKey.end(), sName) != vecKey.end()) return 0;
    vecKey.push_back(sName);
    return 1;
}

// The returned pointer is into sResult, so it lasts only until that string is changed or
// destroyed.
const char* _tScanResultBasic::GetClassStr(std::string& sResult) const
{
    sResult.clear();
    for (size_t i = 0; i < vecClass.size(); ++i) {
        sResult += vecClass[i].word;
        sResult += '/';
        sResult += std::to_string(vecClass[i].freq);
        if (i + 1 < vecClass.size() && !vecClass[i].word.empty()) sResult += '#';
    }
    return sResult.c_str();
}

void _tScanResultBasic::WriteJson(Json::Value& value) const
{
    // Members are filled in place: copying jsoncpp values costs more than writing them.
    value["scan_val"] = scan_val;
    value["hit_count"] = hit_count;
    // An empty list leaves its member out; ReadJson takes the absence as an empty list, so nothing
    // is lost on the way back.
    if (!vecClass.empty()) {
        Json::Value& classes = value["classes"] = Json::Value(Json::arrayValue);
        for (const _stTermFreq& c : vecClass) {
            Json::Value& item = classes.append(Json::Value(Json::objectValue));
            item["word"] = c.word;
            item["freq"] = c.freq;
        }
    }
    if (!vecKey.empty()) {
        Json::Value& keys = value["keys"] = Json::Value(Json::arrayValue);
        for (const std::string& k : vecKey) keys.append(k);
    }
}

bool _tScanResultBasic::ReadJson(const Json::Value& value)
{
    // Null stands for an empty side and succeeds, so a record without a "legal" or "illegal"
    // member still loads.
    if (!value.isObject()) return value.isNull() ? (reset(), true) : false;
    _tScanResultBasic side;
    if (!ReadReal(value, "scan_val", side.scan_val) || !ReadInt(value, "hit_count", side.hit_count)) return false;
    const Json::Value& classes = value["classes"];
    if (!classes.isNull()) {
        if (!classes.isArray()) return false;
        for (const Json::Value& item : classes) {
            if (!item.isObject()) return false;
            _stTermFreq c;
            if (!ReadString(item, "word", c.word) || !ReadInt(item, "freq", c.freq)) return false;
            side.vecClass.push_back(c);
        }
    }
    if (!ReadStrings(value, "keys", side.vecKey)) return false;
    *this = std::move(side);
    return true;
}

void _tScanResult::reset()
{
    line_id = 0;
    score = 0;
    illegal.reset();
    legal.reset();
    vecRule.clear();
    vecDetail.clear();
}

int _tScanResult::AddRule(const std::string& sRule)
{
    if (sRule.empty() || std::find(vecRule.begin(), vecRule.end(), sRule) != vecRule.end()) return 0;
    vecRule.push_back(sRule);
    return 1;
}

void _tScanResult::AddDetail(std::string& sDetail)
{
    // The blanks go in before the comparison, so two details that differ only in a tab against a
    // line feed count as one. Working byte by byte cannot damage a GBK character, whose second
    // byte is never below 0x40.
    for (char& c : sDetail)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (sDetail.empty() || std::find(vecDetail.begin(), vecDetail.end(), sDetail) != vecDetail.end()) return;
    vecDetail.push_back(sDetail);
}

bool _tScanResult::operator<(const _tScanResult& other) const
{
    // The greater score compares as less, so an ascending std::sort puts 5 before 3. Records equal
    // in both values are equivalent and may end up in either order.
    if (score != other.score) return score > other.score;
    return illegal.scan_val > other.illegal.scan_val;
}

void _tScanResult::WriteJson(Json::Value& value)
{
    // The legal sum comes from negative weights, so adding it twice lowers the score: illegal 6
    // and legal -2 give 6 + 2 x -2 = 2. The overload that builds the text repeats this formula.
    score = illegal.scan_val + 2 * legal.scan_val;
    legal.WriteJson(value["legal"] = Json::Value(Json::objectValue));
    illegal.WriteJson(value["illegal"] = Json::Value(Json::objectValue));
    // Rules is written even when empty, as null, while Details is then left out; ReadStrings takes
    // both forms as no strings.
    Json::Value& rules = value["Rules"] = Json::Value(vecRule.empty() ? Json::nullValue : Json::arrayValue);
    for (const std::string& r : vecRule) rules.append(r);
    if (!vecDetail.empty()) {
        Json::Value& details = value["Details"] = Json::Value(Json::arrayValue);
        for (const std::string& d : vecDetail) details.append(d);
    }
    value["org_file"] = org_file;
    value["filename"] = filename;
    value["line_id"] = line_id;
    value["score"] = score;
}

namespace {

// The text WriteJson2StrCompact gives for the Json::Value forms above:
// members in byte order of their names.
void AppendStrings(std::string& sOut, const std::vector<std::string>& vecItems)
{
    sOut += '[';
    for (size_t i = 0; i < vecItems.size(); ++i) {
        if (i > 0) sOut += ',';
        JsonAppendString(sOut, vecItems[i]);
    }
    sOut += ']';
}

void AppendSide(std::string& sOut, const _tScanResultBasic& side)
{
    sOut += '{';
    // The comma comes after classes but before keys: classes opens the object and may be missing,
    // while hit_count is always there for keys to follow.
    if (!side.vecClass.empty()) {
        sOut += "\"classes\":[";
        for (size_t i = 0; i < side.vecClass.size(); ++i) {
            sOut += i > 0 ? ",{\"freq\":" : "{\"freq\":";
            sOut += std::to_string(side.vecClass[i].freq);
            sOut += ",\"word\":";
            JsonAppendString(sOut, side.vecClass[i].word);
            sOut += '}';
        }
        sOut += "],";
    }
    sOut += "\"hit_count\":";
    sOut += std::to_string(side.hit_count);
    if (!side.vecKey.empty()) {
        sOut += ",\"keys\":";
        AppendStrings(sOut, side.vecKey);
    }
    sOut += ",\"scan_val\":";
    JsonAppendReal(sOut, side.scan_val);
    sOut += '}';
}

}  // namespace

const char* _tScanResult::WriteJson(std::string& sResult)
{
    // Written as text: building the jsoncpp value and its writer's stream
    // took a fifth of a scan.
    score = illegal.scan_val + 2 * legal.scan_val;
    sResult.clear();
    sResult += '{';
    // Upper-case letters sort before lower-case ones, so Details and Rules lead, and "legal"
    // precedes "line_id" because e sorts before i. A new member has to go in at its sorted place
    // to keep both writers alike.
    if (!vecDetail.empty()) {
        sResult += "\"Details\":";
        AppendStrings(sResult, vecDetail);
        sResult += ',';
    }
    sResult += "\"Rules\":";
    if (vecRule.empty())
        sResult += "null";
    else
        AppendStrings(sResult, vecRule);
    sResult += ",\"filename\":";
    JsonAppendString(sResult, filename);
    sResult += ",\"illegal\":";
    AppendSide(sResult, illegal);
    sResult += ",\"legal\":";
    AppendSide(sResult, legal);
    sResult += ",\"line_id\":";
    sResult += std::to_string(line_id);
    sResult += ",\"org_file\":";
    JsonAppendString(sResult, org_file);
    sResult += ",\"score\":";
    JsonAppendReal(sResult, score);
    sResult += "}\n";
    return sResult.c_str();
}

bool _tScanResult::ReadJson(const Json::Value& value)
{
    _tScanResult record;
    // The JSON does not hold relevant_path; without this copy the move at the end would wipe the
    // holder's value.
    record.relevant_path = relevant_path;
    // isObject has to stay first, as the member look-ups need an object and && stops at the first
    // mismatch. The score is taken as stored, not worked out again.
    bool bOk = value.isObject() && record.legal.ReadJson(value["legal"]) && record.illegal.ReadJson(value["illegal"]) &&
               ReadStrings(value, "Rules", record.vecRule) && ReadStrings(value, "Details", record.vecDetail) &&
               ReadString(value, "org_file", record.org_file) && ReadString(value, "filename", record.filename) &&
               ReadInt(value, "line_id", record.line_id) && ReadReal(value, "score", record.score);
    if (!bOk) {
        g_sLastErrorMessage = "Cannot read the scan result: a member has the wrong type";
        WriteError(g_sLastErrorMessage.str());
        WriteError(WriteJson2StrCompact(value));
        return false;
    }
    *this = std::move(record);
    return true;
}

bool _tScanResult::ReadJson(const char* sJson)
{
    Json::Value value;
    std::string sErrors;
    // A null pointer is read as empty text, which holds no JSON value, so it ends in the parse
    // error.
    const char* pBegin = sJson ? sJson : "";
    // One reader per thread: a merge reads records by the thousand, and
    // building a reader costs more than reading a record.
    thread_local std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(pBegin, pBegin + std::strlen(pBegin), &value, &sErrors)) {
        g_sLastErrorMessage = "Cannot read the scan result: " + sErrors;
        WriteError(g_sLastErrorMessage.str());
        WriteError(pBegin);
        return false;
    }
    // Well-formed JSON of the wrong shape, such as a bare number, gets past the parser and is
    // turned down by this overload.
    return ReadJson(value);
}
