// The folder check's exported work list and record, and its entry point;
// the work is in PravocBatchCore.cpp.

#include "VexloChecker/API/PravocBatch.h"

#include "VexloChecker.h"
#include "VexloChecker/API/Pravoc.h"

_pravoc_thread_argu::_pravoc_thread_argu() = default;
_pravoc_thread_argu::_pravoc_thread_argu(const _pravoc_thread_argu& other) = default;
_pravoc_thread_argu::_pravoc_thread_argu(_pravoc_thread_argu&& other) noexcept = default;
_pravoc_thread_argu::~_pravoc_thread_argu() = default;

std::vector<_pravoc_thread_argu> g_vecPravocArgu;

VEXLO_API size_t PRAVOC_CheckReportDir(const char* sReportDir, const char* sOrgnization, int nType, int format,
                                       int nThreadCount) {
    return PravocCheckReportDir(sReportDir, sOrgnization, nType, format, nThreadCount);
}
