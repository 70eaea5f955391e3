#ifndef QV_TESTS_TERMSWEEP_QSFIXTURE_H
#define QV_TESTS_TERMSWEEP_QSFIXTURE_H

// The scanner's C interface started on a private root whose Data links the
// generated files (RealFixture.h), stopped at the end of the scope; and
// looks at what its file scans leave behind.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RealFixture.h"
#include "TermSweepAPI.h"

namespace tstest {

class QSStart {
public:
    explicit QSStart(int nCode = 0) : m_nCode(nCode)
    {
        m_nStarted = QS_Init(folder.Root().c_str(), nCode);
        // Day logs would land in the working folder.
        g_bLog = false;
    }
    ~QSStart() { QS_Exit(); }
    bool Ok() const { return m_nStarted == 1; }

    // A term file of tests/termsweep/data in the start's encoding: GBK for
    // code 0, the file's own UTF-8 for code 1.
    std::string Terms(const std::string& sName) const
    {
        if (m_nCode == 0) return folder.TermFile(sName);
        const std::string sPath = folder.dir.File(sName);
        qvtest::WriteAll(sPath, qvtest::ReadAll(qvtest::SourceDir() + "/tests/termsweep/data/" + sName));
        return sPath;
    }
    // Imports the test terms into instance 0's set.
    bool ImportTerms(const std::string& sName = "qs-terms.txt") const
    {
        return QS_ImportUserDict(Terms(sName).c_str(), true, false, 0) > 0;
    }
    std::string File(const std::string& sName, const std::string& sData) const
    {
        const std::string sPath = folder.dir.File(sName);
        qvtest::WriteAll(sPath, sData);
        return sPath;
    }
    std::string Folder(const std::string& sName) const
    {
        const std::string sPath = folder.dir.File(sName);
        mkdir(sPath.c_str(), 0755);
        return sPath;
    }

    RealFolder folder;

private:
    int m_nCode;
    int m_nStarted = 0;
};

inline std::string Text(const char* s) { return s ? s : "<null>"; }

// The path names something, also a dangling link.
inline bool Exists(const std::string& sPath)
{
    struct stat st;
    return lstat(sPath.c_str(), &st) == 0;
}

// The names in the folder that end in sSuffix, sorted.
inline std::vector<std::string> Names(const std::string& sFolder, const std::string& sSuffix)
{
    std::vector<std::string> vec;
    if (DIR* d = opendir(sFolder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string s = e->d_name;
            if (s.size() >= sSuffix.size() && s.compare(s.size() - sSuffix.size(), sSuffix.size(), sSuffix) == 0)
                vec.push_back(s);
        }
        closedir(d);
    }
    std::sort(vec.begin(), vec.end());
    return vec;
}

}  // namespace tstest

#endif
