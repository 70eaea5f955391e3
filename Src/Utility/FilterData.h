#ifndef QV_UTILITY_FILTERDATA_H
#define QV_UTILITY_FILTERDATA_H

// Typed values of filter conditions: 8 bytes whose reading the type code
// decides.
//   3  int64                      "%lld"
//   4  time, int64 epoch seconds  str2time / time2str (plain form)
//   5  float in the first 4 bytes "%f"
//   7  double                     "%lf"
//   other: int32 in the first 4 bytes "%d"
// Values are passed as void pointers to 8 bytes (an int64_t or unsigned
// char[8]); texts as char pointers, which select the text comparison.

#include <string>

// Zeroes the 8 bytes, skips one leading '"' and reads the text by the type;
// an empty text leaves 0. Returns data.
void* str2filter_data(const char* pValue, void* data, int type);
// The text form of a value into sValue; returns its text.
const char* filter_data2str(const void* data, std::string& sValue, int type);
// -1 less, 0 equal, 1 otherwise (unordered floating values included).
int filter_data_cmp(const void* data1, const void* data2, int type);
// Types 2, 3, 5 and 7: both texts read as values and compared; every other
// type (time included): strcmp of the texts.
int filter_data_cmp(const char* data1, const char* data2, int type);
// Whether one of the nSize 8-byte values of pIDList equals nID under the
// type; length is not used.
bool IsExists(const void* nID, const void* pIDList, int nSize, int type, int length);

#endif
