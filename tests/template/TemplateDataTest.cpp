// The templates the build imports from the authored samples.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Docx/DocFormat.h"
#include "Docx/DocxTemplate.h"
#include "TestSupport.h"

namespace {

TEST(TemplateData, BuildMadeSamplesGiveLevelStatistics)
{
    // A private copy: the store opens its data file for appending.
    qvtest::TempDir dir;
    mkdir((dir.Path() + "/data").c_str(), 0755);
    mkdir((dir.Path() + "/data/template").c_str(), 0755);
    for (const char* sName : {"docTemplate.dat", "docTemplate.index", "docTemplate.pdat", "docTemplate.wordlist"}) {
        const std::string sFrom = std::string(QV_BINARY_DIR) + "/data/template/" + sName;
        struct stat st;
        if (stat(sFrom.c_str(), &st) != 0) GTEST_SKIP() << "no generated templates";
        qvtest::WriteAll(dir.Path() + "/data/template/" + sName, qvtest::ReadAll(sFrom));
    }
    CDocxTemplate store(dir.Path().c_str());
    ASSERT_EQ(store.GetCount(), 3u);
    for (int nType : {1, 2, 6}) {
        SCOPED_TRACE(nType);
        const int nId = store.FindTemplate(nType, "*", "*", "*", true);
        ASSERT_GE(nId, 0);
        CDocFormat format;
        store.GetTemplate(nId, format);
        ASSERT_EQ(format.m_leve2Format.count(1), 1u);
        const _tFormat& title = format.m_leve2Format[1];
        EXPECT_FALSE(title.mapFontSize2Freq.empty());
        EXPECT_FALSE(format.m_vecRequired.empty());
    }
    CDocFormat inspection;
    store.GetTemplate(store.FindTemplate(1, "*", "*", "*", true), inspection);
    EXPECT_EQ(inspection.m_vecRequired, (std::vector<std::string>{u8"检测依据", u8"检测结论"}));
    // "1 检测概况" and "1.1 受检单位": plain digits, one and two parts.
    EXPECT_EQ(inspection.m_leve2Format[1].section_format.num_format, 0);
    EXPECT_EQ(inspection.m_leve2Format[1].section_format.level, 1);
    EXPECT_EQ(inspection.m_leve2Format[2].section_format.level, 2);
    EXPECT_EQ(inspection.m_leve2Format[2].section_format.section_sep, ".");
    CDocFormat contract;
    store.GetTemplate(store.FindTemplate(2, "*", "*", "*", true), contract);
    EXPECT_EQ(contract.m_leve2Format[1].section_format.num_format, 2);  // 第一条: Chinese numerals
}

}  // namespace
