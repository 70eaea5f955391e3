#ifndef QV_UTILITY_IDCARD_H
#define QV_UTILITY_IDCARD_H

// Resident identity numbers: 18 characters (six-digit region code,
// eight-digit birth date, three-digit sequence whose last digit gives the
// sex, ISO 7064 MOD 11-2 check character) or the older 15-digit form without
// century and check character; and calendar-date tests.
//
// The calendar records here count the day of the month from 0
// (tm_mday = day - 1), unlike the platform's own records.

#include <ctime>

struct _tPersonInfo {
    int gender = 0;       // 1 when the 17th digit is odd
    tm birthday = {};     // tm_year = year - 1900, tm_mon = month - 1, tm_mday = day - 1
    int district_id = 0;  // the six-digit region code
    char prov[14] = {};   // GBK province name
};

struct id2prov {
    int id;
    char sProv[10];
};

class CCIDChecker {
public:
    virtual ~CCIDChecker() = default;

    // 1 valid; -1 length not 15 or 18; -2 a non-digit among the first 17
    // characters; -3 wrong check character; -4 unknown province; -5 invalid
    // or future birth date.
    int ValidCheck(const char* sID);
    // The 18 characters of the widened number into sNewID (no terminator).
    int Change15To18(const char* sID, char* sNewID);
    // The check character of the first 17 digits ('X' for 10).
    char GetCheckCode(const char* sID);
    void ExtractPersonInfo(const char* sID, _tPersonInfo& info);
    bool GetProv(_tPersonInfo& info);
};

// Month 1-12 and a day within the month (Gregorian leap years); a year
// (tm_year not 0) must be less than 151 years back; with bCIDBirthday not
// after the current year.
bool IsValidDate(const tm& date, bool bCIDBirthday);
// The same on the local date of a time.
bool IsValidDate(time_t date, bool bCIDBirthday);
// A date written with 年, 月 and 日 (digits or Chinese numerals). A text with
// neither a year nor a month holds no date and counts as valid.
bool IsValidDateString(const char* sDate, bool bUTF8 = false);

#endif
