#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "MORVALE/API/KALPEConvert.h"
#include "MORVALE/API/KALPE_API.h"
#include "MORVALE/API/KALPE_Shared.h"
#include "MORVALE/System/MainSystem.h"
#include "MORVALE/System/UserDictLock.h"
#include "MORVALE/System/SegmenterCall.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/POS.h"
#include "Utility/POSmap.h"
#include "Utility/PathUtility.h"
#include "Utility/StagedFiles.h"
#include "Utility/Trie.h"
#include "Utility/WordList.h"

namespace {

// Import lines are read in pieces of at most this many bytes (NUL included).
const int kImportLine = 3072;
const size_t kMaxTagBytes = 1999;

std::string DataFile(const char* sName) { return g_sDataPath + "/" + sName; }

// Hands the trie (or null) to every engine. Caller holds the writer role and
// g_mutex.
void BindUserDict(CTrie* pTrie)
{
    g_pUserDict = pTrie;
    if (g_pKALPE) g_pKALPE->SetUserDict(pTrie);
    for (unsigned int i = 0; g_vecKALPE && i < g_nCopyMemSize; ++i)
        if (g_vecKALPE[i]) g_vecKALPE[i]->SetUserDict(pTrie);
}

void SaveFailed(const std::string& sPath)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sLastErrorMessage.SetWithHostText("Cannot Save user dictionary  ", sPath);
    WriteError("Cannot Save user dictionary  ");
    WriteError(sPath);
}

// The import file under its GBK name; null, after the error line, when it
// cannot be opened.
FILE* OpenImport(const std::string& sFilename)
{
    FILE* fp = OpenToRead(sFilename.c_str());
    // A GBK name of a file whose name on disk is UTF-8.
    if (!fp) {
        const std::string sUTF8 = FileNameToUtf8(sFilename);
        if (sUTF8 != sFilename) fp = OpenToRead(sUTF8.c_str());
    }
    if (!fp) {
        std::lock_guard<std::mutex> lock(g_mutex);
        WriteError("Failed Open file " + sFilename);
    }
    return fp;
}

bool HasToken(const char* s)
{
    for (; s && *s; ++s)
        if (!std::strchr(" \t\r\n", *s)) return true;
    return false;
}

int AddEntry(const std::string& sEntry, bool bEmpty)
{
    std::unique_lock<std::shared_mutex> writer(g_hUserDictLock);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_pUserDict) BindUserDict(new CTrie());
    if (bEmpty) return -1;
    const int nResult = g_pUserDict->AddTrie(sEntry.c_str());
    // A refused entry (too long) counts as taken.
    return nResult == CTrie::ADD_REFUSED ? CTrie::ADD_NEW : nResult;
}

// The blank-separated tokens of an import line from p on.
const char* NextToken(const char* p, std::string& sToken)
{
    sToken.clear();
    while (*p && std::strchr(" \t\r\n", *p)) ++p;
    while (*p && !std::strchr(" \t\r\n", *p)) sToken += *p++;
    return p;
}

// One field-dictionary line into (word, tag); false for a line without a
// token. bUTF8: the line is UTF-8, else GBK or another double-byte code.
bool ParseFieldLine(const char* sLine, bool bUTF8, std::string& sWord, std::string& sTag)
{
    if (std::strncmp(sLine, "\xEF\xBB\xBF", 3) == 0) sLine += 3;
    const char* p = NextToken(sLine, sWord);
    if (sWord.empty()) return false;
    NextToken(p, sTag);
    if (sWord[0] == '[') {
        const char* pOpen = std::strchr(sLine, '[');
        const char* pClose = DictListClose(pOpen, !bUTF8);
        if (pClose) {
            std::vector<char> sInside(pOpen + 1, pClose);
            sInside.push_back(0);
            sWord = StrNormalize(sInside.data());
            NextToken(pClose + 1, sTag);
        }
    }
    if (sTag.empty()) sTag = "n";
    // The tag field holds at most 1999 bytes; a longer tag is cut.
    if (sTag.size() > kMaxTagBytes) sTag.resize(GBKPrefixLength(sTag.data(), sTag.size(), kMaxTagBytes));
    return true;
}

// Core words whose first tag is one of 81..91 stay out of the field
// dictionary.
bool IsExcludedCoreWord(const std::string& sWord)
{
    if (!g_bPOSTagger || !g_pCoreDict || !g_pCorePOS) return false;
    const int nId = g_pCoreDict->Find(sWord.c_str());
    if (nId <= 0) return false;
    const unsigned char nTag = g_pCorePOS->GetPOS(nId);
    return nTag >= 81 && nTag <= 91;
}

// The entries of the saved field dictionary, in id order: words from the
// ciphered list, tags from the saved tag list beside it. Both come from the
// files, since another library on the same data folder may have replaced
// them since this one loaded its own; the loaded tag list serves only when
// the file is missing and the loaded dictionary has as many ids.
void OldFieldEntries(std::vector<WORD_INFO>& vecEntries)
{
    CWordList words(true);
    if (!words.Load(DataFile("FieldDict.wordlist").c_str())) return;
    const int nCount = words.GetBound();
    CWordList savedTags(false);
    const CWordList* pTags = nullptr;
    if (savedTags.Load(DataFile("FieldDict.pos").c_str()) && savedTags.GetBound() == nCount)
        pTags = &savedTags;
    else if (g_pFieldPOS && g_pFieldDict && static_cast<int>(g_pFieldDict->GetItemCount()) == nCount)
        pTags = g_pFieldPOS;
    for (int i = 0; i < nCount; ++i) {
        WORD_INFO info;
        info.word = words.GetWord(i);
        if (info.word.empty()) continue;
        info.store_info = pTags ? pTags->GetWord(i) : "";
        if (info.store_info.empty()) info.store_info = "n";
        vecEntries.push_back(info);
    }
}

}  // namespace

int AddUserWordGBK(const char* sEntry)
{
    CSegmenterCall call;
    if (!call) return 0;
    return AddEntry(sEntry ? sEntry : "", !HasToken(sEntry));
}

int KALPE_AddUserWord(const char* sWord)
{
    CSegmenterCall call;
    if (!call) return 0;
    return AddEntry(KALPEToGBK(sWord), !HasToken(sWord));
}

namespace {

std::string TrimmedEnd(const char* sWord)
{
    std::string sTrimmed = sWord;
    while (sTrimmed.size() > 1 && std::strchr("\r\n\t ", sTrimmed.back())) sTrimmed.pop_back();
    return sTrimmed;
}

int DelEntry(const std::string& sGBK)
{
    // Deleting changes a node that readers walk: writer role.
    std::unique_lock<std::shared_mutex> writer(g_hUserDictLock);
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_pKALPE ? g_pKALPE->DelUsrWord(sGBK.c_str()) : -1;
}

}  // namespace

int DelUserWordGBK(const char* sWord)
{
    CSegmenterCall call;
    if (!call || !sWord) return -1;
    return DelEntry(TrimmedEnd(sWord));
}

int KALPE_DelUsrWord(const char* sWord)
{
    CSegmenterCall call;
    if (!call || !sWord) return -1;
    return DelEntry(KALPEToGBK(TrimmedEnd(sWord).c_str()));
}

int KALPE_CleanUserWord()
{
    CSegmenterCall call;
    if (!call) return 0;
    std::unique_lock<std::shared_mutex> writer(g_hUserDictLock);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_pUserDict) return 0;
    CTrie* pOld = g_pUserDict;
    BindUserDict(nullptr);
    delete pOld;
    return 0;
}

int KALPE_SaveTheUsrDic()
{
    CSegmenterCall call;
    if (!call) return 0;
    std::unique_lock<std::shared_mutex> writer(g_hUserDictLock);
    if (!g_pUserDict) return 0;
    const std::string sPath = DataFile("UserDict.pdat");
    if (!g_pUserDict->Save(sPath.c_str())) {
        // The words stay in memory: a later save may still succeed.
        SaveFailed(sPath);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    BindUserDict(g_pUserDict);
    return 1;
}

namespace {

// bGBK: the name and the lines are GBK whatever the start-up code.
// One import at a time: each reads the saved files and replaces them.
std::mutex s_hImportLock;

unsigned int ImportFieldDict(const char* sFilenameO, bool bOverwite, bool bGBK)
{
    std::lock_guard<std::mutex> importing(s_hImportLock);
    FILE* fp = OpenImport(bGBK ? std::string(sFilenameO) : KALPEToGBK(sFilenameO));
    if (!fp) return 0;
    std::vector<WORD_INFO> vecEntries;
    if (!bOverwite) OldFieldEntries(vecEntries);

    const bool bUTF8 = !bGBK && g_pCodeTranslator && HostTextIsUTF8();
    unsigned int nCount = 0;
    char sLine[kImportLine];
    while (std::fgets(sLine, sizeof sLine, fp)) {
        WORD_INFO info;
        if (!ParseFieldLine(sLine, bUTF8, info.word, info.store_info)) continue;
        if (!bGBK) info.word = KALPEToGBK(info.word.c_str());
        if (info.word.empty() || IsExcludedCoreWord(info.word)) continue;
        vecEntries.push_back(info);
        ++nCount;
    }
    std::fclose(fp);

    std::unique_ptr<CPDAT> pDict(new CPDAT(0));
    pDict->AddWordInit();
    for (const WORD_INFO& info : vecEntries) pDict->AddWord(info.word.c_str());
    pDict->AddWordComplete();
    std::unique_ptr<CWordList> pTags(new CWordList(false));
    pTags->Import(vecEntries, pDict.get(), true);
    CWordList words(true);
    words.Import(vecEntries, pDict.get(), false);

    const std::vector<StagedFile> vecFiles = {
        {DataFile("FieldDict.pdat")}, {DataFile("FieldDict.pos")}, {DataFile("FieldDict.wordlist")}};
    std::string sFailed;
    if (!pDict->Save(vecFiles[0].Temp().c_str()))
        sFailed = vecFiles[0].sPath;
    else if (!pTags->Save(vecFiles[1].Temp().c_str()))
        sFailed = vecFiles[1].sPath;
    else if (!words.Save(vecFiles[2].Temp().c_str()))
        sFailed = vecFiles[2].sPath;
    else
        CommitStaged(vecFiles, sFailed);
    if (!sFailed.empty()) {
        // The loaded field dictionary stays, matching the files left in place.
        DropStaged(vecFiles);
        SaveFailed(sFailed);
        return 0;
    }
    // Segmentations read the field dictionary under the reader role.
    std::unique_lock<std::shared_mutex> writer(g_hUserDictLock);
    delete g_pFieldDict;
    g_pFieldDict = pDict.release();
    delete g_pFieldPOS;
    g_pFieldPOS = pTags.release();
    return nCount;
}

}  // namespace

unsigned int KALPE_ImportUserDict(const char* sFilenameO, bool bOverwite)
{
    CSegmenterCall call;
    if (!call || !sFilenameO) return 0;
    return ImportFieldDict(sFilenameO, bOverwite, false);
}

unsigned int ImportUserDictGBK(const char* sFilename, bool bOverwrite)
{
    CSegmenterCall call;
    if (!call || !sFilename) return 0;
    return ImportFieldDict(sFilename, bOverwrite, true);
}

unsigned int KALPE_ImportKeyBlackList(const char* sFilenameO, const char* sPOSBlacklist)
{
    CSegmenterCall call;
    if (!call) return 0;
    if (sPOSBlacklist) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_pKeyPOSBlacklist = sPOSBlacklist;
    }
    if (!sFilenameO) return 0;
    FILE* fp = OpenImport(KALPEToGBK(sFilenameO));
    if (!fp) return 0;
    std::unique_ptr<CPDAT> pList(new CPDAT(0));
    pList->AddWordInit();
    unsigned int nCount = 0;
    char sLine[kImportLine];
    std::string sToken;
    while (std::fgets(sLine, sizeof sLine, fp)) {
        NextToken(sLine, sToken);
        if (sToken.empty()) continue;
        pList->AddWord(KALPEToGBK(sToken.c_str()).c_str());
        ++nCount;
    }
    std::fclose(fp);
    pList->AddWordComplete();
    const std::string sPath = DataFile("KeyBlackList.pdat");
    if (!pList->Save(sPath.c_str())) {
        SaveFailed(sPath);
        return 0;
    }
    delete g_pKeyBlackList;
    g_pKeyBlackList = pList.release();
    return nCount;
}

int KALPE_IsUserWord(const char* sWordO, bool bAnsiCode)
{
    CSegmenterCall call;
    if (!call || !sWordO) return 0;
    const std::string sWord = bAnsiCode ? std::string(sWordO) : KALPEToGBK(sWordO);
    std::shared_lock<std::shared_mutex> reader(g_hUserDictLock);
    if (g_pFieldDict && g_pFieldDict->Find(sWord.c_str()) >= 0) return 1;
    return g_pUserDict && g_pUserDict->Find(sWord.c_str()) >= 0 ? 1 : 0;
}

int KALPE_IsWord(const char* sWordO)
{
    CSegmenterCall call;
    if (!call || !sWordO) return 0;
    const std::string sWord = KALPEToGBK(sWordO);
    if (g_pCoreDict && g_pCoreDict->Find(sWord.c_str()) >= 0) return 1;
    return g_pEnglishDict && g_pEnglishDict->Find(sWord.c_str()) >= 0 ? 1 : 0;
}

const char* KALPE_GetWordPOS(const char* sWordO)
{
    CSegmenterCall call;
    if (!call) return nullptr;
    if (!sWordO || !g_bPOSTagger || !g_pCoreDict) return KALPEStore("");
    const std::string sWord = KALPEToGBK(sWordO);
    // A core id of 0 has no list; a word the core lacks is looked up in the
    // English tables.
    const CPOS* pTable = g_pCorePOS;
    int nId = g_pCoreDict->Find(sWord.c_str());
    if (nId < 0) {
        nId = g_pEnglishDict ? g_pEnglishDict->Find(sWord.c_str()) : -1;
        pTable = nId >= 0 ? g_pEnglishPOS : nullptr;
    } else if (nId == 0) {
        pTable = nullptr;
    }
    std::string sList;
    int nCount = 0;
    const POS_info* pTags = pTable ? pTable->GetPOS(nId, &nCount) : nullptr;
    for (int i = 0; pTags && i < nCount; ++i) {
        const char* sTag = g_ppPOSmap[0] ? g_ppPOSmap[0]->GetPOS(pTags[i].POS_id) : "n";
        sList += "/" + std::string(sTag) + "/" + std::to_string(pTags[i].freq) + "#";
    }
    return KALPEStore(KALPEFromGBK(sList));
}
