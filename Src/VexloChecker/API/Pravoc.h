#ifndef QV_VEXLOCHECKER_API_PRAVOC_H
#define QV_VEXLOCHECKER_API_PRAVOC_H

// The report checker's process-wide state behind its C interface: start-up
// and shut-down in a fixed order, the handle table, and the guard that lets
// PRAVOC_Exit wait for calls in flight. The exported functions
// (VexloChecker.cpp) only convert arguments, find the object and forward.

#include <pthread.h>

#include <atomic>
#include <string>
#include <vector>

class CReportChecker;

// An exported function of libVexloChecker (its own sources only).
#define VEXLO_API extern "C" __attribute__((visibility("default")))

extern std::atomic<int> g_bPRAVOCInit;               // 1 after a complete start-up
extern std::vector<CReportChecker*> g_vecReportChecker;  // handle -> instance; null once deleted
extern pthread_mutex_t g_mutexPRAVOC;                 // the handle table, the batch list and counters
extern std::string g_sPravocDir;                      // the data folder given to the start-up

// 1, -1 (rule engine), -6 (catalogue) or -7 (font sizes); see the header.
int PravocInit(const char* sInitDirPath);
void PravocExit();
int PravocNewInstance();
int PravocDeleteInstance(int handle);
// The handle's checker; null with "GetReportCheckerWorker  argument(handle
// %d) is invalid!" for a handle outside the table or before start-up, null
// without a message for a deleted one.
CReportChecker* FindReportChecker(int handle);

// Held by every call that works on the library's objects: the shut-down
// first refuses new calls, then waits for those inside.
class CPravocCall {
public:
    CPravocCall();
    ~CPravocCall();
    CPravocCall(const CPravocCall&) = delete;
    CPravocCall& operator=(const CPravocCall&) = delete;
    // False when the library is not started (the call must answer as before
    // start-up).
    bool Active() const { return m_bActive; }
    // True also after a start-up that stopped midway: the objects it made
    // stay until PRAVOC_Exit, and the template, rule and dictionary calls
    // work on them (a host may mend the catalogue and start again).
    bool Objects() const { return m_bObjects; }

private:
    bool m_bActive;
    bool m_bObjects;
};

// Sets the last error and writes the error line; returns nResult.
int PravocFail(const std::string& sMessage, int nResult = 0);
// True for result format 0 (XML) or 1 (JSON); false with a message.
bool PravocResultFormat(int nResultFormat);
// The folder check (PRAVOC_CheckReportDir) on the exported work list.
size_t PravocCheckReportDir(const char* sReportDir, const char* sOrgnization, int nType, int format,
                            int nThreadCount);

#endif
