// The search client's exported names, alone in their file so that a
// library compiling it exports them without any of the client's work.

#include "PXSearch/QVSearchAgentAPI/QVSearchAgentAPI.h"

const char* pxsearch_query_client(const char* query_line, int nStart, int nPageCount, const char* sHostInput,
                                  int iPortInput) {
    return PXSearchQuery(query_line, nStart, nPageCount, sHostInput, iPortInput);
}

bool pxsearch_query_client_exit() { return PXSearchExit(); }
