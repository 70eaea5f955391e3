#ifndef QV_TESTS_SUPPORT_H
#define QV_TESTS_SUPPORT_H

#include <string>

namespace qvtest {

// A fresh folder under the system temporary folder, removed with all its
// content when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_sPath; }
    std::string File(const std::string& sName) const { return m_sPath + "/" + sName; }

private:
    std::string m_sPath;
};

std::string ReadAll(const std::string& sPath);
void WriteAll(const std::string& sPath, const std::string& sData);

// The source tree and the build tree, for fixtures and generated data.
std::string SourceDir();
std::string BinaryDir();

}  // namespace qvtest

#endif
