// The sample report (examples/report/report.md, made into .docx by pandoc at
// build time) scanned with the real segmenter: its budget table becomes a
// table of key values, and its paragraph with a doubled comma and an
// unclosed quote gets exactly those two punctuation findings.

#include <gtest/gtest.h>
#include <unistd.h>

#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOBAgentFixture.h"

namespace {

using qobtest::Item;

// The segmenter and the punctuation flag are process-wide, so the test sets them up first and puts
// them back at the end.
TEST(SampleReport, BudgetTableAndPunctuation)
{
    const std::string sSource = qvtest::BinaryDir() + "/examples/report/report.docx";
    if (access(sSource.c_str(), R_OK) != 0) GTEST_SKIP() << "pandoc was not found when the examples were built";
    qobtest::RealDataRoot root;
    ASSERT_EQ(1, SegmenterUse(root.Path().c_str()));
    const bool bPunctionBefore = g_bPunctionCheck;
    g_bPunctionCheck = true;
    {
        // The inner block destroys the agent, the rule set and the parser before the segmenter
        // they were used with is released.
        qvtest::TempDir dir;
        const std::string sFile = dir.File("report.docx");
        qvtest::WriteAll(sFile, qvtest::ReadAll(sSource));
        CDocxParser doc;
        ASSERT_EQ(1, doc.ReadDocx(sFile.c_str()));
        ASSERT_EQ(1, doc.ParseStruct(1, nullptr, true));

        CQOB set(root.Data().c_str(), 22);
        // Two grids and two keys: the column headed 项目 gives "item" and the one headed 金额 gives
        // "amount", so the first data row reads 设备费=56.00.
        ASSERT_EQ(1, qobtest::Import(set, Item("1", u8"{[项目]}{[金额]}", "tableextract", "RowHead", "item;amount"), true));
        CQOBAgent agent(&set);
        agent.ScanDoc(&doc, 0, false);

        ASSERT_EQ(1u, agent.m_vecTable.size());
        std::vector<std::string> vecRows;
        for (const TUPLE& row : agent.m_vecTable[0]) {
            ASSERT_EQ(2u, row.size());
            EXPECT_EQ(set.GetKeyId("item"), row[0].key_name_id);
            EXPECT_EQ(set.GetKeyId("amount"), row[1].key_name_id);
            vecRows.push_back(row[0].key_value + "=" + row[1].key_value);
        }
        EXPECT_EQ((std::vector<std::string>{u8"设备费=56.00", u8"材料费=18.50", u8"软件开发费=32.00", u8"测试费=9.50",
                                            u8"差旅费=4.00", u8"合计=120.00"}),
                  vecRows);

        std::vector<std::string> vecFindings;
        for (const _tQOB_Result& r : agent.m_vecQOBResult) {
            // Hits of imported rules have an index of 0 or more; the punctuation findings come
            // with a negative one.
            if (r.rule_index >= 0) continue;
            const std::string& sPara = r.org_para_text;
            // The offset counts bytes in the paragraph text, and the marked text must stand
            // exactly there.
            EXPECT_EQ(r.vecSelected[0], sPara.substr(r.offset, r.vecSelected[0].size()));
            // Eighteen bytes are six Chinese characters of three bytes each, enough to tell which
            // paragraph the finding is in.
            vecFindings.push_back(r.arguments.back() + " " + r.vecSelected[0] + " " + sPara.substr(0, 18));
        }
        EXPECT_EQ((std::vector<std::string>{u8"99.3 ， 项目实施过程", u8"99.5 “ 项目实施过程"}), vecFindings);
    }
    g_bPunctionCheck = bPunctionBefore;
    SegmenterRelease();
}

}  // namespace
