#include "MORVALE/API/KALPE_API.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "CodeTrans/CodeDetect.h"
#include "MORVALE/API/KALPEConvert.h"
#include "MORVALE/System/KALPE.h"
#include "MORVALE/System/KALPEStartup.h"
#include "MORVALE/System/MainSystem.h"
#include "Utility/GBKChar.h"
#include "Utility/IDMaps.h"
#include "Utility/JsonWriter.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

int KALPE_Init(const char* sInitDirPath, int encode) { return SegmenterStart(sInitDirPath, encode); }

int KALPE_Exit() { return SegmenterStop(); }

const char* KALPE_GetLastErrorMsg()
{
    const char* sCopy = GetLastErrorMsg();
    if (g_pBufManager) return sCopy;  // the store owns it
    // Without a store (not started) the copy would be the host's to free,
    // which hosts never do: keep the text per thread instead.
    static thread_local std::string s_sLastError;
    s_sLastError = sCopy;
    delete[] sCopy;
    return s_sLastError.c_str();
}

const char* KALPE_ParagraphProcess(const char* sParagraph, int bPOStagged)
{
    if (!g_bActive) return "";
    CClaimedWorker worker;
    if (!worker) return "";
    return KALPEStore(worker->ParagraphProcess(sParagraph, bPOStagged));
}

result_t* KALPE_ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict)
{
    if (pResultCount) *pResultCount = 0;
    if (!g_bActive || !g_pBufManager) return nullptr;
    CClaimedWorker worker;
    if (!worker) return nullptr;
    int nCount = 0;
    result_t* pRecords = worker->ParagraphProcessA(sParagraph, &nCount, bUserDict);
    if (!pRecords || nCount <= 0) return nullptr;
    if (pResultCount) *pResultCount = nCount;
    return reinterpret_cast<result_t*>(
        g_pBufManager->AddBuffer(pRecords, sizeof(result_t) * static_cast<size_t>(nCount)));
}

int KALPE_GetParagraphProcessAWordCount(const char* sParagraph)
{
    if (!g_bActive) return 0;
    return EngineWordCount(g_pKALPE, sParagraph);
}

void KALPE_ParagraphProcessAW(int nCount, result_t* result)
{
    if (!g_bActive) return;
    EngineCopyResult(g_pKALPE, nCount, result);
}

double KALPE_FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged)
{
    if (!g_bActive) return 0;
    CClaimedWorker worker;
    if (!worker) return 0;
    return worker->FileProcess(sSourceFilename, sResultFilename, bPOStagged);
}

int KALPE_SetPOSmap(int nPOSmap)
{
    if (!g_bActive || nPOSmap < 0 || nPOSmap > 3) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_nPosMap = nPOSmap;
    if (!g_bPOSTagger) return 0;
    if (g_pKALPE) g_pKALPE->SetPOSmap(nPOSmap);
    for (unsigned int i = 0; g_vecKALPE && i < g_nCopyMemSize; ++i)
        if (g_vecKALPE[i]) g_vecKALPE[i]->SetPOSmap(nPOSmap);
    return 0;
}

double KALPE_GetUniProb(const char* sWord)
{
    if (!g_bActive || !g_pKALPE || !sWord) return 0;
    return g_pKALPE->GetUniProb(KALPEToGBK(sWord).c_str());
}

namespace {

// The dictionary words of a GBK text by forward maximum matching, each
// followed by '#'; "" for a text that is one word (no finer parts).
std::string FinerPartsGBK(const std::string& sLine)
{
    std::string sParts;
    if (!g_pCoreDict) return sParts;
    {
        // MMSegment writes into the core dictionary's one result buffer.
        std::lock_guard<std::mutex> lock(g_mutex);
        const char* s = g_pCoreDict->MMSegment(sLine.c_str(), 6, '#');
        if (s) sParts = s;
    }
    if (sParts.find(sLine) != std::string::npos) sParts.clear();
    return sParts;
}

}  // namespace

const char* KALPE_FinerSegment(const char* sLineO)
{
    if (!g_bActive) return nullptr;
    if (!sLineO) return KALPEStore("");
    std::string sParts = FinerPartsGBK(KALPEToGBK(sLineO));
    std::replace(sParts.begin(), sParts.end(), '#', ' ');
    return KALPEStore(KALPEFromGBK(sParts));
}

const char* KALPE_GetEngWordOrign(const char* sWord)
{
    if (!g_bActive) return nullptr;
    if (!sWord) sWord = "";
    std::string sBase = sWord;
    int nId = g_pEnglishDict ? g_pEnglishDict->Find(sWord) : -1;
    if (nId >= 0 && g_pEnglishIrre2Reg && g_pEnglishWordList) {
        int nMapped = g_pEnglishIrre2Reg->GetMapID(nId);
        if (nMapped >= 0) sBase = g_pEnglishWordList->GetWord(nMapped);
    }
    if (!sBase.empty() && sBase[0] >= 'A' && sBase[0] <= 'Z') sBase[0] = static_cast<char>(sBase[0] - 'A' + 'a');
    return KALPEStore(sBase);
}

namespace {

// Byte length of the character at p (at least 1).
size_t CharAt(const char* p, bool bUTF8)
{
    char* sNone = nullptr;
    const int n = bUTF8 ? GetUTF8Char(p, sNone) : Getchar(p, sNone);
    return n > 0 ? static_cast<size_t>(n) : 1;
}

// Characters of the first nLen bytes of s, blanks included, so that counts
// add up to offsets into the text.
int CharCount(const char* s, size_t nLen, bool bUTF8)
{
    const std::string sText(s, nLen);
    int nChars = 0;
    for (const char* p = sText.c_str(); *p; ++nChars) p += CharAt(p, bUTF8);
    return nChars;
}

int CharCount(const std::string& sText, bool bUTF8) { return CharCount(sText.data(), sText.size(), bUTF8); }

// Bytes of the nChars characters of s that start at byte nFrom.
size_t CharBytes(const std::string& s, size_t nFrom, int nChars, bool bUTF8)
{
    size_t i = nFrom;
    for (; nChars > 0 && i < s.size(); --nChars) i += CharAt(s.c_str() + i, bUTF8);
    return std::min(i, s.size()) - nFrom;
}

Json::Value Token(const std::string& sText, int nBegin, int nEnd, const char* sPOS)
{
    Json::Value token;
    token["text"] = sText;
    token["begin"] = nBegin;
    token["end"] = nEnd;
    token["pos"] = sPOS;
    return token;
}

// A word of the caller's text in GBK, for the finer parts: through the
// translator, or from the encoding detected for the whole text.
std::string WordToGBK(const std::string& sWord, CCodeTran* pTranslator, int nDetected)
{
    if (pTranslator) {
        std::string sGBK;
        pTranslator->CodeToGBK(sWord.c_str(), sGBK);
        return sGBK;
    }
    if (nDetected != CODETRANS_UTF8 && nDetected != CODETRANS_BIG5) return sWord;
    std::string sGBK(sWord.size() + 1, '\0');
    size_t nOut = sGBK.size();
    CodeTrans_ToAnsi(nDetected, sWord.data(), sWord.size(), &sGBK[0], nOut);
    sGBK.resize(std::min(nOut, sWord.size()));
    return sGBK;
}

// The finer parts of a word, each one element with offsets from nBegin. A
// part's text is cut from the caller's own word by its character count,
// which a conversion to GBK keeps.
void AppendFinerTokens(Json::Value& tokens, const std::string& sWord, int nBegin, bool bUTF8,
                       CCodeTran* pTranslator, int nDetected)
{
    const std::string sParts = FinerPartsGBK(WordToGBK(sWord, pTranslator, nDetected));
    int nSub = nBegin;
    size_t nByte = 0;
    for (size_t a = 0; a < sParts.size();) {
        size_t b = sParts.find('#', a);
        if (b == std::string::npos) b = sParts.size();
        const int nChars = CharCount(sParts.data() + a, b - a, false);
        const size_t nBytes = CharBytes(sWord, nByte, nChars, bUTF8);
        const std::string sPart = sWord.substr(nByte, nBytes);
        // Blank parts take their place in the text but give no element.
        if (!sPart.empty() && sPart.find_first_not_of(" \t\r\n") != std::string::npos)
            tokens.append(Token(sPart, nSub, nSub + nChars, ""));
        nSub += nChars;
        nByte += nBytes;
        a = b + 1;
    }
}

}  // namespace

const char* KALPE_Tokenizer4IR(const char* sLine, bool bFineSegment)
{
    if (!g_bActive) return "";
    if (!sLine) sLine = "";
    if (std::strncmp(sLine, "\xEF\xBB\xBF", 3) == 0) sLine += 3;
    const std::string sText = sLine;

    // Offsets count characters of the caller's text: UTF-8 under the UTF-8
    // translators (codes 1 and 4), and for detected input that reads as
    // UTF-8; double-byte characters otherwise.
    CCodeTran* pTranslator = g_pCodeTranslator;
    const int nDetected = g_nEncodeType == -1 ? CodeTrans_CodeDetect(sText.data(), sText.size()) : 0;
    const int nMode = pTranslator ? pTranslator->GetEncodeType() : 0;
    const bool bUTF8 = nMode == 1 || nMode == 4 || nMode == 5 || (!pTranslator && nDetected == CODETRANS_UTF8);

    // The records are copied out of the worker's engine: a block of the
    // store may be freed by any later addition, this call's own included.
    std::vector<result_t> vecRecords;
    {
        CClaimedWorker worker;
        if (!worker) return KALPEStore("");
        int nCount = 0;
        const result_t* pRecords = worker->ParagraphProcessA(sLine, &nCount, true);
        if (pRecords && nCount > 0) vecRecords.assign(pRecords, pRecords + nCount);
    }

    Json::Value tokens;
    int nBegin = 0;
    for (const result_t& r : vecRecords) {
        if (r.start < 0 || static_cast<size_t>(r.start) >= sText.size()) continue;
        const std::string sWord = sText.substr(static_cast<size_t>(r.start), static_cast<size_t>(std::max(r.length, 0)));
        if (sWord.empty()) continue;
        const int nEnd = nBegin + CharCount(sWord, bUTF8);
        if (std::strchr("\t\r\n ", sWord[0])) {
            nBegin = nEnd;
            continue;
        }
        char sPOS[sizeof r.sPOS + 1] = {0};
        std::memcpy(sPOS, r.sPOS, sizeof r.sPOS);
        tokens.append(Token(sWord, nBegin, nEnd, sPOS));
        if (bFineSegment) AppendFinerTokens(tokens, sWord, nBegin, bUTF8, pTranslator, nDetected);
        nBegin = nEnd;
    }
    return KALPEStore(WriteJson2Str(tokens));
}
