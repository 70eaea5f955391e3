#ifndef QV_UTILITY_SECTIONFORMAT_H
#define QV_UTILITY_SECTIONFORMAT_H

// Heading numbers of reports and captions (1.2.3, 第十二章, （一）, ③, IV, Ａ):
// the style and value records, and CNumUtility, which reads the number at the
// start of a line, finds a list's dominant style, checks that the numbers run
// on and writes corrected numbers. All texts inside are GBK.
//
// Number format codes (first character of a number; what GenerateNum writes):
//   -1 none            0 ASCII digits        1 full-width digits
//    2 Chinese numerals (financial forms read as 2 too)
//    3 financial Chinese numerals (written only)
//    4 heavenly stems 甲..癸 (1 to 10)
//    6 Roman capitals I V X     7 Roman small i v x
//    9 ⑴..⒇ (1-20)  10 ①..⑩ (1-10)  11 ㈠..㈩ (1-10)
//   12 Ａ..Ｚ (1-26)  13 ａ..ｚ (1-26)

#include <map>
#include <string>
#include <vector>

// The style of a heading number.
struct _tSection_Format {
    std::string prefix;       // text before the number (第, an opening bracket, 图)
    int chapter_format = -1;  // format of the first character of chapter_id; -1 without one
    std::string section_sep;  // ".", "-", "－" or "·" before the last number
    int num_format = -1;
    std::string post;         // the valid postfix after the number
    int level = 1;            // 1 + separators; -1 for a number in brackets
    int section_type = 0;     // 0 heading, 1 figure caption, 2 table caption, 3 no bracket rule;
                              // with 1, -510 and -512 generated numbers carry the postfix
    std::string sample;       // the whole trimmed line (UTF-8 in UTF-8 mode)

    // Appends the "<section_format>" fragment (nothing when num_format is -1).
    // Texts are XML-escaped, so a heading's own text cannot break the file.
    void Write(std::string& sXml) const;
    // Fills the record from the first fragment of the text; null, with the
    // record unchanged, when there is no "</section_format>".
    const char* Read(const char* sXml);
};

// One heading.
struct _tSection_Info : _tSection_Format {
    std::string text;         // the number's own text (after the chapter id)
    int order = 0;            // its value; 0 or less when none was read
    unsigned int para_id = 0;
    std::string chapter_id;   // the numbers before the last separator (1.2 of 1.2.3)
    int orderNew = 0;         // corrected value; -138 for a missing number
    std::string textNew;      // corrected number text
    std::string error_id;     // "1.3.6", "1.3.8" or "1.3.10"

    // Every default back, but error_id is kept.
    void reset();
    bool IsSameFormat(const _tSection_Format& format) const;
};

// Same number format, chapter format, level, separator, prefix and postfix.
bool IsSameFormat(_tSection_Info a, _tSection_Info b);

// Counts of elements of one type.
template <typename T>
class CFreqStat {
public:
    int AddElem(const T& t, int nFreq = 1) { return m_mapTFreq[t] += nFreq; }
    // The most frequent element (the first in map order among equals); a
    // default element when no count is above 0.
    T GetTop() const
    {
        T top{};
        int nTop = 0;
        for (const auto& item : m_mapTFreq)
            if (item.second > nTop) {
                top = item.first;
                nTop = item.second;
            }
        return top;
    }
    void clear() { m_mapTFreq.clear(); }

    std::map<T, int> m_mapTFreq;
};

class CNumUtility {
public:
    explicit CNumUtility(bool bUTF8 = false);
    virtual ~CNumUtility();

    void Reset();
    // Format code of the character at sChar; its value goes to nDigit for a
    // number character.
    int GetNumFormat(const char* sChar, int& nDigit) const;
    // Reads the heading number at the start of the line into section; returns
    // its format, -1 when the line starts with no number. type -1 decides the
    // section type from the prefix (图 figure, 表 table).
    int ExtractOrder(const char* sText, _tSection_Info& section, int type = -1);
    void AddSections(_tSection_Info& section, unsigned int para_id);
    void AddSections(const char* sSectionNum, unsigned int para_id);
    void FindRightFormat();
    // Marks the collected headings that break the run of numbers. A negative
    // nLevel lets a number repeat; a positive nStartId is the first number
    // allowed; sChapId, when given, is the chapter id every heading must start
    // with. Returns 1.
    int CheckOrder(int nLevel = 0, int nStartId = 0, const char* sChapId = nullptr);
    // The number written in a format; valid until the next call.
    const char* GenerateNum(int nNum, int format);
    // Corrected number of a heading in the style of another: textNew in UTF-8.
    const char* SetNewSectionNo(_tSection_Info& section, const _tSection_Format& format);
    // Corrected number from the heading's own parts; null arguments and -1
    // take the heading's values (nOrder -1: orderNew, or order when that is
    // 0). textNew in GBK.
    const char* SetNewSectionNo(_tSection_Info& section, int nOrder, const char* sPrefix, const char* sChapter,
                                int nFormat, const char* sPostfix);

    int m_nFormat = -1;
    std::string m_sPrefix;
    std::string m_sPostfix;
    std::string m_chapter_id;
    std::string m_section_sep;
    bool m_bUTF8;
    std::string m_sResult;
    std::vector<_tSection_Info> m_vecOrders;

private:
    const char* ComposeNumber(_tSection_Info& section, int nOrder, const std::string& sPrefix,
                              const std::string& sChapter, const std::string& sSep, int nFormat,
                              const std::string& sPostfix);
};

#endif
