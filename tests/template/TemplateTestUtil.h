#ifndef QV_TESTS_TEMPLATE_TEMPLATETESTUTIL_H
#define QV_TESTS_TEMPLATE_TEMPLATETESTUTIL_H

// Small sample documents written by the tests: one run per paragraph with
// the font, size, line spacing and outline level given.

#include <string>
#include <vector>

#include "../docx/DocxTestUtil.h"

namespace tmpltest {

struct SamplePara {
    std::string text;
    int outline = 0;         // heading level 1..4, 0 body text
    std::string font;        // "" none
    int size = 0;            // half points, 0 none
    int line = 0;            // twentieths of a point, 0 none
};

inline std::string ParaXml(const SamplePara& p)
{
    std::string s = "<w:p><w:pPr>";
    if (p.outline > 0) s += "<w:outlineLvl w:val=\"" + std::to_string(p.outline - 1) + "\"/>";
    if (p.line > 0) s += "<w:spacing w:line=\"" + std::to_string(p.line) + "\"/>";
    s += "</w:pPr><w:r><w:rPr>";
    if (!p.font.empty()) s += "<w:rFonts w:eastAsia=\"" + p.font + "\"/>";
    if (p.size > 0) s += "<w:sz w:val=\"" + std::to_string(p.size) + "\"/>";
    return s + "</w:rPr><w:t>" + p.text + "</w:t></w:r></w:p>";
}

// Writes the sample as sPath; false on failure.
inline bool WriteSample(const std::string& sPath, const std::vector<SamplePara>& paras)
{
    std::string sBody;
    for (const SamplePara& p : paras) sBody += ParaXml(p);
    return docxtest::WriteZip(sPath, {{"word/document.xml", docxtest::DocumentXml(sBody)}});
}

// A sample with two headings, body text and one required text.
inline std::vector<SamplePara> BasicSample()
{
    return {
        {u8"1 总则", 1, u8"黑体", 32, 240},
        {u8"正文段落 KKK检测结论GGG", 0, u8"宋体", 24, 360},
        {u8"1.1 范围", 2, u8"黑体", 28, 240},
        {u8"范围正文", 0, u8"宋体", 24, 360},
        {u8"2 结论", 1, u8"黑体", 32, 240},
    };
}

}  // namespace tmpltest

#endif
