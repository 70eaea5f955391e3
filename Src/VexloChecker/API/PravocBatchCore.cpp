// The folder check with worker threads, each on a checker handle of its
// own, on the work list that libVexloChecker exports (PravocBatch.cpp).

#include <pthread.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "BrowseDir/BrowseDir.h"
#include "CodeTrans/CodeTrans.h"
#include "Utility/Global.h"
#include "Utility/Log.h"
#include "Utility/PathUtility.h"
#include "Utility/Settings.h"
#include "VexloChecker.h"
#include "VexloChecker/API/Pravoc.h"
#include "VexloChecker/API/PravocBatch.h"

namespace {

// Held for the whole length of a folder check, because the work list and the progress counters are
// process-wide: a second check would clear the list that the first one's workers still claim from.
std::atomic<bool> g_bBatchRunning{false};

bool IsReport(const std::string& sPath) {
    std::string sFolder, sName, sExt;
    GetPathFile(sPath.c_str(), sFolder, sName, sExt);
    // Only the first three letters are compared for doc, so docx and docm pass too; wps and pdf
    // must match whole.
    if (strncasecmp(sExt.c_str(), "doc", 3) == 0 || strcasecmp(sExt.c_str(), "wps") == 0 ||
        strcasecmp(sExt.c_str(), "pdf") == 0)
        return true;
    if (strcasecmp(sExt.c_str(), "txt") != 0) return false;
    // The rule agent's tuple files (letter case counts).
    const char kTuple[] = "_tuple";
    const size_t nTuple = sizeof(kTuple) - 1;
    // The length is tested first because the subtraction would wrap for a shorter name. With
    // nTuple at 6, a_tuple is compared from position 1 and left out, while a_Tuple stays in.
    return sName.size() < nTuple || sName.compare(sName.size() - nTuple, nTuple, kTuple) != 0;
}

void* FileThread(void*) {
    int handle = PRAVOC_NewInstance();
    for (;;) {
        _pravoc_thread_argu item;
        bool bClaimed = false;
        pthread_mutex_lock(&g_mutexPRAVOC);
        for (_pravoc_thread_argu& candidate : g_vecPravocArgu) {
            if (candidate.bDone) continue;
            // Marking the item under the lock keeps two workers from taking it, and the copy lets
            // the lock go before the long check starts.
            candidate.bDone = true;
            item = candidate;
            bClaimed = true;
            break;
        }
        pthread_mutex_unlock(&g_mutexPRAVOC);
        if (!bClaimed) break;
        PRAVOC_CheckReportF(item.srcFile.c_str(), "", item.sOrgnization.c_str(), item.type, item.format, false, handle);
        pthread_mutex_lock(&g_mutexPRAVOC);
        // Both numbers are taken under one lock, so each report gets its own: three reports give
        // 1/3, 2/3 and 3/3. The lines may still appear in another order, as they are written after
        // the unlock.
        size_t nDone = ++g_iProcessCount, nTotal = g_iTotalDocCount;
        pthread_mutex_unlock(&g_mutexPRAVOC);
        std::string sLine = "\n" + std::to_string(nDone) + "/" + std::to_string(nTotal) + "\t" + item.srcFile +
                            " finished!\n";
        WriteLog(sLine);
        fputs(sLine.c_str(), stdout);
    }
    PRAVOC_DeleteInstance(handle);
    return nullptr;
}

}  // namespace

size_t PravocCheckReportDir(const char* sReportDir, const char* sOrgnization, int nType, int format,
                            int nThreadCount) {
    // exchange tests and sets in one step, so of two simultaneous callers one is refused. That one
    // leaves the flag alone, since it belongs to the running check.
    if (g_bBatchRunning.exchange(true)) {
        PravocFail("PRAVOC_CheckReportDir: another folder check is running");
        return static_cast<size_t>(-1);
    }
    CPravocCall call;  // PRAVOC_Exit waits for the batch
    if (!call.Active()) {
        // No worker can start without the checker.
        PravocFail("Not Init, no operation!");
        g_bBatchRunning = false;
        return static_cast<size_t>(-1);
    }
    std::string sFolder;
    GetAnsiFilename(sReportDir ? sReportDir : "", sFolder);
    std::vector<std::string> vecFiles;
    gfn_vScanFiles(sFolder.c_str(), vecFiles, "*");

    pthread_mutex_lock(&g_mutexPRAVOC);
    g_vecPravocArgu.clear();
    g_iProcessCount = 0;
    for (const std::string& sPath : vecFiles) {
        if (!IsReport(sPath)) continue;
        _pravoc_thread_argu item;
        item.srcFile = sPath;
        item.sOrgnization = sOrgnization ? sOrgnization : "";
        item.format = format;
        item.type = nType;
        g_vecPravocArgu.push_back(std::move(item));
    }
    g_iTotalDocCount = g_vecPravocArgu.size();
    size_t nItems = g_vecPravocArgu.size();
    pthread_mutex_unlock(&g_mutexPRAVOC);

    // The count reads as unsigned: a negative one asks for a worker per item,
    // 0 for none (the files are only counted). The setting bounds it.
    size_t nWorkers = std::min<size_t>(static_cast<unsigned int>(nThreadCount), nItems);
    // With 5 items, a count of -1 first gives 5 workers; a setting of 3 cuts that to 3, and a
    // setting of 0 or less still allows one.
    nWorkers = std::min<size_t>(nWorkers, static_cast<size_t>(std::max(g_nMaxBatchThreads, 1)));
    std::vector<pthread_t> vecThreads;
    // The result counts every scanned file, not just the reports: 10 files with 4 reports return
    // 10, while the progress runs to 4.
    size_t nResult = vecFiles.size();
    for (size_t i = 0; i < nWorkers; ++i) {
        pthread_t thread;
        int rc = pthread_create(&thread, nullptr, FileThread, nullptr);
        if (rc != 0) {
            printf("can't create thread: %s\n", strerror(rc));
            // Workers already started are still joined below and go on through the list, but the
            // caller gets -1.
            nResult = static_cast<size_t>(-1);
            break;
        }
        vecThreads.push_back(thread);
        printf("create thread : %d\n", static_cast<int>(i));
    }
    for (pthread_t thread : vecThreads) pthread_join(thread, nullptr);
    if (nResult != static_cast<size_t>(-1)) printf("Mutilthread Main Exits!\n");
    fflush(stdout);
    // Cleared only after the joins, when no worker uses the list any more and the next check may
    // rebuild it.
    g_bBatchRunning = false;
    return nResult;
}
