#ifndef QV_TESTS_MOODLENSFIXTURE_H
#define QV_TESTS_MOODLENSFIXTURE_H

// A private data root for the sentiment library: its Data links the tables
// of the generated folder <build>/moodlens/Data, with Configure.xml copied
// (logs off) and the generated field dictionary copied or left out, so that
// no test writes into the build's folders.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Utility/PrivateDir.h"

namespace moodtest {

namespace fs = std::filesystem;

inline std::string GeneratedData() { return std::string(QV_BINARY_DIR) + "/moodlens/Data"; }

inline std::string ReadAll(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteAll(const std::string& sPath, const std::string& sText)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out << sText;
}

class MoodFolder {
public:
    // bLexicon: keep the generated field dictionary (the polarity and
    // negation lists); else the folder has none until a test imports one.
    explicit MoodFolder(bool bLexicon)
    {
        EXPECT_TRUE(m_dir.Create());
        fs::create_directory(Data());
        for (const auto& e : fs::directory_iterator(GeneratedData())) {
            const std::string sName = e.path().filename().string();
            if (sName == "Configure.xml") {
                std::string s = ReadAll(e.path().string());
                const size_t n = s.find("<Log>on</Log>");
                if (n != std::string::npos) s.replace(n, 13, "<Log>off</Log>");
                WriteAll(Data(sName), s);
            } else if (sName.rfind("FieldDict.", 0) == 0) {
                if (bLexicon) fs::copy_file(e.path(), Data(sName));
            } else if (sName != "UserDict.pdat") {
                fs::create_symlink(fs::canonical(e.path()), Data(sName));
            }
        }
    }

    const std::string& Root() const { return m_dir.Path(); }
    std::string Data(const std::string& sName = "") const
    {
        return m_dir.Path() + "/Data" + (sName.empty() ? "" : "/" + sName);
    }
    // A file of the root (outside Data) with the given bytes.
    std::string File(const std::string& sName, const std::string& sBytes) const
    {
        const std::string sPath = m_dir.File(sName);
        fs::create_directories(fs::path(sPath).parent_path());
        WriteAll(sPath, sBytes);
        return sPath;
    }

private:
    CPrivateDir m_dir;
};

}  // namespace moodtest

#endif
