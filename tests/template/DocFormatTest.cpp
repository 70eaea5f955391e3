// Template formats: statistics of a sample, the template text both ways and
// the four paragraph rules with the required texts.

#include <gtest/gtest.h>

#include "Docx/DocFormat.h"
#include "Docx/DocxTemplate.h"
#include "TemplateTestUtil.h"
#include "Utility/Global.h"
#include "VexloChecker/Checker/CheckResult.h"

namespace {

const std::map<int, std::string> kNames = {{0, "TEXT"}, {1, "TITLE1"}, {2, "TITLE2"}, {-512, "FORMULA_INDEX"}};
const std::map<std::string, int> kIds = {{"TEXT", 0}, {"TITLE1", 1}, {"TITLE2", 2}, {"FORMULA_INDEX", -512}};

_tParagraph Para(const std::string& sText, int nLevel, const std::string& sFont, int nSize, int nLine)
{
    _tParagraph p;
    p.id = 100;
    p.text = sText;
    p.level = nLevel;
    p.font = sFont;
    p.font_size = nSize;
    p.line_space = nLine;
    return p;
}

void Load(CDocFormat& format, const std::string& sText) { format.Import(sText.data(), sText.data() + sText.size(), kIds); }

TEST(DocFormat, SampleStatisticsAndRequiredTexts)
{
    qvtest::TempDir dir;
    const std::string sFile = dir.File("s.docx");
    ASSERT_TRUE(tmpltest::WriteSample(sFile, {
                                                 {u8"1 总则", 1, "A", 32, 240},
                                                 {u8"正文 KKK摘 要GGG 与 KKK第二GGG", 0, u8"宋体", 24, 360},
                                                 {u8"2 范围", 1, "A", 32, 240},
                                                 {u8"3 结论", 1, "B", 30, 240},
                                                 {"KKKAbstractGGG", 0, u8"宋体", 24, 360},
                                             }));
    CDocFormat format;
    std::string sText;
    ASSERT_EQ(format.GenerateDocFormat(1, "Org", "Area", "Argu", sFile.c_str(), kNames, sText), 1);
    ASSERT_EQ(format.m_leve2Format.count(1), 1u);
    const _tFormat& title = format.m_leve2Format[1];
    EXPECT_EQ(title.mapFont2Freq, (std::map<std::string, int>{{"A", 2}, {"B", 1}}));
    EXPECT_EQ(title.mapFontSize2Freq, (std::map<int, int>{{30, 1}, {32, 2}}));
    EXPECT_EQ(title.mapLineSpace2Freq, (std::map<int, int>{{240, 3}}));
    EXPECT_EQ(title.section_format.num_format, 0);
    EXPECT_EQ(title.section_format.section_type, 1);
    EXPECT_NE(sText.find("<format>\r\n<type>TITLE1</type>\r\n<font>A:2;B:1;</font>"), std::string::npos) << sText;
    EXPECT_NE(sText.find("<fontSize>30:1;32:2;</fontSize>"), std::string::npos);
    // Only the first marker pair of a paragraph; blanks between Chinese
    // characters dropped.
    EXPECT_EQ(format.m_vecRequired, (std::vector<std::string>{u8"摘要", "Abstract"}));
    EXPECT_NE(sText.find("<item>Abstract</item>"), std::string::npos);
    EXPECT_NE(sText.find("<DocType>1</DocType>\r\n<Organization>Org</Organization>"), std::string::npos);

    EXPECT_EQ(format.GenerateDocFormat(1, "", "", "", dir.File("none.docx").c_str(), kNames, sText), -1);
    EXPECT_TRUE(sText.empty());
}

TEST(DocFormat, ExportImportRoundTrip)
{
    CDocFormat a;
    a.m_leve2Format[1].mapFont2Freq = {{u8"黑体", 3}, {"Font <&> \"x\"", 1}};
    a.m_leve2Format[1].mapFontSize2Freq = {{32, 2}};
    a.m_leve2Format[1].section_format.num_format = 0;
    a.m_leve2Format[1].section_format.section_type = 1;
    a.m_leve2Format[1].section_format.sample = "1 <a&b>";
    a.m_leve2Format[-512].mapLineSpace2Freq = {{240, 1}, {360, 4}};
    a.m_leve2Format[7].mapFontSize2Freq = {{21, 1}};  // no name: written as 7
    a.m_vecRequired = {u8"检测依据", "A<&>B", u8"检测依据"};
    std::string sText;
    a.Export(sText, kNames);
    EXPECT_NE(sText.find("<type>7</type>"), std::string::npos);

    CDocFormat b;
    Load(b, sText);
    ASSERT_EQ(b.m_leve2Format.size(), 3u);
    for (int nLevel : {1, -512, 7}) {
        SCOPED_TRACE(nLevel);
        EXPECT_EQ(b.m_leve2Format[nLevel].mapFont2Freq, a.m_leve2Format[nLevel].mapFont2Freq);
        EXPECT_EQ(b.m_leve2Format[nLevel].mapFontSize2Freq, a.m_leve2Format[nLevel].mapFontSize2Freq);
        EXPECT_EQ(b.m_leve2Format[nLevel].mapLineSpace2Freq, a.m_leve2Format[nLevel].mapLineSpace2Freq);
        EXPECT_EQ(b.m_leve2Format[nLevel].section_format.num_format, a.m_leve2Format[nLevel].section_format.num_format);
    }
    EXPECT_EQ(b.m_leve2Format[1].section_format.sample, "1 <a&b>");
    EXPECT_EQ(b.m_vecRequired, a.m_vecRequired);
    EXPECT_EQ(b.m_pExists.size(), 2u);  // a text listed twice is one word

    CDocFormat c;
    Load(c, "<format>\r\n<type>FOO</type>\r\n<font>X:1;</font></format>\n");
    EXPECT_EQ(c.m_leve2Format.count(0), 1u);
    Load(c, "");
    EXPECT_TRUE(c.IsEmpty());
}

TEST(DocFormat, ParagraphRules)
{
    CDocFormat format;
    format.m_leve2Format[1].mapLineSpace2Freq = {{240, 1}};
    format.m_leve2Format[1].mapFontSize2Freq = {{28, 2}, {32, 2}, {36, 1}};  // tie: the smaller
    format.m_leve2Format[1].mapFont2Freq = {{"Arial", 5}, {u8"黑体", 2}, {u8"楷体", 3}};
    format.m_leve2Format[0].mapFont2Freq = {{u8"宋体", 1}};
    std::string sText;
    format.Export(sText, kNames);
    CDocFormat checked;
    Load(checked, sText);

    struct Case {
        const char* name;
        _tParagraph para;
        std::vector<std::vector<std::string>> want;  // error id, old, new
    } cases[] = {
        {"same", Para(u8"总则", 1, u8"黑体", 32, 240), {}},
        {"spacing 250 reads as 12 both ways", Para(u8"总则", 1, u8"黑体", 32, 250), {}},
        {"spacing 300", Para(u8"总则", 1, u8"黑体", 32, 300), {{"1.1.3", "15", "12"}}},
        {"contents line: no spacing rule", Para(u8"总则", 13, "", 0, 300), {}},
        {"size tie keeps the smaller", Para(u8"总则", 1, u8"黑体", 24, 240), {{"1.1.2", "24", "28"}}},
        {"Chinese font: most frequent Chinese one", Para(u8"总则", 1, u8"仿宋", 32, 240), {{"1.1.1", u8"仿宋", u8"楷体"}}},
        {"Latin font: the Latin one", Para("Scope", 1, "Times", 32, 240), {{"1.1.1", "Times", "Arial"}}},
        {"body text never checked", Para(u8"正文", 0, "Comic", 10, 999), {}},
        {"missing level held against TEXT", Para(u8"范围", 2, u8"仿宋", 0, 0), {{"1.1.1", u8"仿宋", u8"宋体"}}},
        {"all four at once", Para(u8"总则", 1, u8"仿宋", 24, 300),
         {{"1.1.3", "15", "12"}, {"1.1.2", "24", "28"}, {"1.1.1", u8"仿宋", u8"楷体"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCheckResult results;
        checked.CheckFormatOnParagraph(c.para, &results);
        ASSERT_EQ(results.m_vecResult.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(results.m_vecResult[i].error_id, c.want[i][0]);
            EXPECT_EQ(results.m_vecResult[i].org_str, c.want[i][1]);
            EXPECT_EQ(results.m_vecResult[i].new_str, c.want[i][2]);
            EXPECT_EQ(results.m_vecResult[i].para_id, 100u);
        }
    }
    CCheckResult results;
    checked.CheckFormatOnParagraph(Para(u8"范围", 2, u8"仿宋", 0, 0), &results);
    EXPECT_NE(g_sLastErrorMessage.str().find("LevelType 2 not exists"), std::string::npos);

    // A Latin font against a template of Chinese fonts only: no finding.
    CDocFormat chinese;
    Load(chinese, u8"<format>\r\n<type>TITLE1</type>\r\n<font>黑体:2;</font></format>\n");
    CCheckResult none;
    chinese.CheckFormatOnParagraph(Para("Scope", 1, "Arial", 0, 0), &none);
    EXPECT_TRUE(none.m_vecResult.empty());
}

TEST(DocFormat, HeadingNumberFormats)
{
    CDocFormat sample;
    sample.FormatStatistic(Para(u8"1.1 范围", 2, "", 0, 0), sample.m_leve2Format[2], 1);
    sample.FormatStatistic(Para(u8"公式 E=mc2 (2.1)", -512, "", 0, 0), sample.m_leve2Format[-512], 1);
    std::string sText;
    sample.Export(sText, kNames);
    CDocFormat checked;
    Load(checked, sText);
    ASSERT_NE(checked.m_leve2Format[2].section_format.num_format, -1);

    CCheckResult results;
    checked.CheckFormatOnParagraph(Para(u8"1.2 其他", 2, "", 0, 0), &results);
    EXPECT_TRUE(results.m_vecResult.empty());
    checked.CheckFormatOnParagraph(Para(u8"一、其他", 2, "", 0, 0), &results);
    ASSERT_EQ(results.m_vecResult.size(), 1u);
    EXPECT_EQ(results.m_vecResult[0].error_id, "1.1.4");
    EXPECT_EQ(results.m_vecResult[0].field_id, 2);
    EXPECT_EQ(results.m_vecResult[0].org_str.rfind(u8"一", 0), 0u);

    // A formula number is read from the last "(": the "2" of "mc2" is no number.
    CCheckResult formula;
    checked.CheckFormatOnParagraph(Para("F=ma2 (3.4)", -512, "", 0, 0), &formula);
    EXPECT_TRUE(formula.m_vecResult.empty());
}

// A corrected heading number replaces the whole number as written and
// reads as a reader would write it: the chapter part from the headings
// above ("2.1", not ".1"), none where the format has none ("表1", not
// "表21"), and the format's own postfix ("（1）", not "（1").
TEST(DocFormat, CorrectedHeadingNumbersReadWhole)
{
    CDocFormat sample;
    sample.FormatStatistic(Para(u8"1 总则", 1, "", 0, 0), sample.m_leve2Format[1], 1);
    sample.FormatStatistic(Para(u8"1.1 范围", 2, "", 0, 0), sample.m_leve2Format[2], 1);
    sample.FormatStatistic(Para(u8"（1）要求", 3, "", 0, 0), sample.m_leve2Format[3], 1);
    sample.FormatStatistic(Para(u8"表1 统计", PARA_LEVEL_TABLE_CAPTION, "", 0, 0),
                           sample.m_leve2Format[PARA_LEVEL_TABLE_CAPTION], 1);
    std::string sText;
    sample.Export(sText, kNames);

    struct Step {
        const char* text;
        int level;
        const char* old;   // the number as the finding gives it; "" for no finding
        const char* want;  // the corrected number
    };
    const std::vector<std::vector<Step>> runs = {
        {{u8"2 方法", 1, "", ""}, {u8"（一）取样", 2, u8"（一）", "2.1"}, {u8"2.2 分析", 2, "", ""}},
        // No heading above yet: the number alone.
        {{u8"（二）分析", 2, u8"（二）", "2"}},
        // The chapter as the report numbers it, though its own form is corrected too.
        {{u8"第三章 结论", 1, u8"第三章", "3"}, {u8"（一）小结", 2, u8"（一）", "3.1"}},
        // A later chapter replaces the earlier one; an unnumbered one leaves none.
        {{u8"4 附则", 1, "", ""}, {u8"一、说明", 2, u8"一、", "4.1"}, {u8"附录", 1, "", ""},
         {u8"（一）图表", 2, u8"（一）", "1"}},
        {{u8"1.1.1 要求", 3, "1.1.1", u8"（1）"}, {u8"表2-1 管网现状统计", PARA_LEVEL_TABLE_CAPTION, u8"表2-1", u8"表1"}},
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        CDocFormat checked;
        Load(checked, sText);
        for (const Step& step : runs[r]) {
            SCOPED_TRACE(step.text);
            CCheckResult results;
            checked.CheckFormatOnParagraph(Para(step.text, step.level, "", 0, 0), &results);
            if (!*step.old) {
                EXPECT_TRUE(results.m_vecResult.empty());
                continue;
            }
            ASSERT_EQ(results.m_vecResult.size(), 1u);
            EXPECT_EQ(results.m_vecResult[0].error_id, "1.1.4");
            EXPECT_EQ(results.m_vecResult[0].org_str, step.old);
            EXPECT_EQ(results.m_vecResult[0].new_str, step.want);
        }
    }
}

TEST(DocFormat, RequiredTextsFoundAnywhere)
{
    CDocFormat format;
    format.m_leve2Format[1].mapFont2Freq = {{u8"黑体", 1}};
    format.m_vecRequired = {"Abstract", "Conclusion", u8"检测依据"};
    std::string sText;
    format.Export(sText, kNames);
    CDocFormat checked;
    Load(checked, sText);
    CCheckResult results;
    checked.CheckFormatOnParagraph(Para("Abstract", 1, u8"黑体", 0, 0), &results);
    checked.CheckFormatOnParagraph(Para(u8"本报告的检测依据如下", 0, u8"宋体", 0, 0), &results);  // body text
    EXPECT_EQ(checked.CheckRequired(&results, kWholeDocument), 1);
    ASSERT_EQ(results.m_vecResult.size(), 1u);
    EXPECT_EQ(results.m_vecResult[0].error_id, "12.1");
    EXPECT_EQ(results.m_vecResult[0].offset, 1u);
    EXPECT_EQ(results.m_vecResult[0].new_str, "Conclusion");
    EXPECT_EQ(results.m_vecResult[0].para_id, kWholeDocument);
}

}  // namespace
