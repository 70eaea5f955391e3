#pragma once

// Memory figures of this process from /proc/self/status.

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The value of a "Key: N kB" line (VmRSS, VmHWM, ...) in KiB; -1 when absent.
inline long ProcStatusKiB(const char* sKey)
{
    FILE* fp = fopen("/proc/self/status", "r");
    if (!fp) return -1;
    char sLine[256];
    long nKiB = -1;
    const size_t nKey = strlen(sKey);
    while (fgets(sLine, sizeof sLine, fp))
        if (strncmp(sLine, sKey, nKey) == 0 && sLine[nKey] == ':') {
            nKiB = atol(sLine + nKey + 1);
            break;
        }
    fclose(fp);
    return nKiB;
}
