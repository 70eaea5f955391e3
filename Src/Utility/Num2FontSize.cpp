/*
 * Loads a two-way table of size names and numbers from a text file and answers lookups from it.
 * The lookups read the two maps without a lock, so Import must not run beside them. Digits made up
 * for unnamed numbers live in a third map under a mutex, which Import leaves alone.
 */
#include "Utility/Num2FontSize.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/Log.h"

int CNum2FontSize::Import(const char* sFilename)
{
    const std::string sPath = sFilename ? sFilename : "";
    std::ifstream in;
    if (!OpenToRead(sPath, in)) {
        FailWithHostText("Fail read file ", sPath);
        return -1;
    }
    std::map<int, std::string> mapNames;
    std::map<std::string, int> mapSizes;
    std::string sLine;
    std::getline(in, sLine);  // header
    while (std::getline(in, sLine)) {
        std::istringstream words(sLine);
        std::string sName, sNumber;
        if (!(words >> sName >> sNumber) || sName.size() > 1023) continue;
        errno = 0;
        char* pEnd = nullptr;
        long nValue = strtol(sNumber.c_str(), &pEnd, 10);
        // A word such as 10.5 stops at the dot and is skipped; errno catches what overflows long.
        if (*pEnd || errno || nValue < INT_MIN || nValue > INT_MAX) continue;
        mapNames[static_cast<int>(nValue)] = sName;
        mapSizes[sName] = static_cast<int>(nValue);
    }
    m_mapFontSize2Name.swap(mapNames);
    m_mapName2FontSize.swap(mapSizes);
    return static_cast<int>(m_mapName2FontSize.size());
}

const char* CNum2FontSize::GetFontSizeName(int nSize)
{
    auto it = m_mapFontSize2Name.find(nSize);
    if (it != m_mapFontSize2Name.end()) return it->second.c_str();
    std::lock_guard<std::mutex> lock(m_hDigits);
    // Map nodes never move, so texts handed out earlier survive later insertions.
    return m_mapDigits.emplace(nSize, std::to_string(nSize)).first->second.c_str();
}

int CNum2FontSize::GetFontSizeNum(const char* sName) const
{
    if (!sName) return 0;
    auto it = m_mapName2FontSize.find(sName);
    return it == m_mapName2FontSize.end() ? 0 : it->second;
}
