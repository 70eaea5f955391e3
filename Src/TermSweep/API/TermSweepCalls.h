#ifndef QV_TERMSWEEP_API_TERMSWEEPCALLS_H
#define QV_TERMSWEEP_API_TERMSWEEPCALLS_H

// The calls behind the QS_ functions, one each: the call counts itself in
// (a stop waits for it), takes the handle's instance and runs one method.
// Results and failures are those of TermSweepAPI.h.

namespace termsweep {

int CallNewInstance(int nFilterIndex);
int CallImportUserDict(const char* sFilenameO, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle);
int CallDeleteUserDict(const char* sFilename, int handle);
const char* CallScan(const char* sContent, int handle);
const char* CallScanDetail(const char* sContent, int nScanMode, int handle);
int CallScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode);
const char* CallScanFile(const char* sFilename, int handle);
const char* CallScanFileDetail(const char* sFilename, int handle);
int CallScanAddStat(const char* sResultFile, int handle);
int CallScanStat(const char* sResultFile, int handle);
int CallScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount,
                int bEncript, int scan_mode);
void CallMergeResult(const char* sPath);
int CallDecrypt(const char* sInputDirPath, const char* sResultPath);

}  // namespace termsweep

#endif
