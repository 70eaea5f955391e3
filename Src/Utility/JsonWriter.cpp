#include "Utility/JsonWriter.h"

#include <memory>
#include <sstream>

namespace {

std::string Write(const Json::Value& value, const char* sIndentation)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = sIndentation;
    // Without this jsoncpp reads the bytes as UTF-8 and turns GBK into
    // broken \u escapes.
    builder["emitUTF8"] = true;
    std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    std::ostringstream out;
    writer->write(value, &out);
    return out.str();
}

}  // namespace

std::string WriteJson2Str(const Json::Value& value)
{
    return Write(value, "\t");
}

std::string WriteJson2StrCompact(const Json::Value& value)
{
    return Write(value, "") + "\n";
}

bool ParseJsonStr(const char* pBegin, const char* pEnd, Json::Value& root, std::string* pErrors)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string sErrors;
    bool bOk = reader->parse(pBegin, pEnd, &root, &sErrors);
    if (pErrors) *pErrors = sErrors;
    return bOk;
}
