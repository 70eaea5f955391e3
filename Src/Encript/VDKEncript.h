#ifndef QV_ENCRIPT_VDKENCRIPT_H
#define QV_ENCRIPT_VDKENCRIPT_H

// Repeating-key XOR cipher: byte i of the data is XORed with key byte
// (i mod key length). The operation is its own inverse. The key position
// starts again at 0 with every call, so data enciphered in pieces must be
// deciphered in the same pieces. The keys the system uses are in CipherKeys.h.

#include <cstddef>
#include <cstdio>
#include <string>

class CVDKEncript {
public:
    // Copies the key up to its NUL; an empty (or null) key makes every
    // Encrypt a no-op that returns false.
    explicit CVDKEncript(const char* sKey);
    virtual ~CVDKEncript();
    CVDKEncript(const CVDKEncript&) = delete;
    CVDKEncript& operator=(const CVDKEncript&) = delete;

    bool Encrypt(char* sSrcMem, size_t nLen) const;
    bool Encrypt(std::string& sSrcMem) const;
    // Reads the whole stream from its start and writes the transformed bytes
    // to sDstFilename. The target is replaced only when every byte was
    // written; the source stays open.
    bool Encrypt(FILE* fpSrc, const char* sDstFilename) const;
    // The offset has no effect; it is kept for callers of the file form.
    bool Encrypt(const char* sSrcFilename, const char* sDstFilename, int offset) const;

    unsigned int KeyLength() const { return m_nKeyLen; }

private:
    // Transforms nLen bytes that stand at position nFrom of a longer stream.
    void Apply(char* pData, size_t nLen, size_t nFrom) const;

    char* m_sKey = nullptr;
    unsigned int m_nKeyLen = 0;
};

#endif
