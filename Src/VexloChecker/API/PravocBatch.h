#ifndef QV_VEXLOCHECKER_API_PRAVOCBATCH_H
#define QV_VEXLOCHECKER_API_PRAVOCBATCH_H

// The folder check's work list, exported for hosts built with the
// library's own sources. Workers claim items in list order under
// g_mutexPRAVOC.

#include <string>
#include <vector>

#define QV_EXPORT_MEMBER __attribute__((visibility("default")))

struct _pravoc_thread_argu {
    std::string srcFile;       // the report's path as the folder walk gave it
    std::string sOrgnization;  // passed to every check of the batch
    int format = 0;            // 0 XML, 1 JSON
    int type = 0;              // report type
    bool bDone = false;        // claimed by a worker

    QV_EXPORT_MEMBER _pravoc_thread_argu();
    QV_EXPORT_MEMBER _pravoc_thread_argu(const _pravoc_thread_argu& other);
    QV_EXPORT_MEMBER _pravoc_thread_argu(_pravoc_thread_argu&& other) noexcept;
    QV_EXPORT_MEMBER ~_pravoc_thread_argu();
    _pravoc_thread_argu& operator=(const _pravoc_thread_argu& other) = default;
    _pravoc_thread_argu& operator=(_pravoc_thread_argu&& other) = default;
};

extern QV_EXPORT_MEMBER std::vector<_pravoc_thread_argu> g_vecPravocArgu;

#endif
