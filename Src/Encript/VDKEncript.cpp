/*
 * XORs memory buffers in place, and files in chunks of 64 KiB, with a private copy of the key.
 * Every public form rejects an empty key before the data reaches Apply, which takes a remainder by
 * the key length. The form with two file names only opens the source and passes the stream on.
 */
#include "Encript/VDKEncript.h"

#include <cstring>
#include <vector>

#include "Utility/BinaryFile.h"

CVDKEncript::CVDKEncript(const char* sKey)
{
    size_t nLen = sKey ? std::strlen(sKey) : 0;
    m_sKey = new char[nLen + 1];
    if (nLen) std::memcpy(m_sKey, sKey, nLen);
    m_sKey[nLen] = 0;
    m_nKeyLen = static_cast<unsigned int>(nLen);
}

CVDKEncript::~CVDKEncript() { delete[] m_sKey; }

void CVDKEncript::Apply(char* pData, size_t nLen, size_t nFrom) const
{
    // Carries the key position across chunks: with a 136-byte key, the second chunk starts at
    // 65536 % 136 = key byte 120.
    size_t k = nFrom % m_nKeyLen;
    for (size_t i = 0; i < nLen; ++i) {
        pData[i] ^= m_sKey[k];
        if (++k == m_nKeyLen) k = 0;
    }
}

bool CVDKEncript::Encrypt(char* sSrcMem, size_t nLen) const
{
    if (m_nKeyLen == 0 || (sSrcMem == nullptr && nLen)) return false;
    Apply(sSrcMem, nLen, 0);
    return true;
}

bool CVDKEncript::Encrypt(std::string& sSrcMem) const
{
    if (m_nKeyLen == 0) return false;
    Apply(&sSrcMem[0], sSrcMem.size(), 0);
    return true;
}

bool CVDKEncript::Encrypt(FILE* fpSrc, const char* sDstFilename) const
{
    if (m_nKeyLen == 0 || fpSrc == nullptr || sDstFilename == nullptr) return false;
    if (std::fseek(fpSrc, 0, SEEK_SET) != 0) return false;
    // The writer goes through a temporary file, so source and target may be
    // the same file and a failed write keeps the old target.
    CBinWriter writer;
    if (!writer.Open(sDstFilename)) return false;
    std::vector<char> chunk(1 << 16);
    size_t nDone = 0, nRead;
    while ((nRead = std::fread(chunk.data(), 1, chunk.size(), fpSrc)) > 0) {
        Apply(chunk.data(), nRead, nDone);
        if (!writer.WriteBytes(chunk.data(), nRead)) return false;
        nDone += nRead;
    }
    // fread returns 0 at the end and on an error alike, so this test keeps a partly read source
    // from being committed.
    if (std::ferror(fpSrc)) return false;
    return writer.Commit();
}

bool CVDKEncript::Encrypt(const char* sSrcFilename, const char* sDstFilename, int) const
{
    if (m_nKeyLen == 0 || sSrcFilename == nullptr) return false;
    FILE* fp = std::fopen(sSrcFilename, "rb");
    if (fp == nullptr) return false;
    bool bOk = Encrypt(fp, sDstFilename);
    std::fclose(fp);
    return bOk;
}
