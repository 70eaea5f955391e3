#include "Utility/POSmap.h"

#include <cstdio>
#include <cstring>

#include "Utility/LexTable.h"
#include "Utility/Log.h"

CPOSmap::CPOSmap()
{
    std::memset(m_pDefaultPos, 0, sizeof m_pDefaultPos);
    std::strcpy(m_pDefaultPos, "n");
}

CPOSmap::~CPOSmap() = default;

bool CPOSmap::Load(const char* sFilename)
{
    if (!sFilename) return false;
    FILE* fp = std::fopen(sFilename, "rb");
    if (!fp) return false;
    std::vector<std::string> names;
    bool bTooMany = false;
    // Pieces of at most 99 bytes; a longer line gives several pieces.
    char sLine[100];
    while (std::fgets(sLine, sizeof sLine, fp)) {
        char sToken[100];
        if (std::sscanf(sLine, "%99s", sToken) != 1) continue;
        if (names.size() >= 255) {
            bTooMany = true;
            break;
        }
        sToken[kMaxNameLen] = 0;
        names.emplace_back(sToken);
    }
    std::fclose(fp);
    if (bTooMany) WriteLog(std::string("More than 255 tags, the rest ignored: ") + sFilename);
    m_pData.swap(names);
    m_nItemCount = static_cast<unsigned char>(m_pData.size());
    return true;
}

unsigned char CPOSmap::GetID(const char* sPOS) const
{
    if (!sPOS || !*sPOS) return 255;
    for (size_t i = 0; i < m_pData.size(); ++i)
        if (LexCaseCompare(m_pData[i].c_str(), sPOS) == 0) return static_cast<unsigned char>(i);
    return 255;
}

const char* CPOSmap::GetPOS(unsigned char nID) const
{
    return nID < m_nItemCount ? m_pData[nID].c_str() : m_pDefaultPos;
}

bool CPOSmap::GetPOS(unsigned char nID, char* sPOS) const
{
    if (!sPOS) return false;
    std::strcpy(sPOS, GetPOS(nID));
    return nID < m_nItemCount;
}
