#ifndef QV_UTILITY_PRIVATEDIR_H
#define QV_UTILITY_PRIVATEDIR_H

// A private temporary folder: work that writes files (tool outputs, unpacked
// packages) goes into a folder of its own, so that nothing lands over a
// user's file and nothing left by an earlier run is taken for this run's.

#include <string>

// A fresh folder (mode 0700) under $TMPDIR (else /tmp), removed with
// everything in it by Remove() or by the destructor.
class CPrivateDir {
public:
    CPrivateDir() = default;
    ~CPrivateDir() { Remove(); }
    CPrivateDir(const CPrivateDir&) = delete;
    CPrivateDir& operator=(const CPrivateDir&) = delete;

    // Removes the previous folder first. False (last error set) when none can be made.
    bool Create();
    void Remove();
    // Leaves the folder on disk; the object forgets it.
    void Keep() { m_sPath.clear(); }
    bool Exists() const { return !m_sPath.empty(); }
    const std::string& Path() const { return m_sPath; }
    std::string File(const std::string& sName) const { return m_sPath + "/" + sName; }

private:
    std::string m_sPath;
};

#endif
