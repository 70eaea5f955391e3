/*
 * Clears a file record and carries it to and from JSON under three fixed keys, the text overloads
 * going through the Json::Value ones.
 */
#include "BrowseDir/BrowseDir.h"

#include "Utility/JsonWriter.h"

#include <json/json.h>

#include <memory>
#include <cstring>

void _tFileBasicInfo::reset()
{
    filename.clear();
    timestamp = 0;
    size = 0;
}

void _tFileBasicInfo::WriteJson(Json::Value& obj) const
{
    obj["filename"] = filename;
    obj["timestamp"] = static_cast<Json::Int64>(timestamp);
    obj["size"] = static_cast<Json::UInt64>(size);
}

// The returned pointer belongs to sJson and holds until that string is changed or destroyed.
const char* _tFileBasicInfo::WriteJson(std::string& sJson) const
{
    Json::Value obj(Json::objectValue);
    WriteJson(obj);
    sJson = WriteJson2StrCompact(obj);
    return sJson.c_str();
}

void _tFileBasicInfo::ReadJson(const Json::Value& obj)
{
    // A member of another type counts as missing, so a damaged progress line
    // cannot make the reader throw; member access on a non-object would.
    if (!obj.isObject()) return;
    // On a const object, operator[] gives a null value for a missing key and inserts nothing, so a
    // missing member fails the type tests below and becomes empty or 0.
    const Json::Value& name = obj["filename"];
    const Json::Value& time = obj["timestamp"];
    const Json::Value& bytes = obj["size"];
    filename = name.isString() ? name.asString() : std::string();
    timestamp = time.isInt64() ? static_cast<time_t>(time.asInt64()) : 0;
    size = bytes.isUInt64() ? static_cast<size_t>(bytes.asUInt64()) : 0;
}

void _tFileBasicInfo::ReadJson(const char* sJson)
{
    if (!sJson) return;
    Json::Value root;
    if (!ParseJsonStr(sJson, sJson + strlen(sJson), root) || !root.isObject()) return;
    ReadJson(root);
}
