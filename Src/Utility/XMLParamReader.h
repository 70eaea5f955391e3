#ifndef QV_UTILITY_XMLPARAMREADER_H
#define QV_UTILITY_XMLPARAMREADER_H

// CXMLParamReader: single values of a small XML-like parameter text, read by
// a dotted key such as "rules.rulenum" or `rule id="3".subrules.subrulenum`.
// Tags are literal byte strings, nothing is parsed: each key segment "s" is
// the open tag "<s>" and the close tag "</name>" (name: s up to its first
// blank), searched only inside the element the previous segment found (the
// first segment in the whole text). An element ends at the first close tag
// of its name. The value loses every CR, LF and tab and its outer blanks.
//
// The rule classifier exports this class, so its source is compiled into
// that library rather than into the core archive.

#include <cstddef>
#include <string>

#include "Utility/Export.h"

class QV_EXPORT_CLASS CXMLParamReader {
public:
    // The whole file. A file that gives no text leaves "Can't open the param
    // file: <name>" in m_sErrMsg and every lookup false.
    explicit CXMLParamReader(const char* sFileName);
    // A copy of nBufLen bytes; a null buffer or a length of 0 or less gives
    // an empty text.
    CXMLParamReader(const char* sParamBuf, int nBufLen);
    virtual ~CXMLParamReader();
    CXMLParamReader(const CXMLParamReader&) = delete;
    CXMLParamReader& operator=(const CXMLParamReader&) = delete;

    // False, with sValue empty, when the key is null or a tag is missing.
    bool getParamString(const char* sKey, std::string& sValue);
    // The value read as a number (0 when it does not start with one); on
    // failure the output keeps its value.
    bool getParamInt(const char* sKey, int& nValue);
    bool getParamFloat(const char* sKey, float& fValue);
    bool getParamDouble(const char* sKey, double& dValue);

    // The reason of the last failed lookup (or of a file without text).
    const char* GetErrMsg() const { return m_sErrMsg; }

    // A key segment longer than this is refused.
    static constexpr size_t kMaxSegment = 99;

private:
    __attribute__((visibility("hidden"))) void SetError(const char* sFormat, const std::string& sArg);

    char* m_sParamBuf = nullptr;  // NUL-terminated; may hold NUL bytes before m_nParamLen
    char m_sErrMsg[1024];
    size_t m_nParamLen = 0;
    // The element of the last first segment found: keys of one rule share
    // it, so a file of n rules is not searched n times from its start.
    std::string m_sFirstSegment;
    size_t m_nFirstBegin = 0, m_nFirstEnd = 0;
};

#endif
