#include "MORVALE/API/KALPE_API.h"

#include <algorithm>
#include <atomic>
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
#include "MORVALE/System/SegmenterCall.h"
#include "Utility/GBKChar.h"
#include "Utility/IDMaps.h"
#include "Utility/JsonWriter.h"
#include "Utility/PDAT.h"
#include "Utility/WordList.h"

namespace {

// The code of the latest start-up, for error texts read outside a call
// (g_nEncodeType itself is start-up's to write).
std::atomic<int> s_nInitCode{0};

}  // namespace

int KALPE_Init(const char* sInitDirPath, int encode)
{
    s_nInitCode = encode;
    return SegmenterStart(sInitDirPath, encode);
}

int KALPE_Exit() { return SegmenterStop(); }

const char* KALPE_GetLastErrorMsg()
{
    CSegmenterCall call;
    if (call && g_pBufManager) return GetLastErrorMsg();  // the store owns it
    // Outside a call the store is not to be touched (a stop may be freeing
    // it), and a copy would be the host's to free, which hosts never do:
    // the text is kept per thread instead.
    static thread_local std::string s_sLastError;
    s_sLastError = GetLastErrorText(s_nInitCode == 1);
    return s_sLastError.c_str();
}

const char* KALPE_ParagraphProcess(const char* sParagraph, int bPOStagged)
{
    CSegmenterCall call;
    if (!call) return "";
    CClaimedWorker worker;
    if (!worker) return "";
    return KALPEStore(worker->ParagraphProcess(sParagraph, bPOStagged));
}

result_t* KALPE_ParagraphProcessA(const char* sParagraph, int* pResultCount, bool bUserDict)
{
    if (pResultCount) *pResultCount = 0;
    CSegmenterCall call;
    if (!call || !g_pBufManager) return nullptr;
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
    CSegmenterCall call;
    if (!call) return 0;
    return EngineWordCount(g_pKALPE, sParagraph);
}

void KALPE_ParagraphProcessAW(int nCount, result_t* result)
{
    CSegmenterCall call;
    if (!call) return;
    EngineCopyResult(g_pKALPE, nCount, result);
}

double KALPE_FileProcess(const char* sSourceFilename, const char* sResultFilename, int bPOStagged)
{
    CSegmenterCall call;
    if (!call) return 0;
    CClaimedWorker worker;
    if (!worker) return 0;
    return worker->FileProcess(sSourceFilename, sResultFilename, bPOStagged);
}

int KALPE_SetPOSmap(int nPOSmap)
{
    CSegmenterCall call;
    if (!call || nPOSmap < 0 || nPOSmap > 3) return 0;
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
    CSegmenterCall call;
    if (!call || !g_pKALPE || !sWord) return 0;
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
    CSegmenterCall call;
    if (!call) return nullptr;
    if (!sLineO) return KALPEStore("");
    std::string sParts = FinerPartsGBK(KALPEToGBK(sLineO));
    std::replace(sParts.begin(), sParts.end(), '#', ' ');
    return KALPEStore(KALPEFromGBK(sParts));
}

const char* KALPE_GetEngWordOrign(const char* sWord)
{
    CSegmenterCall call;
    if (!call) return nullptr;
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

// Byte length of the character at p (at least 1, p not at the NUL): a
// well-formed UTF-8 sequence, or a GBK pair (a high-bit byte and any byte
// after it); every other byte is a character of its own.
size_t CharAt(const char* p, bool bUTF8)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!bUTF8) return (c & 0x80) && p[1] ? 2 : 1;
    const size_t n = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80) return 1;
    const unsigned char d = static_cast<unsigned char>(p[1]);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
        return 1;
    return n;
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

// Bytes of the nChars characters of s that start at byte nFrom.
size_t CharBytes(const std::string& s, size_t nFrom, int nChars, bool bUTF8)
{
    size_t i = nFrom;
    for (; nChars > 0 && i < s.size(); --nChars) i += CharAt(s.c_str() + i, bUTF8);
    return std::min(i, s.size()) - nFrom;
}

// The byte where each character of s starts, and s.size() last.
std::vector<size_t> CharStarts(const std::string& s, bool bUTF8)
{
    std::vector<size_t> vecStarts;
    for (size_t i = 0; i < s.size(); i += CharAt(s.c_str() + i, bUTF8)) vecStarts.push_back(i);
    vecStarts.push_back(s.size());
    return vecStarts;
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
        // Counted again in the caller's text: a conversion may have read
        // several unreadable bytes as one character.
        const int nPartChars = CharCount(sPart.data(), sPart.size(), bUTF8);
        // Blank parts take their place in the text but give no element.
        if (!sPart.empty() && sPart.find_first_not_of(" \t\r\n") != std::string::npos)
            tokens.append(Token(sPart, nSub, nSub + nPartChars, ""));
        nSub += nPartChars;
        nByte += nBytes;
        a = b + 1;
    }
}

}  // namespace

const char* KALPE_Tokenizer4IR(const char* sLine, bool bFineSegment)
{
    CSegmenterCall call;
    if (!call) return "";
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

    // Offsets come from each record's own place in the text, so text that no
    // record covers still counts. A record is widened to whole characters
    // and cut where an earlier token ended, so tokens never overlap.
    const std::vector<size_t> vecStarts = CharStarts(sText, bUTF8);
    auto charOf = [&](size_t nByte, bool bUp) {
        auto it = std::upper_bound(vecStarts.begin(), vecStarts.end(), nByte);
        int n = static_cast<int>(it - vecStarts.begin()) - 1;
        if (bUp && vecStarts[static_cast<size_t>(n)] < nByte) ++n;
        return n;
    };
    Json::Value tokens;
    int nDone = 0;  // characters given out so far
    for (const result_t& r : vecRecords) {
        const size_t nStart = static_cast<size_t>(std::clamp<long long>(r.start, 0, static_cast<long long>(sText.size())));
        const size_t nEndByte = static_cast<size_t>(
            std::clamp<long long>(static_cast<long long>(r.start) + std::max(r.length, 0), static_cast<long long>(nStart),
                                  static_cast<long long>(sText.size())));
        const int nBegin = std::max(charOf(nStart, false), nDone);
        const int nEnd = charOf(nEndByte, true);
        if (nEnd <= nBegin) continue;
        const size_t nFrom = vecStarts[static_cast<size_t>(nBegin)];
        const std::string sWord = sText.substr(nFrom, vecStarts[static_cast<size_t>(nEnd)] - nFrom);
        nDone = nEnd;
        if (std::strchr("\t\r\n ", sWord[0])) continue;
        char sPOS[sizeof r.sPOS + 1] = {0};
        std::memcpy(sPOS, r.sPOS, sizeof r.sPOS);
        tokens.append(Token(sWord, nBegin, nEnd, sPOS));
        if (bFineSegment) AppendFinerTokens(tokens, sWord, nBegin, bUTF8, pTranslator, nDetected);
    }
    return KALPEStore(WriteJson2Str(tokens));
}
