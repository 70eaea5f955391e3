#ifndef QV_TOOLS_DATABUILDER_SOURCEREADERS_H
#define QV_TOOLS_DATABUILDER_SOURCEREADERS_H

// Readers of the Debian source files the data sets are made from. All texts
// they return are UTF-8, as the sources hold them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One double-byte code of a character set and its character.
struct CodeChar {
    std::string sCode;  // the two bytes
    std::string sUtf8;  // empty when glibc has no character for the code
    bool bCanonical = false;  // the code glibc gives back for the character
};

// Every double-byte code of a set, in ascending code order, converted with
// glibc iconv: lead bytes 0x81..0xFE, trail bytes 0x40..0x7E and 0x80..0xFE
// (bBig5: 0x40..0x7E and 0xA1..0xFE).
std::vector<CodeChar> EnumerateDoubleByteCodes(const char* sCharset, bool bBig5);

// The whole content of a bzip2-compressed file; false when it cannot be read.
bool ReadBz2File(const std::string& sPath, std::string& sContent);

// A whole plain file; false when it cannot be read.
bool ReadPlainFile(const std::string& sPath, std::string& sContent);

// Every "source<TAB>candidate[ candidate...]" line of an OpenCC ".ocd2"
// dictionary as (source, first candidate), UTF-8; opencc_dict writes the
// text form to sText. False when it cannot be read.
bool ReadOpenccDictionary(const std::string& sOcd2, const std::string& sText,
                          std::vector<std::pair<std::string, std::string>>& vecEntries);

// GBK code -> Big5 code of the traditional form, for each simplified GBK
// character that Big5 lacks and whose first traditional form in OpenCC's
// STCharacters list (in sOpenccDir) Big5 has; codes as lead byte << 8 |
// trail byte. sText receives the list's text form. False when the list
// cannot be read.
bool ReadBig5TraditionalCodes(const std::string& sOpenccDir, const std::string& sText,
                              std::map<unsigned int, unsigned int>& mapCodes);

// Code point -> first kMandarin reading of a Unihan readings file (the
// customary reading comes first there), in plain letters without tones, with
// "v" for u-umlaut. False when the file cannot be read.
bool ReadMandarinReadings(const std::string& sPath, std::map<uint32_t, std::string>& mapReadings);

// One reading of a character in an input-method table, with its share of
// the character's uses (negative when the table gives none).
struct WeightedReading {
    std::string sSyllable;
    double dWeight;
};

// Code point -> readings of the single-character entries of a Rime
// dictionary ("字<TAB>zi[<TAB>95%]" lines after the "..." line), in table
// order. False when the file cannot be read.
bool ReadRimeReadings(const std::string& sPath, std::map<uint32_t, std::vector<WeightedReading>>& mapReadings);

// A tone-marked syllable such as "lǜ" written as plain letters ("lv"); empty
// when it holds a character that is neither ASCII nor a known marked letter.
std::string PlainPinyin(const std::string& sMarked);

// The translations of a gettext ".mo" catalogue, message id -> text; the
// header entry (empty id) is left out. False when the file is not a catalogue.
bool ReadMoCatalog(const std::string& sPath, std::map<std::string, std::string>& mapText);

// The code point of the one UTF-8 character that makes up sChar, or -1.
int32_t SingleCodePoint(const std::string& sChar);

// GBK form of a UTF-8 text; empty when a character has none.
std::string Utf8ToGbk(const std::string& sUtf8);

// Appends the UTF-8 form of one code point.
void AppendUtf8(uint32_t c, std::string& s);

// The lines of a hand-authored text file of the tree, without line ends;
// blank lines and lines that start with '#' are left out. False when the
// file cannot be read.
bool ReadListFile(const std::string& sPath, std::vector<std::string>& vecLines);

// The blank-separated fields of a line.
std::vector<std::string> SplitFields(const std::string& sLine);

#endif
