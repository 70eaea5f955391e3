#include "MORVALE/API/KALPE_API.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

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

const char* KALPE_GetLastErrorMsg() { return GetLastErrorMsg(); }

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
    g_nPosMap = nPOSmap;
    if (!g_bPOSTagger) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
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

const char* KALPE_FinerSegment(const char* sLineO)
{
    if (!g_bActive) return nullptr;
    if (!sLineO || !g_pCoreDict) return KALPEStore("");
    const std::string sLine = KALPEToGBK(sLineO);
    std::string sParts;
    {
        // MMSegment writes into the core dictionary's one result buffer.
        std::lock_guard<std::mutex> lock(g_mutex);
        const char* s = g_pCoreDict->MMSegment(sLine.c_str(), 6, '#');
        if (s) sParts = s;
    }
    if (sParts.find(sLine) != std::string::npos) return KALPEStore("");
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

int CharCount(const std::string& sText, bool bUTF8)
{
    int nSingle = 0, nMulti = 0;
    return CharStat(sText.c_str(), nSingle, nMulti, bUTF8);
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

}  // namespace

const char* KALPE_Tokenizer4IR(const char* sLine, bool bFineSegment)
{
    if (!g_bActive) return "";
    if (!sLine) sLine = "";
    if (std::strncmp(sLine, "\xEF\xBB\xBF", 3) == 0) sLine += 3;
    const std::string sText = sLine;

    CCodeTran* pTranslator = g_pCodeTranslator;
    // Offsets count characters of the caller's text: UTF-8 under the UTF-8
    // translator, and for detected input that reads as UTF-8.
    const bool bUTF8 = (pTranslator && pTranslator->GetEncodeType() == 1) ||
                       (g_nEncodeType == -1 && CodeTrans_CodeDetect(sText.data(), sText.size()) == 1);

    int nCount = 0;
    const result_t* pRecords = KALPE_ParagraphProcessA(sLine, &nCount, true);
    Json::Value tokens;
    int nBegin = 0;
    for (int i = 0; i < nCount; ++i) {
        const result_t& r = pRecords[i];
        if (r.start < 0 || static_cast<size_t>(r.start) >= sText.size()) continue;
        const std::string sWord = sText.substr(static_cast<size_t>(r.start), static_cast<size_t>(std::max(r.length, 0)));
        if (sWord.empty()) continue;
        if (std::strchr("\t\r\n ", sWord[0])) {
            nBegin += static_cast<int>(sWord.size());
            continue;
        }
        const int nEnd = nBegin + CharCount(sWord, bUTF8);
        char sPOS[sizeof r.sPOS + 1] = {0};
        std::memcpy(sPOS, r.sPOS, sizeof r.sPOS);
        tokens.append(Token(sWord, nBegin, nEnd, sPOS));
        if (bFineSegment) {
            const char* sParts = KALPE_FinerSegment(sWord.c_str());
            int nSub = nBegin;
            std::string sPart;
            for (const char* p = sParts ? sParts : "";; ++p) {
                if (*p && *p != ' ') {
                    sPart += *p;
                    continue;
                }
                if (!sPart.empty()) {
                    const int nSubEnd = nSub + CharCount(sPart, bUTF8);
                    tokens.append(Token(sPart, nSub, nSubEnd, ""));
                    nSub = nSubEnd;
                    sPart.clear();
                }
                if (!*p) break;
            }
        }
        nBegin = nEnd;
    }
    return KALPEStore(WriteJson2Str(tokens));
}
