#ifndef QV_UTILITY_TIMEUTILITY_H
#define QV_UTILITY_TIMEUTILITY_H

// Date and time texts, all in local time.

#include <ctime>
#include <string>

// "Y-M-D[ h:m:s]" or with '/', the time after a blank or '_'; other texts go
// to cstr2time. 0 for an empty text, -1 (with an error line) when unreadable.
time_t str2time(const char* strDateStr);
// A date written with the UTF-8 units 年 月 日 时 分 秒.
time_t cstr2time(const char* sDate);
// "YYYY/MM/DD hh:mm:ss", or with the Chinese units (UTF-8) and the clock part
// only when not midnight. Empty for time 0, "NULL" when not convertible.
// strDateStr holds at least 100 bytes.
char* time2str(time_t timeData, char* strDateStr, bool bChineseFormat);
// "YYYY-MM-DD hh:mm:ss", or "YYYY-MM-DDThh:mm" for HTML.
std::string formatDateTime(time_t nTime, bool bHtmlUsed = false);
std::string getDateTime(bool bHtmlUsed = false);
// "YYYYMMDD" of today.
std::string getCurDateString();
// "YYYYMMDDhhmmss" of now into a buffer of at least 15 bytes.
char* TimeValue(char* pszTime);
// Today as YYYYMMDD.
int getCurDate();
int GetToday();

#endif
