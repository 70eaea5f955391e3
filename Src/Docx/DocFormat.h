#ifndef QV_DOCX_DOCFORMAT_H
#define QV_DOCX_DOCFORMAT_H

// The content of one format template: per document level the counts of the
// fonts, font sizes and line spacings met in a sample document and the
// level's heading-number format, plus the texts a report must contain.
// Made from a sample (GenerateDocFormat) to write a template text, read back
// from that text (Import) to check the paragraphs of a report.
//
// Template text ("\r\n" CR LF, texts XML-escaped, so any font or required
// text survives the round trip):
//   <DocTemplate><DocFormat>
//   per level, ascending id: <format>\r\n<type>NAME</type>
//     \r\n<font>NAME:COUNT;...</font>\r\n<fontSize>SIZE:COUNT;...</fontSize>
//     \r\n<line_space>SPACING:COUNT;...</line_space>[<section_format> fragment]</format>\n
//   </DocFormat><Required>\r\n<item>TEXT</item>\r\n...</Required>\r\n
//   then the keys: <DocType>, <Organization>, <Area>, <Argument>, </DocTemplate>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Docx/DocxModel.h"
#include "Utility/SectionFormat.h"

class CPDAT;
class CWordList;
class CCheckResult;

// The formats of one level.
struct _tFormat {
    std::map<int, int> mapLineSpace2Freq;      // line spacing (twentieths of a point) -> count
    std::map<int, int> mapFontSize2Freq;       // half points -> count
    std::map<std::string, int> mapFont2Freq;   // font name -> count, byte order
    _tSection_Format section_format;           // num_format -1: the level has none

    _tFormat() { section_format.num_format = -1; }
};

class CDocFormat {
public:
    CDocFormat();
    ~CDocFormat();
    CDocFormat(const CDocFormat&) = delete;
    CDocFormat& operator=(const CDocFormat&) = delete;

    // Reads the sample document and writes its template text into sResult.
    // 1, or -1 (last error set, sResult empty) when the sample cannot be read.
    int GenerateDocFormat(int nReportType, const char* sOrg, const char* sArea, const char* sArgu,
                          const char* sDocxFile, const std::map<int, std::string>& mapLevel2Name,
                          std::string& sResult);
    // The formats and required texts as template text (no keys).
    const char* Export(std::string& sResult, const std::map<int, std::string>& mapLevel2Name) const;
    // The keys piece that ends a template text.
    static void ExportKeys(int nReportType, const char* sOrg, const char* sArea, const char* sArgu,
                           std::string& sResult);
    // Replaces everything by what [pStart, pEnd) holds. Returns 1.
    int Import(const char* pStart, const char* pEnd, const std::map<std::string, int>& mapName2Level);

    void FormatStatistic(const _tParagraph& para, _tFormat& format, int nWeight);
    static void FormatOutput(const _tFormat& format, std::string& sResult);
    static void FormatRead(const char* pStart, const char* pEnd, _tFormat& format);
    static int Str2Level(const char* pStart, const char* pEnd, const std::map<std::string, int>& mapName2Level);
    static const char* Level2Str(int nLevel, std::string& sResult, const std::map<int, std::string>& mapLevel2Name);

    // The four format rules for one report paragraph; also marks the
    // required texts it contains. Returns 1. Paragraphs come in report
    // order: a corrected heading number takes its chapter part from the
    // headings before it.
    int CheckFormatOnParagraph(const _tParagraph& para, CCheckResult* pCheckResult);
    // Marks the required texts the text contains (a paragraph no format
    // rule looks at still counts).
    void MarkRequired(const std::string& sText);
    // One "12.1" per required text no checked paragraph contained; their count.
    int CheckRequired(CCheckResult* pCheckResult, uint32_t nParaId);

    bool IsEmpty() const { return m_leve2Format.empty(); }
    void Destroy();

    std::map<int, _tFormat> m_leve2Format;
    std::vector<std::string> m_vecRequired;
    std::unique_ptr<CPDAT> m_pDict;
    std::unique_ptr<CWordList> m_pWordList;
    std::vector<bool> m_pExists;

private:
    void AddRequired(const std::string& sRaw);
    // The chapter part ("2" of "2.1") a number of nLevel written without
    // one needs in the format's style: from the latest numbers of the
    // heading levels above (the top ones for a caption); "" when one of
    // them is unknown.
    std::string ChapterAbove(int nLevel, const _tSection_Format& format) const;

    // The number of the latest heading of each level met so far (0: none or
    // unnumbered), so that a corrected number can be given its chapter part.
    static constexpr int kHeadingLevels = 12;
    int m_nHeadingOrder[kHeadingLevels + 1] = {};
};

#endif
