/*
 * Formats printf-style text and hands it to one process-wide sink. A single mutex covers the sink,
 * its context and the call into the sink, so a sink must not call ImportProgress or
 * SetImportProgress: the lock is not recursive.
 */
#include "Utility/Progress.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

void ImportProgressToStandardOutput(const char* sText, void*)
{
    std::fputs(sText, stdout);
}

namespace {

std::mutex g_hProgress;  // guards the sink; lines of two threads never interleave
ImportProgressSink g_pSink = ImportProgressToStandardOutput;
void* g_pContext = nullptr;

}  // namespace

void SetImportProgress(ImportProgressSink pSink, void* pContext)
{
    std::lock_guard<std::mutex> lock(g_hProgress);
    g_pSink = pSink;
    g_pContext = pContext;
}

void ImportProgress(const char* sFormat, ...)
{
    std::lock_guard<std::mutex> lock(g_hProgress);
    if (!g_pSink) return;
    char sShort[512];
    va_list args;
    va_start(args, sFormat);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over long text needs its own copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(sShort, sizeof sShort, sFormat, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(n) < sizeof sShort) {
        va_end(copy);
        g_pSink(sShort, g_pContext);
        return;
    }
    // n leaves out the NUL: a text of 512 bytes does not fit sShort and needs 513 here.
    std::string sLong(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&sLong[0], sLong.size(), sFormat, copy);
    va_end(copy);
    sLong.resize(static_cast<size_t>(n));
    g_pSink(sLong.c_str(), g_pContext);
}
