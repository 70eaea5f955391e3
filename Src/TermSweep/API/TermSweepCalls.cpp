/*
 * Puts a common frame around the scanner's work: a CCall object is held for the length of each
 * function, then the work goes to one instance or to a folder run. Functions with a handle look up
 * its worker and return 0 or null when there is none. The others test the CCall itself and record
 * an error text when the scanner is not running. Texts for the caller pass through KeepResult
 * under the handle, since the worker reference ends with the function.
 */
#include "TermSweep/API/TermSweepCalls.h"

#include "TermSweep/API/TermSweepDir.h"
#include "TermSweep/API/TermSweepState.h"

namespace termsweep {

int CallNewInstance(int nFilterIndex)
{
    CCall call;
    if (!call) {
        Fail("Not Init, no operation!");
        return -1;
    }
    return NewInstance(nFilterIndex);
}

int CallImportUserDict(const char* sFilenameO, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle)
{
    CCall call;
    // The shared pointer keeps the instance alive until this call returns, even if its handle is
    // deleted meanwhile.
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    // The two flags change places here: ImportUserDict takes the pinyin flag before the overwrite
    // flag. Both are bool, so the compiler would not notice a mix-up.
    return pWorker->m_pTermSweepData->ImportUserDict(AnsiName(sFilenameO).c_str(), bPinyinAbbrevNeeded, bOverwrite);
}

int CallDeleteUserDict(const char* sFilename, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    return pWorker->m_pTermSweepData->DeleteUserDict(AnsiName(sFilename).c_str());
}

const char* CallScan(const char* sContent, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return nullptr;
    // Needed only as Scan's output argument; it is dropped on return, and the caller gets the text
    // alone.
    _tScanResult result;
    return KeepResult(handle, pWorker->Scan(sContent, result));
}

const char* CallScanDetail(const char* sContent, int nScanMode, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return nullptr;
    _tScanResult result;
    return KeepResult(handle, pWorker->ScanDetail(sContent, result, nScanMode));
}

int CallScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    return pWorker->ScanLine(AnsiName(sFilename).c_str(), sResultFilename, bEncript != 0, nScanMode);
}

const char* CallScanFile(const char* sFilename, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return nullptr;
    return KeepResult(handle, pWorker->ScanFile(AnsiName(sFilename).c_str()));
}

const char* CallScanFileDetail(const char* sFilename, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return nullptr;
    return KeepResult(handle, pWorker->ScanFileDetail(AnsiName(sFilename).c_str()));
}

int CallScanAddStat(const char* sResultFile, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    pWorker->FreqStat(sResultFile);
    // Fetched before QSMutex is locked, the same order as in FoldStats.
    std::shared_ptr<CTermSweepWorker> pFirst = FirstWorker();
    // Workers of a folder scan add their counts to the first instance under this same mutex.
    std::lock_guard<std::mutex> lock(QSMutex());
    if (pFirst) pFirst->AddFreqStatfromInstance(pWorker.get());
    return 1;
}

int CallScanStat(const char* sResultFile, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    // Unlike in CallScanAddStat, 0 here can also mean that FreqStat failed.
    return pWorker->FreqStat(sResultFile) ? 1 : 0;
}

int CallScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount,
                int bEncript, int scan_mode)
{
    CCall call;
    if (!call) {
        Fail("TermSweeper not init!");
        return 0;
    }
    // The paths go on unconverted: ScanDir needs the raw input path to recognise a resume (null or
    // empty) and converts both names itself when the source is not found as given.
    return ScanDir(sInputDirPath, sResultPath, sFilter, nThreadCount, bEncript != 0, scan_mode);
}

void CallMergeResult(const char* sPath)
{
    CCall call;
    if (!call) {
        Fail("TermSweeper not init!");
        return;
    }
    // Converted here because MergeResult uses the path as it gets it.
    MergeResult(AnsiName(sPath).c_str());
}

int CallDecrypt(const char* sInputDirPath, const char* sResultPath)
{
    CCall call;
    if (!call) {
        Fail("TermSweeper not init!");
        return 0;
    }
    // Decrypt applies AnsiName to both paths itself, so converting them here would do it twice.
    return Decrypt(sInputDirPath, sResultPath);
}

}  // namespace termsweep
