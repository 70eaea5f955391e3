#ifndef QV_UTILITY_CODETRAN_H
#define QV_UTILITY_CODETRAN_H

// CCodeTran: translation between GBK and one other encoding, word by word
// through dictionaries. Each mode names six files of the data folder: a trie
// and a word list for the GBK side, a trie and a word list for the other
// ("code") side, and one id map per direction. Bytes that no entry covers
// are copied when ASCII and become blanks otherwise; towards GBK such blanks
// are fenced by "^^", and a fenced block passes through untouched when the
// text is translated back.
//
// Modes: 1, 4 and 5 UTF-8 (4 uses mode 1's files with the two maps
// swapped), 2 Big5, 3 the variant GBK table "GBKA".

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Utility/PDAT.h"

class CWordList;
class CIDMaps;
class CDirectCodeTable;

class CCodeTran {
public:
    CCodeTran(const char* sDataPath, int nEncoding);
    virtual ~CCodeTran();
    CCodeTran(const CCodeTran&) = delete;
    CCodeTran& operator=(const CCodeTran&) = delete;

    int GetStatus() const { return m_nStatus; }
    int GetEncodeType() const { return m_nEncoding; }

    // Text of the mode's encoding to GBK; returns result's text.
    const char* CodeToGBK(const char* sLine, std::string& result);
    // GBK text to the mode's encoding; returns result's text.
    const char* GBKToCode(const char* sLine, std::string& result);
    // The same for a text whose layout counts (lists, XML): each line is
    // translated alone and its breaks and indentation are copied, which the
    // translation itself drops.
    std::string GBKToCodeByLine(const std::string& sGBK);
    // Whole files; false when the source is empty or unreadable or the
    // target cannot be written. Mode 1 drops (towards GBK) or writes (from
    // GBK) a UTF-8 byte-order mark.
    bool CodeToGBKFile(const char* sSrcFile, const char* sDsnFile);
    bool GBKToCodeFile(const char* sSrcFile, const char* sDsnFile);

    // The translation itself, by the dictionary walk. bOutput: the target is
    // the mode's encoding, so no fences are written. CodeToGBK and GBKToCode
    // give the same text through the direct tables when the mode has them.
    const char* CodeTrans(const char* sLine, std::string& result, CPDAT* pSrcDict,
                          CIDMaps* pIDMaps, CWordList* pDsnWordList, bool bOutput);

private:
    void Release();
    // The BOM skip of the UTF-8 modes; the text itself otherwise.
    const char* SkipBom(const char* sLine) const;

    CPDAT* m_pGBKSrcDict = nullptr;
    CWordList* m_pGBKWordList = nullptr;
    CPDAT* m_pCodeDict = nullptr;
    CWordList* m_pCodeWordList = nullptr;
    CIDMaps* m_pCode2GBKMap = nullptr;
    CIDMaps* m_pGBK2CodeMap = nullptr;
    int m_nEncoding = 0;
    int m_nStatus = 0;
    // Built at load from the tables above; null where a side's dictionary
    // is not one the direct walk can stand in for.
    std::unique_ptr<CDirectCodeTable> m_pToGBKTable;
    std::unique_ptr<CDirectCodeTable> m_pToCodeTable;
};

// Creates a table of a translator's file set in pTable and loads it from
// sPath; false, with the path in sFailed, when it cannot be loaded. The
// table stays for its owner to delete.
template <typename T, typename... Args>
bool LoadLexTable(T*& pTable, const std::string& sPath, std::string& sFailed, Args... args)
{
    pTable = new T(args...);
    if (pTable->Load(sPath.c_str())) return true;
    sFailed = sPath;
    return false;
}

// The piece walk shared by the dictionary translators. A private copy of the
// text is cut into lines (at CR or LF, or before a "^^" that opens a marked
// block later on the line) and marked blocks (text between two "^^", marks
// removed); blanks, tabs, CR and LF before a piece are skipped. The rule is
// StrLine's with marked blocks honoured, but the marks are found once for
// the whole text, where StrLine searches the rest of the text on every line.
class CTextPieces {
public:
    explicit CTextPieces(const char* sText);
    CTextPieces(const CTextPieces&) = delete;
    CTextPieces& operator=(const CTextPieces&) = delete;

    struct Piece {
        const char* sText;  // NUL-terminated, inside the copy
        int nOffset;        // byte offset of the piece in the text
        bool bBlock;        // a marked block
        char chCut;         // the character a line was cut at; 0 at the end
    };
    // The next piece; false when no text remains. The previous piece's text
    // is no longer valid afterwards.
    bool Next(Piece& piece);

private:
    // The first "^^" starting at or after nFrom.
    size_t MarkFrom(size_t nFrom) const;

    std::string m_sCopy;
    std::vector<size_t> m_vecMarks;  // every position where "^^" starts
    size_t m_nPos = 0;
    size_t m_nCutPos = std::string::npos;  // where a NUL ends the last line
    char m_chCutByte = 0;
};

// The tokens of a longest-match segmentation of sLine over pDict, each with
// the id that Find gives its bytes; their concatenation is the line.
void SegmentTokens(CPDAT* pDict, const char* sLine, std::vector<_stSegToken>& vecTokens);

// A token handed to a translator: its bytes, byte offset in the whole text,
// length, dictionary id, and whether it opens its line.
struct TextToken {
    const char* pText;
    int nOffset;
    int nLen;
    int nId;
    bool bLineStart;
};

// The translators' walk: marked blocks are copied to result, each token of a
// line goes to fnToken(const TextToken&), and the character a line was cut
// at follows the line unless it is the "^" of a mark.
template <typename FnToken>
void TranslatePieces(CTextPieces& pieces, CPDAT* pDict, std::string& result, FnToken fnToken)
{
    CTextPieces::Piece piece;
    std::vector<_stSegToken> vecTokens;
    while (pieces.Next(piece)) {
        if (piece.bBlock) {
            result += piece.sText;
            continue;
        }
        SegmentTokens(pDict, piece.sText, vecTokens);
        for (size_t i = 0; i < vecTokens.size(); ++i) {
            const _stSegToken& t = vecTokens[i];
            fnToken(TextToken{piece.sText + t.nOffset, piece.nOffset + t.nOffset, t.nLen, t.nId, i == 0});
        }
        if (piece.chCut && piece.chCut != '^') result += piece.chCut;
    }
}

#endif
