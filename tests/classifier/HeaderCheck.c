/* The public header compiles as C99 and a C host can take every function. */
#include "QVClassifier.h"

int classifier_header_check(void)
{
    bool (*init)(const char *, const char *, int) = classifier_init;
    const char *(*exec)(const char *, const char *, int) = classifier_exec;
    const char *(*execFile)(const char *, int) = classifier_execFile;
    const char *(*detail)(const char *) = classifier_detail;
    void (*setsimthresh)(float) = classifier_setsimthresh;
    const char *(*lastError)(void) = classifier_GetLastErrorMsg;
    void (*exit)(void) = classifier_exit;
    return init && exec && execFile && detail && setsimthresh && lastError && exit;
}
