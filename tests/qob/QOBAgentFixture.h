#ifndef QV_TESTS_QOBAGENTFIXTURE_H
#define QV_TESTS_QOBAGENTFIXTURE_H

// A rule set compiled from item texts and an agent that reads pre-tagged
// text: each scan is given its tagged form, and the paragraph text is the
// words joined (a blank between two Latin words).

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "QOBFixture.h"
#include "QOB/QOBAgent.h"
#include "Utility/Settings.h"

namespace qobtest {

inline std::string Item(const std::string& sNo, const std::string& sRule, const std::string& sAction,
                        const std::string& sField, const std::string& sArgs, const std::string& sKG = "")
{
    return "<item><no>" + sNo + "</no><name>n" + sNo + "</name><rule>" + sRule + "</rule><credit>1</credit><action>" +
           sAction + "</action><field>" + sField + "</field><argument>" + sArgs + "</argument>" +
           (sKG.empty() ? "" : "<kgset>" + sKG + "</kgset>") + "</item>\n";
}

// The words of a tagged text, joined as the paragraph would read.
inline std::string PlainOf(const std::string& sTagged)
{
    std::string sPlain, sPiece;
    const auto add = [&]() {
        if (sPiece.empty()) return;
        const size_t n = sPiece.rfind('/');
        const std::string w = n == std::string::npos || n == 0 ? sPiece : sPiece.substr(0, n);
        if (!sPlain.empty() && static_cast<unsigned char>(sPlain.back()) < 0x80 && std::isalnum(static_cast<unsigned char>(sPlain.back())) &&
            static_cast<unsigned char>(w[0]) < 0x80 && std::isalnum(static_cast<unsigned char>(w[0])))
            sPlain += ' ';
        sPlain += w;
        sPiece.clear();
    };
    for (char c : sTagged) {
        if (c == ' ') add();
        else sPiece += c;
    }
    add();
    return sPlain;
}

// Reads the agent's working lists.
class TestAgent : public CQOBAgent {
public:
    using CQOBAgent::CQOBAgent;
    using CQOBAgent::m_mapKeyId2Keys;
    using CQOBAgent::m_vecKeyPrefix;
};

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_bPunctionCheck = false;
        // The trace file goes to the data folder: this test's own.
        sDataPathBefore = g_sDataPath;
        g_sDataPath = dir.Path();
        // Texts registered by Para (and names in mapTagged) read their own
        // tagged form; any other the one of the current scan.
        agent.SetTagger([this](const std::string& s) {
            auto it = mapTagged.find(s);
            return it != mapTagged.end() ? it->second : sTagged;
        });
    }
    void TearDown() override
    {
        g_bPunctionCheck = true;
        g_sDataPath = sDataPathBefore;
    }

    void Rules(const std::string& sItems) { ASSERT_EQ(1, Import(set, sItems, true)); }
    // Scans sTag as one paragraph.
    int Scan(const std::string& sTag, int nLevel = 0, unsigned int nBase = 0, unsigned int nParaId = 7)
    {
        sTagged = sTag;
        const std::string sPlain = PlainOf(sTag);
        return agent.ScanText(sPlain.c_str(), nParaId, nLevel, -1, -1, nBase);
    }
    // Registers a tagged paragraph; its plain text.
    std::string Para(const std::string& sTag)
    {
        const std::string s = PlainOf(sTag);
        mapTagged[s] = sTag;
        return s;
    }
    // Scans sRaw, read as sTag.
    int ScanRaw(const std::string& sRaw, const std::string& sTag, unsigned int nBase = 0)
    {
        sTagged = sTag;
        return agent.ScanText(sRaw.c_str(), 7, 0, -1, -1, nBase);
    }
    // The first selected value of each hit.
    std::vector<std::string> Values() const
    {
        std::vector<std::string> v;
        for (const _tQOB_Result& r : agent.m_vecQOBResult) v.push_back(r.vecSelected.empty() ? "" : r.vecSelected[0]);
        return v;
    }

    qvtest::TempDir dir;
    CQOB set{dir.Path().c_str(), 5};
    TestAgent agent{&set};
    std::string sTagged;
    std::map<std::string, std::string> mapTagged;
    std::string sDataPathBefore;
};

}  // namespace qobtest

#endif
