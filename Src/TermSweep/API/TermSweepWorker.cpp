/*
 * Scans whole files on top of the text scans of CTermSweep and writes result files and a
 * statistics report. A public file scan takes m_fileLock, has the extractor fill a tree of
 * _tFileInfo, and walks it with an overload that calls itself for embedded files. Summary and
 * detail scans gather their text in m_sGlobalResult and hand out a per-thread copy; the line scan
 * gathers records in a string and writes them at the end. The walks also raise the file and hit
 * counts that FreqStat prints.
 */
#include "TermSweep/API/TermSweepWorker.h"

#include <cinttypes>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "CodeTrans/CodeTrans.h"
#include "Encript/CipherKeys.h"
#include "Encript/VDKEncript.h"
#include "TermSweep/TermSweepTables.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/StrUtility.h"

namespace {

// The thread's last file-scan text of each worker.
thread_local std::unordered_map<const void*, std::string> t_mapFileResults;

const char kBOM[] = "\xEF\xBB\xBF";

// Each phrase completes the sentence Extract logs after the file's name, so it starts with a verb
// or its own subject and has no full stop.
const char* ParseReason(int nStatus)
{
    switch (nStatus) {
        case -1: return "cannot be examined";
        case -3: return "its extractor did not run";
        case -5: return "is over 100,000,000 bytes";
        default: return "gives no text";
    }
}

// Built at the first call and shared by all workers; the language makes the first construction of
// a local static thread-safe.
const CVDKEncript& ResultLineCipher()
{
    static const CVDKEncript cipher(QV_RESULTLINE_KEY);
    return cipher;
}

}  // namespace

void EncipherResultLine(std::string& sLine) { ResultLineCipher().Encrypt(sLine); }

void DecipherResultFile(std::string& sData)
{
    const size_t nKey = sizeof(QV_RESULTLINE_KEY) - 1;
    // ScanLine writes the byte-order mark in clear before the first record, so the key starts at
    // the byte after it.
    size_t i = sData.compare(0, 3, kBOM) == 0 ? 3 : 0;
    size_t k = 0;
    bool bLastLF = false;
    for (; i < sData.size(); ++i) {
        sData[i] = static_cast<char>(sData[i] ^ QV_RESULTLINE_KEY[k]);
        k = (k + 1) % nKey;
        const bool bLF = sData[i] == '\n';
        // Clearing bLastLF makes line feeds count in pairs. Of three in a row, the second ends the
        // record and the third is the first byte of the next one, read with the key's first byte.
        if (bLF && bLastLF) {
            k = 0;
            bLastLF = false;
        } else {
            bLastLF = bLF;
        }
    }
}

CTermSweepWorker::CTermSweepWorker(CTermSweepData* pTermSweepData, const std::string& sDataDir)
    : CTermSweep(pTermSweepData), m_pFileParser(new CFileParser(true, kMaxFileText))
{
    m_pFileParser->m_sGleanerPath = sDataDir + "/Gleaner/";
}

CTermSweepWorker::~CTermSweepWorker() { t_mapFileResults.erase(this); }

// Called with m_fileLock held. The copy keeps the returned pointer good when another thread's scan
// clears m_sGlobalResult, and a new entry for another worker does not move it, since unordered_map
// keeps its elements in place.
const char* CTermSweepWorker::KeepFileResult()
{
    std::string& sSlot = t_mapFileResults[this];
    sSlot = m_sGlobalResult;
    return sSlot.c_str();
}

// False without tables or a translator, so the text then goes in as GBK. Mode 1, for example,
// gives false even under encoding code 1.
bool CTermSweepWorker::TakesUtf8(int nMode) const
{
    std::shared_ptr<const CTermSweepTables> pTables = TermSweepTables();
    return pTables && pTables->pTermSweepCodeTranslator && (nMode == 0 || nMode == 3) &&
           (pTables->nEncodeType == 1 || pTables->nEncodeType == 4 || pTables->nEncodeType == 5);
}

const char* CTermSweepWorker::ScanRecordText(const std::string& sUtf8, _tScanResult& result, bool bList)
{
    if (TakesUtf8(0)) return bList ? Scan(sUtf8.c_str(), result) : ScanDetail(sUtf8.c_str(), result, 0);
    const std::string sGBK = GbkFromUtf8(sUtf8);
    return bList ? ScanGBK(sGBK.c_str(), result) : ScanDetailGBK(sGBK.c_str(), result, 0);
}

// Embedded files alone are enough: an archive without text of its own passes. ScanFile and
// ScanFileDetail call Parse directly instead, because they scan the file's name even when there is
// no text.
bool CTermSweepWorker::Extract(const char* sFilename, _tFileInfo& info)
{
    m_sNoTextReason.clear();
    const int nStatus = m_pFileParser->Parse(sFilename, info);
    if (!info.text.empty() || !info.vecChild.empty()) return true;
    const std::string sFile = sFilename ? sFilename : "";
    // A file without text is never passed off as clean: its reason is kept
    // for the error line and the run log; the last error names the file.
    m_sNoTextReason = ParseReason(nStatus);
    WriteError("Cannot read file " + sFile + ": " + m_sNoTextReason);
    g_sLastErrorMessage.SetWithHostText("Cannot read file ", sFile);
    return false;
}

const char* CTermSweepWorker::ScanFile(const char* sFilename)
{
    // Taken here and not in the private overload, which calls itself for embedded files and would
    // lock a non-recursive mutex twice.
    std::lock_guard<std::mutex> lock(m_fileLock);
    m_sGlobalResult.clear();
    _tFileInfo info;
    m_pFileParser->Parse(sFilename, info);
    ScanFile(info);
    return KeepFileResult();
}

void CTermSweepWorker::ScanFile(_tFileInfo& info)
{
    m_nFileCount += 1;
    _tScanResult result;
    result.org_file = GbkFromUtf8(info.org_file);
    result.filename = GbkFromUtf8(info.filename);
    const char* sList = ScanRecordText(info.name, result, true);
    if (!m_sGlobalResult.empty()) m_sGlobalResult += '\n';
    m_sGlobalResult += sList;
    if (!info.text.empty()) {
        sList = ScanRecordText(info.text, result, true);
        if (!m_sGlobalResult.empty()) m_sGlobalResult += '\n';
        m_sGlobalResult += sList;
    }
    // Depth first: an embedded file's lines follow its parent's own, and each one counts as a file
    // in m_nFileCount.
    for (_tFileInfo& child : info.vecChild) ScanFile(child);
}

const char* CTermSweepWorker::ScanFileDetail(const char* sFilename)
{
    std::lock_guard<std::mutex> lock(m_fileLock);
    m_sGlobalResult.clear();
    _tFileInfo info;
    m_pFileParser->Parse(sFilename, info);
    ScanFileDetail(info);
    return KeepFileResult();
}

void CTermSweepWorker::ScanFileDetail(_tFileInfo& info)
{
    m_nFileCount += 1;
    _tScanResult result;
    result.org_file = GbkFromUtf8(info.org_file);
    result.filename = GbkFromUtf8(info.filename);
    // A missing or empty JSON text adds no line, so the result holds no blank line of this
    // function's making.
    auto append = [&](const char* sJson) {
        if (!sJson || !*sJson) return;
        if (!m_sGlobalResult.empty()) m_sGlobalResult += '\n';
        m_sGlobalResult += sJson;
    };
    append(ScanRecordText(info.name, result, false));
    if (!info.text.empty()) append(ScanRecordText(info.text, result, false));
    for (_tFileInfo& child : info.vecChild) ScanFileDetail(child);
}

int CTermSweepWorker::ScanLine(const char* sFilename, const char* sResultFilename, bool bEncript, int nScanMode,
                               bool bOnlyWithRecords)
{
    std::lock_guard<std::mutex> lock(m_fileLock);
    _tFileInfo info;
    if (!Extract(sFilename, info)) return -1;
    // A result file that cannot be made reads, to the host, as the scanned
    // file unread: that is the text hosts know.
    auto cannotCreate = [&] {
        FailWithHostText("Cannot read file ", sFilename ? sFilename : "");
        return -1;
    };
    // Opened before the scan unless only a file with records is wanted, so
    // that a result file that cannot be made fails at once.
    FILE* fp = nullptr;
    if (!bOnlyWithRecords && !(fp = sResultFilename ? fopen(sResultFilename, "wb") : nullptr)) return cannotCreate();
    std::string sRecords;
    const int nLines = ScanLine(info, &sRecords, bEncript, nScanMode);
    // fp is null here only with bOnlyWithRecords. Leaving before fopen also keeps an existing file
    // of that name as it was.
    if (!fp && sRecords.empty()) return nLines;
    if (!fp && !(fp = sResultFilename ? fopen(sResultFilename, "wb") : nullptr)) return cannotCreate();
    std::shared_ptr<const CTermSweepTables> pTables = TermSweepTables();
    const bool bMark = pTables && pTables->pTermSweepCodeTranslator;
    // By length: an enciphered record may hold 0 bytes.
    const bool bWritten =
        (!bMark || fwrite(kBOM, 1, 3, fp) == 3) && fwrite(sRecords.data(), 1, sRecords.size(), fp) == sRecords.size();
    // fclose comes first in the test so that the stream is closed even after a short write; it
    // also reports buffered bytes that could not be written.
    if (fclose(fp) != 0 || !bWritten) {
        FailWithHostText("Cannot write result file ", sResultFilename);
        return -1;
    }
    return nLines;
}

int CTermSweepWorker::ScanLine(_tFileInfo& info, std::string* pRecords, bool bEncript, int nScanMode)
{
    m_nFileCount += 1;
    // Converted once, cut into lines in place.
    const bool bUtf8 = TakesUtf8(nScanMode);
    std::string sText = bUtf8 ? info.text : GbkFromUtf8(info.text);
    const std::string sOrgFile = GbkFromUtf8(info.org_file), sFile = GbkFromUtf8(info.filename);
    _tScanResult result;
    std::string sRecord;
    char* pNext = nullptr;
    char chSep = 0;
    int n = 0;
    for (char* pLine = StrLine(&sText[0], pNext, chSep); pLine; pLine = StrLine(pNext, pNext, chSep)) {
        ++n;
        if (n % 100 == 0) printf("Processing %d\r", n);
        // Without the reset, the values of one line could decide whether the next one counts as a
        // hit.
        result.reset();
        result.line_id = n;
        result.org_file = sOrgFile;
        result.filename = sFile;
        const char* sJson = bUtf8 ? ScanDetail(pLine, result, nScanMode) : ScanDetailGBK(pLine, result, nScanMode);
        // Puts back the byte saved in chSep where the line was cut, before the next StrLine starts
        // from that spot.
        if (pNext) *pNext = chSep;
        // An illegal value of 3 or a legal value of -1 makes the line a hit; with both at 0 it is
        // passed over.
        if (!(result.illegal.scan_val > 0 || result.legal.scan_val < 0)) continue;
        // Counted before the JSON and pRecords are looked at, so a count-only call raises the
        // statistics as well.
        m_nHitCount += 1;
        if (!sJson || !*sJson) continue;
        if (!pRecords) continue;
        sRecord.assign(sJson);
        sRecord += '\n';
        // The closing line feeds are enciphered with the record. DecipherResultFile finds the
        // record's end by them, so they must stay a pair.
        if (bEncript) EncipherResultLine(sRecord);
        *pRecords += sRecord;
    }
    // Embedded files number their lines from 1 again, and their counts are dropped: a text of 40
    // lines with an embedded one of 10 returns 40.
    for (_tFileInfo& child : info.vecChild) ScanLine(child, pRecords, bEncript, nScanMode);
    return n;
}

bool CTermSweepWorker::FreqStat(const char* sFilename)
{
    if (!sFilename) {
        g_sLastErrorMessage = "FreqStat argument cannot be empty";
        WriteError(g_sLastErrorMessage.str());
        return false;
    }
    // Taken before the report is made, so the time spent listing and writing it does not lower the
    // speeds.
    m_lEnd = std::chrono::steady_clock::now();
    FILE* fp = fopen(sFilename, "wt");
    if (!fp) {
        FailWithHostText("Error open  ", sFilename);
        return false;
    }
    const std::vector<KeyFreq> vecRows = KeyFreqList();
    const time_t tNow = time(nullptr);
    char sTime[64] = {0};
    ctime_r(&tNow, sTime);
    const double T = std::chrono::duration<double>(m_lEnd - m_lStart).count();
    // Read once, so that the printed counts and the rates agree. With 2000 lines, 50 hits and 4
    // seconds the report shows 500.00 lines a second and 2.50%.
    const size_t nFiles = m_nFileCount, nLines = m_nLineCount, nBytes = m_nScanSize, nHits = m_nHitCount;
    fprintf(fp, "测试时间:\t%s\n", sTime);
    fprintf(fp,
            "扫描的记录数:\t%zd\t个文件\n%zd\t条记录\n%zd\tBytes\t扫描所花时间:\t%.2lf\t秒\n处理速度:\t%.2lf\t条/秒\n"
            "处理速度:\t%.2lf\tBytes/秒\n命中的规则数：\t%zd\t命中的记录数：\t%zd\t疑似敏感率：\t%.2f%%\n",
            nFiles, nLines, nBytes, T, nLines / T, nBytes / T, vecRows.size(), nHits, nHits * 100.0 / nLines);
    fputs("规则编号\t关键词\t类别\t权重\t命中次数\n", fp);
    for (const KeyFreq& row : vecRows)
        fprintf(fp, "%d\t%s\t%s\t%d\t%d\n", row.nID, row.sKeyword.c_str(), row.sClass.c_str(), row.nWeight, row.nCount);
    // Must be asked before fclose, after which the stream may no longer be used.
    const bool bWritten = !ferror(fp);
    if (fclose(fp) != 0 || !bWritten) {
        FailWithHostText("Error write  ", sFilename);
        return false;
    }
    return true;
}
