// Table extraction on a real Word package (tests/qob/tables/tables.fodt,
// made into .docx by LibreOffice at build time), tagged by the real
// segmenter: a budget table by rows, a column-head table by columns, a
// merged two-row head, table arguments under Chinese and English captions,
// and a table without caption.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "Docx/DocxParser.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "QOBAgentFixture.h"

namespace {

using qobtest::Item;

std::vector<std::vector<std::string>> Values(const TABLE& table)
{
    std::vector<std::vector<std::string>> out;
    for (const TUPLE& row : table) {
        std::vector<std::string> v;
        for (const _tKeyVal& kv : row) v.push_back(kv.key_value);
        out.push_back(v);
    }
    return out;
}

TEST(TableFixture, TablesOfARealDocument)
{
    const std::string sSource = qvtest::BinaryDir() + "/tests/qob/fixtures/tables.docx";
    if (access(sSource.c_str(), R_OK) != 0) GTEST_SKIP() << "LibreOffice was not found when the tests were built";
    qobtest::RealDataRoot root;
    ASSERT_EQ(1, SegmenterUse(root.Path().c_str()));
    const bool bPunctionBefore = g_bPunctionCheck;
    g_bPunctionCheck = false;
    {
        qvtest::TempDir dir;
        const std::string sFile = dir.File("tables.docx");
        qvtest::WriteAll(sFile, qvtest::ReadAll(sSource));
        CDocxParser doc;
        ASSERT_EQ(1, doc.ReadDocx(sFile.c_str()));
        ASSERT_EQ(1, doc.ParseStruct(1, nullptr, true));
        ASSERT_EQ(6u, doc.m_vecTable.size());

        CQOB set(root.Data().c_str(), 21);
        ASSERT_EQ(1, qobtest::Import(
                         set,
                         Item("1", u8"{[项目]}{[金额]}{[备注]}", "tableextract", "RowHead", "item;amount;note") +
                             Item("2", u8"{[型号]}{[电压]}{[功率]}", "tableextract", "ColHead", "model;voltage;power") +
                             Item("3", u8"{[经费项]}{[直接费]}{[间接费]}{[备注]}", "tableextract", "RowHead",
                                  "item;direct;indirect;note") +
                             Item("4", u8"{[主要参数;运行参数]}", "tableextract", "RowColHead", "params"),
                         true));
        CQOBAgent agent(&set);
        agent.ScanDoc(&doc, 0, false);

        // The budget table by rows, the model table by columns.
        ASSERT_EQ(2u, agent.m_vecTable.size());
        EXPECT_EQ((std::vector<std::vector<std::string>>{
                      {u8"设备费", "120", u8"采购服务器"}, {u8"差旅费", "30", ""}, {u8"合计", "150", ""}}),
                  Values(agent.m_vecTable[0]));
        EXPECT_EQ((std::vector<std::vector<std::string>>{{u8"甲型", "220", "1.5"}, {u8"乙型", "110", "0.8"}}),
                  Values(agent.m_vecTable[1]));
        // One data row, under the merged head and in the table without
        // caption: a tuple each.
        std::vector<std::vector<std::string>> tuples;
        for (const TUPLE& t : agent.m_vecTuple) {
            std::vector<std::string> v;
            for (const _tKeyVal& kv : t) v.push_back(kv.key_value);
            tuples.push_back(v);
        }
        std::sort(tuples.begin(), tuples.end());
        EXPECT_EQ((std::vector<std::vector<std::string>>{{u8"培训费", "8", u8"外聘"}, {u8"设备", "10", "5", u8"无"}}),
                  tuples);

        ASSERT_EQ(8u, agent.m_vecTableArguments.size());
        const auto row = [&](size_t n) {
            const _tTableArgument& a = agent.m_vecTableArguments[n];
            return std::vector<std::string>{a.file_name, a.section_no, a.section_name, a.row_name, a.col_name, a.value};
        };
        EXPECT_EQ((std::vector<std::string>{"params", "3.2", u8"主要参数", u8"电压", u8"最小值", "200"}), row(0));
        EXPECT_EQ((std::vector<std::string>{"params", "3.2", u8"主要参数", u8"电流", u8"最大值", "5"}), row(3));
        EXPECT_EQ((std::vector<std::string>{"params", "4.1", u8"运行参数", u8"湿度", u8"夜间", "60"}), row(7));
    }
    g_bPunctionCheck = bPunctionBefore;
    SegmenterRelease();
}

}  // namespace
