#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qvtest {

TempDir::TempDir()
{
    const char* sBase = std::getenv("TMPDIR");
    std::string sTemplate = std::string(sBase && *sBase ? sBase : "/tmp") + "/qvtest.XXXXXX";
    if (!mkdtemp(sTemplate.data())) ADD_FAILURE() << "mkdtemp failed";
    m_sPath = sTemplate;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_sPath, ec);
}

std::string ReadAll(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& sPath, const std::string& sData)
{
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(sData.data(), static_cast<std::streamsize>(sData.size()));
}

#ifndef QV_SOURCE_DIR
#define QV_SOURCE_DIR "."
#define QV_BINARY_DIR "."
#endif

std::string SourceDir() { return QV_SOURCE_DIR; }
std::string BinaryDir() { return QV_BINARY_DIR; }

}  // namespace qvtest
