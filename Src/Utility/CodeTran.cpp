#include "Utility/CodeTran.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Utility/FileUtility.h"
#include "Utility/IDMaps.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace {

// Row = mode 1..5; columns: GBK trie, GBK word list, code trie, code word
// list, code-to-GBK map, GBK-to-code map. Fixed 15-byte fields.
const char kModeFiles[5][6][15] = {
    {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBKA.map", "GBKA2UTF.map"},
    {"GBK.pdat", "GBK.wordlist", "BIG5.pdat", "BIG5.wordlist", "BIG2GBK.map", "GBK2BIG.map"},
    {"GBK.pdat", "GBK.wordlist", "GBKA.pdat", "GBKA.wordlist", "GBKA2GBK.map", "GBK2GBKA.map"},
    {"GBKA.pdat", "GBKA.wordlist", "UTF8.pdat", "UTF8.wordlist", "GBKA2UTF.map", "UTF2GBKA.map"},
    {"GBK.pdat", "GBK.wordlist", "UTF8.pdat", "UTF8.wordlist", "UTF2GBK.map", "GBK2UTF.map"},
};

const char kUtf8Bom[] = "\xEF\xBB\xBF";

bool StartsWithBom(const char* s) { return strncmp(s, kUtf8Bom, 3) == 0; }

}  // namespace

// ---- piece walk ----

CTextPieces::CTextPieces(const char* sText) : m_sCopy(sText ? sText : "")
{
    for (size_t p = m_sCopy.find("^^"); p != std::string::npos; p = m_sCopy.find("^^", p + 1))
        m_vecMarks.push_back(p);
}

size_t CTextPieces::MarkFrom(size_t nFrom) const
{
    auto it = std::lower_bound(m_vecMarks.begin(), m_vecMarks.end(), nFrom);
    return it == m_vecMarks.end() ? std::string::npos : *it;
}

bool CTextPieces::Next(Piece& piece)
{
    std::string& s = m_sCopy;
    const size_t n = s.size();
    if (m_nCutPos < n) s[m_nCutPos] = m_chCutByte;
    m_nCutPos = std::string::npos;
    while (m_nPos < n && (s[m_nPos] == ' ' || s[m_nPos] == '\t' || s[m_nPos] == '\r' || s[m_nPos] == '\n'))
        ++m_nPos;
    if (m_nPos >= n) return false;
    const size_t nStart = m_nPos;
    size_t nLineEnd = nStart;
    while (nLineEnd < n && s[nLineEnd] != '\r' && s[nLineEnd] != '\n') ++nLineEnd;

    // The first "^^" lying wholly on the line opens a marked block when
    // another "^^" follows anywhere later in the text.
    const size_t nOpen = MarkFrom(nStart);
    const size_t nClose = nOpen == std::string::npos ? nOpen : MarkFrom(nOpen + 2);
    if (nClose != std::string::npos && nOpen + 2 <= nLineEnd) {
        if (nOpen == nStart) {
            s[nClose] = '\0';
            piece.sText = s.c_str() + nOpen + 2;
            piece.nOffset = static_cast<int>(nOpen + 2);
            piece.bBlock = true;
            piece.chCut = nClose + 2 < n ? s[nClose + 2] : '\0';
            m_nPos = nClose + 2;
            return true;
        }
        nLineEnd = nOpen;
    }
    piece.chCut = nLineEnd < n ? s[nLineEnd] : '\0';
    if (nLineEnd < n) {
        m_nCutPos = nLineEnd;
        m_chCutByte = s[nLineEnd];
        s[nLineEnd] = '\0';
    }
    piece.sText = s.c_str() + nStart;
    piece.nOffset = static_cast<int>(nStart);
    piece.bBlock = false;
    m_nPos = nLineEnd;
    return true;
}

namespace {

// Whether Find reads a token's bytes as the segmentation walk did: Find drops
// a byte-order mark and enclosing quotes, folds white space, and in the
// normalised mode reads a separator run up to the token's end.
bool FindReadsAsWalk(const CPDAT* pDict, const char* p, int n)
{
    if (pDict->GetMode() == CPDAT::MODE_NORMALISED) return false;
    if (n >= 2 && p[0] == '"' && p[n - 1] == '"') return false;
    if (n > 2 && StartsWithBom(p)) return false;
    for (int i = 0; i < n; ++i)
        if (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n') return false;
    return true;
}

}  // namespace

void SegmentTokens(CPDAT* pDict, const char* sLine, std::vector<_stSegToken>& vecTokens)
{
    pDict->MMTokens(sLine, static_cast<int>(strlen(sLine)), vecTokens);
    for (_stSegToken& t : vecTokens)
        if (!FindReadsAsWalk(pDict, sLine + t.nOffset, t.nLen))
            t.nId = pDict->Find(sLine + t.nOffset, static_cast<unsigned>(t.nLen));
}

// ---- translator ----

CCodeTran::CCodeTran(const char* sDataPath, int nEncoding)
{
    if (nEncoding < 1 || nEncoding > 5) return;
    const char(*row)[15] = kModeFiles[nEncoding - 1];
    const std::string sFolder = std::string(sDataPath ? sDataPath : "") + "/";
    std::string sFailed;
    if (!(LoadLexTable(m_pGBKSrcDict, sFolder + row[0], sFailed, CPDAT::MODE_BYTE) &&
          LoadLexTable(m_pGBKWordList, sFolder + row[1], sFailed, false, m_pGBKSrcDict) &&
          LoadLexTable(m_pCodeDict, sFolder + row[2], sFailed, CPDAT::MODE_BYTE) &&
          LoadLexTable(m_pCodeWordList, sFolder + row[3], sFailed, false, m_pCodeDict) &&
          LoadLexTable(m_pCode2GBKMap, sFolder + row[4], sFailed) &&
          LoadLexTable(m_pGBK2CodeMap, sFolder + row[5], sFailed))) {
        WriteError(sFailed + " cannot load!\n");
        Release();
        return;
    }
    m_nEncoding = nEncoding;
    m_nStatus = 1;
}

CCodeTran::~CCodeTran() { Release(); }

void CCodeTran::Release()
{
    delete m_pGBKSrcDict;
    delete m_pGBKWordList;
    delete m_pCodeDict;
    delete m_pCodeWordList;
    delete m_pCode2GBKMap;
    delete m_pGBK2CodeMap;
    m_pGBKSrcDict = m_pCodeDict = nullptr;
    m_pGBKWordList = m_pCodeWordList = nullptr;
    m_pCode2GBKMap = m_pGBK2CodeMap = nullptr;
}

const char* CCodeTran::CodeToGBK(const char* sLine, std::string& result)
{
    if (!sLine || !*sLine) {
        result.clear();
        return result.c_str();
    }
    return CodeTrans(sLine, result, m_pCodeDict, m_pCode2GBKMap, m_pGBKWordList, false);
}

const char* CCodeTran::GBKToCode(const char* sLine, std::string& result)
{
    if (!sLine || !*sLine) {
        result.clear();
        return result.c_str();
    }
    return CodeTrans(sLine, result, m_pGBKSrcDict, m_pGBK2CodeMap, m_pCodeWordList, true);
}

const char* CCodeTran::CodeTrans(const char* sLine, std::string& result, CPDAT* pSrcDict,
                                 CIDMaps* pIDMaps, CWordList* pDsnWordList, bool bOutput)
{
    if (sLine && (m_nEncoding == 1 || m_nEncoding == 4 || m_nEncoding == 5) && StartsWithBom(sLine)) sLine += 3;
    // The copy comes first, so the text may be the result's own.
    CTextPieces pieces(sLine);
    result.clear();
    if (!sLine || !*sLine || !pSrcDict || !pIDMaps || !pDsnWordList) return result.c_str();

    // Set after a fenced blank, so that the next foreign token of the line
    // joins its block instead of opening one of its own.
    bool bPrevFence = false;
    TranslatePieces(pieces, pSrcDict, result, [&](const TextToken& token) {
        if (token.bLineStart) bPrevFence = false;
        if (token.nId >= 0) {
            int nCount = 0;
            const idmaps_info* pTargets = pIDMaps->GetMaps(token.nId, &nCount);
            if (pTargets && nCount > 0) {
                result += pDsnWordList->GetWord(pTargets[0].handle2);
                bPrevFence = false;
                return;
            }
        }
        const bool bForeign = static_cast<unsigned char>(token.pText[0]) >= 0x80;
        if (!bForeign) {
            result.append(token.pText, token.nLen);
            bPrevFence = false;
            return;
        }
        if (bPrevFence)
            result.resize(result.size() - 2);
        else if (!bOutput)
            result += "^^";
        result += ' ';
        if (!bOutput) {
            result += "^^";
            bPrevFence = true;
        }
    });
    return result.c_str();
}

namespace {

bool WriteTranslation(const char* sDsnFile, const char* sPrefix, const std::string& sText)
{
    FILE* fp = fopen(sDsnFile, "w");
    if (!fp) return false;
    bool bOk = fputs(sPrefix, fp) >= 0 && fwrite(sText.data(), 1, sText.size(), fp) == sText.size() &&
               fputc('\n', fp) != EOF;
    return fclose(fp) == 0 && bOk;
}

}  // namespace

bool CCodeTran::CodeToGBKFile(const char* sSrcFile, const char* sDsnFile)
{
    std::string sText;
    if (ReadFile(sSrcFile, sText) == 0) return false;
    const char* pText = sText.c_str();
    if (m_nEncoding == 1 && StartsWithBom(pText)) pText += 3;
    std::string result;
    CodeToGBK(pText, result);
    return WriteTranslation(sDsnFile, "", result);
}

bool CCodeTran::GBKToCodeFile(const char* sSrcFile, const char* sDsnFile)
{
    std::string sText;
    if (ReadFile(sSrcFile, sText) == 0) return false;
    std::string result;
    GBKToCode(sText.c_str(), result);
    return WriteTranslation(sDsnFile, m_nEncoding == 1 ? kUtf8Bom : "", result);
}
