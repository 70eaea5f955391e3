#ifndef QV_UTILITY_PROGRESS_H
#define QV_UTILITY_PROGRESS_H

// Progress lines and messages of the table import functions (tries, word
// lists, id maps, tag and unigram tables, query expansion). By default they
// go to standard output as on a terminal; a program that builds tables in
// bulk can take them instead, or silence them.

// Receives each piece of text as the import function formatted it: GBK,
// ending in '\n', or in '\r' for a counter that overwrites itself.
using ImportProgressSink = void (*)(const char* sText, void* pContext);

// The sink in place until SetImportProgress: standard output.
void ImportProgressToStandardOutput(const char* sText, void* pContext);

// Sends import progress to pSink (null: nowhere) with pContext.
void SetImportProgress(ImportProgressSink pSink, void* pContext = nullptr);

// printf-style progress of an import function.
void ImportProgress(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));

#endif
