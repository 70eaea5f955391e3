// The structure checks on document models with faults placed by hand; each
// expected finding (id, paragraph, old and new number) is worked out below.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Docx/DocxParser.h"
#include "ModelBuilder.h"
#include "TestSupport.h"
#include "VexloChecker/Checker/CheckResult.h"
#include "VexloChecker/Checker/DocFormatCheck.h"

namespace {

using tmpltest::Found;
using tmpltest::ModelBuilder;

// Each test writes a model through doc, and Run() checks it and returns the findings as tuples.
// Most tests compare the whole vector, so an extra, lost or reordered finding fails as well. The
// check also writes to parser, which is why some tests read chapter ids and levels after the run.
class StructureTest : public ::testing::Test {
protected:
    // Structure only: report type 3 stops before the template.
    std::vector<Found> Run(int nReportType = 3)
    {
        CDocFormatCheck checker(dir.Path().c_str());
        CCheckResult results;
        checker.Check(&parser, &results, nReportType);
        return tmpltest::Findings(results);
    }
    qvtest::TempDir dir;
    CDocxParser parser;
    ModelBuilder doc{parser};
};

TEST_F(StructureTest, CorrectReportGivesNoFinding)
{
    doc.Add(u8"1 总则", 1);
    doc.Add(u8"1.1 范围", 2);
    doc.Figure(u8"图1-1 结构");
    doc.Add(u8"1.2 术语", 2);
    doc.Figure(u8"图1-2 流程");
    doc.Add(u8"2 方法", 1);
    doc.Add(u8"2.1 设备", 2);
    doc.Table(u8"表2-1 参数");
    doc.Add(u8"2.2 步骤", 2);
    doc.Figure(u8"图2-1 布置");
    EXPECT_EQ(Run(), std::vector<Found>{});
    EXPECT_EQ(parser.m_vecChapterId, (std::vector<int32_t>{1, 2}));
}

TEST_F(StructureTest, ChapterNumbers)
{
    doc.Add(u8"1 总则", 1);
    doc.Add(u8"2 范围", 1);
    int nFour = doc.Add(u8"4 结论", 1);
    // The third chapter follows 2, so 3 is expected where 4 stands. The chapter ids below keep the
    // expected number, not the written one.
    EXPECT_EQ(Run(), (std::vector<Found>{{"1.3.5", doc.Id(nFour), "4", "3"}}));
    EXPECT_EQ(parser.m_vecChapterId, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(StructureTest, ChapterHeadingNumberedAsSection)
{
    doc.Add(u8"1 总则", 1);
    doc.Add(u8"1.1 范围", 2);
    int n = doc.Add(u8"1.2 术语", 1);
    std::vector<Found> found = Run();
    ASSERT_FALSE(found.empty());
    // "1" and "2" are the old and new heading levels, not section numbers: a two-part number
    // belongs to level 2.
    EXPECT_EQ(found[0], (Found{"1.3.7", doc.Id(n), "1", "2"}));
    EXPECT_EQ(parser.m_vecParagraph[n].level, 2);
    EXPECT_EQ(found, std::vector<Found>{found[0]});  // now the second section of chapter 1
}

TEST_F(StructureTest, LongUnnumberedHeadingIsBodyText)
{
    doc.Add(u8"1 总则", 1);
    std::string sLong;
    while (sLong.size() < 150) sLong += u8"这是被当作标题的正文";
    // size() counts bytes: the ten characters take 30 bytes in UTF-8, so the loop stops after five
    // rounds at 150 bytes, or 50 characters.
    int n = doc.Add(sLong, 2);
    // The old string is the heading level. The new one is empty, as no other heading level
    // replaces it.
    EXPECT_EQ(Run(), (std::vector<Found>{{"1.3.9", doc.Id(n), "2", ""}}));
    EXPECT_EQ(parser.m_vecParagraph[n].level, 1000);
}

TEST_F(StructureTest, LoneSubsection)
{
    doc.Add(u8"1 总则", 1);
    doc.Add(u8"1.1 范围", 2);
    // The next heading is 1.2, so 1.1.1 has no sibling 1.1.2.
    int n = doc.Add(u8"1.1.1 细则", 3);
    doc.Add(u8"1.2 术语", 2);
    EXPECT_EQ(Run(), (std::vector<Found>{{"1.3.11", doc.Id(n), "1.1.1", ""}}));
}

TEST_F(StructureTest, FigureNumbers)
{
    doc.Add(u8"1 总则", 1);
    doc.Figure(u8"图1-1 结构");
    doc.Add(u8"2 方法", 1);
    doc.Add(u8"3 结果", 1);
    // Figure() returns the placeholder's index and the caption is the next paragraph. Id() of the
    // placeholder would give the figure's number in m_vecFigure, here 1, instead of a paragraph
    // id.
    int n = doc.Figure(u8"图2-1 曲线") + 1;  // its caption
    EXPECT_EQ(Run(), (std::vector<Found>{{"1.3.1", doc.Id(n), u8"图2-1", u8"图3-1"}}));
}

TEST_F(StructureTest, FiguresWithoutChapterPartRunFromOne)
{
    doc.Add(u8"前言", 0);
    int n5 = doc.Figure(u8"图5 甲") + 1;
    int n6 = doc.Figure(u8"图6 乙") + 1;
    // With no chapter, the captions carry a single number counted from 1, so 5 becomes 1 and 6
    // becomes 2.
    EXPECT_EQ(Run(), (std::vector<Found>{{"1.3.1", doc.Id(n5), u8"图5", u8"图1"},
                                         {"1.3.1", doc.Id(n6), u8"图6", u8"图2"}}));
}

TEST_F(StructureTest, FigureAndTablePositions)
{
    int nToc = doc.Add(u8"1 总则 1", 13);
    doc.Figure(u8"图1 目录中的图");
    doc.Add(u8"2 结论 3", 13);
    doc.Add(u8"1 总则", 1);
    int nBefore = doc.Add(u8"表前段落", 0);
    doc.Table("");
    doc.Add(u8"2 结论", 1);
    // Both findings name the paragraph before the object: the contents line above the figure, and
    // the body paragraph above the table without a caption.
    EXPECT_EQ(Run(), (std::vector<Found>{{"1.3.12", doc.Id(nToc), u8"1 总则 1", ""},
                                         {"99.7", doc.Id(nBefore), u8"表", ""}}));
}

TEST_F(StructureTest, FigureAtTheStartBelongsToTheWholeDocument)
{
    doc.Figure("");
    doc.Add(u8"说明", 0);
    EXPECT_EQ(Run(), (std::vector<Found>{{"99.6", kWholeDocument, "", ""}}));
}

TEST_F(StructureTest, WhatFollowsAPlaceholderLiesAfterNoFigureNumber)
{
    // A placeholder's id is its table or figure number: a table lies in no
    // paragraph, a figure in the one that holds it.
    doc.Add(u8"1 总则", 1);
    int nBefore = doc.Add(u8"表前段落", 0);
    doc.Table("");
    doc.Table("");
    // Before the second table stands the first table's placeholder, which is no real paragraph, so
    // that finding falls on the whole document.
    EXPECT_EQ(Run(), (std::vector<Found>{{"99.7", doc.Id(nBefore), u8"表", ""}, {"99.7", kWholeDocument, "", ""}}));

    // A second model is needed because Run() checks the fixture's parser, which already holds the
    // tables.
    CDocxParser report;
    ModelBuilder figures{report};
    int nHead = figures.Add(u8"1 总则", 1);
    figures.Figure("");
    figures.Figure(u8"图1 结构");
    CDocFormatCheck checker(dir.Path().c_str());
    CCheckResult results;
    checker.Check(&report, &results, 4);
    // The ids run 16 for the heading and 32 for the first figure. The second figure follows the
    // first, so its finding carries 32 and no text.
    EXPECT_EQ(tmpltest::Findings(results), (std::vector<Found>{{"1.3.13", figures.Id(nHead), u8"1 总则", ""},
                                                             {"1.3.13", report.m_vecFigure[0].para_id, "", ""}}));
}

TEST_F(StructureTest, ReportType4FiguresBelongInTheAttachments)
{
    int nHead = doc.Add(u8"1 总则", 1);
    doc.Figure(u8"图1 结构");
    doc.Add(u8"附件1", -500);
    doc.Figure(u8"图2 附图");
    // Only the figure before the attachment heading is reported; the one after it is in its place.
    EXPECT_EQ(Run(4), (std::vector<Found>{{"1.3.13", doc.Id(nHead), u8"1 总则", ""}}));
}

}  // namespace
