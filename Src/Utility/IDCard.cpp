/*
 * Checks resident identity numbers and calendar dates. ValidCheck runs a chain that stops at the
 * first failure: length, widening of the 15-digit form, digits, check character, then the region
 * and birth date that ExtractPersonInfo takes from the digits. The date tests all end in the
 * IsValidDate that takes a tm whose day counts from 0, so callers with other input convert it
 * first. Nothing is kept between calls.
 */
#include "Utility/IDCard.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "CodeTrans/CodeTrans.h"
#include "Utility/NumUtility.h"
#include "Utility/TextMatch.h"

namespace {

// Keyed by the region code / 10,000.
const id2prov kProvinces[] = {
    {11, "北京"}, {12, "天津"}, {13, "河北"}, {14, "山西"}, {15, "内蒙古"}, {21, "辽宁"},
    {22, "吉林"}, {23, "黑龙江"}, {31, "上海"}, {32, "江苏"}, {33, "浙江"}, {34, "安徽"},
    {35, "福建"}, {36, "江西"}, {37, "山东"}, {41, "河南"}, {42, "湖北"}, {43, "湖南"},
    {44, "广东"}, {45, "广西"}, {46, "海南"}, {50, "重庆"}, {51, "四川"}, {52, "贵州"},
    {53, "云南"}, {54, "西藏"}, {61, "陕西"}, {62, "甘肃"}, {63, "青海"}, {64, "宁夏"},
    {65, "新疆"}, {71, "台湾"}, {81, "香港"}, {82, "澳门"}, {91, "国外"},
};

const int kCheckWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};

// Expects digits: a character c that is not one still adds c - '0', so ValidCheck tests the digits
// before it extracts fields.
int DigitsValue(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

// The first nLen characters of a number, '0' where the text ends earlier,
// so a short text is never read past its NUL.
void CopyPadded(const char* sID, char* sOut, size_t nLen)
{
    const size_t n = sID ? strnlen(sID, nLen) : 0;
    if (n) std::memcpy(sOut, sID, n);
    std::memset(sOut + n, '0', nLen - n);
}

int CurrentYear()
{
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// The part of sText before the separator sSep that follows nFrom, as a
// number in digits or numerals; 0 when the separator is missing. nFrom moves
// behind the separator.
int DatePart(const std::string& sText, const char* sSep, size_t& nFrom)
{
    size_t nPos = GBKFind(sText, sSep, nFrom);
    // nFrom stays put here, so the next part is searched from the same place: 5月3日 gives year 0,
    // then month 5 and day 3.
    if (nPos == std::string::npos) return 0;
    std::string sPart = sText.substr(nFrom, nPos - nFrom);
    nFrom = nPos + std::strlen(sSep);
    int v = std::atoi(sPart.c_str());
    // atoi gives 0 for Chinese numerals, so 0 leads to the second reading.
    if (v == 0) v = static_cast<int>(Str2Integer(sPart.c_str(), false));
    return v;
}

}  // namespace

char CCIDChecker::GetCheckCode(const char* sID)
{
    char sDigits[17];
    CopyPadded(sID, sDigits, sizeof sDigits);
    int nSum = 0;
    // The text "1" is padded to 1 and sixteen zeros: the sum is 7, and index 7 gives '5'.
    for (int i = 0; i < 17; ++i) nSum += (sDigits[i] - '0') * kCheckWeights[i];
    // Non-digits can make the sum negative; the index must stay in 0..10.
    return "10X98765432"[(nSum % 11 + 11) % 11];
}

int CCIDChecker::Change15To18(const char* sID, char* sNewID)
{
    // The old digits are copied out first, so sNewID may be the same buffer as sID.
    char sOld[15];
    CopyPadded(sID, sOld, sizeof sOld);
    std::memcpy(sNewID, sOld, 6);
    sNewID[6] = '1';
    sNewID[7] = '9';
    // Birth date and sequence move up two places to make room for the century: 490101 becomes
    // 19490101.
    std::memcpy(sNewID + 8, sOld + 6, 9);
    sNewID[17] = GetCheckCode(sNewID);
    return 1;
}

void CCIDChecker::ExtractPersonInfo(const char* sIDText, _tPersonInfo& info)
{
    char sID[18];
    CopyPadded(sIDText, sID, sizeof sID);
    info.district_id = DigitsValue(sID, 6);
    info.birthday = tm();
    info.birthday.tm_year = DigitsValue(sID + 6, 4) - 1900;
    info.birthday.tm_mon = DigitsValue(sID + 10, 2) - 1;
    // 01 becomes 0; 00 becomes -1, which IsValidDate turns back into day 0 and refuses.
    info.birthday.tm_mday = DigitsValue(sID + 12, 2) - 1;
    info.gender = (sID[16] - '0') % 2;
}

bool CCIDChecker::GetProv(_tPersonInfo& info)
{
    // 110105 / 10000 is 11. Without a match info.prov is left as it was.
    int nKey = info.district_id / 10000;
    for (const id2prov& p : kProvinces) {
        if (p.id == nKey) {
            std::strncpy(info.prov, p.sProv, sizeof info.prov - 1);
            info.prov[sizeof info.prov - 1] = 0;
            return true;
        }
    }
    return false;
}

int CCIDChecker::ValidCheck(const char* sID)
{
    size_t nLen = sID ? std::strlen(sID) : 0;
    if (nLen != 15 && nLen != 18) return -1;
    char sFull[19] = {};
    if (nLen == 15) {
        for (int i = 0; i < 15; ++i)
            if (sID[i] < '0' || sID[i] > '9') return -2;
        // The widened number brings its own computed check character, so a 15-digit number cannot
        // fail with -3.
        Change15To18(sID, sFull);
    } else {
        std::memcpy(sFull, sID, 18);
    }
    for (int i = 0; i < 17; ++i)
        if (sFull[i] < '0' || sFull[i] > '9') return -2;
    if (GetCheckCode(sFull) != sFull[17]) return -3;
    _tPersonInfo info;
    ExtractPersonInfo(sFull, info);
    if (!GetProv(info)) return -4;
    if (!IsValidDate(info.birthday, true)) return -5;
    return 1;
}

bool IsValidDate(const tm& date, bool bCIDBirthday)
{
    int nYear = date.tm_year + 1900, nMonth = date.tm_mon + 1, nDay = date.tm_mday + 1;
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31) return false;
    bool bLeap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
    int nDays = 31;
    if (nMonth == 2) nDays = bLeap ? 29 : 28;
    else if (nMonth == 4 || nMonth == 6 || nMonth == 9 || nMonth == 11) nDays = 30;
    if (nDay > nDays) return false;
    // With a current year of 2024 the limit below is 1873: 1873 fails and 1874 passes.
    int nNow = CurrentYear();
    // tm_year 0 stands for a date without a year; years before 1900 are
    // tested too (a birth year of 1850 is no valid date).
    if (date.tm_year != 0 && nYear <= nNow - 151) return false;
    // Just the years are compared, so a later day of the current year passes.
    if (bCIDBirthday && nYear > nNow) return false;
    return true;
}

bool IsValidDate(time_t date, bool bCIDBirthday)
{
    tm local;
    if (localtime_r(&date, &local) == nullptr) return false;
    // The platform counts the day from 1; these records count it from 0.
    local.tm_mday -= 1;
    return IsValidDate(local, bCIDBirthday);
}

bool IsValidDateString(const char* sDate, bool bUTF8)
{
    std::string sText;
    if (sDate == nullptr) return true;
    if (bUTF8) UTF8ToANSI(sDate, sText);
    else sText = sDate;
    size_t nFrom = 0;
    int nYear = DatePart(sText, "年", nFrom);
    int nMonth = DatePart(sText, "月", nFrom);
    int nDay = DatePart(sText, "日", nFrom);
    if (nYear == 0 && nMonth == 0) return true;
    tm date = {};
    date.tm_year = nYear > 0 ? nYear - 1900 : 0;
    date.tm_mon = nMonth > 0 ? nMonth - 1 : 0;
    // A missing day is tested as the first of the month.
    date.tm_mday = nDay > 0 ? nDay - 1 : 0;
    return IsValidDate(date, false);
}
