/*
 * Turns caller text into segmented, optionally tagged text or an array of records, using
 * dictionaries and models reached through globals that the object borrows and does not free. Text
 * is converted to GBK, split into lines when long, run through pre-processing, segmentation,
 * person names and tagging, and then formatted; the result or its offsets are translated back to
 * the caller's encoding. Short and long texts leave their results in different buffers, and
 * m_bLongText records which pair is current. The buffers are reused, so a result lasts only until
 * the next call on the same object. File processing, word queries and user dictionary updates
 * build on the same tables.
 */
#include "MORVALE/System/MainSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "CodeTrans/CodeTrans.h"
#include "CodeTrans/Iconv.h"
#include "EnglishParser/English.h"
#include "MORVALE/Segment/PreProcess.h"
#include "MORVALE/Segment/Segment.h"
#include "MORVALE/System/UserDictLock.h"
#include "MORVALE/Tagger/HMMTagger.h"
#include "Utility/Bigram.h"
#include "Utility/CodeTran.h"
#include "Utility/FSA.h"
#include "Utility/FileUtility.h"
#include "Utility/GBKChar.h"
#include "Utility/LinePieces.h"
#include "Utility/KeyWordFinder.h"
#include "Utility/Log.h"
#include "Utility/PDAT.h"
#include "Utility/POSmap.h"
#include "Utility/StrUtility.h"
#include "Utility/Trie.h"
#include "Utility/Unigram.h"
#include "Utility/WordList.h"

namespace {

// Starting sizes only; the Reserve functions grow the buffers when a text needs more.
const size_t kInitialResultBytes = 10240;
const int kInitialRecords = 2048;
// Texts up to this many bytes take the short path; longer ones go by lines.
const size_t kShortTextBytes = 100;
// Line pieces of FileProcess, as a 4,096-byte line buffer gives them.
const size_t kFilePieceBytes = 4095;

bool IsBlankOrBreak(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// Takes g_mutex itself, and std::mutex is not recursive, so a caller that already holds it must
// call WriteError directly.
void LockedError(const char* sMessage)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    WriteError(sMessage);
}

}  // namespace

bool HostTextIsUTF8()
{
    // In this mode the encoding is detected for each text, and Process returns UTF-8 whatever came
    // in.
    if (g_nEncodeType == -1) return true;
    CCodeTran* pTranslator = g_pCodeTranslator;
    if (!pTranslator) return false;
    int nMode = pTranslator->GetEncodeType();
    return nMode == 1 || nMode == 4 || nMode == 5;
}

namespace {

// Comparing device and inode also catches links and different spellings of one path. If either
// file cannot be read by stat, such as a destination that does not exist yet, the answer is false.
bool SameFile(const char* sFirst, const char* sSecond)
{
    struct stat a, b;
    if (stat(sFirst, &a) != 0 || stat(sSecond, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// Builds the working objects over the global tables, so those must be loaded first. Without the
// pre-processor or the segmenter construction stops early, and ProcessAtom then returns 0 for
// every text.
CMainSystem::CMainSystem()
{
    m_pPreProcess = new (std::nothrow) CPreProcess(g_pCharset, g_pCoreDict, g_pUserDict);
    if (!m_pPreProcess) {
        LockedError("Cannot build object CPreProcess.\n");
        return;
    }
    m_pSegmenter = new (std::nothrow) CSegment(g_pCoreDict, g_pUnigram, g_pBiDict);
    if (!m_pSegmenter) {
        LockedError("Cannot build object  CSegment");
        return;
    }
    const double dItems = g_pUnigram ? static_cast<double>(g_pUnigram->GetItemCount()) : 0.0;
    if (g_bPOSTagger) {
        m_pTagger = new CHMMTagger(g_pCorePOS, g_pPOSContext, dItems, 21);
        m_pTagger->SetRules(g_pTagRules);
    }
    if (g_bNERPerson) m_pPERTagger = new CHMMTagger(g_pPersonRole, g_pPersonContext, dItems, 22);

    // A failed allocation is recorded as capacity 0. The Reserve functions then call realloc on a
    // null pointer, which allocates, so a later text can still get its buffer.
    m_sResult = static_cast<char*>(calloc(kInitialResultBytes, 1));
    m_nResultMemSize = m_sResult ? kInitialResultBytes : 0;
    m_pVecResult = static_cast<result_t*>(calloc(kInitialRecords, sizeof(result_t)));
    m_nVecResultMemSize = m_pVecResult ? kInitialRecords : 0;
    m_pVecOut = static_cast<result_t*>(calloc(kInitialRecords, sizeof(result_t)));
    m_nVecOutMemSize = m_pVecOut ? kInitialRecords : 0;
    m_pVecField = static_cast<word_t*>(calloc(kInitialRecords, sizeof(word_t)));
    m_nFiledMemSize = m_pVecField ? kInitialRecords : 0;

    m_pKeyWordFinder = new CKeyWordFinder(g_pUnigram, nullptr, CKeyWordFinder::kFuncKeyWords);
    m_pEnglishParser = new CEnglish();
}

// Buffers from calloc and realloc go to free, objects from new to delete. The global dictionaries
// are left alone because other instances use them too.
CMainSystem::~CMainSystem()
{
    free(m_sResult);
    free(m_pVecOut);
    free(m_pVecResult);
    free(m_pVecField);
    delete m_pPreProcess;
    delete m_pSegmenter;
    delete m_pTagger;
    delete m_pPERTagger;
    delete m_pKeyWordFinder;
    delete m_pEnglishParser;
}

// ---------------------------------------------------------------- buffers

void CMainSystem::WriteBufferError(const char* sMessage) const { LockedError(sMessage); }

// Empties the lengths but keeps the memory, so that the next text need not allocate again.
void CMainSystem::ResetResult()
{
    m_nVecResultLen = 0;
    m_nResultLen = 0;
    if (m_sResult) m_sResult[0] = 0;
}

// Makes room for nBytes more after the present text, plus the closing NUL. At least doubling keeps
// repeated appends cheap: with 10,240 bytes held, none used and 12,000 asked for, the larger of
// 13,025 and 20,480 is taken. If realloc fails, the old buffer and its text stay valid.
bool CMainSystem::ReserveResult(size_t nBytes)
{
    size_t nNeeded = m_nResultLen + nBytes + 1;
    if (nNeeded <= m_nResultMemSize) return true;
    size_t nNew = std::max(nNeeded + 1024, m_nResultMemSize * 2);
    char* p = static_cast<char*>(realloc(m_sResult, nNew));
    if (!p) {
        WriteBufferError("(char *)realloc(m_sResult, failed!");
        return false;
    }
    m_sResult = p;
    m_nResultMemSize = nNew;
    return true;
}

// sText must not point into m_sResult, since growing may move that buffer before the copy. The
// text stays NUL-terminated after each append.
bool CMainSystem::AppendResult(const char* sText, size_t nLen)
{
    if (!ReserveResult(nLen)) return false;
    memcpy(m_sResult + m_nResultLen, sText, nLen);
    m_nResultLen += nLen;
    m_sResult[m_nResultLen] = 0;
    return true;
}

// Grows to the need plus 1,024 spare records, so a capacity of 2,048 asked for 3,000 becomes
// 4,024. The INT_MAX test keeps that addition from overflowing. On failure the pointer and
// capacity are unchanged, and the caller reports the error.
bool CMainSystem::ReserveRecords(result_t*& pRecords, int& nCapacity, int nNeeded)
{
    if (nCapacity >= nNeeded) return true;
    if (nNeeded > INT_MAX - 1024) return false;
    int nNew = nNeeded + 1024;
    result_t* p = static_cast<result_t*>(realloc(pRecords, sizeof(result_t) * static_cast<size_t>(nNew)));
    if (!p) return false;
    pRecords = p;
    nCapacity = nNew;
    return true;
}

// Replaces the whole result, where AppendResult adds to it. Returns the object's own buffer, or
// null when it cannot grow.
const char* CMainSystem::SetResultText(const char* sText, size_t nLen)
{
    if (m_nResultMemSize < nLen + 1) {
        char* p = static_cast<char*>(realloc(m_sResult, nLen + 1024));
        if (!p) {
            WriteBufferError("(char *)realloc(m_sResult, failed!");
            return nullptr;
        }
        m_sResult = p;
        m_nResultMemSize = nLen + 1024;
    }
    memmove(m_sResult, sText, nLen);
    m_sResult[nLen] = 0;
    m_nResultLen = nLen;
    return m_sResult;
}

// ---------------------------------------------------------------- pipeline

int CMainSystem::ProcessAtom(const char* sLine, bool bPOStagged, bool bUserDict)
{
    // Cleared before any check, so that an early return leaves an empty result and not that of the
    // previous text.
    ResetResult();
    if (!sLine || !m_pPreProcess || !m_pSegmenter) return 0;
    const size_t len = strlen(sLine);
    // Offsets are 32-bit in the records.
    if (len > static_cast<size_t>(INT_MAX / 16)) {
        WriteBufferError("newMem=(result_t *)realloc(m_pVecResult failed!");
        return 0;
    }
    // One record for each byte of input is reserved up front; the length limit above keeps the
    // cast to int in range.
    if (!ReserveRecords(m_pVecResult, m_nVecResultMemSize, static_cast<int>(len))) {
        WriteBufferError("newMem=(result_t *)realloc(m_pVecResult failed!");
        return 0;
    }
    // Room for tags and separators as well as the words: a 100-byte text reserves 1,200 bytes when
    // tagged and 600 when not.
    const size_t nTextNeed = len * ((g_bPOSTagger && bPOStagged) ? 12 : 6);
    if (!ReserveResult(nTextNeed)) return 0;

    // Builds without the English tables take every text through the Chinese
    // pipeline.
    m_bEnglishText = g_pEnglishDict && m_pEnglishParser && IsEnglishText(sLine);
    // The English path fills the same m_sResult and m_pVecResult, so callers read both kinds of
    // text alike.
    if (m_bEnglishText) return ProcessEnglish(sLine, bPOStagged);

    // The word list is a member so that its memory carries over from line to line; it gathers the
    // words of all sentences before Output sees them.
    std::vector<word_t>& words = m_vecLineWords;
    words.clear();
    size_t pos = 0;
    while (pos < len) {
        // A run of blanks becomes one word and is not passed to the segmenter. In "ab  cd" it
        // covers bytes 2 to 4, the end being exclusive.
        if (IsBlankOrBreak(sLine[pos])) {
            word_t blank;
            blank.start = static_cast<int>(pos);
            while (pos < len && IsBlankOrBreak(sLine[pos])) ++pos;
            blank.end = static_cast<int>(pos);
            blank.type = 'y';
            blank.POS_id = 1;
            words.push_back(blank);
        }
        if (pos >= len) break;

        // Builds the word graph for the stretch starting at pos and returns where the next one
        // begins. BiSegment below reads that graph, so the two calls must stay in this order.
        const char* pNext = m_pPreProcess->FullSegment(sLine, static_cast<int>(pos));
        size_t nNext = pNext ? static_cast<size_t>(pNext - sLine) : pos;
        // Forces progress when no later position came back, as the loop would otherwise never end.
        // A GBK lead byte with a byte after it is skipped as a pair, so a character is not split.
        if (nNext <= pos) nNext = pos + ((static_cast<unsigned char>(sLine[pos]) >= 0x81 && pos + 1 < len) ? 2 : 1);
        if (m_pPreProcess->m_nAtomSize >= 3) {
            int n = m_pSegmenter->BiSegment(m_pPreProcess->m_pWordGraph, m_pPreProcess->m_nGraphLength,
                                            m_pPreProcess->m_pWordCounter, m_pPreProcess->m_nAtomSize);
            word_t* pPath = m_pSegmenter->m_pWords;
            if (m_pPERTagger && g_pPersonFSA) {
                // Runs before tagging, so the tagger works on the path as the name step left it.
                // The word count is stored back to keep the segmenter in step with its own array.
                RecognizePersonNames(*m_pPERTagger, *g_pPersonFSA, pPath, n, sLine);
                m_pSegmenter->m_nWordCount = n;
            }
            if (g_bPOSTagger && bPOStagged && m_pTagger) m_pTagger->Tagging(pPath, n);
            // The path's opening 'x' and closing 'y' words stand for no text and are left out.
            // With n = 5 and both present, words 1 to 3 are copied.
            int nFirst = 0, nLast = n;
            if (nLast > 0 && pPath[0].type == 'x') nFirst = 1;
            if (nLast > nFirst && pPath[nLast - 1].type == 'y') --nLast;
            words.insert(words.end(), pPath + nFirst, pPath + nLast);
        }
        pos = nNext;
    }
    // Word offsets were taken from the start of sLine, so the joined list can be formatted in one
    // go.
    return Output(sLine, words.data(), static_cast<int>(words.size()), 0, bPOStagged, bUserDict);
}

int CMainSystem::ProcessEnglish(const char* sLine, bool bPOStagged)
{
    // The parser delivers terms with offsets and tags already set, so none of the Chinese steps
    // apply. The text is appended first and the records are filled from the same terms.
    std::vector<english_term_result>& vecTerms = m_pEnglishParser->ProcessA(sLine);
    const char* sTagged = m_pEnglishParser->GetResultString(sLine, vecTerms, bPOStagged);
    if (!AppendResult(sTagged, strlen(sTagged))) return 0;
    if (vecTerms.size() > static_cast<size_t>(INT_MAX - 1024) ||
        !ReserveRecords(m_pVecResult, m_nVecResultMemSize, static_cast<int>(vecTerms.size()))) {
        WriteBufferError("newMem=(result_t *)realloc(m_pVecResult failed!");
        return 0;
    }
    for (const english_term_result& term : vecTerms) {
        result_t& r = m_pVecResult[m_nVecResultLen++];
        r.start = term.start;
        r.length = term.length;
        memcpy(r.sPOS, term.sPOS, sizeof r.sPOS);
        r.iPOS = term.iPOS;
        r.word_ID = term.word_ID;
        r.word_type = term.word_type;
        r.weight = 0;
    }
    return m_nVecResultLen;
}

// Short texts go straight to ProcessAtom; longer ones are processed line by line and gathered in
// m_sOutput when bStrOut is set, else in m_pVecOut. For a long text the return value is the record
// count of the last line only, so callers take the total from GetResult.
int CMainSystem::ProcessAtomEx(const char* sLine, bool bPOStagged, bool bUserDict, bool bStrOut)
{
    m_bLongText = false;
    if (!sLine || !*sLine) {
        ResetResult();
        return 0;
    }
    const size_t len = strlen(sLine);
    if (len <= kShortTextBytes) return ProcessAtom(sLine, bPOStagged, bUserDict);

    m_bLongText = true;
    // StrLine ends each line by cutting into the text, so it works on a copy and the caller's text
    // stays untouched.
    std::string& sCopy = m_sLineCopy;
    sCopy.assign(sLine, len);
    m_nVecOutLen = 0;
    if (len > static_cast<size_t>(INT_MAX / 16) ||
        !ReserveRecords(m_pVecOut, m_nVecOutMemSize, static_cast<int>(len))) {
        WriteBufferError("newMem=(result_t *)realloc(m_pVecResult failed!");
        return 0;
    }
    // Emptied in both modes: the line breaks of the array mode would pile up
    // in it from one long text to the next.
    m_sOutput.clear();

    char* pBase = &sCopy[0];
    char* pCur = pBase;
    int nLast = 0;
    for (;;) {
        char* pCut = nullptr;
        char chCut = 0;
        char* pLine = StrLine(pCur, pCut, chCut);
        if (!pLine) break;
        nLast = ProcessAtom(pLine, bPOStagged, bUserDict);
        // The cut byte must be back before SetOutput copies it as the line break and before the
        // next StrLine call starts from it.
        if (pCut) *pCut = chCut;
        // Records count from the start of their line. For a line starting at byte 120, a record at
        // 5 becomes 125 in the whole text.
        const int nOffset = static_cast<int>(pLine - pBase);
        if (!bStrOut) {
            if (!ReserveRecords(m_pVecOut, m_nVecOutMemSize, m_nVecOutLen + m_nVecResultLen + 1)) {
                WriteBufferError("newMem=(result_t *)realloc(m_pVecResult failed!");
                return 0;
            }
            for (int k = 0; k < m_nVecResultLen; ++k) {
                result_t r = m_pVecResult[k];
                r.start += nOffset;
                m_pVecOut[m_nVecOutLen++] = r;
            }
        } else {
            m_sOutput.append(m_sResult, m_nResultLen);
        }
        if (!pCut) break;
        // The break byte gets its own text and its own record in both modes, so neither output
        // loses the line structure.
        SetOutput(pBase, static_cast<int>(pCut - pBase), 1, -1, 1, true);
        pCur = pCut;
    }
    return nLast;
}

int CMainSystem::SetOutput(const char* pLine, int nStartLen, int nWordLen, int /*handle*/, int /*nOutputStyle*/,
                           bool bOut)
{
    // Appends a piece of pLine to m_sOutput, followed by the word boundary, and adds a matching
    // record. Pieces are capped at 1,023 bytes, and the return value is the number of records in
    // m_pVecOut.
    if (!bOut || !pLine || nWordLen < 0) return m_nVecOutLen;
    nWordLen = std::min(nWordLen, 1023);
    m_sOutput.append(pLine + nStartLen, static_cast<size_t>(nWordLen));
    m_sOutput += g_sWordBoundary;
    if (!ReserveRecords(m_pVecOut, m_nVecOutMemSize, m_nVecOutLen + 1)) {
        WriteBufferError("newMem=(result_t *)realloc(m_pVecResult failed!");
        return m_nVecOutLen;
    }
    result_t& r = m_pVecOut[m_nVecOutLen++];
    r.start = nStartLen;
    r.length = nWordLen;
    r.sPOS[0] = 0;
    r.iPOS = 1;  // the line-break tag id
    r.word_ID = -1;
    r.word_type = 0;
    r.weight = 0;
    return m_nVecOutLen;
}

// The array belongs to the object, and a later text may overwrite or move it. The count pointer
// may be null.
result_t* CMainSystem::GetResult(int* p_nCount)
{
    if (m_bLongText) {
        if (p_nCount) *p_nCount = m_nVecOutLen;
        return m_pVecOut;
    }
    if (p_nCount) *p_nCount = m_nVecResultLen;
    return m_pVecResult;
}

// ---------------------------------------------------------------- encodings

const char* CMainSystem::ToGBK(const char* sLineOrig, std::string& sGBK, bool& bConverted) const
{
    // The returned pointer is either the caller's text or the contents of sGBK, so both must
    // outlive its use. bConverted tells which, and with it whether offsets need mapping back.
    bConverted = false;
    if (g_nEncodeType == -1) {
        const size_t n = strlen(sLineOrig);
        // No input encoding takes more bytes in GBK than it had.
        sGBK.assign(n + 1, '\0');
        size_t nOut = sGBK.size();
        CodeTrans_ToAnsi(0, sLineOrig, n, &sGBK[0], nOut);
        // An undecided text (no model) is taken as it is rather than lost.
        if (nOut == 0 && n > 0) return sLineOrig;
        // nOut went in as the buffer size and came back as the length written; the text is trimmed
        // to that and to no more than the input's length.
        sGBK.resize(std::min(nOut, n));
        bConverted = true;
        return sGBK.c_str();
    }
    CCodeTran* pTranslator = g_pCodeTranslator;
    if (pTranslator) {
        pTranslator->CodeToGBK(sLineOrig, sGBK);
        bConverted = true;
        return sGBK.c_str();
    }
    return sLineOrig;
}

// nDetected counts only in detection mode: 1 gives UTF-8, 3 gives BIG5, and other values return
// the GBK bytes unchanged. Otherwise the global translator decides, and without one the text stays
// GBK.
std::string CMainSystem::FromGBK(const char* sGBK, size_t nLen, int nDetected) const
{
    std::string sPiece(sGBK, nLen), sOut;
    if (g_nEncodeType == -1) {
        if (nDetected == 1) {
            sOut.assign(4 * nLen + 1, '\0');
            size_t nOut = sOut.size();
            CodeTrans_ToUtf8(2, sPiece.data(), nLen, &sOut[0], nOut);
            sOut.resize(nOut);
            return sOut;
        }
        if (nDetected == 3) {
            IconvConvert("BIG5", "GBK", sPiece.data(), nLen, sOut);
            return sOut;
        }
        return sPiece;
    }
    CCodeTran* pTranslator = g_pCodeTranslator;
    if (!pTranslator) return sPiece;
    pTranslator->GBKToCode(sPiece.c_str(), sOut);
    return sOut;
}

// Every record boundary in the GBK text is mapped to a position in the
// caller's text by converting the stretches between boundaries back and
// matching them there; a stretch that is not where it should be (a fenced or
// replaced character) is searched for further on.
void CMainSystem::MapOffsets(const char* sLineOrig, const std::string& sGBK, result_t* pRecords, int nCount) const
{
    if (!pRecords || nCount <= 0) return;
    const std::string sHost(sLineOrig);
    const int nDetected = g_nEncodeType == -1 ? CodeTrans_CodeDetect(sLineOrig, sHost.size()) : 0;
    if (g_nEncodeType == -1 && nDetected != 1 && nDetected != 3) return;  // GBK in: offsets agree

    // Collects both ends of each record in ascending order with duplicates merged, so one forward
    // walk converts each stretch once. With two characters of 2 GBK bytes and 3 UTF-8 bytes each,
    // boundaries 0, 2 and 4 map to 0, 3 and 6.
    std::map<int, size_t> mapPos;
    const int nGBK = static_cast<int>(sGBK.size());
    for (int k = 0; k < nCount; ++k) {
        int s = std::clamp(pRecords[k].start, 0, nGBK);
        int e = std::clamp(pRecords[k].start + std::max(pRecords[k].length, 0), s, nGBK);
        mapPos[s] = 0;
        mapPos[e] = 0;
    }
    static const char kBOM[] = "\xEF\xBB\xBF";
    // h is the position in the caller's text and g the one in the GBK text. A byte-order mark that
    // only the caller's text has is stepped over at the start.
    size_t h = (sHost.compare(0, 3, kBOM) == 0 && sGBK.compare(0, 3, kBOM) != 0) ? 3 : 0;
    int g = 0;
    // Ends of stretches that stand for bytes no conversion could read (the
    // translator's fences "^^", blanks, "^^"; detection's '?') wait for the
    // next stretch that is found: the unread bytes are those before it,
    // however many characters stand for them.
    std::vector<size_t*> vecPending;
    // Keeps pointers into mapPos. They stay valid because a std::map does not move its elements,
    // and nothing is inserted during the walk.
    auto settle = [&vecPending](size_t nAt) {
        for (size_t* p : vecPending) *p = nAt;
        vecPending.clear();
    };
    for (auto& point : mapPos) {
        bool bUnreadEnd = false;
        if (point.first > g) {
            // Translators drop the blanks that begin a text; blanks are the
            // same bytes in every encoding, so they are matched as they are.
            size_t nLead = 0;
            while (g + static_cast<int>(nLead) < point.first && IsBlankOrBreak(sGBK[g + nLead])) ++nLead;
            // compare throws if h lies beyond the text, so each step below keeps h at or before
            // sHost.size().
            if (sHost.compare(h, nLead, sGBK, static_cast<size_t>(g), nLead) == 0)
                h += nLead;
            else
                nLead = 0;
            std::string sBack =
                FromGBK(sGBK.data() + g + nLead, static_cast<size_t>(point.first - g) - nLead, nDetected);
            const bool bUnread = g_nEncodeType == -1
                                     ? sBack.find('?') != std::string::npos
                                     : sGBK.compare(static_cast<size_t>(g) + nLead, 2, "^^") == 0;
            size_t nFound = std::string::npos;
            if (sHost.compare(h, sBack.size(), sBack) == 0)
                nFound = h;
            else if (!bUnread && !sBack.empty())
                nFound = sHost.find(sBack, h);
            if (nFound != std::string::npos) {
                settle(nFound);
                h = nFound + sBack.size();
            } else if (bUnread) {
                bUnreadEnd = true;
            } else {
                // A readable stretch that is found nowhere moves h on by its GBK length, capped at
                // the end of the text, so that later stretches can still be matched.
                h = std::min(sHost.size(), h + static_cast<size_t>(point.first - g) - nLead);
            }
            g = point.first;
        }
        // For an unread stretch this value is provisional, and settle overwrites it once a later
        // stretch is found.
        point.second = h;
        if (bUnreadEnd) vecPending.push_back(&point.second);
    }
    // Unread stretches with nothing found after them run to the end of the caller's text.
    settle(sHost.size());
    // The clamping must equal that of the collecting loop. A different key would make mapPos[]
    // insert a new entry with position 0. In the example above, a record with start 2 and length 2
    // becomes start 3 and length 3.
    for (int k = 0; k < nCount; ++k) {
        int s = std::clamp(pRecords[k].start, 0, nGBK);
        int e = std::clamp(pRecords[k].start + std::max(pRecords[k].length, 0), s, nGBK);
        size_t hs = mapPos[s], he = mapPos[e];
        pRecords[k].start = static_cast<int>(hs);
        pRecords[k].length = static_cast<int>(he > hs ? he - hs : 0);
    }
}

// Converts to GBK, segments, and converts the result text back. The returned text belongs to the
// object and holds until its next call; null means that a buffer could not grow.
const char* CMainSystem::Process(const char* sLineOrig, int bPOStagged, bool bUserDict)
{
    m_bLongText = false;
    if (!sLineOrig || !*sLineOrig) {
        ResetResult();
        return m_sResult;
    }
    const size_t n = strlen(sLineOrig);
    // One or two bytes that begin with a blank or break come back as they are, with no word
    // boundary added.
    if (n < 3 && IsBlankOrBreak(sLineOrig[0])) return SetResultText(sLineOrig, n);

    bool bConverted = false;
    const char* sText = ToGBK(sLineOrig, m_sTextGBK, bConverted);
    size_t nResult = 0;
    const char* sResult = ProcessGBK(sText, bPOStagged, bUserDict, nResult);
    if (!sResult) return nullptr;
    if (g_nEncodeType == -1) {
        // Four bytes of room for each GBK byte is ample for UTF-8, where a two-byte GBK character
        // takes at most four bytes in all.
        std::string sUTF8(4 * nResult + 1, '\0');
        size_t nOut = sUTF8.size();
        CodeTrans_ToUtf8(2, sResult, nResult, &sUTF8[0], nOut);
        return SetResultText(sUTF8.data(), nOut);
    }
    CCodeTran* pTranslator = g_pCodeTranslator;
    if (pTranslator) {
        // Both result buffers end in a NUL.
        pTranslator->GBKToCode(sResult, m_sTextOut);
        return SetResultText(m_sTextOut.data(), m_sTextOut.size());
    }
    return sResult;
}

// Expects GBK text and returns GBK text. It picks the buffer that ProcessAtomEx filled: m_sOutput
// for a long text, m_sResult for a short one.
const char* CMainSystem::ProcessGBK(const char* sText, int bPOStagged, bool bUserDict, size_t& nLen)
{
    ProcessAtomEx(sText, bPOStagged != 0, bUserDict, true);
    nLen = m_bLongText ? m_sOutput.size() : m_nResultLen;
    return m_bLongText ? m_sOutput.c_str() : m_sResult;
}

// Works on GBK text without conversion, so the record offsets hold for sText itself. Null counts
// as an empty text.
int CMainSystem::ProcessAGBK(const char* sText, bool bPOStagged, bool bUserDict)
{
    m_nVecResultLen = 0;
    m_nVecOutLen = 0;
    ProcessAtomEx(sText ? sText : "", bPOStagged, bUserDict, false);
    int nCount = 0;
    GetResult(&nCount);
    return nCount;
}

// Record offsets normally refer to sLineOrig. With bKeyWordExtract they stay as positions in the
// GBK text, which sLineTrans then holds. If nothing was converted, sLineTrans is left untouched
// and the offsets fit the original as they are.
int CMainSystem::ProcessA(const char* sLineOrig, std::string& sLineTrans, bool bPOStagged, bool bUserDict,
                          bool bKeyWordExtract)
{
    m_nVecResultLen = 0;
    m_nVecOutLen = 0;
    if (!sLineOrig) sLineOrig = "";
    std::string sGBK;
    bool bConverted = false;
    const char* sText = ToGBK(sLineOrig, sGBK, bConverted);
    if (bConverted) sLineTrans = sGBK;
    ProcessAtomEx(sText, bPOStagged, bUserDict, false);
    int nCount = 0;
    result_t* pRecords = GetResult(&nCount);
    if (!bConverted || bKeyWordExtract) return nCount;
    MapOffsets(sLineOrig, sGBK, pRecords, nCount);
    return nCount;
}

// ---------------------------------------------------------------- files

double CMainSystem::FileProcess(const char* sSrcFilename, const char* sDsnFilename, int bPOStagged)
{
    printf("CMainSystem::FileProcess start!\n");
    if (!sSrcFilename || !sDsnFilename) return 0;
    // Must come before the destination is opened, because mode "wb" would empty the source if both
    // were one file.
    if (SameFile(sSrcFilename, sDsnFilename)) {
        g_sLastErrorMessage.SetWithHostText("Destination is the source file ", sDsnFilename);
        std::lock_guard<std::mutex> lock(g_mutex);
        WriteError(g_sLastErrorMessage.str());
        return 0;
    }
    FILE* fpSrc = OpenToRead(sSrcFilename);
    FILE* fpDsn = fopen(sDsnFilename, "wb");
    // Both files are opened before either is checked, so each failure branch has to close the
    // other one.
    if (!fpSrc) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            WriteError("Error read file");
            WriteError(sSrcFilename);
        }
        if (fpDsn) fclose(fpDsn);
        return 0;
    }
    if (!fpDsn) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            WriteError("Error Write file");
            WriteError(sDsnFilename);
        }
        fclose(fpSrc);
        return 0;
    }

    bool bWritten = true;
    // The output begins with a byte-order mark when the results will be UTF-8.
    if (HostTextIsUTF8()) bWritten = fwrite("\xEF\xBB\xBF", 1, 3, fpDsn) == 3;
    CCodeTran* pTranslator = g_pCodeTranslator;
    const bool bInputUTF8 = pTranslator && HostTextIsUTF8();

    std::chrono::steady_clock::duration elapsed{0};
    char* sLine = nullptr;
    size_t nLineCap = 0;
    ssize_t nRead;
    int nPieces = 0;
    // getline keeps the line break in the line, so breaks pass through Process and reach the
    // output. It also grows sLine as needed, which is why the buffer is freed once after the loop.
    while (bWritten && (nRead = getline(&sLine, &nLineCap, fpSrc)) > 0) {
        size_t nDone = 0, nLen = static_cast<size_t>(nRead);
        while (bWritten && nDone < nLen) {
            const char* pPiece = sLine + nDone;
            // Without a fixed encoding each piece is judged by itself, since the cut below must
            // know where characters end.
            bool bUTF8 = bInputUTF8 ||
                         (g_nEncodeType == -1 && CodeTrans_CodeDetect(pPiece, std::min(nLen - nDone, kFilePieceBytes)) == 1);
            // Long lines are cut at a character boundary. A line of 10,000 one-byte characters
            // gives pieces of 4,095, 4,095 and 1,810 bytes.
            size_t nPiece = CharPrefixLength(pPiece, nLen - nDone, kFilePieceBytes, bUTF8);
            std::string sPiece(pPiece, nPiece);
            nDone += nPiece;

            // Only the segmenting is timed, so the reported speed leaves out reading and writing.
            auto tStart = std::chrono::steady_clock::now();
            const char* sResult = Process(sPiece.c_str(), bPOStagged, true);
            elapsed += std::chrono::steady_clock::now() - tStart;
            if (sResult) {
                size_t nOut = strlen(sResult);
                bWritten = fwrite(sResult, 1, nOut, fpDsn) == nOut;
            }
            if (++nPieces % 100 == 0) printf("Line %d\r", nPieces);
        }
    }
    free(sLine);
    fclose(fpSrc);
    // fclose flushes what is still buffered, so a full disk may show only here and must count as a
    // failed write.
    if (fclose(fpDsn) != 0) bWritten = false;
    if (!bWritten) {
        std::lock_guard<std::mutex> lock(g_mutex);
        WriteError("Error Write file");
        WriteError(sDsnFilename);
        return 0;
    }

    struct stat st;
    const long long nSize = stat(sSrcFilename, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    // A run too short for the clock counts as one microsecond.
    const double dTime = std::max(std::chrono::duration<double>(elapsed).count(), 1e-6);
    // Based on the source size in bytes, with 1,000 bytes to the KB: 2,000,000 bytes in 0.5 s give
    // 4,000 KB/s.
    const double dSpeed = static_cast<double>(nSize) / dTime;
    printf("Size=%lldBytes,Time=%6fs,Speed=%6fKB/s\n", nSize, dTime, dSpeed / 1000);
    return dSpeed / 1000;
}

// ---------------------------------------------------------------- word queries

unsigned char CMainSystem::EnglishWordPOS(const char* sWord, int nLen) const
{
    // Tag 93 is the fallback, both when no lookup is possible and when the parser answers 255.
    if (!m_pEnglishParser || nLen <= 0) return 93;
    int nHandle = -1;
    unsigned char nPOS = m_pEnglishParser->GetWordPos(sWord, static_cast<unsigned int>(nLen), nHandle);
    return nPOS == 255 ? 93 : nPOS;
}

// Replaces the global pointer but updates only this object's pre-processor. Other instances need
// their own call, as AddUserWordO makes. The previous dictionary is not freed here.
bool CMainSystem::SetUserDict(CTrie* pUserDict)
{
    g_pUserDict = pUserDict;
    return m_pPreProcess ? m_pPreProcess->SetUserDict(pUserDict) : false;
}

bool CMainSystem::SetFieldPOS(CWordList* pFieldPOS)
{
    g_pFieldPOS = pFieldPOS;
    return true;
}

// Returns 0 without a user dictionary; unlike AddUserWordO it does not create one.
int CMainSystem::AddUsrWord(const char* sEntry)
{
    if (!g_pUserDict) return 0;
    return g_pUserDict->AddTrie(sEntry);
}

// Without a user dictionary the answer is -1, not the 0 that AddUsrWord gives.
int CMainSystem::DelUsrWord(const char* sWord)
{
    if (!g_pUserDict) return -1;
    return g_pUserDict->DelTrie(sWord);
}

bool CMainSystem::SetPOSmap(int nPOSmap)
{
    if (nPOSmap < 0 || nPOSmap > 3) return false;
    // Relaxed order is enough for the number itself; it does not publish other data to the reading
    // thread.
    m_nPOSmap.store(nPOSmap, std::memory_order_relaxed);
    return true;
}

// Looks in the core dictionary and then the English one. Words known only to the user dictionary
// are not found.
bool CMainSystem::IsWord(const char* sWord) const
{
    if (!sWord) return false;
    if (g_pCoreDict && g_pCoreDict->Find(sWord) >= 0) return true;
    return g_pEnglishDict && g_pEnglishDict->Find(sWord) >= 0;
}

namespace {

// Adds 0.05 to each count so that unseen words keep a small probability above zero. With a total
// of 1,000 and 100 items the base is 1,005; a frequency of 10 gives 0.01 and a frequency of 0
// about 0.00005.
double SmoothedProb(const CUnigram* pUnigram, int nFreq)
{
    if (!pUnigram) return 0.0;
    const double dTotal = static_cast<double>(pUnigram->GetTotalFreq());
    const double dItems = static_cast<double>(pUnigram->GetItemCount());
    const double dBase = dTotal + dItems * 0.05;
    return dBase > 0 ? (nFreq + 0.05) / dBase : 0.0;
}

bool IsAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

}  // namespace

double CMainSystem::GetUniProb(const char* sWord) const
{
    if (!sWord) return 0.0;
    // The first byte alone chooses between the English and the core tables. A word missing from
    // the chosen dictionary counts as frequency 0 and still gets the smoothed value.
    const bool bEnglish = IsAsciiLetter(sWord[0]);
    CPDAT* pDict = bEnglish ? g_pEnglishDict : g_pCoreDict;
    const CUnigram* pUnigram = bEnglish ? g_pEnglishUnigram : g_pUnigram;
    const int nId = pDict ? pDict->Find(sWord) : -1;
    const int nFreq = (nId >= 0 && pUnigram) ? pUnigram->GetFreq(nId) : 0;
    return SmoothedProb(pUnigram, nFreq);
}

// Handles here are ids of the core unigram table; English words must go through the overload that
// takes text.
double CMainSystem::GetUniProb(int handle) const
{
    const int nFreq = (handle >= 0 && g_pUnigram) ? g_pUnigram->GetFreq(handle) : 0;
    return SmoothedProb(g_pUnigram, nFreq);
}

bool CMainSystem::IsFreqAssociate(const char* sWord1, const char* sWord2) const
{
    if (!sWord1 || !sWord2 || !g_pCoreDict || !g_pBiDict || !g_pUnigram) return false;
    const int nId1 = g_pCoreDict->Find(sWord1), nId2 = g_pCoreDict->Find(sWord2);
    if (nId1 < 0 || nId2 < 0) return false;
    const double dPair = g_pBiDict->GetFreq(nId1, nId2);
    // The pair must occur at least 4 times and make up a tenth of either word's frequency. A pair
    // count of 5 passes with frequencies 40 and 900, since 4 is within 5, but fails with 60 and
    // 900.
    if (dPair < 4) return false;
    return g_pUnigram->GetFreq(nId1) * 0.1 <= dPair || g_pUnigram->GetFreq(nId2) * 0.1 <= dPair;
}

// Indexes must lie within pWords. Words with impossible offsets are skipped, yet the return value
// is the number of indexes given, not of words added.
int CMainSystem::AddUserWord(const char* sText, const word_t* pWords, const std::vector<int>& vecIndex)
{
    if (!sText || !pWords) return 0;
    const int nTextLen = static_cast<int>(strlen(sText));
    for (int nIndex : vecIndex) {
        const word_t& w = pWords[nIndex];
        if (w.start < 0 || w.end <= w.start || w.end > nTextLen) continue;
        std::string sEntry(sText + w.start, static_cast<size_t>(w.end - w.start));
        // An entry is the word, a blank and its tag; "n" stands in when there is no tag map.
        sEntry += ' ';
        sEntry += g_ppPOSmap[0] ? g_ppPOSmap[0]->GetPOS(w.type) : "n";
        AddUserWordO(sEntry.c_str());
    }
    return static_cast<int>(vecIndex.size());
}

int CMainSystem::AddUserWordO(const char* sEntry)
{
    if (!sEntry) return 0;
    {
        // Names met again are the common case: they need no writer, which
        // would stop every segmenting thread.
        std::shared_lock<std::shared_mutex> reader(g_hUserDictLock);
        if (g_pUserDict && g_pUserDict->Find(sEntry) >= 0) return 0;
    }
    // Lock order is the dictionary lock first, then g_mutex. While both are held nothing may call
    // LockedError, which would wait for g_mutex again.
    std::unique_lock<std::shared_mutex> writer(g_hUserDictLock);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_pUserDict) {
        // The first word creates the dictionary. Every instance gets the same pointer, or the
        // others would go on segmenting without the new words.
        CTrie* pTrie = new CTrie();
        SetUserDict(pTrie);
        if (g_pKALPE) g_pKALPE->SetUserDict(pTrie);
        for (unsigned int i = 0; g_vecKALPE && i < g_nCopyMemSize; ++i)
            if (g_vecKALPE[i]) g_vecKALPE[i]->SetUserDict(pTrie);
    }
    // Checked again because another thread may have added the entry after the shared lock was
    // released.
    if (g_pUserDict->Find(sEntry) >= 0) return 0;
    return g_pUserDict->AddTrie(sEntry);
}

int CMainSystem::FieldDic(const char* sLine, const word_t* pWordsIn, int nCount, word_t*& pWordsOut, int& nCountOut,
                          CPDAT* pDict, CWordList* pPOSTable, unsigned char nType)
{
    // Set early so that the failure returns below still hand back a buffer with count 0. It is set
    // again after growing, because realloc may move the array.
    pWordsOut = m_pVecField;
    nCountOut = 0;
    if (!sLine || !pWordsIn || nCount <= 0) return 0;
    if (m_nFiledMemSize < nCount) {
        word_t* p = static_cast<word_t*>(realloc(m_pVecField, sizeof(word_t) * (static_cast<size_t>(nCount) + 1024)));
        if (!p) return 0;
        m_pVecField = p;
        m_nFiledMemSize = nCount + 1024;
    }
    pWordsOut = m_pVecField;
    const int nLineLen = static_cast<int>(strlen(sLine));
    int i = 0;
    while (i < nCount) {
        word_t w = pWordsIn[i];
        int nStep = 1;
        // The first and last words are copied as they are and do not start a match.
        if (pDict && i > 0 && i < nCount - 1 && w.start >= 0 && w.start < nLineLen) {
            int nId = -1;
            const int nMatch = pDict->GetMaxWord(sLine + w.start, &nId);
            const int nEnd = w.start + nMatch;
            int k = i;
            // The run may not take in the sentence-end marker.
            while (k < nCount - 1 && pWordsIn[k].end < nEnd) ++k;
            // Words are joined only if the match spans at least two and ends exactly on a word's
            // end. If words 1 to 3 cover bytes 0 to 2, 2 to 4 and 4 to 6, a match of 4 bytes at
            // word 1 joins words 1 and 2; a match of 3 bytes joins none.
            if (nMatch > 0 && k < nCount - 1 && k > i && pWordsIn[k].end == nEnd) {
                nStep = k - i + 1;
                w.end = nEnd;
                w.type = nType;
                w.handle = nId;
                if (g_bPOSTagger && pPOSTable) {
                    const char* sPOS = pPOSTable->GetWord(nId);
                    unsigned char nPOS = TagId(sPOS ? sPOS : "");
                    // A tag id of 255 is replaced by 21.
                    w.POS_id = nPOS > 254 ? 21 : nPOS;
                }
            }
        }
        m_pVecField[nCountOut++] = w;
        // Skips all the words that were joined, so none of them appears again on its own.
        i += nStep;
    }
    return nCountOut;
}
