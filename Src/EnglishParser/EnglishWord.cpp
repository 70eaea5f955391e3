// Base forms and the English-word test.

#include <string>

#include "EnglishParser/English.h"
#include "EnglishParser/EnglishTags.h"
#include "Utility/IDMaps.h"
#include "Utility/WordList.h"

namespace {

bool IsKnown(const std::string& s) { return EnglishWordId(s.data(), s.size()) >= 0; }

bool EndsWith(const std::string& s, const char* sEnd)
{
    const size_t n = std::strlen(sEnd);
    return s.size() >= n && s.compare(s.size() - n, n, sEnd) == 0;
}

bool IsLetterByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Goes from the word to its dictionary id, to the id of its regular form, to that form's text. A
// gap at any step hands back sWord itself, so the result may be the caller's own pointer and must
// not be freed.
const char* GetEngWordOrign(const char* sWord)
{
    if (!sWord || !g_pEnglishIrre2Reg || !g_pEnglishWordList) return sWord;
    const int nId = EnglishWordId(sWord);
    if (nId < 0) return sWord;
    const int nRegular = g_pEnglishIrre2Reg->GetMapID(nId);
    if (nRegular < 0) return sWord;
    const char* sRegular = g_pEnglishWordList->GetWord(nRegular);
    return sRegular && *sRegular ? sRegular : sWord;
}

int IsEnglishWord(const char* sWord)
{
    if (!sWord) return 0;
    const std::string w = sWord;
    // Words below two bytes, the empty one included, pass without a look-up.
    if (w.size() < 2 || IsKnown(w)) return 1;
    for (size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        // A dot counts only before the last byte: "u.s" passes here, while "end." goes on to the
        // endings below.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c == '.' && i + 1 < w.size())) return 1;
    }

    std::string s1 = w;
    const size_t nQuote = s1.find('\'');
    if (nQuote != std::string::npos) s1.erase(nQuote);
    std::string s2 = s1;
    const size_t nRightQuote = s2.find("\xE2\x80\x99");  // U+2019 in UTF-8
    if (nRightQuote != std::string::npos) s2.erase(nRightQuote);
    // With either quote present the part before it is looked up: "dog's" passes as "dog".
    if ((nQuote != std::string::npos || nRightQuote != std::string::npos) && IsKnown(s2)) return 1;

    if (s1.size() >= 4 && (EndsWith(s1, "ing") || EndsWith(s1, "ity"))) {
        s2 = s1.substr(0, s1.size() - 3);
        if (IsKnown(s2)) return 1;
    }
    if (s1.size() >= 3 && (EndsWith(s1, "ed") || EndsWith(s1, "ly") || EndsWith(s1, "al") || EndsWith(s1, "er"))) {
        s2 = s1.substr(0, s1.size() - 2);
        if (IsKnown(s2)) return 1;
    }
    if (s1.size() >= 3 && (EndsWith(s1, ".") || EndsWith(s1, "s") || EndsWith(s1, "d"))) {
        s2 = s1.substr(0, s1.size() - 1);
        if (IsKnown(s2)) return 1;
    }
    // s2 holds what the last matching ending left, so "making" was cut to "mak" and is tried here
    // as "make".
    if (IsKnown(s2 + "e")) return 1;
    // Inflections the steps above miss ("classes", "studies", "copied"):
    // common words that would otherwise pass for misspellings.
    if (s1.size() >= 4) {
        if (EndsWith(s1, "es") && IsKnown(s1.substr(0, s1.size() - 2))) return 1;
        if ((EndsWith(s1, "ies") || EndsWith(s1, "ied")) && IsKnown(s1.substr(0, s1.size() - 3) + "y")) return 1;
    }

    // Any byte that is not an ASCII letter makes the word pass, so 0 is left for unknown words of
    // lower-case letters alone.
    for (char c : w)
        if (!IsLetterByte(c)) return 1;
    return 0;
}
