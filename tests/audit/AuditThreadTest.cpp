// Eight threads check documents of one report type on one manager while
// another thread makes new report types: each gets the findings of a
// single-threaded run.

#include <filesystem>
#include <map>
#include <thread>

#include "../qob/QOBAgentFixture.h"
#include "AuditFixture.h"
#include "Docx/DocxParser.h"
#include "QOB/AuditAgent.h"
#include "QOB/QOBAgent.h"
#include "QOB/QOBManager.h"
#include "Utility/Settings.h"

namespace {

using qobtest::Item;

// "甲10" reads as "甲/n 10/m": runs of digits are numbers.
std::string Tag(const std::string& s)
{
    std::string sOut, sRun;
    bool bDigits = false;
    // Closes the current run with its tag. "甲10" is first flushed at the "1" as "甲/n", then after
    // the loop as " 10/m". An empty run adds nothing, so a text that begins with a digit gets no
    // stray tag.
    const auto flush = [&]() {
        if (sRun.empty()) return;
        sOut += (sOut.empty() ? "" : " ") + sRun + (bDigits ? "/m" : "/n");
        sRun.clear();
    };
    // Going byte by byte is enough: the bytes of a multi-byte UTF-8 character are never in '0' to
    // '9', so no character is split.
    for (char c : s) {
        const bool d = c >= '0' && c <= '9';
        // Must come before bDigits changes, since flush takes the tag of the finished run from it.
        if (d != bDigits) flush();
        bDigits = d;
        sRun += c;
    }
    flush();
    return sOut;
}

// The findings of one document, as "id@paragraph:old>new" lines.
std::string CheckOne(CQOBManager& manager, const std::string& sFolder, int nDoc)
{
    std::filesystem::create_directories(sFolder);
    CDocxParser doc;
    doc.m_sPath = sFolder;
    doc.m_sFilename = "doc" + std::to_string(nDoc);
    doc.m_nReportType = 1;
    // Document 0 has 10 + 20 against 31, a wrong total. Document 1 has 11 + 20 against 31, which
    // is right.
    const int a = 10 + nDoc, b = 20, c = nDoc % 2 ? 30 + nDoc : 31 + nDoc;  // odd documents add up
    const std::vector<std::string> texts = {u8"甲" + std::to_string(a), u8"乙" + std::to_string(b),
                                            u8"合计" + std::to_string(c), u8"编号" + std::to_string(nDoc % 3)};
    for (size_t i = 0; i < texts.size(); ++i) {
        _tParagraph p;
        // The ids are 10, 20, 30 and 40, so a finding at 30 is about the total and one at 40 about
        // the number.
        p.id = static_cast<uint32_t>(10 * (i + 1));
        p.text = texts[i];
        doc.AddOnePara(p);
    }
    // The agent, document and findings belong to this call; only the rule set of type 1 is shared
    // between threads.
    CAuditAgent agent(manager.GetProcesser(1));
    agent.m_pQOBAgent->SetTagger(Tag);
    CCheckResult findings;
    agent.Check(&doc, &findings, 0, nullptr, false);
    std::string s;
    // The findings are joined in their given order, so a change of order counts as a difference
    // too.
    for (const _tCheckResult& f : findings.m_vecResult)
        s += f.error_id + "@" + std::to_string(f.para_id) + ":" + f.org_str + ">" + f.new_str + "|" + f.error_msg + "\n";
    return s;
}

TEST(AuditThread, ConcurrentChecksOnOneManager)
{
    // A process-wide switch: it is set before a thread starts and changed again only after the
    // join.
    g_bPunctionCheck = false;
    qvtest::TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/Data");
    CQOBManager manager(dir.Path().c_str());
    const std::string sFile = dir.File("rules.xml");
    qvtest::WriteAll(sFile, audittest::Gbk(Item("1", u8"{[甲]}{[/m]}s", "extract", "text", "a") +
                                           Item("2", u8"{[乙]}{[/m]}s", "extract", "text", "b") +
                                           Item("3", u8"{[合计]}{[/m]}s", "extract", "text", "c") +
                                           Item("4", u8"{[编号]}{[/m]}s", "extract", "text", "n") +
                                           u8"<audits><audit><no>1</no><rule>a + b = c</rule>"
                                           u8"<argument>合计不符</argument></audit>"
                                           u8"<audit><no>2</no><rule>n in [0 1]</rule><argument>编号</argument></audit>"
                                           u8"<audit><no>3</no><rule>audit_not_null</rule><field>d;a</field></audit>"
                                           u8"</audits>"));
    ASSERT_EQ(1, manager.ImportQOBRules(sFile.c_str(), true, 1));

    const int kDocs = 6;
    std::vector<std::string> single;
    // The expected results are made before the other threads exist.
    for (int d = 0; d < kDocs; ++d) single.push_back(CheckOne(manager, dir.Path() + "/single", d));
    // These two checks show that the single run does find errors; otherwise empty results would
    // agree with each other. Document 0 must report 31 where 30.00 is computed.
    ASSERT_NE(std::string::npos, single[0].find("1000@30:31>30.00|" + std::string(u8"合计不符")));
    // Document 2 carries the number 2, which is outside [0 1].
    ASSERT_NE(std::string::npos, single[2].find(u8"1000@40:2>|编号"));

    // Sized before the threads start, so each thread appends only to its own element and no lock
    // is needed.
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t]() {
            // The folder is named after t, which is captured by value because the loop goes on
            // changing it.
            for (int d = 0; d < kDocs; ++d)
                results[t].push_back(CheckOne(manager, dir.Path() + "/t" + std::to_string(t), d));
        });
    threads.emplace_back([&]() {
        // Asking for an unknown type makes its rule set, so the manager gains types 100 to 119
        // while the checks look up type 1.
        for (int nType = 100; nType < 120; ++nType) manager.GetAuditRuleListId(nType);
    });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(single, results[t]) << "thread " << t;
    EXPECT_NE(nullptr, manager.GetProcesser(119));
    g_bPunctionCheck = true;
}

}  // namespace
