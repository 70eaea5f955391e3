/*
 * Reads the number at the head of a heading or caption, gathers such readings into a list and
 * checks that the list counts up in order, composing a replacement text where it does not.
 * AddSections passes text through ExtractOrder into m_vecOrders; CheckOrder gets the list's common
 * format from FindRightFormat, then walks the list once and writes its findings into the entries.
 * Replacement texts come from ComposeNumber, which has GenerateNum write the number itself.
 * Numbers are read and composed in GBK whatever m_bUTF8 says, and Reset has to come between two
 * unrelated lists.
 */
#include "CodeTrans/CodeTrans.h"
#include "Utility/NumUtility.h"
#include "Utility/SectionFormat.h"
#include "Utility/StrUtility.h"
#include "Utility/TextMatch.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

const char* const kFullWidthDash = "\xA3\xAD";  // －
const char* const kMiddleDot = "\xA1\xA4";      // ·
// GetNumFormat compares these with a two-byte text, so the literals must be GBK in the running
// program.
const char* const kHeavenlyStems[10] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
const char* const kRomanCapitals[13] = {"I", "II", "III", "IV", "V", "VI", "VII",
                                        "VIII", "IX", "X", "XI", "XII", "XIII"};

// The two-byte classes, each a run of trail bytes after one lead byte.
struct CharClass {
    unsigned char lead, first, last;
    int code;
    int firstValue;
};
// Used both ways: GetNumFormat turns a trail byte into a value, GenerateNum a value into a trail
// byte. For ③ (A2 DB) the value is 0xDB - 0xD9 + 1 = 3.
const CharClass kCharClasses[] = {
    {0xA3, 0xB0, 0xB9, 1, 0},   // full-width digits
    {0xA2, 0xC5, 0xD8, 9, 1},   // ⑴..⒇
    {0xA2, 0xD9, 0xE2, 10, 1},  // ①..⑩
    {0xA2, 0xE5, 0xEE, 11, 1},  // ㈠..㈩
    {0xA3, 0xC1, 0xDA, 12, 1},  // Ａ..Ｚ
    {0xA3, 0xE1, 0xFA, 13, 1},  // ａ..ｚ
};

// Length of the character at p: a byte of 0x80 or more takes the next byte with it.
size_t CharLen(const char* p)
{
    // Length 0 at the NUL is what makes peek in ExtractOrder report the end of the line.
    if (!*p) return 0;
    return (static_cast<unsigned char>(*p) >= 0x80 && p[1]) ? 2 : 1;
}

// The leading decimal value, saturated at INT_MAX.
int LeadingDecimal(const std::string& s)
{
    size_t i = 0;
    bool bNegative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) bNegative = s[i++] == '-';
    int64_t n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        n = n * 10 + (s[i] - '0');
        // Clamping at each step keeps n * 10 within int64_t however long the digit run is.
        if (n > INT_MAX) n = INT_MAX;
    }
    return static_cast<int>(bNegative ? -n : n);
}

int RomanValue(char c)
{
    switch (c) {
    case 'I': case 'i': return 1;
    case 'V': case 'v': return 5;
    case 'X': case 'x': return 10;
    default: return 0;
    }
}

// Value of a run of Roman letters: a letter before a greater one is subtracted.
int RomanRunValue(const std::string& s)
{
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // XIV gives 10 - 1 + 5 = 14.
        int v = RomanValue(s[i]);
        if (i + 1 < s.size() && v < RomanValue(s[i + 1]))
            n -= v;
        else
            n += v;
    }
    return n;
}

bool IsSeparator(const std::string& sChar)
{
    return sChar == "." || sChar == "-" || sChar == kFullWidthDash || sChar == kMiddleDot;
}

}  // namespace

CNumUtility::CNumUtility(bool bUTF8) : m_bUTF8(bUTF8) {}

CNumUtility::~CNumUtility() { Reset(); }

void CNumUtility::Reset()
{
    m_vecOrders.clear();
    // -1 means no format known yet; the next number ExtractOrder reads will set it.
    m_nFormat = -1;
    m_sPrefix.clear();
    m_sPostfix.clear();
    m_chapter_id.clear();
    m_section_sep.clear();
    m_sResult.clear();
}

// Classifies the first character only. Codes: 0 ASCII digit, 1 full-width digit, 2 Chinese
// numeral, 4 heavenly stem, 6 and 7 Roman capital and small letters, 9 to 13 from kCharClasses;
// -1, with nDigit untouched, for anything else. The codes below 4 are the ones ExtractOrder joins
// into longer numbers.
int CNumUtility::GetNumFormat(const char* sChar, int& nDigit) const
{
    if (!sChar || !*sChar) return -1;
    const unsigned char c0 = static_cast<unsigned char>(sChar[0]);
    if (c0 >= '0' && c0 <= '9') {
        nDigit = c0 - '0';
        return 0;
    }
    if (c0 == 'I' || c0 == 'V' || c0 == 'X') {
        nDigit = RomanValue(static_cast<char>(c0));
        return 6;
    }
    if (c0 == 'i' || c0 == 'v' || c0 == 'x') {
        nDigit = RomanValue(static_cast<char>(c0));
        return 7;
    }
    if (c0 < 0x80 || !sChar[1]) return -1;
    const unsigned char c1 = static_cast<unsigned char>(sChar[1]);
    for (const CharClass& r : kCharClasses)
        if (c0 == r.lead && c1 >= r.first && c1 <= r.last) {
            nDigit = c1 - r.first + r.firstValue;
            return r.code;
        }
    const char sOne[3] = {sChar[0], sChar[1], 0};
    int nValue = ChineseNum2Digit(sOne);
    if (nValue >= 0) {
        nDigit = nValue;
        return 2;
    }
    for (int i = 0; i < 10; ++i)
        if (strcmp(sOne, kHeavenlyStems[i]) == 0) {
            nDigit = i + 1;
            return 4;
        }
    return -1;
}

// Splits a line into prefix, number and postfix, then derives order, level and chapter id from the
// number; returns the format code, or -1 when no number begins near the start. For 第3章 the prefix
// is 第, the order 3 and the postfix 章.
int CNumUtility::ExtractOrder(const char* sText, _tSection_Info& section, int type)
{
    section.reset();
    std::string sLine;
    if (m_bUTF8)
        UTF8ToANSI(sText ? sText : "", sLine);
    else
        sLine = sText ? sText : "";
    gfn_bTrimWord(sLine);
    if (m_bUTF8)
        ANSIToUTF8(sLine.c_str(), section.sample);
    else
        section.sample = sLine;

    const char* p = sLine.c_str();
    while (*p == ' ' || *p == '\t') ++p;

    // The character at the cursor, its code and value; the cursor moves on only
    // when the character is taken.
    std::string sChar;
    int nCode = -1, nValue = 0;
    auto peek = [&]() {
        sChar.assign(p, CharLen(p));
        nValue = 0;
        nCode = sChar.empty() ? -1 : GetNumFormat(sChar.c_str(), nValue);
        return !sChar.empty();
    };
    auto take = [&]() { p += sChar.size(); };

    if (!peek()) return -1;
    take();
    // The limit is in bytes and is tested before appending, so up to three GBK or five ASCII
    // characters may precede the number.
    while (nCode == -1 && section.prefix.size() < 5 && *p) {
        section.prefix += sChar;
        peek();
        take();
    }
    if (nCode == -1) {
        section.prefix += sChar;
        return -1;
    }

    if (type != -1)
        section.section_type = type;
    else if (GBKFind(section.prefix, "图") != std::string::npos)
        section.section_type = 1;
    else if (GBKFind(section.prefix, "表") != std::string::npos)
        section.section_type = 2;
    else
        section.section_type = 0;

    const int nFormat = nCode;
    section.num_format = nFormat;
    section.order = nValue;
    section.text = sChar;

    if (nFormat == 6 || nFormat == 7) {
        while (peek() && nCode == nFormat) {
            section.text += sChar;
            take();
        }
        section.order = RomanRunValue(section.text);
    }

    // sChar ends as the last character read: the one that ended the number,
    // or the number's last character at the end of the line.
    while (peek() && nCode < 4) {
        if (nCode == nFormat) {
            // Only characters of the number's own format extend it, which lets the format 1 branch
            // below step through the text two bytes at a time.
            section.text += sChar;
        } else if (nFormat == 0 && IsSeparator(sChar)) {
            section.text += sChar;
            ++section.level;
        } else {
            break;
        }
        take();
    }
    if (sChar.empty()) {
        // End of line: the last character read is the number's own last one.
        const std::string& t = section.text;
        size_t nLast = t.size() >= 2 && static_cast<unsigned char>(t[t.size() - 2]) >= 0x80 ? 2 : 1;
        sChar = t.substr(t.size() - nLast);
        // Classifying the last character again lets a closing dot still become the postfix: for
        // "3." at the end of the line nCode turns -1 and post is ".".
        nCode = GetNumFormat(sChar.c_str(), nValue);
    }

    std::string& sNum = section.text;
    if (nFormat == 2) {
        // A run such as 一二 is no numeral word and gives -1, which CheckOrder treats like a heading
        // without a number.
        section.order = static_cast<int>(std::min<int64_t>(Str2Integer(sNum.c_str(), false), INT_MAX));
    } else if (nFormat == 1) {
        int64_t n = 0;
        for (size_t i = 0; i + 1 < sNum.size(); i += 2) {
            n = n * 10 + (static_cast<unsigned char>(sNum[i + 1]) - 0xB0);
            if (n > INT_MAX) n = INT_MAX;
        }
        section.order = static_cast<int>(n);
    } else if (nFormat == 0) {
        // A number ending in a separator is not split into chapter and number; a final dot also
        // gives back the level it added.
        if (sNum.empty() || sNum.back() < '0' || sNum.back() > '9') {
            section.order = LeadingDecimal(sNum);
            if (!sNum.empty() && sNum.back() == '.') --section.level;
        } else {
            // The later of the last one-byte and two-byte separators.
            size_t nSep = std::string::npos, nSepLen = 0;
            bool bDash = false;
            auto later = [&](const char* sSep, bool bIsDash) {
                size_t n = sNum.rfind(sSep);
                // The separator furthest right wins, whichever kind it is; bDash records a dash
                // anywhere in the number.
                if (n != std::string::npos && (nSep == std::string::npos || n > nSep)) {
                    nSep = n;
                    nSepLen = strlen(sSep);
                }
                if (n != std::string::npos && bIsDash) bDash = true;
            };
            later(".", false);
            later("-", true);
            later(kFullWidthDash, true);
            later(kMiddleDot, false);

            // Captions (nonzero section_type) without a dash are split only at level 2; plain
            // headings and dashed captions split at any level.
            const bool bSkip = !bDash && section.level != 2 && section.section_type != 0;
            if (!bSkip && nSep != std::string::npos) {
                section.chapter_id = sNum.substr(0, nSep);
                section.section_sep = sNum.substr(nSep, nSepLen);
                // sNum refers to section.text, so only the last part stays there: 3.2.1 in a plain
                // heading becomes chapter_id 3.2, section_sep "." and text 1.
                sNum.erase(0, nSep + nSepLen);
            } else if (section.level >= 2) {
                section.chapter_id = sNum;
                section.section_sep.clear();
                // With the text emptied, the order below comes out as 0, so CheckOrder sees a
                // heading without a number.
                sNum.clear();
            }
            if (section.section_type != 0) --section.level;
            section.order = LeadingDecimal(sNum);
        }
    }

    if (section.post.empty() && nCode == -1 && IsValidNumPostfix(sChar.c_str())) section.post = sChar;

    // The first number read after a Reset stands for the list until FindRightFormat replaces it.
    if (m_nFormat == -1) {
        m_nFormat = section.num_format;
        m_sPrefix = section.prefix;
        m_sPostfix = section.post;
    }
    // Level -1 marks a number opened by a parenthesis, overriding the level counted from
    // separators.
    if (section.section_type != 3 && (section.prefix == "(" || section.prefix == "（")) section.level = -1;
    if (!section.chapter_id.empty()) {
        int nDigit = 0;
        section.chapter_format = GetNumFormat(section.chapter_id.c_str(), nDigit);
    }
    return section.num_format;
}

void CNumUtility::AddSections(_tSection_Info& section, unsigned int para_id)
{
    section.para_id = para_id;
    m_vecOrders.push_back(section);
}

void CNumUtility::AddSections(const char* sSectionNum, unsigned int para_id)
{
    if (!sSectionNum || !*sSectionNum) return;
    _tSection_Info section;
    // The result is not looked at: a text without a number is stored too, so that CheckOrder can
    // notice the gap.
    ExtractOrder(sSectionNum, section, -1);
    AddSections(section, para_id);
}

// Each field is tallied on its own, so the resulting format, prefix and chapter id need not come
// from one heading.
void CNumUtility::FindRightFormat()
{
    if (m_vecOrders.empty()) return;
    CFreqStat<int> formats;
    CFreqStat<std::string> posts, prefixes, chapters, seps;
    for (const _tSection_Info& s : m_vecOrders) {
        formats.AddElem(s.num_format);
        posts.AddElem(s.post);
        prefixes.AddElem(s.prefix);
        chapters.AddElem(s.chapter_id);
        seps.AddElem(s.section_sep);
    }
    m_nFormat = formats.GetTop();
    m_sPostfix = posts.GetTop();
    m_sPrefix = prefixes.GetTop();
    m_chapter_id = chapters.GetTop();
    m_section_sep = seps.GetTop();
}

// Walks the headings with e as the number expected next, 0 until the first numbered one. Findings
// are left in error_id, orderNew and textNew of each entry; the return value is 1 in every case. A
// negative nLevel lets a number repeat the one before it and ends the check at an unnumbered
// heading once counting has begun. f and p are copies, so a restarted run can change them without
// touching the list's common format.
int CNumUtility::CheckOrder(int nLevel, int nStartId, const char* sChapId)
{
    FindRightFormat();
    int f = m_nFormat;
    std::string p = m_sPrefix;
    std::string c;
    int e = 0;
    const size_t n = m_vecOrders.size();
    for (size_t i = 0; i < n; ++i) {
        _tSection_Info& h = m_vecOrders[i];
        if (h.order <= 0) {
            if (e > 0) {
                bool bLaterNumbered = false;
                for (size_t j = i + 1; j < n && !bLaterNumbered; ++j) bLaterNumbered = m_vecOrders[j].order > 0;
                // Unnumbered headings after the last numbered one are not gaps, so the walk ends
                // there.
                if (nLevel < 0 || !bLaterNumbered) break;
                h.error_id = "1.3.8";
                // This is a mark, not a number. The text is therefore composed from e directly,
                // since SetNewSectionNo with -1 would pick up orderNew.
                h.orderNew = -138;
                // A heading without a number has no separator of its own;
                // the list's goes between its chapter id and the number.
                const std::string& sSep =
                    h.section_sep.empty() && !m_chapter_id.empty() ? m_section_sep : h.section_sep;
                ComposeNumber(h, e, m_sPrefix, m_chapter_id, sSep, m_nFormat, h.post);
                // Cancels the ++e at the end of the loop: in 1, none, 2 the middle heading is
                // offered 2 and the last one is still in order.
                --e;
            }
        } else {
            if (e == 0) {
                e = h.order;
                _tSection_Info& first = m_vecOrders[0];
                // A list that starts too high is counted from nStartId: with start 1 and a first
                // heading 3, e becomes 1 and the next heading is expected to be 2.
                if (nStartId > 0 && first.order > nStartId) {
                    e = nStartId;
                    first.orderNew = e;
                    SetNewSectionNo(first, -1, nullptr, nullptr, -1, nullptr);
                }
                if (e > nStartId && e > 0) {
                    int v = e - 1;
                    // Numbers the unnumbered headings before this one backwards: orders 0, 0, 3
                    // with nStartId 1 become 1, 2, 3.
                    for (size_t j = i; j-- > 0 && v >= nStartId; --v) m_vecOrders[j].order = v;
                }
            }
            const bool bInOrder = (h.order == e || (nLevel < 0 && h.order == e - 1)) && h.num_format == f &&
                                  h.prefix == p && (h.chapter_id.empty() || h.chapter_id == m_chapter_id);
            if (!bInOrder) {
                if (h.prefix != p) {
                    // Another prefix is not reported. It opens a new run only if it starts at 1
                    // and the next heading shares it.
                    if (i + 1 < n && h.order == 1 && m_vecOrders[i + 1].prefix == h.prefix) {
                        e = 1;
                        p = h.prefix;
                        f = h.num_format;
                    }
                } else {
                    h.error_id = "1.3.6";
                    h.orderNew = e;
                    // The chapter is corrected here as well, because the chapter check below skips
                    // entries that already have an error.
                    c = !h.chapter_id.empty() && h.chapter_id != m_chapter_id ? m_chapter_id : h.chapter_id;
                    SetNewSectionNo(h, e, nullptr, c.c_str(), f, nullptr);
                }
                if (nLevel < 0 && e - 1 == h.order) --e;
            }
        }

        if (h.error_id.empty() && !h.chapter_id.empty()) {
            if (!sChapId) {
                if (h.chapter_id != m_chapter_id) {
                    h.error_id = "1.3.10";
                    SetNewSectionNo(h, -1, nullptr, m_chapter_id.c_str(), -1, nullptr);
                }
            } else if (h.chapter_id.compare(0, strlen(sChapId), sChapId) != 0) {
                h.error_id = "1.3.10";
                const size_t nKeep = strlen(sChapId);
                std::string t = sChapId;
                if (h.chapter_id.size() > nKeep) t += h.chapter_id.substr(nKeep);
                SetNewSectionNo(h, -1, nullptr, t.c_str(), -1, nullptr);
            }
        }
        // For a permitted repeat this offsets the increment below, so 3, 3, 4 passes.
        if (nLevel < 0 && e > 0 && e - 1 == h.order) --e;
        if (e > 0 && e < INT_MAX) ++e;  // numbers read saturate at INT_MAX
    }
    return 1;
}

// The text lives in m_sResult until the next call or Reset. It is empty when the format cannot
// express the number, for example a heavenly stem above 10 or a Roman numeral above 13. Format 3,
// financial numerals, is only written; reading gives 2 for both styles.
const char* CNumUtility::GenerateNum(int nNum, int format)
{
    m_sResult.clear();
    auto pair = [this](unsigned char lead, int trail) {
        m_sResult += static_cast<char>(lead);
        m_sResult += static_cast<char>(trail);
    };
    switch (format) {
    case 0:
        m_sResult = std::to_string(nNum);
        break;
    case 1:
        if (nNum >= 0)
            for (char d : std::to_string(nNum)) pair(0xA3, 0xB0 + (d - '0'));
        break;
    case 2:
    case 3:
        if (nNum >= 0) Integer2Str(static_cast<size_t>(nNum), m_sResult, format == 3);
        break;
    case 4:
        if (nNum >= 1 && nNum <= 10) m_sResult = kHeavenlyStems[nNum - 1];
        break;
    case 6:
    case 7:
        if (nNum >= 1 && nNum <= 13) {
            m_sResult = kRomanCapitals[nNum - 1];
            if (format == 7) toLower(m_sResult);
        }
        break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        for (const CharClass& r : kCharClasses)
            if (r.code == format && nNum >= r.firstValue && nNum <= r.firstValue + (r.last - r.first))
                pair(r.lead, r.first + (nNum - r.firstValue));
        break;
    default:
        break;
    }
    return m_sResult.c_str();
}

const char* CNumUtility::ComposeNumber(_tSection_Info& section, int nOrder, const std::string& sPrefix,
                                       const std::string& sChapter, const std::string& sSep, int nFormat,
                                       const std::string& sPostfix)
{
    // The separator is written even when the chapter is empty, so callers must pass a matching
    // pair.
    section.textNew = sPrefix + sChapter + sSep + GenerateNum(nOrder, nFormat) + sPostfix;
    return section.textNew.c_str();
}

// Rewrites the number in a given format from section.order, ignoring orderNew. Unlike the other
// overload it leaves textNew in UTF-8.
const char* CNumUtility::SetNewSectionNo(_tSection_Info& section, const _tSection_Format& format)
{
    const bool bPost = format.section_type == 1 || format.section_type == -510 || format.section_type == -512;
    ComposeNumber(section, section.order, format.prefix, section.chapter_id, format.section_sep,
                  format.num_format, bPost ? format.post : std::string());
    std::string sUTF8;
    ANSIToUTF8(section.textNew.c_str(), sUTF8);
    section.textNew.swap(sUTF8);
    return section.textNew.c_str();
}

// -1 or null keeps the section's own part, while an empty string removes it. For nOrder, -1
// prefers a nonzero orderNew over order. The separator always stays the section's own, and textNew
// stays GBK.
const char* CNumUtility::SetNewSectionNo(_tSection_Info& section, int nOrder, const char* sPrefix,
                                         const char* sChapter, int nFormat, const char* sPostfix)
{
    int n = nOrder;
    if (n == -1) n = section.orderNew != 0 ? section.orderNew : section.order;
    const int f = nFormat != -1 ? nFormat : section.num_format;
    const std::string sP = sPrefix ? sPrefix : section.prefix;
    const std::string sC = sChapter ? sChapter : section.chapter_id;
    const std::string sPost = sPostfix ? sPostfix : section.post;
    return ComposeNumber(section, n, sP, sC, section.section_sep, f, sPost);
}
