#ifndef QV_TESTS_CLASSIFIERFIXTURE_H
#define QV_TESTS_CLASSIFIERFIXTURE_H

// Rule files written by the tests in the conventional layout (literals are
// GBK, so are the files), and an engine loaded from one in a private folder
// whose day logs and error files the test can read.

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "Classifier/API/TextParser.h"
#include "TestSupport.h"
#include "Utility/Global.h"

namespace clstest {

struct SubRuleSpec {
    std::string sOperator;  // e.g. "AND/TITLE/1"
    std::string sValue;
};

struct RuleSpec {
    RuleSpec(std::string sClassName, std::string sTop, std::vector<SubRuleSpec> vecSubRule,
             std::string sEffectValue = "1", std::string sMore = "")
        : sClass(std::move(sClassName)), sTopRule(std::move(sTop)), vecSub(std::move(vecSubRule)),
          sEffect(std::move(sEffectValue)), sExtra(std::move(sMore))
    {
    }
    std::string sClass;
    std::string sTopRule;   // "" leaves the element out
    std::vector<SubRuleSpec> vecSub;
    std::string sEffect;
    std::string sExtra;     // more elements inside the rule
};

inline std::string RuleXml(const std::vector<RuleSpec>& vecRule, const std::string& sCertainty = "0.6")
{
    std::string s = "<root>\n<certainty>" + sCertainty + "</certainty>\n<rules>\n<rulenum>" +
                    std::to_string(vecRule.size()) + "</rulenum>\n";
    for (size_t k = 0; k < vecRule.size(); ++k) {
        const RuleSpec& r = vecRule[k];
        s += "<rule id=\"" + std::to_string(k) + "\">\n<classid>" + r.sClass + "</classid>\n";
        if (!r.sTopRule.empty()) s += "<toprule>" + r.sTopRule + "</toprule>\n";
        s += "<effectvalue>" + r.sEffect + "</effectvalue>\n<imperfectvsmsim>0</imperfectvsmsim>\n" + r.sExtra;
        s += "<subrules>\n<subrulenum>" + std::to_string(r.vecSub.size()) + "</subrulenum>\n";
        for (size_t j = 0; j < r.vecSub.size(); ++j)
            s += "<subrule id=\"" + std::to_string(j + 1) + "\">\n\t<operator>" + r.vecSub[j].sOperator +
                 "</operator>\n\t<value>" + r.vecSub[j].sValue + "</value>\n</subrule>\n";
        s += "</subrules>\n</rule>\n";
    }
    return s + "</rules>\n</root>\n";
}

// The day's log or error file of a folder.
inline std::string DayFile(const std::string& sFolder, bool bError)
{
    char sDay[16];
    const time_t t = time(nullptr);
    struct tm tmNow;
    localtime_r(&t, &tmNow);
    strftime(sDay, sizeof(sDay), "%Y%m%d", &tmNow);
    return sFolder + "/" + sDay + (bError ? ".err" : ".log");
}

// Logs go to a private folder for the life of the object.
class LogFolder {
public:
    LogFolder() : m_sOldPath(g_sLogPath), m_bOldLog(g_bLog)
    {
        g_sLogPath = dir.Path();
        g_bLog = true;
    }
    ~LogFolder()
    {
        g_sLogPath = m_sOldPath;
        g_bLog = m_bOldLog;
    }
    std::string Log() const { return Read(false); }
    std::string Errors() const { return Read(true); }

    qvtest::TempDir dir;

private:
    std::string Read(bool bError) const
    {
        FILE* fp = fopen(DayFile(dir.Path(), bError).c_str(), "rb");
        if (!fp) return "";
        fclose(fp);
        return qvtest::ReadAll(DayFile(dir.Path(), bError));
    }
    std::string m_sOldPath;
    bool m_bOldLog;
};

// An engine loaded from a rule text written into a private folder.
class Engine {
public:
    bool Load(const std::string& sXml)
    {
        qvtest::WriteAll(dir.File("rules.xml"), sXml);
        g_sDefaultDir = dir.Path();
        return parser.fn_bInit(dir.Path().c_str(), dir.File("rules.xml").c_str());
    }
    bool Load(const std::vector<RuleSpec>& vecRule, const std::string& sCertainty = "0.6")
    {
        return Load(RuleXml(vecRule, sCertainty));
    }
    // The class list with scores of a title and a content.
    std::string Classify(const std::string& sTitle, const std::string& sContent, int nResultType = 1)
    {
        _stDoc doc;
        doc.sTitle = sTitle;
        doc.sContent = sContent;
        parser.fn_bClassify(doc, nResultType);
        return parser.m_sResult;
    }
    std::string Detail(const std::string& sClass)
    {
        parser.fn_vGetDetail(sClass);
        return parser.m_sDetail;
    }

    qvtest::TempDir dir;
    CTextParser parser;
};

}  // namespace clstest

#endif
