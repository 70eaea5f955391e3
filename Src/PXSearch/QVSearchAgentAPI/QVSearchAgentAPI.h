#ifndef QV_PXSEARCH_QVSEARCHAGENTAPI_H
#define QV_PXSEARCH_QVSEARCHAGENTAPI_H

// Client of the full-text search service. One query is one TCP connection:
//   request  u32 N = 12 + L, i32 start, i32 page count, u32 L, L query bytes
//   reply    i32 M (a negative M announces -M bytes), |M| bytes of one
//            QuickLZ block whose decoded bytes are the answer
// all integers big-endian. The peer is not trusted: a reply above the reply
// cap, a block whose header disagrees with M or decodes wrongly, and every
// wait beyond the socket time-out give no answer.

#include <stddef.h>

#include "Utility/Export.h"

// The answer to the query (bytes as the service sends them, NUL-terminated),
// kept by the process-wide buffer store until pxsearch_query_client_exit (or
// the stop of a component sharing the store); the caller never frees it.
// Null on any failure. sHostInput: host name or dotted IPv4 address.
QV_EXPORT const char* pxsearch_query_client(const char* query_line, int nStart, int nPageCount,
                                            const char* sHostInput, int iPortInput);
// Frees the process-wide buffer store with every string kept in it. Call it
// only when no other part of the library is in use. Always false.
QV_EXPORT bool pxsearch_query_client_exit();

#ifdef __cplusplus
// The two functions' work; the exported names forward here
// (QVSearchAgentExport.cpp, compiled into each library that exports them).
const char* PXSearchQuery(const char* query_line, int nStart, int nPageCount, const char* sHostInput, int iPortInput);
bool PXSearchExit();

// The largest reply body and decoded answer taken, in bytes (default 64 MiB).
void SetSearchReplyCap(size_t nBytes);
size_t GetSearchReplyCap();

// Writes start, page count, L and the query into m_pBuf (at least L + 100
// bytes), sets nSize to 12 + L and returns the buffer.
char* Query2Buf(int start, int maxPageCount, const char* pQueryLine, int* nSize, char* m_pBuf);
#endif

#endif
