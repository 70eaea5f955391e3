#ifndef QV_VEXLOCHECKER_CHECKER_TIAOWENHAO_H
#define QV_VEXLOCHECKER_CHECKER_TIAOWENHAO_H

// Numbers of cited standards and official documents, parsed so that a
// report's citation can be compared with the number a search service
// gives: GB/T 50016-2014 and gb 50016-2014 both read as type GB, number
// 50016, year 2014; 建标〔2014〕28号 as type 建标, year 2014, number 28.
// Texts are UTF-8.

#include <string>

struct _tTiaowenHao {
    int year = 0;      // 0 when none
    int no = 0;        // serial number, 0 when none
    std::string type;  // issuer or code before the number (GB, JGJ, 建标)
    std::string org;   // standard form: the normalised number; document form: the text as written
};

// Parses a cited number. Standard form (a dash "-", "—" or "－"): "/T" is
// dropped, letters upper-cased, blanks removed; type and number before the
// dash, the year after it. Document form: the issuer before "令" or the
// year's bracket (【】 [] 〔〕 ﹝﹞), the year inside, the number after it; a
// text that is only a year gives that year and number 0.
void TiaowenHaoStandard(const std::string& sText, _tTiaowenHao& result);

// The title inside 《...》 (either mark alone cuts on its side); a title
// without them is kept.
void TiaowenStandard(std::string& sTitle);

// Same number and year, and types equal ignoring case or similar words of
// the similar-word dictionary (g_pSimDict); or b is a bare year equal to
// a's. a is the report's number, b the service's.
bool IsSameTiaowenHao(const _tTiaowenHao& a, const _tTiaowenHao& b);

#endif
