// Result records and files of the rule agent, and the result texts.

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Docx/DocxParser.h"
#include "QOB/QOB.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBAgentUtil.h"
#include "Utility/Global.h"
#include "Utility/ItemValue.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"

using qobagent::XmlEscape;
using qobagent::XmlUnescape;

namespace {

// Starts the key-value, tuple and table XML files; the argument file is written without it.
const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The endings RemoveStale looks for. A new kind of result file needs its ending here, or an old
// copy would survive a run that does not write it.
const char* const kSuffixes[] = {"_keyVal.xml", "_keyVal.json", "_entity.json", "_tuple.xml", "_tuple.txt",
                                 "_tuple.json", "_table.xml",   "_table.json",  "_argument.xml",
                                 "_argument.json", "_kg.json"};

// Eight upper-case digits with leading zeros, so 0x1A2B becomes "00001A2B". KeyVal_ReadXML turns
// the text back with base 16.
std::string Hex8(uint32_t n)
{
    char s[16];
    std::snprintf(s, sizeof(s), "%08X", n);
    return s;
}

}  // namespace

// Appends to s and does not clear it, so several records can be collected in one string. The
// returned pointer belongs to s and is good only until s changes.
const char* _tQOB_Result::WriteXML(std::string& s) const
{
    s += "<QOB_Result>\n";
    s += "\t<rule_index>" + std::to_string(rule_index) + "</rule_index>\n<rule_no>" + XmlEscape(rule_no) + "</rule_no>\n";
    s += "\t<action>" + XmlEscape(action) + "</action>\n";
    s += "\t<credit>" + std::to_string(credit) + "</credit>\n\t<frequency>" + std::to_string(frequency) +
         "</frequency>\n\t<para_id>" + Hex8(para_id) + "</para_id>\n\t<offset>" +
         std::to_string(static_cast<int>(offset)) + "</offset>\n";
    s += "\t<selected>\n";
    for (size_t i = 0; i < vecSelected.size(); ++i) {
        // The paragraph and offset lists may be shorter than the list of selected texts. With
        // three texts and two paragraph ids, the third item takes the record's own para_id; a
        // missing offset is written as 0.
        s += "\t\t<item><para_id>" + Hex8(i < vecSelectedParaId.size() ? vecSelectedParaId[i] : para_id) +
             "</para_id><offset>" +
             std::to_string(i < vecSelectedOffset.size() ? static_cast<int>(vecSelectedOffset[i]) : 0) +
             "</offset><value>" + XmlEscape(vecSelected[i]) + "</value></item>\n";
    }
    s += "\t</selected>\n\t<arguments>\n";
    for (const std::string& a : arguments) s += "\t\t<item>" + XmlEscape(a) + "</item>\n";
    s += "\t</arguments>\n";
    s += "\t<org_para_text>" + XmlEscape(org_para_text) + "\t</org_para_text>\n";
    s += "</QOB_Result>\n";
    return s.c_str();
}

// Appends the bare fields with no enclosing element; OutputArguments puts the RECORD element
// around them.
const char* _tTableArgument::WriteXML(std::string& s) const
{
    const auto field = [&](const char* sName, const std::string& v) {
        // Only the value is escaped. The name goes out as it stands and must already be a valid
        // element name.
        s += std::string("<") + sName + ">" + XmlEscape(v) + "</" + sName + ">\r\n";
    };
    field("file_name", file_name);
    field("section_no", section_no);
    field("section_name", section_name);
    field("row_name", row_name);
    field("col_name", col_name);
    field("value", value);
    return s.c_str();
}

// Values are stored unescaped, unlike in the XML form, because the JSON writer does its own
// quoting.
void _tTableArgument::WriteJson(Json::Value& obj) const
{
    obj["file_name"] = file_name;
    obj["section_no"] = section_no;
    obj["section_name"] = section_name;
    obj["row_name"] = row_name;
    obj["col_name"] = col_name;
    obj["value"] = value;
}

// Replaces the content of s, unlike the other WriteXML methods here, so callers can pass one
// string through a whole loop. Without a rule set the attribute and name stay empty, and the id is
// still written.
const char* CQOBAgent::KeyVal_WriteXML(const _tKeyVal& kv, std::string& s)
{
    std::string sKey, sName;
    if (m_pQOB) m_pQOB->GetAttibuteName(kv.key_name_id, sKey, sName);
    s = "<KeyVal>\n";
    s += "\t<para_id>" + Hex8(kv.para_id) + "</para_id>\n<key_name>";
    s += "<id>" + std::to_string(kv.key_name_id) + "</id><attribute>" + XmlEscape(sKey) + "</attribute><name>" +
         XmlEscape(sName) + "</name>";
    s += "</key_name>\n<key_value>" + XmlEscape(kv.key_value) + "</key_value>\n";
    s += "<offset>" + std::to_string(static_cast<int>(kv.offset)) + "</offset>";
    s += "<org_para_text>" + XmlEscape(kv.org_para_text) + "</org_para_text>\n";
    s += "<rule_used>" + XmlEscape(kv.rule_used) + "</rule_used>\n";
    s += "</KeyVal>\n";
    return s.c_str();
}

void CQOBAgent::KeyVal_WriteJson(const _tKeyVal& kv, Json::Value& obj)
{
    std::string sKey, sName;
    if (m_pQOB) m_pQOB->GetAttibuteName(kv.key_name_id, sKey, sName);
    obj["para_id"] = Hex8(kv.para_id);
    obj["id"] = kv.key_name_id;
    obj["attribute"] = sKey;
    obj["name"] = sName;
    obj["key_value"] = kv.key_value;
    obj["offset"] = static_cast<int>(kv.offset);
    obj["org_para_text"] = kv.org_para_text.str();
    obj["rule_used"] = kv.rule_used;
}

// Reads the first record in sText. The result points at its "</KeyVal>", not behind it, so a
// caller reading several records must step over the tag before the next call. Null means no text
// or no closing tag, and kv is then unchanged.
const char* CQOBAgent::KeyVal_ReadXML(_tKeyVal& kv, const char* sText)
{
    if (!sText) return nullptr;
    const char* pEnd = std::strstr(sText, "</KeyVal>");
    if (!pEnd) return nullptr;
    // Elements are read inside this record only.
    const std::string sRecord(sText, static_cast<size_t>(pEnd - sText));
    std::string sValue;
    GetXMLItemValue(sRecord.c_str(), "para_id", sValue);
    // Base 16 reverses Hex8; an empty text gives 0.
    kv.para_id = static_cast<uint32_t>(std::strtoul(sValue.c_str(), nullptr, 16));
    GetXMLItemValue(sRecord.c_str(), "attribute", sValue);
    sValue = XmlUnescape(sValue);
    // The id is looked up again from the attribute name and the stored id element is ignored, so
    // the result fits the rule set now in use. Without a rule set it is -1.
    kv.key_name_id = m_pQOB ? m_pQOB->GetKeyId(sValue.c_str()) : -1;
    GetXMLItemValue(sRecord.c_str(), "key_value", sValue);
    kv.key_value = XmlUnescape(sValue);
    GetXMLItemValue(sRecord.c_str(), "org_para_text", sValue);
    kv.org_para_text = XmlUnescape(sValue);
    GetXMLItemValue(sRecord.c_str(), "rule_used", sValue);
    kv.rule_used = XmlUnescape(sValue);
    return pEnd;
}

// Opens a result file and notes its path only on success, giving the list of written files that
// RemoveStale can compare with. Opening empties an existing file, which is why the writers first
// check that they have something to write. The caller must close the file, normally through
// WriteText.
FILE* CQOBAgent::OpenResult(const std::string& sFile)
{
    FILE* fp = std::fopen(sFile.c_str(), "wt");
    if (!fp) {
        qobagent::FailedWriting(sFile);
        return nullptr;
    }
    m_vecWritten.push_back(sFile);
    return fp;
}

// Deletes the result files of this prefix that are not in vecWritten. Paths are compared as plain
// strings, so both sides must be built from the same prefix text: "out/a" and "./out/a" would not
// match, and a fresh file would be deleted.
void CQOBAgent::RemoveStale(const std::string& sPrefix, const std::vector<std::string>& vecWritten)
{
    // Without a prefix the names would be bare endings such as "_keyVal.xml", and files in the
    // current folder would be removed.
    if (sPrefix.empty()) return;
    for (const char* sSuffix : kSuffixes) {
        const std::string sFile = sPrefix + sSuffix;
        bool bWritten = false;
        for (const std::string& w : vecWritten) bWritten = bWritten || w == sFile;
        // The result is not checked, since in the usual case there is no such file.
        if (!bWritten) std::remove(sFile.c_str());
    }
}

namespace {

// Writes the text by its length and closes fp, which the caller must not use again.
void WriteText(FILE* fp, const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), fp);
    std::fclose(fp);
}

}  // namespace

// Sorts the member itself, so later users of the list see the new order too. A null prefix gives
// the bare name "_keyVal.xml" in the current folder, whereas the JSON writers then write no file.
void CQOBAgent::OutputKeyVal(const char* sPrefix)
{
    if (m_vecSingleKeyVal.empty()) return;
    SortKeyValsByParaId(m_vecSingleKeyVal);
    FILE* fp = OpenResult(std::string(sPrefix ? sPrefix : "") + "_keyVal.xml");
    if (!fp) return;
    std::string s = kXmlDeclaration, sRecord;
    s += "<KeyVals>\n";
    for (const _tKeyVal& kv : m_vecSingleKeyVal) s += KeyVal_WriteXML(kv, sRecord) + std::string("\n");
    s += "</KeyVals>\n";
    WriteText(fp, s);
}

// Shared by the single key values and the named entities. With an empty list, or a file that
// cannot be opened, it returns before touching sText or doc; the caller recognises this by doc
// still being null. Without a file name only the text and the document are produced.
void CQOBAgent::OutputKeyValJson(std::vector<_tKeyVal>& vec, const char* sFilename, std::string& sText,
                                 Json::Value& doc)
{
    if (vec.empty()) return;
    FILE* fp = nullptr;
    if (sFilename && *sFilename) {
        fp = OpenResult(sFilename);
        if (!fp) return;
    }
    // Sorts the caller's vector in place, which is why the parameter is not const.
    SortKeyValsByParaId(vec);
    Json::Value arr(Json::arrayValue);
    for (const _tKeyVal& kv : vec) {
        Json::Value obj(Json::objectValue);
        KeyVal_WriteJson(kv, obj);
        arr.append(obj);
    }
    doc["KeyVals"] = arr;
    sText = WriteJson2Str(doc);
    if (fp) WriteText(fp, sText);
}

void CQOBAgent::OutputKeyValJson(const char* sPrefix)
{
    const bool bFile = sPrefix && *sPrefix;
    const std::string p = bFile ? sPrefix : "";
    Json::Value doc;
    // The joined name is a temporary that lives until the end of this whole call, so its c_str()
    // is valid inside. A prefix "out/a" gives "out/a_keyVal.json", and the entity call below
    // "out/a_entity.json".
    OutputKeyValJson(m_vecSingleKeyVal, bFile ? (p + "_keyVal.json").c_str() : nullptr, m_sKeyValResult, doc);
    // A document still null means nothing was produced, and no empty entry is put into the debug
    // record.
    if (m_bDebug && !doc.isNull()) m_jsonDebug["SingleKey_result"] = doc;
    Json::Value docEntity;
    OutputKeyValJson(m_vecKeyValNamedEntity, bFile ? (p + "_entity.json").c_str() : nullptr, m_sEntityKeyValResult,
                     docEntity);
    if (m_bDebug && !docEntity.isNull()) m_jsonDebug["NamedEntity_result"] = docEntity;
}

// Writes the tuples as XML with indexes from 1, then the plain text form. If the XML file cannot
// be opened, the text form is not written either.
void CQOBAgent::OutputTuple(const char* sPrefix)
{
    if (m_vecTuple.empty()) return;
    FILE* fp = OpenResult(std::string(sPrefix ? sPrefix : "") + "_tuple.xml");
    if (!fp) return;
    std::string s = kXmlDeclaration, sRecord;
    s += "<Tuples>\n";
    for (size_t i = 0; i < m_vecTuple.size(); ++i) {
        s += "<Tuple>\n<Index>" + std::to_string(i + 1) + "</Index>\n";
        for (const _tKeyVal& kv : m_vecTuple[i]) s += KeyVal_WriteXML(kv, sRecord);
        s += "</Tuple>\n";
    }
    s += "</Tuples>\n";
    WriteText(fp, s);
    OutputTuplePlus(sPrefix);
}

// Writes one line per tuple, under a heading with the original paragraph text. A heading appears
// when the first value's paragraph differs from that of the last heading, so tuples from
// paragraphs A, A, B, A get headings at the first, third and fourth. Without a document parser
// there are none.
void CQOBAgent::OutputTuplePlus(const char* sPrefix)
{
    if (m_vecTuple.empty()) return;
    FILE* fp = OpenResult(std::string(sPrefix ? sPrefix : "") + "_tuple.txt");
    if (!fp) return;
    std::string s;
    bool bHaveLast = false;
    uint32_t nLast = 0;
    for (const TUPLE& t : m_vecTuple) {
        // bHaveLast is needed because nLast starts at 0: a first tuple from paragraph 0 would
        // otherwise get no heading.
        if (m_pDocxParser && !t.empty() && (!bHaveLast || t[0].para_id != nLast)) {
            char sHead[64];
            // The heading is always 38 characters, 8 of them the id, so it fits the buffer.
            std::snprintf(sHead, sizeof(sHead), "\r\n\r\nOffset:%08X\nOriginal Text is: ", t[0].para_id);
            // The text is asked for only when the parser knows the paragraph; otherwise the
            // heading stands with an empty original.
            const bool bKnown = m_pDocxParser->GetParaIndex(t[0].para_id) >= 0;
            s += sHead + std::string(bKnown ? m_pDocxParser->GetText(t[0].para_id) : "") + " \r\n";
            bHaveLast = true;
            nLast = t[0].para_id;
        }
        for (const _tKeyVal& kv : t) {
            std::string sKey, sName;
            m_pQOB->GetAttibuteName(kv.key_name_id, sKey, sName);
            s += "[" + sName + "]:" + kv.key_value + "\t";
        }
        s += "\n";
    }
    WriteText(fp, s);
}

// Keeps the JSON text in m_sTupleResult with or without a prefix; files are written only with one.
// If the file cannot be opened, the earlier text stays.
void CQOBAgent::OutputTupleJson(const char* sPrefix)
{
    if (m_vecTuple.empty()) return;
    FILE* fp = nullptr;
    if (sPrefix && *sPrefix) {
        fp = OpenResult(std::string(sPrefix) + "_tuple.json");
        if (!fp) return;
    }
    Json::Value doc(Json::objectValue), arr(Json::arrayValue);
    for (size_t i = 0; i < m_vecTuple.size(); ++i) {
        Json::Value obj(Json::objectValue), elems(Json::arrayValue);
        // The cast names one of the integer types Json::Value accepts, so the assignment does not
        // depend on what size_t is on the platform.
        obj["Index"] = static_cast<Json::UInt64>(i + 1);
        for (const _tKeyVal& kv : m_vecTuple[i]) {
            Json::Value e(Json::objectValue);
            KeyVal_WriteJson(kv, e);
            elems.append(e);
        }
        obj["Tuple"] = elems;
        arr.append(obj);
    }
    doc["Tuples"] = arr;
    m_sTupleResult = WriteJson2Str(doc);
    if (m_bDebug) m_jsonDebug["tuple_result"] = doc;
    if (fp) {
        WriteText(fp, m_sTupleResult);
        // The same text file that OutputTuple produces; calling both with one prefix simply writes
        // it twice.
        OutputTuplePlus(sPrefix);
    }
}

// Nests three levels: table, row, and the key values of the row. Table and row indexes count from
// 1, as in the JSON form.
void CQOBAgent::OutputTable(const char* sPrefix)
{
    if (m_vecTable.empty()) return;
    FILE* fp = OpenResult(std::string(sPrefix ? sPrefix : "") + "_table.xml");
    if (!fp) return;
    std::string s = kXmlDeclaration, sRecord;
    s += "<Tables>\n";
    for (size_t i = 0; i < m_vecTable.size(); ++i) {
        s += "<Table>\n<Index>" + std::to_string(i + 1) + "</Index>\n";
        for (size_t j = 0; j < m_vecTable[i].size(); ++j) {
            s += "<Row><RowIndex>" + std::to_string(j + 1) + "</RowIndex>\n";
            for (const _tKeyVal& kv : m_vecTable[i][j]) s += KeyVal_WriteXML(kv, sRecord) + std::string("\n");
            s += "</Row>\n";
        }
        s += "</Table>\n";
    }
    s += "</Tables>\n";
    WriteText(fp, s);
}

void CQOBAgent::OutputTableJson(const char* sPrefix)
{
    if (m_vecTable.empty()) return;
    FILE* fp = nullptr;
    if (sPrefix && *sPrefix) {
        fp = OpenResult(std::string(sPrefix) + "_table.json");
        if (!fp) return;
    }
    Json::Value doc(Json::objectValue), arr(Json::arrayValue);
    for (size_t i = 0; i < m_vecTable.size(); ++i) {
        Json::Value table(Json::objectValue), rows(Json::arrayValue);
        table["Index"] = static_cast<Json::UInt64>(i + 1);
        for (size_t j = 0; j < m_vecTable[i].size(); ++j) {
            Json::Value row(Json::objectValue), cols(Json::arrayValue);
            row["RowIndex"] = static_cast<Json::UInt64>(j + 1);
            for (const _tKeyVal& kv : m_vecTable[i][j]) {
                Json::Value e(Json::objectValue);
                KeyVal_WriteJson(kv, e);
                cols.append(e);
            }
            row["Cols"] = cols;
            rows.append(row);
        }
        table["rows"] = rows;
        arr.append(table);
    }
    doc["Tables"] = arr;
    // Unlike the tuple text, the table text is not kept in a member; it reaches only the file, and
    // the document the debug record.
    if (fp) WriteText(fp, WriteJson2Str(doc));
    if (m_bDebug) m_jsonDebug["table_result"] = doc;
}

void CQOBAgent::OutputArguments(const char* sPrefix)
{
    if (m_vecTableArguments.empty()) return;
    FILE* fp = OpenResult(std::string(sPrefix ? sPrefix : "") + "_argument.xml");
    if (!fp) return;
    std::string s = "<arguments>\n";
    for (const _tTableArgument& a : m_vecTableArguments) {
        // Must be fresh for each record because _tTableArgument::WriteXML appends: a string shared
        // by the loop would repeat the first record inside the second.
        std::string sRecord;
        a.WriteXML(sRecord);
        s += "<RECORD>\r\n" + sRecord + "</RECORD>\r\n";
    }
    s += "</arguments>\n";
    WriteText(fp, s);
}

// Follows the table writer: a missing prefix means no file, while a file that cannot be opened
// ends the call before the debug record is set.
void CQOBAgent::OutputArgumentsJson(const char* sPrefix)
{
    if (m_vecTableArguments.empty()) return;
    FILE* fp = nullptr;
    if (sPrefix && *sPrefix) {
        fp = OpenResult(std::string(sPrefix) + "_argument.json");
        if (!fp) return;
    }
    Json::Value doc(Json::objectValue), arr(Json::arrayValue);
    for (const _tTableArgument& a : m_vecTableArguments) {
        Json::Value obj(Json::objectValue);
        a.WriteJson(obj);
        arr.append(obj);
    }
    doc["arguments"] = arr;
    if (fp) WriteText(fp, WriteJson2Str(doc));
    if (m_bDebug) m_jsonDebug["argument_result"] = doc;
}

void CQOBAgent::OutputKG(const char* sPrefix)
{
    // One filled list is enough to go on, and the document then carries both keys. When both are
    // empty, m_sKGResult keeps its earlier text.
    if (m_vecEntityVal.empty() && m_vecHeadRelTail.empty()) return;
    // Without a prefix the text alone, as the JSON writers do.
    FILE* fp = nullptr;
    if (sPrefix && *sPrefix) {
        fp = OpenResult(std::string(sPrefix) + "_kg.json");
        if (!fp) return;
    }
    Json::Value doc(Json::objectValue), entity, relation;
    GetEntityJson(m_vecEntityVal, entity);
    GetRelationJson(m_vecHeadRelTail, relation);
    doc["entity_attribute"] = entity;
    doc["relation"] = relation;
    m_sKGResult = WriteJson2Str(doc);
    if (fp) WriteText(fp, m_sKGResult);
}
