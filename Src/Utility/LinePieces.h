#ifndef QV_UTILITY_LINEPIECES_H
#define QV_UTILITY_LINEPIECES_H

// Reading a text file in pieces of bounded size: each piece is a line, or
// the part of a longer line that ends on a character boundary (a UTF-8
// sequence or a two-byte pair is never split); the rest of the line starts
// the next piece.

#include <cstddef>
#include <cstdio>
#include <string>

// The length of the longest prefix of s (nLen bytes) that has at most nMax
// bytes and ends on a character boundary: of UTF-8 when bUTF8, else of
// GBK-like pairs (GBK, Big5). nMax when no boundary lies within nMax bytes.
size_t CharPrefixLength(const char* s, size_t nLen, size_t nMax, bool bUTF8);

class CLinePieceReader {
public:
    // fp stays the caller's; nMaxBytes at least 8.
    CLinePieceReader(FILE* fp, size_t nMaxBytes, bool bUTF8);
    // The next piece (line break kept) of at most nMaxBytes bytes; false at
    // the end of the file.
    bool Next(std::string& sPiece);

private:
    FILE* m_fp;
    size_t m_nMax;
    bool m_bUTF8;
    std::string m_sCarry;
};

#endif
