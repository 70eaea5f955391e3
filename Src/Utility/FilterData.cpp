/*
 * Converts filter values between text and an untyped 8-byte slot, and compares them in either
 * form. The type code drives a switch in each conversion, and the slot does not record it, so a
 * value must be read back under the code it was stored with. Numeric texts are compared by parsing
 * both into local slots and handing these to the binary comparison, which IsExists also uses to
 * scan a packed list.
 */
#include "Utility/FilterData.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Utility/TimeUtility.h"

namespace {

const size_t kValueSize = 8;

// Copies bytes instead of dereferencing a cast pointer, since a slot may be an unsigned char array
// without the alignment of T.
template <typename T>
T Load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void Store(void* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename T>
int Compare(T a, T b)
{
    if (a < b) return -1;
    if (a == b) return 0;
    return 1;
}

}  // namespace

void* str2filter_data(const char* pValue, void* data, int type)
{
    // Clearing first leaves the upper four bytes zero for the types that store only four.
    std::memset(data, 0, kValueSize);
    if (pValue == nullptr) return data;
    if (*pValue == '"') ++pValue;
    if (*pValue == 0) return data;
    switch (type) {
    case 3: {
        // Stays 0 when sscanf finds no number. Parsing stops at the first character that does not
        // fit, so a closing quote does no harm.
        long long v = 0;
        std::sscanf(pValue, "%lld", &v);
        Store<int64_t>(data, v);
        break;
    }
    case 4:
        Store<int64_t>(data, static_cast<int64_t>(str2time(pValue)));
        break;
    case 5: {
        float v = 0;
        std::sscanf(pValue, "%f", &v);
        Store(data, v);
        break;
    }
    case 7: {
        double v = 0;
        std::sscanf(pValue, "%lf", &v);
        Store(data, v);
        break;
    }
    default: {
        int v = 0;
        std::sscanf(pValue, "%d", &v);
        Store<int32_t>(data, v);
        break;
    }
    }
    return data;
}

const char* filter_data2str(const void* data, std::string& sValue, int type)
{
    char sBuf[512];
    switch (type) {
    case 3:
        std::snprintf(sBuf, sizeof sBuf, "%lld", static_cast<long long>(Load<int64_t>(data)));
        break;
    case 4:
        time2str(static_cast<time_t>(Load<int64_t>(data)), sBuf, false);
        break;
    case 5:
        std::snprintf(sBuf, sizeof sBuf, "%f", Load<float>(data));
        break;
    case 7:
        std::snprintf(sBuf, sizeof sBuf, "%lf", Load<double>(data));
        break;
    default:
        std::snprintf(sBuf, sizeof sBuf, "%d", Load<int32_t>(data));
        break;
    }
    // The returned pointer belongs to sValue and lasts only until that string changes.
    sValue = sBuf;
    return sValue.c_str();
}

int filter_data_cmp(const void* data1, const void* data2, int type)
{
    switch (type) {
    case 3:
    case 4:
        return Compare(Load<int64_t>(data1), Load<int64_t>(data2));
    case 5:
        return Compare(Load<float>(data1), Load<float>(data2));
    case 7:
        return Compare(Load<double>(data1), Load<double>(data2));
    default:
        return Compare(Load<int32_t>(data1), Load<int32_t>(data2));
    }
}

int filter_data_cmp(const char* data1, const char* data2, int type)
{
    if (data1 == nullptr) data1 = "";
    if (data2 == nullptr) data2 = "";
    // Under type 3 "10" is greater than "9"; under a type compared as text it is less, because '1'
    // sorts before '9'.
    if (type == 2 || type == 3 || type == 5 || type == 7) {
        unsigned char v1[kValueSize], v2[kValueSize];
        str2filter_data(data1, v1, type);
        str2filter_data(data2, v2, type);
        return filter_data_cmp(static_cast<const void*>(v1), static_cast<const void*>(v2), type);
    }
    return std::strcmp(data1, data2);
}

bool IsExists(const void* nID, const void* pIDList, int nSize, int type, int)
{
    if (nID == nullptr || pIDList == nullptr) return false;
    // Entries lie 8 bytes apart even for types that use four, and nSize counts entries, not bytes.
    const unsigned char* p = static_cast<const unsigned char*>(pIDList);
    for (int i = 0; i < nSize; ++i)
        if (filter_data_cmp(nID, static_cast<const void*>(p + i * kValueSize), type) == 0) return true;
    return false;
}
