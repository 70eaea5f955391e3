/*
 * Turns dictionaries, reading tables, message catalogues and character sets into strings, vectors
 * and maps for the data builder. Two whole-file loaders, one plain and one for bzip2, feed most of
 * the parsers; the line-based ones skip lines that do not fit, while the catalogue parser works on
 * byte offsets and gives up on a bad one. SingleCodePoint decides whether a text is exactly one
 * character, and iconv supplies the double-byte codes. The maps passed in are added to, not
 * cleared, so a caller who wants one source's data alone passes an empty map.
 */
#include "SourceReaders.h"

#include <bzlib.h>

#include "CodeTrans/Iconv.h"
#include "Utility/Process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

bool ReadPlainFile(const std::string& sPath, std::string& sContent)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    // Inserting the buffer of an empty file sets failbit on out, but str() still gives an empty
    // text, so an empty file counts as read.
    out << in.rdbuf();
    sContent = out.str();
    return true;
}

bool ReadBz2File(const std::string& sPath, std::string& sContent)
{
    sContent.clear();
    FILE* fp = fopen(sPath.c_str(), "rb");
    if (!fp) return false;
    int nError = BZ_OK;
    BZFILE* pBz = BZ2_bzReadOpen(&nError, fp, 0, 0, nullptr, 0);
    if (nError != BZ_OK) {
        fclose(fp);
        return false;
    }
    char buf[1 << 16];
    while (nError == BZ_OK) {
        int n = BZ2_bzRead(&nError, pBz, buf, sizeof(buf));
        // The last block arrives together with BZ_STREAM_END, so its bytes must be kept under that
        // code as well as under BZ_OK. After an error sContent still holds the blocks decoded
        // before it.
        if (nError == BZ_OK || nError == BZ_STREAM_END) sContent.append(buf, n > 0 ? n : 0);
    }
    // Taken before the close, which writes its own status into nError. A truncated file leaves the
    // loop with another code and so gives false.
    bool bOk = nError == BZ_STREAM_END;
    BZ2_bzReadClose(&nError, pBz);
    fclose(fp);
    return bOk;
}

std::string PlainPinyin(const std::string& sMarked)
{
    // Marked letters of the readings, as UTF-8, with their plain forms.
    static const struct {
        const char* sMarked;
        const char* sPlain;
    } kLetters[] = {
        {u8"ā", "a"}, {u8"á", "a"}, {u8"ǎ", "a"}, {u8"à", "a"},
        {u8"ē", "e"}, {u8"é", "e"}, {u8"ě", "e"}, {u8"è", "e"}, {u8"ê", "e"},
        {u8"ī", "i"}, {u8"í", "i"}, {u8"ǐ", "i"}, {u8"ì", "i"},
        {u8"ō", "o"}, {u8"ó", "o"}, {u8"ǒ", "o"}, {u8"ò", "o"},
        {u8"ū", "u"}, {u8"ú", "u"}, {u8"ǔ", "u"}, {u8"ù", "u"},
        {u8"ü", "v"}, {u8"ǖ", "v"}, {u8"ǘ", "v"}, {u8"ǚ", "v"}, {u8"ǜ", "v"},
        {u8"ń", "n"}, {u8"ň", "n"}, {u8"ǹ", "n"}, {u8"ḿ", "m"},
        {u8"\u0304", ""}, {u8"\u0301", ""}, {u8"\u030C", ""}, {u8"\u0300", ""},
    };
    std::string sPlain;
    for (size_t i = 0; i < sMarked.size();) {
        unsigned char c = static_cast<unsigned char>(sMarked[i]);
        if (c < 0x80) {
            // Capitals are folded first, so the test below accepts them and refuses digits, spaces
            // and hyphens, any of which empties the whole result.
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
            if (c < 'a' || c > 'z') return std::string();
            sPlain += static_cast<char>(c);
            ++i;
            continue;
        }
        bool bFound = false;
        for (const auto& letter : kLetters) {
            size_t n = strlen(letter.sMarked);
            // compare() shortens the range at the end of the text, so a cut-off letter does not
            // match. Combining marks have an empty plain form: "m" followed by U+0300 gives "m".
            if (sMarked.compare(i, n, letter.sMarked) == 0) {
                sPlain += letter.sPlain;
                i += n;
                bFound = true;
                break;
            }
        }
        if (!bFound) return std::string();
    }
    return sPlain;
}

int32_t SingleCodePoint(const std::string& sChar)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sChar.data());
    size_t n = sChar.size();
    // An empty text passes this test and the length tests below without p being read, and ends as
    // -1.
    if (n == 1 && p[0] < 0x80) return p[0];
    size_t nNeed = 0;
    uint32_t cp = 0;
    if (n >= 2 && (p[0] & 0xE0) == 0xC0) {
        nNeed = 2;
        cp = p[0] & 0x1F;
    } else if (n >= 3 && (p[0] & 0xF0) == 0xE0) {
        nNeed = 3;
        cp = p[0] & 0x0F;
    } else if (n >= 4 && (p[0] & 0xF8) == 0xF0) {
        nNeed = 4;
        cp = p[0] & 0x07;
    }
    // The lead byte fixes the length, and the text must have just that length, so two characters
    // or a trailing byte give -1.
    if (nNeed == 0 || nNeed != n) return -1;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return -1;
        // Each continuation byte adds six bits. For E4 B8 AD the lead leaves 0x4, then 0x138, then
        // 0x4E2D.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return static_cast<int32_t>(cp);
}

bool ReadMandarinReadings(const std::string& sPath, std::map<uint32_t, std::string>& mapReadings)
{
    std::string sText;
    if (!ReadBz2File(sPath, sText)) return false;
    // Lines: "U+4E2D<TAB>kMandarin<TAB>zhōng[ reading...]".
    std::istringstream in(sText);
    std::string sLine;
    while (std::getline(in, sLine)) {
        if (sLine.compare(0, 2, "U+") != 0) continue;
        size_t t1 = sLine.find('\t');
        if (t1 == std::string::npos) continue;
        size_t t2 = sLine.find('\t', t1 + 1);
        if (t2 == std::string::npos || sLine.compare(t1 + 1, t2 - t1 - 1, "kMandarin") != 0) continue;
        std::string sValue = sLine.substr(t2 + 1);
        // Cutting at the first blank keeps the first of several readings, and cutting at '\r'
        // keeps a Windows line end from making PlainPinyin reject the value.
        size_t nEnd = sValue.find_first_of(" \r");
        if (nEnd != std::string::npos) sValue.resize(nEnd);
        std::string sPlain = PlainPinyin(sValue);
        if (sPlain.empty()) continue;
        // strtoul stops at the tab after the hex digits, so "U+4E2D" gives 0x4E2D. With emplace, a
        // later line for the same code point changes nothing.
        uint32_t cp = static_cast<uint32_t>(strtoul(sLine.c_str() + 2, nullptr, 16));
        mapReadings.emplace(cp, sPlain);
    }
    return true;
}

bool ReadRimeReadings(const std::string& sPath, std::map<uint32_t, std::vector<WeightedReading>>& mapReadings)
{
    std::string sText;
    if (!ReadPlainFile(sPath, sText)) return false;
    // The YAML header ends at a line of three dots; the 5 added below is the length of this search
    // text. Without that line the file is refused.
    size_t nBody = sText.find("\n...\n");
    if (nBody == std::string::npos) return false;
    std::istringstream in(sText.substr(nBody + 5));
    std::string sLine;
    while (std::getline(in, sLine)) {
        size_t t1 = sLine.find('\t');
        if (t1 == std::string::npos) continue;
        int32_t cp = SingleCodePoint(sLine.substr(0, t1));
        // This drops entries of several characters, for which cp is -1, together with ASCII ones.
        if (cp < 0x80) continue;
        size_t t2 = sLine.find('\t', t1 + 1);
        std::string sSyllable = sLine.substr(t1 + 1, t2 == std::string::npos ? std::string::npos : t2 - t1 - 1);
        if (sSyllable.empty() || sSyllable.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
            continue;
        // strtod stops at the percent sign, so "95%" gives 95, not 0.95. The -1 marks a line
        // without a weight column.
        double dWeight = t2 == std::string::npos ? -1.0 : strtod(sLine.c_str() + t2 + 1, nullptr);
        mapReadings[static_cast<uint32_t>(cp)].push_back(WeightedReading{sSyllable, dWeight});
    }
    return true;
}

namespace {

// Reads a 32-bit word byte by byte, so the result does not depend on the host's byte order or on
// alignment. With bSwap the first byte is the highest: 95 04 12 DE gives 0x950412DE. A word that
// would run past the end reads as 0.
uint32_t MoWord(const std::string& s, size_t nOffset, bool bSwap)
{
    if (nOffset + 4 > s.size()) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data() + nOffset);
    if (bSwap) return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

}  // namespace

bool ReadMoCatalog(const std::string& sPath, std::map<std::string, std::string>& mapText)
{
    std::string s;
    if (!ReadPlainFile(sPath, s) || s.size() < 20) return false;
    // Header: magic, revision, count, offset of the ids' table, offset of
    // the texts' table; each table entry is (length, offset).
    bool bSwap;
    // The magic number tells the byte order of the writer, and the order that yields it is used
    // for all later words.
    if (MoWord(s, 0, false) == 0x950412deu)
        bSwap = false;
    else if (MoWord(s, 0, true) == 0x950412deu)
        bSwap = true;
    else
        return false;
    uint32_t nCount = MoWord(s, 8, bSwap);
    uint32_t nIds = MoWord(s, 12, bSwap);
    uint32_t nTexts = MoWord(s, 16, bSwap);
    // Both tables must fit in the file at 8 bytes an entry. Testing the offsets first keeps the
    // subtractions from wrapping below zero.
    if (nIds > s.size() || nTexts > s.size() || nCount > (s.size() - nIds) / 8 ||
        nCount > (s.size() - nTexts) / 8)
        return false;
    for (uint32_t i = 0; i < nCount; ++i) {
        uint32_t nIdLen = MoWord(s, nIds + 8 * i, bSwap), nIdOff = MoWord(s, nIds + 8 * i + 4, bSwap);
        uint32_t nTxLen = MoWord(s, nTexts + 8 * i, bSwap), nTxOff = MoWord(s, nTexts + 8 * i + 4, bSwap);
        // The offset is tested before the length for the same reason. Entries stored before a bad
        // one stay in mapText when false is returned.
        if (nIdOff > s.size() || nIdLen > s.size() - nIdOff || nTxOff > s.size() ||
            nTxLen > s.size() - nTxOff)
            return false;
        if (nIdLen == 0) continue;
        // Plural forms are NUL-separated; the first form is the one wanted.
        std::string sId = s.substr(nIdOff, nIdLen).c_str();
        std::string sText = s.substr(nTxOff, nTxLen).c_str();
        // An untranslated message is left out, so a lookup misses instead of finding an empty
        // text.
        if (!sText.empty()) mapText[sId] = sText;
    }
    return true;
}

std::vector<CodeChar> EnumerateDoubleByteCodes(const char* sCharset, bool bBig5)
{
    std::vector<CodeChar> vecCodes;
    CIconv conv("UTF-8", sCharset);
    CIconv back(sCharset, "UTF-8");
    if (!conv.Valid() || !back.Valid()) return vecCodes;
    for (int nLead = 0x81; nLead <= 0xFE; ++nLead) {
        for (int nTrail = 0x40; nTrail <= 0xFE; ++nTrail) {
            // 0x7F is no trail byte in either layout. That leaves 190 trail bytes for each lead,
            // or 63 + 94 = 157 with bBig5.
            if (nTrail == 0x7F || (bBig5 && nTrail >= 0x80 && nTrail < 0xA1)) continue;
            CodeChar item;
            item.sCode = {static_cast<char>(nLead), static_cast<char>(nTrail)};
            std::string sOut;
            // A code must give exactly one character beyond ASCII.
            if (conv.Convert(item.sCode.data(), 2, sOut, std::string(), CIconv::kSkipByte) == 0 &&
                SingleCodePoint(sOut) >= 0x80) {
                item.sUtf8 = sOut;
                std::string sBack;
                // Several codes can decode to one character. Converting back and comparing singles
                // out the code iconv itself would choose.
                item.bCanonical = back.Convert(sOut.data(), sOut.size(), sBack, std::string(),
                                               CIconv::kSkipUtf8Char) == 0 &&
                                  sBack == item.sCode;
            }
            // Codes without a character are stored too, so an item's position follows from its
            // code alone: with 190 trails, code 0x8240 is item 190.
            vecCodes.push_back(item);
        }
    }
    return vecCodes;
}

std::string Utf8ToGbk(const std::string& sUtf8)
{
    std::string sGbk;
    // One character that cannot be converted empties the whole text. Callers take an empty result
    // as "not in GBK", which an empty input gives as well.
    if (IconvConvert("GBK", "UTF-8", sUtf8.data(), sUtf8.size(), sGbk) != 0) return std::string();
    return sGbk;
}

bool ReadListFile(const std::string& sPath, std::vector<std::string>& vecLines)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in) return false;
    vecLines.clear();
    std::string sLine;
    while (std::getline(in, sLine)) {
        while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == ' ')) sLine.pop_back();
        // The test looks at the first byte only, so a '#' after a leading blank does not make a
        // line a comment here.
        if (sLine.empty() || sLine[0] == '#') continue;
        vecLines.push_back(sLine);
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& sLine)
{
    std::vector<std::string> vecFields;
    std::istringstream in(sLine);
    std::string sField;
    while (in >> sField) vecFields.push_back(sField);
    return vecFields;
}

bool ReadOpenccDictionary(const std::string& sOcd2, const std::string& sText,
                          std::vector<std::pair<std::string, std::string>>& vecEntries)
{
    // The tool must have finished before sText is read below. A result of 1 is what counts as
    // success here.
    if (system_run({"opencc_dict", "-i", sOcd2, "-o", sText, "-f", "ocd2", "-t", "text"}) != 1) {
        fprintf(stderr, "opencc_dict cannot read %s\n", sOcd2.c_str());
        return false;
    }
    std::string sContent;
    if (!ReadPlainFile(sText, sContent)) return false;
    std::istringstream in(sContent);
    std::string sLine;
    while (std::getline(in, sLine)) {
        const size_t nTab = sLine.find('\t');
        if (nTab == std::string::npos || nTab == 0) continue;
        std::string sTarget = sLine.substr(nTab + 1);
        // Candidates are separated by blanks, so "发<TAB>發 髮" becomes the pair 发, 發.
        const size_t nEnd = sTarget.find_first_of(" \r");
        if (nEnd != std::string::npos) sTarget.resize(nEnd);
        if (!sTarget.empty()) vecEntries.emplace_back(sLine.substr(0, nTab), sTarget);
    }
    return true;
}

namespace {

// The two-byte code of one UTF-8 character in a double-byte set; 0 when it
// has none.
unsigned int DoubleByteCode(const char* sCharset, const std::string& sUtf8)
{
    std::string s;
    if (IconvConvert(sCharset, "UTF-8", sUtf8.data(), sUtf8.size(), s) != 0 || s.size() != 2) return 0;
    // The casts to unsigned char matter where char is signed: a byte such as 0xD6 would otherwise
    // extend its sign over the upper bits. Bytes D6 D0 give 0xD6D0.
    return (static_cast<unsigned int>(static_cast<unsigned char>(s[0])) << 8) | static_cast<unsigned char>(s[1]);
}

}  // namespace

bool ReadBig5TraditionalCodes(const std::string& sOpenccDir, const std::string& sText,
                              std::map<unsigned int, unsigned int>& mapCodes)
{
    std::vector<std::pair<std::string, std::string>> vecEntries;
    if (!ReadOpenccDictionary(sOpenccDir + "/STCharacters.ocd2", sText, vecEntries)) return false;
    for (const auto& e : vecEntries) {
        const unsigned int nGbk = DoubleByteCode("GBK", e.first);
        // Characters that Big5 already has need no substitute and are passed over.
        if (nGbk == 0 || DoubleByteCode("BIG5", e.first) != 0) continue;
        const unsigned int nBig5 = DoubleByteCode("BIG5", e.second);
        // For 国 paired with 國 this stores 0xB9FA -> 0xB0EA. The first entry for a GBK code wins.
        if (nBig5 != 0) mapCodes.emplace(nGbk, nBig5);
    }
    return true;
}

// UTF-8 form of one code point.
void AppendUtf8(uint32_t c, std::string& s)
{
    // The range picks one to four bytes, the lead byte holding the top bits and each later byte
    // six more: U+4E2D gives E4 B8 AD. The value is not checked, so the caller must pass a valid
    // code point.
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}
