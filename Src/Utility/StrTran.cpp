/*
 * Builds, loads and saves the five tables of a word-for-word translator and runs texts through
 * them. A word goes from the source dictionary to an id, through the id map to a target id, and
 * from there through the target word list to its replacement string. Load fills the tables from
 * disk, while the vector form of Import builds them from pairs and ends by saving; both drop the
 * old tables first, so table pointers taken earlier become invalid. With tables absent, the
 * lookups give -1, an empty string or null.
 */
#include "Utility/StrTran.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Utility/CodeTran.h"
#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/IDMaps.h"
#include "Utility/Log.h"
#include "Utility/WordList.h"

namespace {

// Save walks these values from 0 up to kTableCount, so a new table must come before the count. It
// also needs its own case in FilePath and Save, where the default branch stands for kMap.
enum { kSrcDict, kSrcWordList, kDsnDict, kDsnWordList, kMap, kTableCount };

}  // namespace

CStrTran::CStrTran(const char* sDataPath, const char* sSrcName, const char* sDsnName, const char* sDelimiter)
    : m_sSrcName(sSrcName ? sSrcName : ""),
      m_sDsnName(sDsnName ? sDsnName : ""),
      m_sDataPath(sDataPath ? sDataPath : ""),
      m_sDelimiter(sDelimiter ? sDelimiter : "")
{
}

CStrTran::~CStrTran() { Destroy(); }

// The parts are joined without a separator: "lex/", "en" and "de" give "lex/en.pdat" and
// "lex/en2de.map", while "lex" would give "lexen.pdat".
std::string CStrTran::FilePath(int nTable) const
{
    switch (nTable) {
    case kSrcDict: return m_sDataPath + m_sSrcName + ".pdat";
    case kSrcWordList: return m_sDataPath + m_sSrcName + ".wordlist";
    case kDsnDict: return m_sDataPath + m_sDsnName + ".pdat";
    case kDsnWordList: return m_sDataPath + m_sDsnName + ".wordlist";
    default: return m_sDataPath + m_sSrcName + "2" + m_sDsnName + ".map";
    }
}

// Nulling the pointers lets Load, Import and the destructor call this in any state, twice in a row
// or after a partial load.
void CStrTran::Destroy()
{
    delete m_pSrcDict;
    delete m_pSrcWordList;
    delete m_pDsnDict;
    delete m_pDsnWordList;
    delete m_pSrc2DsnMap;
    m_pSrcDict = m_pDsnDict = nullptr;
    m_pSrcWordList = m_pDsnWordList = nullptr;
    m_pSrc2DsnMap = nullptr;
}

bool CStrTran::Load()
{
    Destroy();
    std::string sFailed;
    // The order matters: each word list is handed the dictionary loaded just before it. The chain
    // stops at the first failure, so the later tables are not tried.
    if (LoadLexTable(m_pSrcDict, FilePath(kSrcDict), sFailed, CPDAT::MODE_GBK) &&
        LoadLexTable(m_pSrcWordList, FilePath(kSrcWordList), sFailed, true, m_pSrcDict) &&
        LoadLexTable(m_pDsnDict, FilePath(kDsnDict), sFailed, CPDAT::MODE_GBK) &&
        LoadLexTable(m_pDsnWordList, FilePath(kDsnWordList), sFailed, true, m_pDsnDict) &&
        LoadLexTable(m_pSrc2DsnMap, FilePath(kMap), sFailed))
        return true;
    WriteError(sFailed + " cannot load!\n");
    // Dropping what did load keeps the rule that after Load the object holds all five tables or
    // none.
    Destroy();
    return false;
}

// A table that is null is skipped and counts as saved. The first failure ends the loop, so the
// files written before it stay on disk.
bool CStrTran::Save()
{
    for (int nTable = 0; nTable < kTableCount; ++nTable) {
        const std::string sPath = FilePath(nTable);
        bool bSaved = true;
        const char* sNotice = " cannot Save!";
        switch (nTable) {
        case kSrcDict:
            if (m_pSrcDict) bSaved = m_pSrcDict->Save(sPath.c_str());
            break;
        case kSrcWordList:
            sNotice = " cannot save!";
            if (m_pSrcWordList) bSaved = m_pSrcWordList->Save(sPath.c_str());
            break;
        case kDsnDict:
            sNotice = " cannot save!";
            if (m_pDsnDict) bSaved = m_pDsnDict->Save(sPath.c_str());
            break;
        case kDsnWordList:
            if (m_pDsnWordList) bSaved = m_pDsnWordList->Save(sPath.c_str());
            break;
        default:
            if (m_pSrc2DsnMap) bSaved = m_pSrc2DsnMap->Save(sPath.c_str());
            break;
        }
        if (!bSaved) {
            WriteError(sPath + sNotice + "\n");
            return false;
        }
    }
    return true;
}

int CStrTran::Import(const char* sFilename)
{
    FILE* fp = sFilename ? fopen(sFilename, "r") : nullptr;
    // Returning here, before the other Import runs, leaves the tables already in memory untouched.
    if (!fp) {
        FailWithHostText("Failed Open file ", sFilename ? sFilename : "");
        return 0;
    }
    std::vector<map_str> vecPairs;
    char sLine[10240];
    while (fgets(sLine, sizeof(sLine), fp)) {
        char sToken[10240];
        // The width is one less than the buffer, leaving room for the NUL. A blank line yields no
        // token and is skipped.
        if (sscanf(sLine, "%10239s", sToken) != 1) continue;
        // The target is the rest of the line after the source, trimmed; it
        // may hold blanks and may be empty.
        std::string sRest = strstr(sLine, sToken) + strlen(sToken);
        size_t nFirst = sRest.find_first_not_of(" \t\r\n");
        size_t nLast = sRest.find_last_not_of(" \t\r\n");
        map_str pair;
        pair.src = sToken;
        // "abc  x y" followed by a line break gives the source "abc" and the target "x y".
        pair.dsn = nFirst == std::string::npos ? std::string() : sRest.substr(nFirst, nLast - nFirst + 1);
        vecPairs.push_back(std::move(pair));
    }
    fclose(fp);
    return Import(vecPairs);
}

// Works in two passes, because ids can be looked up only once both dictionaries are complete: the
// first pass fills the dictionaries, the second the word lists and the id map.
int CStrTran::Import(const std::vector<map_str>& vecPairs)
{
    Destroy();
    m_pSrcDict = new CPDAT(CPDAT::MODE_GBK);
    m_pDsnDict = new CPDAT(CPDAT::MODE_GBK);
    m_pSrcDict->AddWordInit();
    m_pDsnDict->AddWordInit();
    for (const map_str& pair : vecPairs) {
        m_pSrcDict->AddWord(pair.src.c_str(), false);
        if (!pair.dsn.empty()) m_pDsnDict->AddWord(pair.dsn.c_str(), false);
    }
    m_pSrcDict->AddWordComplete();
    m_pDsnDict->AddWordComplete();

    m_pSrcWordList = new CWordList(true, m_pSrcDict);
    m_pDsnWordList = new CWordList(true, m_pDsnDict);
    m_pSrc2DsnMap = new CIDMaps();
    m_pSrc2DsnMap->MapInit();
    for (const map_str& pair : vecPairs) {
        m_pSrcWordList->AddWord(pair.src.c_str());
        if (!pair.dsn.empty()) m_pDsnWordList->AddWord(pair.dsn.c_str());
        // An empty or unknown target stays -1: the source translates to
        // nothing but the delimiter.
        int nDsn = pair.dsn.empty() ? -1 : m_pDsnDict->Find(pair.dsn.c_str());
        m_pSrc2DsnMap->MapAdd(m_pSrcDict->Find(pair.src.c_str()), nDsn);
    }
    m_pSrcWordList->AddWordComplete();
    m_pDsnWordList->AddWordComplete();
    m_pSrc2DsnMap->MapComplete();
    // When saving fails the new tables still stay in memory, and the old ones are already gone.
    // Repeated pairs are counted each time they occur.
    return Save() ? static_cast<int>(vecPairs.size()) : 0;
}

int CStrTran::Export(std::vector<map_str>& vecPairs)
{
    if (!m_pSrc2DsnMap) return static_cast<int>(vecPairs.size());
    return m_pSrc2DsnMap->Export(vecPairs, m_pSrcWordList, m_pDsnWordList);
}

int CStrTran::Src2DsnID(const char* sWord)
{
    if (!m_pSrcDict) return -1;
    return SrcID2DsnID(m_pSrcDict->Find(sWord));
}

int CStrTran::SrcID2DsnID(int nID)
{
    if (!m_pSrc2DsnMap) return -1;
    return m_pSrc2DsnMap->GetMapID(nID);
}

const char* CStrTran::SrcID2Dsn(int nID)
{
    if (!m_pDsnWordList) return "";
    return m_pDsnWordList->GetWord(SrcID2DsnID(nID));
}

const char* CStrTran::Src2Dsn(const char* sLine, std::string& result, std::vector<_TermPositionPair>& mapSrc2Dsn)
{
    if (!sLine || !*sLine) {
        result.clear();
        return nullptr;
    }
    return CodeTrans(sLine, result, m_pSrcDict, m_pSrc2DsnMap, m_pDsnWordList, mapSrc2Dsn, false);
}

const char* CStrTran::Src2Dsn(const char* sLine, std::string& result)
{
    std::vector<_TermPositionPair> vecPairs;
    return Src2Dsn(sLine, result, vecPairs);
}

bool CStrTran::Src2DsnFile(const char* sSrcFile, const char* sDsnFile)
{
    std::string sText;
    // An unreadable or empty source ends here, before the target file is opened and thereby
    // truncated.
    if (ReadFile(sSrcFile, sText) == 0) return false;
    FILE* fp = fopen(sDsnFile, "w");
    if (!fp) return false;
    std::string result;
    Src2Dsn(sText.c_str(), result);
    bool bOk = fwrite(result.data(), 1, result.size(), fp) == result.size() && fputc('\n', fp) != EOF;
    // fclose stands first so that the file is closed even after a failed write; its own result
    // counts too, since buffered bytes may reach the disk only then.
    return fclose(fp) == 0 && bOk;
}

const char* CStrTran::CodeTrans(const char* sLine, std::string& result, CPDAT* pSrcDict, CIDMaps* pIDMaps,
                                CWordList* pDsnWordList, std::vector<_TermPositionPair>& mapSrc2Dsn,
                                bool /*bOutput*/)
{
    // The copy comes first, so the text may be the result's own.
    CTextPieces pieces(sLine);
    result.clear();
    mapSrc2Dsn.clear();
    if (!sLine || !*sLine || !pSrcDict || !pIDMaps || !pDsnWordList) return nullptr;

    bool bChanged = false;
    TranslatePieces(pieces, pSrcDict, result, [&](const TextToken& token) {
        _TermPositionPair pair;
        pair.second.iStartPos = token.nOffset;
        pair.second.nWordLen = token.nLen;
        // Taken before anything is appended, so it is the offset at which this token's output will
        // begin.
        pair.first.iStartPos = static_cast<int>(result.size());
        int nCount = 0;
        const idmaps_info* pTargets = token.nId >= 0 ? pIDMaps->GetMaps(token.nId, &nCount) : nullptr;
        if (pTargets && nCount > 0) {
            // Only the first target of a source id is used, even if the map holds several.
            const char* sTarget = pDsnWordList->GetWord(pTargets[0].handle2);
            // The length leaves out the delimiter: a target "abc" at offset 0 with a one-byte
            // delimiter is recorded as 0 and 3, and the next piece starts at 4.
            pair.first.nWordLen = static_cast<int>(strlen(sTarget));
            result += sTarget;
            result += m_sDelimiter;
            bChanged = true;
        } else {
            pair.first.nWordLen = token.nLen;
            result.append(token.pText, token.nLen);
        }
        mapSrc2Dsn.push_back(pair);
    });
    if (bChanged) return result.c_str();
    result.clear();
    return nullptr;
}
