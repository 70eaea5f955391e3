/*
 * Holds a table of type numbers indexed by character code and answers lookups from it. The table
 * is filled either from a text listing by Import or from a binary image by Load, and Export and
 * Save write those two forms back. Until one of the fills succeeds, each lookup within range gives
 * 0.
 */
#include "Utility/Charset.h"

#include <cstdio>
#include <cstring>

#include "Utility/BinaryFile.h"
#include "Utility/LexTable.h"

CCharset::CCharset() : m_pData(kCodeCount, 0) {}
CCharset::~CCharset() = default;

int CCharset::Import(const char* sFilename)
{
    FILE* fp = sFilename ? std::fopen(sFilename, "rb") : nullptr;
    if (!fp) return 0;
    // Cleared only once the file is open, so a failed open keeps the old table; codes not listed
    // end up as 0.
    m_pData.assign(kCodeCount, 0);
    m_nSize = 0;
    char sLine[1024], sChar[1024];
    int nType = 0;
    while (std::fgets(sLine, sizeof sLine, fp)) {
        if (std::sscanf(sLine, "%1023s %d", sChar, &nType) != 2) continue;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(sChar);
        int nCode = p[0];
        // Bytes B0 A1 give 176 * 256 + 161 = 45217; the largest pair, FF FF, gives 65535, the last
        // index.
        if (p[0] >= 0x80 && p[1]) nCode = p[0] * 256 + p[1];
        m_pData[nCode] = static_cast<uint8_t>(nType);
        // A repeated character counts again, and its last type wins.
        ++m_nSize;
    }
    std::fclose(fp);
    // Set after the loop because %s skips white space and can never read these four as characters.
    for (int nBlank : {9, 10, 13, 32}) m_pData[nBlank] = kBlankType;
    return m_nSize;
}

int CCharset::Export(const char* sFilename) const
{
    FILE* fp = sFilename ? std::fopen(sFilename, "wt") : nullptr;
    if (!fp) return 0;
    for (int c = 33; c <= 128; ++c) std::fprintf(fp, "%c\t%d\n", c, m_pData[c]);
    for (int lead = 161; lead <= 247; ++lead)
        for (int trail = 161; trail <= 254; ++trail) {
            char sChar[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
            std::fprintf(fp, "%s\t%d\n", sChar, m_pData[lead * 256 + trail]);
        }
    bool bOk = !std::ferror(fp);
    // fclose stands first so that it runs even after a write error, and its own result covers the
    // final flush.
    return (std::fclose(fp) == 0) && bOk ? m_nSize : 0;
}

bool CCharset::Save(const char* sFilename) const
{
    CBinWriter writer;
    if (!writer.Open(sFilename)) return false;
    writer.Write<int32_t>(m_nSize);
    writer.WriteArray(m_pData.data(), m_pData.size());
    return writer.Commit();
}

bool CCharset::Load(const char* sFilename)
{
    CBinReader reader;
    if (!reader.Open(sFilename)) return false;
    int32_t nSize = 0;
    std::vector<uint8_t> types;
    if (reader.Size() != 4 + static_cast<size_t>(kCodeCount) || !reader.Read(nSize) ||
        !reader.ReadArray(types, kCodeCount))
        return LexTableFail("Damaged character type file", sFilename);
    m_nSize = nSize;
    m_pData.swap(types);
    return true;
}

int CCharset::GetType(const char* sChar) const
{
    if (!sChar) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sChar);
    // A high byte at the end of the text falls through to its one-byte code.
    if (p[0] >= 0x80 && p[1]) return m_pData[p[0] * 256 + p[1]];
    return m_pData[p[0]];
}
