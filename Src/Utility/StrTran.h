#ifndef QV_UTILITY_STRTRAN_H
#define QV_UTILITY_STRTRAN_H

// CStrTran: rewrites a text from a source vocabulary into a target one. Every
// longest source word is replaced by its paired target string and the
// delimiter, other text is copied, and every token records where it stood in
// the source and where its replacement stands in the result.
//
// Five files, with P the data path (a plain prefix), S the source name and D
// the target name: P S ".pdat", P S ".wordlist" (enciphered), P D ".pdat",
// P D ".wordlist" (enciphered), P S "2" D ".map".

#include <string>
#include <vector>

#include "Utility/PDAT.h"

class CWordList;
class CIDMaps;
struct map_str;

// first: the piece in the converted text; second: the source token it came
// from. Offsets and lengths in bytes; nHandle stays -1 and weight 0.
struct _TermPositionPair {
    _stTermPosition first;
    _stTermPosition second;
};

class CStrTran {
public:
    CStrTran(const char* sDataPath, const char* sSrcName, const char* sDsnName, const char* sDelimiter);
    virtual ~CStrTran();
    CStrTran(const CStrTran&) = delete;
    CStrTran& operator=(const CStrTran&) = delete;

    bool Load();
    bool Save();
    void Destroy();

    // Pairs from a text file, one "source target..." per line; 0 when the
    // file cannot be opened or the tables cannot be saved.
    int Import(const char* sFilename);
    // Builds and saves all five tables; the number of pairs, 0 when saving fails.
    int Import(const std::vector<map_str>& vecPairs);
    // Appends every (source word, target string); returns the vector's size.
    int Export(std::vector<map_str>& vecPairs);

    int Src2DsnID(const char* sWord);
    int SrcID2DsnID(int nID);
    const char* SrcID2Dsn(int nID);

    // The translated text, or null (result empty) when the text is empty or
    // no source word occurs in it.
    const char* Src2Dsn(const char* sLine, std::string& result, std::vector<_TermPositionPair>& mapSrc2Dsn);
    const char* Src2Dsn(const char* sLine, std::string& result);
    bool Src2DsnFile(const char* sSrcFile, const char* sDsnFile);

    // bOutput has no effect; kept for the translators' common call shape.
    const char* CodeTrans(const char* sLine, std::string& result, CPDAT* pSrcDict, CIDMaps* pIDMaps,
                          CWordList* pDsnWordList, std::vector<_TermPositionPair>& mapSrc2Dsn,
                          bool bOutput);

    std::string m_sSrcName;
    std::string m_sDsnName;
    std::string m_sDataPath;
    std::string m_sDelimiter;
    CPDAT* m_pSrcDict = nullptr;
    CPDAT* m_pDsnDict = nullptr;
    CWordList* m_pSrcWordList = nullptr;
    CWordList* m_pDsnWordList = nullptr;
    CIDMaps* m_pSrc2DsnMap = nullptr;

private:
    std::string FilePath(int nTable) const;
};

#endif
