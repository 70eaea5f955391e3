#ifndef QV_TESTS_QOBFIXTURE_H
#define QV_TESTS_QOBFIXTURE_H

// Helpers of the rule-set tests: the hand-written rule files, imports from
// text, and a private root whose "Data" links the generated data folder.

#include <filesystem>
#include <string>

#include "CodeTrans/CodeTrans.h"
#include "QOB/QOB.h"
#include "TestSupport.h"
#include "TextCodes.h"
#include "Utility/Global.h"

namespace qobtest {

// Failures write error lines; tests keep them out of the working folder.
inline const bool kLogOff = (g_bLog = false, true);

inline std::string RuleFile(const std::string& sName) { return qvtest::SourceDir() + "/tests/qob/rules/" + sName; }
inline std::string ReportRules() { return qvtest::SourceDir() + "/examples/rules/report_rules.xml"; }

inline int Import(CQOB& set, const std::string& sXML, bool bOverwrite = false)
{
    std::string s = sXML;
    return set.ImportRuleFromMem(&s[0], bOverwrite);
}

using qvtest::Gbk;
using qvtest::Utf8;

// Every GetItem of a set.
inline std::vector<std::string> Items(CQOB& set)
{
    std::vector<std::string> vec;
    for (size_t i = 0; i < set.m_vecRule.size(); ++i) vec.push_back(set.GetItem(static_cast<int>(i)));
    return vec;
}

// A private root whose "Data" links every entry of the generated folder but
// Configure.xml, copied with logging off.
class RealDataRoot {
public:
    RealDataRoot()
    {
        namespace fs = std::filesystem;
        const fs::path data = qvtest::BinaryDir() + "/Data";
        const fs::path link = fs::path(dir.Path()) / "Data";
        fs::create_directory(link);
        for (const fs::directory_entry& e : fs::directory_iterator(data))
            if (e.path().filename() != "Configure.xml") fs::create_symlink(e.path(), link / e.path().filename());
        std::string sConfigure = qvtest::ReadAll((data / "Configure.xml").string());
        const size_t nLog = sConfigure.find("<Log>on</Log>");
        if (nLog != std::string::npos) sConfigure.replace(nLog, 13, "<Log>off</Log>");
        qvtest::WriteAll((link / "Configure.xml").string(), sConfigure);
    }
    const std::string& Path() const { return dir.Path(); }
    std::string Data() const { return dir.Path() + "/Data"; }

private:
    qvtest::TempDir dir;
};

}  // namespace qobtest

#endif
