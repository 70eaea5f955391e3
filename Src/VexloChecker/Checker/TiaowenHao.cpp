/*
 * Parses the numbers of standards and official documents into issuer, serial number and year, and
 * compares two parsed numbers. TiaowenHaoStandard tries the dash form first and falls back to the
 * document form. IsSameTiaowenHao then works on the parsed fields, with the similar-word
 * dictionary as its last resort.
 */
#include "VexloChecker/Checker/TiaowenHao.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "CodeTrans/CodeTrans.h"
#include "Utility/QueryExpand.h"
#include "Utility/SectionFormat.h"
#include "Utility/Settings.h"

namespace {

constexpr size_t npos = std::string::npos;

// The decimal number at pos (0 when none), as atoi reads it.
int NumberAt(const std::string& s, size_t pos) { return pos < s.size() ? atoi(s.c_str() + pos) : 0; }

}  // namespace

// Fields are set only when found, so result should come in freshly constructed.
void TiaowenHaoStandard(const std::string& sText, _tTiaowenHao& result) {
    std::string sOrg;
    for (size_t i = 0; i < sText.size(); ++i) {
        char c = sText[i];
        if (c == '/' && i + 1 < sText.size() && (sText[i + 1] == 'T' || sText[i + 1] == 't')) {
            ++i;  // GB/T: the recommended-standard mark
            continue;
        }
        if (c == ' ' || c == '\t') continue;
        // Only ASCII letters are changed; the bytes of Chinese characters lie outside this range.
        sOrg += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    size_t nDash = sOrg.find('-');
    size_t nDashLen = 1;
    for (const char* sDash : {u8"—", u8"－"}) {
        // Tested before the next search, so that nDashLen keeps the length of the dash that was
        // found.
        if (nDash != npos) break;
        nDash = sOrg.find(sDash);
        nDashLen = strlen(sDash);
    }
    if (nDash != npos) {
        result.org = sOrg;
        result.year = NumberAt(sOrg, nDash + nDashLen);
        result.type = sOrg.substr(0, nDash);
        // GB/T 50016-2014 has become GB50016-2014: the dash at 7 leaves GB50016, whose first digit
        // at 2 splits it into GB and 50016.
        size_t nDigit = result.type.find_first_of("0123456789");
        if (nDigit != npos) {
            result.no = NumberAt(result.type, nDigit);
            result.type.resize(nDigit);
        }
        return;
    }

    result.org = sText;
    size_t nCut = sText.find(u8"令");
    size_t nClose = npos, nCloseLen = 0;
    bool bBracket = false;
    static const char* const kBrackets[][2] = {{u8"【", u8"】"}, {"[", "]"}, {u8"〔", u8"〕"}, {u8"﹝", u8"﹞"}};
    for (const auto& pair : kBrackets) {
        size_t nOpen = sText.find(pair[0]);
        size_t nPairClose = nOpen == npos ? npos : sText.find(pair[1], nOpen);
        if (nOpen == npos || nPairClose == npos) continue;
        bBracket = true;
        // The earliest opening bracket or 令 ends the issuer.
        if (nCut == npos || nOpen < nCut) nCut = nOpen;
        result.year = NumberAt(sText, nOpen + strlen(pair[0]));
        nClose = nPairClose;
        nCloseLen = strlen(pair[1]);
    }
    // With neither bracket nor 令, a text that starts with a number above 0 is taken as a bare
    // year.
    if (!bBracket && nCut == npos) {
        result.year = NumberAt(sText, 0);
        if (result.year > 0) {
            result.no = 0;
            return;
        }
    }
    result.type = nCut == npos ? sText : sText.substr(0, nCut);
    // The serial number follows the closing bracket if there is one, else 令. In 建标〔2014〕28号 it is
    // read from 28号.
    size_t nFrom = nClose != npos ? nClose + nCloseLen : nCut;
    if (nFrom == npos || nFrom >= sText.size()) return;
    if (nClose == npos) nFrom += strlen(u8"令");
    CNumUtility numbers(true);
    _tSection_Info section;
    if (numbers.ExtractOrder(sText.c_str() + nFrom, section) >= 0 && section.order > 0) result.no = section.order;
}

void TiaowenStandard(std::string& sTitle) {
    size_t nOpen = sTitle.find(u8"《");
    if (nOpen != npos) sTitle.erase(0, nOpen + strlen(u8"《"));
    size_t nClose = sTitle.find(u8"》");
    if (nClose != npos) sTitle.resize(nClose);
}

bool IsSameTiaowenHao(const _tTiaowenHao& a, const _tTiaowenHao& b) {
    // A service entry that gives only a year matches on the year alone.
    if (b.type.empty() && b.no == 0 && a.year == b.year) return true;
    if (a.no != b.no || a.year != b.year) return false;
    if (strcasecmp(a.type.c_str(), b.type.c_str()) == 0) return true;
    // Without the dictionary, issuers that differ by more than letter case are different.
    if (!g_pSimDict) return false;
    // The dictionary holds GBK words.
    std::string sA, sB;
    UTF8ToANSI(a.type.c_str(), sA);
    UTF8ToANSI(b.type.c_str(), sB);
    return g_pSimDict->IsSimWords(sA.c_str(), sB.c_str());
}
