#ifndef QV_TESTS_TERMSWEEP_FIXTURE_H
#define QV_TESTS_TERMSWEEP_FIXTURE_H

// A private data folder for the scanner's tests: a pinyin table and a
// shape-variant table of a few characters, made by the lexicon classes, and
// term files written by the test. Nothing is written outside the folder.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "TermSweep/TermSweepTables.h"
#include "TestSupport.h"
#include "Utility/Global.h"
#include "Utility/IDMaps.h"
#include "Utility/Pinyin.h"
#include "Utility/StrTran.h"

namespace tstest {

// Characters of the fixtures with their readings.
inline const char* PinyinList()
{
    return "中 zhong\n国 guo\n钟 zhong\n果 guo\n大 da\n麻 ma\n烦 fan\n色 se\n情 qing\n涩 se\n晴 qing\n"
           "政 zheng\n府 fu\n人 ren\n民 min\n很 hen\n好 hao\n我 wo\n爱 ai\n的 de\n是 shi\n在 zai\n"
           "毒 du\n品 pin\n读 du\n贫 pin\n";
}

class Folder {
public:
    explicit Folder(bool bTables = true)
    {
        // Day logs would land in the working folder.
        g_bLog = false;
        mkdir(Data().c_str(), 0755);
        if (!bTables) return;
        qvtest::WriteAll(dir.File("pinyin.txt"), PinyinList());
        CPinyin pinyin(Data().c_str());
        pinyin.ImportPinyin2Hanzi(dir.File("pinyin.txt").c_str());
        std::vector<map_str> vecPairs;
        for (const char* const* p = kShapes; *p; p += 2) {
            map_str pair;
            pair.src = p[0];
            pair.dsn = p[1];
            vecPairs.push_back(pair);
        }
        CStrTran shapes((Data() + "/").c_str(), "Xing", "Zi", "");
        shapes.Import(vecPairs);
    }
    std::string Data(const std::string& sName = "") const
    {
        return dir.Path() + "/Data" + (sName.empty() ? "" : "/" + sName);
    }
    std::string TermFile(const std::string& sName, const std::string& sText) const
    {
        const std::string sPath = dir.File(sName);
        qvtest::WriteAll(sPath, sText);
        return sPath;
    }
    std::string SetFile(int nIndex, const std::string& sName) const
    {
        return Data("TermSweeper/Filter" + std::to_string(nIndex) + "_" + sName);
    }

    qvtest::TempDir dir;

private:
    static constexpr const char* kShapes[] = {"國", "国", "髮", "发", "臺", "台", "灣", "湾", "們", "们", nullptr};
};

// The process-wide tables for the scope of a test.
class Tables {
public:
    explicit Tables(const std::string& sDataDir, int nEncode = 0) { m_bOk = TermSweepTablesStart(sDataDir.c_str(), nEncode); }
    ~Tables() { TermSweepTablesStop(); }
    bool Ok() const { return m_bOk; }

private:
    bool m_bOk = false;
};

}  // namespace tstest

#endif
