// A minimal deliverable over the core, built twice under two names, so a test
// can load both into one process and see that their globals stay apart.

#include "Utility/BufferManager.h"
#include "Utility/Export.h"
#include "Utility/Global.h"

#include <algorithm>
#include <cstring>

QV_EXPORT void probe_SetLastError(const char* sText)
{
    g_sLastErrorMessage = sText;
}

// Copies the last error into the caller's buffer; returns its full length.
QV_EXPORT int probe_GetLastError(char* sBuffer, int nSize)
{
    const std::string sText = g_sLastErrorMessage.str();
    if (sBuffer && nSize > 0) {
        const size_t n = std::min(sText.size(), static_cast<size_t>(nSize - 1));
        std::memcpy(sBuffer, sText.data(), n);
        sBuffer[n] = 0;
    }
    return static_cast<int>(sText.size());
}

QV_EXPORT void probe_Init()
{
    if (!g_pBufManager) g_pBufManager = new CBufferManager;
}

QV_EXPORT void probe_Exit()
{
    delete g_pBufManager;
    g_pBufManager = nullptr;
}

QV_EXPORT int probe_HasStore()
{
    return g_pBufManager != nullptr;
}
