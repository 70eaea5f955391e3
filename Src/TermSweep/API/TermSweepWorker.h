#ifndef QV_TERMSWEEP_API_TERMSWEEPWORKER_H
#define QV_TERMSWEEP_API_TERMSWEEPWORKER_H

// CTermSweepWorker: a scanner instance of the C interface. Beside the text
// scans of CTermSweep it scans whole files through its own file text
// extractor: summary and detail texts, result files of one JSON record per
// hit line (optionally enciphered line by line), and the statistics report.
// File names are in the file system's encoding; returned texts are in the
// encoding given at start.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "FileParser/FileParser.h"
#include "TermSweep/TermSweep.h"

class CTermSweepWorker : public CTermSweep {
public:
    // Files are read through sDataDir's "Gleaner" tools; only the first
    // kMaxFileText bytes of each file's text are scanned.
    CTermSweepWorker(CTermSweepData* pTermSweepData, const std::string& sDataDir);
    ~CTermSweepWorker();

    static constexpr uint64_t kMaxFileText = 9216;

    // Class lists of the file's name, text and embedded files, one a line.
    // The text stays valid until this thread's next file scan on the worker.
    const char* ScanFile(const char* sFilename);
    // JSON texts of the file's name, text and embedded files, one a line.
    const char* ScanFileDetail(const char* sFilename);
    // Writes one record (JSON line and an empty line, each record enciphered
    // on its own when bEncript) per hit line of the file and its embedded
    // files into sResultFilename. Returns the number of lines of the file's
    // own text; -1 when the file gives no text and holds no embedded file,
    // or the result file cannot be made or written (last error set, logged).
    // bOnlyWithRecords: no result file for a file without a record (a folder
    // scan makes thousands of them in one folder).
    int ScanLine(const char* sFilename, const char* sResultFilename, bool bEncript, int nScanMode,
                 bool bOnlyWithRecords = false);
    // The records of the above appended to *pRecords (null: count only).
    int ScanLine(_tFileInfo& info, std::string* pRecords, bool bEncript, int nScanMode);
    // Writes the statistics report; false with the last error set.
    bool FreqStat(const char* sFilename);
    // Why the last file scan's file gave no text ("" when it gave some).
    const std::string& NoTextReason() const { return m_sNoTextReason; }

private:
    void ScanFile(_tFileInfo& info);
    void ScanFileDetail(_tFileInfo& info);
    // Parses the file into info; false (with the reason logged) when it gives
    // neither text nor embedded files.
    bool Extract(const char* sFilename, _tFileInfo& info);
    // Whether the scans of nMode take a record's text (UTF-8) as it is: where
    // the caller's encoding is UTF-8 and the mode converts. Otherwise it goes
    // in as GBK, never through the caller's encoding, which may lack
    // characters of the file (Big5 has no simplified ones).
    bool TakesUtf8(int nMode) const;
    // A name or text of a record (UTF-8) scanned in mode 0: its class list
    // when bList, else its JSON.
    const char* ScanRecordText(const std::string& sUtf8, _tScanResult& result, bool bList);
    const char* KeepFileResult();

    std::unique_ptr<CFileParser> m_pFileParser;
    // File scans of one worker take turns: they share the extractor and m_sGlobalResult.
    std::mutex m_fileLock;
    std::string m_sNoTextReason;
};

// The result-line cipher: XORs one record with the result-line key from its
// first byte.
void EncipherResultLine(std::string& sLine);
// Deciphers a whole result file's bytes in place: a leading byte-order mark
// stays, the key restarts after every two consecutive deciphered line feeds.
void DecipherResultFile(std::string& sData);

#endif
