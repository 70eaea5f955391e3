#ifndef QV_TOOLS_STEPLOG_H
#define QV_TOOLS_STEPLOG_H

// The output of one data step of the build. The build prints the step's
// start; the step itself prints only its summary line ("what, how many
// entries, how long, where the details are"). Details, among them the
// progress of the table import functions, go to a log file in UTF-8. Errors
// still go to standard error, so a failing step shows why.

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

class CStepLog {
public:
    // Opens (empties) the log at sPath and takes the import functions'
    // progress for it until the object goes away.
    explicit CStepLog(const std::string& sPath);
    ~CStepLog();
    CStepLog(const CStepLog&) = delete;
    CStepLog& operator=(const CStepLog&) = delete;

    bool IsOpen() const { return m_fp != nullptr; }
    const std::string& Path() const { return m_sPath; }

    // A detail line, printf-style, in UTF-8 (GBK text: DetailGBK).
    void Detail(const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
    void DetailGBK(const std::string& sText);

    // A table the step made, with its count of entries, for the summary. A
    // table made again (a later stage rewriting it) counts once, as made last.
    void Made(const std::string& sTable, long long nEntries, const std::string& sNote = "");

    // "<sWhat>: <tables> tables, <entries> entries in <seconds> s (log: <path>)"
    // on standard output, and in the log.
    void Summary(const std::string& sWhat);

private:
    static void TakeProgress(const char* sText, void* pContext);

    std::string m_sPath;
    FILE* m_fp = nullptr;
    std::map<std::string, long long> m_mapMade;  // table -> entries
    std::chrono::steady_clock::time_point m_tStart;
};

#endif
