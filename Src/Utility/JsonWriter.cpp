#include "Utility/JsonWriter.h"

#include <memory>
#include <sstream>

namespace {

// One writer per form and thread: building a writer and its stream costs
// far more than writing a small value, and results are written by the
// thousand.
class CJsonTextWriter {
public:
    explicit CJsonTextWriter(const char* sIndentation)
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = sIndentation;
        // Without this jsoncpp reads the bytes as UTF-8 and turns GBK into
        // broken \u escapes.
        builder["emitUTF8"] = true;
        m_pWriter.reset(builder.newStreamWriter());
    }
    std::string Write(const Json::Value& value)
    {
        m_out.str(std::string());
        m_out.clear();
        m_pWriter->write(value, &m_out);
        return m_out.str();
    }

private:
    std::unique_ptr<Json::StreamWriter> m_pWriter;
    std::ostringstream m_out;
};

}  // namespace

std::string WriteJson2Str(const Json::Value& value)
{
    thread_local CJsonTextWriter t_writer("\t");
    return t_writer.Write(value);
}

std::string WriteJson2StrCompact(const Json::Value& value)
{
    thread_local CJsonTextWriter t_writer("");
    return t_writer.Write(value) + "\n";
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
