// The engine's keyword, summary, fingerprint, new-word batch, document
// extraction and word-frequency services: segment, feed a keyword finder,
// hand its GBK result back in the caller's encoding.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "CodeTrans/CodeDetect.h"
#include "CodeTrans/HtmlText.h"
#include "EnglishParser/English.h"
#include "MORVALE/System/MainSystem.h"
#include "Utility/CodeTran.h"
#include "Utility/FileUtility.h"
#include "Utility/JsonWriter.h"
#include "Utility/KeyWordFinder.h"
#include "Utility/LinePieces.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"

namespace {

// Pieces of file lines, as 4,096- and 10,240-byte line buffers give them.
const size_t kLinePiece = 4095;
const size_t kBatchLinePiece = 10239;

// The finder of a single service request.
std::unique_ptr<CKeyWordFinder> TemporaryFinder()
{
    // The finder dies when its caller returns, so a list taken from it has to go through
    // ReturnList, which copies it into m_sResult, before that.
    return std::unique_ptr<CKeyWordFinder>(new CKeyWordFinder(g_pUnigram, nullptr, CKeyWordFinder::kFuncKeyWords));
}

// Every piece of the file's lines to each(piece), cut on the host's
// character boundaries; stops early when each returns false.
template <typename Each>
void ForEachPiece(FILE* fp, size_t nMaxBytes, Each each)
{
    // The encoding is asked once, before the first piece, so a whole file is cut by one rule.
    CLinePieceReader reader(fp, nMaxBytes, HostTextIsUTF8());
    std::string sPiece;
    while (reader.Next(sPiece))
        if (!each(sPiece.c_str())) return;
}

// The text the records refer to in keyword mode: the GBK form whenever the
// input was converted.
const char* ScanText(const char* sText, const std::string& sGBK)
{
    // An empty sGBK falls back to the caller's text even while a translator is in force.
    return (g_nEncodeType == -1 || g_pCodeTranslator) && !sGBK.empty() ? sGBK.c_str() : sText;
}

// Takes g_mutex itself, and a std::mutex cannot be locked twice by one thread, so callers must not
// hold it.
void LockedLog(const std::string& sLine, const char* sFolder, bool bError)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (bError)
        WriteError(sLine, sFolder);
    else
        WriteLog(sLine, sFolder);
}

}  // namespace

std::string CMainSystem::GBKFileName(const char* sFilenameO)
{
    // A null name becomes an empty one, which the callers test for and treat like a file that
    // cannot be opened.
    std::string sName = sFilenameO ? sFilenameO : "";
    CCodeTran* pTranslator = g_pCodeTranslator;
    struct stat st;
    // Conversion is tried only after the bytes as given name no file. The converted name is not
    // checked here; a wrong one shows up when the caller opens it.
    if (pTranslator && !sName.empty() && stat(sName.c_str(), &st) != 0) {
        std::string sGBK;
        pTranslator->CodeToGBK(sName.c_str(), sGBK);
        sName = sGBK;
    }
    return sName;
}

// Hands a list out in one of three forms: UTF-8 in detection mode, the translator's encoding when
// there is one, otherwise the GBK bytes unchanged. A null list becomes an empty text.
const char* CMainSystem::ReturnList(const char* sGBK, int nFormat)
{
    std::string sText = sGBK ? sGBK : "";
    // Has to run on the GBK bytes before either conversion below; a list that stays GBK skips it.
    if (nFormat == 1 && (g_nEncodeType == -1 || g_pCodeTranslator)) JsonPrepareForTranslator(sText);
    if (g_nEncodeType == -1) {
        // Four output bytes per input byte leave ample room: five two-byte characters (10 bytes)
        // get 41 bytes and need 15 at three bytes each. nOut goes in as the room and is then used
        // as the length of the text.
        std::string sUTF8(4 * sText.size() + 1, '\0');
        size_t nOut = sUTF8.size();
        CodeTrans_ToUtf8(2, sText.data(), sText.size(), &sUTF8[0], nOut);
        return SetResultText(sUTF8.data(), nOut);
    }
    CCodeTran* pTranslator = g_pCodeTranslator;
    if (pTranslator) {
        // Lists keep their lines and indentation.
        const std::string sOut = pTranslator->GBKToCodeByLine(sText);
        return SetResultText(sOut.data(), sOut.size());
    }
    return SetResultText(sText.data(), sText.size());
}

// Feeds one text to a finder: optional tag removal, then either the English parser or the
// segmenter. The finder adds to what it already holds, so a file or batch is built by repeated
// calls. Returns the finder's own result, or 0 without a finder.
int CMainSystem::Scan(const char* sLineO, CKeyWordFinder* pKeyWordFinder, bool /*bEnglishRecognized*/,
                      bool bUserDict, bool bHtmlTagRemove)
{
    if (!pKeyWordFinder) return 0;
    const char* sText = sLineO ? sLineO : "";
    if (bHtmlTagRemove) {
        const size_t nLen = strlen(sText);
        _tPageSiftData* pData = pKeyWordFinder->m_pPageSiftData;
        // The terminator needs a byte too, so a text of exactly kSlotSize bytes already takes the
        // resized slot of nLen + 1.
        char* pSlot = nLen >= _tPageSiftData::kSlotSize ? pData->ResizeElement(11, nLen + 1) : pData->GetElement(11);
        int nOut = static_cast<int>(nLen >= _tPageSiftData::kSlotSize ? nLen + 1 : _tPageSiftData::kSlotSize);
        vHtmlToText(sText, static_cast<int>(nLen), pSlot, nOut);
        // From here on the text is the stripped one in the finder's slot, and record offsets count
        // from its start, not from the caller's text.
        sText = pSlot;
    }
    // Judged anew on each call, so the lines of one file may take different paths.
    m_bEnglishText = IsEnglishText(sText);
    if (m_bEnglishText && m_pEnglishParser) {
        std::vector<english_term_result>& vecTerms = m_pEnglishParser->ProcessA(sText);
        // The returned string is not used; the finder reads the parser itself in the next call.
        // bUserDict plays no part on this path.
        m_pEnglishParser->GetResultString(sText, vecTerms, true);
        return pKeyWordFinder->Scan(sText, m_pEnglishParser);
    }
    std::string sGBK;
    // The last argument leaves the offsets in the GBK text. ScanText below must pick that same
    // text, or the offsets would cut at the wrong bytes.
    ProcessA(sText, sGBK, true, bUserDict, true);
    int nCount = 0;
    // The records belong to the engine and last only until its next processing call, so the finder
    // has to scan them at once.
    result_t* pRecords = GetResult(&nCount);
    return pKeyWordFinder->Scan(ScanText(sText, sGBK), nCount, pRecords);
}

const char* CMainSystem::GetKeyWordsEx(const char* sLine, std::vector<_tWordAV>& vecWordAVResult, int nMaxKeyLimit,
                                       int nFormat, bool bGetVector)
{
    // An empty text returns early and leaves vecWordAVResult as it came.
    if (!sLine || !*sLine) return SetResultText("", 0);
    std::unique_ptr<CKeyWordFinder> pFinder = TemporaryFinder();
    Scan(sLine, pFinder.get(), false, true, false);
    return ReturnList(pFinder->GetKeyWordListEx(vecWordAVResult, nFormat, nMaxKeyLimit, bGetVector), nFormat);
}

const char* CMainSystem::GetKeyWords(const char* sLine, int nMaxKeyLimit, int nFormat)
{
    std::vector<_tWordAV> vecScratch;
    return GetKeyWordsEx(sLine, vecScratch, nMaxKeyLimit, nFormat, true);
}

const char* CMainSystem::GetNewWords(const char* sLine, int nMaxKeyLimit, int nFormat)
{
    // There is no early return for an empty text here: Scan turns null into "", and the finder
    // still renders its list in nFormat.
    std::unique_ptr<CKeyWordFinder> pFinder = TemporaryFinder();
    Scan(sLine, pFinder.get(), false, true, false);
    return ReturnList(pFinder->GetNewWordList(nFormat, nMaxKeyLimit), nFormat);
}

std::unique_ptr<CKeyWordFinder> CMainSystem::ScanFileLines(FILE* fp, LineProgress progress, bool bHtmlTagRemove)
{
    std::unique_ptr<CKeyWordFinder> pFinder = TemporaryFinder();
    int nLines = 0;
    // Counts pieces, not lines: a 10,000-byte line is at least three pieces of up to 4,095 bytes.
    // Scan's result is ignored, so reading goes on to the end of the file.
    ForEachPiece(fp, kLinePiece, [&](const char* sLine) {
        if (progress == LineProgress::kEveryThousand && nLines % 1000 == 0) printf("Line %d\r", nLines);
        Scan(sLine, pFinder.get(), false, true, bHtmlTagRemove);
        ++nLines;
        if (progress == LineProgress::kEveryLine) printf("Line %d\r", nLines);
        return true;
    });
    fclose(fp);
    return pFinder;
}

const char* CMainSystem::GetFileKeyWords(const char* sFilenameO, int nMaxKeyLimit, int nFormat)
{
    const std::string sName = GBKFileName(sFilenameO);
    FILE* fp = sName.empty() ? nullptr : OpenToRead(sName.c_str());
    if (!fp) {
        {
            // One lock spans both entries, so no other thread that takes g_mutex can log between
            // the message and its file name.
            std::lock_guard<std::mutex> lock(g_mutex);
            WriteLog("Open file failed ", g_sDefaultDir.c_str());
            WriteLog(sName, g_sDefaultDir.c_str());
        }
        return SetResultText("", 0);
    }
    std::unique_ptr<CKeyWordFinder> pFinder = ScanFileLines(fp, LineProgress::kEveryThousand, false);
    return ReturnList(pFinder->GetKeyWordList(nFormat, nMaxKeyLimit), nFormat);
}

const char* CMainSystem::GetFileNewWords(const char* sFilenameO, int nMaxKeyLimit, int nFormat)
{
    const std::string sName = GBKFileName(sFilenameO);
    FILE* fp = sName.empty() ? nullptr : OpenToRead(sName.c_str());
    if (!fp) {
        LockedLog("Failed Open file " + sName, g_sDefaultDir.c_str(), true);
        return SetResultText("", 0);
    }
    std::unique_ptr<CKeyWordFinder> pFinder = ScanFileLines(fp, LineProgress::kEveryLine, false);
    return ReturnList(pFinder->GetNewWordList(nFormat, nMaxKeyLimit), nFormat);
}

const char* CMainSystem::GetSummary(const char* sText, int nLengthLimit, double fRatio, int nSentCount,
                                    bool bHtmlTagRemove)
{
    std::unique_ptr<CKeyWordFinder> pFinder = TemporaryFinder();
    Scan(sText, pFinder.get(), false, true, bHtmlTagRemove);
    // A summary is plain text, so format 0 keeps ReturnList from treating it as JSON.
    return ReturnList(pFinder->GetSummary(nLengthLimit, fRatio, nSentCount, false), 0);
}

const char* CMainSystem::GetFileSummary(const char* sFilenameO, int nLengthLimit, double fRatio, int nSentCount,
                                        bool bHtmlTagRemove)
{
    const std::string sName = GBKFileName(sFilenameO);
    m_bEnglishText = !sName.empty() && IsEnglishTextFile(sName.c_str());
    FILE* fp = sName.empty() ? nullptr : OpenToRead(sName.c_str());
    if (!fp) {
        LockedLog("Failed Open file " + sName, nullptr, true);
        return SetResultText("", 0);
    }
    std::unique_ptr<CKeyWordFinder> pFinder = ScanFileLines(fp, LineProgress::kNone, bHtmlTagRemove);
    return ReturnList(pFinder->GetSummary(nLengthLimit, fRatio, nSentCount, false), 0);
}

// Follows the segmenter half of Scan by hand, with the user dictionary switched off, where the
// keyword and summary calls have it on. An empty text has the fingerprint 0.
uint64_t CMainSystem::GetFinger(const char* sLine)
{
    if (!sLine || !*sLine) return 0;
    std::string sGBK;
    ProcessA(sLine, sGBK, true, false, true);
    int nCount = 0;
    result_t* pRecords = GetResult(&nCount);
    std::unique_ptr<CKeyWordFinder> pFinder = TemporaryFinder();
    pFinder->Scan(ScanText(sLine, sGBK), nCount, pRecords);
    // Called for its effect on the finder, not for the list: FingerPrint takes no arguments and
    // works from what the finder holds by then.
    pFinder->GetKeyWordList(0, 50);
    return pFinder->FingerPrint();
}

// Opens a batch by emptying the engine's lasting finder. NWI_AddMem and NWI_AddFile then add to
// it, and the result calls read it without calling Reset.
int CMainSystem::NWI_Start()
{
    if (!m_pKeyWordFinder) return 0;
    m_pKeyWordFinder->Reset();
    return 1;
}

int CMainSystem::NWI_AddMem(const char* sText) { return Scan(sText, m_pKeyWordFinder, false, true, false); }

int64_t CMainSystem::NWI_AddFile(const char* sFilenameO)
{
    const std::string sName = GBKFileName(sFilenameO);
    FILE* fp = sName.empty() ? nullptr : OpenToRead(sName.c_str());
    if (!fp) return 0;
    struct stat st;
    if (fstat(fileno(fp), &st) != 0) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            WriteError("_fstat( _fileno(m_fpFileRead) failed");
            WriteError(sName);
        }
        fclose(fp);
        return 0;
    }
    bool bTaken = true;
    // Only the position limit refuses a line; an empty one adds nothing.
    ForEachPiece(fp, kBatchLinePiece, [&](const char* sLine) { return bTaken = NWI_AddMem(sLine) >= 0; });
    fclose(fp);
    if (!bTaken) return -1;
    // The size in bytes, measured before reading, so an empty file gives 0 just as an unopened one
    // does.
    return static_cast<int64_t>(st.st_size);
}

int CMainSystem::NWI_Complete() { return 1; }

const char* CMainSystem::NWI_GetKeyWordResult(int nMaxKeyLimt, int nFormat)
{
    if (!m_pKeyWordFinder) return SetResultText("", 0);
    return ReturnList(m_pKeyWordFinder->GetKeyWordList(nFormat, nMaxKeyLimt), nFormat);
}

const char* CMainSystem::NWI_GetResult(int nFormat)
{
    if (!m_pKeyWordFinder) return SetResultText("", 0);
    return ReturnList(m_pKeyWordFinder->GetNewWordList(nFormat, -1), nFormat);
}

// A reference cannot stand for "no list", so m_pKeyWordFinder must be set before this is called.
std::vector<_tWordAV>& CMainSystem::NWI_Result2UserDict() { return m_pKeyWordFinder->GetNewWordListE(0, -1); }

CKeyWordFinder* CMainSystem::ParseDoc(const char* sText, const char* sUserDefPos, bool bSummaryNeeded,
                                      unsigned int nFuncRequired)
{
    CKeyWordFinder* pFinder = new CKeyWordFinder(g_pUnigram, sUserDefPos, nFuncRequired);
    // Any nonzero nFuncRequired also turns on tag removal. The scan must come before PageDistill,
    // which works on what the finder has gathered.
    Scan(sText, pFinder, false, true, nFuncRequired != 0);
    pFinder->PageDistill(bSummaryNeeded);
    return pFinder;
}

const char* CMainSystem::WordFreqStat(const char* sLine, bool bStopRemove)
{
    CPDAT trie(CPDAT::MODE_BYTE);
    trie.AddWordInit();
    std::vector<std::string> vecTerms;
    GetWordVector(sLine, vecTerms, bStopRemove);
    trie.WordFreq(vecTerms);
    // Assigned only after GetWordVector, because segmenting a long text writes to m_sOutput as
    // well. The returned pointer lasts until that string next changes.
    m_sOutput = trie.GetTopWords(-1);
    return m_sOutput.c_str();
}

int CMainSystem::GetWordVector(const char* sLine, std::vector<std::string>& vecTerm, bool bStopRemove)
{
    vecTerm.clear();
    if (!sLine) return 0;
    std::string sGBK;
    ProcessA(sLine, sGBK, true, true, false);
    int nCount = 0;
    result_t* pRecords = GetResult(&nCount);
    // Keyword mode off: the records refer to the caller's own text under
    // every encoding code, detection included, so the words are cut from it.
    const std::string sText(sLine);
    for (int i = 0; i < nCount; ++i) {
        const result_t& r = pRecords[i];
        const char c = r.sPOS[0];
        // Output leaves the tag empty for sentence ends and blank runs, so they drop out here.
        // This also keeps a NUL from reaching strchr, which would find it at the end of "anmv".
        if (!c) continue;
        // Only words with a positive id can be dropped: one tagged "u" with id 120 goes, while the
        // same tag with id -1 stays, as does anything whose tag begins with a, n, m or v.
        if (bStopRemove && !strchr("anmv", c) && r.word_ID > 0) continue;
        // Adding in size_t avoids int overflow. In a 10-byte text, start 8 with length 2 passes
        // and length 3 is skipped; substr would throw for a start beyond the end.
        if (r.start < 0 || r.length < 0 || static_cast<size_t>(r.start) + r.length > sText.size()) continue;
        // strnlen bounds the read to the field, in case a tag fills sPOS without a terminator.
        vecTerm.push_back(sText.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)) + "/" +
                          std::string(r.sPOS, strnlen(r.sPOS, sizeof(r.sPOS))));
    }
    return static_cast<int>(vecTerm.size());
}
