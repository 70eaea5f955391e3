// The check reports: XML findings block and JSON report, and their reading.

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <json/json.h>

#include "Docx/DocxParser.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/ID2Message.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"
#include "Utility/XmlEscape.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/CheckerObjects.h"

namespace {

// Turns a field number into the name used in both report formats. A number outside 0 to 5 takes
// entry 2, the same number that FieldOf falls back to when reading.
const char* FieldName(int32_t nField)
{
    return nField >= 0 && nField < 6 ? kFieldNames[nField] : kFieldNames[2];
}

// Turns a revision type into its letter; a number outside 0 to 4 is written as entry 1. ReviseOf
// goes the other way, by the letter's position in the same table.
char ReviseLetter(int32_t nType)
{
    return nType >= 0 && nType < 5 ? kReviseTypes[nType] : kReviseTypes[1];
}

// Pads to eight upper-case hex digits, so 0x1A2B becomes 00001A2B; inputJson reads the ids back in
// base 16.
std::string Hex8(uint32_t n)
{
    char s[16];
    snprintf(s, sizeof(s), "%08X", n);
    return s;
}

// Without a catalogue the answer is an empty text rather than null, because GetResult makes a
// std::string of it, which must not be built from null.
const char* Message(const std::string& sId)
{
    return g_pError2Message ? g_pError2Message->GetText(sId.c_str()) : "";
}

// Gives two values, the return value for each_score and fMax for max_score. Without a catalogue
// both are 0.
float Scores(const std::string& sId, float& fMax)
{
    fMax = 0;
    return g_pError2Message ? g_pError2Message->GetScore(sId.c_str(), fMax) : 0;
}

// "<name>" + escaped text + "</name>" + CRLF.
void Element(std::string& s, const char* sName, const std::string& sText)
{
    s += '<';
    s += sName;
    s += '>';
    XmlEscapeAppend(s, XmlChars(sText));
    s += "</";
    s += sName;
    s += ">\r\n";
}

void Line(std::string& s, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& s, const char* sFormat, ...)
{
    // Anything beyond 255 characters is cut, so Line is used for numbers and single letters, while
    // free text goes through Element, which also escapes it.
    char sLine[256];
    va_list args;
    va_start(args, sFormat);
    vsnprintf(sLine, sizeof(sLine), sFormat, args);
    va_end(args);
    s += sLine;
    s += "\r\n";
}

// The raw text of the first <name> element that closes before pEnd.
bool FindElement(const char* pStart, const char* pEnd, const char* sName, std::string& sRaw)
{
    // The tag is matched with its brackets, so a search for paraId does not stop at new_paraId. A
    // tag with attributes is not found.
    const std::string sOpen = std::string("<") + sName + ">";
    const std::string sClose = std::string("</") + sName + ">";
    // The view stops at pEnd, so a value missing from one finding is not taken from the next.
    const std::string_view text(pStart, pEnd - pStart);
    size_t nOpen = text.find(sOpen);
    if (nOpen == std::string_view::npos) return false;
    size_t nValue = nOpen + sOpen.size();
    size_t nClose = text.find(sClose, nValue);
    if (nClose == std::string_view::npos) return false;
    sRaw.assign(pStart + nValue, nClose - nValue);
    return true;
}

// Reads a field name back by as few letters as the code needs: f with fewer than five characters
// gives 0, a longer one 1, le gives 3, any other l 4 and c 5. An empty or unknown name gives 2.
int32_t FieldOf(const std::string& s)
{
    if (s.empty()) return 2;
    switch (s[0]) {
    case 'f': return s.size() < 5 ? 0 : 1;
    case 'c': return 5;
    case 'l': return s.size() > 1 && s[1] == 'e' ? 3 : 4;
    default: return 2;
    }
}

void ReviseOf(const std::string& s, int32_t& nType)
{
    if (s.size() != 1) return;
    const char* p = strchr(kReviseTypes, s[0]);
    // strchr also finds the terminating zero, hence the test of *p. An unknown letter leaves nType
    // as it was.
    if (p && *p) nType = static_cast<int32_t>(p - kReviseTypes);
}

// The closing brace of the JSON object opening at p, strings skipped; null
// when it does not close.
const char* ObjectEnd(const char* p)
{
    int nDepth = 0;
    bool bString = false;
    for (; *p; ++p) {
        if (bString) {
            // An escaped character is stepped over with its backslash, so an escaped quote does
            // not end the string. Testing p[1] keeps the loop from passing the terminating zero.
            if (*p == '\\' && p[1]) ++p;
            else if (*p == '"') bString = false;
        } else if (*p == '"') {
            bString = true;
        } else if (*p == '{') {
            ++nDepth;
        } else if (*p == '}' && --nDepth == 0) {
            // In {"a":{"b":"}"}} the quoted brace is skipped, the next one takes the depth from 2
            // to 1 and the last one to 0, which ends the object.
            return p;
        }
    }
    return nullptr;
}

}  // namespace

// Appends one finding to the report under construction. input reads the same elements back, except
// for text, which is only written.
void _tCheckResult::output(std::string& sResult) const
{
    sResult += "<check>\r\n";
    Line(sResult, "<paraId>%08X</paraId>", para_id);
    Line(sResult, "<page_num>%d</page_num>", page_num);
    // The second id is written for revision type 3 alone, and 0 means there is none. outputJson
    // keeps the key with an empty string instead; both forms read back as 0.
    if (revise_type == 3 && new_para_id != 0) Line(sResult, "<new_paraId>%08X</new_paraId>", new_para_id);
    Element(sResult, "errorno", error_id);
    Element(sResult, "errormsg", error_msg);
    Element(sResult, "field", FieldName(field_id));
    Element(sResult, "text", text);
    Line(sResult, "<revisetype>%c</revisetype>", ReviseLetter(revise_type));
    Line(sResult, "<offset>%u</offset>", offset);
    Element(sResult, "OrgStr", org_str);
    Element(sResult, "NewStr", new_str);
    sResult += "</check>\r\n";
}

void _tCheckResult::outputJson(Json::Value& result) const
{
    result["paraId"] = Hex8(para_id);
    result["page_num"] = page_num;
    result["new_paraId"] = revise_type == 3 && new_para_id != 0 ? Hex8(new_para_id) : std::string();
    result["errorno"] = error_id;
    result["errormsg"] = error_msg;
    result["field"] = FieldName(field_id);
    result["text"] = text;
    result["revisetype"] = std::string(1, ReviseLetter(revise_type));
    result["offset"] = offset;
    result["OrgStr"] = org_str;
    result["NewStr"] = new_str;
}

// Reads the finding at sStart and returns where it ends, so that the caller can search on from
// there: the closing brace for JSON, the start of the closing check tag for XML, null if it does
// not close.
const char* _tCheckResult::input(const char* sStart, bool bJson)
{
    // The ids start from 0, while the other members keep their values when their XML element is
    // missing.
    para_id = 0;
    new_para_id = 0;
    if (bJson) {
        const char* pEnd = ObjectEnd(sStart);
        Json::Value finding;
        if (!pEnd || !ParseJsonStr(sStart, pEnd + 1, finding)) return nullptr;
        inputJson(finding);
        return pEnd;
    }
    const char* pEnd = strstr(sStart, "</check>");
    // An unclosed block is read to the end of the text, so its complete elements are kept; the
    // null returned then makes Import stop after it.
    const char* pLimit = pEnd ? pEnd : sStart + strlen(sStart);
    std::string sRaw;
    if (FindElement(sStart, pLimit, "paraId", sRaw)) para_id = static_cast<uint32_t>(strtoul(sRaw.c_str(), nullptr, 16));
    if (FindElement(sStart, pLimit, "new_paraId", sRaw))
        new_para_id = static_cast<uint32_t>(strtoul(sRaw.c_str(), nullptr, 16));
    if (FindElement(sStart, pLimit, "page_num", sRaw)) page_num = static_cast<int32_t>(strtol(sRaw.c_str(), nullptr, 10));
    if (FindElement(sStart, pLimit, "offset", sRaw)) offset = static_cast<uint32_t>(strtoul(sRaw.c_str(), nullptr, 10));
    // Texts are unescaped only after they have been cut out; the other way round, an escaped
    // closing tag inside a text could end it early.
    if (FindElement(sStart, pLimit, "errorno", sRaw)) error_id = XmlUnescape(sRaw);
    if (FindElement(sStart, pLimit, "errormsg", sRaw)) error_msg = XmlUnescape(sRaw);
    if (FindElement(sStart, pLimit, "OrgStr", sRaw)) org_str = XmlUnescape(sRaw);
    if (FindElement(sStart, pLimit, "NewStr", sRaw)) new_str = XmlUnescape(sRaw);
    if (FindElement(sStart, pLimit, "field", sRaw)) field_id = FieldOf(sRaw);
    if (FindElement(sStart, pLimit, "revisetype", sRaw)) ReviseOf(sRaw, revise_type);
    return pEnd;
}

void _tCheckResult::inputJson(const Json::Value& finding)
{
    // A missing key or a value of another type counts as an empty text, which avoids asString on
    // types where jsoncpp throws. For the ids, an empty text converts to 0.
    auto text = [&](const char* sName) -> std::string {
        const Json::Value& v = finding[sName];
        return v.isString() ? v.asString() : std::string();
    };
    auto number = [&](const char* sName, int64_t nDefault) -> int64_t {
        const Json::Value& v = finding[sName];
        return v.isInt64() ? v.asInt64() : v.isUInt64() ? static_cast<int64_t>(v.asUInt64()) : nDefault;
    };
    para_id = static_cast<uint32_t>(strtoul(text("paraId").c_str(), nullptr, 16));
    new_para_id = static_cast<uint32_t>(strtoul(text("new_paraId").c_str(), nullptr, 16));
    page_num = static_cast<int32_t>(number("page_num", page_num));
    offset = static_cast<uint32_t>(number("offset", offset));
    error_id = text("errorno");
    error_msg = text("errormsg");
    org_str = text("OrgStr");
    new_str = text("NewStr");
    // A missing key keeps field_id, whereas FieldOf would set 2 for the empty text.
    if (finding.isMember("field")) field_id = FieldOf(text("field"));
    ReviseOf(text("revisetype"), revise_type);
}

// The strings are copied, with null taken as empty, but only the pointer to the document is kept,
// so the document must outlive its use through m_pDocParser.
void CCheckResult::Header(const char* sPath, const char* sFilename, const char* sURLPrefix, CDocxParser* pDocParser)
{
    m_pDocParser = pDocParser;
    m_sPath = sPath ? sPath : "";
    m_sFilename = sFilename ? sFilename : "";
    m_sURLPrefix = sURLPrefix ? sURLPrefix : "";
}

// Builds the XML report in a local string and returns a pointer into m_sResult, which holds until
// this method or GetResultJson builds the next report.
const char* CCheckResult::GetResult(const char* sPath, const char* sFilename, int nReportType, const char* sURLPrefix,
                                    CDocxParser* pDocParser)
{
    Header(sPath, sFilename, sURLPrefix, pDocParser);
    SortResult();
    const double dTotal = ScoreAll(true);

    std::string s = "<CheckResults>\r\n";
    Element(s, "docxPath", m_sPath);
    Element(s, "docxFile", m_sFilename);
    Line(s, "<reportType>%d</reportType>", nReportType);
    Element(s, "url_prefix", m_sURLPrefix);
    Element(s, "template_organization", pDocParser ? pDocParser->m_keyValOrganization.key_value : "");
    Element(s, "template_area", pDocParser ? pDocParser->m_keyValArea.key_value : "");
    Element(s, "template_argu", pDocParser ? pDocParser->m_keyValArgu.key_value : "");

    s += "<Statistics>\r\n";
    Line(s, "<TotalCount>%u</TotalCount>", m_nErrCount);
    Line(s, "<ErrorTypeCount>%zu</ErrorTypeCount>", m_mapErrId2FreqScore.size());
    for (const auto& item : m_mapErrId2FreqScore) {
        float fMax = 0;
        float fEach = Scores(item.first, fMax);
        s += "<record>\r\n";
        Element(s, "errorno", item.first);
        Element(s, "errormsg", Message(item.first));
        Line(s, "<count>%d</count>", item.second.freq);
        Line(s, "<each_score>%.2f</each_score>", fEach);
        Line(s, "<max_score>%.2f</max_score>", fMax);
        Line(s, "<score>%.2f</score>", item.second.score);
        s += "</record>\r\n";
    }
    Line(s, "<TotalScore>%.2lf</TotalScore>", dTotal);
    s += "</Statistics>\r\n";

    s += "<ChapterStat>\r\n";
    Line(s, "<ChapterCount>%zu</ChapterCount>", m_mapChapID2freq.m_mapTFreq.size());
    for (const auto& item : m_mapChapID2freq.m_mapTFreq) {
        s += "<chapter>\r\n";
        Line(s, "<paraId>%08X</paraId>", item.first);
        // Without a document the chapter is still listed with its id and count, but its text is
        // empty.
        Element(s, "text", pDocParser ? pDocParser->GetText(item.first) : "");
        Line(s, "<error_count>%d</error_count>", item.second);
        s += "</chapter>\r\n";
    }
    s += "</ChapterStat>\r\n";

    s += "<Errors>\r\n";
    for (const _tCheckResult& result : m_vecResult) result.output(s);
    s += "</Errors>\r\n";
    s += "</CheckResults>\r\n";
    m_sResult.swap(s);
    return m_sResult.c_str();
}

// Gives the data of GetResult as JSON, with the scores passed on as doubles instead of being
// rounded to two decimals.
const char* CCheckResult::GetResultJson(const char* sPath, const char* sFilename, int nReportType,
                                        const char* sURLPrefix, CDocxParser* pDocParser)
{
    Header(sPath, sFilename, sURLPrefix, pDocParser);
    SortResult();
    const double dTotal = ScoreAll(false);

    Json::Value root;
    root["docxPath"] = m_sPath;
    root["docxFile"] = m_sFilename;
    root["url_prefix"] = m_sURLPrefix;
    root["reportType"] = nReportType;
    root["template_organization"] = pDocParser ? pDocParser->m_keyValOrganization.key_value : "";
    root["template_area"] = pDocParser ? pDocParser->m_keyValArea.key_value : "";
    root["template_argu"] = pDocParser ? pDocParser->m_keyValArgu.key_value : "";

    // append turns the null into an array, so without findings Errors stays null. ImportJsonFile
    // accepts that: the key is present, there is no array to read, and the import succeeds with no
    // findings. The records and chapters below are built the same way.
    Json::Value errors(Json::nullValue);
    for (const _tCheckResult& result : m_vecResult) {
        Json::Value finding;
        result.outputJson(finding);
        errors.append(finding);
    }
    root["Errors"] = errors;

    Json::Value statistics;
    statistics["TotalCount"] = m_nErrCount;
    statistics["ErrorTypeCount"] = static_cast<Json::UInt>(m_mapErrId2FreqScore.size());
    Json::Value records(Json::nullValue);
    for (const auto& item : m_mapErrId2FreqScore) {
        float fMax = 0;
        float fEach = Scores(item.first, fMax);
        Json::Value record;
        record["errorno"] = item.first;
        record["count"] = item.second.freq;
        record["errormsg"] = Message(item.first);
        record["each_score"] = static_cast<double>(fEach);
        record["max_score"] = static_cast<double>(fMax);
        record["score"] = static_cast<double>(item.second.score);
        records.append(record);
    }
    statistics["records"] = records;
    statistics["TotalScore"] = dTotal;
    root["Statistics"] = statistics;

    Json::Value chapterStat;
    chapterStat["ChapterCount"] = static_cast<Json::UInt>(m_mapChapID2freq.m_mapTFreq.size());
    Json::Value chapters(Json::nullValue);
    for (const auto& item : m_mapChapID2freq.m_mapTFreq) {
        Json::Value chapter;
        chapter["paraId"] = Hex8(item.first);
        chapter["text"] = pDocParser ? pDocParser->GetText(item.first) : "";
        chapter["error_count"] = item.second;
        chapters.append(chapter);
    }
    chapterStat["chapter"] = chapters;
    root["ChapterStat"] = chapterStat;

    m_sResult = WriteJson2Str(root);
    return m_sResult.c_str();
}

int CCheckResult::ReadFailed(const std::string& sPath)
{
    FailWithHostText("Failed Read file ", sPath);
    return -1;
}

// Fills the object from a saved report and returns 1, or -1 on failure. The extension json, in
// either letter case, leads to ImportJsonFile; everything else is read as XML.
int CCheckResult::Import(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    std::string sFolder, sName, sExt;
    GetPathFile(sPath.c_str(), sFolder, sName, sExt);
    if (strcasecmp(sExt.c_str(), "json") == 0) return ImportJsonFile(sPath.c_str());

    std::string sText;
    // Nothing has been changed yet, so a failed read leaves the earlier results in place.
    if (ReadFile(sPath.c_str(), sText) == 0) return ReadFailed(sPath);
    const char* pText = sText.c_str();
    const char* pTextEnd = pText + sText.size();
    std::string sRaw;
    // The first match in the text is the header value, because GetResult writes the header ahead
    // of the findings. A missing element clears the old value.
    m_sPath = FindElement(pText, pTextEnd, "docxPath", sRaw) ? XmlUnescape(sRaw) : std::string();
    m_sFilename = FindElement(pText, pTextEnd, "docxFile", sRaw) ? XmlUnescape(sRaw) : std::string();
    m_sURLPrefix = FindElement(pText, pTextEnd, "url_prefix", sRaw) ? XmlUnescape(sRaw) : std::string();
    m_nReportType = FindElement(pText, pTextEnd, "reportType", sRaw) ? atoi(sRaw.c_str()) : 0;

    m_vecResult.clear();
    // The findings now come from a file and not from a parsed document, so the pointer set by
    // Header is dropped.
    m_pDocParser = nullptr;
    for (const char* p = strstr(pText, "<check>"); p;) {
        _tCheckResult result;
        const char* pEnd = result.input(p, false);
        // Stored before the end is tested, so that an unclosed last finding is kept too.
        m_vecResult.push_back(result);
        if (!pEnd) break;
        p = strstr(pEnd, "<check>");
    }
    // The list has been replaced, so the mark from an earlier sort no longer holds.
    m_bSort = false;
    SortResult();
    return 1;
}

// The JSON counterpart of Import, with the same return values. A file that cannot be read or
// parsed leaves the object unchanged.
int CCheckResult::ImportJsonFile(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    std::string sText;
    if (ReadFile(sPath.c_str(), sText) == 0) return ReadFailed(sPath);
    Json::Value root;
    std::string sErrors;
    // The root must be an object, because jsoncpp does not allow a lookup by key in an array or a
    // plain value.
    if (!ParseJsonStr(sText.data(), sText.data() + sText.size(), root, &sErrors) || !root.isObject()) {
        FailWithHostText("Failed parse JSON file ", sPath, ": " + sErrors);
        return -1;
    }
    auto text = [&](const char* sName) {
        const Json::Value& v = root[sName];
        return v.isString() ? v.asString() : std::string();
    };
    m_sPath = text("docxPath");
    m_sFilename = text("docxFile");
    m_sURLPrefix = text("url_prefix");
    m_nReportType = root["reportType"].isInt() ? root["reportType"].asInt() : 0;

    m_vecResult.clear();
    m_pDocParser = nullptr;
    // By now the header values are taken over and the old findings cleared, so failing here leaves
    // the object without findings.
    if (!root.isMember("Errors")) {
        FailWithHostText("No Errors in JSON file ", sPath);
        return -1;
    }
    const Json::Value& errors = root["Errors"];
    if (errors.isArray())
        for (const Json::Value& finding : errors) {
            // Other entries are skipped, since inputJson looks its values up by key.
            if (!finding.isObject()) continue;
            _tCheckResult result;
            result.inputJson(finding);
            m_vecResult.push_back(result);
        }
    m_bSort = false;
    SortResult();
    return 1;
}
