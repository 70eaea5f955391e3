#ifndef QV_TERMSWEEP_API_TERMSWEEPSTATE_H
#define QV_TERMSWEEP_API_TERMSWEEPSTATE_H

// The process-wide state behind the scanner's C interface: start and stop,
// the instance and keyword-set tables, and the calls in flight. Both tables
// only grow between start and stop; a deleted handle leaves an empty slot.
// A call holds its instance by reference, so a deletion during the call
// frees the instance when the call ends, and the stop waits for every call
// in flight before it frees the tables.

#include <memory>
#include <mutex>
#include <string>

#include "TermSweep/API/TermSweepWorker.h"

class CBrowseDir;

namespace termsweep {

// 1 started (also when it already was), 0 failed (nothing left running).
int Start(const char* sInitDirPath, int nEncodeType);
// Waits for the calls in flight, then frees everything; safe at any time.
void Stop();

// -1 when not started or the index is negative (last error set).
int NewInstance(int nFilterIndex);
// 1 done (also for a handle deleted before), 0 for a handle out of range.
int DeleteInstance(int handle);

// A call on the scanner: while it lives, a stop waits. False when the
// scanner is not started.
class CCall {
public:
    CCall();
    ~CCall();
    CCall(const CCall&) = delete;
    CCall& operator=(const CCall&) = delete;
    explicit operator bool() const { return m_bIn; }

private:
    bool m_bIn;
};

// The instance of the handle (GetTermSweepWorker); null, with the messages
// of a bad handle or a scanner not started, otherwise.
std::shared_ptr<CTermSweepWorker> Worker(int handle);
// Instance 0 when it exists; null without a message.
std::shared_ptr<CTermSweepWorker> FirstWorker();

// The scanner's own data folder and encoding code, fixed at start.
const std::string& DataDir();
int EncodeType();
// Guards the tables, the folding of statistics into instance 0 and the
// folder scans' work lists.
std::mutex& QSMutex();
CBrowseDir& Browser();

// The text as this thread's result on the handle: valid until the thread's
// next call on the handle, also when the instance is deleted meanwhile,
// until the thread's next call on another handle or the next start.
const char* KeepResult(int handle, const char* sText);
// How many results the calling thread keeps.
size_t KeptResultCount();

// Sets the last error text and writes it to the error file.
void Fail(const std::string& sMessage);
// The last error text for the host: UTF-8 under code 1, else GBK.
const char* LastErrorText();
// A file name argument as it exists on disk (the name, else its GBK form).
std::string AnsiName(const char* sFilename);

}  // namespace termsweep

#endif
