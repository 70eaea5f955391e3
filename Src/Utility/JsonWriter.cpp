#include "Utility/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "CodeTrans/CodeTrans.h"
#include "Utility/GBKChar.h"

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

void JsonAppendString(std::string& sOut, const std::string& s)
{
    static const char kHex[] = "0123456789abcdef";
    sOut += '"';
    size_t nPlain = 0;   // start of the run not yet copied
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        sOut.append(s, nPlain, i - nPlain);
        nPlain = i + 1;
        switch (c) {
        case '"': sOut += "\\\""; break;
        case '\\': sOut += "\\\\"; break;
        case '\b': sOut += "\\b"; break;
        case '\f': sOut += "\\f"; break;
        case '\n': sOut += "\\n"; break;
        case '\r': sOut += "\\r"; break;
        case '\t': sOut += "\\t"; break;
        default:
            sOut += "\\u00";
            sOut += kHex[c >> 4];
            sOut += kHex[c & 15];
        }
    }
    sOut.append(s, nPlain, std::string::npos);
    sOut += '"';
}

void JsonAppendReal(std::string& sOut, double d)
{
    if (!std::isfinite(d)) {
        sOut += std::isnan(d) ? "null" : d < 0 ? "-1e+9999" : "1e+9999";
        return;
    }
    // printf's "%.17g" in the C locale, as jsoncpp writes it.
    char sBuf[40];
    const char* pEnd = std::to_chars(sBuf, sBuf + sizeof sBuf, d, std::chars_format::general, 17).ptr;
    const size_t n = static_cast<size_t>(pEnd - sBuf);
    sOut.append(sBuf, n);
    if (!std::memchr(sBuf, '.', n) && !std::memchr(sBuf, 'e', n)) sOut += ".0";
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

namespace {

// Bytes that start no GBK pair, and pairs ending in "\" that are no
// character, become "?".
void MarkStrayBytes(std::string& sJson)
{
    std::string& s = sJson;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) continue;
        const unsigned char t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (IsGBKPair(c, t)) {
            std::wstring w;
            const char sPair[3] = {s[i], s[i + 1], 0};
            if (t == '\\' && ANSIToUnicode(sPair, w) == static_cast<size_t>(-1)) s[i] = s[i + 1] = '?';
            ++i;
            continue;
        }
        s[i] = '?';
    }
}

}  // namespace

void JsonPrepareForTranslator(std::string& sJson)
{
    std::string s;
    s.reserve(sJson.size());
    for (size_t i = 0; i < sJson.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(sJson[i]);
        if (c == '\\' && i + 1 < sJson.size()) {
            s.append(sJson, i, 2);  // an escape
            ++i;
        } else if (c < 0x80 || i + 1 == sJson.size()) {
            s += sJson[i];
        } else if (sJson[i + 1] != '\\') {
            const bool bPair = IsGBKPair(c, static_cast<unsigned char>(sJson[i + 1]));
            s.append(sJson, i, bPair ? 2 : 1);
            if (bPair) ++i;
        } else if (i + 2 < sJson.size() && sJson[i + 2] == '\\') {
            s.append(sJson, i, 2);  // a character ending in "\", whose "\" the writer doubled
            i += 2;
        } else {
            s += '?';  // a lone first byte before an escape
        }
    }
    sJson.swap(s);
    MarkStrayBytes(sJson);
}
