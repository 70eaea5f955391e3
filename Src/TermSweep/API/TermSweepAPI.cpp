// The scanner's C interface. This file holds the QS_ functions only: the
// term scanner's library exports them; a library that links them from the
// static target qv_termsweep_api keeps them hidden (--exclude-libs).

#include "TermSweep/API/TermSweepDir.h"
#include "TermSweep/API/TermSweepFilter.h"
#include "TermSweep/API/TermSweepState.h"
#include "Utility/Export.h"

using namespace termsweep;

QV_EXPORT int QS_Init(const char* sInitDirPath, int nEncodeType) { return Start(sInitDirPath, nEncodeType); }

QV_EXPORT void QS_Exit() { Stop(); }

QV_EXPORT int QS_NewInstance(int nFilterIndex)
{
    CCall call;
    if (!call) {
        Fail("Not Init, no operation!");
        return -1;
    }
    return NewInstance(nFilterIndex);
}

QV_EXPORT int QS_DeleteInstance(int handle) { return DeleteInstance(handle); }

QV_EXPORT int QS_ImportUserDict(const char* sFilenameO, bool bOverwrite, bool bPinyinAbbrevNeeded, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    return pWorker->m_pTermSweepData->ImportUserDict(AnsiName(sFilenameO).c_str(), bPinyinAbbrevNeeded, bOverwrite);
}

QV_EXPORT int QS_DeleteUserDict(const char* sFilename, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    return pWorker->m_pTermSweepData->DeleteUserDict(AnsiName(sFilename).c_str());
}

QV_EXPORT int QS_ExportDict(const char* sFilename, int handle)
{
    (void)sFilename;
    (void)handle;
    return 0;
}

QV_EXPORT const char* QS_Scan(const char* sContent, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return nullptr;
    _tScanResult result;
    return KeepResult(handle, pWorker->Scan(sContent, result));
}

QV_EXPORT const char* QS_ScanDetail(const char* sContent, int nScanMode, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return nullptr;
    _tScanResult result;
    return KeepResult(handle, pWorker->ScanDetail(sContent, result, nScanMode));
}

QV_EXPORT int QS_ScanLine(const char* sFilename, const char* sResultFilename, int handle, int bEncript, int nScanMode)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    return pWorker->ScanLine(AnsiName(sFilename).c_str(), sResultFilename, bEncript != 0, nScanMode);
}

QV_EXPORT const char* QS_ScanFile(const char* sFilename, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return nullptr;
    return KeepResult(handle, pWorker->ScanFile(AnsiName(sFilename).c_str()));
}

QV_EXPORT const char* QS_ScanFileDetail(const char* sFilename, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return nullptr;
    return KeepResult(handle, pWorker->ScanFileDetail(AnsiName(sFilename).c_str()));
}

QV_EXPORT int QS_ScanAddStat(const char* sResultFile, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    pWorker->FreqStat(sResultFile);
    std::shared_ptr<CTermSweepWorker> pFirst = FirstWorker();
    std::lock_guard<std::mutex> lock(QSMutex());
    if (pFirst) pFirst->AddFreqStatfromInstance(pWorker.get());
    return 1;
}

QV_EXPORT int QS_ScanStat(const char* sResultFile, int handle)
{
    CCall call;
    std::shared_ptr<CTermSweepWorker> pWorker = Worker(handle);
    if (!pWorker) return 0;
    return pWorker->FreqStat(sResultFile) ? 1 : 0;
}

QV_EXPORT const char* QS_GetLastErrorMsg() { return LastErrorText(); }

QV_EXPORT int QS_ScanDir(const char* sInputDirPath, const char* sResultPath, const char* sFilter, int nThreadCount,
                         int bEncript, int scan_mode)
{
    CCall call;
    if (!call) {
        Fail("TermSweeper not init!");
        return 0;
    }
    return ScanDir(sInputDirPath, sResultPath, sFilter, nThreadCount, bEncript != 0, scan_mode);
}

QV_EXPORT void QS_MergeResult(const char* sPath)
{
    CCall call;
    if (!call) {
        Fail("TermSweeper not init!");
        return;
    }
    MergeResult(AnsiName(sPath).c_str());
}

QV_EXPORT int QS_Decrypt(const char* sInputDirPath, const char* sResultPath)
{
    CCall call;
    if (!call) {
        Fail("TermSweeper not init!");
        return 0;
    }
    return Decrypt(sInputDirPath, sResultPath);
}

QV_EXPORT int QS_StatResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold)
{
    return StatAnalysis(sInputFilename, sResultFilename, fThreshold);
}

QV_EXPORT int QS_ScanResultFilter(const char* sInputFilename, const char* sResultFilename, float fThreshold)
{
    return ResultAnalysis(sInputFilename, sResultFilename, fThreshold);
}
