// The scanner's C interface. This file holds the QS_ functions only, each
// forwarding to one call of TermSweepCalls.h: the term scanner's library
// compiles it and exports them; a library that links them from the static
// target qv_termsweep_api keeps them hidden (--exclude-libs).

#include "TermSweep/API/TermSweepCalls.h"
#include "TermSweep/API/TermSweepFilter.h"
#include "TermSweep/API/TermSweepState.h"
#include "Utility/Export.h"

using namespace termsweep;

QV_EXPORT int QS_Init(const char* sInitDirPath, int nEncodeType) { return Start(sInitDirPath, nEncodeType); }

// Stop waits for the calls of TermSweepCalls.cpp that have counted themselves in.
QV_EXPORT void QS_Exit() { Stop(); }

// The handle selects the instance in the scanning and dictionary calls; -1 when the scanner has
// not been started.
QV_EXPORT int QS_NewInstance(int nFilterIndex) { return CallNewInstance(nFilterIndex); }

QV_EXPORT int QS_DeleteInstance(int handle) { return DeleteInstance(handle); }

QV_EXPORT int QS_ImportUserDict(const char* sFilenameO, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle)
{
    return CallImportUserDict(sFilenameO, bOverwrite, bPinyinAbbrevNeeded, handle);
}

QV_EXPORT int QS_DeleteUserDict(const char* sFilename, int handle) { return CallDeleteUserDict(sFilename, handle); }

QV_EXPORT int QS_ExportDict(const char* sFilename, int handle)
{
    (void)sFilename;
    (void)handle;
    return 0;
}

// Null when the handle has no instance; otherwise the pointer that KeepResult returns for this
// handle.
QV_EXPORT const char* QS_Scan(const char* sContent, int handle) { return CallScan(sContent, handle); }

QV_EXPORT const char* QS_ScanDetail(const char* sContent, int nScanMode, int handle)
{
    return CallScanDetail(sContent, nScanMode, handle);
}

QV_EXPORT int QS_ScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode)
{
    return CallScanLine(sFilename, sResultFilename, handle, bEncript, nScanMode);
}

QV_EXPORT const char* QS_ScanFile(const char* sFilename, int handle) { return CallScanFile(sFilename, handle); }

QV_EXPORT const char* QS_ScanFileDetail(const char* sFilename, int handle)
{
    return CallScanFileDetail(sFilename, handle);
}

// Writes the instance's statistics and also adds them to those of the first instance; QS_ScanStat
// only writes them.
QV_EXPORT int QS_ScanAddStat(const char* sResultFile, int handle) { return CallScanAddStat(sResultFile, handle); }

QV_EXPORT int QS_ScanStat(const char* sResultFile, int handle) { return CallScanStat(sResultFile, handle); }

QV_EXPORT const char* QS_GetLastErrorMsg() { return LastErrorText(); }

// A null or empty input path resumes the latest unfinished scan into sResultPath, with the filter
// and mode of its run log instead of the arguments. The return is the number of files the walk
// found, not of files scanned: a resumed run that skips 90 unchanged files of 100 returns 100. It
// is 0 when the run is refused and -1 when a thread cannot be started.
QV_EXPORT int QS_ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount,
                         int bEncript, int scan_mode)
{
    return CallScanDir(sInputDirPath, sResultPath, sFilter, nThreadCount, bEncript, scan_mode);
}

QV_EXPORT void QS_MergeResult(const char* sPath) { CallMergeResult(sPath); }

// Returns the number of output files written, so files that could not be written are left out; 0
// also when another folder scan or deciphering run is under way.
QV_EXPORT int QS_Decrypt(const char* sInputDirPath, const char* sResultPath)
{
    return CallDecrypt(sInputDirPath, sResultPath);
}

// Works from file to file without a handle, so it has no wrapper in TermSweepCalls.h; the same
// goes for QS_ScanResultFilter.
QV_EXPORT int QS_StatResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold)
{
    return StatAnalysis(sInputFilename, sResultFilename, fThreshold);
}

QV_EXPORT int QS_ScanResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold)
{
    return ResultAnalysis(sInputFilename, sResultFilename, fThreshold);
}
