/*
 * Cuts a stream into lines, or bounded parts of long lines, without splitting a character where a
 * boundary can be found. Next reads up to one byte past the limit and lets CharPrefixLength choose
 * the cut. The bytes after the cut wait in m_sCarry and begin the next piece.
 */
#include "Utility/LinePieces.h"

#include "Utility/GBKChar.h"

size_t CharPrefixLength(const char* s, size_t nLen, size_t nMax, bool bUTF8)
{
    if (nLen <= nMax) return nLen;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    // With nMax 8 and a three-byte character starting at offset 7, byte 8 is a continuation byte,
    // so the cut moves back to 7.
    size_t nCut = nMax;
    if (bUTF8) {
        while (nCut > 0 && (p[nCut] & 0xC0) == 0x80) --nCut;
        // A cut of 0 would give Next an empty piece and look like the end of the file.
        return nCut > 0 ? nCut : nMax;
    }
    nCut = GBKPrefixLength(s, nLen, nMax);
    return nCut > 0 ? nCut : nMax;
}

CLinePieceReader::CLinePieceReader(FILE* fp, size_t nMaxBytes, bool bUTF8)
    : m_fp(fp), m_nMax(nMaxBytes < 8 ? 8 : nMaxBytes), m_bUTF8(bUTF8)
{
}

bool CLinePieceReader::Next(std::string& sPiece)
{
    sPiece.swap(m_sCarry);
    m_sCarry.clear();
    // One byte past the limit shows whether the last character goes on.
    while (sPiece.size() <= m_nMax && (sPiece.empty() || sPiece.back() != '\n')) {
        const int c = m_fp ? getc(m_fp) : EOF;
        if (c == EOF) break;
        sPiece.push_back(static_cast<char>(c));
    }
    if (sPiece.size() > m_nMax) {
        const size_t nCut = CharPrefixLength(sPiece.data(), sPiece.size(), m_nMax, m_bUTF8);
        m_sCarry.assign(sPiece, nCut, std::string::npos);
        sPiece.resize(nCut);
    }
    return !sPiece.empty();
}
