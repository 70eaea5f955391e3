#ifndef QV_TESTS_TERMSWEEP_REALFIXTURE_H
#define QV_TESTS_TERMSWEEP_REALFIXTURE_H

// The scanner on the generated data folder and the real segmenter: a private
// root whose "Data" links every generated file, so that the keyword sets the
// tests import land in the root's own "TermSweeper" folder.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CodeTrans/CodeTrans.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "TermSweep/TermSweepTables.h"
#include "TestSupport.h"
#include "Utility/Global.h"

namespace tstest {

class RealFolder {
public:
    RealFolder()
    {
        mkdir(Data().c_str(), 0755);
        const std::string sGenerated = qvtest::BinaryDir() + "/Data";
        if (DIR* d = opendir(sGenerated.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string sName = e->d_name;
                if (sName == "." || sName == ".." || sName == "TermSweeper") continue;
                symlink((sGenerated + "/" + sName).c_str(), Data(sName).c_str());
            }
            closedir(d);
        }
    }
    const std::string& Root() const { return dir.Path(); }
    std::string Data(const std::string& sName = "") const { return dir.Path() + "/Data" + (sName.empty() ? "" : "/" + sName); }
    // A term file of the tree, in GBK, copied into the folder.
    std::string TermFile(const std::string& sName) const
    {
        std::string sGBK;
        UTF8ToANSI(qvtest::ReadAll(qvtest::SourceDir() + "/tests/termsweep/data/" + sName).c_str(), sGBK);
        const std::string sPath = dir.File(sName);
        qvtest::WriteAll(sPath, sGBK);
        return sPath;
    }

    qvtest::TempDir dir;
};

// The segmenter and the scanner's tables for the scope of a test.
class RealStart {
public:
    RealStart(const RealFolder& folder, int nEncode = 0)
    {
        m_bSegmenter = SegmenterUse(folder.Root().c_str()) == 1;
        // Day logs would land in the working folder.
        g_bLog = false;
        m_bTables = TermSweepTablesStart(folder.Data().c_str(), nEncode);
    }
    ~RealStart()
    {
        TermSweepTablesStop();
        if (m_bSegmenter) SegmenterRelease();
    }
    bool Ok() const { return m_bSegmenter && m_bTables; }

private:
    bool m_bSegmenter = false, m_bTables = false;
};

}  // namespace tstest

#endif
