#include "Utility/NumUtility.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CodeTrans/CodeTrans.h"
#include "Utility/GBKChar.h"
#include "Utility/Global.h"
#include "Utility/IDCard.h"
#include "Utility/Log.h"
#include "Utility/StrUtility.h"
#include "Utility/TextMatch.h"

namespace {

struct NumeralEntry {
    const char* sChar;
    int nValue;
};

// The 29 numeral characters, simple and financial forms.
const NumeralEntry kNumerals[] = {
    {"零", 0}, {"○", 0}, {"一", 1}, {"壹", 1}, {"二", 2}, {"两", 2}, {"贰", 2}, {"三", 3},
    {"叁", 3}, {"四", 4}, {"肆", 4}, {"五", 5}, {"伍", 5}, {"六", 6}, {"陆", 6}, {"七", 7},
    {"柒", 7}, {"八", 8}, {"捌", 8}, {"九", 9}, {"玖", 9}, {"十", 10}, {"拾", 10},
    {"百", 100}, {"佰", 100}, {"千", 1000}, {"仟", 1000}, {"万", 10000}, {"亿", 100000000},
};

// Writing rows: 0-9 the digits, 10 十, 11 百, 12 千, 13 万, 14 亿.
const char* const kSimpleRow[] = {"零", "一", "二", "三", "四", "五", "六", "七",
                                  "八", "九", "十", "百", "千", "万", "亿"};
const char* const kFinancialRow[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒",
                                     "捌", "玖", "拾", "佰", "仟", "万", "亿"};

const int64_t kWan = 10000;
const int64_t kYi = 100000000;

// Bytes of the GBK character at p: two for a high-bit byte followed by more
// text, else one.
size_t CharLen(const char* p)
{
    return (static_cast<unsigned char>(p[0]) >= 0x80 && p[1]) ? 2 : 1;
}

bool IsFullWidthDigit(const char* p)
{
    return static_cast<unsigned char>(p[0]) == 0xA3 && static_cast<unsigned char>(p[1]) >= 0xB0 &&
           static_cast<unsigned char>(p[1]) <= 0xB9;
}

// The digit at p (ASCII or full-width) and its byte length; -1 when none.
int DigitAt(const char* p, size_t& nLen)
{
    if (*p >= '0' && *p <= '9') {
        nLen = 1;
        return *p - '0';
    }
    if (IsFullWidthDigit(p)) {
        nLen = 2;
        return static_cast<unsigned char>(p[1]) - 0xB0;
    }
    return -1;
}

std::string InputText(const char* sText, bool bUTF8)
{
    std::string s;
    if (sText == nullptr) return s;
    if (bUTF8) UTF8ToANSI(sText, s);
    else s = sText;
    return s;
}

void ReportError(const std::string& sMessage)
{
    g_sLastErrorMessage = sMessage;
    WriteError(sMessage);
}

// One value of a numeral word: a numeral character, or a run of digits,
// which stands where a numeral digit would.
struct NumToken {
    int64_t nValue;
    bool bDigitRun;
};

bool IsDigitRole(const NumToken& t)
{
    return t.bDigitRun || (t.nValue >= 1 && t.nValue <= 9);
}

bool AddTo(int64_t& nSum, int64_t nAdd)
{
    return !__builtin_add_overflow(nSum, nAdd, &nSum);
}

bool MulAdd(int64_t& nSum, int64_t a, int64_t b)
{
    int64_t p;
    return !__builtin_mul_overflow(a, b, &p) && AddTo(nSum, p);
}

// Reads the leading run of ASCII digits (after blanks) as a number.
size_t LeadingDigits(const char* s, size_t& nValue)
{
    nValue = 0;
    if (s == nullptr) return 0;
    size_t i = 0;
    while (s[i] == ' ' || s[i] == '\t') ++i;
    size_t nStart = i;
    while (s[i] >= '0' && s[i] <= '9') nValue = nValue * 10 + static_cast<size_t>(s[i++] - '0');
    return i - nStart;
}

// Below 10,000, one group of four digits: runs of zeros give one 零,
// trailing zeros none, and 10 to 19 lose their leading 一 (十二, 拾贰).
void WriteGroup(size_t n, const char* const* R, std::string& sOut)
{
    if (n >= 10 && n <= 19) {
        sOut += R[10];
        if (n > 10) sOut += R[n - 10];
        return;
    }
    std::string s;
    int nLower = 0;
    for (int p = 0; n > 0; ++p, n /= 10) {
        int d = static_cast<int>(n % 10);
        if (d != 0) s = std::string(R[d]) + (p > 0 ? R[9 + p] : "") + s;
        else if (nLower != 0) s = R[0] + s;
        nLower = d;
    }
    sOut += s;
}

// Groups of 万 and 亿; a 零 stands where the lower part has a leading zero.
// From 10^12 on the high part is itself written with 万 (一万亿).
void WriteNumber(size_t n, const char* const* R, std::string& sOut)
{
    if (n < static_cast<size_t>(kWan)) {
        WriteGroup(n, R, sOut);
        return;
    }
    size_t nUnit = n < static_cast<size_t>(kYi) ? static_cast<size_t>(kWan) : static_cast<size_t>(kYi);
    size_t nHigh = n / nUnit, nLow = n % nUnit;
    WriteNumber(nHigh, R, sOut);
    sOut += R[nUnit == static_cast<size_t>(kWan) ? 13 : 14];
    if (nLow == 0) return;
    if (nLow < nUnit / 10) sOut += R[0];
    WriteNumber(nLow, R, sOut);
}

}  // namespace

int ChineseNum2Digit(const char* sChineseNum)
{
    if (sChineseNum == nullptr) return -2;
    for (const NumeralEntry& e : kNumerals)
        if (std::strcmp(sChineseNum, e.sChar) == 0) return e.nValue;
    return -2;
}

int64_t Str2Integer(const char* sStrO, bool bUTF8)
{
    std::string sText = InputText(sStrO, bUTF8);
    std::vector<NumToken> tokens;
    for (size_t i = 0; i < sText.size();) {
        const char* p = sText.c_str() + i;
        size_t nLen = 0;
        if (DigitAt(p, nLen) >= 0) {
            int64_t nRun = 0;
            int d;
            while (i < sText.size() && (d = DigitAt(sText.c_str() + i, nLen)) >= 0) {
                if (__builtin_mul_overflow(nRun, 10, &nRun) || !AddTo(nRun, d)) {
                    ReportError(sText + " is invalid Chinese numeric expression");
                    return -1;
                }
                i += nLen;
            }
            tokens.push_back({nRun, true});
            continue;
        }
        nLen = CharLen(p);
        int v = ChineseNum2Digit(sText.substr(i, nLen).c_str());
        if (v < 0) {
            ReportError(sText + " using invalid charater in Chinese numeric expression. ");
            return -1;
        }
        tokens.push_back({v, false});
        i += nLen;
    }

    // T: the part counted in 亿; Y: the 万 groups below it; S: below 万.
    int64_t T = 0, Y = 0, S = 0;
    bool bOk = true;
    for (size_t k = 0; k < tokens.size() && bOk; ++k) {
        const NumToken& t = tokens[k];
        if (IsDigitRole(t)) {
            if (k + 1 < tokens.size()) {
                const NumToken& m = tokens[k + 1];
                if (m.bDigitRun || m.nValue < 10) {
                    ReportError(sText + " is invalid Chinese numeric expression");
                    return -1;
                }
                ++k;
                if (m.nValue < kWan) {
                    bOk = MulAdd(S, t.nValue, m.nValue);
                } else if (m.nValue == kWan) {
                    bOk = AddTo(S, t.nValue) && MulAdd(Y, S, kWan);
                    S = 0;
                } else {
                    bOk = AddTo(S, t.nValue) && AddTo(Y, S) && MulAdd(T, Y, kYi);
                    Y = S = 0;
                }
            } else {
                bOk = AddTo(S, t.nValue);
            }
        } else if (t.nValue == 10) {
            bOk = AddTo(S, 10);
        } else if (t.nValue == 0) {
            continue;
        } else if (t.nValue == kWan) {
            bOk = MulAdd(Y, S, kWan);
            S = 0;
        } else if (t.nValue == kYi) {
            // 五万亿: the 万 groups before 亿 are multiplied too.
            bOk = AddTo(Y, S) && MulAdd(T, Y, kYi);
            Y = S = 0;
        } else {
            ReportError(sText + " is invalid num expersion");
            return -1;
        }
    }
    int64_t nResult = T;
    if (!bOk || !AddTo(nResult, Y) || !AddTo(nResult, S)) {
        ReportError(sText + " is invalid Chinese numeric expression");
        return -1;
    }
    return nResult;
}

const char* Integer2Str(size_t nNum, std::string& sStr, bool bClassic)
{
    const char* const* R = bClassic ? kFinancialRow : kSimpleRow;
    sStr.clear();
    if (nNum == 0) sStr = R[0];
    else WriteNumber(nNum, R, sStr);
    return sStr.c_str();
}

const char* Integer2Str(const char* sNum, std::string& sStr, bool bClassic)
{
    size_t nValue = 0;
    LeadingDigits(sNum, nValue);
    return Integer2Str(nValue, sStr, bClassic);
}

namespace {

// The string form of Str2Double; bFailed tells whether any part failed.
void ReadDouble(const std::string& sText, std::string& sDouble, bool& bFailed)
{
    sDouble.clear();
    bFailed = false;
    size_t nPoint = GBKFind(sText, "点");
    std::string sInt = sText.substr(0, nPoint);
    int64_t nInt = Str2Integer(sInt.c_str(), false);
    if (nInt < 0) {
        // A failed integer part ends the number: "-1" must not grow a fraction.
        sDouble = "-1";
        bFailed = true;
        return;
    }
    sDouble = std::to_string(nInt);
    if (nPoint == std::string::npos) return;
    sDouble += '.';
    for (size_t i = nPoint + std::strlen("点"); i < sText.size();) {
        size_t nLen = 0;
        int d = DigitAt(sText.c_str() + i, nLen);
        if (d < 0) {
            nLen = CharLen(sText.c_str() + i);
            d = ChineseNum2Digit(sText.substr(i, nLen).c_str());
        }
        if (d < 0 || d > 9) {
            ReportError(sText + " is invalid double expression.");
            bFailed = true;
            return;
        }
        sDouble += static_cast<char>('0' + d);
        i += nLen;
    }
}

}  // namespace

const char* Str2Double(const char* sStrO, std::string& sDouble, bool bUTF8)
{
    bool bFailed;
    ReadDouble(InputText(sStrO, bUTF8), sDouble, bFailed);
    return sDouble.c_str();
}

double Str2Double(const char* sStr, bool bUTF8)
{
    std::string sDouble;
    bool bFailed;
    ReadDouble(InputText(sStr, bUTF8), sDouble, bFailed);
    return bFailed ? 0.0 : std::atof(sDouble.c_str());
}

const char* Double2Str(const char* sDouble, std::string& sStr, bool bClassic)
{
    const char* const* R = bClassic ? kFinancialRow : kSimpleRow;
    sStr.clear();
    std::string sText = sDouble ? sDouble : "";
    size_t i = 0;
    while (i < sText.size() && (sText[i] == ' ' || sText[i] == '\t')) ++i;
    if (i < sText.size() && sText[i] == '-') {
        // The numeral words have no sign.
        ReportError(sText + " is invalid double expression.");
        return sStr.c_str();
    }
    size_t nInt = 0;
    LeadingDigits(sText.c_str(), nInt);
    Integer2Str(nInt, sStr, bClassic);
    size_t nDot = sText.find('.');
    if (nDot == std::string::npos) return sStr.c_str();
    sStr += "点";
    for (size_t k = nDot + 1; k < sText.size(); ++k) {
        char c = sText[k];
        if (c < '0' || c > '9') {
            ReportError(sText + " is invalid double expression.");
            break;
        }
        sStr += R[c - '0'];
    }
    return sStr.c_str();
}

namespace {

// A plain decimal amount of ASCII digits with at most one '.', as yuan and
// cents (cents rounded to two places); false for any other text.
bool ReadDecimalAmount(const std::string& s, int64_t& nYuan, int64_t& nCents)
{
    size_t i = 0, nDigits = 0;
    nYuan = nCents = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (__builtin_mul_overflow(nYuan, 10, &nYuan) || !AddTo(nYuan, s[i] - '0')) return false;
        ++i;
        ++nDigits;
    }
    if (nDigits == 0 || i == s.size() || s[i] != '.') return false;
    ++i;
    int nPlace = 0, nRound = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        if (nPlace < 2) nCents = nCents * 10 + (s[i] - '0');
        else if (nPlace == 2) nRound = s[i] >= '5';
        ++nPlace;
    }
    if (nPlace == 1) nCents *= 10;
    nCents += nRound;
    return true;
}

}  // namespace

const char* Str2Money(const char* sStrO, std::string& sDouble, bool bUTF8)
{
    std::string sText = InputText(sStrO, bUTF8);
    sDouble.clear();
    size_t nWhole = GBKFind(sText, "整");
    if (nWhole != std::string::npos) sText.erase(nWhole);
    size_t nCut = GBKFind(sText, "元");
    if (nCut == std::string::npos) nCut = GBKFind(sText, "圆");
    std::string sYuan = sText.substr(0, nCut);

    int64_t nYuan = 0, nCents = 0;
    if (!ReadDecimalAmount(sYuan, nYuan, nCents)) {
        nYuan = Str2Integer(sYuan.c_str(), false);
        if (nYuan < 0) {
            sDouble = "-1";
            return sDouble.c_str();
        }
    }
    if (nCut != std::string::npos) {
        // Each 角 or 分 takes the digit before it; 零 and other characters
        // are passed over, so 三元零五分 is 3.05.
        int64_t nPending = -1;
        for (size_t i = nCut + std::strlen("元"); i < sText.size();) {
            size_t nLen = 0;
            int64_t v = -1;
            if (DigitAt(sText.c_str() + i, nLen) >= 0) {
                v = 0;
                int d;
                while (i < sText.size() && (d = DigitAt(sText.c_str() + i, nLen)) >= 0 && v < 1000) {
                    v = v * 10 + d;
                    i += nLen;
                }
            } else {
                nLen = CharLen(sText.c_str() + i);
                std::string sChar = sText.substr(i, nLen);
                i += nLen;
                if (sChar == "角" || sChar == "分") {
                    if (nPending > 0) nCents += nPending * (sChar == "角" ? 10 : 1);
                    nPending = -1;
                    continue;
                }
                int d = ChineseNum2Digit(sChar.c_str());
                if (d >= 0 && d <= 9) v = d;
            }
            if (v >= 0) nPending = v;
        }
    }
    nYuan += nCents / 100;
    nCents %= 100;
    sDouble = std::to_string(nYuan);
    if (nCents > 0) {
        char sCents[8];
        std::snprintf(sCents, sizeof sCents, ".%02d", static_cast<int>(nCents));
        sDouble += sCents;
    }
    return sDouble.c_str();
}

float Str2Float(const char* sStr)
{
    if (sStr == nullptr) return 0;
    float f = 0;
    if (std::sscanf(sStr, "%f", &f) != 1) return 0;
    if (std::strchr(sStr, '%')) f /= 100;
    return f;
}

bool IsValidNumPostfix(const char* sChar)
{
    if (sChar == nullptr || *sChar == 0) return true;
    if (static_cast<unsigned char>(*sChar) >= 0x80) {
        std::string s(sChar, CharLen(sChar));
        for (const char* p : {"章", "节", "）", "、", "：", "】"})
            if (s == p) return true;
        return false;
    }
    return std::strchr(").:]", *sChar) != nullptr;
}

int GetNumType(const char* sLine, size_t size)
{
    if (sLine == nullptr) return -1;
    std::string sCopy = size ? std::string(sLine, strnlen(sLine, size)) : std::string(sLine);
    QuanJiao2BanJiao(&sCopy[0]);
    sCopy.resize(std::strlen(sCopy.c_str()));
    // A byte that neither the split below drops (separators, blanks, line
    // ends) nor a number holds (digits, an ID's X) gives -1 whatever the
    // pieces: most words the renderer asks about end here, without the split.
    for (char c : sCopy)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr("()+-. \t\r\nXx", c)) return -1;
    std::vector<std::string> pieces;
    GetStrVector(sCopy.c_str(), "()+-. ", pieces);
    std::string sJoined;
    for (const std::string& s : pieces) sJoined += s;
    size_t n = sJoined.size();
    if (n == 0) return -1;
    // Only digits have a number shape (an ID may end in X): callers also pass
    // letter runs such as "software".
    for (size_t i = 0; i < n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(sJoined[i])) &&
            !(i + 1 == n && n == 18 && (sJoined[i] == 'X' || sJoined[i] == 'x')))
            return -1;

    std::vector<std::string> firstChars;
    if (!pieces.empty()) Str2CharVector(pieces[0].c_str(), firstChars, false);
    if (pieces.size() >= 2 && firstChars.size() == 4 && (pieces[0][0] == '1' || pieces[0][0] == '2') && n < 9)
        return 52;
    char c = sJoined[0];
    if (n == 11 || (n == 8 && c != '0' && c != '1') || (n >= 12 && n <= 14 && c == '0')) return 100;
    if ((n == 15 || n == 18) && c >= '1' && c <= '9') {
        CCIDChecker checker;
        if (checker.ValidCheck(sJoined.c_str()) == 1) return 101;
    }
    return -1;
}
