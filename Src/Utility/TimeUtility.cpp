/*
 * Turns local date texts into time_t values and back. Both parsers gather six numbers and hand
 * them to LocalTime; str2time passes text without '-' or '/' on to cstr2time. The formatters break
 * a time down through Local and print its fields. No state is kept between calls, and failure
 * shows in the result alone, apart from the error line str2time writes.
 */
#include "Utility/TimeUtility.h"

#include "Utility/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// mktime carries fields that are out of range over to the next unit, so 32 January becomes 1
// February instead of an error. With tm_isdst 0 the fields are read as standard time.
time_t LocalTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    struct tm t = {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = 0;
    return mktime(&t);
}

// Fills the caller's own struct, where localtime would use a shared static one. On false, out must
// not be read.
bool Local(time_t t, struct tm& out)
{
    return localtime_r(&t, &out) != nullptr;
}

void DateError(const char* strDateStr)
{
    char buf[256];
    // The cut at 200 bytes leaves room in buf for the words around the text, so a long input
    // cannot push out the end of the message.
    snprintf(buf, sizeof(buf), "strDateStr[%.200s] err \n", strDateStr);
    WriteError(buf);
}

}  // namespace

time_t str2time(const char* strDateStr)
{
    if (!strDateStr || !*strDateStr) return 0;
    char cSep = std::strchr(strDateStr, '-') ? '-' : std::strchr(strDateStr, '/') ? '/' : 0;
    if (!cSep) {
        // Text without any unit leaves all six fields 0, which lies far before 1970, so just a
        // positive result is accepted here.
        time_t t = cstr2time(strDateStr);
        if (t > 0) return t;
        DateError(strDateStr);
        return -1;
    }
    const char* p1 = std::strchr(strDateStr, cSep);
    const char* p2 = std::strchr(p1 + 1, cSep);
    if (!p2) {
        DateError(strDateStr);
        return -1;
    }
    // atoi stops at the first byte that is no digit, so the pieces need not be cut out. "2024-3-5
    // 7:08" gives 2024, 3 and 5 here, then 7 and 8 below, and the seconds stay 0.
    const int nYear = std::atoi(strDateStr), nMonth = std::atoi(p1 + 1), nDay = std::atoi(p2 + 1);
    int nHour = 0, nMin = 0, nSec = 0;
    const char* pTime = std::strchr(p2 + 1, ' ');
    if (!pTime) pTime = std::strchr(p2 + 1, '_');
    if (pTime) {
        nHour = std::atoi(pTime + 1);
        const char* pMin = std::strchr(pTime + 1, ':');
        if (pMin) {
            nMin = std::atoi(pMin + 1);
            const char* pSec = std::strchr(pMin + 1, ':');
            if (pSec) nSec = std::atoi(pSec + 1);
        }
    }
    return LocalTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

time_t cstr2time(const char* sDate)
{
    if (!sDate) return 0;
    static const char* const kUnits[] = {u8"年", u8"月", u8"日", u8"时", u8"分", u8"秒"};
    int nField[6] = {0, 0, 0, 0, 0, 0};
    const char* pRest = sDate;
    // pRest moves past each unit found, so atoi reads the number in front of the next one. A
    // missing unit leaves its field 0 and pRest where it was: after the hour in "8时5秒" no minute
    // is found and 5 still lands in the seconds.
    for (int i = 0; i < 6; ++i) {
        const char* pUnit = std::strstr(pRest, kUnits[i]);
        if (!pUnit) continue;
        nField[i] = std::atoi(pRest);
        pRest = pUnit + std::strlen(kUnits[i]);
    }
    return LocalTime(nField[0], nField[1], nField[2], nField[3], nField[4], nField[5]);
}

char* time2str(time_t timeData, char* strDateStr, bool bChineseFormat)
{
    if (!strDateStr) return strDateStr;
    strDateStr[0] = 0;
    if (timeData == 0) return strDateStr;
    struct tm t;
    if (!Local(timeData, t)) {
        snprintf(strDateStr, 100, "NULL");
        return strDateStr;
    }
    const int y = t.tm_year + 1900, m = t.tm_mon + 1;
    if (!bChineseFormat) {
        // Month and day are padded here but not in the Chinese forms: midnight on 5 March 2024
        // gives "2024/03/05 00:00:00" here and "2024年3月5日" there.
        snprintf(strDateStr, 100, "%04d%s%02d%s%02d %02d:%02d:%02d", y, "/", m, "/", t.tm_mday, t.tm_hour,
                 t.tm_min, t.tm_sec);
    } else if (t.tm_hour == 0 && t.tm_min == 0 && t.tm_sec == 0) {
        snprintf(strDateStr, 100, "%04d%s%d%s%d%s", y, u8"年", m, u8"月", t.tm_mday, u8"日");
    } else {
        snprintf(strDateStr, 100, "%04d%s%d%s%d%s %02d:%02d:%02d", y, u8"年", m, u8"月", t.tm_mday, u8"日",
                 t.tm_hour, t.tm_min, t.tm_sec);
    }
    return strDateStr;
}

// The form with 'T' and no seconds is one that an HTML datetime-local field accepts as its value.
// A time that cannot be converted gives an empty string.
std::string formatDateTime(time_t nTime, bool bHtmlUsed)
{
    struct tm t;
    if (!Local(nTime, t)) return std::string();
    char buf[64];
    if (bHtmlUsed)
        snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min);
    else
        snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string getDateTime(bool bHtmlUsed)
{
    return formatDateTime(time(nullptr), bHtmlUsed);
}

std::string getCurDateString()
{
    struct tm t;
    if (!Local(time(nullptr), t)) return std::string();
    char buf[32];
    snprintf(buf, sizeof(buf), "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

char* TimeValue(char* pszTime)
{
    if (!pszTime) return pszTime;
    struct tm t;
    // Cleared before the conversion, so a failure leaves an empty text and not the buffer's old
    // bytes.
    pszTime[0] = 0;
    if (!Local(time(nullptr), t)) return pszTime;
    char buf[80];
    snprintf(buf, sizeof(buf), "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
    // Four-digit years give 14 bytes; never write more than the 15 promised.
    std::memcpy(pszTime, buf, 14);
    pszTime[14] = 0;
    return pszTime;
}

int getCurDate()
{
    struct tm t;
    if (!Local(time(nullptr), t)) return 0;
    // 5 March 2024 becomes 20240000 + 300 + 5 = 20240305, so two dates compare as plain numbers in
    // calendar order. The 0 for a failure sorts before them.
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

int GetToday()
{
    return getCurDate();
}
