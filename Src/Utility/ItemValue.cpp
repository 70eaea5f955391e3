/*
 * Pulls single values out of XML and JSON text by building the literal tag or key and searching
 * for it with strstr. Both XML item readers go through FindItem. The integer readers go through
 * the string readers and atoi, so a missing or non-numeric value reads as 0. Nothing is kept
 * between calls, and each search begins at the sLine it is given.
 */
#include "Utility/ItemValue.h"

#include <cstdlib>
#include <cstring>

namespace {

// The item text between the tags, and the closing tag or null.
const char* FindItem(const char* sLine, const char* sItemName, const char*& pValue, size_t& nLen)
{
    // pValue tells the callers whether the opening tag was found; the returned pointer cannot, as
    // it is also null when only the closing tag is missing.
    pValue = nullptr;
    nLen = 0;
    if (!sLine || !sItemName) return nullptr;
    const std::string sOpen = std::string("<") + sItemName + ">";
    const std::string sClose = std::string("</") + sItemName + ">";
    const char* pOpen = std::strstr(sLine, sOpen.c_str());
    if (!pOpen) return nullptr;
    pValue = pOpen + sOpen.size();
    const char* pClose = std::strstr(pValue, sClose.c_str());
    nLen = pClose ? static_cast<size_t>(pClose - pValue) : std::strlen(pValue);
    return pClose;
}

}  // namespace

const char* GetXMLItemValue(const char* sLine, const char* sItemName, std::string& sVal)
{
    sVal.clear();
    const char* pValue;
    size_t nLen;
    const char* pClose = FindItem(sLine, sItemName, pValue, nLen);
    if (pValue) sVal.assign(pValue, nLen);
    return pClose;
}

int GetXMLItemValue(const char* sLine, const char* sItemName, char* sValue, size_t nValueSize)
{
    if (!sValue || nValueSize == 0) return 0;
    sValue[0] = 0;
    const char* pValue;
    size_t nLen;
    FindItem(sLine, sItemName, pValue, nLen);
    if (!pValue) return 0;
    // One byte is kept for the NUL: a 4-byte buffer takes "abc" from "abcdef".
    if (nLen >= nValueSize) nLen = nValueSize - 1;
    std::memcpy(sValue, pValue, nLen);
    sValue[nLen] = 0;
    return 1;
}

int GetXMLItemInt(const char* sLine, const char* sItemName)
{
    std::string sVal;
    GetXMLItemValue(sLine, sItemName, sVal);
    return std::atoi(sVal.c_str());
}

const char* GetXMLPropertyValue(const char* sLine, const char* sItemName, std::string& sVal,
                                const char* sLineEnd)
{
    sVal.clear();
    if (!sLine || !sItemName) return nullptr;
    const std::string sKey = std::string(sItemName) + "=\"";
    const char* pKey = std::strstr(sLine, sKey.c_str());
    // strstr knows nothing of sLineEnd, so the limit is tested afterwards, and only on where the
    // match starts; the value may run past it.
    if (!pKey || (sLineEnd && pKey > sLineEnd)) return nullptr;
    const char* pValue = pKey + sKey.size();
    const char* pQuote = std::strchr(pValue, '"');
    if (!pQuote) {
        sVal = pValue;
        return nullptr;
    }
    sVal.assign(pValue, pQuote - pValue);
    return pQuote;
}

const char* GetJsonItemValue(const char* sLine, const char* sItemName, std::string& sVal)
{
    if (!sLine) return nullptr;
    sVal.clear();
    if (!sItemName) return nullptr;
    const std::string sKey = std::string("\"") + sItemName + "\":";
    const char* pKey = std::strstr(sLine, sKey.c_str());
    if (!pKey) return nullptr;
    // The colon must follow the name's quote directly, but blanks after it are passed over: "n":
    // "42" yields 42.
    const char* pOpen = std::strchr(pKey + sKey.size(), '"');
    if (!pOpen) return nullptr;
    const char* pClose = std::strchr(pOpen + 1, '"');
    if (!pClose) {
        sVal = pOpen + 1;
        return nullptr;
    }
    sVal.assign(pOpen + 1, pClose - pOpen - 1);
    return pClose;
}

int GetJsonItemInt(const char* sLine, const char* sItemName)
{
    std::string sVal;
    GetJsonItemValue(sLine, sItemName, sVal);
    return std::atoi(sVal.c_str());
}
